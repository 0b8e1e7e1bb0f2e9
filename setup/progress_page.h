// What the user sees of the engine's work on the progress page: a status
// line, the details list, and the bar. A silent Setup has no page, and each
// of these then does nothing.
#pragma once

#include <windows.h>

// The page's controls, found once for each engine call; null where absent.
struct ProgressPage {
  HWND status;
  HWND details;
  HWND bar;
};

// Finds the progress page inside the wizard window parent (null: none).
ProgressPage find_progress_page(HWND parent);

// Shows text as the status and adds it to the details list, as NSIS's own
// steps appear there.
void show_step(const ProgressPage& page, const wchar_t* text);

// Sets the bar to done of total, so that it shows the work still to do.
void show_progress(const ProgressPage& page, unsigned long long done, unsigned long long total);
