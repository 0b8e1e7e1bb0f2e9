/*
 * Implements what the updater's end-to-end tests share: paths built from UPDATE_E2E_DIR,
 * UPDATE_SERVER_DIR, LOCALAPPDATA and TEMP, serving a feed or setup by writing it into the
 * server's served or faults folder through a rename, and reading the server's and proxy's line
 * logs. The polling waits and process counts build on those readers and on Toolhelp snapshots. The
 * UpdateTest fixture checks the environment and the running server in SetUp, then clears every
 * trace an earlier test left, ending updater processes before it removes the folders they hold
 * open. Its registry helpers switch the user's proxy and the DisableAppUpdate policy, with
 * 0xFFFFFFFF meaning "remove the value".
 */
#include "update_harness.h"

#include <algorithm>
#include <cstdio>

#include <tlhelp32.h>

#include "signing_fixture.h"
#include "update_state_names.h"
#include "updater_names.h"

namespace e2e {

// Concatenating an empty wide literal with the VELMARROW_VERSION literal makes the whole a wide
// literal.
const std::wstring kInstalledVersion = L"" VELMARROW_VERSION;
const std::wstring kNewVersion = UPDATE_NEW_VERSION;

namespace {

constexpr wchar_t kInternetSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr wchar_t kPolicyKey[] = L"Software\\Policies\\Library by Velmarrow";

// Full image paths from QueryFullProcessImageNameW use backslashes, so paths built from these
// variables must too for count_processes to match them.
std::wstring with_backslashes(std::wstring path) {
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

// Splits at LF only: "a\n\nb" gives {"a", "", "b"}, a trailing LF adds no empty line, an empty
// text gives no lines, and a CR before an LF stays in its line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

// Through a file beside it, so that the server never reads half of it.
bool replace_file(const std::wstring& path, const std::string& bytes) {
  // The part file sits in the same folder, so MoveFileExW is a rename that replaces the served
  // file in one step.
  const std::wstring part = path + L".part";
  return write_file(part, bytes) && MoveFileExW(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// Copies each UTF-16 unit into one char, so only ASCII text comes through unchanged.
std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

}  // namespace

std::wstring update_e2e_directory() { return with_backslashes(environment_variable(L"UPDATE_E2E_DIR")); }
std::wstring update_server_directory() { return with_backslashes(environment_variable(L"UPDATE_SERVER_DIR")); }

std::wstring release_programs(const std::wstring& version) {
  // For version 1.2.3 this is <UPDATE_E2E_DIR>\build-1.2.3\bin.
  return update_e2e_directory() + L"\\build-" + version + L"\\bin";
}

std::wstring release_setup(const std::wstring& version) {
  // For version 1.2.3 this is <UPDATE_E2E_DIR>\setup-1.2.3\velmarrow-1.2.3-setup.exe.
  return update_e2e_directory() + L"\\setup-" + version + L"\\velmarrow-" + version + L"-setup.exe";
}

bool release_has_updater(const std::wstring& version) {
  return path_exists(release_programs(version) + L"\\" + kUpdaterFileName);
}

std::wstring update_state_folder() { return environment_variable(L"LOCALAPPDATA") + L"\\Library by Velmarrow Updates"; }
std::wstring update_state_file(const wchar_t* name) { return update_state_folder() + L"\\" + name; }

std::wstring update_log_path() { return environment_variable(L"TEMP") + L"\\Library by Velmarrow Update.log"; }
std::wstring update_log() { return from_utf8(read_file(update_log_path())); }

std::string feed_variant(const std::wstring& variant) {
  return read_file(update_e2e_directory() + L"\\feeds\\" + variant + L".xml");
}
std::string setup_variant(const std::wstring& variant) {
  return read_file(update_e2e_directory() + L"\\feeds\\" + variant + L".exe");
}

std::wstring served_setup_name() { return L"velmarrow-" + kNewVersion + L"-setup.exe"; }

std::wstring served_url(const std::wstring& name) {
  // UPDATE_TEST_PORT is the port the releases were built to fetch from; a URL for the new setup
  // ends in /velmarrow-<new>-setup.exe.
  return L"http://127.0.0.1:" + std::to_wstring(UPDATE_TEST_PORT) + L"/" + name;
}

bool serve_file(const std::wstring& name, const std::string& bytes) {
  return replace_file(update_server_directory() + L"\\served\\" + name, bytes);
}

bool serve_feed(const std::wstring& variant) {
  const std::wstring path = update_e2e_directory() + L"\\feeds\\" + variant + L".xml";
  // The existence check comes first, so an unknown variant returns false instead of serving an
  // empty appcast.xml.
  return path_exists(path) && serve_file(L"appcast.xml", read_file(path));
}

bool serve_setup(const std::wstring& variant) {
  const std::wstring path = update_e2e_directory() + L"\\feeds\\" + variant + L".exe";
  return path_exists(path) && serve_file(served_setup_name(), read_file(path));
}

std::string feed_document(const std::wstring& variant) {
  const std::string feed = feed_variant(variant);
  // rfind cuts before the last signature block, keeping everything before its comment marker; a
  // feed without one is returned whole.
  const size_t block = feed.rfind("<!-- sparkle-signatures:");
  return block == std::string::npos ? feed : feed.substr(0, block);
}

bool serve_signed_feed(const std::string& document) { return serve_file(L"appcast.xml", signed_feed(document)); }

std::string setup_signature(const std::string& setup) {
  // Signs with the test seed and public key, so the updater built for the tests accepts the
  // enclosure's signature.
  const Ed25519Signature signature = sign_for_test(kTestSeed, kTestPublicKey, setup);
  return base64_of(signature.bytes, sizeof signature.bytes);
}

void set_fault(const std::wstring& name, const std::string& fault) {
  const std::wstring path = update_server_directory() + L"\\faults\\" + name;
  // An empty fault deletes the fault file, so the server answers normally again; a DeleteFileW on
  // an absent file is harmless here.
  if (fault.empty()) {
    DeleteFileW(path.c_str());
    return;
  }
  EXPECT_TRUE(replace_file(path, fault + "\n")) << narrow(path);
}

// A log the server has not written yet reads as empty text and so gives no lines.
std::vector<std::string> served_requests() { return lines_of(read_file(update_server_directory() + L"\\served.log")); }
std::vector<std::string> proxied_requests() { return lines_of(read_file(update_server_directory() + L"\\proxy.log")); }

int update_proxy_port() {
  int server = 0;
  int proxy = 0;
  const std::string ports = read_file(update_server_directory() + L"\\ports");
  // The ports file holds "<server> <proxy>"; anything but two numbers gives 0, which SetUp reads
  // as "no server runs".
  return std::sscanf(ports.c_str(), "%d %d", &server, &proxy) == 2 ? proxy : 0;
}

bool wait_until(const std::function<bool()>& condition, DWORD timeout_ms) {
  // The deadline is absolute, so a slow condition does not stretch the wait beyond timeout_ms plus
  // one poll.
  const ULONGLONG until = GetTickCount64() + timeout_ms;
  while (GetTickCount64() < until) {
    if (condition()) return true;
    Sleep(100);
  }
  // One last check after the deadline: a condition that became true during the final sleep still
  // counts, and a timeout of 0 asks it exactly once.
  return condition();
}

bool wait_for_log(const std::wstring& text, DWORD timeout_ms) {
  return wait_until([&] { return update_log().find(text) != std::wstring::npos; }, timeout_ms);
}

bool wait_for_request(const std::string& text, DWORD timeout_ms) {
  return wait_until(
      [&] {
        for (const std::string& line : served_requests()) {
          if (line.find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout_ms);
}

// Each poll ends at most one process and reports false, so the loop repeats until a poll finds
// none; only that returns true, within 10 s overall.
bool end_processes(const std::wstring& image) {
  return wait_until(
      [&] {
        Started found = find_process(image, 0);
        if (found.process == nullptr) return true;
        TerminateProcess(found.process, 1);
        WaitForSingleObject(found.process, 2000);
        CloseHandle(found.process);
        return false;
      },
      10000);
}

int count_processes(const std::wstring& image) {
  // The snapshot names only the program's file, so each match by name is confirmed by its full
  // path, compared without case; a process that cannot be opened is not counted.
  const std::wstring name = image.substr(image.find_last_of(L'\\') + 1);
  int count = 0;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, name.c_str()) != 0) continue;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
    if (process == nullptr) continue;
    wchar_t path[MAX_PATH];
    DWORD size = MAX_PATH;
    if (QueryFullProcessImageNameW(process, 0, path, &size) && _wcsicmp(path, image.c_str()) == 0) ++count;
    CloseHandle(process);
  }
  CloseHandle(snapshot);
  return count;
}

size_t count_requests(const std::string& text) {
  const std::vector<std::string> lines = served_requests();
  return static_cast<size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

size_t count_in_log(const std::wstring& text) {
  const std::wstring log = update_log();
  size_t count = 0;
  // Matches do not overlap: the search resumes after each one, so "aa" in "aaaa" counts 2.
  for (size_t at = log.find(text); at != std::wstring::npos; at = log.find(text, at + text.size())) ++count;
  return count;
}

std::wstring launcher_version(const std::wstring& install_directory) {
  // The record lies beside the installation folder, not in it, and is deleted first so that only
  // this start's record is read.
  const std::wstring record = install_directory + L".record.txt";
  DeleteFileW(record.c_str());
  const std::wstring launcher = install_directory + L"\\velmarrow.exe";
  // Kept alive as an application is, so that the launcher sees it start.
  tell_standin({record, L"", L"", L"60000", L""});
  Started started = start(launcher, L"\"" + launcher + L"\"");
  tell_standin({});
  if (started.process == nullptr) return L"";
  wait_for_exit(started, 15000);
  wait_until([&] { return !read_record(record)[L"command_line"].empty(); }, 15000);
  const auto lines = read_record(record)[L"command_line"];
  end_processes(install_directory + L"\\runtime\\bin\\javaw.exe");
  DeleteFileW(record.c_str());
  if (lines.empty()) return L"";
  const std::wstring key = L"-Djpackage.app-version=";
  const size_t at = lines[0].find(key);
  if (at == std::wstring::npos) return L"";
  // The value ends at the first blank or quote: "-Djpackage.app-version=2.0.0 -cp x" yields
  // "2.0.0"; with neither it runs to the line's end.
  const size_t end = lines[0].find_first_of(L" \"", at);
  return lines[0].substr(at + key.size(), end == std::wstring::npos ? std::wstring::npos : end - at - key.size());
}

// The base fixture must succeed first, since folder_ is built from its root_.
void UpdateTest::SetUp() {
  InstallerTest::SetUp();
  if (HasFatalFailure()) return;
  ASSERT_FALSE(update_e2e_directory().empty()) << "UPDATE_E2E_DIR: the folder of the update releases";
  ASSERT_FALSE(update_server_directory().empty()) << "UPDATE_SERVER_DIR: the update server's folder";
  ASSERT_NE(update_proxy_port(), 0) << "no update server runs in " << narrow(update_server_directory());
  // remove_update_footprint deletes log files under TEMP, so TEMP has to lie within the test
  // prefix.
  ASSERT_TRUE(inside_test_prefix(environment_variable(L"TEMP")));
  folder_ = root_ + L"\\Apps\\Velmarrow";
  remove_update_footprint();
}

void UpdateTest::TearDown() {
  // in_test_prefix_ comes from InstallerTest; without it nothing here is removed or ended.
  if (in_test_prefix_) {
    // The updater first, which may start the application again after an install.
    remove_update_footprint();
    end_processes(folder_ + L"\\velmarrow.exe");
    end_processes(folder_ + L"\\runtime\\bin\\javaw.exe");
  }
  InstallerTest::TearDown();
}

void UpdateTest::remove_update_footprint() {
  // The updater first: a copy that waits would install into a folder the
  // next test uses, or hold the state folder open.
  end_processes(folder_ + L"\\" + kUpdaterFileName);
  // The copy and the downloaded setup both run from the state folder, so they are ended before
  // remove_tree removes it.
  end_processes(update_state_file(kUpdaterCopyFileName));
  end_processes(update_state_file(kSetupDownloadFileName));
  remove_tree(update_state_folder());
  DeleteFileW(update_log_path().c_str());
  DeleteFileW((environment_variable(L"TEMP") + L"\\Library by Velmarrow Update.old.log").c_str());
  const std::wstring server = update_server_directory();
  // The folders are recreated empty, so the server finds them but serves and faults nothing from
  // an earlier test.
  for (const wchar_t* folder : {L"\\served", L"\\faults"}) {
    remove_tree(server + folder);
    make_directories(server + folder);
  }
  DeleteFileW((server + L"\\served.log").c_str());
  DeleteFileW((server + L"\\proxy.log").c_str());
  use_proxy(false);
  // Both hives are cleared, so no policy from an earlier test turns updates off.
  set_update_policy(HKEY_CURRENT_USER, 0xFFFFFFFF);
  set_update_policy(HKEY_LOCAL_MACHINE, 0xFFFFFFFF);
}

void UpdateTest::skip_without_updater() {
  // GTEST_SKIP returns only from this method, which is why each test checks IsSkipped() after
  // calling it.
  for (const std::wstring& version : {kInstalledVersion, kNewVersion}) {
    if (!release_has_updater(version)) {
      GTEST_SKIP() << "release " << narrow(version) << " has no " << narrow(kUpdaterFileName)
                   << ": these sources build no updater yet";
    }
  }
  // The old release is installed only after both releases are known to build the updater.
  ASSERT_EQ(install_release(kInstalledVersion, folder_), 0u);
  if (!path_exists(folder_ + L"\\" + kUpdaterFileName)) {
    GTEST_SKIP() << "the setup of release " << narrow(kInstalledVersion) << " installs no "
                 << narrow(kUpdaterFileName) << ": build-installer.sh does not carry it yet";
  }
}

DWORD UpdateTest::install_release(const std::wstring& version, const std::wstring& folder) {
  const std::wstring setup = release_setup(version);
  // /D= takes the rest of the command line as the folder, so it comes last and unquoted, as NSIS
  // silent installs read it.
  Started started = start(setup, L"\"" + setup + L"\" /S /D=" + folder);
  return wait_for_exit(started, 60000);
}

Started UpdateTest::start_velmarrow(const std::wstring& folder, const std::wstring& arguments, DWORD sleep_ms,
                                    const std::wstring& record) {
  const std::wstring launcher = folder + L"\\velmarrow.exe";
  tell_standin({record, L"", L"", std::to_wstring(sleep_ms), L""});
  Started started = start(launcher, L"\"" + launcher + L"\"" + (arguments.empty() ? L"" : L" " + arguments));
  tell_standin({});
  if (started.process == nullptr) return Started{};
  // The launcher exits once it has started Java; the application is then found as its own process.
  EXPECT_EQ(wait_for_exit(started, 15000), 0u) << "the launcher of " << narrow(folder);
  Started application = find_process(folder + L"\\runtime\\bin\\javaw.exe", 10000);
  // keep hands the handle to the fixture, so the application is ended at the end of the test.
  if (application.process != nullptr) keep(application);
  return application;
}

Started UpdateTest::updater_copy(DWORD timeout_ms) {
  Started copy = find_process(update_state_file(kUpdaterCopyFileName), timeout_ms);
  // Kept as a handle of its own: the caller may wait for the copy, which
  // closes the one returned.
  Started kept = copy;
  // When duplication fails nothing is kept, but the copy is still returned.
  if (copy.process != nullptr && DuplicateHandle(GetCurrentProcess(), copy.process, GetCurrentProcess(),
                                                 &kept.process, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    keep(kept);
  }
  return copy;
}

bool UpdateTest::updater_running(const std::wstring& folder) {
  Started found = find_process(folder + L"\\" + kUpdaterFileName, 0);
  if (found.process == nullptr) return false;
  // Only the process's existence matters, so its handle is closed at once.
  CloseHandle(found.process);
  return true;
}

Started UpdateTest::start_check() {
  const std::wstring updater = folder_ + L"\\" + kUpdaterFileName;
  return start(updater, L"\"" + updater + L"\"");
}

DWORD UpdateTest::run_check(DWORD timeout_ms) {
  Started check = start_check();
  // A start that failed is reported as STILL_ACTIVE, as if the updater had never ended.
  if (check.process == nullptr) return STILL_ACTIVE;
  return wait_for_exit(check, timeout_ms);
}

void UpdateTest::expect_release_installed(const std::wstring& version) {
  EXPECT_EQ(registered_string(L"DisplayVersion"), version);
  EXPECT_EQ(registered_string(L"InstallLocation"), folder_);
  for (const wchar_t* program : {L"velmarrow.exe", L"uninstall.exe", kUpdaterFileName}) {
    EXPECT_TRUE(read_file(folder_ + L"\\" + program) == read_file(release_programs(version) + L"\\" + program))
        << "not release " << narrow(version) << "'s " << narrow(program);
  }
}

void UpdateTest::use_proxy(bool on) {
  HKEY key = nullptr;
  // The key is created when absent, so the settings exist even on a fresh profile.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kInternetSettings, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const DWORD enable = on ? 1 : 0;
  RegSetValueExW(key, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enable), sizeof enable);
  if (on) {
    const std::wstring server = L"127.0.0.1:" + std::to_wstring(update_proxy_port());
    RegSetValueExW(key, L"ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(server.c_str()),
                   static_cast<DWORD>((server.size() + 1) * sizeof(wchar_t)));
  } else {
    RegDeleteValueW(key, L"ProxyServer");
  }
  // Deleting ProxyOverride leaves no bypass list from earlier settings.
  RegDeleteValueW(key, L"ProxyOverride");
  RegCloseKey(key);
}

void UpdateTest::set_update_policy(HKEY root, DWORD value) {
  if (value == 0xFFFFFFFF) {
    HKEY key = nullptr;
    // Removal only opens an existing key; when the key is absent there is nothing to delete and
    // none is created.
    if (RegOpenKeyExW(root, kPolicyKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, L"DisableAppUpdate");
      RegCloseKey(key);
    }
    return;
  }
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, kPolicyKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegSetValueExW(key, L"DisableAppUpdate", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

}  // namespace e2e
