// Running the verified setup over the installation.
#pragma once

#include "install_layout.h"

// Composes the setup's own log, "<display name> Update Setup.log" in the
// user's temporary folder, beside the updater's log. False, out empty, when
// the temporary folder is unknown or the path does not fit.
bool compose_setup_log_path(PathBuffer& out);

// Runs setup_path silently over install_directory, never ending the
// application, its log at log_path, at normal priority from the state
// folder, and waits for it to end. True with its exit code in *exit_code;
// false when it could not be started or its end could not be read, with the
// Windows error in *error (0 when the command did not fit).
bool run_setup(const wchar_t* setup_path, const wchar_t* log_path, const wchar_t* install_directory,
               const wchar_t* state_folder, unsigned long* exit_code, unsigned long* error);
