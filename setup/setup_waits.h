// The waits before a run touches anything: for another Setup at work, for
// the installation's uninstaller, and for an uninstaller's removal of the
// folder under way. Each is bounded; interactive, the user may wait again.
#pragma once

#include "setup_run.h"

// Holds Setup's lock, waiting up to 2 minutes at a time for another Setup
// (the progress page says so). Returns kGoOn, or the exit code when the user
// (or, silent, the run) stops waiting.
int wait_for_other_setup(const SetupRun& run);

// A running uninstall.exe of the installation has it removed a few seconds
// after it exits: it is awaited up to 15 s at a time. Returns kGoOn, or the
// exit code when it does not exit.
int wait_for_uninstaller(const SetupRun& run, const wchar_t* target);

// While an uninstaller's cmd.exe is about to remove target, waits up to 10 s
// for it to go; otherwise returns at once. What is still there is logged.
void wait_for_pending_removal(const SetupRun& run, const wchar_t* target);
