// The uninstaller of a build with update parameters (bin/updates/uninstall.exe,
// the product's sources compiled with them): it ends the updater's
// processes and deletes the updater's state folder, only what that holds of
// its own, and never beside an update install at work.
#include <gtest/gtest.h>
#include <windows.h>

#include "harness.h"
#include "update_state_names.h"
#include "updater_names.h"

namespace {

using namespace e2e;

// A stand-in started directly from some file, alive until it is ended.
Started start_sleeper(const std::wstring& image) {
  tell_standin({L"", L"", L"", L"60000", L""});
  Started sleeper = start(image, L"\"" + image + L"\"");
  tell_standin({});
  return sleeper;
}

class UninstallUpdates : public testing::Test {
 protected:
  void SetUp() override {
    root_ = new_temp_root();
    install_ = root_ + L"\\Velmarrow";
    lay_out_installation(install_);
    ASSERT_TRUE(copy_program(L"updates\\uninstall.exe", install_ + L"\\uninstall.exe"));
    saved_local_ = environment_variable(L"LOCALAPPDATA");
    SetEnvironmentVariableW(L"LOCALAPPDATA", (root_ + L"\\Local").c_str());
    SetEnvironmentVariableW(L"APPDATA", (root_ + L"\\Roaming").c_str());
    state_ = root_ + L"\\Local\\Library by Velmarrow Updates";
    make_directories(state_);
    const StateFileNames names = update_state_file_names();
    for (size_t i = 0; i < names.count; ++i) ASSERT_TRUE(write_file(state_ + L"\\" + names.names[i], "state"));
    create_user_key(kKey);
  }
  void TearDown() override {
    for (Started& sleeper : sleepers_) wait_for_exit(sleeper, 0);
    SetEnvironmentVariableW(L"LOCALAPPDATA", saved_local_.empty() ? nullptr : saved_local_.c_str());
    delete_user_key(kKey);
    remove_tree(root_);
  }
  DWORD sleeper(const std::wstring& image) {
    EXPECT_TRUE(copy_program(L"standin.exe", image));
    sleepers_.push_back(start_sleeper(image));
    return sleepers_.back().pid;
  }
  DWORD uninstall() {
    const std::wstring uninstaller = install_ + L"\\uninstall.exe";
    return run_to_exit(uninstaller, L"\"" + uninstaller + L"\" /S").exit_code;
  }

  std::wstring root_;
  std::wstring install_;
  std::wstring state_;
  std::wstring saved_local_;
  std::vector<Started> sleepers_;
};

TEST_F(UninstallUpdates, EndsTheUpdatersAndDeletesTheStateFolder) {
  const DWORD waiting_copy = sleeper(state_ + L"\\velmarrow-update.exe");
  const DWORD check = sleeper(install_ + L"\\velmarrow-update.exe");
  const DWORD elsewhere = sleeper(root_ + L"\\elsewhere\\velmarrow-update.exe");
  // An update's Setup whose copy was killed as it started it.
  const DWORD left_setup = sleeper(state_ + L"\\" + kSetupDownloadFileName);
  ASSERT_TRUE(process_running(waiting_copy));
  ASSERT_TRUE(process_running(check));
  ASSERT_TRUE(process_running(left_setup));

  EXPECT_EQ(uninstall(), 0u);
  EXPECT_FALSE(process_running(waiting_copy));
  EXPECT_FALSE(process_running(check));
  EXPECT_FALSE(process_running(left_setup));
  EXPECT_TRUE(process_running(elsewhere));
  EXPECT_FALSE(path_exists(state_));
  EXPECT_TRUE(wait_until_gone(install_, 10000));
}

// The folder's path comes from an environment variable: what it holds
// besides the updater's own files stays, and so does the folder.
TEST_F(UninstallUpdates, KeepsWhatTheStateFolderHoldsBesidesItsOwnFiles) {
  ASSERT_TRUE(write_file(state_ + L"\\notes.txt", "the user's"));
  make_directories(state_ + L"\\setup.exe.d");
  EXPECT_EQ(uninstall(), 0u);
  const StateFileNames names = update_state_file_names();
  for (size_t i = 0; i < names.count; ++i) {
    EXPECT_FALSE(path_exists(state_ + L"\\" + names.names[i])) << testing::PrintToString(names.names[i]);
  }
  EXPECT_EQ(read_file(state_ + L"\\notes.txt"), "the user's");
  EXPECT_TRUE(path_exists(state_ + L"\\setup.exe.d"));
  EXPECT_TRUE(wait_until_gone(install_, 10000));
}

// The user uninstalls right after closing the application, the moment the
// updater's copy starts its Setup: the uninstaller, once confirmed, removes
// nothing while the install is at work (the test holds the installing mutex,
// as the copy does around its Setup), and then holds the mutex itself
// through the removal, so that no install registers a folder it deletes.
TEST_F(UninstallUpdates, WaitsForAnUpdateInstallAtWorkAndHoldsOthersOffItsRemoval) {
  HANDLE installing = CreateMutexW(nullptr, TRUE, kUpdateInstallingMutexName);
  ASSERT_NE(installing, nullptr);
  const std::wstring uninstaller = install_ + L"\\uninstall.exe";
  Started run = start(uninstaller, L"\"" + uninstaller + L"\"");
  HWND question = wait_for_box(run, 10000);
  ASSERT_NE(question, nullptr);
  press(question, IDYES);

  EXPECT_EQ(WaitForSingleObject(run.process, 3000), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(user_key_exists(kKey)) << "removed while an update's Setup was at work";
  EXPECT_TRUE(path_exists(state_ + L"\\" + kUpdaterCopyFileName));
  EXPECT_TRUE(path_exists(install_ + L"\\velmarrow.exe"));
  ASSERT_TRUE(ReleaseMutex(installing));

  HWND done = nullptr;
  for (int tries = 0; tries < 500 && (done == nullptr || done == question); ++tries) {
    done = wait_for_box(run, 10000);
    if (done == question && IsWindow(question)) Sleep(10);
  }
  ASSERT_NE(done, nullptr);
  EXPECT_FALSE(user_key_exists(kKey));
  EXPECT_EQ(WaitForSingleObject(installing, 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the removal runs with the installing mutex free";
  press(done, IDOK);
  EXPECT_EQ(wait_for_exit(run, 10000), 0u);
  EXPECT_TRUE(wait_until_gone(install_, 10000));
  // Given back at the end: a later install is not held off.
  const DWORD taken = WaitForSingleObject(installing, 0);
  EXPECT_TRUE(taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED) << taken;
  ReleaseMutex(installing);
  CloseHandle(installing);
}

}  // namespace
