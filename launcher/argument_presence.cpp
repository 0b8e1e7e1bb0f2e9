/*
 * Walks a cursor past the program name and, for the argument test, past the blanks after it; both
 * functions use after_program_name's one rule, so they never disagree.
 */
#include "argument_presence.h"

namespace {

bool is_blank(wchar_t character) { return character == L' ' || character == L'\t'; }

}  // namespace

const wchar_t* after_program_name(const wchar_t* command_line) {
  if (command_line == nullptr) {
    return L"";
  }
  const wchar_t* cursor = command_line;
  if (*cursor == L'"') {
    // No escapes in the program name: the next quote ends it, whatever precedes it.
    ++cursor;
    while (*cursor != L'\0' && *cursor != L'"') {
      ++cursor;
    }
    // Without a closing quote the cursor stays on the terminator, so the whole text is the name
    // and nothing follows.
    if (*cursor == L'"') {
      ++cursor;
    }
  } else {
    while (*cursor != L'\0' && !is_blank(*cursor)) {
      ++cursor;
    }
  }
  return cursor;
}

bool command_line_has_arguments(const wchar_t* command_line) {
  if (command_line == nullptr) {
    return false;
  }
  const wchar_t* cursor = after_program_name(command_line);
  while (is_blank(*cursor)) {
    ++cursor;
  }
  return *cursor != L'\0';
}
