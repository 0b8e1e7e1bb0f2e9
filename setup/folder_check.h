// Whether Setup can install into a folder, decided before anything is
// changed: the rules of folder_rules.h applied to the folder as typed, then
// normalised, then to what the disk says about it. Nothing here writes: a
// run that is killed or refuses while it checks leaves everything as it was.
#pragma once

#include <stddef.h>
#include <wchar.h>

#include "exit_codes.h"
#include "folder_contents.h"
#include "folder_rules.h"
#include "install_layout.h"

// What the check needs to know of the installation and the image.
struct FolderCheckContext {
  // The registered installation's folder (InstallLocation) as registered;
  // null or empty when none is registered.
  const wchar_t* registered_folder;
  // The longest relative path below the install directory (image, programs,
  // start log), in UTF-16 characters.
  size_t longest_image_path;
  // The bytes the new files need on the drive; 0 skips the free space.
  unsigned long long bytes_needed;
};

struct FolderCheckResult {
  // The folder as Windows spells it, ending in \Velmarrow; empty when the
  // folder as typed is refused, cannot be normalised, or is 260 characters
  // or more once normalised.
  PathBuffer folder;
  // The first rule the folder breaks; kNone when it can be used.
  FolderRefusal refusal;
  SetupExitCode exit_code;
  // What the folder holds; kAbsent when the check stopped before looking.
  FolderKind contents;
  // An uninstaller's removal of the folder is under way: its files will go
  // within seconds, and the run must wait until the folder has gone. Such a
  // folder is never refused for someone else's files.
  bool removal_pending;
  // The box that says why the folder is refused and what to choose instead;
  // empty when it can be used.
  wchar_t text[kRefusalTextCapacity];
};

// Checks the folder the user typed (or /D= gave) in the order the rules go:
// as typed; normalised by GetFullPathNameW, with \Velmarrow appended; as
// normalised; against the registered installation, when its folder exists
// (both normalised); against the nearest folder of the path that exists (the
// drive missing, a file in the way); against the drive's free space, where
// Windows can tell it; and last against what the folder holds: someone else's
// files are refused unless the folder's removal is pending. Fills result and
// returns true when the folder can be used. Every failure of Windows to answer
// is read as the safe side: a folder whose contents cannot be read is someone
// else's, free space that cannot be read refuses nothing.
bool check_install_folder(const wchar_t* typed, const FolderCheckContext& context, FolderCheckResult& result);
