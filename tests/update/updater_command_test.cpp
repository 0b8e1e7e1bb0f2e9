#include "updater_command.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "command_tail.h"
#include "setup_outcome.h"

namespace {

// 64 bytes 0, 1, ... 63 and their padded base64.
Ed25519Signature counting_signature() {
  Ed25519Signature signature = {};
  for (size_t i = 0; i < kEd25519SignatureSize; ++i) signature.bytes[i] = static_cast<unsigned char>(i);
  return signature;
}
const std::wstring kCountingBase64 =
    L"AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+Pw==";

TEST(UpdaterRequest, TellsACheckFromAnInstallAndRefusesEverythingElse) {
  const std::wstring sig = kCountingBase64;
  struct Case {
    std::wstring tail;
    UpdaterMode mode;
    unsigned long long length;
    const wchar_t* folder;
  };
  const Case cases[] = {
      {L"", UpdaterMode::kCheck, 0, L""},
      {L"   ", UpdaterMode::kCheck, 0, L""},
      {L"/install 161000000 " + sig + L" \"C:\\Users\\Zoë\\AppData\\Local\\Programs\\Velmarrow\"",
       UpdaterMode::kInstall, 161000000, L"C:\\Users\\Zoë\\AppData\\Local\\Programs\\Velmarrow"},
      {L"/INSTALL  1 " + sig + L"  \"\\\\server\\share\\Velmarrow\"  ", UpdaterMode::kInstall, 1,
       L"\\\\server\\share\\Velmarrow"},
      {L"/check", UpdaterMode::kInvalid, 0, L""},
      {L"/install", UpdaterMode::kInvalid, 0, L""},
      {L"/installer 1 " + sig + L" \"C:\\V\"", UpdaterMode::kInvalid, 0, L""},
      {L"/install 0 " + sig + L" \"C:\\V\"", UpdaterMode::kInvalid, 0, L""},
      {L"/install 012 " + sig + L" \"C:\\V\"", UpdaterMode::kInvalid, 0, L""},
      {L"/install -1 " + sig + L" \"C:\\V\"", UpdaterMode::kInvalid, 0, L""},
      {L"/install 1234567890123456789 " + sig + L" \"C:\\V\"", UpdaterMode::kInvalid, 0, L""},
      {L"/install 1 " + sig.substr(4) + L" \"C:\\V\"", UpdaterMode::kInvalid, 0, L""},
      {L"/install 1 AAAA" + sig + L" \"C:\\V\"", UpdaterMode::kInvalid, 0, L""},
      {L"/install 1 " + sig + L" C:\\V", UpdaterMode::kInvalid, 0, L""},
      {L"/install 1 " + sig + L" \"C:\\V", UpdaterMode::kInvalid, 0, L""},
      {L"/install 1 " + sig + L" \"V\"", UpdaterMode::kInvalid, 0, L""},
      {L"/install 1 " + sig + L" \"C:V\"", UpdaterMode::kInvalid, 0, L""},
      {L"/install 1 " + sig + L" \"C:\\V\" /S", UpdaterMode::kInvalid, 0, L""},
      {L"/install 1 " + sig + L" \"C:\\" + std::wstring(300, L'v') + L"\"", UpdaterMode::kInvalid, 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tail " << testing::PrintToString(c.tail));
    UpdaterRequest request = {};
    request.length = 99;
    read_updater_request(c.tail.c_str(), request);
    EXPECT_EQ(request.mode, c.mode);
    EXPECT_EQ(request.length, c.length);
    EXPECT_STREQ(request.install_directory, c.folder);
    if (c.mode == UpdaterMode::kInstall) {
      EXPECT_EQ(memcmp(request.signature.bytes, counting_signature().bytes, kEd25519SignatureSize), 0);
    }
  }
}

// What the check writes for its copy, the copy reads back unchanged.
TEST(UpdaterRequest, TheInstallCommandReadsBackAsWritten) {
  wchar_t command[kUpdaterCommandCapacity];
  const wchar_t* folder = L"D:\\Programme mit Leerzeichen\\Velmarrow";
  ASSERT_TRUE(compose_install_command(command, L"C:\\Users\\a b\\AppData\\Local\\Library by Velmarrow Updates\\velmarrow-update.exe",
                                      4294967296ULL, counting_signature(), folder));
  UpdaterRequest request = {};
  read_updater_request(command_tail(command), request);
  EXPECT_EQ(request.mode, UpdaterMode::kInstall);
  EXPECT_EQ(request.length, 4294967296ULL);
  EXPECT_STREQ(request.install_directory, folder);
  EXPECT_EQ(memcmp(request.signature.bytes, counting_signature().bytes, kEd25519SignatureSize), 0);

  // The longest paths there are still fit, and read back.
  const std::wstring long_path = L"C:\\" + std::wstring(kPathCapacity - 4, L'p');
  ASSERT_TRUE(compose_install_command(command, long_path.c_str(), 1, counting_signature(), long_path.c_str()));
  read_updater_request(command_tail(command), request);
  EXPECT_EQ(request.mode, UpdaterMode::kInstall);
  EXPECT_EQ(std::wstring(request.install_directory), long_path);
}

TEST(UpdaterRequest, SetupRunsSilentlyOverTheInstalledFolderWithTheUpdatersOwnSwitches) {
  wchar_t command[kUpdaterCommandCapacity];
  ASSERT_TRUE(compose_setup_command(command, L"C:\\S p\\setup.exe", L"C:\\T m p\\Setup.log", L"C:\\A b\\Velmarrow"));
  EXPECT_STREQ(command, L"\"C:\\S p\\setup.exe\" /S /NOCLOSE \"/LOG=C:\\T m p\\Setup.log\" /D=C:\\A b\\Velmarrow");
  const std::wstring long_path(kPathCapacity - 1, L'p');
  EXPECT_FALSE(compose_setup_command(command, long_path.c_str(), long_path.c_str(), long_path.c_str()));
  EXPECT_STREQ(command, L"");
}

TEST(SetupOutcome, OnlyARefusalBeforeAnyChangeWaitsForTheNextRun) {
  const struct {
    unsigned long code;
    SetupOutcome outcome;
  } cases[] = {
      {0, SetupOutcome::kInstalled},   {5, SetupOutcome::kRefused},     {6, SetupOutcome::kRefused},
      {7, SetupOutcome::kRefused},     {1, SetupOutcome::kFailed},      {2, SetupOutcome::kFailed},
      {3, SetupOutcome::kFailed},      {4, SetupOutcome::kFailed},      {8, SetupOutcome::kFailed},
      {9, SetupOutcome::kFailed},      {259, SetupOutcome::kFailed},    {0xC0000005UL, SetupOutcome::kFailed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classify_setup_exit(c.code), c.outcome) << "exit code " << c.code;
  }
}

}  // namespace
