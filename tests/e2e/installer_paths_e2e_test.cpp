// The folders the real installer refuses, and the spellings it normalises.
// A folder the programs cannot use (one that cmd would expand, one too long
// for the launcher or for the deepest file, one inside or around the
// installation it would replace, one on a full or missing drive) is refused
// before anything changes: silent runs exit 2, the directory page says which
// rule and lets the user choose again. NSIS itself would silently drop a /D=
// it finds invalid and install into the default folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "installer_harness.h"

namespace {

using namespace e2e;

// The longest folder that the images of the tests fit in: 237 characters
// for the launcher, and every file under 260 characters inside
// <folder>.new, 4 characters longer, where an upgrade lays the files out.
size_t longest_usable_folder() {
  size_t longest = kStartLog.size();
  for (const auto& entry : expected_installation(2)) {
    std::wstring name = entry.first;
    if (!name.empty() && name.back() == L'\\') name.pop_back();
    longest = std::max(longest, name.size());
  }
  return std::min<size_t>(237, 259 - 5 - longest);
}

// base\<padding>\Velmarrow, exactly length characters long.
std::wstring folder_of_length(const std::wstring& base, size_t length) {
  const size_t padding = length - base.size() - 1 - std::wstring(L"\\Velmarrow").size();
  return base + L"\\" + std::wstring(padding, L'p') + L"\\Velmarrow";
}

std::wstring with_forward_slashes(std::wstring path) {
  std::replace(path.begin(), path.end(), L'\\', L'/');
  return path;
}

std::wstring upper_case(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(towupper(c));
  return text;
}

struct Refused {
  const char* rule;
  std::wstring typed;
  // A phrase of the message that names the rule.
  std::wstring says;
};

class InstallerPaths : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    registered_ = root_ + L"\\Outer\\Velmarrow\\Velmarrow";
  }

  // One row for each rule; the registered installation is in registered_.
  std::vector<Refused> refused_folders() {
    const size_t longest = longest_usable_folder();
    const std::wstring at_most = L"in a folder of at most " + std::to_wstring(longest) + L" characters";
    write_file(root_ + L"\\a file", "not a folder");
    return {
        {"cmd would expand the %", root_ + L"\\100%\\Velmarrow", L"holds a %"},
        {"\\\\?\\ spelling", L"\\\\?\\" + root_ + L"\\Apps", L"spelt with \\\\?\\"},
        {"relative", L"Relative\\Apps", L"is not a full path"},
        {"relative to a drive's current folder", L"C:Apps", L"is not a full path"},
        {"relative to the current drive", L"\\Apps", L"is not a full path"},
        {"a character Windows does not allow", root_ + L"\\a|b", L"does not allow"},
        // One limit, whichever of the two is shorter.
        {"too long for the launcher", folder_of_length(root_, 238), at_most},
        {"too long for the deepest file", folder_of_length(root_, longest + 1), at_most},
        {"inside the registered installation", upper_case(registered_) + L"\\Sub", L"lies inside the installation"},
        {"around the registered installation", root_ + L"\\Outer", L"holds the installation"},
        {"on a drive that is not there", L"K:\\Apps", L"cannot be found"},
        {"below a file", root_ + L"\\a file\\Apps", L"is a file"},
    };
  }

  // What a test that installed elsewhere than the fixture knows leaves.
  void forget_installation(const std::wstring& folder) {
    ASSERT_TRUE(inside_test_prefix(folder)) << folder;
    remove_tree(folder);
    DeleteFileW(shortcut_.c_str());
    delete_user_key(kKey);
  }

  std::wstring registered_;
};

TEST_F(InstallerPaths, SilentRunRefusesEachUnusableFolderAndChangesNothing) {
  ASSERT_EQ(run_setup(1, L"/S /D=" + registered_), 0u);
  const std::vector<Refused> rows = refused_folders();
  const auto before = tree_of(root_);
  for (const Refused& row : rows) {
    SCOPED_TRACE(testing::Message() << row.rule << ": /D=" << row.typed);
    EXPECT_EQ(run_setup(2, L"/S /D=" + row.typed), kExitFolderRefused);
    EXPECT_NE(setup_log().find(row.says), std::wstring::npos) << setup_log();
    expect_same_tree(tree_of(root_), before);
    expect_installation(registered_, 1);
    EXPECT_FALSE(path_exists(install_)) << "fell back to the default folder";
  }
  EXPECT_FALSE(path_exists(L"Relative"));
}

