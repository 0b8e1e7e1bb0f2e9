/*
 * Lets a test end Setup at a named point by setting an environment variable.
 */
#include "kill_point.h"

#include <windows.h>

namespace {

// Longer than any point's name.
constexpr DWORD kArmedCapacity = 64;

}  // namespace

bool is_armed_kill_point(const wchar_t* armed, const wchar_t* point) {
  return armed != nullptr && armed[0] != L'\0' && wcscmp(armed, point) == 0;
}

void reach_kill_point(const wchar_t* point) {
  wchar_t armed[kArmedCapacity] = L"";
  const DWORD length = GetEnvironmentVariableW(kKillPointVariable, armed, kArmedCapacity);
  // Zero means the variable is unset or empty. A length at or above the capacity means the value
  // cannot be any point's name.
  if (length == 0 || length >= kArmedCapacity) {
    return;
  }
  if (is_armed_kill_point(armed, point)) {
    TerminateProcess(GetCurrentProcess(), kKillPointExitCode);
  }
}
