// The launcher of a build with update parameters (bin/updates/velmarrow.exe,
// the product's sources compiled with them) in a real installation: a start
// during an install is left to the updater, and a start that succeeded
// starts the updater once a check is due.
#include <gtest/gtest.h>
#include <windows.h>

#include "harness.h"
#include "update_state_names.h"
#include "updater_names.h"

namespace {

using namespace e2e;

class LauncherUpdates : public testing::Test {
 protected:
  void SetUp() override {
    root_ = new_temp_root();
    install_ = root_ + L"\\Velmarrow";
    lay_out_installation(install_);
    ASSERT_TRUE(copy_program(L"updates\\velmarrow.exe", install_ + L"\\velmarrow.exe"));
    saved_local_ = environment_variable(L"LOCALAPPDATA");
    set_local_app_data(root_ + L"\\Local");
    state_ = root_ + L"\\Local\\Library by Velmarrow Updates";
    make_directories(state_);
    tell_standin({});
    SetEnvironmentVariableW(L"UPDATER_STANDIN_RECORD", updater_record().c_str());
  }
  void TearDown() override {
    if (installing_ != nullptr) {
      ReleaseMutex(installing_);
      CloseHandle(installing_);
    }
    end_recorded_process(java_record());
    tell_standin({});
    SetEnvironmentVariableW(L"UPDATER_STANDIN_RECORD", nullptr);
    SetEnvironmentVariableW(L"LOCALAPPDATA", saved_local_.empty() ? nullptr : saved_local_.c_str());
    remove_tree(root_);
  }

  void set_local_app_data(const std::wstring& folder) { SetEnvironmentVariableW(L"LOCALAPPDATA", folder.c_str()); }
  // The updater's copy at work: the installing mutex held by this thread.
  void hold_installing_mutex() {
    installing_ = CreateMutexW(nullptr, TRUE, kUpdateInstallingMutexName);
    ASSERT_NE(installing_, nullptr);
    ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  }
  void end_install() {
    ReleaseMutex(installing_);
    CloseHandle(installing_);
    installing_ = nullptr;
  }
  // A stand-in runtime still running at the end of the test is ended by its pid.
  static void end_recorded_process(const std::wstring& record_path) {
    auto record = read_record(record_path);
    if (record[L"pid"].empty()) return;
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, std::stoul(record[L"pid"][0]));
    if (process == nullptr) return;
    TerminateProcess(process, 0);
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
  }
  // Waits until path exists; false after timeout_ms.
  static bool wait_for_file(const std::wstring& path, DWORD timeout_ms) {
    const ULONGLONG end = GetTickCount64() + timeout_ms;
    while (!path_exists(path)) {
      if (GetTickCount64() > end) return false;
      Sleep(50);
    }
    Sleep(200);  // the writer closes it
    return true;
  }

  std::wstring launcher() const { return install_ + L"\\velmarrow.exe"; }
  std::wstring java_record() const { return root_ + L"\\java.txt"; }
  std::wstring updater_record() const { return root_ + L"\\updater.txt"; }
  std::wstring tail_file() const { return state_ + L"\\" + kStartAfterInstallFileName; }

  std::wstring root_;
  std::wstring install_;
  std::wstring state_;
  std::wstring saved_local_;
  HANDLE installing_ = nullptr;
};

TEST_F(LauncherUpdates, AStartDuringAnInstallLeavesItsTailAndStartsNothing) {
  hold_installing_mutex();
  tell_standin({java_record(), L"", L"", L"", L"1"});
  const std::wstring quoted = L"\"" + launcher() + L"\"";
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"velmarrow.exe \"C:\\My Files\\a b.lib\" --x=\"1 2\"", L" \"C:\\My Files\\a b.lib\" --x=\"1 2\""},
      {quoted, L""},
      {quoted + L"\tZoë", L"\tZoë"},
  };
  for (const auto& [command_line, tail] : cases) {
    const Outcome outcome = run_to_exit(launcher(), command_line);
    EXPECT_EQ(outcome.exit_code, 0u) << testing::PrintToString(command_line);
    EXPECT_TRUE(outcome.boxes.empty());
    ASSERT_TRUE(path_exists(tail_file()));
    const std::string bytes = read_file(tail_file());
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t)), tail);
  }
  EXPECT_FALSE(path_exists(java_record())) << "the application ran during the install";
}

