// The engine's calls, in the order the installer makes them. Each is one
// straight sequence; each returns kGoOn or the exit code Setup ends with,
// having said why (a box when interactive, the log always) and having left
// the installation as the next run can finish it.
#pragma once

#include <stddef.h>

#include "plan_text.h"
#include "setup_run.h"
#include "setup_switches.h"

// What the installer's build knows of what it brings.
struct Payload {
  const wchar_t* version;
  const wchar_t* publisher;
  // May be empty.
  const wchar_t* url;
  // The longest path below the install directory, in UTF-16 characters.
  size_t longest_path;
  // What the new files take, in KiB.
  unsigned long long size_kib;
};

// Before any page: reads the switches, starts the log, and chooses the folder
// (/D=, else the registered installation's, else default_folder) into
// folder. A silent Setup refuses a folder it cannot use here, before
// anything is changed. /? shows the usage (silent: the invalid-parameter exit
// code). log receives the log's path.
int begin_setup(HWND parent, const Payload& payload, const wchar_t* default_folder, SetupSwitches& switches,
                PathBuffer& log, PathBuffer& folder);

// Leaving the folder page: checks typed; a folder Setup cannot use is
// refused in a box and the page stays (false); otherwise folder receives it
// as Windows spells it, with \Velmarrow.
bool accept_folder_page(const SetupRun& run, const Payload& payload, const wchar_t* typed, PathBuffer& folder);

// Before the new files are laid out in <target>.new: waits for another Setup
// and for the installation's uninstaller, checks the folder again, finishes
// interrupted runs, decides, and asks before ending the application. plan
// receives what the later calls act on.
int prepare_install(const SetupRun& run, const Payload& payload, const wchar_t* target, RunPlan& plan);

// Once the new files are laid out, all but velmarrow.exe: the user's files
// of the installations being replaced go in beside them.
int carry_into_new_files(const SetupRun& run, const wchar_t* target, const RunPlan& plan);

// Once the new files are complete: makes them durable, stages the
// registration, swaps the folders, writes the shortcut, commits the
// registration, removes the old folder of a move and what was set aside.
int commit_install(const SetupRun& run, const Payload& payload, const wchar_t* target, const RunPlan& plan);

// A run that NSIS itself stopped (a file it could not write): this run's new
// files go, and the exit code says whether the drive was full.
int abandon_install(const SetupRun& run, const wchar_t* target);
