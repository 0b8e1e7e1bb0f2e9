// Walking the tree below an installation's folder, for the steps that carry,
// delete or flush its files. A link below the folder (a junction or a
// symbolic link) leads out of the installation: it is handed on as an entry
// of its own and never entered.
#pragma once

#include <windows.h>

#include "install_layout.h"

// Called for each file and each link; path is its full path, relative_path
// its path below the walked folder. Returns false to end the walk.
typedef bool (*TreeEntryVisitor)(const wchar_t* path, const wchar_t* relative_path, const WIN32_FIND_DATAW& entry,
                                 void* context);
// Called for each folder below the walked one once all it holds has been
// visited and its listing closed. Returns false to end the walk.
typedef bool (*TreeFolderVisitor)(const wchar_t* path, const wchar_t* relative_path, void* context);

enum class TreeWalkEnd {
  // Every entry was visited.
  kWhole,
  // A visitor returned false.
  kStopped,
  // A folder could not be listed, or a path would take 260 characters or
  // more: failed_path and error say which and why.
  kFailed,
};

struct TreeWalk {
  TreeEntryVisitor on_entry;
  // May be null.
  TreeFolderVisitor on_folder_done;
  void* context;
  PathBuffer failed_path;
  unsigned long error;
};

// Visits, depth first, everything below folder. Folders that are links are
// handed to on_entry and not entered; so are files that are links. A folder
// emptied while it is walked does no harm: each listing is closed before
// on_folder_done. On kFailed walk names what failed; the entries visited
// before stay visited.
TreeWalkEnd walk_tree(const wchar_t* folder, TreeWalk& walk);

// True when entry is a link, which a walk never enters: a junction, or a
// symbolic link to a file or folder. Other reparse points (deduplicated or
// cloud files) hold their own data and count as files and folders. Calls
// nothing of the platform.
bool is_link_entry(const WIN32_FIND_DATAW& entry);

// How many files and links lie below folder, as walk_tree visits them: what
// a step over them has to do. What cannot be listed counts for nothing.
unsigned long long count_tree_entries(const wchar_t* folder);
