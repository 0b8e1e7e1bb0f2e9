// The install folder checked on real folders: the rules that read the disk,
// what a folder holds, and an uninstaller's removal under way, each in a
// temporary folder of the test prefix that the test removes again.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <string>
#include <vector>

#include "folder_check.h"
#include "footprint.h"
#include "pending_removal.h"
#include "setup_fixture.h"
#include "wine_create_process.h"

namespace {

std::wstring with_forward_slashes(std::wstring path) {
  std::replace(path.begin(), path.end(), L'\\', L'/');
  return path;
}

std::wstring upper_case(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(towupper(c));
  return text;
}

// A drive letter the prefix does not have.
std::wstring missing_drive() {
  const DWORD drives = GetLogicalDrives();
  for (wchar_t letter = L'K'; letter <= L'Y'; ++letter) {
    if ((drives & (1u << (letter - L'A'))) == 0) return std::wstring(1, letter) + L":";
  }
  return L"";
}

// Whether a process named name runs whose parent is the process parent.
bool has_child_named(DWORD parent, const wchar_t* name) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  bool found = false;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry)) {
    found = entry.th32ParentProcessID == parent && _wcsicmp(entry.szExeFile, name) == 0;
  }
  CloseHandle(snapshot);
  return found;
}

class FolderCheck : public testing::Test {
 protected:
  void SetUp() override {
    base_ = setup_test::new_temp_folder();
    ASSERT_TRUE(setup_test::exists(base_)) << base_;
  }
  void TearDown() override {
    for (const PROCESS_INFORMATION& started : started_) {
      TerminateProcess(started.hProcess, 1);
      WaitForSingleObject(started.hProcess, 5000);
      CloseHandle(started.hProcess);
    }
    if (job_ != nullptr) CloseHandle(job_);
    setup_test::remove_tree(base_);
  }

  void write_file(const std::wstring& path) { ASSERT_TRUE(setup_test::put_file(path, "")) << GetLastError(); }

  FolderCheckResult check(const std::wstring& typed, const std::wstring& registered = L"",
                          unsigned long long bytes_needed = 1) {
    const FolderCheckContext context = {registered.c_str(), 21, bytes_needed};
    FolderCheckResult result;
    const bool usable = check_install_folder(typed.c_str(), context, result);
    EXPECT_EQ(usable, result.refusal == FolderRefusal::kNone) << typed;
    EXPECT_EQ(result.exit_code, exit_code_of_refusal(result.refusal)) << typed;
    EXPECT_EQ(result.text[0] == L'\0', usable) << typed << ": " << result.text;
    return result;
  }

  // Starts the uninstaller's removal of folder, its wait made long enough for
  // the test, in a job that ends it and its ping with the test.
  void start_removal(const std::wstring& folder) {
    wchar_t system_directory[MAX_PATH];
    wchar_t command[kRemovalCommandCapacity];
    STARTUPINFOW startup = {};
    PROCESS_INFORMATION started = {};
    GetSystemDirectoryW(system_directory, MAX_PATH);
    ASSERT_TRUE(compose_removal_command(command, system_directory, folder.c_str()));
    std::wstring long_wait = command;
    long_wait.replace(long_wait.find(L"-n 4 "), 5, L"-n 60 ");
    if (job_ == nullptr) {
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
      limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
      job_ = CreateJobObjectW(nullptr, nullptr);
      ASSERT_NE(job_, nullptr);
      SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof(limits));
    }
    startup.cb = sizeof(startup);
    ASSERT_TRUE(create_process_for_test(nullptr, long_wait.c_str(), FALSE, CREATE_NO_WINDOW | CREATE_SUSPENDED,
                                        system_directory, &startup, &started));
    AssignProcessToJobObject(job_, started.hProcess);
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    started_.push_back(started);
    // Until cmd has its parameters in place, its command line cannot be read.
    for (int tries = 0; tries < 100 && !is_folder_removal_pending(folder.c_str()); ++tries) Sleep(20);
    // Nor may the test end cmd while it starts its ping: a ping started by a
    // cmd ended meanwhile escaped the job once and held the test's output for
    // its minute, so the test timed out after passing.
    for (int tries = 0; tries < 100 && !has_child_named(started.dwProcessId, L"ping.exe"); ++tries) Sleep(20);
  }

  std::wstring base_;
  HANDLE job_ = nullptr;
  std::vector<PROCESS_INFORMATION> started_;
};

TEST_F(FolderCheck, UsableFolderIsNormalisedAndEndsInVelmarrow) {
  struct Case {
    std::wstring typed;
    std::wstring folder;
  };
  const Case cases[] = {
      {with_forward_slashes(base_) + L"/Mixed/Skipped/../Velmarrow. .", base_ + L"\\Mixed\\Velmarrow"},
      {base_ + L"\\Apps\\", base_ + L"\\Apps\\Velmarrow"},
      {base_, base_ + L"\\Velmarrow"},
  };
  for (const Case& c : cases) {
    const FolderCheckResult result = check(c.typed);
    EXPECT_EQ(result.refusal, FolderRefusal::kNone) << c.typed << ": " << result.text;
    EXPECT_EQ(std::wstring(result.folder), c.folder);
    EXPECT_EQ(result.contents, FolderKind::kAbsent);
    EXPECT_FALSE(result.removal_pending);
  }
}

