#include "setup_lock.h"

namespace {

// Per session, so that the users of one machine do not wait for each other.
constexpr const wchar_t* kSetupMutexName = L"Local\\Library by Velmarrow Setup";

}  // namespace

SetupLock take_setup_lock(DWORD milliseconds) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, kSetupMutexName);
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
