#include "carry.h"

#include <windows.h>

#include <string.h>

#include "bounded_text.h"
#include "tree_walk.h"
#include "user_files.h"

namespace {

struct Carry {
  const wchar_t* new_folder;
  const FileList* old_list;  // null: the old installation has none
  const FileList* new_list;
  CarryMode mode;
  CarriedFileReport report;
  void* context;
  CarryOutcome* outcome;
  // Set when a name looked at in the new folder would not fit a path.
  bool too_long;
};

bool compose_in(PathBuffer& out, const wchar_t* folder, const wchar_t* relative_path) {
  return format_bounded(out, kPathCapacity, L"%ls\\%ls", folder, relative_path);
}

bool fail(CarryOutcome& outcome, const wchar_t* path, unsigned long error) {
  format_bounded(outcome.failed_path, kPathCapacity, L"%ls", path);
  outcome.error = error;
  outcome.disk_full = is_disk_full_error(error);
  return false;
}

// A name is free only when the new folder surely has nothing by it: one
// that cannot be looked at is never written over.
bool is_taken(const wchar_t* relative_path, void* context) {
  Carry& carry = *static_cast<Carry*>(context);
  PathBuffer path;
  if (file_list_contains(*carry.new_list, relative_path)) {
    return true;
  }
  if (!compose_in(path, carry.new_folder, relative_path)) {
    carry.too_long = true;
    return true;
  }
  if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
    return true;
  }
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// Chunks of the byte comparison, on the stack of whatever thread Setup runs in.
constexpr DWORD kCompareChunk = 8192;

// True when both files hold the same bytes; false when either cannot be read.
bool same_bytes(const wchar_t* first, const wchar_t* second) {
  HANDLE a = INVALID_HANDLE_VALUE;
  HANDLE b = INVALID_HANDLE_VALUE;
  char left[kCompareChunk];
  char right[kCompareChunk];
  bool same = false;

  a = CreateFileW(first, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  b = CreateFileW(second, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (a != INVALID_HANDLE_VALUE && b != INVALID_HANDLE_VALUE) {
    for (;;) {
      DWORD read_left = 0;
      DWORD read_right = 0;
      if (!ReadFile(a, left, kCompareChunk, &read_left, nullptr) ||
          !ReadFile(b, right, kCompareChunk, &read_right, nullptr) || read_left != read_right ||
          memcmp(left, right, read_left) != 0) {
        break;
      }
      if (read_left == 0) {
        same = true;
        break;
      }
    }
  }
  if (a != INVALID_HANDLE_VALUE) {
    CloseHandle(a);
  }
  if (b != INVALID_HANDLE_VALUE) {
    CloseHandle(b);
  }
  return same;
}

// The same file: a copy keeps the size and the last-write time; a file of
// the user's that two old folders both hold (the previous installer copied
// none of them over) has the same size and bytes.
bool same_file_data(const WIN32_FILE_ATTRIBUTE_DATA& found, const WIN32_FIND_DATAW& entry, const wchar_t* found_path,
                    const wchar_t* source) {
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || found.nFileSizeHigh != entry.nFileSizeHigh ||
      found.nFileSizeLow != entry.nFileSizeLow) {
    return false;
  }
  return CompareFileTime(&found.ftLastWriteTime, &entry.ftLastWriteTime) == 0 || same_bytes(found_path, source);
}

// A carried file took the first free name of its chain, so the chain is
// looked at up to its first free name.
bool already_carried(const Carry& carry, const wchar_t* source, const wchar_t* relative_path,
                     const WIN32_FIND_DATAW& entry) {
  PathBuffer path;
  WIN32_FILE_ATTRIBUTE_DATA found = {};
  if (!compose_in(path, carry.new_folder, relative_path)) {
    return false;
  }
  for (int suffixes = 0; suffixes <= kMostYoursSuffixes; ++suffixes) {
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &found)) {
      return false;
    }
    if (same_file_data(found, entry, path, source)) {
      return true;
    }
    const size_t length = wcslen(path);
    if (!format_bounded(path + length, kPathCapacity - length, L"%ls", kYoursSuffix)) {
      return false;
    }
  }
  return false;
}

