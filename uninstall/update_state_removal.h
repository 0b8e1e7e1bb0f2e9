// The uninstaller's part in updates: the updater's processes and the folder
// it keeps its state in, outside the installation. Only a build with update
// parameters has an updater; without them both calls do nothing.
#pragma once

#include <wchar.h>
#include <windows.h>

// Waits, at most two minutes, while an update's Setup is at work for this
// user (another process holds the installing mutex), and then holds that
// mutex until release_update_installs(): no update install may start or go
// on beside the removal. One that finished after it would register, and
// give a shortcut to, an installation whose folder the removal deletes a
// moment later. Returns the held mutex, or null when there is nothing to
// hold: no update parameters, a mutex that cannot be made, or a wait that
// ran out (the uninstall then goes on, as it would without updates).
HANDLE hold_update_installs();

// Gives back what hold_update_installs() returned; nothing for null.
void release_update_installs(HANDLE held);

// Ends, and waits for, every velmarrow-update.exe whose image lies in the
// state folder (the copy that waits to install a release) or in
// install_directory (a check), and the update's setup.exe in the state
// folder (one its killed copy left). Called before the application's processes are
// ended, so that a copy waiting for the application to close never starts
// its setup during the removal. Every failure is silent: a process that
// cannot be ended is left running, and without a state folder only the
// install directory is swept.
void end_updater_processes(const wchar_t* install_directory);

// Deletes the files update_state_file_names() lists in the state folder, and
// then the folder when that leaves it empty: never recursively, since the
// folder's path comes from an environment variable. Every failure is silent
// (no state folder, a file in use, a folder holding other files). The
// updater's log in the temporary folder stays: it is the record of what the
// updater did.
void delete_update_state();
