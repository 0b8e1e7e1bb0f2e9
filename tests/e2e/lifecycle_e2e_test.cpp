// The whole life of an installation that the real installer makes: installed
// silently, started from its Start Menu shortcut as Explorer starts it,
// installed over while the application runs, and removed through its
// registration as Windows Settings removes it. The installers are built
// around two versions of an application image with the stand-in as its Java
// runtime (tests/lifecycle-image.sh); version 2 lacks files that version 1
// has, so an upgrade shows whether anything old stays behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "installer_harness.h"

namespace {

using namespace e2e;

class Lifecycle : public InstallerTest {};

TEST_F(Lifecycle, InstallStartReinstallWhileRunningAndRemoveAsSettingsDoes) {
  StepClock clock;
  ASSERT_EQ(run_setup(1, L"/S"), 0u);
  clock.done("silent install");
  expect_installation(install_, 1);

  // Started from the Start Menu: the launcher leaves the application running
  // in the install directory and exits 0.
  const std::wstring record = root_ + L"\\record.txt";
  tell_standin({record, L"", L"", L"120000", L""});
  ASSERT_TRUE(open_as_explorer(shortcut_));
  Started launcher = find_process(install_ + L"\\velmarrow.exe", 10000);
  tell_standin({});
  ASSERT_NE(launcher.process, nullptr);
  clock.done("shortcut opened, launcher found");
  EXPECT_EQ(wait_for_exit(launcher, 15000), 0u);
  clock.done("launcher exited");
  auto started = read_record(record);
  ASSERT_EQ(started[L"pid"].size(), 1u);
  EXPECT_EQ(started[L"cwd"], std::vector<std::wstring>{install_});
  // The taskbar identity the shortcut carries too (which Wine does not write
  // into the .lnk: see expect_installation).
  EXPECT_EQ(started[L"startup_flags"],
            std::vector<std::wstring>{std::to_wstring(STARTF_TITLEISAPPID | STARTF_USESTDHANDLES)});
  EXPECT_EQ(started[L"startup_title"], std::vector<std::wstring>{L"Velmarrow.Library"});
  const DWORD application = keep(find_process(install_ + L"\\runtime\\bin\\javaw.exe", 0));
  EXPECT_EQ(application, std::wcstoul(started[L"pid"][0].c_str(), nullptr, 10));
  ASSERT_TRUE(process_running(application));

  // Installed over while it runs: the application is ended, so that no file
  // of the old installation is held, and the new one is complete. The
  // runtime of the folder beside it, whose name only begins the same, runs on.
  const std::wstring neighbour = programs_ + L"\\Velmarrow2\\runtime\\bin\\javaw.exe";
  ASSERT_TRUE(copy_program(L"standin.exe", neighbour));
  tell_standin({L"", L"", L"", L"120000", L""});
  const DWORD neighbour_application = keep(start(neighbour, L"\"" + neighbour + L"\""));
  tell_standin({});
  ASSERT_TRUE(process_running(neighbour_application));
  ASSERT_EQ(run_setup(2, L"/S"), 0u);
  clock.done("silent install over the running application");
  EXPECT_FALSE(process_running(application));
  EXPECT_TRUE(process_running(neighbour_application));
  Sleep(10000);
  expect_installation(install_, 2);
  clock.done("10 s later, checked");

  // The UninstallString as Settings runs it asks first; No changes nothing.
  const Outcome declined = run_to_exit(L"", registered_string(L"UninstallString"), IDNO);
  clock.done("UninstallString, answered No");
  ASSERT_EQ(declined.boxes.size(), 1u);
  EXPECT_EQ(declined.boxes[0], kQuestion);
  EXPECT_EQ(declined.exit_code, 0u);
  // Past the time a removal would take to start.
  Sleep(4000);
  expect_installation(install_, 2);
  clock.done("4 s later, checked");

  // The QuietUninstallString removes this installation and nothing beside it.
  const std::wstring sibling = programs_ + L"\\Velmarrow Beta";
  lay_out_installation(sibling);
  create_user_key(kSiblingKey);
  const Outcome removed = run_to_exit(L"", registered_string(L"QuietUninstallString"));
  clock.done("QuietUninstallString exited");
  EXPECT_TRUE(removed.boxes.empty());
  EXPECT_EQ(removed.exit_code, 0u);
  expect_removed(install_);
  clock.done("install directory gone");
  EXPECT_TRUE(path_exists(sibling + L"\\velmarrow.exe"));
  EXPECT_TRUE(user_key_exists(kSiblingKey));
}

// The old folder goes a few seconds after its uninstaller has exited: files
// installed into it meanwhile would go with it.
TEST_F(Lifecycle, InstallRightAfterAnUninstallOutlastsTheRemoval) {
  StepClock clock;
  ASSERT_EQ(run_setup(1, L"/S"), 0u);
  const Outcome removed = run_to_exit(L"", registered_string(L"QuietUninstallString"));
  EXPECT_EQ(removed.exit_code, 0u);
  ASSERT_TRUE(path_exists(install_ + L"\\velmarrow.exe")) << "the removal is no longer pending";
  clock.done("installed, uninstalled, removal pending");
  ASSERT_EQ(run_setup(2, L"/S"), 0u);
  clock.done("silent install while the removal is pending");
  Sleep(10000);
  expect_installation(install_, 2);
}

// The chosen folder always ends in one named Velmarrow, and installing
// elsewhere moves the one installation there.
TEST_F(Lifecycle, ChosenFolderEndsInVelmarrowAndRemovesCleanly) {
  StepClock clock;
  ASSERT_EQ(run_setup(1, L"/S"), 0u);
  struct Choice {
    std::wstring folder;
    std::wstring installation;
  };
  const Choice choices[] = {
      {root_ + L"\\My Apps", root_ + L"\\My Apps\\Velmarrow"},
      {root_ + L"\\Tools\\velmarrow", root_ + L"\\Tools\\velmarrow"},
      {root_ + L"\\Other Apps\\", root_ + L"\\Other Apps\\Velmarrow"},
  };
  std::wstring previous = install_;
  int version = 1;
  for (const Choice& choice : choices) {
    SCOPED_TRACE(testing::Message() << "/D=" << choice.folder);
    make_directories(parent_of(choice.installation));
    write_file(parent_of(choice.installation) + L"\\keep.txt", "not the installation's");
    version = 3 - version;
    ASSERT_EQ(run_setup(version, L"/S /D=" + choice.folder), 0u);
    clock.done("silent install into a chosen folder, moving the installation");
    expect_installation(choice.installation, version);
    EXPECT_FALSE(path_exists(previous)) << previous;
    previous = choice.installation;
  }

  // The next installer without /D= upgrades the installation where it is,
  // not a second one in the default folder.
  version = 3 - version;
  ASSERT_EQ(run_setup(version, L"/S"), 0u);
  clock.done("silent install without /D=");
  expect_installation(previous, version);
  EXPECT_FALSE(path_exists(install_)) << install_;

  const Outcome removed = run_to_exit(L"", registered_string(L"QuietUninstallString"));
  EXPECT_EQ(removed.exit_code, 0u);
  expect_removed(previous);
  clock.done("QuietUninstallString, install directory gone");
  EXPECT_EQ(read_file(parent_of(previous) + L"\\keep.txt"), "not the installation's");
}

// A folder that another program still uses cannot be replaced whole: the
// silent installer gives up and leaves the old installation as it was, not
// a mix; a user is asked to close that program and retry.
TEST_F(Lifecycle, InstallationInUseStaysWholeUntilItIsFree) {
  ASSERT_EQ(run_setup(1, L"/S"), 0u);
  const DWORD holder = keep(start_in_folder(install_));
  ASSERT_TRUE(process_running(holder));
  EXPECT_EQ(run_setup(2, L"/S"), kExitInstallationInUse);
  EXPECT_NE(setup_log().find(L"a program is using it"), std::wstring::npos) << setup_log();
  expect_installation(install_, 1);
  const auto installed = tree_of(install_);

  const std::wstring setup = setup_program(2);
  Started interactive = start(setup, L"\"" + setup + L"\"");
  HWND page = wait_for_page(interactive, 15000, Page::kFolder);
  ASSERT_NE(page, nullptr);
  press(page, IDOK);
  HWND in_use = wait_for_box(interactive, 30000, kSetupTitle.c_str());
  ASSERT_NE(in_use, nullptr);
  EXPECT_EQ(box_text(in_use), L"Library by Velmarrow in " + install_ +
                                  L" is in use by another program. Close it and click Retry.");
  EXPECT_EQ(box_buttons(in_use), (std::vector<int>{IDRETRY, IDCANCEL}));
  // The new files wait beside it while the user decides; it is untouched.
  EXPECT_TRUE(tree_of(install_) == installed);
  wait_for_exit(processes_.back(), 0);
  press(in_use, IDRETRY);
  EXPECT_EQ(close_completed_page(interactive), 0u);
  expect_installation(install_, 2);
}

// A file that cannot be written fails the installation, which leaves the one
// it would replace as it was. The fault: a folder where uninstall.exe, copied
// after the image, must go, made once the installer has begun to lay out the
// new files beside the installation. Should the installer win that race, the
// test tries again.
TEST_F(Lifecycle, FailedCopyPutsTheReplacedInstallationBack) {
  const std::wstring setup = setup_program(2);
  bool blocked = false;
  for (int attempt = 0; attempt < 3 && !blocked; ++attempt) {
    remove_footprint();
    ASSERT_EQ(run_setup(1, L"/S"), 0u);
    Started replacing = start(setup, L"\"" + setup + L"\" /S");
    ASSERT_NE(replacing.process, nullptr);
    const std::wstring staging = install_ + L".new";
    while (!path_exists(staging) && WaitForSingleObject(replacing.process, 0) == WAIT_TIMEOUT) {
    }
    blocked = CreateDirectoryW((staging + L"\\uninstall.exe").c_str(), nullptr) != 0;
    const DWORD code = wait_for_exit(replacing, 60000);
    if (blocked) {
      EXPECT_EQ(code, kExitFileNotWritten);
    }
  }
  ASSERT_TRUE(blocked) << "the installer copied uninstall.exe before the test could stop it";
  expect_installation(install_, 1);
}

// A folder of that name that holds no installation is not the installer's to
// replace: it is refused at once, before any wait, and stays as it is.
TEST_F(Lifecycle, FolderThatIsNoInstallationIsLeftAlone) {
  make_directories(install_);
  write_file(install_ + L"\\notes.txt", "the user's");
  EXPECT_EQ(run_setup(1, L"/S"), kExitForeignFolder);
  const std::wstring log = setup_log();
  EXPECT_NE(log.find(L"holds files that are not an installation"), std::wstring::npos) << log;
  EXPECT_EQ(log.find(L"Waiting"), std::wstring::npos) << log;
  EXPECT_EQ(tree_of(install_).size(), 1u);
  EXPECT_EQ(read_file(install_ + L"\\notes.txt"), "the user's");
  EXPECT_FALSE(user_key_exists(kKey));
  EXPECT_FALSE(path_exists(shortcut_));
}

// As a user runs it: the directory page offers the default folder, Cancel
// installs nothing, and a typed folder ends in Velmarrow as well.
TEST_F(Lifecycle, InteractiveSetupCancelsOrInstallsIntoTheTypedFolder) {
  const std::wstring setup = setup_program(1);
  Started cancelled = start(setup, L"\"" + setup + L"\"");
  HWND page = wait_for_page(cancelled, 15000, Page::kFolder);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(window_text(folder_box(page)), install_);
  press(page, IDCANCEL);
  EXPECT_EQ(wait_for_exit(cancelled, 15000), 1u);
  EXPECT_FALSE(path_exists(install_));
  EXPECT_FALSE(user_key_exists(kKey));
  EXPECT_FALSE(path_exists(shortcut_));

  Started installed = start(setup, L"\"" + setup + L"\"");
  page = wait_for_page(installed, 15000, Page::kFolder);
  ASSERT_NE(page, nullptr);
  SendMessageW(folder_box(page), WM_SETTEXT, 0, reinterpret_cast<LPARAM>((root_ + L"\\Typed Folder").c_str()));
  press(page, IDOK);
  EXPECT_EQ(close_completed_page(installed), 0u);
  expect_installation(root_ + L"\\Typed Folder\\Velmarrow", 1);
}

}  // namespace
