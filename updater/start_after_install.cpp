#include "start_after_install.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include "install_layout.h"
#include "update_state_folder.h"
#include "update_state_names.h"

namespace {

// What CreateProcessW takes, terminator excluded.
constexpr int kLongestCommandLine = 32767;
// The quoted launcher, a blank and the tail, and a terminator.
constexpr size_t kStartCommandCapacity = kPathCapacity + 3 + kStartTailCapacity + 1;

}  // namespace

bool take_start_after_install(const wchar_t* state_folder, wchar_t* tail, size_t capacity) {
  PathBuffer path;
  HANDLE file = INVALID_HANDLE_VALUE;
  LARGE_INTEGER size = {};
  DWORD got = 0;

  tail[0] = L'\0';
  if (!compose_update_state_path(state_folder, kStartAfterInstallFileName, path)) {
    return false;
  }
  // Unshared and deleted on close: a launcher that tries to take its tail
  // back meanwhile fails to delete it and leaves the start to this; one that
  // still writes it keeps this open out, and then starts by itself.
  file = CreateFileW(path, GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  const bool sized = GetFileSizeEx(file, &size) && size.QuadPart % 2 == 0 &&
                     static_cast<unsigned long long>(size.QuadPart) / 2 < capacity;
  const bool read = sized && ReadFile(file, tail, static_cast<DWORD>(size.QuadPart), &got, nullptr) &&
                    got == static_cast<DWORD>(size.QuadPart);
  CloseHandle(file);
  if (!read) {
    tail[0] = L'\0';
    return false;
  }
  tail[got / 2] = L'\0';
  return true;
}

void discard_start_after_install(const wchar_t* state_folder) {
  PathBuffer path;
  if (compose_update_state_path(state_folder, kStartAfterInstallFileName, path)) {
    DeleteFileW(path);
  }
}

bool start_application(const wchar_t* install_directory, const wchar_t* tail) {
  PathBuffer launcher;
  wchar_t* command = nullptr;
  STARTUPINFOW startup = {};
  PROCESS_INFORMATION process = {};

  if (!compose_install_path(launcher, kLauncherPathFormat, install_directory)) {
    return false;
  }
  command = static_cast<wchar_t*>(calloc(kStartCommandCapacity, sizeof(wchar_t)));
  if (command == nullptr) {
    return false;
  }
  const int written = _snwprintf(command, kStartCommandCapacity - 1, L"\"%ls\" %ls", launcher, tail);
  startup.cb = sizeof(startup);
  // The updater runs at background priority, which a child would inherit:
  // the application gets the priority any start gives it.
  const bool started = written > 0 && written <= kLongestCommandLine &&
                       CreateProcessW(launcher, command, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                                      install_directory, &startup, &process);
  free(command);
  if (!started) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}
