// A formatted line of the updater's log (update_log.h): every check,
// download and install with its outcome.
#pragma once

#include <windows.h>

#include <stdio.h>

#include "update_log.h"

// Formats as swprintf does, cut at kLogMessageLimit characters, and appends
// the line. Never fails the caller: a log that cannot be written is skipped.
template <typename... Arguments>
void log_update(HANDLE log, const wchar_t* format, Arguments... arguments) {
  wchar_t message[kLogMessageLimit + 1] = {};
  _snwprintf(message, kLogMessageLimit, format, arguments...);
  write_update_log(log, message);
}
