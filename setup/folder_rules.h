// The rules of where Setup installs: a folder that velmarrow.exe and
// uninstall.exe can use for the whole life of the installation, or the one
// reason it cannot be used and a box that says so. Everything here is pure
// (the one Windows call, CompareStringOrdinal, reads nothing); folder_check.h
// reads the disk and applies these rules in their order.
#pragma once

#include <stddef.h>
#include <wchar.h>

#include "exit_codes.h"

// Why a folder is refused, in the order the rules are applied.
enum class FolderRefusal {
  kNone,
  // cmd expands %NAME% even inside quotes, so uninstall.exe never hands it
  // such a folder: the folder would stay for good.
  kPercentSign,
  // \\?\ and \\.\ pass names to the file system unnormalised.
  kDevicePathSpelling,
  kNotFullPath,
  kForbiddenCharacter,
  // GetFullPathNameW refused the folder.
  kNotUsableByWindows,
  kTrailingDotOrBlank,
  kTooLong,
  kInsideRegisteredInstallation,
  kAroundRegisteredInstallation,
  kDriveMissing,
  kFileInTheWay,
  kDriveFull,
  kSomeoneElsesFiles,
};

// The launcher composes <folder>\runtime\bin\javaw.exe in 259 characters: from
// 238 characters on the application no longer starts.
constexpr size_t kLauncherLongestFolder = 237;
// Every file must stay under 260 characters in <folder>.new too, where the
// new files are laid out: 254 minus the longest relative path of the image
// leaves room for the backslash and ".new". rmdir /s stops at the first longer
// path and leaves most of an installation behind.
constexpr size_t kLongestFilePathBase = 254;

// The longest folder Setup installs into: 237, or less when the image's
// longest relative path (in UTF-16 characters) needs it; 0 when the image
// fits in no folder at all.
size_t longest_install_folder(size_t longest_image_path);

// The rules that read the folder as the user typed it, in order: no %, no
// \\?\ or \\.\ spelling, a full path (a drive letter, a colon and a slash, or
// \\server\share, either slash), no * ? " < > | or control character and no
// colon past the drive. Returns the first rule typed breaks, kNone when it
// keeps them all; a null typed is not a full path.
FolderRefusal refusal_of_typed_folder(const wchar_t* typed);

// Makes folder, a normalised full path in a buffer of capacity characters, end
// in a folder named Velmarrow: trailing backslashes go first (C:\ gives C:),
// then \Velmarrow is appended unless the last folder already has that name in
// any letter case. Returns false, folder unchanged, when the result would not
// fit.
bool end_in_install_folder_name(wchar_t* folder, size_t capacity);

// The rules that read the normalised folder, Velmarrow appended: no folder
// name ending in a dot or a blank (Windows drops them when it opens a path),
// and at most longest_install_folder(longest_image_path) characters. Returns
// the first rule folder breaks, kNone when it keeps them.
FolderRefusal refusal_of_normalised_folder(const wchar_t* folder, size_t longest_image_path);

// Moving the installation removes the registered folder with all it holds, so
// the new folder may lie neither inside it nor around it. Names compare as
// the file system compares them: whole folders at a backslash, every letter
// in any case (Ä is ä, not only A is a), trailing backslashes ignored. The
// same folder is an upgrade: kNone. So is an empty or null registered.
FolderRefusal refusal_around_registered(const wchar_t* folder, const wchar_t* registered);

// True when first and second name the same folder, compared as
// refusal_around_registered compares them. Reads no file: the two are only
// spellings.
bool is_same_folder(const wchar_t* first, const wchar_t* second);

// Cuts path, in place, to the folder that holds it, stopping at the root of
// its volume: C:\X gives C:\, \\server\share\X gives \\server\share. Returns
// false, path unchanged, at a drive's root, at a share's root, or when path is
// no full path.
bool cut_to_enclosing_folder(wchar_t* path);

// The exit code of a run that ends on refusal: 3 for the rules, 4 for someone
// else's files, 8 for a full drive, 0 for kNone.
SetupExitCode exit_code_of_refusal(FolderRefusal refusal);

// What the box of a refusal names. Null strings count as empty.
struct RefusalFacts {
  // The folder the rule read: as typed for the typed rules and for a folder
  // Windows cannot normalise, else normalised.
  const wchar_t* folder;
  // The registered installation's folder, for inside and around.
  const wchar_t* registered;
  // The file where a folder of the path should be.
  const wchar_t* file_in_the_way;
  // A folder to suggest (%LOCALAPPDATA%\Programs); empty when unknown.
  const wchar_t* example_folder;
  // For kTooLong: the folder's characters and the longest allowed.
  size_t length;
  size_t longest;
  // For kDriveFull.
  unsigned long long free_bytes;
  unsigned long long needed_bytes;
};

// A box of this size holds every refusal: the longer folders are shortened.
constexpr size_t kRefusalTextCapacity = 1024;

// Writes into text (capacity characters) the box that says why the folder
// is refused and ends with what to choose instead; an empty text for kNone.
// A folder of more than 259 characters is shown cut, with "..." at its end.
// Returns false, text empty, when the box does not fit in capacity.
bool compose_refusal_text(FolderRefusal refusal, const RefusalFacts& facts, wchar_t* text,
                          size_t capacity);
