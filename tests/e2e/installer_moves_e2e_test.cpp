// Moving the installation to another folder (/D= over a registered
// installation), and the registration that goes with it, as a hostile world
// meets them: Setup killed after every single step of a move, and at a random
// instant right after the registration changed, then run again with and
// without /D=. Whatever happens, the user is left with exactly one
// installation, their files in it, and the other folder gone.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "installer_harness.h"
#include "kill_point.h"
#include "registration.h"
#include "registration_values.h"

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
    write_file(install_ + L"\\My Export.csv", "the user's export");
    make_directories(install_ + L"\\resources\\themes");
    write_file(install_ + L"\\resources\\themes\\dark.css", "the user's theme");
    write_file(install_ + L"\\lib\\added-2.jar", "the user's archive");
  }

  // The user's files in folder, checked and taken out again, so that the
  // installation can be compared with what the installer brings.
  void expect_and_take_users_files(const std::wstring& folder) {
    EXPECT_EQ(read_file(folder + L"\\My Export.csv"), "the user's export");
    EXPECT_EQ(read_file(folder + L"\\resources\\themes\\dark.css"), "the user's theme");
    // Beside the archive version 2 brings, and out of the class path lib\*.
    EXPECT_EQ(read_file(folder + L"\\lib\\added-2.jar.yours"), "the user's archive");
    DeleteFileW((folder + L"\\My Export.csv").c_str());
    DeleteFileW((folder + L"\\lib\\added-2.jar.yours").c_str());
    remove_tree(folder + L"\\resources\\themes");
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
  expect_and_take_users_files(moved_);
  expect_installation(moved_, 2);
}

// Every point between two steps of a move, in the order a move reaches them.
std::vector<std::wstring> move_kill_points() {
  std::vector<std::wstring> points = {L"registration-journal-cleared", L"registration-journal-created",
                                      L"registration-journal-written", L"registration-wrote-systemcomponent"};
  const RegistrationInputs inputs = {L"C:\\Moved\\Velmarrow", L"1", L"Velmarrow", L"",
                                     L"C:\\Moved\\Velmarrow\\velmarrow.ico", 1, L"20260101",
                                     L"C:\\Old\\Velmarrow"};
  RegistrationValues values = {};
  EXPECT_TRUE(compose_registration_values(inputs, values));
  for (size_t index = 0; index < values.count; ++index) {
    if (std::wstring(values.entries[index].name) == L"DisplayName") continue;
    wchar_t point[64];
    EXPECT_TRUE(registration_value_kill_point(values.entries[index].name, point, 64));
    points.push_back(point);
  }
  points.insert(points.end(),
                {L"registration-wrote-displayname", L"registration-staged", L"swapped", L"shortcut-written",
                 L"registration-old-deleted", L"registration-renamed", L"registration-shown",
                 L"moved-from-deleted"});
  return points;
}

// The registration read by its name is never a mix: absent (while a complete
// one waits beside it to be renamed into place), or every value naming one
// and the same folder, the old or the new.
void expect_registration_whole(const std::wstring& old_folder, const std::wstring& new_folder) {
  if (registered_value_names().empty()) {
    EXPECT_TRUE(user_key_exists(kKey + L".new")) << "no registration, and none staged";
    return;
  }
  const std::wstring folder = registered_string(L"InstallLocation");
  EXPECT_TRUE(folder == old_folder || folder == new_folder) << folder;
  EXPECT_EQ(registered_string(L"DisplayName"), L"Library by Velmarrow");
  EXPECT_EQ(registered_string(L"UninstallString"), L"\"" + folder + L"\\uninstall.exe\"");
  EXPECT_EQ(registered_string(L"QuietUninstallString"), L"\"" + folder + L"\\uninstall.exe\" /S");
  EXPECT_EQ(registered_string(L"DisplayIcon"), folder + L"\\velmarrow.ico");
}

// Killed after any single step of a move, and run again into the same folder
// or without /D=, Setup ends with one installation and the user's files in it.
// Before the new files are swapped in, a run without /D= stays in the old
// folder; from then on, the move is finished wherever the next run goes.
TEST_F(InstallerMoves, KilledAfterAnyStepOfAMoveTheNextRunFinishesIt) {
  const std::vector<std::wstring> points = move_kill_points();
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
    expect_and_take_users_files(installed);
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
    expect_and_take_users_files(moved_);
    expect_installation(moved_, 2);
  }
}

}  // namespace
