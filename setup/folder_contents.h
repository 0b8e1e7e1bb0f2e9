// What a folder holds, as far as Setup may touch it: only an installation, or
// what a removal cut short leaves, is ever replaced.
#pragma once

#include <wchar.h>

#include "folder_kind.h"
#include "install_layout.h"

// What one entry of a folder means for the walk.
enum class FolderEntry {
  // . and ..
  kSkip,
  // A folder to walk into.
  kFolder,
  // A leftover of a removal cut short.
  kLeftover,
  // A file that makes the folder more than leftovers.
  kDecidingFile,
};

// Judges one entry of a folder by its name (any letter case, as Windows
// compares names) and kind; at_top says the entry lies directly in the folder
// being classified, where alone leftovers can be. A folder that is a reparse
// point (a junction, a link) is never walked into: Setup makes none, and its
// target may be anywhere, so it is a deciding file. Calls nothing of the
// platform.
FolderEntry judge_folder_entry(const wchar_t* name, bool is_directory, bool is_reparse_point, bool at_top);

// The classification of an existing folder from what was found in it: the
// launcher at its top, the file list at its top, and any deciding file
// anywhere below it. Calls nothing of the platform.
FolderKind contents_from_findings(bool has_launcher, bool has_file_list, bool has_deciding_file);

// Classifies folder by what it holds, walking it with FindFirstFileW and
// stopping at the first deciding file; reparse points below it are never
// followed. Absent when Windows finds no such file or path. Whatever cannot
// be read counts as someone else's files: attributes that fail otherwise, a
// file of that name, a folder that cannot be listed to its end, a path below
// it too long to compose.
FolderKind classify_folder_contents(const wchar_t* folder);
