// Moving the installation to another folder (/D= over a registered
// installation), and the registration that goes with it, as a hostile world
// meets them: Setup killed after every single step of a move, and at a random
// instant right after the registration changed, then run again with and
// without /D=. Whatever happens, the user is left with exactly one
// installation, their files in it, and the other folder gone.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "installer_harness.h"
#include "kill_point.h"

namespace {

using namespace e2e;

class InstallerMoves : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    moved_ = root_ + L"\\Moved\\Velmarrow";
  }

  void TearDown() override {
    SetEnvironmentVariableW(kKillPointVariable, nullptr);
    InstallerTest::TearDown();
  }

  // Installs version 1 in the default folder, with files of the user's: one
  // at the top, one in a folder of theirs, one where version 2 brings a file.
  void install_with_users_files() {
    ASSERT_EQ(run_setup(1, L"/S"), 0u);
    put_users_files(install_);
    write_file(install_ + L"\\lib\\added-2.jar", "the user's archive");
  }

  // The user's files in folder, their archive beside the one version 2
  // brings, with .yours appended and out of the class path lib\*; checked
  // and taken out again.
  void expect_and_take_users_files_and_archive(const std::wstring& folder) {
    expect_and_take_users_files(folder);
    EXPECT_EQ(read_file(folder + L"\\lib\\added-2.jar.yours"), "the user's archive");
    DeleteFileW((folder + L"\\lib\\added-2.jar.yours").c_str());
  }

  // Nothing of the installation in folder, nor beside it.
  void expect_nothing_of_ours(const std::wstring& folder) {
    for (const wchar_t* suffix : {L"", L".new", L".old"}) {
      EXPECT_FALSE(path_exists(folder + suffix)) << "left: " << folder << suffix;
    }
  }

  std::wstring moved_;
};

// A move takes every file of the user's along, beside a file of the new
// version's name with .yours appended, and leaves nothing in the old folder.
TEST_F(InstallerMoves, AMoveKeepsTheUsersFilesAndRemovesTheOldFolder) {
  install_with_users_files();
  ASSERT_EQ(run_setup(2, L"/S /D=" + moved_), 0u);
  expect_nothing_of_ours(install_);
  expect_and_take_users_files_and_archive(moved_);
  expect_installation(moved_, 2);
}

// Killed after any single step of a move, and run again into the same folder
// or without /D=, Setup ends with one installation and the user's files in it.
// Before the new files are swapped in, a run without /D= stays in the old
// folder; from then on, the move is finished wherever the next run goes.
TEST_F(InstallerMoves, KilledAfterAnyStepOfAMoveTheNextRunFinishesIt) {
  // A move into an empty folder sets no installation aside.
  std::vector<std::wstring> points = kill_points_in_order();
  points.erase(std::find(points.begin(), points.end(), L"set-aside"));
  bool swapped = false;
  for (size_t index = 0; index < points.size(); ++index) {
    const std::wstring& point = points[index];
    SCOPED_TRACE(testing::Message() << "killed at " << std::string(point.begin(), point.end()));
    swapped = swapped || point == L"swapped";
    remove_footprint();
    remove_tree(root_ + L"\\Moved");
    install_with_users_files();
    SetEnvironmentVariableW(kKillPointVariable, point.c_str());
    EXPECT_EQ(run_setup(2, L"/S /D=" + moved_), kKillPointExitCode);
    SetEnvironmentVariableW(kKillPointVariable, nullptr);
    expect_registration_whole(install_, moved_);

    const bool same_folder = index % 2 == 0;
    ASSERT_EQ(run_setup(2, same_folder ? L"/S /D=" + moved_ : L"/S"), 0u);
    const std::wstring installed = same_folder || swapped ? moved_ : install_;
    expect_nothing_of_ours(installed == moved_ ? install_ : moved_);
    expect_and_take_users_files_and_archive(installed);
    expect_installation(installed, 2);
    if (HasFailure()) return;
  }
}

// Killed from outside within milliseconds of the registration naming the new
// folder, before the old one is gone: the next run into the new folder
// finishes the move, and nothing of the old installation stays.
TEST_F(InstallerMoves, KilledRightAfterTheRegistrationTheNextRunRemovesTheOldFolder) {
  for (int trial = 0; trial < 3; ++trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    remove_footprint();
    remove_tree(root_ + L"\\Moved");
    install_with_users_files();
    Started setup = start_setup(2, L"/S /D=" + moved_);
    ASSERT_NE(setup.process, nullptr);
    while (registered_string(L"InstallLocation") != moved_ && WaitForSingleObject(setup.process, 0) == WAIT_TIMEOUT) {
    }
    const bool killed = TerminateProcess(setup.process, 9) != 0;
    wait_for_exit(setup, 10000);
    std::printf("[   kill   ] %s; old folder %s\n", killed ? "killed" : "had already exited",
                path_exists(install_) ? "still there" : "gone");
    expect_registration_whole(install_, moved_);

    ASSERT_EQ(run_setup(2, L"/S /D=" + moved_), 0u);
    expect_nothing_of_ours(install_);
    expect_and_take_users_files_and_archive(moved_);
    expect_installation(moved_, 2);
  }
}

}  // namespace