TEST_F(FolderCheck, PathThatCannotBeMadeIsRefused) {
  write_file(base_ + L"\\a file");
  const std::wstring drive = missing_drive();
  ASSERT_FALSE(drive.empty());
  struct Case {
    std::wstring typed;
    FolderRefusal refusal;
    std::wstring says;
  };
  const Case cases[] = {
      {base_ + L"\\a file\\Apps", FolderRefusal::kFileInTheWay,
       base_ + L"\\a file is a file, so the folder " + base_ + L"\\a file\\Apps\\Velmarrow cannot be made."},
      {drive + L"\\Apps", FolderRefusal::kDriveMissing,
       L"The drive of " + drive + L"\\Apps\\Velmarrow cannot be found."},
  };
  for (const Case& c : cases) {
    const FolderCheckResult result = check(c.typed);
    EXPECT_EQ(result.refusal, c.refusal) << c.typed;
    EXPECT_EQ(result.exit_code, kExitFolderRefused);
    EXPECT_NE(std::wstring(result.text).find(c.says), std::wstring::npos) << result.text;
  }
  // Velmarrow itself a file: nothing to install into.
  write_file(base_ + L"\\Plain\\Velmarrow");
  EXPECT_EQ(check(base_ + L"\\Plain").refusal, FolderRefusal::kFileInTheWay);
}

TEST_F(FolderCheck, DriveWithoutRoomIsRefusedWithItsOwnCode) {
  const FolderCheckResult full = check(base_ + L"\\Apps", L"", 1ull << 62);
  EXPECT_EQ(full.refusal, FolderRefusal::kDriveFull);
  EXPECT_EQ(full.exit_code, kExitDiskFull);
  EXPECT_NE(std::wstring(full.text).find(L"MB free, and Library by Velmarrow needs 4398046511104 MB."),
            std::wstring::npos)
      << full.text;
  EXPECT_EQ(check(base_ + L"\\Apps", L"", 0).refusal, FolderRefusal::kNone);
}

// The folder normalised far past any limit is measured, not cut, and its box
// still fits.
TEST_F(FolderCheck, FolderTooLongOnceNormalisedIsRefusedWithItsLength) {
  struct Case {
    std::wstring typed;
    unsigned length;
  };
  const std::wstring exactly = base_ + L"\\" + std::wstring(233 - base_.size() - 11, L'p');
  const Case cases[] = {
      {exactly + L"q", 234},
      {L"C:\\" + std::wstring(1010, L'p'), 1023},
      {L"C:\\" + std::wstring(1012, L'p'), 1025},
      {L"C:\\" + std::wstring(3000, L'p'), 3003},
  };
  for (const Case& c : cases) {
    const FolderCheckResult result = check(c.typed);
    EXPECT_EQ(result.refusal, FolderRefusal::kTooLong) << c.typed.size();
    EXPECT_NE(std::wstring(result.text).find(L" has " + std::to_wstring(c.length) + L" characters: "),
              std::wstring::npos)
        << result.text;
    EXPECT_NE(std::wstring(result.text).find(L"at most 233 characters"), std::wstring::npos) << result.text;
  }
  EXPECT_EQ(check(exactly).refusal, FolderRefusal::kNone);
}

TEST_F(FolderCheck, RegisteredInstallationIsUpgradedNeverSurroundedOrEntered) {
  const std::wstring registered = base_ + L"\\Outer\\Velmarrow\\Velmarrow";
  write_file(registered + L"\\velmarrow.exe");
  // Registered as a previous installer did: as typed, a trailing dot included.
  const std::wstring as_registered = with_forward_slashes(registered) + L".";
  struct Case {
    std::wstring typed;
    FolderRefusal refusal;
  };
  const Case cases[] = {
      {upper_case(registered), FolderRefusal::kNone},
      {registered + L"\\Sub", FolderRefusal::kInsideRegisteredInstallation},
      {base_ + L"\\Outer\\", FolderRefusal::kAroundRegisteredInstallation},
      {base_ + L"\\Outer\\Velmarrow\\", FolderRefusal::kAroundRegisteredInstallation},
      {base_ + L"\\Outer\\Velmarrow2", FolderRefusal::kNone},
  };
  for (const Case& c : cases) {
    const FolderCheckResult result = check(c.typed, as_registered);
    EXPECT_EQ(result.refusal, c.refusal) << c.typed << ": " << result.text;
  }
  EXPECT_EQ(check(upper_case(registered), as_registered).contents, FolderKind::kWhole);
  // A registered folder that has gone holds nothing a move could remove.
  EXPECT_EQ(check(registered + L"\\Sub", base_ + L"\\Gone\\Velmarrow").refusal, FolderRefusal::kNone);
}

