/*
 * Starts the updater in the background after a launch has succeeded, only when its file exists as
 * a file in the install, a check is due by the state folder, and its quoted path fits. Without
 * VELMARROW_UPDATE_URL nothing happens, and every failure returns silently.
 */
#include "update_check_start.h"

#ifdef VELMARROW_UPDATE_URL

#include <windows.h>

#include "bounded_text.h"
#include "install_layout.h"
#include "update_check_due.h"
#include "update_state_folder.h"
#include "updater_names.h"

namespace {

// The path between quotes, and its terminator.
constexpr size_t kUpdaterCommandLineCapacity = kPathCapacity + 2;

// True when a check is due now for this user; false without a state folder.
bool check_is_due_now() {
  PathBuffer state_folder;
  if (!update_state_folder(state_folder)) {
    return false;
  }
  return update_check_due(state_folder, current_time_ticks());
}

}  // namespace

void start_update_check(const wchar_t* install_directory) {
  PathBuffer updater_path;
  PathBuffer system_folder;
  wchar_t command_line[kUpdaterCommandLineCapacity];
  STARTUPINFOW startup = {};
  PROCESS_INFORMATION process = {};

  if (!compose_install_path(updater_path, kUpdaterPathFormat, install_directory)) {
    return;
  }
  const DWORD attributes = GetFileAttributesW(updater_path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return;
  }
  if (!check_is_due_now()) {
    return;
  }
  // The system folder becomes the updater's working directory instead of the install directory; a
  // length of kPathCapacity or more means the path did not fit.
  const UINT system_length = GetSystemDirectoryW(system_folder, kPathCapacity);
  if (system_length == 0 || system_length >= kPathCapacity ||
      !format_bounded(command_line, kUpdaterCommandLineCapacity, L"\"%ls\"", updater_path)) {
    return;
  }
  startup.cb = sizeof(startup);
  // No handles are inherited, no window is shown, and idle priority keeps the check from competing
  // with the application.
  if (!CreateProcessW(updater_path, command_line, nullptr, nullptr, FALSE, CREATE_NO_WINDOW | IDLE_PRIORITY_CLASS,
                      nullptr, system_folder, &startup, &process)) {
    return;
  }
  // The launcher never waits for the updater, so both handles are closed at once.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

#else

void start_update_check(const wchar_t* /*install_directory*/) {}

#endif
