// What the launcher, the updater and the uninstaller agree on about the
// updater's processes: its program, how it is told to install, and the two
// names by which one run of it keeps others out.
#pragma once

#include "install_layout.h"

// The updater in the install directory, beside velmarrow.exe
// (kUpdaterFileName); its copy that waits and installs lives in the state
// folder under the same name (kUpdaterCopyFileName). The %ls receives the
// install directory.
constexpr const wchar_t* kUpdaterPathFormat = L"%ls\\velmarrow-update.exe";

// Started without arguments, the updater checks for an update. Its copy is
// started as
//   "<state folder>\velmarrow-update.exe" /install <length> <signature> "<install directory>"
// with the verified setup's length in decimal and its Ed25519 signature in
// base64, so that it checks the file once more right before running it.
constexpr const wchar_t* kUpdaterInstallSwitch = L"/install";

// Held by the one updater at work for this user (a check, or the copy that
// waits to install): a second one started meanwhile ends at once.
constexpr const wchar_t* kUpdaterRunMutexName = L"Local\\Velmarrow.Library.Update";

// Held by the updater's copy from the moment it found the application closed
// until the setup has ended. A start of the application meanwhile writes its
// command tail (everything after the program's own name, as UTF-16 without
// a terminator) into the state folder's start-after-install file and ends
// with 0; the updater starts velmarrow.exe with that tail once the setup has
// ended, so the start runs the installed version, never a half-installed one.
constexpr const wchar_t* kUpdateInstallingMutexName = L"Local\\Velmarrow.Library.Installing";
