#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup_fixture.h"
#include "user_files.h"

namespace {

using setup_test::index_paths;

TEST(UserFiles, WithTheOldListEveryFileNotOnItIsTheUsers) {
  const setup_test::OwnedList old_list = index_paths(
      {L"velmarrow.exe", L"uninstall.exe", L"velmarrow-files.txt", L"native.dll", L"lib\\app.jar",
       L"runtime\\bin\\javaw.exe", L"resources\\Icon.png", L"resources\\\x00C9t\x00E9.png"});
  const setup_test::OwnedList new_list = index_paths({L"lib\\app.jar", L"lib\\tools.jar", L"My Export.csv"});
  struct Case {
    const wchar_t* path;
    bool users;
  };
  const Case cases[] = {
      {L"My Export.csv", true},  // the new version's list does not count
      {L"velmarrow-start.log", true},
      {L"lib\\plugin.jar", true},
      {L"lib\\tools.jar", true},
      {L"runtime\\bin\\added.txt", true},
      {L"other.dll", true},
      {L"resources\\themes\\dark.theme", true},
      {L"velmarrow.exe", false},
      {L"velmarrow-files.txt", false},
      {L"native.dll", false},
      {L"lib\\app.jar", false},
      {L"LIB\\APP.JAR", false},                       // a case someone changed
      {L"resources\\icon.PNG", false},
      {L"resources\\\x00E9T\x00C9.png", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_users_file(c.path, &old_list.list, new_list.list), c.users) << c.path;
  }
}

TEST(UserFiles, WithoutAListOnlyWhatTheInstallationCannotHaveBroughtIsTheUsers) {
  const setup_test::OwnedList new_list =
      index_paths({L"velmarrow-files.txt", L"resources\\icon.png", L"readme.txt", L"lib\\app.jar"});
  struct Case {
    const wchar_t* path;
    bool users;
  };
  const Case cases[] = {
      {L"lib\\plugin.jar", false},  // it would join the class path
      {L"Lib\\Tools.jar", false},
      {L"lib\\sub\\x.txt", false},
      {L"runtime\\bin\\javaw.exe", false},
      {L"RUNTIME\\release", false},
      {L"velmarrow.exe", false},
      {L"Uninstall.EXE", false},
      {L"native.dll", false},
      {L"GRAPHICS.DLL", false},
      {L"resources\\icon.png", false},
      {L"Readme.TXT", false},
      {L"resources\\retired.png", true},
      {L"resources\\plugin.dll", true},  // only the top's libraries
      {L"plugins\\a.dll", true},
      {L"lib", true},
      {L"library\\x.jar", true},
      {L"runtimes\\x", true},
      {L"velmarrow.exe.bak", true},
      {L"native.dll.txt", true},
      {L"velmarrow-start.log", true},
      {L"My Export.csv", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_users_file(c.path, nullptr, new_list.list), c.users) << c.path;
  }
}

bool is_taken(const wchar_t* relative_path, void* context) {
  for (const std::wstring& name : *static_cast<const std::vector<std::wstring>*>(context)) {
    if (name == relative_path) return true;
  }
  return false;
}

TEST(UserFiles, AUsersFileGoesBesideATakenNameWithYoursAppended) {
  const std::wstring deep = L"resources\\" + std::wstring(244, L'd');  // 254 characters
  struct Case {
    const char* name;
    std::wstring path;
    std::vector<std::wstring> taken;
    CarriedName chosen;
    std::wstring carried_as;
  };
  const Case cases[] = {
      {"free", L"lib\\plugin.jar", {}, CarriedName::kChosen, L"lib\\plugin.jar"},
      {"taken", L"lib\\tools.jar", {L"lib\\tools.jar"}, CarriedName::kChosen, L"lib\\tools.jar.yours"},
      {"taken twice", L"a.txt", {L"a.txt", L"a.txt.yours"}, CarriedName::kChosen, L"a.txt.yours.yours"},
      {"free after 8", L"a", {L"a", L"a.yours", L"a.yours.yours", L"a.yours.yours.yours",
                              L"a.yours.yours.yours.yours", L"a.yours.yours.yours.yours.yours",
                              L"a.yours.yours.yours.yours.yours.yours", L"a.yours.yours.yours.yours.yours.yours.yours"},
       CarriedName::kChosen, L"a.yours.yours.yours.yours.yours.yours.yours.yours"},
      {"taken 9 times", L"a", {L"a", L"a.yours", L"a.yours.yours", L"a.yours.yours.yours",
                               L"a.yours.yours.yours.yours", L"a.yours.yours.yours.yours.yours",
                               L"a.yours.yours.yours.yours.yours.yours", L"a.yours.yours.yours.yours.yours.yours.yours",
                               L"a.yours.yours.yours.yours.yours.yours.yours.yours"},
       CarriedName::kAllTaken, L""},
      {"a long name, free", deep, {}, CarriedName::kChosen, deep},
      {"a long name, taken", deep, {deep}, CarriedName::kTooLong, L""},
      {"too long to hold", std::wstring(260, L'x'), {}, CarriedName::kTooLong, L""},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> taken = c.taken;
    PathBuffer carried_as = L"stale";
    EXPECT_EQ(choose_carried_name(c.path.c_str(), is_taken, &taken, carried_as), c.chosen) << c.name;
    EXPECT_EQ(std::wstring(carried_as), c.carried_as) << c.name;
  }
}

}  // namespace
