#include "progress_bar.h"

namespace {

// What each step takes, in parts of the bar: decompressing the copy takes
// most of a run; saving and removing each go once over about as many files,
// and the user's files are few.
constexpr int kCopyParts = 70;
constexpr int kKeepParts = 5;
constexpr int kSaveParts = 10;
constexpr int kRemoveParts = 15;

int at_parts(int parts, int whole) { return static_cast<int>(static_cast<long long>(kBarEnd) * parts / whole); }

}  // namespace

BarPlan plan_bar(bool replaces) {
  if (!replaces) {
    const int whole = kCopyParts + kSaveParts;
    return BarPlan{at_parts(kCopyParts, whole), at_parts(kCopyParts, whole), kBarEnd};
  }
  const int whole = kCopyParts + kKeepParts + kSaveParts + kRemoveParts;
  return BarPlan{at_parts(kCopyParts, whole), at_parts(kCopyParts + kKeepParts, whole),
                 at_parts(kCopyParts + kKeepParts + kSaveParts, whole)};
}

int position_within(BarSpan span, unsigned long long done, unsigned long long total) {
  if (total == 0 || done >= total) {
    return span.to;
  }
  return span.from + static_cast<int>(static_cast<long long>(span.to - span.from) * static_cast<long long>(done) /
                                      static_cast<long long>(total));
}

int range_showing(int nsis_position, int shown) {
  if (nsis_position <= 0 || shown <= 0) {
    return kBarEnd;
  }
  const long long range = static_cast<long long>(nsis_position) * kBarEnd / (shown > kBarEnd ? kBarEnd : shown);
  return range < nsis_position ? nsis_position : static_cast<int>(range);
}
