#include "progress_page.h"

#include <commctrl.h>

namespace {

// The control identifiers of NSIS's progress page.
constexpr int kStatusControl = 1006;
constexpr int kDetailsControl = 1016;
constexpr int kBarControl = 1004;
// The bar is moved by at least this much, a thousandth of it: a step of
// thousands of files would otherwise send a message for each.
constexpr int kVisibleStep = kBarEnd / 1000;

// What NSIS last set: the engine changes the bar's range only, never its
// position, so this is always NSIS's own count of its instructions.
int nsis_position(HWND bar) { return static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0)); }

}  // namespace

ProgressPage find_progress_page(HWND parent) {
  ProgressPage page = {};
  if (parent == nullptr) {
    return page;
  }
  HWND inner = FindWindowExW(parent, nullptr, L"#32770", nullptr);
  if (inner == nullptr) {
    return page;
  }
  page.status = GetDlgItem(inner, kStatusControl);
  page.details = GetDlgItem(inner, kDetailsControl);
  page.bar = GetDlgItem(inner, kBarControl);
  return page;
}

void show_step(const ProgressPage& page, const wchar_t* text) {
  if (page.status != nullptr) {
    SetWindowTextW(page.status, text);
  }
  if (page.details != nullptr) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(SendMessageW(page.details, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = const_cast<wchar_t*>(text);
    const LRESULT index = SendMessageW(page.details, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    SendMessageW(page.details, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
  }
}

void reserve_bar_for_copy(const ProgressPage& page, int copied) {
  if (page.bar != nullptr) {
    SendMessageW(page.bar, PBM_SETRANGE32, 0, range_showing(kBarEnd, copied));
  }
}

void show_bar(const ProgressPage& page, int shown) {
  if (page.bar != nullptr) {
    SendMessageW(page.bar, PBM_SETRANGE32, 0, range_showing(nsis_position(page.bar), shown));
  }
}

StepMeter start_step_meter(const ProgressPage& page, unsigned long long total) {
  const StepMeter meter = {&page, 0, total, page.step.from};
  if (page.step.from != page.step.to) {
    show_bar(page, page.step.from);
  }
  return meter;
}

void advance_step_meter(void* context) {
  StepMeter& meter = *static_cast<StepMeter*>(context);
  ++meter.done;
  const int position = position_within(meter.page->step, meter.done, meter.total);
  if (position - meter.shown >= kVisibleStep || (position == meter.page->step.to && position != meter.shown)) {
    show_bar(*meter.page, position);
    meter.shown = position;
  }
}
