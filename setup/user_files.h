// Which files of an installation are the user's, and under which name each
// goes into the new installation. Paths are relative to the installation's
// folder, with backslashes.
#pragma once

#include <wchar.h>

#include "file_list.h"
#include "install_layout.h"

// Appended to a user's file where the new installation has a file or folder
// of its name; it also keeps a user's archive out of the class path lib\*,
// which takes only names ending in .jar.
constexpr const wchar_t* kYoursSuffix = L".yours";
constexpr int kMostYoursSuffixes = 8;

// True when the old installation's file at relative_path is the user's. With
// the old installation's list (old_list not null): every path not on it.
// Without one (the previous installer wrote none), the installation is taken
// to have brought all of runtime\ and lib\ (an archive left in lib\ would
// join the class path), velmarrow.exe, uninstall.exe, the .dll files at its
// top, and every file on new_list, the new version's; the rest is the
// user's. Letter case is ignored, as Windows ignores it. Calls nothing of
// the platform but CompareStringOrdinal.
bool is_users_file(const wchar_t* relative_path, const FileList* old_list, const FileList& new_list);

// Whether a relative path is taken in the new installation.
typedef bool (*NameTakenTest)(const wchar_t* relative_path, void* context);

enum class CarriedName {
  kChosen,
  // The name and each of its kMostYoursSuffixes .yours names are taken.
  kAllTaken,
  // The name, or the next .yours name to try, would take 260 characters or more.
  kTooLong,
};

// Writes into out the name under which the user's file at relative_path goes
// into the new installation: relative_path itself when taken(.., context)
// says it is free, else with kYoursSuffix appended, again while taken, at
// most kMostYoursSuffixes times. Anything but kChosen leaves out empty.
// Calls nothing of the platform but taken.
CarriedName choose_carried_name(const wchar_t* relative_path, NameTakenTest taken, void* context, PathBuffer& out);
