// A Setup killed while it writes the registration: registration_writer stages
// and commits, as Setup does, and ends itself at each kill point in turn. A
// reader of the key by name must find all the old values or all the new ones,
// or no key beside a complete staged one, which finish_registration_commit
// makes the registered key; never some values of each. And a staged key that
// has its DisplayName, which makes it complete, has all the others too.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "kill_point.h"
#include "registration.h"
#include "registry_fixture.h"
#include "wine_create_process.h"

namespace {

using registry_test::expected_values;
using registry_test::KeyValues;
using registry_test::read_key;
using registry_test::TestKey;
using registry_test::writer_values;

using RegistrationKillTest = TestKey;

constexpr DWORD kWriterTimeoutMilliseconds = 30000;

std::wstring writer_path() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring directory(path, length);
  return directory.substr(0, directory.rfind(L'\\')) + L"\\registration_writer.exe";
}

// Runs the writer, ended at kill_point (none when empty); returns its exit code.
DWORD run_writer(const std::wstring& arguments, const std::wstring& kill_point) {
  const std::wstring program = writer_path();
  std::wstring command_line = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  SetEnvironmentVariableW(kKillPointVariable, kill_point.empty() ? nullptr : kill_point.c_str());
  const BOOL started =
      create_process_for_test(program.c_str(), command_line.c_str(), FALSE, 0, nullptr, &startup, &process);
  const DWORD error = GetLastError();
  SetEnvironmentVariableW(kKillPointVariable, nullptr);
  if (!started) {
    ADD_FAILURE() << "cannot start " << std::string(program.begin(), program.end()) << ": error " << error;
    return STILL_ACTIVE;
  }
  DWORD exit_code = STILL_ACTIVE;
  if (WaitForSingleObject(process.hProcess, kWriterTimeoutMilliseconds) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &exit_code);
  } else {
    TerminateProcess(process.hProcess, 1);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return exit_code;
}

// Every point the stage and the commit reach, in their order.
std::vector<std::wstring> registration_kill_points(const RegistrationValues& values) {
  std::vector<std::wstring> points = {L"registration-journal-cleared", L"registration-journal-created",
                                      L"registration-journal-written",
                                      L"registration-wrote-systemcomponent"};
  for (size_t index = 0; index < values.count; ++index) {
    if (std::wstring(values.entries[index].name) != L"DisplayName") {
      wchar_t point[64];
      EXPECT_TRUE(registration_value_kill_point(values.entries[index].name, point, 64));
      points.push_back(point);
    }
  }
  points.insert(points.end(), {L"registration-wrote-displayname", L"registration-old-deleted",
                               L"registration-renamed", L"registration-shown"});
  return points;
}

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(RegistrationKillPoints, AreNamedAfterTheValueJustWritten) {
  wchar_t point[64];
  ASSERT_TRUE(registration_value_kill_point(L"QuietUninstallString", point, 64));
  EXPECT_STREQ(point, L"registration-wrote-quietuninstallstring");
  EXPECT_FALSE(registration_value_kill_point(L"QuietUninstallString", point, 39));
  EXPECT_STREQ(point, L"");
}

TEST_F(RegistrationKillTest, AKillAtAnyPointLeavesTheOldOrTheNewRegistrationNeverAMix) {
  // A move, so that MovedFrom is among the values as well.
  const RegistrationValues old_values = writer_values(L"C:\\Old\\Velmarrow", L"1.0");
  const RegistrationValues new_values = writer_values(L"C:\\New\\Velmarrow", L"2.0", L"C:\\Old\\Velmarrow");
  const KeyValues old_key = expected_values(old_values);
  const KeyValues new_key = expected_values(new_values);
  KeyValues new_hidden = new_key;
  new_hidden[L"SystemComponent"] = L"#1";
  const std::wstring arguments = L"\"" + parent_ + L"\" \"Library by Velmarrow\" \"C:\\New\\Velmarrow\" 2.0 " +
                                 L"\"C:\\Old\\Velmarrow\"";
  int kills_leaving_old = 0;
  int kills_leaving_no_key = 0;
  int kills_leaving_new = 0;

  for (const std::wstring& point : registration_kill_points(new_values)) {
    SCOPED_TRACE(narrow(point));
    RegDeleteTreeW(HKEY_CURRENT_USER, parent_.c_str());
    ASSERT_TRUE(stage_registration(names_, old_values).ok);
    ASSERT_TRUE(commit_staged_registration(names_).ok);

    ASSERT_EQ(run_writer(arguments, point), kKillPointExitCode) << "the point was not reached";

    // Complete means whole: a staged key with a DisplayName has every value.
    const std::optional<KeyValues> staged = read_key(staged_);
    if (staged && staged->count(L"DisplayName") != 0) {
      EXPECT_EQ(*staged, new_hidden) << "a staged key complete before its last value";
    }
    const std::optional<KeyValues> registered = read_key(key_);
    if (!registered) {
      RegistrationState state = {};
      ASSERT_TRUE(read_registration_state(names_, state).ok);
      EXPECT_TRUE(state.staged.complete) << "no key, and nothing complete to take its place";
      ++kills_leaving_no_key;
    } else if (*registered == old_key) {
      ++kills_leaving_old;
      continue;
    } else if (*registered == new_key || *registered == new_hidden) {
      ++kills_leaving_new;
    } else {
      ADD_FAILURE() << "the key holds a mix of " << registered->size() << " values";
      continue;
    }
    bool finished = false;
    ASSERT_TRUE(finish_registration_commit(names_, finished).ok);
    EXPECT_EQ(read_key(key_), new_key);
    EXPECT_EQ(read_key(staged_), std::nullopt);
  }
  EXPECT_GT(kills_leaving_old, 0);
  EXPECT_GT(kills_leaving_no_key, 0);
  EXPECT_GT(kills_leaving_new, 0);

  RegDeleteTreeW(HKEY_CURRENT_USER, parent_.c_str());
  ASSERT_EQ(run_writer(arguments, L""), 0u);
  EXPECT_EQ(read_key(key_), new_key);
}

}  // namespace
