// What the Java process is started with. Wine passes on whatever flags it is
// given, the forbidden STARTF_TITLEISAPPID | STARTF_TITLEISLINKNAME included,
// so only the exact values here guard them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "install_layout.h"
#include "java_startup.h"

namespace {

HANDLE handle(intptr_t value) { return reinterpret_cast<HANDLE>(value); }

TEST(JavaStartup, AlwaysTheApplicationsIdentityAndTheLogOnlyWhenRedirected) {
  const HANDLE log = handle(0x44);
  const HANDLE input = handle(0x1C);
  struct Case {
    bool redirected;
    DWORD flags;
    HANDLE input;
    HANDLE output;
  };
  const Case cases[] = {
      {true, STARTF_TITLEISAPPID | STARTF_USESTDHANDLES, input, log},
      {false, STARTF_TITLEISAPPID, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // What a shortcut sets on the launcher must not survive into the Java
    // process's start, even in a reused record.
    STARTUPINFOW startup = {};
    startup.dwFlags = STARTF_TITLEISLINKNAME | STARTF_USEHOTKEY | STARTF_USESHOWWINDOW;
    wchar_t link_name[] = L"C:\\Users\\u\\Start Menu\\Library by Velmarrow.lnk";
    startup.lpTitle = link_name;
    startup.hStdInput = handle(0x0645);
    wchar_t title[kAppUserModelIdCapacity];
    describe_java_startup(startup, title, input, log, c.redirected);
    EXPECT_EQ(startup.dwFlags, c.flags) << c.redirected;
    EXPECT_EQ(startup.lpTitle, title) << "a writable copy";
    EXPECT_EQ(std::wstring(startup.lpTitle), L"Velmarrow.Library");
    EXPECT_EQ(startup.hStdInput, c.input) << c.redirected;
    EXPECT_EQ(startup.hStdOutput, c.output) << c.redirected;
    EXPECT_EQ(startup.hStdError, c.output) << c.redirected;
  }
}

}  // namespace
