// The launcher's part in updates: once a day, after a start that succeeded,
// it starts the updater beside it to check for a release. Only a build with
// update parameters has an updater; without them nothing is started.
#pragma once

// Starts install_directory\velmarrow-update.exe without arguments when that
// file exists and a check is due (update_check_due, by the state folder's
// last-check), without a window, at idle priority, inheriting no handle, in
// the system folder: a process whose current folder lies in the installation
// would keep an upgrade from replacing it. Every failure (no updater, no
// state folder, no check due, the process not started) is silent and
// changes nothing: the application runs either way. Only kernel32 is
// called, and when no check is due nothing is loaded.
void start_update_check(const wchar_t* install_directory);
