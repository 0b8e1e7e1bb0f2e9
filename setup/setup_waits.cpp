/*
 * Runs three bounded waits before Setup changes anything: it takes Setup's lock against another
 * Setup, lets a running uninstaller of the target installation exit, and lets an already scheduled
 * removal of the target folder finish. The first two alternate between a timed wait and a Retry
 * question through ask_to_retry, and return kGoOn or an exit code. The third only logs what is
 * left.
 */
#include "setup_waits.h"

#include "bounded_text.h"
#include "exit_codes.h"
#include "installation_tree.h"
#include "pending_removal.h"
#include "process_sweep.h"
#include "setup_boxes.h"
#include "setup_lock.h"
#include "setup_log.h"

namespace {

// Another Setup is awaited this long before the user is asked.
constexpr DWORD kOtherSetupWaitMilliseconds = 120000;
// A running uninstall.exe of the installation is awaited this long.
constexpr DWORD kUninstallerWaitMilliseconds = 15000;
// The poll step gives at most 15000 / 250 = 60 counts per round. waited sums the sleeps only, so
// the sweeps themselves make a round last somewhat longer.
constexpr DWORD kUninstallerPollMilliseconds = 250;
// An uninstaller's removal starts about 3 s after it has exited; ample.
constexpr unsigned long kPendingRemovalWaitMilliseconds = 10000;

// A single name, which is why the sweep below is passed a count of 1.
const wchar_t* const kUninstallerNames[1] = {kUninstallerFileName};

}  // namespace

int wait_for_other_setup(const SetupRun& run) {
  // The lock is tried once with no wait, so a run without another Setup reports no step and asks
  // nothing.
  if (take_setup_lock(0) == SetupLock::kHeld) {
    return kGoOn;
  }
  wchar_t text[kMessageCapacity];
  format_bounded(text, kMessageCapacity, L"Waiting for another Setup of %ls to finish", kDisplayName);
  report_step(run, text);
  format_bounded(text, kMessageCapacity, L"Another Setup of %ls is at work. Let it finish and click Retry.",
                 kDisplayName);
  for (;;) {
    // Any result but kBusy ends the wait with kGoOn. Only a lock still busy after a full 120 s
    // round leads to the question.
    if (take_setup_lock(kOtherSetupWaitMilliseconds) != SetupLock::kBusy) {
      return kGoOn;
    }
    // A false answer, whether the user's or a silent run's, logs and ends Setup with
    // kExitOtherSetupAtWork. Retry starts another full round.
    if (!ask_to_retry(run.parent, run.silent, text)) {
      log_line(run.log, L"Another Setup of %ls is still at work.", kDisplayName);
      return kExitOtherSetupAtWork;
    }
  }
}

// Renaming the folder away instead of waiting would let that removal delete
// the new installation.
int wait_for_uninstaller(const SetupRun& run, const wchar_t* target) {
  wchar_t text[kMessageCapacity];
  for (;;) {
    // The first count runs before any sleep, so with no uninstaller running the function returns
    // without reporting or sleeping.
    for (DWORD waited = 0; waited < kUninstallerWaitMilliseconds; waited += kUninstallerPollMilliseconds) {
      if (sweep_processes(target, kUninstallerNames, 1, SweepAction::kCount) == 0) {
        return kGoOn;
      }
      // The step is reported only once an uninstaller was found, and again at the start of each
      // retried round.
      if (waited == 0) {
        format_bounded(text, kMessageCapacity, L"Waiting for the uninstaller of %ls to finish", kDisplayName);
        report_step(run, text);
      }
      Sleep(kUninstallerPollMilliseconds);
    }
    format_bounded(text, kMessageCapacity,
                   L"%ls in %ls is being uninstalled. Close the uninstaller's window and click Retry.", kDisplayName,
                   target);
    if (!ask_to_retry(run.parent, run.silent, text)) {
      log_line(run.log, L"The uninstaller of the installation in %ls is still running.", target);
      return kExitUninstallerRunning;
    }
  }
}

void wait_for_pending_removal(const SetupRun& run, const wchar_t* target) {
  // Without a pending removal this returns at once, so a plain install shows no extra step.
  if (!is_folder_removal_pending(target)) {
    return;
  }
  report_step(run, L"Waiting for the removal of the previous installation to finish");
  // A timeout is only logged, and the caller goes on even if the folder is still there.
  if (!wait_until_gone(target, kPendingRemovalWaitMilliseconds)) {
    log_line(run.log, L"%ls is still there after its removal was awaited.", target);
  }
}

