#include "setup_boxes.h"

#include "bounded_text.h"

namespace {

constexpr const wchar_t* kSetupTitle = L"Library by Velmarrow Setup";
constexpr const wchar_t* kEndApplicationText =
    L"Library by Velmarrow is running. Setup has to end it to go on, and any work not saved in it will be "
    L"lost.\r\n\r\nTo keep your work, save it, close Library by Velmarrow and click Try Again. Click Continue to "
    L"end it now, or Cancel to stop Setup without changing anything.";
constexpr const wchar_t* kUsageFormat =
    L"velmarrow-%ls-setup.exe [/S] [/LOG=<file>] [/D=<folder>]\r\n\r\n"
    L"/S, /s or /silent\tinstalls without a page or a box; the exit code and the log tell the outcome.\r\n"
    L"/LOG=<file>\twrites the log there instead of Library by Velmarrow Setup.log in the temporary folder.\r\n"
    L"/D=<folder>\tinstalls into <folder>\\Velmarrow. Last on the line, unquoted (it may hold blanks), or "
    L"quoted anywhere.";
constexpr size_t kUsageCapacity = 800;

}  // namespace

EndApplicationAnswer ask_to_end_application(HWND parent, bool silent) {
  if (silent) {
    return EndApplicationAnswer::kContinue;
  }
  const int answer = MessageBoxW(parent, kEndApplicationText, kSetupTitle,
                                 MB_CANCELTRYCONTINUE | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
  if (answer == IDTRYAGAIN) {
    return EndApplicationAnswer::kTryAgain;
  }
  return answer == IDCONTINUE ? EndApplicationAnswer::kContinue : EndApplicationAnswer::kCancel;
}

bool ask_to_retry(HWND parent, bool silent, const wchar_t* text) {
  return !silent && MessageBoxW(parent, text, kSetupTitle, MB_RETRYCANCEL | MB_ICONEXCLAMATION) == IDRETRY;
}

void tell_why_setup_stops(HWND parent, bool silent, const wchar_t* text) {
  if (!silent) {
    MessageBoxW(parent, text, kSetupTitle, MB_OK | MB_ICONSTOP);
  }
}

void show_setup_usage(HWND parent, const wchar_t* version) {
  wchar_t text[kUsageCapacity];
  if (format_bounded(text, kUsageCapacity, kUsageFormat, version)) {
    MessageBoxW(parent, text, kSetupTitle, MB_OK | MB_ICONINFORMATION);
  }
}
