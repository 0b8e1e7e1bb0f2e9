// The steps of a swap on whole installation folders: deleting one, renaming
// one, waiting for one to go, and making the new files durable before they
// take the installation's place.
#pragma once

#include <wchar.h>

#include "install_layout.h"

// What could not be done to one path, and the Windows error.
struct PathFailure {
  PathBuffer path;
  unsigned long error;
};

// Told after each file or link a step over a tree has dealt with, so that
// the user sees a long step move.
struct TreeProgress {
  void (*advance)(void* context);
  void* context;
};

// Deletes the installation in folder so that a deletion cut short at any
// instant never looks whole and still tells the user's files from the
// installation's: velmarrow.exe first, then everything but the list of the
// files it brought, then that list, then the folder. A link below the folder
// (a junction, a symbolic link) is removed as a link, never entered; a
// folder that is itself a link is removed as a link alone, what it leads to
// left as it is. A read-only file or folder is deleted
// all the same. Returns true when the folder is gone (or was never there).
// Returns false, stayed naming the first path that could not be deleted
// and why, when anything stays: when velmarrow.exe stays, nothing else has
// been touched; when any other file stays (or a folder cannot be listed),
// the list stays too, and everything else that could go is gone. progress,
// when not null, is told of each file and link below the folder.
bool delete_installation_tree(const wchar_t* folder, PathFailure& stayed, const TreeProgress* progress = nullptr);

// How long rename_folder_with_retry waits between two tries.
constexpr unsigned long kRenameRetryMilliseconds = 250;

// Renames the folder from to to (MoveFileExW, never a copy, never over
// something that is there), trying again every 250 ms for up to
// milliseconds while the error is one a program holding a file causes for a
// moment (a scanner reading the new files, a process that has just ended).
// Returns true when renamed, error 0; otherwise false with the last error:
// at once for one that no wait can change (from missing, to taken, another
// drive, a name too long).
bool rename_folder_with_retry(const wchar_t* from, const wchar_t* to, unsigned long milliseconds,
                              unsigned long& error);

// True when a rename that failed with error may succeed a moment later.
// Calls nothing of the platform.
bool is_passing_rename_error(unsigned long error);

// Waits, bounded by milliseconds, until folder is gone. Looks by its
// attributes and never lists it: under Wine an open listing keeps a removal
// from deleting the folder. Returns whether it is gone; a folder that
// cannot be looked at is not.
bool wait_until_gone(const wchar_t* folder, unsigned long milliseconds);

// Makes every file below folder durable (FlushFileBuffers on each, opened
// for writing; a read-only one has that attribute lifted for the moment),
// and each folder where the file system allows it: a power cut after the
// renames of a swap then cannot leave an installation of empty files. Links
// are neither entered nor flushed. Returns true when every file was
// flushed; otherwise false at the first file that could not be opened or
// flushed (or the first folder that could not be listed), failed naming it.
// A folder that cannot be flushed counts for nothing. progress, when not
// null, is told of each file and link below the folder.
bool flush_tree(const wchar_t* folder, PathFailure& failed, const TreeProgress* progress = nullptr);
