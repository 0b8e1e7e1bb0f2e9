/*
 * Deletes, renames, waits on and flushes whole installation folders. Deletion and flushing go
 * through walk_tree, each with an entry callback, a folder callback and a context struct (Deletion
 * or Flush) that carries the PathFailure to fill and the optional progress sink. Deletion keeps a
 * fixed order: velmarrow.exe, then every entry but the file list, then the list only if no file
 * stayed, then the folder. Only the first path that stays is recorded. Renaming and waiting poll
 * against GetTickCount64 with fixed sleeps, so the bound is elapsed time, not a count of tries.
 */
#include "installation_tree.h"

#include <windows.h>

#include "bounded_text.h"
#include "file_list.h"
#include "tree_walk.h"

namespace {

// How often wait_until_gone looks.
constexpr DWORD kGoneStepMilliseconds = 100;

// Overwrites whatever failure held, so callers that want only the first failure must check before
// calling.
void note_failure(PathFailure& failure, const wchar_t* path, unsigned long error) {
  format_bounded(failure.path, kPathCapacity, L"%ls", path);
  failure.error = error;
}

bool is_absent_error(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// A read-only file or folder refuses deletion until the attribute goes.
// Returns the Windows error, 0 when deleted.
DWORD delete_entry(const wchar_t* path, bool folder) {
  // Only an access-denied failure on a read-only entry earns a second try. Any other failure, or a
  // failed attribute change, returns the first error unchanged. If the second try also fails, the
  // read-only attribute stays cleared.
  if (folder ? RemoveDirectoryW(path) : DeleteFileW(path)) {
    return ERROR_SUCCESS;
  }
  const DWORD error = GetLastError();
  const DWORD attributes = GetFileAttributesW(path);
  if (error != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_READONLY) == 0 ||
      !SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY)) {
    return error;
  }
  if (folder ? RemoveDirectoryW(path) : DeleteFileW(path)) {
    return ERROR_SUCCESS;
  }
  const DWORD retried_error = GetLastError();
  return retried_error;
}

void tell_progress(const TreeProgress* progress) {
  if (progress != nullptr) {
    progress->advance(progress->context);
  }
}

// anything_stayed makes the whole deletion fail; file_stayed alone keeps the file list. A folder
// that stays sets only anything_stayed, so the list can still go.
struct Deletion {
  PathFailure* stayed;
  const TreeProgress* progress;
  bool anything_stayed;
  // A file stayed, or a folder could not be listed: the list must stay.
  bool file_stayed;
};

// The first stayed path wins: later ones are not recorded, so stayed names the earliest.
void note_stayed(Deletion& deletion, const wchar_t* path, DWORD error) {
  if (!deletion.anything_stayed) {
    note_failure(*deletion.stayed, path, error);
  }
  deletion.anything_stayed = true;
}

bool delete_walked_entry(const wchar_t* path, const wchar_t* relative_path, const WIN32_FIND_DATAW& entry,
                         void* context) {
  Deletion& deletion = *static_cast<Deletion*>(context);
  tell_progress(deletion.progress);
  // The file list is passed over here and deleted only afterwards. Only the list at the top of the
  // folder matches, because the comparison uses the path relative to the folder, ordinal and
  // ignoring case.
  if (CompareStringOrdinal(relative_path, -1, kFileListFileName, -1, TRUE) == CSTR_EQUAL) {
    return true;
  }
  // A link to a folder is itself a folder entry, removed without its target.
  const DWORD error = delete_entry(path, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  // An entry already gone counts as deleted, so a concurrent removal is not a failure.
  if (error != ERROR_SUCCESS && !is_absent_error(error)) {
    note_stayed(deletion, path, error);
    deletion.file_stayed = true;
  }
  // Always true, so the walk goes on past an entry that stayed and removes everything that can go.
  return true;
}

bool delete_walked_folder(const wchar_t* path, const wchar_t* /*relative_path*/, void* context) {
  Deletion& deletion = *static_cast<Deletion*>(context);
  const DWORD error = delete_entry(path, true);
  if (error != ERROR_SUCCESS && !is_absent_error(error)) {
    note_stayed(deletion, path, error);
  }
  return true;
}

// Deletes the file at folder\name unless it is absent. Returns false, with
// stayed naming it, when it stays.
bool delete_top_file(const wchar_t* folder, const wchar_t* name, PathFailure& stayed) {
  PathBuffer path;
  // A composed path too long to fit is reported against the folder with
  // ERROR_FILENAME_EXCED_RANGE.
  if (!format_bounded(path, kPathCapacity, L"%ls\\%ls", folder, name)) {
    note_failure(stayed, folder, ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  const DWORD error = delete_entry(path, false);
  if (error != ERROR_SUCCESS && !is_absent_error(error)) {
    note_failure(stayed, path, error);
    return false;
  }
  return true;
}

// Opens path for writing and flushes it. Returns the Windows error, 0 when
// flushed.
DWORD flush_file(const wchar_t* path, DWORD attributes) {
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_SUCCESS;
  const bool read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;

  // The read-only attribute is lifted so the file can be opened for writing. It is put back at the
  // end, whether or not the flush worked, and a failure to restore it is ignored.
  if (read_only && !SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY)) {
    const DWORD attribute_error = GetLastError();
    return attribute_error;
  }
  // FlushFileBuffers needs a handle with write access. Sharing every mode keeps another reader or
  // writer from making the open fail.
  file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = GetLastError();
  } else {
    if (!FlushFileBuffers(file)) {
      error = GetLastError();
    }
    CloseHandle(file);
  }
  if (read_only) {
    SetFileAttributesW(path, attributes);
  }
  return error;
}

// Where the file system allows it: nothing depends on a folder's flush.
void flush_folder(const wchar_t* path) {
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder. Every failure here is
  // ignored.
  HANDLE folder = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder != INVALID_HANDLE_VALUE) {
    FlushFileBuffers(folder);
    CloseHandle(folder);
  }
}

