#include "update_state_removal.h"

#ifdef VELMARROW_UPDATE_URL

#include <windows.h>

#include "install_layout.h"
#include "process_sweep.h"
#include "update_state_folder.h"
#include "update_state_names.h"
#include "updater_mutex.h"
#include "updater_names.h"

namespace {

// An update's Setup runs a minute or two on a slow machine; one that holds
// the mutex longer than this is stuck, and the user's uninstall goes on.
constexpr unsigned long kUpdateInstallWaitMilliseconds = 2 * 60 * 1000;

}  // namespace

HANDLE hold_update_installs() {
  return take_named_mutex(kUpdateInstallingMutexName, kUpdateInstallWaitMilliseconds);
}

void release_update_installs(HANDLE held) { give_back_mutex(held); }

void end_updater_processes(const wchar_t* install_directory) {
  PathBuffer state_folder;
  const wchar_t* const names[] = {kUpdaterFileName};
  // An update's Setup runs from the state folder. One whose copy was killed
  // while it started it may never run (its first thread was never resumed);
  // one that runs no longer holds the installing mutex. Either would keep
  // its file, and so the folder, or race the removal.
  const wchar_t* const state_names[] = {kUpdaterFileName, kSetupDownloadFileName};
  if (update_state_folder(state_folder)) {
    sweep_processes(state_folder, state_names, 2, SweepAction::kEndAndWait);
  }
  sweep_processes(install_directory, names, 1, SweepAction::kEndAndWait);
}

void delete_update_state() {
  PathBuffer state_folder;
  PathBuffer path;
  if (!update_state_folder(state_folder)) {
    return;
  }
  const StateFileNames state_files = update_state_file_names();
  for (size_t i = 0; i < state_files.count; ++i) {
    if (compose_update_state_path(state_folder, state_files.names[i], path)) {
      DeleteFileW(path);
    }
  }
  RemoveDirectoryW(state_folder);
}

#else

HANDLE hold_update_installs() { return nullptr; }

void release_update_installs(HANDLE /*held*/) {}

void end_updater_processes(const wchar_t* /*install_directory*/) {}

void delete_update_state() {}

#endif
