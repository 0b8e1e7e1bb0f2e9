#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registration_values.h"

namespace {

// One value as "Name=text" or "Name=#number", so a whole list compares at once.
std::vector<std::wstring> listed(const RegistrationValues& values) {
  std::vector<std::wstring> lines;
  for (size_t index = 0; index < values.count; ++index) {
    const RegistrationValue& value = values.entries[index];
    lines.push_back(std::wstring(value.name) + L"=" +
                    (value.kind == RegistrationValueKind::kNumber ? L"#" + std::to_wstring(value.number)
                                                                  : std::wstring(value.text)));
  }
  return lines;
}

RegistrationInputs typical_inputs() {
  RegistrationInputs inputs = {};
  inputs.install_directory = L"C:\\Users\\Ann\\AppData\\Local\\Programs\\Velmarrow";
  inputs.display_version = L"3.2.1";
  inputs.publisher = L"Velmarrow";
  inputs.url = L"https://velmarrow.invalid/";
  inputs.display_icon = L"C:\\Users\\Ann\\AppData\\Local\\Programs\\Velmarrow\\velmarrow.exe";
  inputs.estimated_size_kib = 245760;
  inputs.install_date = L"20260311";
  inputs.moved_from = L"";
  return inputs;
}

TEST(RegistrationValues, ComposesEveryValueWithTheOptionalOnesOnlyWhenGiven) {
  const std::wstring folder = L"C:\\Users\\Ann\\AppData\\Local\\Programs\\Velmarrow";
  const std::vector<std::wstring> head = {
      L"DisplayName=Library by Velmarrow", L"DisplayVersion=3.2.1", L"Publisher=Velmarrow"};
  const std::vector<std::wstring> links = {L"URLInfoAbout=https://velmarrow.invalid/",
                                           L"HelpLink=https://velmarrow.invalid/"};
  const std::vector<std::wstring> tail = {
      L"DisplayIcon=" + folder + L"\\velmarrow.exe",
      L"InstallLocation=" + folder,
      L"UninstallString=\"" + folder + L"\\uninstall.exe\"",
      L"QuietUninstallString=\"" + folder + L"\\uninstall.exe\" /S",
      L"NoModify=#1",
      L"NoRepair=#1",
      L"EstimatedSize=#245760",
      L"InstallDate=20260311"};
  const std::wstring moved = L"MovedFrom=D:\\Old\\Velmarrow";
  auto join = [](std::vector<std::vector<std::wstring>> parts) {
    std::vector<std::wstring> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  struct Case {
    const char* name;
    const wchar_t* url;
    const wchar_t* moved_from;
    std::vector<std::wstring> expected;
  };
  const Case cases[] = {
      {"with a URL, staying", L"https://velmarrow.invalid/", L"", join({head, links, tail})},
      {"without a URL", L"", L"", join({head, tail})},
      {"a move", L"https://velmarrow.invalid/", L"D:\\Old\\Velmarrow", join({head, links, tail, {moved}})},
      {"a move without a URL", L"", L"D:\\Old\\Velmarrow", join({head, tail, {moved}})},
  };
  for (const Case& c : cases) {
    RegistrationInputs inputs = typical_inputs();
    inputs.url = c.url;
    inputs.moved_from = c.moved_from;
    RegistrationValues values;
    ASSERT_TRUE(compose_registration_values(inputs, values)) << c.name;
    EXPECT_EQ(listed(values), c.expected) << c.name;
  }
}

// The longest folder whose launcher path fits in 259 characters still gives
// whole uninstall commands; anything that would be cut fails the whole list.
TEST(RegistrationValues, AValueThatDoesNotFitOrAMissingInputFailsTheComposition) {
  const std::wstring longest_folder = L"C:\\" + std::wstring(259 - 3 - 14, L'a');
  const std::wstring too_long = std::wstring(kRegistrationTextCapacity, L'x');
  const std::wstring just_fits = std::wstring(kRegistrationTextCapacity - 1, L'x');
  struct Case {
    const char* name;
    void (*change)(RegistrationInputs&, const std::wstring&);
    std::wstring text;
    bool composes;
  };
  const Case cases[] = {
      {"the longest folder", [](RegistrationInputs& i, const std::wstring& t) { i.install_directory = t.c_str(); },
       longest_folder, true},
      {"a URL that just fits", [](RegistrationInputs& i, const std::wstring& t) { i.url = t.c_str(); }, just_fits,
       true},
      {"a URL too long", [](RegistrationInputs& i, const std::wstring& t) { i.url = t.c_str(); }, too_long, false},
      {"a folder too long for the commands",
       [](RegistrationInputs& i, const std::wstring& t) { i.install_directory = t.c_str(); },
       std::wstring(kRegistrationTextCapacity - 19, L'f'), false},
      {"a version too long", [](RegistrationInputs& i, const std::wstring& t) { i.display_version = t.c_str(); },
       too_long, false},
      {"the folder of a move too long",
       [](RegistrationInputs& i, const std::wstring& t) { i.moved_from = t.c_str(); }, too_long, false},
      {"no folder", [](RegistrationInputs& i, const std::wstring& t) { i.install_directory = t.c_str(); }, L"",
       false},
      {"no publisher", [](RegistrationInputs& i, const std::wstring& t) { i.publisher = t.c_str(); }, L"", false},
      {"no icon", [](RegistrationInputs& i, const std::wstring& t) { i.display_icon = t.c_str(); }, L"", false},
      {"a date of seven digits", [](RegistrationInputs& i, const std::wstring& t) { i.install_date = t.c_str(); },
       L"2026031", false},
      {"a date with dashes", [](RegistrationInputs& i, const std::wstring& t) { i.install_date = t.c_str(); },
       L"2026-03-11", false},
  };
  for (const Case& c : cases) {
    RegistrationInputs inputs = typical_inputs();
    c.change(inputs, c.text);
    RegistrationValues values;
    values.count = 99;
    EXPECT_EQ(compose_registration_values(inputs, values), c.composes) << c.name;
    if (!c.composes) {
      EXPECT_EQ(values.count, 0u) << c.name;
    }
  }
  RegistrationInputs inputs = typical_inputs();
  inputs.url = nullptr;
  RegistrationValues values;
  EXPECT_FALSE(compose_registration_values(inputs, values)) << "a null URL";
}

}  // namespace
