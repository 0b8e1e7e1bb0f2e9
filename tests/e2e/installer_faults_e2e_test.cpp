// The installer as a hostile world meets it: killed in the middle of an
// upgrade, facing the leftovers of earlier runs (its own and the previous
// installer's), a folder it may not use, a file another program holds, the
// user's own files in the installation, the application still running, and
// the uninstaller's last box still open. Whatever happens, the user is left
// with one whole installation, the old one or the new one, and their files.
// Version 3 of the image is version 2 with 2,000 more files, so that
// installing it takes long enough to be stopped half way.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "installer_harness.h"

namespace {

using namespace e2e;

constexpr DWORD kSetupCancelled = 1;
constexpr int kLarge = 3;

const std::wstring kAskToEnd =
    L"Library by Velmarrow is running. Setup has to end it to go on, and any work not saved in it will be "
    L"lost.\r\n\r\nTo keep your work, save it, close Library by Velmarrow and click Try Again. Click Continue to "
    L"end it now, or Cancel to stop Setup without changing anything.";

void copy_tree(const std::wstring& from, const std::wstring& to) {
  make_directories(to);
  for (const auto& entry : tree_of(from)) {
    if (entry.first.back() == L'\\') {
      make_directories(to + L"\\" + entry.first.substr(0, entry.first.size() - 1));
    } else {
      write_file(to + L"\\" + entry.first, entry.second);
    }
  }
}

// The names in folder that start with Velmarrow, as a listing shows them.
std::vector<std::wstring> named_like_installation(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((folder + L"\\Velmarrow*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(entry.cFileName);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return names;
}

// Waits, bounded, until the box is gone, so that the next box found is a new one.
void wait_until_closed(HWND box) {
  for (int step = 0; step < 500 && IsWindow(box); ++step) Sleep(20);
}

class InstallerFaults : public InstallerTest {
 protected:
  // The box of this title that the interactive installer shows; when none
  // comes, the installer is ended, so that a failed test leaves no window.
  HWND box_of(Started& setup, const std::wstring& title) {
    HWND box = wait_for_box(setup, 30000, title.c_str());
    if (box == nullptr) wait_for_exit(setup, 0);
    return box;
  }

  // Removed as Settings removes it: nothing of ours may stay.
  void uninstall_and_expect_nothing_left() {
    const Outcome removed = run_to_exit(L"", registered_string(L"QuietUninstallString"));
    EXPECT_EQ(removed.exit_code, 0u);
    expect_removed(install_);
    EXPECT_EQ(named_like_installation(programs_), std::vector<std::wstring>{});
  }

  // The user's file in the installation, checked and taken out again so that
  // the installation can be compared with what the installer brings.
  void expect_and_take_user_file(const std::wstring& relative, const std::string& bytes) {
    EXPECT_EQ(read_file(install_ + L"\\" + relative), bytes) << relative;
    DeleteFileW((install_ + L"\\" + relative).c_str());
  }
};

// Killed at several points of an upgrade, the installer leaves something the
// next run makes whole: one installation of the version that ran last, the
// user's file in it, nothing beside it, and an uninstall removes all of it.
TEST_F(InstallerFaults, KilledDuringAnUpgradeTheNextRunEndsWithOneWholeInstallation) {
  struct KillPoint {
    const char* name;
    int from;
    int to;
    std::wstring watched;
  };
  const KillPoint points[] = {
      // Copying the large image beside the installation.
      {"copying the new files", 1, kLarge, install_ + L".new\\resources\\bulk\\20"},
      // Carrying the user's files: the new files are all there but the launcher.
      {"carrying the user's files", kLarge, 2, install_ + L".new\\velmarrow-files.txt"},
      // Deleting the large installation that was set aside.
      {"deleting the replaced installation", kLarge, 2, install_ + L".old"},
  };
  for (const KillPoint& point : points) {
    SCOPED_TRACE(point.name);
    StepClock clock;
    remove_footprint();
    ASSERT_EQ(run_setup(point.from, L"/S"), 0u);
    write_file(install_ + L"\\My Export.csv", "the user's");
    clock.done("installed, with a file of the user's");
    Started setup = start_setup(point.to, L"/S");
    ASSERT_NE(setup.process, nullptr);
    while (!path_exists(point.watched) && WaitForSingleObject(setup.process, 0) == WAIT_TIMEOUT) {
    }
    const bool killed = TerminateProcess(setup.process, 9) != 0;
    wait_for_exit(setup, 10000);
    clock.done("upgrade killed");
    std::printf("[   kill   ] %s: %s; beside: ", point.name, killed ? "killed" : "had already exited");
    for (const std::wstring& name : named_like_installation(programs_)) std::printf("%ls ", name.c_str());
    std::printf("\n");

    ASSERT_EQ(run_setup(2, L"/S"), 0u);
    clock.done("next run");
    expect_and_take_user_file(L"My Export.csv", "the user's");
    expect_installation(install_, 2);
    uninstall_and_expect_nothing_left();
  }
}

// What an interrupted run leaves, laid out as it is left: the next run
// finishes or undoes it before anything else, and the user's file in the
// installation it replaced survives either way.
TEST_F(InstallerFaults, LeftoversOfAnInterruptedRunAreFinishedOrUndone) {
  const std::wstring staging = install_ + L".new";
  const std::wstring set_aside = install_ + L".old";
  struct State {
    const char* name;
    std::function<void()> lay_out;
  };
  const State states[] = {
      {"staging cut short", [&] {
         copy_tree(install_, staging);
         DeleteFileW((staging + L"\\velmarrow.exe").c_str());
       }},
      {"killed between the two renames", [&] {
         copy_tree(install_, staging);
         MoveFileW(install_.c_str(), set_aside.c_str());
       }},
      {"deletion of the replaced installation cut short", [&] {
         copy_tree(install_, set_aside);
         DeleteFileW((set_aside + L"\\velmarrow.exe").c_str());
       }},
      {"the previous installer's copy cut short", [&] {
         MoveFileW(install_.c_str(), (install_ + L".old-1").c_str());
         copy_tree(image_directory(2) + L"\\lib", install_ + L"\\lib");
       }},
      {"the previous installer's leftovers beside a whole installation", [&] {
         copy_tree(install_, install_ + L".old-1");
         copy_tree(install_, install_ + L".old-2");
         DeleteFileW((install_ + L".old-2\\velmarrow.exe").c_str());
       }},
  };
  for (const State& state : states) {
    SCOPED_TRACE(state.name);
    remove_footprint();
    ASSERT_EQ(run_setup(1, L"/S"), 0u);
    write_file(install_ + L"\\My Export.csv", "the user's");
    state.lay_out();
    ASSERT_EQ(run_setup(2, L"/S"), 0u);
    expect_and_take_user_file(L"My Export.csv", "the user's");
    expect_installation(install_, 2);
  }
}

// What a removal that could not finish leaves (empty folders, the start log)
// belongs to no one: the installer takes the folder as empty.
TEST_F(InstallerFaults, LeftoversOfARemovalCountAsAnEmptyFolder) {
  make_directories(install_ + L"\\runtime\\bin");
  make_directories(install_ + L"\\resources\\icons");
  write_file(install_ + L"\\" + kStartLog, "the last start");
  StepClock clock;
  ASSERT_EQ(run_setup(1, L"/S"), 0u);
  clock.done("installed over a removal's leftovers");
  expect_installation(install_, 1);
}

// The previous installer registered a folder as it was typed: the same folder
// in another spelling is an upgrade in place, never an installation elsewhere
// whose removal would take the new one with it.
TEST_F(InstallerFaults, FolderRegisteredInAnotherSpellingIsUpgradedInPlace) {
  ASSERT_EQ(run_setup(1, L"/S"), 0u);
  const std::wstring spelled = programs_ + L"\\.\\Velmarrow";
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kKey.c_str(), L"InstallLocation", REG_SZ, spelled.c_str(),
                            static_cast<DWORD>((spelled.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  ASSERT_EQ(run_setup(2, L"/S"), 0u);
  // Past the time a removal of the folder would take.
  Sleep(6000);
  expect_installation(install_, 2);
}

// A move that cannot be made leaves the installation it would have replaced
// whole, registered and started by its shortcut.
TEST_F(InstallerFaults, RefusedMoveLeavesTheInstallationWhole) {
  const std::wstring target = root_ + L"\\Elsewhere\\Velmarrow";
  HANDLE held = INVALID_HANDLE_VALUE;
  struct Case {
    const char* name;
    DWORD exit_code;
    // What the log says of why.
    std::wstring says;
    std::function<void()> lay_out;
  };
  const Case cases[] = {
      {"the target holds someone's files", kExitForeignFolder, L"holds files that are not an installation", [&] {
         make_directories(target);
         write_file(target + L"\\notes.txt", "someone's");
       }},
      {"a program holds a file where the new files go", kExitInstallationInUse, L"a program is using it", [&] {
         make_directories(target + L".new");
         held = CreateFileW((target + L".new\\held.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                            nullptr);
         ASSERT_NE(held, INVALID_HANDLE_VALUE);
       }},
  };
  for (const Case& refused : cases) {
    SCOPED_TRACE(refused.name);
    remove_footprint();
    remove_tree(root_ + L"\\Elsewhere");
    ASSERT_EQ(run_setup(1, L"/S"), 0u);
    refused.lay_out();
    const auto target_before = tree_of(parent_of(target));
    EXPECT_EQ(run_setup(2, L"/S /D=" + target), refused.exit_code);
    EXPECT_NE(setup_log().find(refused.says), std::wstring::npos) << setup_log();
    expect_installation(install_, 1);
    EXPECT_TRUE(tree_of(parent_of(target)) == target_before);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    held = INVALID_HANDLE_VALUE;
  }
}

// The disk fills while the new files are laid out: the installation stays
// as it was, and nothing of the attempt stays beside it.
TEST_F(InstallerFaults, FullDiskLeavesTheInstallationAsItWas) {
  const std::wstring drive = environment_variable(L"VELMARROW_SMALL_DRIVE");
  if (drive.empty()) GTEST_SKIP() << "no small drive to fill: mounting one needs root";
  const std::wstring folder = drive + L"\\Velmarrow";
  ASSERT_EQ(run_setup(1, L"/S /D=" + folder), 0u);
  // Into the registered folder, with 9 MB of files on a drive of 4 MB.
  EXPECT_EQ(run_setup(kLarge, L"/S"), kExitDiskFull);
  EXPECT_NE(setup_log().find(L"the drive is full"), std::wstring::npos) << setup_log();
  expect_installation(folder, 1);
  const Outcome removed = run_to_exit(L"", registered_string(L"QuietUninstallString"));
  EXPECT_EQ(removed.exit_code, 0u);
  expect_removed(folder);
}

// A Setup that gives up while another is at work leaves the other's new
// files alone. The test plays the other Setup: it holds Setup's lock, as the
// one at work does, and has files in <target>.new. The silent Setup waits
// two minutes for the lock before it gives up.
TEST_F(InstallerFaults, SetupThatGivesUpLeavesAnotherSetupsFilesAlone) {
  ASSERT_EQ(run_setup(1, L"/S"), 0u);
  HANDLE other_setup = CreateMutexW(nullptr, TRUE, L"Local\\Library by Velmarrow Setup");
  ASSERT_NE(other_setup, nullptr);
  make_directories(install_ + L".new");
  write_file(install_ + L".new\\being copied.txt", "another Setup's");
  Started waiting = start_setup(2, L"/S");
  EXPECT_EQ(wait_for_exit(waiting, 170000), kExitOtherSetupAtWork);
  EXPECT_NE(setup_log().find(L"Another Setup of Library by Velmarrow is still at work"), std::wstring::npos)
      << setup_log();
  EXPECT_EQ(read_file(install_ + L".new\\being copied.txt"), "another Setup's");
  CloseHandle(other_setup);
  remove_tree(install_ + L".new");
  expect_installation(install_, 1);
}

// Two installers at once: the second waits for the first, and the user is
// left with one whole installation, of whichever finished last.
TEST_F(InstallerFaults, TwoInstallersAtOnceLeaveOneWholeInstallation) {
  for (int pair = 0; pair < 3; ++pair) {
    SCOPED_TRACE(testing::Message() << "pair " << pair);
    remove_footprint();
    ASSERT_EQ(run_setup(1, L"/S"), 0u);
    // Each its own log, to tell on a failure which did what.
    const std::wstring large_log = root_ + L"\\large setup.log";
    const std::wstring small_log = root_ + L"\\small setup.log";
    Started large = start_setup(kLarge, L"/S \"/LOG=" + large_log + L"\"");
    Started small = start_setup(2, L"/S \"/LOG=" + small_log + L"\"");
    EXPECT_EQ(wait_for_exit(large, 120000), 0u);
    EXPECT_EQ(wait_for_exit(small, 120000), 0u);
    std::map<std::wstring, std::string> installed = tree_of(install_);
    installed.erase(kStartLog);
    installed.erase(kFileList);
    expect_installation(install_, installed == expected_installation(kLarge) ? kLarge : 2);
    if (HasFailure()) {
      ADD_FAILURE() << "the larger Setup's log:\n" << setup_log(large_log) << "\nthe other's:\n" << setup_log(small_log);
      return;
    }
  }
}

// A copy fails, and the clean-up after it cannot delete a file that another
// program holds among the new files: the installation stays as it was, and
// once the file is free the next run installs and leaves nothing behind.
TEST_F(InstallerFaults, FailedCopyWhoseCleanUpMeetsAHeldFileLeavesTheInstallation) {
  ASSERT_EQ(run_setup(1, L"/S"), 0u);
  const auto installed = tree_of(install_);
  const std::wstring staging = install_ + L".new";
  Started setup = start_setup(kLarge, L"/S");
  ASSERT_NE(setup.process, nullptr);
  while (!path_exists(staging) && WaitForSingleObject(setup.process, 0) == WAIT_TIMEOUT) {
  }
  // Where uninstall.exe goes once the image is copied: a folder, and in it a
  // file opened for no sharing, as an indexer or a virus scanner may hold one.
  ASSERT_TRUE(CreateDirectoryW((staging + L"\\uninstall.exe").c_str(), nullptr))
      << "the installer copied uninstall.exe before the test could stop it";
  HANDLE held = CreateFileW((staging + L"\\uninstall.exe\\held.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(wait_for_exit(setup, 60000), kExitFileNotWritten);
  EXPECT_NE(setup_log().find(L"could not write the new files"), std::wstring::npos) << setup_log();
  EXPECT_TRUE(tree_of(install_) == installed);
  EXPECT_EQ(registered_string(L"InstallLocation"), install_);
  EXPECT_EQ(read_shortcut(shortcut_).target, install_ + L"\\velmarrow.exe");
  EXPECT_TRUE(path_exists(staging + L"\\uninstall.exe\\held.txt"));

  // Held still, the leftover cannot be cleared: the next run changes nothing.
  EXPECT_EQ(run_setup(2, L"/S"), kExitInstallationInUse);
  EXPECT_NE(setup_log().find(L"a program is using it"), std::wstring::npos) << setup_log();
  EXPECT_TRUE(tree_of(install_) == installed);

  CloseHandle(held);
  ASSERT_EQ(run_setup(2, L"/S"), 0u);
  expect_installation(install_, 2);
  uninstall_and_expect_nothing_left();
}

// Files the installation did not bring stay over an upgrade; one where the
// new version brings a file goes beside it. An installation by the previous
// installer has no list of its files: there all of lib\ is taken as its own,
// as a stale archive there would join the class path, and a resource it
// brought that the new version no longer has stays.
TEST_F(InstallerFaults, UpgradeKeepsTheUsersFiles) {
  const std::map<std::wstring, std::string> users = {
      {L"My Export.csv", "exported"},
      {L"resources\\themes\\dark.theme", "saved by the application"},
      {L"lib\\plugin.jar", "a plug-in of the user's"},
      {L"lib\\added-2.jar", "the user's, where version 2 brings one"},
      {kStartLog, "the last start"},
  };
  struct Case {
    const char* name;
    bool with_list;
    std::map<std::wstring, std::string> kept;
  };
  const Case cases[] = {
      {"installed with a file list", true,
       {{L"My Export.csv", "exported"},
        {L"resources\\themes\\dark.theme", "saved by the application"},
        {L"lib\\plugin.jar", "a plug-in of the user's"},
        {L"lib\\added-2.jar.yours", "the user's, where version 2 brings one"},
        {kStartLog, "the last start"}}},
      {"installed by the previous installer", false,
       {{L"My Export.csv", "exported"},
        {L"resources\\themes\\dark.theme", "saved by the application"},
        {L"resources\\retired\\old.txt", read_file(image_directory(1) + L"\\resources\\retired\\old.txt")},
        {kStartLog, "the last start"}}},
  };
  for (const Case& upgrade : cases) {
    SCOPED_TRACE(upgrade.name);
    remove_footprint();
    ASSERT_EQ(run_setup(1, L"/S"), 0u);
    if (!upgrade.with_list) {
      ASSERT_TRUE(DeleteFileW((install_ + L"\\" + kFileList).c_str()));
    }
    for (const auto& file : users) {
      make_directories(parent_of(install_ + L"\\" + file.first));
      write_file(install_ + L"\\" + file.first, file.second);
    }
    ASSERT_EQ(run_setup(2, L"/S"), 0u);
    for (const auto& file : upgrade.kept) expect_and_take_user_file(file.first, file.second);
    remove_tree(install_ + L"\\resources\\themes");
    remove_tree(install_ + L"\\resources\\retired");
    expect_installation(install_, 2);
  }
}

// An interactive upgrade asks before it ends the running application: Cancel
// changes nothing; Try Again asks again while it still runs; Continue ends it.
TEST_F(InstallerFaults, InteractiveUpgradeAsksBeforeEndingTheApplication) {
  ASSERT_EQ(run_setup(1, L"/S"), 0u);
  const Started application = start_application();
  ASSERT_TRUE(process_running(application.pid));

  Started cancelled = start_setup(2, L"");
  HWND page = page_of(cancelled, Page::kFolder);
  ASSERT_NE(page, nullptr);
  press(page, IDOK);
  HWND question = box_of(cancelled, kSetupTitle);
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(box_text(question), kAskToEnd);
  EXPECT_EQ(box_buttons(question), (std::vector<int>{IDCANCEL, IDTRYAGAIN, IDCONTINUE}));
  EXPECT_EQ(box_default_button(question), IDTRYAGAIN);
  press(question, IDCANCEL);
  EXPECT_EQ(wait_for_exit(cancelled, 15000), kSetupCancelled);
  EXPECT_TRUE(process_running(application.pid));
  expect_installation(install_, 1);

  Started ended = start_setup(2, L"");
  page = page_of(ended, Page::kFolder);
  ASSERT_NE(page, nullptr);
  press(page, IDOK);
  question = box_of(ended, kSetupTitle);
  ASSERT_NE(question, nullptr);
  press(question, IDTRYAGAIN);
  wait_until_closed(question);
  question = box_of(ended, kSetupTitle);
  ASSERT_NE(question, nullptr) << "Try Again with the application still running asks again";
  EXPECT_EQ(box_text(question), kAskToEnd);
  press(question, IDCONTINUE);
  ASSERT_NE(page_of(ended, Page::kFinish), nullptr);
  EXPECT_FALSE(process_running(application.pid));
  EXPECT_EQ(close_completed_page(ended), 0u);
  expect_installation(install_, 2);
}

// While uninstall.exe still shows its last box, its installation is about to
// be removed: the installer waits for it, bounded, and then for the removal,
// and never moves that folder away (the removal would take the new one).
TEST_F(InstallerFaults, InstallerWaitsForARunningUninstallerAndItsRemoval) {
  ASSERT_EQ(run_setup(1, L"/S"), 0u);
  const std::wstring uninstaller = install_ + L"\\uninstall.exe";
  Started uninstalling = start(uninstaller, L"\"" + uninstaller + L"\"");
  HWND box = wait_for_box(uninstalling, 15000);
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box_text(box), kQuestion);
  press(box, IDYES);
  wait_until_closed(box);
  box = wait_for_box(uninstalling, 15000);
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box_text(box), L"Library by Velmarrow has been removed from this PC.");
  const auto installed = tree_of(install_);

  // The box stays open: after its wait the silent installer gives up.
  StepClock clock;
  EXPECT_EQ(run_setup(2, L"/S"), kExitUninstallerRunning);
  EXPECT_NE(setup_log().find(L"is still running"), std::wstring::npos) << setup_log();
  clock.done("silent install gave up while the uninstaller's box stayed open");
  EXPECT_TRUE(tree_of(install_) == installed);
  EXPECT_EQ(named_like_installation(programs_), std::vector<std::wstring>{L"Velmarrow"});

  // The box is closed while the installer waits: it installs after the removal.
  Started setup = start_setup(2, L"/S");
  Sleep(1000);
  press(box, IDOK);
  EXPECT_EQ(wait_for_exit(uninstalling, 15000), 0u);
  EXPECT_EQ(wait_for_exit(setup, 60000), 0u);
  clock.done("silent install after the uninstaller and its removal");
  // Past the time the removal would take to start.
  Sleep(6000);
  expect_installation(install_, 2);
}

}  // namespace