TEST_F(InstallerPaths, DirectoryPageSaysWhichRuleAndLetsTheUserChooseAgain) {
  ASSERT_EQ(run_setup(1, L"/S /D=" + registered_), 0u);
  std::vector<Refused> rows = refused_folders();
  const std::wstring small_drive = environment_variable(L"VELMARROW_SMALL_DRIVE");
  if (!small_drive.empty()) rows.push_back({"on a full drive", small_drive + L"\\Apps", L"MB free"});

  // Ended at the end of the test, whatever happened.
  processes_.push_back(start_setup(2, L""));
  Started& interactive = processes_.back();
  HWND page = wait_for_page(interactive, 15000, Page::kFolder);
  ASSERT_NE(page, nullptr);
  for (const Refused& row : rows) {
    SCOPED_TRACE(testing::Message() << row.rule << ": " << row.typed);
    SendMessageW(folder_box(page), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(row.typed.c_str()));
    press(page, IDOK);
    HWND refusal = wait_for_box(interactive, 15000, kSetupTitle.c_str());
    ASSERT_NE(refusal, nullptr);
    const std::wstring text = box_text(refusal);
    EXPECT_NE(text.find(row.says), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"Choose"), std::wstring::npos) << text;
    press(refusal, IDOK);
    while (IsWindow(refusal) && WaitForSingleObject(interactive.process, 10) == WAIT_TIMEOUT) {
    }
    EXPECT_TRUE(shows_page(page, Page::kFolder));
  }
  expect_installation(registered_, 1);

  // The same folder spelt otherwise is the registered installation: upgraded.
  const std::wstring respelt = with_forward_slashes(registered_) + L". ";
  SendMessageW(folder_box(page), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(respelt.c_str()));
  press(page, IDOK);
  EXPECT_EQ(close_completed_page(interactive), 0u);
  expect_installation(registered_, 2);
}

// Spellings Windows itself resolves install where Windows would put them,
// the drive root and the longest usable folder included. Dots and blanks end
// only the last name here: Windows drops them from the last name alone, so
// an earlier name ending in one is refused, while Wine drops them from every
// name and installs. Shares (\\server\share) cannot be shown under Wine.
TEST_F(InstallerPaths, NormalisedSpellingsInstallAtTheNormalisedFolder) {
  const std::wstring root_drive = environment_variable(L"VELMARROW_ROOT_DRIVE");
  ASSERT_FALSE(root_drive.empty()) << "run by tests/with-test-drives.sh";
  const std::wstring longest = folder_of_length(root_, longest_usable_folder());
  struct Accepted {
    std::wstring typed;
    std::wstring installed;
  };
  const Accepted rows[] = {
      {with_forward_slashes(root_) + L"/Mixed/Skipped/../Velmarrow. .", root_ + L"\\Mixed\\Velmarrow"},
      {root_drive + L"\\", root_drive + L"\\Velmarrow"},
      {longest, longest},
  };
  for (const Accepted& row : rows) {
    SCOPED_TRACE(testing::Message() << "/D=" << row.typed);
    ASSERT_EQ(run_setup(2, L"/S /D=" + row.typed), 0u);
    expect_installation(row.installed, 2);
    forget_installation(row.installed);
  }
}

// The drive must hold the new files while the installation they replace is
// still there; on a full one nothing is started.
TEST_F(InstallerPaths, FullDriveIsRefusedBeforeAnyChange) {
  const std::wstring small_drive = environment_variable(L"VELMARROW_SMALL_DRIVE");
  if (small_drive.empty()) GTEST_SKIP() << "mounting the small drive needs root (tests/with-test-drives.sh)";
  ASSERT_EQ(run_setup(1, L"/S /D=" + registered_), 0u);
  EXPECT_EQ(run_setup(2, L"/S /D=" + small_drive + L"\\Apps"), kExitDiskFull);
  EXPECT_TRUE(tree_of(small_drive + L"\\").empty());
  expect_installation(registered_, 1);
}

}  // namespace
