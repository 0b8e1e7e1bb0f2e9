#include "setup_log.h"

#include <windows.h>

#include <stdio.h>

namespace {

constexpr size_t kLogByteCapacity = 4 * kLogLineCapacity + 2;

// Appends bytes to the file at path, opened for this write alone and shared,
// so that a reader (or a second Setup waiting for this one) is never in the way.
void append_bytes(const wchar_t* path, const char* bytes, size_t count, DWORD disposition) {
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD written = 0;

  if (path == nullptr || path[0] == L'\0') {
    return;
  }
  file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return;
  }
  WriteFile(file, bytes, static_cast<DWORD>(count), &written, nullptr);
  CloseHandle(file);
}

void write_line(const wchar_t* path, const wchar_t* text, DWORD disposition) {
  SYSTEMTIME now = {};
  wchar_t line[kLogLineCapacity + 32];
  char bytes[kLogByteCapacity];

  GetLocalTime(&now);
  _snwprintf(line, kLogLineCapacity + 32, L"%04u-%02u-%02u %02u:%02u:%02u.%03u %ls", now.wYear, now.wMonth,
             now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds, text);
  line[kLogLineCapacity + 31] = L'\0';
  append_bytes(path, bytes, encode_log_text(line, bytes), disposition);
}

}  // namespace

size_t encode_log_text(const wchar_t* text, char* bytes) {
  size_t length = wcsnlen(text, kLogLineCapacity);
  // A surrogate pair is never split.
  if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) {
    --length;
  }
  int count = 0;
  if (length > 0) {
    count = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), bytes,
                                static_cast<int>(kLogByteCapacity - 2), nullptr, nullptr);
  }
  if (count < 0) {
    count = 0;
  }
  bytes[count] = '\r';
  bytes[count + 1] = '\n';
  return static_cast<size_t>(count) + 2;
}

void start_setup_log(const wchar_t* path, const wchar_t* first_line) {
  write_line(path, first_line, CREATE_ALWAYS);
}

void append_log_line(const wchar_t* path, const wchar_t* text) { write_line(path, text, OPEN_ALWAYS); }
