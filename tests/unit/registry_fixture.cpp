#include "registry_fixture.h"

#include "registration_writer_inputs.h"

namespace registry_test {

namespace {

constexpr const wchar_t* kTestsKey = L"Software\\Velmarrow Tests";

std::wstring widen(const char* text) { return std::wstring(text, text + strlen(text)); }

}  // namespace

std::optional<KeyValues> read_key(const std::wstring& subkey) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  KeyValues values;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    BYTE data[4096];
    DWORD name_length = 256;
    DWORD size = sizeof data;
    DWORD type = 0;
    if (RegEnumValueW(key, index, name, &name_length, nullptr, &type, data, &size) != ERROR_SUCCESS) {
      break;
    }
    if (type == REG_DWORD) {
      values[name] = L"#" + std::to_wstring(*reinterpret_cast<DWORD*>(data));
    } else {
      values[name] = std::wstring(reinterpret_cast<wchar_t*>(data), size / sizeof(wchar_t) - 1);
    }
  }
  RegCloseKey(key);
  return values;
}

KeyValues expected_values(const RegistrationValues& values) {
  KeyValues expected;
  for (size_t index = 0; index < values.count; ++index) {
    const RegistrationValue& value = values.entries[index];
    expected[value.name] = value.kind == RegistrationValueKind::kNumber ? L"#" + std::to_wstring(value.number)
                                                                        : std::wstring(value.text);
  }
  return expected;
}

RegistrationValues writer_values(const wchar_t* folder, const wchar_t* version, const wchar_t* moved_from) {
  RegistrationValues values;
  EXPECT_TRUE(compose_registration_values(registration_writer_inputs(folder, version, moved_from), values));
  return values;
}

void write_text(const std::wstring& subkey, const wchar_t* name, const wchar_t* text) {
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, subkey.c_str(), name, REG_SZ, text,
                            static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

void write_number(const std::wstring& subkey, const wchar_t* name, DWORD number) {
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, subkey.c_str(), name, REG_DWORD, &number, sizeof number),
            ERROR_SUCCESS);
}

void TestKey::SetUp() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  parent_ = std::wstring(kTestsKey) + L"\\" + widen(test->test_suite_name()) + L"." + widen(test->name());
  RegDeleteTreeW(HKEY_CURRENT_USER, parent_.c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, parent_.c_str());
  key_ = parent_ + L"\\Library by Velmarrow";
  staged_ = key_ + L".new";
  names_ = {parent_.c_str(), L"Library by Velmarrow"};
}

void TestKey::TearDown() {
  RegDeleteTreeW(HKEY_CURRENT_USER, parent_.c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, parent_.c_str());
  // Only when no other test's key is left under it.
  RegDeleteKeyW(HKEY_CURRENT_USER, kTestsKey);
}

}  // namespace registry_test
