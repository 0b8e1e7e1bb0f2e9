// The Start Menu shortcut, written into a folder of the test's own. Wine
// accepts the taskbar identity and reports success, but writes no property
// store into the .lnk, so no test here can read the identity back: only that
// setting it succeeded.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <shobjidl.h>

#include <string>
#include <vector>

#include "setup_fixture.h"
#include "shortcut.h"

namespace {

struct LinkContents {
  std::wstring target;
  std::wstring working_directory;
  std::wstring icon_path;
  int icon_index = -1;
};

LinkContents read_link(const std::wstring& path) {
  LinkContents contents;
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  wchar_t text[MAX_PATH] = L"";
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link)))) {
    ADD_FAILURE() << "no shell link";
    return contents;
  }
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    EXPECT_EQ(file->Load(path.c_str(), STGM_READ), S_OK);
    file->Release();
  }
  if (SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH))) contents.target = text;
  if (SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH))) contents.working_directory = text;
  if (SUCCEEDED(link->GetIconLocation(text, MAX_PATH, &contents.icon_index))) contents.icon_path = text;
  link->Release();
  return contents;
}

std::vector<std::wstring> list_folder(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

class ShortcutTest : public testing::Test {
 protected:
  void SetUp() override {
    // First, so that TearDown never removes a tree from an empty path.
    root_ = setup_test::new_temp_folder();
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  }
  void TearDown() override {
    setup_test::remove_tree(root_);
    CoUninitialize();
  }
  std::wstring make_folder(const std::wstring& relative) {
    const std::wstring path = root_ + L"\\" + relative;
    setup_test::make_folders(path);
    return path;
  }
  std::wstring root_;
};

// Written twice, as an upgrade to a new folder does: the second replaces the
// first whole, leaves no temporary file, and is not hidden like one.
TEST_F(ShortcutTest, WritesTheLauncherItsFolderAndIconAndASecondWriteReplacesIt) {
  const std::wstring folder = make_folder(L"Start");
  const std::wstring shortcut = folder + L"\\Library by Velmarrow.lnk";
  struct Case {
    const wchar_t* install_directory;
    const wchar_t* icon_path;
    int icon_index;
  };
  const Case cases[] = {
      {L"C:\\Old\\Velmarrow", L"C:\\Old\\Velmarrow\\velmarrow.exe", 0},
      {L"D:\\New\\Velmarrow", L"D:\\New\\Velmarrow\\icons.dll", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.install_directory, c.install_directory + wcslen(c.install_directory)));
    const ShortcutResult result = write_shortcut(shortcut.c_str(), {c.install_directory, c.icon_path, c.icon_index});
    ASSERT_EQ(result.written, S_OK);
    EXPECT_EQ(result.identity, S_OK);
    const LinkContents contents = read_link(shortcut);
    EXPECT_EQ(contents.target, std::wstring(c.install_directory) + L"\\velmarrow.exe");
    EXPECT_EQ(contents.working_directory, c.install_directory);
    EXPECT_EQ(contents.icon_path, c.icon_path);
    EXPECT_EQ(contents.icon_index, c.icon_index);
    EXPECT_EQ(list_folder(folder), std::vector<std::wstring>{L"Library by Velmarrow.lnk"});
    EXPECT_EQ(GetFileAttributesW(shortcut.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  }
}

// What a kill between the save and the move leaves: a hidden temporary file.
// Windows refuses the shell's save over a hidden file; Wine does not, so here
// this shows only that the leftover neither stops the write nor stays.
TEST_F(ShortcutTest, ALeftoverOfAKillGivesWayToTheNextWrite) {
  const std::wstring folder = make_folder(L"Start");
  const std::wstring shortcut = folder + L"\\Library by Velmarrow.lnk";
  const std::wstring leftover = shortcut + L".tmp";
  HANDLE file = CreateFileW(leftover.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);

  const ShortcutResult result = write_shortcut(shortcut.c_str(), {L"C:\\X\\Velmarrow", L"", 0});
  ASSERT_EQ(result.written, S_OK);
  EXPECT_EQ(read_link(shortcut).target, L"C:\\X\\Velmarrow\\velmarrow.exe");
  EXPECT_EQ(read_link(shortcut).icon_path, L"") << "no icon given";
  EXPECT_EQ(list_folder(folder), std::vector<std::wstring>{L"Library by Velmarrow.lnk"});
}

TEST_F(ShortcutTest, FailsWithoutTheFolderAndLeavesNothing) {
  const std::wstring shortcut = root_ + L"\\Missing\\Library by Velmarrow.lnk";
  const ShortcutResult result = write_shortcut(shortcut.c_str(), {L"C:\\X\\Velmarrow", L"", 0});
  EXPECT_TRUE(FAILED(result.written));
  EXPECT_EQ(GetFileAttributesW((root_ + L"\\Missing").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The Start Menu of the user APPDATA names, here a folder of the test's own.
TEST_F(ShortcutTest, TheStartMenuShortcutLiesUnderAppData) {
  const std::wstring programs = make_folder(L"Roaming\\Microsoft\\Windows\\Start Menu\\Programs");
  wchar_t app_data[MAX_PATH] = L"";
  GetEnvironmentVariableW(L"APPDATA", app_data, MAX_PATH);
  SetEnvironmentVariableW(L"APPDATA", (root_ + L"\\Roaming").c_str());
  PathBuffer path;
  EXPECT_EQ(compose_start_menu_shortcut_path(path), S_OK);
  EXPECT_EQ(std::wstring(path), programs + L"\\Library by Velmarrow.lnk");

  const ShortcutResult result = write_start_menu_shortcut({L"C:\\X\\Velmarrow", L"", 0});
  EXPECT_EQ(result.written, S_OK);
  EXPECT_EQ(list_folder(programs), std::vector<std::wstring>{L"Library by Velmarrow.lnk"});

  // Unset, the shell's own folder stands in.
  SetEnvironmentVariableW(L"APPDATA", nullptr);
  EXPECT_EQ(compose_start_menu_shortcut_path(path), S_OK);
  EXPECT_NE(std::wstring(path).find(L"\\Microsoft\\Windows\\Start Menu\\Programs\\Library by Velmarrow.lnk"),
            std::wstring::npos);
  SetEnvironmentVariableW(L"APPDATA", std::wstring(300, L'x').c_str());
  EXPECT_EQ(compose_start_menu_shortcut_path(path), HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_STREQ(path, L"");
  SetEnvironmentVariableW(L"APPDATA", app_data);
}

}  // namespace