// An install that ended, or an updater that died holding the mutex, holds
// no start back, and leaves no tail behind.
TEST_F(LauncherUpdates, WithoutAnInstallRunningTheApplicationStarts) {
  for (const int mutex_state : {0, 1, 2}) {
    HANDLE mutex = nullptr;
    if (mutex_state == 1) mutex = CreateMutexW(nullptr, FALSE, kUpdateInstallingMutexName);
    if (mutex_state == 2) {
      // Taken by a thread that ended: abandoned.
      HANDLE thread = CreateThread(
          nullptr, 0,
          [](void* taken) -> DWORD {
            *static_cast<HANDLE*>(taken) = CreateMutexW(nullptr, TRUE, kUpdateInstallingMutexName);
            return 0;
          },
          &mutex, 0, nullptr);
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
      ASSERT_NE(mutex, nullptr);
    }
    DeleteFileW(java_record().c_str());
    tell_standin({java_record(), L"", L"", L"", L"1"});
    const Outcome outcome = run_to_exit(launcher(), L"velmarrow.exe a");
    EXPECT_EQ(outcome.exit_code, 1u) << "the stand-in ended early, case " << mutex_state;
    auto record = read_record(java_record());
    ASSERT_EQ(record[L"arg"].size(), 8u) << "case " << mutex_state;
    EXPECT_EQ(record[L"arg"][7], L"a");
    EXPECT_FALSE(path_exists(tail_file()));
    if (mutex != nullptr) CloseHandle(mutex);
  }
}

// Without a state folder the tail has nowhere to go: the start waits for
// the install to end and then starts the application itself.
TEST_F(LauncherUpdates, ATailWithNowhereToGoWaitsForTheInstall) {
  set_local_app_data(root_ + L"\\no such folder");
  hold_installing_mutex();
  tell_standin({java_record(), L"", L"", L"", L"1"});
  Started started = start(launcher(), L"velmarrow.exe b");
  ASSERT_NE(started.process, nullptr);
  Sleep(1500);
  EXPECT_TRUE(process_running(started.pid));
  EXPECT_FALSE(path_exists(java_record())) << "the application ran during the install";
  end_install();
  const Outcome outcome = answer_until_exit(started);
  EXPECT_EQ(outcome.exit_code, 1u);
  auto record = read_record(java_record());
  ASSERT_EQ(record[L"arg"].size(), 8u);
  EXPECT_EQ(record[L"arg"][7], L"b");
}

TEST_F(LauncherUpdates, ADueCheckStartsTheUpdaterAfterASuccessfulStart) {
  ASSERT_TRUE(copy_program(L"updater_standin.exe", install_ + L"\\" + kUpdaterFileName));
  tell_standin({java_record(), L"", L"", L"60000", L"0"});
  const Outcome outcome = run_to_exit(launcher(), L"velmarrow.exe");
  EXPECT_EQ(outcome.exit_code, 0u);
  EXPECT_TRUE(outcome.boxes.empty());
  ASSERT_TRUE(wait_for_file(updater_record(), 10000)) << "no updater started";
  auto record = read_record(updater_record());
  wchar_t system_folder[MAX_PATH];
  GetSystemDirectoryW(system_folder, MAX_PATH);
  EXPECT_EQ(record[L"command_line"][0], L"\"" + install_ + L"\\velmarrow-update.exe\"");
  EXPECT_EQ(record[L"cwd"][0], system_folder) << "a current folder in the installation blocks its upgrade";
  // Wine shows neither its idle priority (it starts every process at normal
  // priority) nor the missing window (it gives a console program started
  // from the launcher none either way).
}

// No check is due after one today, and a start that failed starts nothing.
TEST_F(LauncherUpdates, TheUpdaterIsNotStartedWithoutADueCheckOrARunningApplication) {
  ASSERT_TRUE(copy_program(L"updater_standin.exe", install_ + L"\\" + kUpdaterFileName));
  ASSERT_TRUE(write_file(state_ + L"\\" + kLastCheckFileName, ""));
  tell_standin({java_record(), L"", L"", L"60000", L"0"});
  EXPECT_EQ(run_to_exit(launcher(), L"velmarrow.exe").exit_code, 0u);
  end_recorded_process(java_record());

  DeleteFileW((state_ + L"\\" + kLastCheckFileName).c_str());
  tell_standin({java_record(), L"", L"", L"", L"1"});
  EXPECT_EQ(run_to_exit(launcher(), L"velmarrow.exe").exit_code, 1u);
  EXPECT_FALSE(wait_for_file(updater_record(), 3000)) << "the updater was started";
}

}  // namespace
