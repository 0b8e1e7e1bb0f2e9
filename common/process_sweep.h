// Finding and ending the processes that run from an installation: the
// uninstaller ends the application before it removes the folder, and the
// installer asks about it, ends it, or waits for an uninstaller, by the same
// rules.
#pragma once

#include <stddef.h>
#include <wchar.h>

// True when image_path lies inside install_directory: it starts with the
// directory, compared case-insensitively, followed by a backslash or its end
// (so C:\X\Velmarrow2\... is outside C:\X\Velmarrow). Calls nothing of the
// platform.
bool image_path_in_directory(const wchar_t* image_path, const wchar_t* install_directory);

// Cuts path, in place, to the folder that holds it: at its last backslash,
// which goes, except that a drive's root keeps it (C:\X gives C:\, and
// \\?\C:\X gives \\?\C:\). Returns false, path unchanged, when path is not
// absolute (it starts neither with a drive letter, a colon and a backslash
// nor with \\) or no folder is left to name (a drive's root, \\server). Each cut
// shortens the text. Calls nothing of the platform.
bool cut_to_parent_folder(wchar_t* path);

// What a sweep does with each process it finds.
enum class SweepAction {
  // Only counts it.
  kCount,
  // Ends it with exit code 0 and goes on at once.
  kEnd,
  // Ends it and waits, bounded, until it has gone, so that its files are free.
  kEndAndWait,
};

// The program file names of the application: the launcher and the Java runtime.
extern const wchar_t* const kApplicationProgramNames[2];

// Counts, or ends, every process whose program file name is one of names
// (any letter case) and whose image lies inside directory: by its text, or,
// when it was started through another name of the same folder (another drive
// letter, a junction), because the folder that holds the image or one of that
// folder's ancestors is the directory itself. Returns how many it found. Every
// failure is silent: a process that cannot be opened or queried is not
// counted, one that cannot be ended is left running, and when the directory's
// own identity cannot be read only the text counts.
int sweep_processes(const wchar_t* directory, const wchar_t* const* names, size_t name_count,
                    SweepAction action);

// Ends, with exit code 0 and without waiting, every process named javaw.exe or
// velmarrow.exe whose image lies inside install_directory: by its text, or,
// when it was started through another name of the same folder (another drive
// letter, a junction), because the folder that holds the image or one of that
// folder's ancestors is the install directory itself. Every failure is
// silent: a process that cannot be opened, queried or ended is left running,
// and when the install directory's own identity cannot be read only the text
// counts.
void sweep_install_processes(const wchar_t* install_directory);
