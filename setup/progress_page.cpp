#include "progress_page.h"

#include <commctrl.h>

namespace {

// The control identifiers of NSIS's progress page.
constexpr int kStatusControl = 1006;
constexpr int kDetailsControl = 1016;
constexpr int kBarControl = 1004;
// NSIS's own bar runs from 0 to this.
constexpr int kBarRange = 30000;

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

void show_progress(const ProgressPage& page, unsigned long long done, unsigned long long total) {
  if (page.bar == nullptr || total == 0) {
    return;
  }
  const unsigned long long position = (done > total ? total : done) * kBarRange / total;
  SendMessageW(page.bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}
