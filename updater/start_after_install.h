// A start of the application that came while the setup ran: the launcher
// left its command tail in the state folder (updater_names.h) and ended; the
// updater starts the application with that tail once the setup has ended,
// so the user's start is not lost and runs the installed version.
#pragma once

#include <stddef.h>

// The longest command tail kept: a command line's limit.
constexpr size_t kStartTailCapacity = 32768;

// Reads the start-after-install file of state_folder into tail (capacity
// characters, terminated) and deletes it. Returns false, tail empty, when
// there is no such file (no start came), it cannot be read or deleted, or it
// is longer than capacity - 1 characters (then it is deleted and the start
// is lost: no launcher writes such a tail).
bool take_start_after_install(const wchar_t* state_folder, wchar_t* tail, size_t capacity);

// Starts install_directory\velmarrow.exe with tail as its arguments, from the
// install directory. False when the command does not fit or the start fails;
// nothing more can be done then.
bool start_application(const wchar_t* install_directory, const wchar_t* tail);
