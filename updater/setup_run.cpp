#include "setup_run.h"

#include <windows.h>

#include <stdio.h>

#include "updater_command.h"

bool compose_setup_log_path(PathBuffer& out) {
  PathBuffer temp;
  out[0] = L'\0';
  const DWORD length = GetTempPathW(kPathCapacity, temp);
  if (length == 0 || length >= kPathCapacity) {
    return false;
  }
  const int written = _snwprintf(out, kPathCapacity, L"%ls%ls Update Setup.log", temp, kDisplayName);
  if (written < 0 || static_cast<size_t>(written) >= kPathCapacity) {
    out[0] = L'\0';
    return false;
  }
  return true;
}

bool run_setup(const wchar_t* setup_path, const wchar_t* log_path, const wchar_t* install_directory,
               const wchar_t* state_folder, unsigned long* exit_code, unsigned long* error) {
  wchar_t command[kUpdaterCommandCapacity] = {};
  STARTUPINFOW startup = {};
  PROCESS_INFORMATION process = {};

  *error = 0;
  if (!compose_setup_command(command, setup_path, log_path, install_directory)) {
    return false;
  }
  startup.cb = sizeof(startup);
  if (!CreateProcessW(setup_path, command, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, state_folder,
                      &startup, &process)) {
    *error = GetLastError();
    return false;
  }
  // Setup bounds its own waits; the updater has nothing to do until it ends.
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = STILL_ACTIVE;
  const bool read = GetExitCodeProcess(process.hProcess, &code) != FALSE;
  if (!read) {
    *error = GetLastError();
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  *exit_code = code;
  return read;
}
