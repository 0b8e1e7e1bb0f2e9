// What a start does when it comes while the updater installs a release: the
// updater's copy holds the installing mutex from the moment it found the
// application closed until its setup has ended, and then starts the
// application with the tail a start left in the state folder. The folder is
// half replaced meanwhile, so no start may run it.
#pragma once

enum class HandoffDecision {
  // Start the application as usual: no install is running, or the tail was
  // taken back before the updater saw it.
  kStartNow,
  // End with 0: the updater starts the application with this start's tail.
  kLeaveToUpdater,
  // The tail could not be left: wait, bounded, until the install has ended,
  // then start as usual.
  kWaitThenStart,
};

// How taking the tail back (deleting the start-after-install file) went.
enum class TailRemoval {
  kDeleted,
  // The file is no longer there: the updater has taken it.
  kAlreadyGone,
  // It is there and cannot be deleted: open in another process, which is
  // the updater reading it.
  kInUse,
};

// Classifies the delete of the tail file: deleted, or the error read right
// after the failed call. Calls nothing of the platform.
TailRemoval classify_tail_removal(bool deleted, unsigned long error);

// The decision once the tail was offered: tail_written says whether the whole
// tail reached the file, install_still_running whether the mutex was held
// when looked at after that, removal how taking the tail back went (read
// only when the file was written and the install had ended meanwhile).
// Calls nothing of the platform.
HandoffDecision decide_handoff(bool tail_written, bool install_still_running, TailRemoval removal);
