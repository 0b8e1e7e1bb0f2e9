#include "pending_removal.h"

#include <windows.h>
#include <stddef.h>
#include <tlhelp32.h>
#include <winternl.h>

namespace {

constexpr const wchar_t* kRemovalWords = L"rmdir /s /q \"";
constexpr const wchar_t* kCommandProcessorName = L"cmd.exe";

// The uninstaller composes its removal command in at most 1600 characters: a
// longer command line is none of its.
constexpr size_t kCommandLineCapacity = 1600;

bool read_remote(HANDLE process, const void* address, void* out, size_t size) {
  SIZE_T read = 0;
  return ReadProcessMemory(process, address, out, size, &read) && read == size;
}

// Reads the command line from the process's own parameters, through its PEB:
// Wine answers NtQueryInformationProcess(ProcessCommandLineInformation) with
// STATUS_INVALID_INFO_CLASS, while the PEB is readable on both. The fields are
// those winternl.h documents. Returns false, command_line empty, when the
// process cannot be opened or read or its command line does not fit.
bool read_command_line(DWORD process_id, wchar_t (&command_line)[kCommandLineCapacity]) {
  HANDLE process = nullptr;
  PROCESS_BASIC_INFORMATION basic = {};
  PRTL_USER_PROCESS_PARAMETERS parameters = nullptr;
  UNICODE_STRING text = {};
  ULONG returned = 0;

  command_line[0] = L'\0';
  process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, process_id);
  if (process == nullptr) {
    return false;
  }
  const bool read =
      NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof(basic), &returned) >= 0 &&
      basic.PebBaseAddress != nullptr &&
      read_remote(process, reinterpret_cast<const char*>(basic.PebBaseAddress) + offsetof(PEB, ProcessParameters),
                  // The field is itself a pointer, read as one.
                  &parameters, sizeof(parameters)) &&  // NOLINT(bugprone-sizeof-expression)
      parameters != nullptr &&
      read_remote(process,
                  reinterpret_cast<const char*>(parameters) + offsetof(RTL_USER_PROCESS_PARAMETERS, CommandLine),
                  &text, sizeof(text)) &&
      text.Length / sizeof(wchar_t) < kCommandLineCapacity &&
      read_remote(process, text.Buffer, command_line, text.Length);
  CloseHandle(process);
  command_line[read ? text.Length / sizeof(wchar_t) : 0] = L'\0';
  return read;
}

}  // namespace

bool command_line_removes_folder(const wchar_t* command_line, const wchar_t* folder) {
  const size_t words_length = wcslen(kRemovalWords);
  const size_t folder_length = wcslen(folder);
  if (folder_length == 0) {
    return false;
  }
  for (const wchar_t* at = command_line; *at != L'\0'; ++at) {
    // Each comparison stops at the first difference, the terminator included.
    if (_wcsnicmp(at, kRemovalWords, words_length) == 0 &&
        _wcsnicmp(at + words_length, folder, folder_length) == 0 && at[words_length + folder_length] == L'"') {
      return true;
    }
  }
  return false;
}

bool is_folder_removal_pending(const wchar_t* folder) {
  HANDLE snapshot = INVALID_HANDLE_VALUE;
  PROCESSENTRY32W entry = {};
  wchar_t command_line[kCommandLineCapacity];
  bool pending = false;

  snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) {
    return false;
  }
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !pending; more = Process32NextW(snapshot, &entry)) {
    pending = _wcsicmp(entry.szExeFile, kCommandProcessorName) == 0 &&
              read_command_line(entry.th32ProcessID, command_line) &&
              command_line_removes_folder(command_line, folder);
  }
  CloseHandle(snapshot);
  return pending;
}
