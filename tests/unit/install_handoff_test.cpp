// A start during an install: exactly one of the two sides starts the
// application, and a start whose tail could not be left waits instead.
#include <gtest/gtest.h>
#include <windows.h>

#include "install_handoff.h"

namespace {

TEST(InstallHandoff, ExactlyOneSideStarts) {
  struct Case {
    bool written;
    bool still_running;
    TailRemoval removal;
    HandoffDecision decision;
  };
  const Case cases[] = {
      // The updater reads the file after its setup, which is still running.
      {true, true, TailRemoval::kDeleted, HandoffDecision::kLeaveToUpdater},
      // It ended between the two looks: whoever deletes the file starts.
      {true, false, TailRemoval::kDeleted, HandoffDecision::kStartNow},
      {true, false, TailRemoval::kAlreadyGone, HandoffDecision::kLeaveToUpdater},
      {true, false, TailRemoval::kInUse, HandoffDecision::kLeaveToUpdater},
      // Nothing left for the updater: this side starts, after the install.
      {false, false, TailRemoval::kDeleted, HandoffDecision::kWaitThenStart},
      {false, true, TailRemoval::kAlreadyGone, HandoffDecision::kWaitThenStart},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decide_handoff(c.written, c.still_running, c.removal), c.decision)
        << c.written << c.still_running << static_cast<int>(c.removal);
  }
}

TEST(InstallHandoff, DeleteErrors) {
  EXPECT_EQ(classify_tail_removal(true, ERROR_SUCCESS), TailRemoval::kDeleted);
  EXPECT_EQ(classify_tail_removal(false, ERROR_FILE_NOT_FOUND), TailRemoval::kAlreadyGone);
  EXPECT_EQ(classify_tail_removal(false, ERROR_PATH_NOT_FOUND), TailRemoval::kAlreadyGone);
  EXPECT_EQ(classify_tail_removal(false, ERROR_SHARING_VIOLATION), TailRemoval::kInUse);
  EXPECT_EQ(classify_tail_removal(false, ERROR_ACCESS_DENIED), TailRemoval::kInUse);
}

}  // namespace
