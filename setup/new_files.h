// The new files beside the installation, from the moment NSIS has laid them
// out: the user's files carried into them, the swap that puts them in the
// installation's place, and their removal when the run gives up. Each step
// says why it stops (a box when interactive, the log always) and leaves the
// installation as it was.
#pragma once

#include <stdint.h>

#include "carry.h"
#include "file_list.h"
#include "plan_text.h"
#include "setup_run.h"

// This run's new files go, the staged registration first, so that no later
// run takes it for a swap that happened. What a program holds stays, logged,
// for the next run.
void discard_new_files(const SetupRun& run, const wchar_t* target);

// discard_new_files, then exit_code.
int give_up_staged(const SetupRun& run, const wchar_t* target, int exit_code);

// Carries the user's files of from into <target>.new, the new version's list
// given, and adds how many to carried. Returns kGoOn, or the exit code (a full
// disk, a file that could not be copied) after saying why and discarding the
// new files.
int carry_from(const SetupRun& run, const wchar_t* from, const wchar_t* target, const FileList& list,
               CarryMode mode, unsigned long& carried);

// carry_from for each <folder>.old-N that mask names, as a move's old folder
// is finished: a file already carried is not carried again.
int carry_legacy(const SetupRun& run, const wchar_t* folder, uint64_t mask, const wchar_t* target,
                 const FileList& list, unsigned long& carried);

// Deletes each <folder>.old-N that mask names; what a program holds stays,
// logged, for the next run.
void delete_legacy(const SetupRun& run, const wchar_t* folder, uint64_t mask);

// The two renames: the installation aside (its application ended first,
// asking when interactive), the new files into its place. Returns kGoOn, or
// the exit code after putting the installation back and discarding the new
// files: a program holds the folder (interactive, the user may close it and
// retry), or the new files cannot move in.
int swap_in_new_files(const SetupRun& run, const wchar_t* target, const RunPlan& plan);
