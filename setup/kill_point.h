// Named points between two steps of the engine, where a test can have Setup
// killed exactly there: a kill from outside lands at a random instant, and
// the narrow windows between two steps are hit only by chance.
#pragma once

#include <wchar.h>

// The environment variable that names the point at which Setup ends itself.
constexpr const wchar_t* kKillPointVariable = L"VELMARROW_SETUP_KILL_AT";
// The exit code of a Setup ended at a kill point, as a kill would end it.
constexpr unsigned kKillPointExitCode = 9;

// True when armed, the value of the variable, names point exactly. Calls
// nothing of the platform.
bool is_armed_kill_point(const wchar_t* armed, const wchar_t* point);

// Ends the process at once, as TerminateProcess from outside would (no
// clean-up of any kind), when the variable names point; otherwise returns.
void reach_kill_point(const wchar_t* point);
