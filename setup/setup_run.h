// What every call of the engine knows of the Setup it works for, and the few
// steps all of them share.
#pragma once

#include <windows.h>

#include "folder_contents.h"
#include "install_layout.h"
#include "installation_tree.h"
#include "progress_page.h"
#include "recovery_plan.h"

struct SetupRun {
  // The wizard's window, which owns the boxes; null in a silent Setup.
  HWND parent;
  bool silent;
  // /NOCLOSE: the application is never ended; Setup stops while it runs.
  bool noclose;
  // Where the log goes; empty: no log.
  const wchar_t* log;
  ProgressPage page;
};

// An engine call's answer that Setup goes on; any other is its exit code.
constexpr int kGoOn = -1;

// How long a folder set aside, staged or put back is waited for when it will
// not rename: a process just ended, or a scanner reading the new files, may
// hold it a moment.
constexpr unsigned long kRenameWaitMilliseconds = 5000;

// Composes folder + suffix (".new", ".old") into out. False, out
// empty, when it would take 260 characters or more.
bool compose_beside(PathBuffer& out, const wchar_t* folder, const wchar_t* suffix);

// Composes the previous installer's <folder>.old-number into out. False, out
// empty, when it would take 260 characters or more.
bool compose_legacy_set_aside(PathBuffer& out, const wchar_t* folder, int number);

// Composes folder\name into out. False, out empty, when it would take 260
// characters or more.
bool compose_inside(PathBuffer& out, const wchar_t* folder, const wchar_t* name);

// True when the file or folder at path exists.
bool path_exists(const wchar_t* path);

// Shows text on the progress page and writes it to the log.
void report_step(const SetupRun& run, const wchar_t* text);

// The previous installer's <folder>.old-N that exist, and those of them that
// are whole, as bits N-1.
void find_legacy_set_asides(const wchar_t* folder, uint64_t& present, uint64_t& whole);

// Ends an update check running from folder or other_folder, without asking
// (it resumes at the next start), then the application's processes that run
// from either, asking first when the Setup is interactive. Returns kGoOn once none runs
// there; the cancelled exit code when the user says so; with /NOCLOSE, while
// one runs, the in-use exit code, nothing ended.
int end_application(const SetupRun& run, const wchar_t* folder, const wchar_t* other_folder);

// Deletes an installation folder the way a deletion cut short stays
// recoverable (velmarrow.exe first, the file list last), logging what a
// program held; the bar moves through run.page.step as files go. Returns
// whether it is gone.
bool delete_installation_folder(const SetupRun& run, const wchar_t* folder);

// When run.page has a step under way, starts meter over the files below
// folder and returns progress, pointed at it; otherwise returns null.
const TreeProgress* meter_step(const SetupRun& run, const wchar_t* folder, StepMeter& meter, TreeProgress& progress);

// Sets the current directory outside every folder the engine renames or
// deletes: NSIS leaves it in the folder it last wrote files to.
void leave_install_folders();
