#include "install_handoff.h"

#include <windows.h>

TailRemoval classify_tail_removal(bool deleted, unsigned long error) {
  if (deleted) {
    return TailRemoval::kDeleted;
  }
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
    return TailRemoval::kAlreadyGone;
  }
  return TailRemoval::kInUse;
}

HandoffDecision decide_handoff(bool tail_written, bool install_still_running, TailRemoval removal) {
  // A tail the updater cannot read whole must not start the application with
  // other arguments: the start waits for the install instead.
  if (!tail_written) {
    return HandoffDecision::kWaitThenStart;
  }
  // The updater looks for the file only after its setup has ended, which is
  // still to come.
  if (install_still_running) {
    return HandoffDecision::kLeaveToUpdater;
  }
  // The install ended between the two looks: whoever removes the file owns
  // the start. A file in use is being read by the updater, and a second
  // start of the application would follow if this one went on too.
  return removal == TailRemoval::kDeleted ? HandoffDecision::kStartNow : HandoffDecision::kLeaveToUpdater;
}
