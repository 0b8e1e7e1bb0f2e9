// What the user sees of the engine's work on the progress page: a status
// line, the details list, and the bar. A silent Setup has no page, and each
// of these then does nothing.
#pragma once

#include <windows.h>

#include "progress_bar.h"

// The page's controls, found once for each engine call; null where absent.
struct ProgressPage {
  HWND status;
  HWND details;
  HWND bar;
  // The part of the bar that the step under way fills as it goes; empty:
  // the bar stays where it is.
  BarSpan step;
};

// Finds the progress page inside the wizard window parent (null: none).
ProgressPage find_progress_page(HWND parent);

// Shows text as the status and adds it to the details list, as NSIS's own
// steps appear there.
void show_step(const ProgressPage& page, const wchar_t* text);

// Before the new files are copied: NSIS's own moves of the bar, which reach
// its end with the copy, end at copied instead, leaving the rest of the bar
// to the engine's later steps.
void reserve_bar_for_copy(const ProgressPage& page, int copied);

// Shows the bar at shown (1 to kBarEnd), whatever NSIS set.
void show_bar(const ProgressPage& page, int shown);

// A step that moves the bar through page.step as its work gets done.
struct StepMeter {
  const ProgressPage* page;
  unsigned long long done;
  unsigned long long total;
  int shown;
};

// A meter for total pieces of work on page; the bar goes to the step's start.
StepMeter start_step_meter(const ProgressPage& page, unsigned long long total);

// One more piece of the meter's work done (context is a StepMeter); the bar
// moves once it has visibly advanced.
void advance_step_meter(void* context);
