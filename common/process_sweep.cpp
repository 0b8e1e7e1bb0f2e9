#include "process_sweep.h"

#include <windows.h>
#include <tlhelp32.h>

#include "bounded_text.h"
#include "file_identity.h"
#include "install_layout.h"

const wchar_t* const kApplicationProgramNames[2] = {kJavaRuntimeFileName, kLauncherFileName};

namespace {

// An ended process may hold its files a moment longer; this is ample.
constexpr DWORD kEndedProcessWaitMilliseconds = 5000;

bool is_swept_name(const wchar_t* executable_name, const wchar_t* const* names, size_t name_count) {
  for (size_t index = 0; index < name_count; ++index) {
    if (_wcsicmp(executable_name, names[index]) == 0) {
      return true;
    }
  }
  return false;
}

// Only the rights the action needs: ending without waiting asks for exactly
// what the uninstaller always has.
DWORD access_for(SweepAction action) {
  switch (action) {
    case SweepAction::kCount:
      return PROCESS_QUERY_LIMITED_INFORMATION;
    case SweepAction::kEnd:
      return PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION;
    case SweepAction::kEndAndWait:
      break;
  }
  return PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE;
}

// True when the folder that holds image_path, or one of its ancestors, is the
// object with install_identity. Only whole folders are compared, never
// prefixes of a name, so C:\X\Velmarrow2 is never taken for C:\X\Velmarrow.
bool image_folder_has_identity(const wchar_t* image_path, const FileIdentity& install_identity) {
  PathBuffer folder;
  if (!format_bounded(folder, kPathCapacity, L"%ls", image_path)) {
    return false;
  }
  // Each cut shortens the text, so the walk ends within its 259 characters.
  while (cut_to_parent_folder(folder)) {
    if (has_file_identity(folder, install_identity)) {
      return true;
    }
  }
  return false;
}

// install_identity is null when the install directory's identity is unknown.
bool image_in_install_directory(const wchar_t* image_path, const wchar_t* install_directory,
                                const FileIdentity* install_identity) {
  if (image_path_in_directory(image_path, install_directory)) {
    return true;
  }
  return install_identity != nullptr && image_folder_has_identity(image_path, *install_identity);
}

// Judges the process by its own image path, whatever process the id names by
// now. Returns whether it lies inside the directory.
bool sweep_if_in_directory(DWORD process_id, const wchar_t* install_directory,
                           const FileIdentity* install_identity, SweepAction action) {
  HANDLE process = nullptr;
  PathBuffer image_path;
  DWORD capacity = kPathCapacity;
  bool inside = false;

  process = OpenProcess(access_for(action), FALSE, process_id);
  if (process == nullptr) {
    return false;
  }
  inside = QueryFullProcessImageNameW(process, 0, image_path, &capacity) &&
           image_in_install_directory(image_path, install_directory, install_identity);
  if (inside && action != SweepAction::kCount && TerminateProcess(process, 0) &&
      action == SweepAction::kEndAndWait) {
    WaitForSingleObject(process, kEndedProcessWaitMilliseconds);
  }
  CloseHandle(process);
  return inside;
}

}  // namespace

bool image_path_in_directory(const wchar_t* image_path, const wchar_t* install_directory) {
  const size_t length = wcslen(install_directory);
  if (_wcsnicmp(image_path, install_directory, length) != 0) {
    return false;
  }
  return image_path[length] == L'\\' || image_path[length] == L'\0';
}

bool cut_to_parent_folder(wchar_t* path) {
  // Anything else would be read against the current directory or drive.
  const bool absolute = (path[0] == L'\\' && path[1] == L'\\') ||
                        (path[0] != L'\0' && path[1] == L':' && path[2] == L'\\');
  wchar_t* const last_backslash = wcsrchr(path, L'\\');
  if (!absolute || last_backslash - path < 2) {
    return false;
  }
  if (last_backslash[-1] == L':') {
    if (last_backslash[1] == L'\0') {
      return false;
    }
    last_backslash[1] = L'\0';
    return true;
  }
  last_backslash[0] = L'\0';
  return true;
}

int sweep_processes(const wchar_t* directory, const wchar_t* const* names, size_t name_count,
                    SweepAction action) {
  HANDLE snapshot = INVALID_HANDLE_VALUE;
  PROCESSENTRY32W entry = {};
  FileIdentity identity = {};
  int found = 0;

  // Read once: every process the text rule misses is compared with it.
  const bool identity_known = read_file_identity(directory, identity);
  snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) {
    return 0;
  }
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (is_swept_name(entry.szExeFile, names, name_count) &&
        sweep_if_in_directory(entry.th32ProcessID, directory, identity_known ? &identity : nullptr, action)) {
      ++found;
    }
  }
  CloseHandle(snapshot);
  return found;
}

void sweep_install_processes(const wchar_t* install_directory) {
  sweep_processes(install_directory, kApplicationProgramNames, 2, SweepAction::kEnd);
}
