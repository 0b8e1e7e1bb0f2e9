// The copy of the updater that waits for the application to close and runs
// the setup. It lives in the state folder: the installation's own files,
// this program's among them, are replaced by the setup, and a program that
// runs from the installation would keep it from being replaced.
#pragma once

#include "release_choice.h"

// Copies this program to state_folder\velmarrow-update.exe (over an earlier
// copy) and starts it with /install, the choice's length and signature and
// install_directory, without a window, its current folder the state folder.
// Returns false when the copy, the command line or the start fails, with
// the Windows error in *error (0 when the command did not fit); nothing is
// then waiting, and the next check tries again.
bool start_install_copy(const wchar_t* state_folder, const wchar_t* install_directory, const ReleaseChoice& choice,
                        unsigned long* error);