struct Flush {
  PathFailure* failed;
  const TreeProgress* progress;
};

bool flush_walked_entry(const wchar_t* path, const wchar_t* /*relative_path*/, const WIN32_FIND_DATAW& entry,
                        void* context) {
  const Flush& flush = *static_cast<const Flush*>(context);
  tell_progress(flush.progress);
  // Links are counted for progress but not opened, so nothing they lead to is written.
  if (is_link_entry(entry)) {
    return true;
  }
  const DWORD error = flush_file(path, entry.dwFileAttributes);
  if (error != ERROR_SUCCESS) {
    note_failure(*flush.failed, path, error);
    // Returning false stops the walk at the first file that fails, with failed already naming it.
    return false;
  }
  return true;
}

bool flush_walked_folder(const wchar_t* path, const wchar_t* /*relative_path*/, void* /*context*/) {
  flush_folder(path);
  return true;
}

}  // namespace

bool delete_installation_tree(const wchar_t* folder, PathFailure& stayed, const TreeProgress* progress) {
  Deletion deletion = {&stayed, progress, false, false};
  TreeWalk walk = {delete_walked_entry, delete_walked_folder, &deletion, {}, 0};

  // Cleared first, so a true return leaves stayed empty.
  stayed = {};
  const DWORD attributes = GetFileAttributesW(folder);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (is_absent_error(error)) {
      return true;
    }
    note_failure(stayed, folder, error);
    return false;
  }
  // A folder that is itself a link (a junction the user made) leads
  // anywhere: only the link goes, never what it leads to.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    const DWORD error = delete_entry(folder, true);
    if (error != ERROR_SUCCESS && !is_absent_error(error)) {
      note_failure(stayed, folder, error);
      return false;
    }
    return true;
  }
  // velmarrow.exe marks a whole installation: while it stays, nothing else goes.
  if (!delete_top_file(folder, kLauncherFileName, stayed)) {
    return false;
  }
  // A folder that cannot be listed counts as a file that stayed, so the list is kept.
  if (walk_tree(folder, walk) == TreeWalkEnd::kFailed) {
    note_stayed(deletion, walk.failed_path, walk.error);
    deletion.file_stayed = true;
  }
  // The list goes only when every file went; otherwise it still tells the user's files from the
  // installation's.
  if (!deletion.file_stayed) {
    PathFailure list_stayed = {};
    if (!delete_top_file(folder, kFileListFileName, list_stayed)) {
      note_stayed(deletion, list_stayed.path, list_stayed.error);
    }
  }
  // Tried even after failures. It fails if anything is left inside, and that failure is recorded
  // only if nothing earlier stayed.
  const DWORD folder_error = delete_entry(folder, true);
  if (folder_error != ERROR_SUCCESS && !is_absent_error(folder_error)) {
    note_stayed(deletion, folder, folder_error);
  }
  return !deletion.anything_stayed;
}

// Lists the errors no wait can change. Every other error, for example access denied or a sharing
// violation, is treated as passing and retried.
bool is_passing_rename_error(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return false;
    default:
      return true;
  }
}

bool rename_folder_with_retry(const wchar_t* from, const wchar_t* to, unsigned long milliseconds,
                              unsigned long& error) {
  const ULONGLONG started = GetTickCount64();
  for (;;) {
    if (MoveFileExW(from, to, 0)) {
      error = ERROR_SUCCESS;
      return true;
    }
    error = GetLastError();
    // The bound is checked after each failed try. With 1000 ms and 250 ms sleeps, tries come at
    // about 0, 250, 500, 750 and 1000 ms, and the last fails for good. With 0 ms there is exactly
    // one try.
    if (!is_passing_rename_error(error) || GetTickCount64() - started >= milliseconds) {
      return false;
    }
    Sleep(kRenameRetryMilliseconds);
  }
}

bool wait_until_gone(const wchar_t* folder, unsigned long milliseconds) {
  const ULONGLONG started = GetTickCount64();
  for (;;) {
    // Only "not found" counts as gone. Any other failure to read the attributes keeps waiting, and
    // ends as false at the bound.
    if (GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = GetLastError();
      if (is_absent_error(error)) {
        return true;
      }
    }
    if (GetTickCount64() - started >= milliseconds) {
      return false;
    }
    Sleep(kGoneStepMilliseconds);
  }
}

bool flush_tree(const wchar_t* folder, PathFailure& failed, const TreeProgress* progress) {
  Flush flush = {&failed, progress};
  TreeWalk walk = {flush_walked_entry, flush_walked_folder, &flush, {}, 0};

  // Cleared first, so a true return leaves failed empty.
  failed = {};
  const TreeWalkEnd end = walk_tree(folder, walk);
  if (end == TreeWalkEnd::kFailed) {
    note_failure(failed, walk.failed_path, walk.error);
    return false;
  }
  // A stop comes from flush_walked_entry returning false, and that callback has already filled
  // failed.
  if (end == TreeWalkEnd::kStopped) {
    return false;
  }
  // The top folder itself is flushed last, after what lies below it.
  flush_folder(folder);
  return true;
}
