#include "setup_run.h"

#include "bounded_text.h"
#include "exit_codes.h"
#include "installation_tree.h"
#include "process_sweep.h"
#include "setup_boxes.h"
#include "setup_log.h"
#include "tree_walk.h"

bool compose_beside(PathBuffer& out, const wchar_t* folder, const wchar_t* suffix) {
  return format_bounded(out, kPathCapacity, L"%ls%ls", folder, suffix);
}

bool compose_legacy_set_aside(PathBuffer& out, const wchar_t* folder, int number) {
  return format_bounded(out, kPathCapacity, L"%ls.old-%d", folder, number);
}

bool compose_inside(PathBuffer& out, const wchar_t* folder, const wchar_t* name) {
  return format_bounded(out, kPathCapacity, L"%ls\\%ls", folder, name);
}

bool path_exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

void report_step(const SetupRun& run, const wchar_t* text) {
  show_step(run.page, text);
  log_line(run.log, L"%ls", text);
}

void find_legacy_set_asides(const wchar_t* folder, uint64_t& present, uint64_t& whole) {
  PathBuffer legacy;
  present = 0;
  whole = 0;
  for (int number = 1; number <= kLegacySetAsideLimit; ++number) {
    if (!compose_legacy_set_aside(legacy, folder, number) || !path_exists(legacy)) {
      continue;
    }
    present |= legacy_bit(number);
    if (classify_folder_contents(legacy) == FolderKind::kWhole) {
      whole |= legacy_bit(number);
    }
  }
}

namespace {

int count_application(const wchar_t* folder, const wchar_t* other_folder) {
  int found = sweep_processes(folder, kApplicationProgramNames, 2, SweepAction::kCount);
  if (other_folder != nullptr && other_folder[0] != L'\0') {
    found += sweep_processes(other_folder, kApplicationProgramNames, 2, SweepAction::kCount);
  }
  return found;
}

void end_application_now(const SetupRun& run, const wchar_t* folder) {
  if (folder == nullptr || folder[0] == L'\0') {
    return;
  }
  const int ended = sweep_processes(folder, kApplicationProgramNames, 2, SweepAction::kEndAndWait);
  if (ended > 0) {
    log_line(run.log, L"Ended %d process(es) of %ls running from %ls.", ended, kDisplayName, folder);
  }
}

// An update check of the installation downloads in the background and
// would keep its folder from being replaced; it resumes at the next start.
void end_update_check(const SetupRun& run, const wchar_t* folder) {
  const wchar_t* const names[] = {kUpdaterFileName};
  if (folder == nullptr || folder[0] == L'\0') {
    return;
  }
  const int ended = sweep_processes(folder, names, 1, SweepAction::kEndAndWait);
  if (ended > 0) {
    log_line(run.log, L"Ended the update check running from %ls.", folder);
  }
}

}  // namespace

int end_application(const SetupRun& run, const wchar_t* folder, const wchar_t* other_folder) {
  end_update_check(run, folder);
  end_update_check(run, other_folder);
  for (;;) {
    if (count_application(folder, other_folder) == 0) {
      return kGoOn;
    }
    RunningApplicationStep step = decide_running_application(run.silent, run.noclose, EndApplicationAnswer::kNotAsked);
    if (step == RunningApplicationStep::kAsk) {
      step = decide_running_application(run.silent, run.noclose, ask_to_end_application(run.parent));
    }
    switch (step) {
      case RunningApplicationStep::kAsk:
      case RunningApplicationStep::kLookAgain:
        break;
      case RunningApplicationStep::kEnd:
        end_application_now(run, folder);
        end_application_now(run, other_folder);
        return kGoOn;
      case RunningApplicationStep::kStopCancelled:
        log_line(run.log, L"%ls is running; the user cancelled rather than end it.", kDisplayName);
        return kExitCancelled;
      case RunningApplicationStep::kStopLeftRunning:
        log_line(run.log, L"%ls is running; /NOCLOSE left it running, and Setup changed nothing.", kDisplayName);
        return kExitInstallationInUse;
    }
  }
}

const TreeProgress* meter_step(const SetupRun& run, const wchar_t* folder, StepMeter& meter, TreeProgress& progress) {
  if (run.page.bar == nullptr || run.page.step.from == run.page.step.to) {
    return nullptr;
  }
  meter = start_step_meter(run.page, count_tree_entries(folder));
  progress = TreeProgress{advance_step_meter, &meter};
  return &progress;
}

bool delete_installation_folder(const SetupRun& run, const wchar_t* folder) {
  PathFailure stayed = {};
  StepMeter meter = {};
  TreeProgress progress = {};
  if (delete_installation_tree(folder, stayed, meter_step(run, folder, meter, progress))) {
    return true;
  }
  log_line(run.log, L"Could not delete %ls (error %lu): it stays until the next run of Setup.", stayed.path,
           stayed.error);
  return false;
}

void leave_install_folders() {
  PathBuffer temporary;
  const DWORD length = GetTempPathW(kPathCapacity, temporary);
  if (length > 0 && length < kPathCapacity) {
    SetCurrentDirectoryW(temporary);
  }
}
