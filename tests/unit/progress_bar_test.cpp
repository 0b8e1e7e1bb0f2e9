#include <gtest/gtest.h>

#include "progress_bar.h"

namespace {

// The steps follow one another, each with a share, and a replacing run
// leaves the removal a share of its own.
TEST(ProgressBar, EachStepHasAShareAndTheCopyEndsShortOfTheEnd) {
  for (const bool replaces : {false, true}) {
    SCOPED_TRACE(replaces ? "replacing an installation" : "a first installation");
    const BarPlan bar = plan_bar(replaces);
    EXPECT_GT(bar.copied, kBarEnd / 2);
    EXPECT_LT(bar.copied, kBarEnd);
    EXPECT_LE(bar.copied, bar.kept);
    EXPECT_LT(bar.kept, bar.saved);
    EXPECT_EQ(bar.saved == kBarEnd, !replaces);
    EXPECT_EQ(bar.kept > bar.copied, replaces);
  }
  EXPECT_GT(plan_bar(false).copied, plan_bar(true).copied) << "with nothing to remove the copy takes more";
}

TEST(ProgressBar, WorkDoneShowsWithinTheStepsSpan) {
  struct Case {
    BarSpan span;
    unsigned long long done;
    unsigned long long total;
    int position;
  };
  const Case cases[] = {
      {{21000, 30000}, 0, 4000, 21000},
      {{21000, 30000}, 1000, 4000, 23250},
      {{21000, 30000}, 3999, 4000, 29997},
      {{21000, 30000}, 4000, 4000, 30000},
      // A count taken before files came or went.
      {{21000, 30000}, 4100, 4000, 30000},
      {{21000, 30000}, 0, 0, 30000},
      // Counts beyond what fits in 32 bits.
      {{0, 30000}, 3000000000ULL, 6000000000ULL, 15000},
      {{25000, 25000}, 1, 2, 25000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(position_within(c.span, c.done, c.total), c.position)
        << c.span.from << ".." << c.span.to << " " << c.done << "/" << c.total;
  }
}

// NSIS sets its own position after every instruction; the range chosen
// shows that position where the engine wants it, never cuts it off, and
// stays NSIS's own when there is nothing to show.
TEST(ProgressBar, TheRangeShowsNsisPositionWhereTheEngineWantsIt) {
  struct Case {
    int nsis_position;
    int shown;
    int range;
  };
  const Case cases[] = {
      {30000, 21000, 42857},  // the copy's end, reserved before it
      {29900, 22500, 39866},
      {29900, 30000, 29900},
      {29900, 31000, 29900},
      {12, 21000, 17},
      {0, 21000, kBarEnd},
      {29900, 0, kBarEnd},
  };
  for (const Case& c : cases) {
    const int range = range_showing(c.nsis_position, c.shown);
    EXPECT_EQ(range, c.range) << c.nsis_position << " at " << c.shown;
    EXPECT_GE(range, c.nsis_position);
  }
}

}  // namespace
