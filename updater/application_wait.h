// The updater installs only while nothing of the application runs: it never
// ends the application and never asks; the user's closing it is the moment.
#pragma once

// How many javaw.exe and velmarrow.exe processes run from install_directory
// (process_sweep.h's rules); 0 also when none can be queried.
int application_process_count(const wchar_t* install_directory);

// True while install_directory still holds its launcher: an installation
// that was uninstalled meanwhile is no longer updated.
bool installation_present(const wchar_t* install_directory);

// Returns once no process of the application runs from install_directory,
// or the installation is gone (then false). Looks every few seconds, for as
// long as it takes.
bool wait_until_application_closed(const wchar_t* install_directory);

// Returns once a process of the application runs from install_directory, or
// the installation is gone (then false). Looks every few seconds, for as
// long as it takes.
bool wait_until_application_seen(const wchar_t* install_directory);
