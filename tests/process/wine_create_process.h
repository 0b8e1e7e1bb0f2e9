#pragma once

#include <windows.h>

// CreateProcessW for the tests' own starts, tried again when Wine failed the
// creation itself: on a loaded machine Wine now and then reports
// ERROR_INTERNAL_ERROR because the new process died while Wine was still
// starting it (seen once in several hundred starts with both cores busy).
// Windows does not do this, and a test then took the program it started for
// one that never ran. Only that error is tried again, at most three times.
// Returns CreateProcessW's result; on failure GetLastError() tells why, and the
// failure is said on stderr with the command line.
BOOL create_process_for_test(const wchar_t* program, const wchar_t* command_line, BOOL inherit_handles,
                             DWORD flags, const wchar_t* current_folder, STARTUPINFOW* startup,
                             PROCESS_INFORMATION* info);
