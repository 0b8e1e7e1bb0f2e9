// The log an administrator reads after a silent run: each decision and step
// with its reason, in UTF-8, one line each. Writing it never fails Setup: a
// line that cannot be written is dropped.
#pragma once

#include <stdio.h>
#include <wchar.h>

// A line is cut at this many characters.
constexpr size_t kLogLineCapacity = 1024;

// Empties the log at path, or creates it, and writes its first line. Does
// nothing when path is empty or the file cannot be written.
void start_setup_log(const wchar_t* path, const wchar_t* first_line);

// Appends text as one line, the local time in front. Opened and closed for
// each line, so that a Setup killed at any instant leaves every line written
// before. Does nothing when path is empty or the file cannot be written.
void append_log_line(const wchar_t* path, const wchar_t* text);

// Formats a line as swprintf does (%ls takes a wide string), cut at
// kLogLineCapacity characters, and appends it as append_log_line does.
template <typename... Arguments>
void log_line(const wchar_t* path, const wchar_t* format, Arguments... arguments) {
  wchar_t text[kLogLineCapacity + 1];
  if (path == nullptr || path[0] == L'\0') {
    return;
  }
  _snwprintf(text, kLogLineCapacity + 1, format, arguments...);
  text[kLogLineCapacity] = L'\0';
  append_log_line(path, text);
}

// Composes the line as log_line writes it, without the time: the text in
// UTF-8, cut at kLogLineCapacity characters and never inside a character,
// then CR LF. Returns the number of bytes written into bytes (capacity at
// least 4 * kLogLineCapacity + 2). Calls nothing of the platform but the
// runtime's conversion.
size_t encode_log_text(const wchar_t* text, char* bytes);
