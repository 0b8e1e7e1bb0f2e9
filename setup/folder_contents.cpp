#include "folder_contents.h"

#include <windows.h>

#include "bounded_text.h"
#include "install_layout.h"

namespace {

bool is_file(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool is_file_in(const wchar_t* folder, const wchar_t* name) {
  PathBuffer path;
  return format_bounded(path, kPathCapacity, L"%ls\\%ls", folder, name) && is_file(path);
}

FolderEntry judge_found_entry(const WIN32_FIND_DATAW& entry, bool at_top) {
  return judge_folder_entry(entry.cFileName, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                            (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0, at_top);
}

// True when a deciding file lies in folder or anywhere below it; whatever
// cannot be listed counts as one. Each level adds at least two characters to
// a path under 260, so the recursion stays shallow.
bool holds_deciding_file(const wchar_t* folder, bool at_top) {
  HANDLE find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW entry = {};
  // The pattern first, then each subfolder's path.
  PathBuffer path;
  bool deciding = false;

  if (!format_bounded(path, kPathCapacity, L"%ls\\*", folder)) {
    return true;
  }
  find = FindFirstFileW(path, &entry);
  if (find == INVALID_HANDLE_VALUE) {
    // Not found: a folder without even . and .., as a drive's root can be.
    return GetLastError() != ERROR_FILE_NOT_FOUND;
  }
  for (;;) {
    switch (judge_found_entry(entry, at_top)) {
      case FolderEntry::kDecidingFile:
        deciding = true;
        break;
      case FolderEntry::kFolder:
        deciding = !format_bounded(path, kPathCapacity, L"%ls\\%ls", folder, entry.cFileName) ||
                   holds_deciding_file(path, false);
        break;
      case FolderEntry::kSkip:
      case FolderEntry::kLeftover:
        break;
    }
    if (deciding) {
      break;
    }
    if (!FindNextFileW(find, &entry)) {
      deciding = GetLastError() != ERROR_NO_MORE_FILES;
      break;
    }
  }
  FindClose(find);
  return deciding;
}

}  // namespace

FolderEntry judge_folder_entry(const wchar_t* name, bool is_directory, bool is_reparse_point, bool at_top) {
  if (wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0) {
    return FolderEntry::kSkip;
  }
  if (is_directory) {
    return is_reparse_point ? FolderEntry::kDecidingFile : FolderEntry::kFolder;
  }
  if (at_top && (_wcsicmp(name, kStartLogFileName) == 0 || _wcsicmp(name, kFileListFileName) == 0)) {
    return FolderEntry::kLeftover;
  }
  return FolderEntry::kDecidingFile;
}

FolderKind contents_from_findings(bool has_launcher, bool has_file_list, bool has_deciding_file) {
  if (has_launcher) {
    return FolderKind::kWhole;
  }
  if (!has_deciding_file) {
    return FolderKind::kLeftovers;
  }
  return has_file_list ? FolderKind::kPart : FolderKind::kForeign;
}

FolderKind classify_folder_contents(const wchar_t* folder) {
  const DWORD attributes = GetFileAttributesW(folder);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FolderKind::kAbsent
                                                                          : FolderKind::kForeign;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return FolderKind::kForeign;
  }
  // The launcher decides at once; the list only once a deciding file is found.
  if (is_file_in(folder, kLauncherFileName)) {
    return FolderKind::kWhole;
  }
  const bool has_deciding_file = holds_deciding_file(folder, true);
  return contents_from_findings(false, has_deciding_file && is_file_in(folder, kFileListFileName),
                                has_deciding_file);
}
