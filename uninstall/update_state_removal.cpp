#include "update_state_removal.h"

#ifdef VELMARROW_UPDATE_URL

#include <windows.h>

#include "install_layout.h"
#include "process_sweep.h"
#include "update_state_folder.h"
#include "update_state_names.h"
#include "updater_names.h"

void end_updater_processes(const wchar_t* install_directory) {
  PathBuffer state_folder;
  const wchar_t* const names[] = {kUpdaterFileName};
  if (update_state_folder(state_folder)) {
    sweep_processes(state_folder, names, 1, SweepAction::kEndAndWait);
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

void end_updater_processes(const wchar_t* /*install_directory*/) {}

void delete_update_state() {}

#endif
