// Setup as administrators and deployment tools run it: the switches as they
// write them, a log that says why, and no needless wait before a folder that
// Setup can tell at once what to do with.
#include <gtest/gtest.h>
#include <windows.h>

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

}  // namespace