TEST_F(FolderCheck, OnlyInstallationsAndLeftoversAreAccepted) {
  struct Case {
    const char* name;
    std::vector<std::wstring> files;
    std::vector<std::wstring> folders;
    FolderKind contents;
  };
  const Case cases[] = {
      {"empty", {}, {L""}, FolderKind::kLeftovers},
      {"leftovers of a removal",
       {L"velmarrow-start.log", L"VELMARROW-FILES.TXT"},
       {L"runtime\\bin", L"lib"},
       FolderKind::kLeftovers},
      {"whole installation", {L"velmarrow.exe", L"lib\\app.jar", L"notes.txt"}, {}, FolderKind::kWhole},
      {"deletion cut short", {L"velmarrow-files.txt", L"lib\\app.jar"}, {}, FolderKind::kPart},
      {"someone's file", {L"notes.txt"}, {}, FolderKind::kForeign},
      {"someone's file deep down",
       {L"velmarrow-start.log", L"a\\b\\c.txt"},
       {L"a\\empty"},
       FolderKind::kForeign},
      {"a start log below the top", {L"a\\b\\velmarrow-start.log"}, {}, FolderKind::kForeign},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::wstring folder = base_ + L"\\Case" + std::to_wstring(index++) + L"\\Velmarrow";
    for (const std::wstring& sub : c.folders) setup_test::make_folders(sub.empty() ? folder : folder + L"\\" + sub);
    for (const std::wstring& file : c.files) write_file(folder + L"\\" + file);
    const FolderCheckResult result = check(folder);
    EXPECT_EQ(result.contents, c.contents) << c.name;
    EXPECT_EQ(classify_folder_contents(folder.c_str()), c.contents) << c.name;
    const bool refused = c.contents == FolderKind::kForeign;
    EXPECT_EQ(result.refusal, refused ? FolderRefusal::kSomeoneElsesFiles : FolderRefusal::kNone) << c.name;
    EXPECT_EQ(result.exit_code, refused ? kExitForeignFolder : kExitInstalled) << c.name;
    if (refused) {
      EXPECT_EQ(std::wstring(result.text),
                folder + L" holds files that are not an installation of Library by Velmarrow, and Setup leaves "
                         L"them as they are.\r\n\r\nChoose another folder, or an empty one.");
    }
  }
}

// Makes link a junction to the folder target; false where the file system
// cannot (Wine before 9 has no reparse points).
bool make_junction(const std::wstring& link, const std::wstring& target) {
  // The mount point's buffer: the substitute name (\??\<target>) and an
  // empty print name, each terminated.
  const std::wstring substitute = L"\\??\\" + target;
  const size_t names_bytes = (substitute.size() + 2) * sizeof(wchar_t);
  std::vector<BYTE> buffer(8 + 8 + names_bytes);
  BYTE* const header = buffer.data();
  *reinterpret_cast<DWORD*>(header) = IO_REPARSE_TAG_MOUNT_POINT;
  *reinterpret_cast<WORD*>(header + 4) = static_cast<WORD>(8 + names_bytes);
  WORD* const offsets = reinterpret_cast<WORD*>(header + 8);
  offsets[0] = 0;
  offsets[1] = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  offsets[2] = static_cast<WORD>((substitute.size() + 1) * sizeof(wchar_t));
  offsets[3] = 0;
  memcpy(header + 16, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
  if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
  HANDLE handle = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD returned = 0;
  const bool made = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, header, static_cast<DWORD>(buffer.size()),
                                    nullptr, 0, &returned, nullptr);
  CloseHandle(handle);
  const DWORD attributes = GetFileAttributesW(link.c_str());
  return made && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A junction is never walked into: one to an empty folder would otherwise
// pass for leftovers, and its target be removed with the folder.
TEST_F(FolderCheck, JunctionIsNeverFollowed) {
  const std::wstring folder = base_ + L"\\Linked\\Velmarrow";
  const std::wstring target = base_ + L"\\Target";
  setup_test::make_folders(folder);
  setup_test::make_folders(target);
  if (!make_junction(folder + L"\\lib", target)) {
    GTEST_SKIP() << "this file system makes no junctions";
  }
  EXPECT_EQ(classify_folder_contents(folder.c_str()), FolderKind::kForeign);
}

// uninstall.exe's removal of a folder, under way: the folder is not someone
// else's, and the run waits for it. Another folder's removal does not count.
TEST_F(FolderCheck, FolderWhoseRemovalIsUnderWayIsAwaitedNotRefused) {
  const std::wstring folder = base_ + L"\\Pending\\Velmarrow";
  write_file(folder + L"\\notes.txt");
  start_removal(folder + L"2");
  EXPECT_TRUE(is_folder_removal_pending((folder + L"2").c_str()));
  EXPECT_FALSE(is_folder_removal_pending(folder.c_str()));
  EXPECT_EQ(check(folder).refusal, FolderRefusal::kSomeoneElsesFiles);

  start_removal(upper_case(folder));
  EXPECT_TRUE(is_folder_removal_pending(folder.c_str()));
  const FolderCheckResult result = check(folder);
  EXPECT_EQ(result.refusal, FolderRefusal::kNone) << result.text;
  EXPECT_EQ(result.contents, FolderKind::kForeign);
  EXPECT_TRUE(result.removal_pending);
}

}  // namespace
