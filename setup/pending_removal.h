// Whether an uninstaller's removal of a folder is under way: uninstall.exe
// deletes the registration at once, but has a hidden cmd.exe remove its folder
// only a few seconds after it has exited. Files put into the folder meanwhile
// would go with it, and a folder that still holds the old files is not
// someone else's.
#pragma once

#include <wchar.h>

// True when command_line holds rmdir /s /q "<folder>": the words in any
// letter case, then exactly the whole folder in quotes, in any letter case,
// as Windows compares names (so ...\Velmarrow2 is not ...\Velmarrow). False
// for an empty folder. Calls nothing of the platform.
bool command_line_removes_folder(const wchar_t* command_line, const wchar_t* folder);

// True when a running cmd.exe has a command line that removes folder (above).
// The command line is read from each cmd.exe's own memory. A process that
// cannot be opened or read does not count, and when the processes cannot be
// listed at all the answer is false.
bool is_folder_removal_pending(const wchar_t* folder);
