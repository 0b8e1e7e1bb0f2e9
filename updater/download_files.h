// The downloaded setup and its tag in the state folder.
#pragma once

#include "install_layout.h"

// Composes state_folder\setup.exe. False, out empty, when it does not fit.
bool compose_setup_download_path(const wchar_t* state_folder, PathBuffer& out);

// Creates the state folder when missing (that folder only: its parent, the
// user's local application data, must exist). False, with the Windows error
// in *error, when it cannot be created; then nothing can be downloaded.
bool ensure_state_folder(const wchar_t* state_folder, unsigned long* error);

// Deletes the downloaded setup and its tag: it was installed, it is not the
// vendor's, or nothing newer is offered any more. A file that cannot be
// deleted (held open, gone) stays: the next download starts from what it
// finds, and the next install checks it again.
void discard_setup_download(const wchar_t* state_folder);
