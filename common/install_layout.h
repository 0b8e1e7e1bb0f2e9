// Names and paths of one installation, shared by the launcher and the
// uninstaller so that both agree on them by construction.
#pragma once

#include <stddef.h>
#include <wchar.h>

// The platform's MAX_PATH: at most 259 characters and a terminator.
constexpr size_t kPathCapacity = 260;
typedef wchar_t PathBuffer[kPathCapacity];

// The name Windows shows: the installer reads it from this line, so it stays
// one string literal.
constexpr const wchar_t* kDisplayName = L"Library by Velmarrow";
constexpr const wchar_t* kInstallFolderName = L"Velmarrow";
constexpr const wchar_t* kLauncherFileName = L"velmarrow.exe";
constexpr const wchar_t* kJavaRuntimeFileName = L"javaw.exe";
constexpr const wchar_t* kStartLogFileName = L"velmarrow-start.log";
constexpr const wchar_t* kUninstallerFileName = L"uninstall.exe";
// The updater, in installations of a release built to update itself. Setup
// ends a check it finds running from the folder it replaces: the check
// resumes at the next start.
constexpr const wchar_t* kUpdaterFileName = L"velmarrow-update.exe";
// What the installer writes besides the programs and the image: the list of
// the files the installation brought (an upgrade keeps every other file) and
// the application's icon.
constexpr const wchar_t* kFileListFileName = L"velmarrow-files.txt";
constexpr const wchar_t* kIconFileName = L"velmarrow.ico";

// The application's identity on the taskbar (its AppUserModelID). The Java
// process gets it from the launcher and the Start Menu shortcut carries it,
// so the taskbar groups and pins the application, not the Java runtime. No
// version in it: an upgrade keeps the user's pins. The installer's engine
// is compiled with it and writes it into the shortcut.
constexpr wchar_t kAppUserModelId[] = L"Velmarrow.Library";
// Windows takes at most 128 characters; this holds them and a terminator.
constexpr size_t kAppUserModelIdCapacity = 129;
static_assert(sizeof(kAppUserModelId) / sizeof(wchar_t) <= kAppUserModelIdCapacity,
              "an AppUserModelID has at most 128 characters");

// Each format's %ls receives the install directory.
constexpr const wchar_t* kJavaRuntimePathFormat = L"%ls\\runtime\\bin\\javaw.exe";
constexpr const wchar_t* kStartLogPathFormat = L"%ls\\velmarrow-start.log";
constexpr const wchar_t* kLauncherPathFormat = L"%ls\\velmarrow.exe";

// The %ls receives the value of APPDATA.
constexpr const wchar_t* kAppDataVariable = L"APPDATA";
constexpr const wchar_t* kShortcutPathFormat =
    L"%ls\\Microsoft\\Windows\\Start Menu\\Programs\\Library by Velmarrow.lnk";

// Under HKEY_CURRENT_USER.
constexpr const wchar_t* kRegistrationKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Library by Velmarrow";
// The installer writes a registration into this sibling first and renames
// it into place; a Setup killed before the rename leaves it, hidden, for the
// next Setup to finish or for the uninstaller to delete. The %ls receives the
// registration key's name, or its path.
constexpr const wchar_t* kStagedRegistrationKeyFormat = L"%ls.new";

// Derives the install directory: module_path cut at its last backslash, the
// backslash removed ("D:\velmarrow.exe" gives "D:"). Returns false, leaving
// out empty, when the path holds no backslash or the directory does not fit.
// Calls nothing of the platform.
bool install_directory_from_module_path(const wchar_t* module_path, PathBuffer& out);

// The same for the program's own path as GetModuleFileNameW reported it with
// reported_length: also false when the length is 0 (no path) or 260 or more
// (a cut path, whose directory would be some ancestor folder, possibly holding
// another installation). Calls nothing of the platform.
bool install_directory_from_reported_module_path(const wchar_t* module_path,
                                                 unsigned long reported_length, PathBuffer& out);

// True when the last component of install_directory (the text after its last
// backslash, or all of it) is "Velmarrow" in any letter case: the only folder
// the uninstaller removes, and the only old folder the installer deletes.
// Calls nothing of the platform.
bool has_install_folder_name(const wchar_t* install_directory);

// Composes one of the path formats above into out. Returns false, leaving out
// empty, when the path would take 260 characters or more.
bool compose_install_path(PathBuffer& out, const wchar_t* format, const wchar_t* directory);
