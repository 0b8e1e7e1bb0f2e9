// The launcher asks on every start whether the updater should run: this
// costs one look at a file's attributes, loads nothing and imports only from
// kernel32 (update_check_due.cpp uses nothing else), so the launcher's start
// and import list stay as they are.
#pragma once

#include "check_schedule.h"

// Now, as the state folder's times are kept: a FILETIME as a number, UTC.
// Cannot fail.
unsigned long long current_time_ticks();

// The last-write time of folder\name. Absent when the path does not fit or
// the attributes cannot be read (no such file, no folder, no access).
StateTime read_state_file_time(const wchar_t* folder, const wchar_t* name);

// True when a check is due at now (a FILETIME as a number, UTC) by
// update_check_is_due, with the last-check file's last-write time as the
// last completed check. A file that cannot be read counts as no check yet:
// due.
bool update_check_due(const wchar_t* state_folder, unsigned long long now);
