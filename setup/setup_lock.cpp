#include "setup_lock.h"

#include "bounded_text.h"
#include "install_layout.h"

namespace {

// Per session, so that the users of one machine do not wait for each other.
constexpr const wchar_t* kSetupMutexNameFormat = L"Local\\%ls Setup";
constexpr size_t kSetupMutexNameCapacity = 128;

}  // namespace

SetupLock take_setup_lock(DWORD milliseconds) {
  HANDLE mutex = nullptr;
  wchar_t name[kSetupMutexNameCapacity];
  if (!format_bounded(name, kSetupMutexNameCapacity, kSetupMutexNameFormat, kDisplayName)) {
    return SetupLock::kUnavailable;
  }
  mutex = CreateMutexW(nullptr, FALSE, name);
  if (mutex == nullptr) {
    return SetupLock::kUnavailable;
  }
  const DWORD waited = WaitForSingleObject(mutex, milliseconds);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    return SetupLock::kHeld;
  }
  CloseHandle(mutex);
  return waited == WAIT_TIMEOUT ? SetupLock::kBusy : SetupLock::kUnavailable;
}
