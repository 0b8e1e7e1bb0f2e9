// The user's files carried from an installation into the new files beside
// it, on the prefix's own drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "carry.h"
#include "setup_fixture.h"

namespace {

using setup_test::exists;
using setup_test::make_folder_link;
using setup_test::put_file;
using setup_test::tree_of;
using Tree = std::map<std::wstring, std::string>;
using Reports = std::vector<std::pair<std::wstring, std::wstring>>;

// What version 1 brought; its list names these and itself.
const Tree kVersion1 = {
    {L"velmarrow.exe", "launcher 1"},        {L"uninstall.exe", "uninstaller 1"},
    {L"native.dll", "native 1"},             {L"lib\\app.jar", "app 1"},
    {L"lib\\retired.jar", "retired 1"},      {L"runtime\\bin\\javaw.exe", "java 1"},
    {L"resources\\Icon.png", "icon 1"},      {L"resources\\retired.png", "retired icon 1"},
};
// What version 2 brings, laid out before the user's files are carried:
// everything but velmarrow.exe, which its list names all the same.
const Tree kVersion2 = {
    {L"uninstall.exe", "uninstaller 2"},     {L"native.dll", "native 2"},
    {L"lib\\app.jar", "app 2"},              {L"lib\\tools.jar", "tools 2"},
    {L"runtime\\bin\\javaw.exe", "java 2"},  {L"resources\\icon.png", "icon 2"},
    {L"docs\\manual.txt", "manual 2"},       {L"readme.txt", "readme 2"},
};
// The user's files in the installation of version 1, and what became of
// one whose letter case someone changed.
const Tree kUsersFiles = {
    {L"My Export.csv", "exported"},
    {L"velmarrow-start.log", "the last start"},
    {L"resources\\themes\\dark.theme", "saved by the application"},
    {L"lib\\plugin.jar", "a plug-in of the user's"},
    {L"lib\\tools.jar", "the user's, where version 2 brings one"},
    {L"docs", "the user's file, where version 2 brings a folder"},
    {L"readme.txt", "the user's readme"},
};

std::vector<std::wstring> names_of(const Tree& files) {
  std::vector<std::wstring> names;
  for (const auto& file : files) names.push_back(file.first);
  return names;
}

void record_report(const wchar_t* relative_path, const wchar_t* carried_as, void* context) {
  static_cast<Reports*>(context)->emplace_back(relative_path, carried_as);
}

class Carry : public testing::Test {
 protected:
  void SetUp() override {
    root_ = setup_test::new_temp_folder();
    old_ = root_ + L"\\Velmarrow";
    new_ = root_ + L"\\Velmarrow.new";
  }
  void TearDown() override { setup_test::remove_tree(root_); }

  void lay_out(const std::wstring& folder, const Tree& files) {
    for (const auto& file : files) put_file(folder + L"\\" + file.first, file.second);
  }

  // Version 1 installed, with or without its list, and the user's files in
  // it; version 2 laid out beside it, with its list read as the run reads it.
  void lay_out_upgrade(bool with_old_list) {
    // One file renamed by someone after the installation, its letter case
    // changed: the list keeps the name it had.
    Tree installed = kVersion1;
    installed[L"resources\\ICON.PNG"] = installed.at(L"resources\\Icon.png");
    installed.erase(L"resources\\Icon.png");
    lay_out(old_, installed);
    if (with_old_list) {
      std::vector<std::wstring> names = names_of(kVersion1);
      names.push_back(L"velmarrow-files.txt");
      put_file(old_ + L"\\velmarrow-files.txt", setup_test::list_file_bytes(names));
    }
    lay_out(old_, kUsersFiles);
    ASSERT_TRUE(CreateDirectoryW((old_ + L"\\empty").c_str(), nullptr));

    lay_out(new_, kVersion2);
    std::vector<std::wstring> names = names_of(kVersion2);
    names.push_back(L"velmarrow.exe");
    names.push_back(L"velmarrow-files.txt");
    new_list_bytes_ = setup_test::list_file_bytes(names);
    put_file(new_ + L"\\velmarrow-files.txt", new_list_bytes_);
    new_list_ = setup_test::index_bytes(new_list_bytes_);
    ASSERT_TRUE(new_list_.indexed);
  }

  bool carry(CarryMode mode) {
    reports_.clear();
    return carry_users_files(old_.c_str(), new_.c_str(), new_list_.list, mode, record_report, &reports_, outcome_);
  }

  Tree new_files_and(const Tree& carried) {
    Tree expected = kVersion2;
    expected[L"velmarrow-files.txt"] = new_list_bytes_;
    for (const auto& file : carried) expected.insert(file);
    return expected;
  }

