/*
 * Walks a folder tree depth first through one shared PathBuffer. walk_folder lists a folder, and
 * visit_entry appends each entry's name, recurses into real folders, hands files and links to
 * on_entry, then cuts the name off again, so the buffer holds the folder's path whenever either
 * returns. The first failure, or the first false from a visitor, ends the walk; fail records the
 * path and error in the TreeWalk. count_tree_entries runs a walk whose only visitor increments a
 * counter.
 */
#include "tree_walk.h"

#include "bounded_text.h"

namespace {

bool is_dot_entry(const wchar_t* name) {
  return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0;
}

// Returns kFailed so that each failure site can record and end in one statement.
TreeWalkEnd fail(TreeWalk& walk, const wchar_t* path, unsigned long error) {
  format_bounded(walk.failed_path, kPathCapacity, L"%ls", path);
  walk.error = error;
  return TreeWalkEnd::kFailed;
}

TreeWalkEnd walk_folder(PathBuffer& path, size_t length, size_t top_length, TreeWalk& walk);

// path holds the entry's folder, length characters long; the entry's name
// is appended for the visit and cut off again.
TreeWalkEnd visit_entry(PathBuffer& path, size_t length, size_t top_length, const WIN32_FIND_DATAW& entry,
                        TreeWalk& walk) {
  TreeWalkEnd end = TreeWalkEnd::kWhole;
  // The buffer is cut back before fail, so failed_path names the folder, not a partial name.
  if (!format_bounded(path + length, kPathCapacity - length, L"\\%ls", entry.cFileName)) {
    path[length] = L'\0';
    return fail(walk, path, ERROR_FILENAME_EXCED_RANGE);
  }
  // Points just past the top folder and its backslash: with top C:\A (4 characters) and path
  // C:\A\b\c it is b\c. It is valid only until path is cut.
  const wchar_t* const relative_path = path + top_length + 1;
  if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !is_link_entry(entry)) {
    end = walk_folder(path, wcslen(path), top_length, walk);
    // on_folder_done runs only after a whole subtree. A stopped or failed subtree skips it and
    // passes its result up.
    if (end == TreeWalkEnd::kWhole && walk.on_folder_done != nullptr &&
        !walk.on_folder_done(path, relative_path, walk.context)) {
      end = TreeWalkEnd::kStopped;
    }
  } else if (!walk.on_entry(path, relative_path, entry, walk.context)) {
    end = TreeWalkEnd::kStopped;
  }
  path[length] = L'\0';
  return end;
}

// path holds the folder, length characters long, and holds it again on return.
TreeWalkEnd walk_folder(PathBuffer& path, size_t length, size_t top_length, TreeWalk& walk) {
  HANDLE find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW entry = {};
  TreeWalkEnd end = TreeWalkEnd::kWhole;

  if (!format_bounded(path + length, kPathCapacity - length, L"\\*")) {
    path[length] = L'\0';
    return fail(walk, path, ERROR_FILENAME_EXCED_RANGE);
  }
  // Large fetches and no short names: a runtime holds thousands of files.
  find = FindFirstFileExW(path, FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                          FIND_FIRST_EX_LARGE_FETCH);
  // Read at once, before cutting the path or calling fail can change the last error.
  const DWORD find_error = GetLastError();
  // Cut back first, so a failed listing is reported under the folder's path without the \*
  // pattern.
  path[length] = L'\0';
  if (find == INVALID_HANDLE_VALUE) {
    return fail(walk, path, find_error);
  }
  for (;;) {
    if (!is_dot_entry(entry.cFileName)) {
      end = visit_entry(path, length, top_length, entry, walk);
      if (end != TreeWalkEnd::kWhole) {
        break;
      }
    }
    if (!FindNextFileW(find, &entry)) {
      const DWORD next_error = GetLastError();
      // ERROR_NO_MORE_FILES is the normal end. Any other error fails the walk even after entries
      // were visited.
      if (next_error != ERROR_NO_MORE_FILES) {
        end = fail(walk, path, next_error);
      }
      break;
    }
  }
  // Reached on every path out of the loop, so the listing is closed before the caller's
  // on_folder_done.
  FindClose(find);
  return end;
}

}  // namespace

bool is_link_entry(const WIN32_FIND_DATAW& entry) {
  // The reparse tag of a listed reparse point lies in dwReserved0.
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(entry.dwReserved0);
}

TreeWalkEnd walk_tree(const wchar_t* folder, TreeWalk& walk) {
  PathBuffer path;
  // Cleared first, so a walk that does not end in kFailed leaves no earlier failure behind.
  walk.failed_path[0] = L'\0';
  walk.error = 0;
  if (!format_bounded(path, kPathCapacity, L"%ls", folder)) {
    return fail(walk, folder, ERROR_FILENAME_EXCED_RANGE);
  }
  const size_t length = wcslen(path);
  // top_length equals length only here. The top folder itself is never passed to on_folder_done.
  return walk_folder(path, length, length, walk);
}

namespace {

bool count_entry(const wchar_t* /*path*/, const wchar_t* /*relative_path*/, const WIN32_FIND_DATAW& /*entry*/,
                 void* context) {
  // context is count_tree_entries' counter.
  ++*static_cast<unsigned long long*>(context);
  return true;
}

}  // namespace

unsigned long long count_tree_entries(const wchar_t* folder) {
  unsigned long long count = 0;
  TreeWalk walk = {count_entry, nullptr, &count, {}, 0};
  // The result is ignored: a walk that fails or stops leaves the count reached so far.
  walk_tree(folder, walk);
  return count;
}
