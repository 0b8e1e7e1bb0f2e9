// The file-system steps of a swap, on the prefix's own drive.
#include <gtest/gtest.h>

#include "installation_tree.h"
#include "setup_fixture.h"
#include "tree_walk.h"

namespace {

using setup_test::exists;
using setup_test::make_folder_link;
using setup_test::put_file;
using setup_test::tree_of;
using Tree = std::map<std::wstring, std::string>;

const Tree kInstallation = {
    {L"velmarrow.exe", "launcher"},
    {L"uninstall.exe", "uninstaller"},
    {L"velmarrow-files.txt", "the list"},
    {L"lib\\app.jar", "app"},
    {L"runtime\\bin\\javaw.exe", "java"},
    {L"runtime\\lib\\modules", "modules"},
    {L"resources\\read-only.png", "read-only"},
    {L"My Export.csv", "the user's"},
};

class InstallationTree : public testing::Test {
 protected:
  void SetUp() override {
    root_ = setup_test::new_temp_folder();
    folder_ = root_ + L"\\Velmarrow.old";
  }
  void TearDown() override { setup_test::remove_tree(root_); }

  void lay_out_installation() {
    for (const auto& file : kInstallation) put_file(folder_ + L"\\" + file.first, file.second);
    ASSERT_TRUE(CreateDirectoryW((folder_ + L"\\resources\\empty").c_str(), nullptr));
    ASSERT_TRUE(SetFileAttributesW((folder_ + L"\\resources\\read-only.png").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(SetFileAttributesW((folder_ + L"\\resources\\empty").c_str(), FILE_ATTRIBUTE_READONLY));
  }

  // Opened as a scanner may open a file: sharing neither writing nor deletion.
  HANDLE hold(const std::wstring& relative_path) {
    return CreateFileW((folder_ + L"\\" + relative_path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  }

  std::wstring root_;
  std::wstring folder_;
  PathFailure failure_ = {};
};

TEST_F(InstallationTree, DeletesAWholeInstallation) {
  lay_out_installation();
  EXPECT_TRUE(delete_installation_tree(folder_.c_str(), failure_)) << failure_.error;
  EXPECT_FALSE(exists(folder_));
  EXPECT_TRUE(delete_installation_tree(folder_.c_str(), failure_)) << "what is not there is gone";
}

// Cut short by a file a program holds, the deletion leaves a folder without
// velmarrow.exe, never taken for whole, and with its list, so that the
// user's files in it can still be told apart.
TEST_F(InstallationTree, AHeldFileLeavesTheListAndNeverTheLauncher) {
  lay_out_installation();
  HANDLE held = hold(L"runtime\\lib\\modules");
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(delete_installation_tree(folder_.c_str(), failure_));
  EXPECT_EQ(std::wstring(failure_.path), folder_ + L"\\runtime\\lib\\modules");
  EXPECT_EQ(failure_.error, static_cast<unsigned long>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(tree_of(folder_), (Tree{{L"runtime\\lib\\modules", "modules"}, {L"velmarrow-files.txt", "the list"}}));
  CloseHandle(held);

  EXPECT_TRUE(delete_installation_tree(folder_.c_str(), failure_)) << failure_.error;
  EXPECT_FALSE(exists(folder_));
}

// The application still running from it: the installation stays whole.
TEST_F(InstallationTree, AHeldLauncherStopsTheDeletionBeforeAnythingGoes) {
  lay_out_installation();
  const Tree before = tree_of(folder_);
  HANDLE held = hold(L"velmarrow.exe");
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(delete_installation_tree(folder_.c_str(), failure_));
  EXPECT_EQ(std::wstring(failure_.path), folder_ + L"\\velmarrow.exe");
  EXPECT_EQ(tree_of(folder_), before);
  CloseHandle(held);
}

// A link inside is removed as a link: what it leads to stays.
TEST_F(InstallationTree, ALinkIsRemovedAndNeverEntered) {
  lay_out_installation();
  const std::wstring outside = root_ + L"\\outside";
  put_file(outside + L"\\someone else's.txt", "not the installation's");
  if (!make_folder_link(folder_ + L"\\lib\\linked", outside)) {
    GTEST_SKIP() << "this system makes no link to a folder (Wine 8 makes none)";
  }
  EXPECT_TRUE(delete_installation_tree(folder_.c_str(), failure_)) << failure_.error;
  EXPECT_FALSE(exists(folder_));
  EXPECT_EQ(tree_of(outside), (Tree{{L"someone else's.txt", "not the installation's"}}));
}

// The folder itself a link, made by the user to the installation's real
// place elsewhere: the link goes, what it leads to stays.
TEST_F(InstallationTree, AFolderThatIsALinkLosesOnlyTheLink) {
  const std::wstring elsewhere = root_ + L"\\elsewhere";
  put_file(elsewhere + L"\\velmarrow.exe", "the launcher");
  put_file(elsewhere + L"\\My Export.csv", "the user's");
  const std::wstring link = root_ + L"\\Linked";
  if (!make_folder_link(link, elsewhere)) {
    GTEST_SKIP() << "this system makes no link to a folder (Wine 8 makes none)";
  }
  EXPECT_TRUE(delete_installation_tree(link.c_str(), failure_)) << failure_.error;
  EXPECT_FALSE(exists(link));
  EXPECT_EQ(tree_of(elsewhere),
            (Tree{{L"My Export.csv", "the user's"}, {L"velmarrow.exe", "the launcher"}}));
}

struct HeldFolder {
  HANDLE handle;
  DWORD release_after_ms;
};

DWORD WINAPI release_later(void* context) {
  HeldFolder& held = *static_cast<HeldFolder*>(context);
  Sleep(held.release_after_ms);
  CloseHandle(held.handle);
  return 0;
}

// A program holds the folder a moment (a command prompt open in it, a
// scanner, a process that has just ended): the rename goes through once it
// lets go; one held longer than the wait, or one that no wait can change,
// fails with the last error. Wine, as Linux, renames a folder while a file
// in it is open, so the test holds the folder itself.
TEST_F(InstallationTree, RenameWaitsForAHeldFolderToBeLetGo) {
  lay_out_installation();
  const std::wstring target = root_ + L"\\Velmarrow";
  unsigned long error = 0;

  HANDLE held = CreateFileW(folder_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(rename_folder_with_retry(folder_.c_str(), target.c_str(), 600, error));
  EXPECT_TRUE(is_passing_rename_error(error)) << error;
  EXPECT_TRUE(exists(folder_ + L"\\velmarrow.exe"));

  HeldFolder later = {held, 700};
  HANDLE releaser = CreateThread(nullptr, 0, release_later, &later, 0, nullptr);
  ASSERT_NE(releaser, nullptr);
  EXPECT_TRUE(rename_folder_with_retry(folder_.c_str(), target.c_str(), 20000, error)) << error;
  EXPECT_EQ(error, 0u);
  WaitForSingleObject(releaser, INFINITE);
  CloseHandle(releaser);
  EXPECT_TRUE(exists(target + L"\\velmarrow.exe"));
  EXPECT_FALSE(exists(folder_));

  const ULONGLONG started = GetTickCount64();
  EXPECT_FALSE(rename_folder_with_retry(folder_.c_str(), target.c_str(), 60000, error));
  EXPECT_EQ(error, static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
  EXPECT_LT(GetTickCount64() - started, 30000u) << "a missing folder is not waited for";
}

// Wine makes no links, so the walk's judgement of what it lists is shown
// here on entries as Windows lists them.
TEST(TreeWalk, OnlyLinksAreLeftUnentered) {
  struct Case {
    const char* name;
    DWORD attributes;
    DWORD tag;
    bool link;
  };
  const Case cases[] = {
      {"a junction", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_MOUNT_POINT, true},
      {"a link to a folder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK, true},
      {"a link to a file", FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK, true},
      {"a deduplicated file", FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_DEDUP, false},
      {"a file kept in the cloud", FILE_ATTRIBUTE_REPARSE_POINT, 0x9000001A, false},
      {"a folder", FILE_ATTRIBUTE_DIRECTORY, 0, false},
      {"a folder with a stale tag", FILE_ATTRIBUTE_DIRECTORY, IO_REPARSE_TAG_MOUNT_POINT, false},
      {"a file", FILE_ATTRIBUTE_ARCHIVE, 0, false},
  };
  for (const Case& c : cases) {
    WIN32_FIND_DATAW entry = {};
    entry.dwFileAttributes = c.attributes;
    entry.dwReserved0 = c.tag;
    EXPECT_EQ(is_link_entry(entry), c.link) << c.name;
  }
}

TEST(RenameErrors, OnlyWhatAHolderCausesIsWaitedFor) {
  for (unsigned long error : {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION}) {
    EXPECT_TRUE(is_passing_rename_error(error)) << error;
  }
  for (unsigned long error : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ALREADY_EXISTS, ERROR_FILE_EXISTS,
                              ERROR_NOT_SAME_DEVICE, ERROR_INVALID_NAME, ERROR_FILENAME_EXCED_RANGE}) {
    EXPECT_FALSE(is_passing_rename_error(error)) << error;
  }
}

TEST_F(InstallationTree, WaitsUntilAFolderIsGoneOrTheTimeIsUp) {
  EXPECT_TRUE(wait_until_gone(folder_.c_str(), 0));
  lay_out_installation();
  EXPECT_FALSE(wait_until_gone(folder_.c_str(), 300));
  HANDLE remover = CreateThread(
      nullptr, 0,
      [](void* folder) -> DWORD {
        Sleep(300);
        PathFailure ignored = {};
        delete_installation_tree(static_cast<std::wstring*>(folder)->c_str(), ignored);
        return 0;
      },
      &folder_, 0, nullptr);
  ASSERT_NE(remover, nullptr);
  EXPECT_TRUE(wait_until_gone(folder_.c_str(), 20000));
  WaitForSingleObject(remover, INFINITE);
  CloseHandle(remover);
}

// Flushing changes nothing a later run compares: contents, last-write times,
// a read-only attribute.
TEST_F(InstallationTree, FlushesEveryFileAndChangesNothingOfThem) {
  lay_out_installation();
  const std::wstring read_only = folder_ + L"\\resources\\read-only.png";
  WIN32_FILE_ATTRIBUTE_DATA before = {};
  ASSERT_TRUE(GetFileAttributesExW(read_only.c_str(), GetFileExInfoStandard, &before));
  const Tree tree = tree_of(folder_);

  EXPECT_TRUE(flush_tree(folder_.c_str(), failure_)) << failure_.error;
  WIN32_FILE_ATTRIBUTE_DATA after = {};
  ASSERT_TRUE(GetFileAttributesExW(read_only.c_str(), GetFileExInfoStandard, &after));
  EXPECT_EQ(after.dwFileAttributes, before.dwFileAttributes);
  EXPECT_EQ(CompareFileTime(&after.ftLastWriteTime, &before.ftLastWriteTime), 0);
  EXPECT_EQ(tree_of(folder_), tree);

  HANDLE held = hold(L"lib\\app.jar");
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(flush_tree(folder_.c_str(), failure_));
  EXPECT_EQ(std::wstring(failure_.path), folder_ + L"\\lib\\app.jar");
  EXPECT_EQ(failure_.error, static_cast<unsigned long>(ERROR_SHARING_VIOLATION));
  CloseHandle(held);
}

}  // namespace
