#include "install_copy.h"

#include <windows.h>

#include "install_layout.h"
#include "update_state_folder.h"
#include "update_state_names.h"
#include "updater_command.h"

bool start_install_copy(const wchar_t* state_folder, const wchar_t* install_directory, const ReleaseChoice& choice,
                        unsigned long* error) {
  PathBuffer own_path;
  PathBuffer copy_path;
  wchar_t command[kUpdaterCommandCapacity] = {};
  STARTUPINFOW startup = {};
  PROCESS_INFORMATION process = {};

  *error = 0;
  const DWORD own_length = GetModuleFileNameW(nullptr, own_path, kPathCapacity);
  if (own_length == 0 || own_length >= kPathCapacity) {
    *error = ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  if (!compose_update_state_path(state_folder, kUpdaterCopyFileName, copy_path) ||
      !compose_install_command(command, copy_path, choice.length, choice.signature, install_directory)) {
    return false;
  }
  if (!CopyFileW(own_path, copy_path, FALSE)) {
    *error = GetLastError();
    return false;
  }
  startup.cb = sizeof(startup);
  if (!CreateProcessW(copy_path, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW | IDLE_PRIORITY_CLASS, nullptr,
                      state_folder, &startup, &process)) {
    *error = GetLastError();
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}
