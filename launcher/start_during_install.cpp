#include "start_during_install.h"

#ifdef VELMARROW_UPDATE_URL

#include <wchar.h>
#include <windows.h>

#include "argument_presence.h"
#include "install_handoff.h"
#include "install_layout.h"
#include "update_state_folder.h"
#include "update_state_names.h"
#include "updater_names.h"

namespace {

// A setup runs for a minute or two; one that takes longer than this is
// stuck, and the user's start must not wait on it for ever.
constexpr DWORD kInstallWaitMilliseconds = 10 * 60 * 1000;

// True when another process holds the installing mutex now. A mutex that
// does not exist, or that this process may not open, is no install of this
// user's; one this call acquires (free, or abandoned by an updater that
// died) is released at once.
bool install_is_running() {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, kUpdateInstallingMutexName);
  if (mutex == nullptr) {
    return false;
  }
  const DWORD result = WaitForSingleObject(mutex, 0);
  if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
    ReleaseMutex(mutex);
  }
  CloseHandle(mutex);
  return result == WAIT_TIMEOUT;
}

// Waits until the install has ended, at most kInstallWaitMilliseconds.
// Returns at once when the mutex is gone or cannot be opened.
void wait_for_install_end() {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, kUpdateInstallingMutexName);
  if (mutex == nullptr) {
    return;
  }
  const DWORD result = WaitForSingleObject(mutex, kInstallWaitMilliseconds);
  if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) {
    ReleaseMutex(mutex);
  }
  CloseHandle(mutex);
}

// Writes tail into path as UTF-16 without a terminator, replacing the file,
// unshared while it is written so that the updater never reads half of it.
// Returns false when the file cannot be created or the tail is not written
// whole; a part written is deleted, so that no start takes other arguments.
bool write_tail(const wchar_t* path, const wchar_t* tail) {
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD written = 0;
  // A command line has at most 32767 characters: its bytes fit a DWORD.
  const DWORD size = static_cast<DWORD>(wcslen(tail) * sizeof(wchar_t));

  file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  const bool whole = size == 0 || (WriteFile(file, tail, size, &written, nullptr) && written == size);
  const bool closed = CloseHandle(file);
  if (!whole || !closed) {
    DeleteFileW(path);
    return false;
  }
  return true;
}

// Deletes the tail file and says how that went.
TailRemoval take_tail_back(const wchar_t* path) {
  const BOOL deleted = DeleteFileW(path);
  const DWORD error = deleted ? ERROR_SUCCESS : GetLastError();
  return classify_tail_removal(deleted != FALSE, error);
}

}  // namespace

bool start_is_left_to_install() {
  PathBuffer state_folder;
  PathBuffer tail_path;

  if (!install_is_running()) {
    return false;
  }
  const bool written = update_state_folder(state_folder) &&
                       compose_update_state_path(state_folder, kStartAfterInstallFileName, tail_path) &&
                       write_tail(tail_path, after_program_name(GetCommandLineW()));
  const bool still_running = written && install_is_running();
  const TailRemoval removal =
      written && !still_running ? take_tail_back(tail_path) : TailRemoval::kDeleted;
  switch (decide_handoff(written, still_running, removal)) {
    case HandoffDecision::kLeaveToUpdater:
      return true;
    case HandoffDecision::kWaitThenStart:
      wait_for_install_end();
      return false;
    case HandoffDecision::kStartNow:
      break;
  }
  return false;
}

#else

bool start_is_left_to_install() { return false; }

#endif
