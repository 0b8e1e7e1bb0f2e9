// The test prefix's debugger (AeDebug): Wine starts it when a program
// crashes, with the program's process id. It names the program on the test's
// output and exits, and the crashed program then ends at once. Wine's own
// debugger would instead wait for its crash dialog, which nobody closes
// under the null display, and hold the test until its timeout.
// usage: crash_report.exe PROCESS_ID EVENT
#include <windows.h>
#include <stdlib.h>

#include <string>

namespace {

std::wstring image_of(DWORD process_id) {
  wchar_t image[MAX_PATH];
  DWORD size = MAX_PATH;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process == nullptr) return L"an unknown program";
  const BOOL known = QueryFullProcessImageNameW(process, 0, image, &size);
  CloseHandle(process);
  return known ? image : L"an unknown program";
}

// Straight to the Unix standard error, which every process of a test run
// shares, whatever the crashed program's own standard handles were: the
// stand-in's output, for one, goes to the start log.
void say(const std::wstring& text) {
  typedef int(__cdecl * Output)(const char*);
  const auto output = reinterpret_cast<Output>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "__wine_dbg_output")));
  char bytes[4 * MAX_PATH];
  if (output == nullptr ||
      WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes, sizeof bytes, nullptr, nullptr) == 0) {
    return;
  }
  output(bytes);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const DWORD process_id = __argc > 1 ? wcstoul(__wargv[1], nullptr, 10) : 0;
  say(L"crash: " + image_of(process_id) + L" (process " + std::to_wstring(process_id) +
      L") crashed and was ended, no debugger started\n");
  return 0;
}
