// What the updater's end-to-end tests share: the two releases built with the
// tests' update parameters (the installed one with this build's version, the
// new one with a higher version), the loopback server they fetch from
// (tests/update/fetch_server.py, on the port those builds were compiled
// with) and the feeds it can serve (tests/update/e2e_feeds.py), the updater's
// traces (its state folder, its log, the server's request log), and a fixture
// that leaves none of them, nor an installation, between tests.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "installer_harness.h"

namespace e2e {

// The installed release's version (the build's) and the new release's.
extern const std::wstring kInstalledVersion;
extern const std::wstring kNewVersion;

// The folder the build made the releases and feeds in (UPDATE_E2E_DIR), and
// the running server's (UPDATE_SERVER_DIR).
std::wstring update_e2e_directory();
std::wstring update_server_directory();
// A release's programs as its build made them (velmarrow.exe, uninstall.exe,
// velmarrow-update.exe when the sources have the updater), and its setup.
std::wstring release_programs(const std::wstring& version);
std::wstring release_setup(const std::wstring& version);
// Whether that release's build made the updater.
bool release_has_updater(const std::wstring& version);

// %LOCALAPPDATA%\Library by Velmarrow Updates and a file in it.
std::wstring update_state_folder();
std::wstring update_state_file(const wchar_t* name);
// %TEMP%\Library by Velmarrow Update.log, and its text (empty when absent).
std::wstring update_log_path();
std::wstring update_log();

// The served folder. The feed variants are the names of e2e_feeds.py
// (L"good", L"history", L"other-key", L"unsigned", L"changed",
// L"same-version", L"older-version", L"other-os", L"remote-http",
// L"oversized"); serve_feed copies one to /appcast.xml, false when it does
// not exist. The setup variants are L"setup" (the new release's) and
// L"setup-changed" (one byte changed), served at the name every feed gives,
// velmarrow-<new>-setup.exe. Each replaces the file at once, never leaving
// half of it to be served.
bool serve_feed(const std::wstring& variant);
bool serve_setup(const std::wstring& variant);
// Any bytes under a name; false when they cannot be written.
bool serve_file(const std::wstring& name, const std::string& bytes);
// A feed made at test time: the signed bytes of a variant (all of it when
// it has no signature block), to change as a test needs, then served
// signed with the test key exactly as write-appcast.py signs (the block
// appended, LF line ends); and a setup's signature for its enclosure.
std::string feed_document(const std::wstring& variant);
bool serve_signed_feed(const std::string& document);
std::string setup_signature(const std::string& setup);
// The served setup's name, and the feed's and setup's addresses.
std::wstring served_setup_name();
std::wstring served_url(const std::wstring& name);
// The bytes of a feed or setup variant as the build made them.
std::string feed_variant(const std::wstring& variant);
std::string setup_variant(const std::wstring& variant);

// The next answers for /name: one of fetch_server.py's faults ("cut once",
// "status 404", "status 500", "hang", "redirect 302 <url>", "trickle",
// "norange"), "... once" for the next answer alone. An empty fault removes
// it (which also releases a "hang").
void set_fault(const std::wstring& name, const std::string& fault);

// Every request the served folder's server logged, one a line as
// "<path> range=<Range> if-range=<If-Range> fault=<fault>", and those the
// proxy carried, by their absolute address; empty when none.
std::vector<std::string> served_requests();
std::vector<std::string> proxied_requests();
// The proxy's port, beside the server's.
int update_proxy_port();

// Polls condition every 100 ms until it holds; false when timeout_ms passed
// first (the condition is then asked once more).
bool wait_until(const std::function<bool()>& condition, DWORD timeout_ms);
// The log holds text (as a substring of its UTF-8 read as text); false after timeout_ms.
bool wait_for_log(const std::wstring& text, DWORD timeout_ms);
// The server logged a request whose line holds text; false after timeout_ms.
bool wait_for_request(const std::string& text, DWORD timeout_ms);

// Ends every process whose program is image; true when none is left
// within 10 s.
bool end_processes(const std::wstring& image);
// How many processes run image now.
int count_processes(const std::wstring& image);
// How many lines of the server's request log, and of the updater's log, hold text.
size_t count_requests(const std::string& text);
size_t count_in_log(const std::wstring& text);

// The version the installation's launcher hands to Java
// (-Djpackage.app-version=); empty when the stand-in recorded none within
// 15 s. The application it starts is ended again; the start is one like
// any other, so the launcher also starts the updater when a check is due.
std::wstring launcher_version(const std::wstring& install_directory);

class UpdateTest : public InstallerTest {
 protected:
  // InstallerTest's, then no updater process, state folder, log, served file,
  // fault, request log, proxy or policy of an earlier test.
  void SetUp() override;
  void TearDown() override;
  void remove_update_footprint();

  // The test is skipped, saying why, when the releases lack the updater:
  // before the updater's sources exist, or before their setups carry it.
  // Call first in each test, then return when IsSkipped().
  void skip_without_updater();

  // Installs a release silently into folder (Setup's /S /D=), which ends in
  // Velmarrow as every installation's does; its exit code.
  DWORD install_release(const std::wstring& version, const std::wstring& folder);
  // Starts folder\velmarrow.exe with arguments as the Start Menu does, the
  // stand-in runtime told to stay alive for sleep_ms and to record its
  // start into record (when given); waits for the launcher to exit 0 and
  // returns the application's process (null when it did not come), kept to
  // be ended at the end of the test.
  Started start_velmarrow(const std::wstring& folder, const std::wstring& arguments = L"",
                          DWORD sleep_ms = 120000, const std::wstring& record = L"");
  // The updater's copy that waits to install, once it runs; null after timeout_ms.
  Started updater_copy(DWORD timeout_ms);
  // Whether folder's updater runs now.
  bool updater_running(const std::wstring& folder);
  // Starts folder_'s updater as the launcher starts it for a check (no
  // arguments), without the launcher's 4-second watch before it; and that
  // start waited for: its exit code, STILL_ACTIVE when it did not end
  // within timeout_ms (it is then ended).
  Started start_check();
  DWORD run_check(DWORD timeout_ms = 60000);
  // folder_ holds release version whole: registered as installed there, and
  // its programs, byte for byte, those of that release.
  void expect_release_installed(const std::wstring& version);

  // The loopback proxy in the user's Internet settings, with no bypass list,
  // so that every request the updater makes, one to another host too, goes
  // to it and is logged, and none leaves the machine; or no proxy.
  void use_proxy(bool on);
  // DisableAppUpdate under Software\Policies\Library by Velmarrow in root;
  // removed with a value of 0xFFFFFFFF.
  void set_update_policy(HKEY root, DWORD value);

  // A fresh installation folder under root_, not the default one, so that
  // an update that forgets where it is installed shows.
  std::wstring folder_;
};

}  // namespace e2e