// Creates the folders of target below the new folder, whose path takes
// folder_length characters of it. Returns the Windows error of the first
// that could not be created, or 0.
DWORD create_folders_for(PathBuffer& target, size_t folder_length) {
  for (wchar_t* separator = wcschr(target + folder_length + 1, L'\\'); separator != nullptr;
       separator = wcschr(separator + 1, L'\\')) {
    *separator = L'\0';
    const BOOL created = CreateDirectoryW(target, nullptr);
    const DWORD error = created ? ERROR_SUCCESS : GetLastError();
    *separator = L'\\';
    if (error != ERROR_SUCCESS && error != ERROR_ALREADY_EXISTS) {
      return error;
    }
  }
  return ERROR_SUCCESS;
}

bool carry_file(Carry& carry, const wchar_t* source, const wchar_t* relative_path, const WIN32_FIND_DATAW& entry) {
  PathBuffer carried_as;
  PathBuffer target;
  CarryOutcome& outcome = *carry.outcome;

  if (!is_users_file(relative_path, carry.old_list, *carry.new_list)) {
    return true;
  }
  if (carry.mode == CarryMode::kFinishMove && already_carried(carry, source, relative_path, entry)) {
    return true;
  }
  carry.too_long = false;
  const CarriedName chosen = choose_carried_name(relative_path, is_taken, &carry, carried_as);
  if (chosen != CarriedName::kChosen) {
    return fail(outcome, source,
                chosen == CarriedName::kAllTaken && !carry.too_long ? ERROR_FILE_EXISTS : ERROR_FILENAME_EXCED_RANGE);
  }
  if (!compose_in(target, carry.new_folder, carried_as)) {
    return fail(outcome, source, ERROR_FILENAME_EXCED_RANGE);
  }
  const DWORD folder_error = create_folders_for(target, wcslen(carry.new_folder));
  if (folder_error != ERROR_SUCCESS) {
    return fail(outcome, source, folder_error);
  }
  // The name was free a moment ago; should it be taken by now, nothing is
  // written over.
  if (!CopyFileW(source, target, TRUE)) {
    const DWORD copy_error = GetLastError();
    return fail(outcome, source, copy_error);
  }
  ++outcome.carried;
  if (carry.report != nullptr) {
    carry.report(relative_path, carried_as, carry.context);
  }
  return true;
}

bool visit_entry(const wchar_t* path, const wchar_t* relative_path, const WIN32_FIND_DATAW& entry, void* context) {
  if (is_link_entry(entry)) {
    return true;
  }
  return carry_file(*static_cast<Carry*>(context), path, relative_path, entry);
}

}  // namespace

bool carry_users_files(const wchar_t* old_folder, const wchar_t* new_folder, const FileList& new_list,
                       CarryMode mode, CarriedFileReport report, void* context, CarryOutcome& outcome) {
  PathBuffer list_path;
  FileList old_list = {};
  unsigned long list_error = 0;

  outcome = {};
  if (!compose_in(list_path, old_folder, kFileListFileName)) {
    return fail(outcome, old_folder, ERROR_FILENAME_EXCED_RANGE);
  }
  const FileListRead read = read_file_list(list_path, old_list, list_error);
  if (read == FileListRead::kFailed) {
    return fail(outcome, list_path, list_error);
  }
  Carry carry = {new_folder, read == FileListRead::kRead ? &old_list : nullptr, &new_list, mode, report, context,
                 &outcome, false};
  TreeWalk walk = {visit_entry, nullptr, &carry, {}, 0};
  const TreeWalkEnd end = walk_tree(old_folder, walk);
  if (end == TreeWalkEnd::kFailed) {
    fail(outcome, walk.failed_path, walk.error);
  }
  free_file_list(old_list);
  return end == TreeWalkEnd::kWhole;
}

bool is_disk_full_error(unsigned long error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}
