// The winget manifest written for a real setup, checked against what that
// setup does when the package manager runs it: its digest, its switches as
// winget puts them on the command line, and the registration it leaves, which
// the manifest's AppsAndFeaturesEntries must match for winget to find the
// installed package. WINGET_MANIFEST names the folder make winget's writer
// wrote the manifest of setup version 2 into.
#include <gtest/gtest.h>
#include <windows.h>
#include <bcrypt.h>

#include <cstdio>
#include <string>

#include "installer_harness.h"

namespace {

using namespace e2e;

// The value of the first line `<indent>key: "value"` of a manifest the
// writer wrote (every value quoted, \" and \\ escaped); empty when absent.
std::wstring manifest_value(const std::string& yaml, const std::string& key) {
  const std::string marker = key + ": \"";
  size_t at = 0;
  while ((at = yaml.find(marker, at)) != std::string::npos) {
    const size_t line_start = yaml.rfind('\n', at) + 1;
    if (yaml.find_first_not_of(" -", line_start) == at) break;
    at += marker.size();
  }
  if (at == std::string::npos) return L"";
  std::string value;
  for (size_t index = at + marker.size(); index < yaml.size() && yaml[index] != '"'; ++index) {
    if (yaml[index] == '\\' && index + 1 < yaml.size()) ++index;
    value += yaml[index];
  }
  return from_utf8(value);
}

std::wstring replaced(std::wstring text, const std::wstring& token, const std::wstring& by) {
  const size_t at = text.find(token);
  if (at != std::wstring::npos) text.replace(at, token.size(), by);
  return text;
}

// The file's SHA-256 in upper-case hex, as the manifest writes it; empty
// when it cannot be computed.
std::wstring sha256_of(const std::wstring& path) {
  const std::string bytes = read_file(path);
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char digest[32] = {};
  bool done = BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0 &&
              BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0 &&
              BCryptHashData(hash, reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data())),
                             static_cast<ULONG>(bytes.size()), 0) == 0 &&
              BCryptFinishHash(hash, digest, sizeof digest, 0) == 0;
  if (hash != nullptr) BCryptDestroyHash(hash);
  if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!done) return L"";
  wchar_t hex[65] = L"";
  for (int index = 0; index < 32; ++index) swprintf(hex + 2 * index, 3, L"%02X", digest[index]);
  return hex;
}

class WingetInstall : public InstallerTest {};

TEST_F(WingetInstall, TheManifestSaysWhatTheSetupDoes) {
  const std::wstring folder = environment_variable(L"WINGET_MANIFEST");
  ASSERT_FALSE(folder.empty()) << "WINGET_MANIFEST names no folder";
  const std::string installer = read_file(folder + L"\\Velmarrow.Library.installer.yaml");
  ASSERT_FALSE(installer.empty());

  EXPECT_EQ(manifest_value(installer, "InstallerSha256"), sha256_of(setup_program(2)));

  // As winget runs a nullsoft installer: its silent switch, the log in a
  // folder with a blank, and the location last.
  make_directories(root_ + L"\\Winget Logs");
  const std::wstring log = root_ + L"\\Winget Logs\\install.log";
  const std::wstring location = root_ + L"\\Winget Apps";
  const std::wstring arguments = manifest_value(installer, "Silent") + L" " +
                                 replaced(manifest_value(installer, "Log"), L"<LOGPATH>", log) + L" " +
                                 replaced(manifest_value(installer, "InstallLocation"), L"<INSTALLPATH>", location);
  std::printf("[  winget  ] setup %ls\n", arguments.c_str());
  ASSERT_EQ(run_setup(2, arguments), 0u);
  EXPECT_NE(setup_log(log).find(L"(exit code 0)"), std::wstring::npos) << setup_log(log);
  expect_installation(location + L"\\Velmarrow", 2);

  // winget finds the installed package by these.
  EXPECT_EQ(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + manifest_value(installer, "ProductCode"),
            kKey);
  EXPECT_EQ(manifest_value(installer, "DisplayName"), registered_string(L"DisplayName"));
  EXPECT_EQ(manifest_value(installer, "Publisher"), registered_string(L"Publisher"));
  EXPECT_EQ(manifest_value(installer, "DisplayVersion"), registered_string(L"DisplayVersion"));
  EXPECT_EQ(manifest_value(installer, "PackageVersion"), registered_string(L"DisplayVersion"));

  const Outcome removed = run_to_exit(L"", registered_string(L"QuietUninstallString"));
  EXPECT_EQ(removed.exit_code, 0u);
  expect_removed(location + L"\\Velmarrow");
}

}  // namespace
