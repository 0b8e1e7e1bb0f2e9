// How the progress page's bar divides a run between its steps. NSIS moves the
// bar by how many of its own instructions have run, which puts it at the end
// once the new files are copied; the engine's steps after the copy (keeping
// the user's files, saving the new files, removing the replaced version) get
// a share of their own, so that a full bar means the work is done.
#pragma once

// NSIS's bar runs from 0 to this.
constexpr int kBarEnd = 30000;

// A part of the bar, as positions from 0 to kBarEnd; empty when from == to.
struct BarSpan {
  int from;
  int to;
};

// Where each step of a run ends on the bar: copying the new files, keeping
// the user's files, saving the new files; removing the replaced version
// takes the rest. A run that replaces no installation keeps and removes
// nothing, and the copy takes the share those would have taken. Calls
// nothing of the platform.
struct BarPlan {
  int copied;
  int kept;
  int saved;
};
BarPlan plan_bar(bool replaces);

// The position that done of total work shows within span: span.from for
// none, span.to for all or more, and span.to when total is 0. Calls nothing
// of the platform.
int position_within(BarSpan span, unsigned long long done, unsigned long long total);

// The bar's upper end that makes NSIS's own position (0 to kBarEnd) show at
// shown (1 to kBarEnd): the engine moves the bar by its range alone, so that
// NSIS's next instructions go on from where the engine left it instead of
// pulling it back. At least nsis_position, so that the position is never cut
// off; kBarEnd when nsis_position is 0, which no range can move. Calls
// nothing of the platform.
int range_showing(int nsis_position, int shown);
