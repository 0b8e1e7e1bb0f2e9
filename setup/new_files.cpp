/*
 * Works on the staging folder <target>.new once its files are laid out. carry_from copies the
 * user's files into it and reports each through report_carried_file. swap_in_new_files sets the
 * installation aside as <target>.old and renames staging into its place. Any failure ends in
 * give_up_staged, which calls discard_new_files to drop the staged registration and then the
 * staging folder. Each call takes the SetupRun for its log, page, parent window and silent flag.
 */
#include "new_files.h"

#include "bounded_text.h"
#include "exit_codes.h"
#include "installation_tree.h"
#include "kill_point.h"
#include "registration.h"
#include "setup_boxes.h"
#include "setup_log.h"

namespace {

void report_carried_file(const wchar_t* relative_path, const wchar_t* carried_as, void* context) {
  // The context is the SetupRun that carry_from passes in; the const_cast there only fits the
  // void* parameter. The page shows the step only when the text fits, while the log line is always
  // written.
  const SetupRun& run = *static_cast<const SetupRun*>(context);
  wchar_t text[kMessageCapacity];
  if (format_bounded(text, kMessageCapacity, L"Keeping your file %ls", relative_path)) {
    show_step(run.page, text);
  }
  log_line(run.log, L"Kept the user's file %ls as %ls.", relative_path, carried_as);
}

// Sets the installation aside; interactive, the user may close what holds it.
int set_aside_installation(const SetupRun& run, const wchar_t* target, const wchar_t* set_aside) {
  wchar_t text[kMessageCapacity];
  unsigned long error = 0;
  for (;;) {
    // Each retry ends the application again before renaming, so a copy started between tries is
    // ended as well.
    const int ended = end_application(run, target, nullptr);
    if (ended != kGoOn) {
      return give_up_staged(run, target, ended);
    }
    if (rename_folder_with_retry(target, set_aside, kRenameWaitMilliseconds, error)) {
      return kGoOn;
    }
    format_bounded(text, kMessageCapacity,
                   L"%ls in %ls is in use by another program. Close it and click Retry.", kDisplayName, target);
    log_line(run.log, L"Could not set %ls aside (error %lu): a program is using it.", target, error);
    if (!ask_to_retry(run.parent, run.silent, text)) {
      return give_up_staged(run, target, kExitInstallationInUse);
    }
  }
}

}  // namespace

// This run's new files go, so that the next run lays them out afresh. The
// staged registration goes first, so that no later run takes it for a swap
// that happened.
void discard_new_files(const SetupRun& run, const wchar_t* target) {
  PathBuffer staging;
  leave_install_folders();
  discard_staged_registration(kProductRegistration);
  // When the staging path cannot be composed, nothing is deleted.
  if (compose_beside(staging, target, L".new")) {
    delete_installation_folder(run, staging);
  }
}

// Carries the user's files of from into staging. Returns kGoOn, or the exit
// code after saying why and discarding the new files.
int carry_from(const SetupRun& run, const wchar_t* from, const wchar_t* target, const FileList& list,
               CarryMode mode, unsigned long& carried) {
  PathBuffer staging;
  CarryOutcome outcome = {};
  wchar_t text[kMessageCapacity];
  compose_beside(staging, target, L".new");
  if (carry_users_files(from, staging, list, mode, report_carried_file, const_cast<SetupRun*>(&run), outcome)) {
    // carried grows only on success, by the count this source added.
    carried += outcome.carried;
    return kGoOn;
  }
  if (outcome.disk_full) {
    format_bounded(text, kMessageCapacity,
                   L"The drive of %ls is full: Setup could not keep %ls in the new installation. Nothing has "
                   L"been changed.\r\n\r\nFree some space on the drive and run Setup again.",
                   target, outcome.failed_path);
  } else {
    format_bounded(text, kMessageCapacity,
                   L"Setup could not keep %ls in the new installation (error %lu). Nothing has been changed.",
                   outcome.failed_path, outcome.error);
  }
  log_line(run.log, L"%ls", text);
  tell_why_setup_stops(run.parent, run.silent, text);
  discard_new_files(run, target);
  // A full drive gives kExitDiskFull; any other failure gives kExitFileNotWritten.
  return outcome.disk_full ? kExitDiskFull : kExitFileNotWritten;
}

int carry_legacy(const SetupRun& run, const wchar_t* folder, uint64_t mask, const wchar_t* target,
                 const FileList& list, unsigned long& carried) {
  PathBuffer legacy;
  // Numbers run from 1 to kLegacySetAsideLimit, each selected by its legacy_bit. With bits for 2
  // and 5, the folder numbered 2 is carried before 5. The first failure returns at once, and
  // carry_from has already discarded the new files by then.
  for (int number = 1; number <= kLegacySetAsideLimit; ++number) {
    if ((mask & legacy_bit(number)) == 0 || !compose_legacy_set_aside(legacy, folder, number)) {
      continue;
    }
    const int result = carry_from(run, legacy, target, list, CarryMode::kFinishMove, carried);
    if (result != kGoOn) {
      return result;
    }
  }
  return kGoOn;
}

void delete_legacy(const SetupRun& run, const wchar_t* folder, uint64_t mask) {
  PathBuffer legacy;
  for (int number = 1; number <= kLegacySetAsideLimit; ++number) {
    // A number whose folder name cannot be composed is skipped.
    if ((mask & legacy_bit(number)) != 0 && compose_legacy_set_aside(legacy, folder, number)) {
      delete_installation_folder(run, legacy);
    }
  }
}

int give_up_staged(const SetupRun& run, const wchar_t* target, int exit_code) {
  discard_new_files(run, target);
  return exit_code;
}

// The two renames: the installation aside, the new files into its place.
int swap_in_new_files(const SetupRun& run, const wchar_t* target, const RunPlan& plan) {
  PathBuffer staging;
  PathBuffer set_aside;
  wchar_t text[kMessageCapacity];
  unsigned long error = 0;
  compose_beside(staging, target, L".new");
  compose_beside(set_aside, target, L".old");
  // Only a plan that replaces the target sets the installation aside.
  if (plan.install.replace_target) {
    const int result = set_aside_installation(run, target, set_aside);
    if (result != kGoOn) {
      return result;
    }
    // Here target is absent while both the set-aside folder and the staging folder exist.
    reach_kill_point(L"set-aside");
  }
  // A target that is cleared rather than replaced is deleted outright. If it cannot be deleted,
  // the run gives up.
  if (plan.install.clear_target && !delete_installation_folder(run, target)) {
    return give_up_staged(run, target, kExitInstallationInUse);
  }
  if (rename_folder_with_retry(staging, target, kRenameWaitMilliseconds, error)) {
    reach_kill_point(L"swapped");
    return kGoOn;
  }
  log_line(run.log, L"Could not move %ls into place (error %lu).", staging, error);
  // The set-aside folder is renamed back into target's place before the new files are discarded.
  if (plan.install.replace_target) {
    rename_folder_with_retry(set_aside, target, kRenameWaitMilliseconds, error);
  }
  format_bounded(text, kMessageCapacity, L"Setup could not move the new files into %ls. Nothing has been changed.",
                 target);
  tell_why_setup_stops(run.parent, run.silent, text);
  return give_up_staged(run, target, kExitInstallationInUse);
}

