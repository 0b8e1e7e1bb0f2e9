// The mode the uninstaller's command tail (command_tail.h) selects.
#pragma once

#include <wchar.h>

// True when the tail contains "/S" or "/silent" anywhere, in exactly that
// letter case; false for a null tail. Calls nothing of the platform.
bool is_silent_command_tail(const wchar_t* tail);
