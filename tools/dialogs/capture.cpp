#include "capture.h"

#include <stdio.h>

#include "harness.h"

namespace {

constexpr DWORD kCaptureTimeoutMs = 30000;

}  // namespace

void print_utf8(const std::wstring& text) {
  char bytes[16384];
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes, sizeof bytes, nullptr, nullptr);
  if (length > 0) fputs(bytes, stdout);
  fflush(stdout);
}

void let_it_paint(HWND window, DWORD paint_ms) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Sleep(paint_ms);
}

bool hand_over_for_capture(HWND window, const std::wstring& signal, DWORD paint_ms) {
  let_it_paint(window, paint_ms);
  // Wine's X11 driver keeps the X window of each top-level window in this property.
  const auto x_window = reinterpret_cast<ULONG_PTR>(GetPropW(window, L"__wine_x11_whole_window"));
  const std::wstring captured = signal + L"\\captured.txt";
  DeleteFileW(captured.c_str());
  e2e::write_file(signal + L"\\window.txt", std::to_string(x_window) + "\n");
  const ULONGLONG until = GetTickCount64() + kCaptureTimeoutMs;
  while (GetFileAttributesW(captured.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (GetTickCount64() >= until) return false;
    Sleep(50);
  }
  return true;
}