  std::wstring root_;
  std::wstring old_;
  std::wstring new_;
  std::string new_list_bytes_;
  setup_test::OwnedList new_list_;
  Reports reports_;
  CarryOutcome outcome_ = {};
};

TEST_F(Carry, CarriesEveryFileOfTheUsersBesideANameTheNewVersionTakes) {
  struct Case {
    const char* name;
    bool with_old_list;
    Reports carried;
  };
  const Case cases[] = {
      {"the old installation's list names its files", true,
       {{L"My Export.csv", L"My Export.csv"},
        {L"docs", L"docs.yours"},
        {L"lib\\plugin.jar", L"lib\\plugin.jar"},
        {L"lib\\tools.jar", L"lib\\tools.jar.yours"},
        {L"readme.txt", L"readme.txt.yours"},
        {L"resources\\themes\\dark.theme", L"resources\\themes\\dark.theme"},
        {L"velmarrow-start.log", L"velmarrow-start.log"}}},
      // All of lib\ is taken as the installation's, so are the files the
      // new version brings, whatever their case; a resource that only the
      // old version had is carried.
      {"the previous installer wrote no list", false,
       {{L"My Export.csv", L"My Export.csv"},
        {L"docs", L"docs.yours"},
        {L"resources\\retired.png", L"resources\\retired.png"},
        {L"resources\\themes\\dark.theme", L"resources\\themes\\dark.theme"},
        {L"velmarrow-start.log", L"velmarrow-start.log"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setup_test::remove_tree(old_);
    setup_test::remove_tree(new_);
    lay_out_upgrade(c.with_old_list);
    const Tree old_before = tree_of(old_);

    ASSERT_TRUE(carry(CarryMode::kIntoNewFiles)) << outcome_.error;
    EXPECT_EQ(outcome_.carried, c.carried.size());
    std::sort(reports_.begin(), reports_.end());
    EXPECT_EQ(reports_, c.carried);
    Tree carried;
    for (const auto& report : c.carried) carried[report.second] = old_before.at(report.first);
    EXPECT_EQ(tree_of(new_), new_files_and(carried));
    EXPECT_EQ(tree_of(old_), old_before);
  }
}

// A move cut short after the carry is finished by the next run: what is
// already there (at its name, or beside a taken one) stays as it is, and
// what the user wrote since goes in, beside the earlier copy if need be.
TEST_F(Carry, FinishingAMoveCarriesOnlyWhatIsNewSince) {
  lay_out_upgrade(true);
  ASSERT_TRUE(carry(CarryMode::kIntoNewFiles)) << outcome_.error;
  const Tree carried_before = tree_of(new_);

  put_file(old_ + L"\\later.txt", "written after the carry");
  put_file(old_ + L"\\My Export.csv", "exported once more");
  ASSERT_TRUE(carry(CarryMode::kFinishMove)) << outcome_.error;
  EXPECT_EQ(outcome_.carried, 2u);
  std::sort(reports_.begin(), reports_.end());
  EXPECT_EQ(reports_, (Reports{{L"My Export.csv", L"My Export.csv.yours"}, {L"later.txt", L"later.txt"}}));
  Tree expected = carried_before;
  expected[L"later.txt"] = "written after the carry";
  expected[L"My Export.csv.yours"] = "exported once more";
  EXPECT_EQ(tree_of(new_), expected);

  ASSERT_TRUE(carry(CarryMode::kFinishMove)) << outcome_.error;
  EXPECT_EQ(outcome_.carried, 0u);
  EXPECT_EQ(tree_of(new_), expected);
}

// A file that cannot be copied, or a list that cannot be read, fails the
// carry and is named.
TEST_F(Carry, AFileThatCannotBeReadFailsTheCarry) {
  lay_out_upgrade(true);
  for (const std::wstring& held_path : {old_ + L"\\resources\\themes\\dark.theme", old_ + L"\\velmarrow-files.txt"}) {
    SCOPED_TRACE(testing::Message() << std::string(held_path.begin(), held_path.end()));
    HANDLE held = CreateFileW(held_path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(carry(CarryMode::kIntoNewFiles));
    CloseHandle(held);
    EXPECT_EQ(std::wstring(outcome_.failed_path), held_path);
    EXPECT_EQ(outcome_.error, static_cast<unsigned long>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(outcome_.disk_full);
  }
  EXPECT_TRUE(is_disk_full_error(ERROR_DISK_FULL));
  EXPECT_TRUE(is_disk_full_error(ERROR_HANDLE_DISK_FULL));
  EXPECT_FALSE(is_disk_full_error(ERROR_ACCESS_DENIED));
}

// A link in the installation leads out of it: neither followed nor carried.
TEST_F(Carry, ALinkIsNeitherFollowedNorCarried) {
  lay_out_upgrade(true);
  const std::wstring outside = root_ + L"\\outside";
  put_file(outside + L"\\someone else's.txt", "not the installation's");
  if (!make_folder_link(old_ + L"\\linked", outside)) {
    GTEST_SKIP() << "this system makes no link to a folder (Wine 8 makes none)";
  }
  ASSERT_TRUE(carry(CarryMode::kIntoNewFiles)) << outcome_.error;
  EXPECT_FALSE(exists(new_ + L"\\linked"));
  EXPECT_EQ(tree_of(outside), (Tree{{L"someone else's.txt", "not the installation's"}}));
}

}  // namespace
