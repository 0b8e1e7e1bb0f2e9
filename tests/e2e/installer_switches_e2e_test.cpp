// Setup as administrators and deployment tools run it: the switches as they
// write them, a log that says why, and no needless wait before a folder that
// Setup can tell at once what to do with.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "installer_harness.h"

namespace {

using namespace e2e;

class InstallerSwitches : public InstallerTest {
 protected:
  // What forget_installation removes of an installation the fixture does not know.
  void forget_installation(const std::wstring& folder) {
    ASSERT_TRUE(inside_test_prefix(folder)) << folder;
    remove_tree(folder);
    DeleteFileW(shortcut_.c_str());
    delete_user_key(kKey);
  }

  // Every value of the registration key, as text.
  static std::map<std::wstring, std::wstring> registration() {
    std::map<std::wstring, std::wstring> values;
    for (const std::wstring& name : registered_value_names()) {
      const std::wstring text = registered_string(name.c_str());
      values[name] = text != L"<missing>" ? text : std::to_wstring(registered_number(name.c_str()));
    }
    return values;
  }

  // What a /NOCLOSE run that found the application running must leave: the
  // application running, version 1 whole with the user's files, the same
  // registration, and the log saying why.
  void expect_left_as_it_was(const Started& application, const std::map<std::wstring, std::wstring>& registered) {
    EXPECT_TRUE(process_running(application.pid)) << "the application was ended";
    EXPECT_NE(setup_log().find(L"/NOCLOSE left it running"), std::wstring::npos) << setup_log();
    EXPECT_EQ(registration(), registered);
    expect_and_take_users_files(install_);
    expect_installation(install_, 1);
    put_users_files(install_);
  }
};

// A folder given is used, quoted or not, and never replaced by another one.
TEST_F(InstallerSwitches, AQuotedFolderIsUsed) {
  const std::wstring folder = root_ + L"\\Deployed Apps";
  for (const std::wstring& arguments :
       {L"/S \"/D=" + folder + L"\"", L"/S /D=\"" + folder + L"\"", L"\"/D=" + folder + L"\" /S"}) {
    SCOPED_TRACE(testing::Message() << "arguments: " << arguments);
    ASSERT_EQ(run_setup(2, arguments), 0u);
    EXPECT_FALSE(path_exists(install_)) << "installed into the default folder";
    expect_installation(folder + L"\\Velmarrow", 2);
    forget_installation(folder);
  }
}

// /S, /s and /silent alike install without a page; a wizard would wait for
// the user, and the run would not end.
TEST_F(InstallerSwitches, EverySilentSwitchInstallsWithoutAPage) {
  for (const wchar_t* silent : {L"/S", L"/s", L"/silent", L"/SILENT"}) {
    SCOPED_TRACE(testing::Message() << "switch: " << silent);
    remove_footprint();
    Started setup = start_setup(2, silent);
    EXPECT_EQ(wait_for_page(setup, 3000, Page::kFolder), nullptr) << "a page came";
    EXPECT_EQ(wait_for_exit(setup, 60000), 0u);
    expect_installation(install_, 2);
  }
}

// /? shows the usage; silent, there is nobody to show it to: the exit code
// says that the switch cannot be acted on. Nothing is installed either way.
TEST_F(InstallerSwitches, UsageIsShownOrRefusedWhenSilent) {
  Started asked = start_setup(2, L"/?");
  HWND usage = wait_for_box(asked, 15000, kSetupTitle.c_str());
  ASSERT_NE(usage, nullptr);
  EXPECT_NE(box_text(usage).find(L"/LOG=<file>"), std::wstring::npos) << box_text(usage);
  EXPECT_NE(box_text(usage).find(L"/D=<folder>"), std::wstring::npos) << box_text(usage);
  EXPECT_NE(box_text(usage).find(L"/NOCLOSE"), std::wstring::npos) << box_text(usage);
  press(usage, IDOK);
  EXPECT_EQ(wait_for_exit(asked, 15000), 0u);

  EXPECT_EQ(run_setup(2, L"/S /?"), static_cast<DWORD>(kExitInvalidParameter));
  EXPECT_NE(setup_log().find(L"/? asks for the usage"), std::wstring::npos) << setup_log();
  EXPECT_FALSE(path_exists(install_));
  EXPECT_FALSE(user_key_exists(kKey));
}

// The log goes where /LOG= says, as winget passes it (quoted, a blank in the
// path), and says what was done and how Setup ended.
TEST_F(InstallerSwitches, LogGoesWhereAskedAndSaysWhatWasDone) {
  ASSERT_EQ(run_setup(1, L"/S"), 0u);
  write_file(install_ + L"\\My Export.csv", "the user's");
  make_directories(root_ + L"\\Log Folder");
  const std::wstring log = root_ + L"\\Log Folder\\setup.log";
  ASSERT_EQ(run_setup(2, L"/S /LOG=\"" + log + L"\" /D=" + install_), 0u);
  const std::wstring text = setup_log(log);
  for (const std::wstring& says : std::vector<std::wstring>{
           L"Library by Velmarrow Setup " VELMARROW_VERSION, L"Installing over the installation in " + install_,
        L"Kept the user's file My Export.csv", L"Kept 1 file(s) of the user's.", L"(exit code 0)"}) {
    EXPECT_NE(text.find(says), std::wstring::npos) << "no \"" << says << "\" in:\n" << text;
  }
}

// A folder of someone else's files is refused on the folder page, at once,
// and the page stays for another choice.
TEST_F(InstallerSwitches, SomeoneElsesFolderIsRefusedOnTheFolderPage) {
  const std::wstring foreign = root_ + L"\\Foreign\\Velmarrow";
  make_directories(foreign);
  write_file(foreign + L"\\Thesis.docx", "someone else's");
  Started setup = start_setup(2, L"/D=" + foreign);
  HWND page = wait_for_page(setup, 15000, Page::kFolder);
  ASSERT_NE(page, nullptr);
  press(page, IDOK);
  HWND refusal = wait_for_box(setup, 15000, kSetupTitle.c_str());
  ASSERT_NE(refusal, nullptr);
  EXPECT_NE(box_text(refusal).find(L"holds files that are not an installation"), std::wstring::npos)
      << box_text(refusal);
  press(refusal, IDOK);
  EXPECT_NE(wait_for_page(setup, 15000, Page::kFolder), nullptr) << "the folder page did not stay";
  wait_for_exit(setup, 0);
  EXPECT_EQ(read_file(foreign + L"\\Thesis.docx"), "someone else's");
  EXPECT_EQ(tree_of(foreign).size(), 1u);
}

// An installation left unregistered (an uninstall killed after it deleted the
// registration, before it removed the folder) is no removal under way: it is
// upgraded at once, its user's files kept.
TEST_F(InstallerSwitches, AnUnregisteredInstallationIsUpgradedAtOnce) {
  ASSERT_EQ(run_setup(1, L"/S"), 0u);
  write_file(install_ + L"\\My Export.csv", "the user's");
  delete_user_key(kKey);
  ASSERT_EQ(run_setup(2, L"/S"), 0u);
  EXPECT_EQ(setup_log().find(L"Waiting"), std::wstring::npos) << setup_log();
  EXPECT_EQ(read_file(install_ + L"\\My Export.csv"), "the user's");
  DeleteFileW((install_ + L"\\My Export.csv").c_str());
  expect_installation(install_, 2);
}

// /NOCLOSE, as an updater runs Setup over the installation: while the
// application runs, Setup ends nothing and changes nothing, and says so with
// the in-use exit code; once the user has closed it, the same command installs.
TEST_F(InstallerSwitches, NoCloseLeavesTheRunningApplicationAndInstallsOnceItIsClosed) {
  ASSERT_EQ(run_setup(1, L"/S"), 0u);
  put_users_files(install_);
  Started application = start_application();
  ASSERT_TRUE(process_running(application.pid));
  const auto registered = registration();

  ASSERT_EQ(run_setup(2, L"/S /NOCLOSE"), static_cast<DWORD>(kExitInstallationInUse));
  expect_left_as_it_was(application, registered);

  ASSERT_TRUE(TerminateProcess(application.process, 0));
  ASSERT_EQ(WaitForSingleObject(application.process, 15000), WAIT_OBJECT_0);
  ASSERT_EQ(run_setup(2, L"/S /NOCLOSE"), 0u);
  expect_and_take_users_files(install_);
  expect_installation(install_, 2);
}

// Without /S, /NOCLOSE stops the same way, with no box asking to end the
// application: a box would wait for the user, and the run would not end.
TEST_F(InstallerSwitches, NoCloseAsksNothingInTheWizard) {
  ASSERT_EQ(run_setup(1, L"/S"), 0u);
  put_users_files(install_);
  const Started application = start_application();
  ASSERT_TRUE(process_running(application.pid));
  const auto registered = registration();

  Started setup = start_setup(2, L"/noclose");
  HWND page = page_of(setup, Page::kFolder);
  ASSERT_NE(page, nullptr);
  press(page, IDOK);
  EXPECT_EQ(wait_for_exit(setup, 30000), static_cast<DWORD>(kExitInstallationInUse));
  expect_left_as_it_was(application, registered);
}

// An update check downloads in the background from the installation's own
// folder; a Setup the user runs meanwhile ends it rather than stop on a
// folder it holds, whatever the switches: the check resumes at the next start.
// Windows refuses to move a folder a running program lies in; Wine moves it,
// so here the check would merely go on running from the set-aside folder.
TEST_F(InstallerSwitches, AnUpdateCheckRunningFromTheFolderIsEndedAndTheInstallGoesOn) {
  ASSERT_EQ(run_setup(1, L"/S"), 0u);
  put_users_files(install_);
  const std::wstring check = install_ + L"\\velmarrow-update.exe";
  ASSERT_TRUE(copy_program(L"standin.exe", check));
  tell_standin({L"", L"", L"", L"120000", L""});
  Started running = start(check, L"\"" + check + L"\"");
  tell_standin({});
  keep(running);
  ASSERT_TRUE(process_running(running.pid));

  ASSERT_EQ(run_setup(2, L"/S /NOCLOSE"), 0u) << setup_log();
  EXPECT_EQ(WaitForSingleObject(running.process, 15000), WAIT_OBJECT_0) << "the check still runs";
  EXPECT_NE(setup_log().find(L"Ended the update check"), std::wstring::npos) << setup_log();
  expect_and_take_users_files(install_);
  // These installers carry no updater: the stand-in is a file they did not
  // bring, and is kept as the user's.
  EXPECT_TRUE(DeleteFileW(check.c_str()));
  expect_installation(install_, 2);
}

}  // namespace
