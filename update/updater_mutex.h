// The named mutexes by which one updater keeps others out, and the
// uninstaller keeps an update install out of its removal (updater_names.h).
#pragma once

#include <windows.h>

// Creates or opens the mutex name and waits up to wait_ms to own it; an
// owner that ended without giving it back counts as given back. Returns the
// owned handle, or nullptr when another process keeps it past wait_ms or it
// cannot be created.
HANDLE take_named_mutex(const wchar_t* name, unsigned long wait_ms);

// Gives an owned mutex back and closes it; nothing for nullptr.
void give_back_mutex(HANDLE mutex);
