// Which of the launcher's handles the Java process inherits.
#pragma once

#include <stddef.h>
#include <windows.h>

constexpr size_t kInheritedHandlesCapacity = 2;

// Writes into handles (kInheritedHandlesCapacity entries) the handles the Java
// process is to inherit and returns how many: the start log, then the
// standard input when input_inheritable says it is marked inheritable and
// input_is_hotkey says it is a handle at all (started from a shortcut with a
// shortcut key, the launcher's standard input holds the key's code, which may
// happen to equal a handle of its own). Only real handles are chosen: never
// null, INVALID_HANDLE_VALUE, a pseudo handle or one handle twice, because a
// single bad entry makes Windows inherit nothing or refuse the start. Returns
// 0, choosing nothing, when the log is no real handle. Calls nothing of the
// platform.
size_t choose_inherited_handles(HANDLE log, HANDLE standard_input, bool input_inheritable,
                                bool input_is_hotkey, HANDLE* handles);

// The standard input to hand the Java process: standard_input when it is one
// of handles[0..count) other than the log, otherwise null. A value the Java
// process does not inherit names nothing there, or one of its own handles.
// Calls nothing of the platform.
HANDLE inherited_standard_input(HANDLE log, HANDLE standard_input, const HANDLE* handles,
                                size_t count);
