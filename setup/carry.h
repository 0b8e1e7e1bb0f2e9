// Carrying the user's files from an installation into the one that replaces
// it: an upgrade in place, or a move to another folder.
#pragma once

#include <wchar.h>

#include "file_list.h"
#include "install_layout.h"

enum class CarryMode {
  // Into freshly laid out new files: every file of the user's goes in.
  kIntoNewFiles,
  // Finishing a move cut short: a file that is already there, at its name
  // or one of its .yours names, with the same size and last-write time
  // (a copy keeps the time) or else the same bytes, is skipped; one that is
  // new since goes in.
  kFinishMove,
};

// Told of each file carried: its path in the old installation and the one
// it got in the new (with .yours appended where the name was taken), both
// relative to the installation's folder.
typedef void (*CarriedFileReport)(const wchar_t* relative_path, const wchar_t* carried_as, void* context);

struct CarryOutcome {
  // Files carried by this call; in kFinishMove those already there are not counted.
  unsigned long carried;
  // On failure: the full path of what could not be carried or read (a file
  // of the user's, a folder that could not be listed, or the old
  // installation's list), and the Windows error.
  PathBuffer failed_path;
  unsigned long error;
  // The error is a full disk (see is_disk_full_error).
  bool disk_full;
};

// Copies each of the user's files (user_files.h) of the installation in
// old_folder to the same relative path in new_folder, creating folders as
// needed: empty folders of the user's are not carried. The old
// installation's list is read from old_folder; without one (the previous
// installer wrote none, or it is no list) the conservative rules apply.
// new_list is the new version's list. Where the new installation has a
// file or folder of that name (on new_list, or in new_folder), the file goes
// beside it with .yours appended, again while taken, at most 8 times.
// Links below old_folder (junctions, symbolic links) are neither entered nor
// carried. report, when not null, is told of each file carried.
// Returns true with outcome.carried set when every file of the user's is in
// new_folder. Returns false at the first file that could not be copied (or
// whose every name is taken: ERROR_FILE_EXISTS; or whose path would not fit:
// ERROR_FILENAME_EXCED_RANGE), the first folder that could not be listed,
// or a list that could not be read, with outcome naming it; the files
// carried before stay in new_folder.
bool carry_users_files(const wchar_t* old_folder, const wchar_t* new_folder, const FileList& new_list,
                       CarryMode mode, CarriedFileReport report, void* context, CarryOutcome& outcome);

// True when error says the drive is full (ERROR_DISK_FULL, or
// ERROR_HANDLE_DISK_FULL). Calls nothing of the platform.
bool is_disk_full_error(unsigned long error);
