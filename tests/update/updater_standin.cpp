// Stands in for velmarrow-update.exe where the tests lay it out. Told
// through its environment:
//   UPDATER_STANDIN_RECORD  file to write, as UTF-16 lines key=value: its
//                           command line and current directory
//   UPDATER_STANDIN_SLEEP_MS how long to stay alive after that
#include <windows.h>
#include <stdlib.h>

#include <string>

namespace {

std::wstring variable(const wchar_t* name) {
  wchar_t value[4096];
  const DWORD length = GetEnvironmentVariableW(name, value, 4096);
  if (length == 0 || length >= 4096) return L"";
  return value;
}

}  // namespace

int wmain() {
  const std::wstring path = variable(L"UPDATER_STANDIN_RECORD");
  if (!path.empty()) {
    wchar_t directory[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, directory);
    std::wstring text = L"command_line=" + std::wstring(GetCommandLineW()) + L"\n";
    text += L"cwd=" + std::wstring(directory) + L"\n";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
      CloseHandle(file);
    }
  }
  const std::wstring stay = variable(L"UPDATER_STANDIN_SLEEP_MS");
  if (!stay.empty()) Sleep(static_cast<DWORD>(_wtoi(stay.c_str())));
  return 0;
}
