/*
 * Calls CreateProcessW up to three times, pausing 100 ms between tries, and stops at success or at
 * any error other than ERROR_INTERNAL_ERROR.
 */
#include "wine_create_process.h"

#include <cstdio>
#include <cwchar>
#include <string>

BOOL create_process_for_test(const wchar_t* program, const wchar_t* command_line, BOOL inherit_handles,
                             DWORD flags, const wchar_t* current_folder, STARTUPINFOW* startup,
                             PROCESS_INFORMATION* info) {
  BOOL created = FALSE;
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < 3; ++attempt) {
    // CreateProcessW may write into the command line: each try gets a fresh copy.
    std::wstring writable = command_line;
    created = CreateProcessW(program, writable.data(), nullptr, nullptr, inherit_handles, flags, nullptr,
                             current_folder, startup, info);
    error = created ? ERROR_SUCCESS : GetLastError();
    // After a third ERROR_INTERNAL_ERROR the loop ends with that error kept in error.
    if (created || error != ERROR_INTERNAL_ERROR) break;
    fwprintf(stderr, L"CreateProcessW failed with error %lu, tried again: %ls\n", error, command_line);
    Sleep(100);
  }
  if (!created) {
    fwprintf(stderr, L"CreateProcessW failed with error %lu: %ls\n", error, command_line);
    // fwprintf may change the last error, so the saved one is set again for the caller's
    // GetLastError.
    SetLastError(error);
  }
  return created;
}
