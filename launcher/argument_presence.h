// Whether the launcher was given anything to forward.
#pragma once

#include <wchar.h>

// True when command_line holds an argument after the program name, by
// CommandLineToArgvW's own rule for that name: a leading double quote runs to
// the next double quote (or the end), otherwise the name ends at the first
// space or tab; anything but spaces and tabs after it is an argument. So the
// parser returns more than one element exactly when this is true. A null
// command line holds none. Calls nothing of the platform.
bool command_line_has_arguments(const wchar_t* command_line);

// Where the program name ends in command_line by that same rule: the rest,
// from the blanks that separate it on, is the command tail exactly as the
// launcher was given it. A null command line gives an empty text. Calls
// nothing of the platform.
const wchar_t* after_program_name(const wchar_t* command_line);
