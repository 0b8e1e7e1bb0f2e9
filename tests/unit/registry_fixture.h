// A registry key of the test's own under HKEY_CURRENT_USER, never the
// installation's, and what a key holds as text that compares at once.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <optional>
#include <string>

#include "registration.h"
#include "registration_values.h"

namespace registry_test {

// Each value as its text, or "#" and the number of a DWORD.
using KeyValues = std::map<std::wstring, std::wstring>;

// The values of HKCU\subkey; nullopt when the key does not exist.
std::optional<KeyValues> read_key(const std::wstring& subkey);
// What a key holds once values are written into it, SystemComponent aside.
KeyValues expected_values(const RegistrationValues& values);
// Composes the writer's registration for folder and version (see
// registration_writer_inputs.h).
RegistrationValues writer_values(const wchar_t* folder, const wchar_t* version, const wchar_t* moved_from = L"");
void write_text(const std::wstring& subkey, const wchar_t* name, const wchar_t* text);
void write_number(const std::wstring& subkey, const wchar_t* name, DWORD number);

// HKCU\Software\Velmarrow Tests\<the test's name>, removed before and after.
class TestKey : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::wstring parent_;
  std::wstring key_;
  std::wstring staged_;
  RegistrationKeyNames names_ = {};
};

}  // namespace registry_test
