// A start of the application that came while the setup ran: the launcher
// left its command tail in the state folder (updater_names.h) and ended; the
// updater starts the application with that tail once the setup has ended,
// so the user's start is not lost and runs the installed version.
#pragma once

#include <stddef.h>

// The longest command tail kept: a command line's limit.
constexpr size_t kStartTailCapacity = 32768;

// Reads the start-after-install file of state_folder into tail (capacity
// characters, terminated) and deletes it, opened unshared with delete on
// close. Call it only once the installing mutex is given back. Returns
// false, tail empty, when there is no such file (no start came), a launcher
// holds it (it then starts by itself), or it cannot be read or is longer
// than capacity - 1 characters (then it is deleted and the start is lost:
// no launcher writes such a tail).
bool take_start_after_install(const wchar_t* state_folder, wchar_t* tail, size_t capacity);

// Deletes a start-after-install that an updater which ended during an
// install left: no launcher writes one while nobody holds the installing
// mutex, and an old one would start the application after the next install.
void discard_start_after_install(const wchar_t* state_folder);

// Starts install_directory\velmarrow.exe with tail as its arguments, from the
// install directory. False when the command does not fit or the start fails;
// nothing more can be done then.
bool start_application(const wchar_t* install_directory, const wchar_t* tail);
