// What the drivers of render-dialogs.sh share: handing a window over to the
// X side for its photograph, and running the case named on the command line.
#pragma once

#include <windows.h>

#include <string>

// Writes text to standard output in UTF-8, for render-dialogs.sh to read.
void print_utf8(const std::wstring& text);

// A window is drawn only once Wine has painted it: a capture taken the moment
// it becomes visible can show an empty frame. Asks for a paint and waits
// paint_ms for it.
void let_it_paint(HWND window, DWORD paint_ms);

// Lets window paint, writes its X window id to SIGNAL\window.txt and waits,
// bounded, until SIGNAL\captured.txt appears. False when it does not.
bool hand_over_for_capture(HWND window, const std::wstring& signal, DWORD paint_ms);

// The driver's entry: "--list" prints each case's name; "CASE SIGNAL" runs
// the case of that name with run and returns its exit code; anything else
// prints the usage (program names the driver) and returns 1.
template <typename Case, size_t kCount>
int drive_named_case(int argc, wchar_t** argv, const wchar_t* program, const Case (&cases)[kCount],
                     int (*run)(const Case&, const std::wstring&)) {
  if (argc == 2 && std::wstring(argv[1]) == L"--list") {
    for (const Case& named : cases) print_utf8(std::wstring(named.name) + L"\n");
    return 0;
  }
  if (argc != 3) {
    print_utf8(L"usage: " + std::wstring(program) + L" CASE SIGNAL_DIRECTORY | --list\n");
    return 1;
  }
  for (const Case& named : cases) {
    if (named.name == std::wstring(argv[1])) return run(named, argv[2]);
  }
  print_utf8(L"unknown case\n");
  return 1;
}
