// Every way an update must refuse or hold, with the programs a release with
// update parameters ships, against the loopback server: a feed or setup that
// is not the vendor's, a release not above the installed one, an address the
// updater does not go to, a server that fails or never answers, a download
// cut short, the administrator's policy, a start of the application during
// the install, two starts at once, and the updater killed at any instant.
// Each refusal installs nothing and starts no setup, says why in the log,
// and leaves the next check to go on; only a check that learnt its outcome
// (nothing newer, or a setup that is not the signed one) waits a day.
//
// Wine cannot show a metered connection: its Network List Manager reports
// every connection as unrestricted, so the download held back on one is
// the fetch tests' pure decision alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "update_harness.h"
#include "update_state_names.h"
#include "updater_names.h"

namespace {

using namespace e2e;

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The state folder's copy of the setup holds none of its bytes: never
// downloaded, deleted, or (after a refused redirect) created empty.
bool no_setup_downloaded() { return read_file(update_state_file(kSetupDownloadFileName)).empty(); }

class UpdateRefusals : public UpdateTest {
 protected:
  std::wstring updater_path() const { return folder_ + L"\\" + kUpdaterFileName; }
  std::wstring application_path() const { return folder_ + L"\\runtime\\bin\\javaw.exe"; }
  std::string setup_name() const { return narrow(served_setup_name()); }

  // Installs the old release with the user's files in it; false when the
  // test is skipped or failed.
  bool install_old_release() {
    skip_without_updater();
    if (IsSkipped() || HasFatalFailure()) return false;
    put_users_files(folder_);
    return true;
  }

  // The user's files still there, checked and put back for what follows.
  void expect_users_files_kept() {
    expect_and_take_users_files(folder_);
    put_users_files(folder_);
  }

  // The waiting copy, once it runs, waited for; its exit code.
  DWORD install_by_copy(DWORD timeout_ms = 120000) {
    Started copy = updater_copy(60000);
    if (copy.process == nullptr) {
      ADD_FAILURE() << "no updater copy started; its log:\n" << read_file(update_log_path());
      return STILL_ACTIVE;
    }
    return wait_for_exit(copy, timeout_ms);
  }
};

// One feed, setup or address the updater must refuse, and what the refusal
// looks like.
struct Refusal {
  const char* what;
  const wchar_t* feed;        // the variant served as /appcast.xml
  const wchar_t* setup;       // the variant served at the setup's name, or null
  bool fault_on_setup;        // whether fault applies to the setup, not the feed
  const char* fault;          // one of fetch_server.py's faults, or null
  bool through_proxy;         // the user's Internet settings name the loopback proxy
  const wchar_t* logged;      // the log line that says why
  bool setup_asked;           // whether the setup's address was requested
  bool check_completed;       // last-check written: the next check a day later
};

// Nothing follows any of these: no setup kept, no copy waiting, nothing
// installed. The feed refusals leave the check incomplete, so the next
// start checks again; a feed that offers nothing newer completed it.
const Refusal kRefusals[] = {
    {"a feed without signature", L"unsigned", nullptr, false, nullptr, false,
     L"feed refused: its signature does not verify", false, false},
    {"a feed with a byte changed after signing", L"changed", nullptr, false, nullptr, false,
     L"feed refused: its signature does not verify", false, false},
    {"a feed signed with another key", L"other-key", nullptr, false, nullptr, false,
     L"feed refused: its signature does not verify", false, false},
    {"a feed over 1 MiB", L"oversized", nullptr, false, nullptr, false, L"feed not fetched: too large", false, false},
    {"the installed version offered again", L"same-version", L"setup", false, nullptr, false,
     L"check completed: nothing newer than", false, true},
    {"an older version", L"older-version", L"setup", false, nullptr, false, L"check completed: nothing newer than",
     false, true},
    {"an item for another system", L"other-os", L"setup", false, nullptr, false,
     L"check completed: nothing newer than", false, true},
    // The only proof that nothing left the machine is the proxy's log: every
    // request goes through it, and none was for the other host.
    {"the setup at plain http on another host", L"remote-http", L"setup", false, nullptr, true,
     L"check completed: nothing newer than", false, true},
    {"the feed answering 404", L"good", L"setup", false, "status 404", false,
     L"feed not fetched: http status (status 404", false, false},
    {"the feed answering 500", L"good", L"setup", false, "status 500", false,
     L"feed not fetched: http status (status 500", false, false},
    // The server's port is shared by every test, so "no server" is the
    // feed's address moved to a loopback port nothing listens on.
    {"no server at the feed's address", L"good", L"setup", false, "redirect 302 http://127.0.0.1:1/appcast.xml",
     false, L"feed not fetched: no connection", false, false},
    {"a setup with one byte changed", L"good", L"setup-changed", false, nullptr, false,
     L"download refused: the setup is not the one the feed signed; deleted", true, true},
    {"the setup redirected to plain http on another host", L"good", L"setup", true,
     "redirect 302 http://updates.example.invalid/velmarrow-setup.exe", true,
     L"download not finished, continued at the next start: refused address", true, false},
};

TEST_F(UpdateRefusals, EachRefusalInstallsNothingSaysWhyAndLeavesTheNextCheckToGoOn) {
  if (!install_old_release()) return;
  StepClock clock;
  for (const Refusal& refusal : kRefusals) {
    SCOPED_TRACE(refusal.what);
    remove_update_footprint();
    if (!serve_feed(refusal.feed)) {
      std::printf("[   skip   ] %s: no %s feed for this version\n", refusal.what, narrow(refusal.feed).c_str());
      continue;
    }
    if (refusal.setup != nullptr) {
      ASSERT_TRUE(serve_setup(refusal.setup));
    }
    if (refusal.fault != nullptr) {
      set_fault(refusal.fault_on_setup ? served_setup_name() : L"appcast.xml", refusal.fault);
    }
    if (refusal.through_proxy) use_proxy(true);

    EXPECT_EQ(run_check(), 0u) << "the check did not end; its log:\n" << read_file(update_log_path());
    EXPECT_NE(update_log().find(refusal.logged), std::wstring::npos)
        << "not logged: " << narrow(refusal.logged) << "; the log:\n" << read_file(update_log_path());
    EXPECT_EQ(count_requests("/appcast.xml"), 1u);
    EXPECT_EQ(count_requests(setup_name()) > 0, refusal.setup_asked);
    EXPECT_TRUE(no_setup_downloaded());
    EXPECT_EQ(count_processes(update_state_file(kUpdaterCopyFileName)), 0) << "a copy waits to install";
    EXPECT_EQ(path_exists(update_state_file(kLastCheckFileName)), refusal.check_completed);
    if (refusal.through_proxy) {
      EXPECT_FALSE(proxied_requests().empty()) << "the updater did not use the proxy the settings name";
      for (const std::string& request : proxied_requests()) {
        EXPECT_EQ(request.find("example.invalid"), std::string::npos) << request;
      }
    }
    clock.done(refusal.what);
  }
  expect_release_installed(kInstalledVersion);
  expect_users_files_kept();

  // None of it sticks: the good feed is taken at the next check.
  remove_update_footprint();
  ASSERT_TRUE(serve_feed(L"good"));
  ASSERT_TRUE(serve_setup(L"setup"));
  EXPECT_EQ(run_check(), 0u);
  EXPECT_NE(updater_copy(30000).process, nullptr) << "the good feed was not taken; the log:\n"
                                                  << read_file(update_log_path());
  EXPECT_NE(update_log().find(L"download verified"), std::wstring::npos);
  clock.done("the good feed taken after them");
}

// A server that accepts the feed's request and never answers holds the one
// check there is: a second start meanwhile adds no check, the check gives up
// within its budget (two minutes, compiled in: the one long wait of these
// tests) without completing, and the next start checks again and installs,
// once.
TEST_F(UpdateRefusals, AServerThatNeverAnswersHoldsOneCheckWhichGivesUpAndTheNextStartInstallsOnce) {
  if (!install_old_release()) return;
  StepClock clock;
  ASSERT_TRUE(serve_feed(L"good"));
  ASSERT_TRUE(serve_setup(L"setup"));
  set_fault(L"appcast.xml", "hang");
  ASSERT_NE(start_velmarrow(folder_).process, nullptr);
  ASSERT_TRUE(wait_for_request("/appcast.xml", 30000)) << "no check came; the log:\n" << read_file(update_log_path());
  clock.done("first start, its check waits for the feed");

  // The second start finds a check due too, and its updater the first at work.
  ASSERT_NE(start_velmarrow(folder_).process, nullptr);
  Started second = start_check();
  EXPECT_EQ(wait_for_exit(second, 10000), 0u) << "a second updater did not end at once";
  EXPECT_TRUE(wait_until([&] { return count_processes(updater_path()) == 1; }, 10000))
      << count_processes(updater_path()) << " updaters run";
  clock.done("second start and a second updater");

  ASSERT_TRUE(wait_for_log(L"feed not fetched: timed out", 150000)) << read_file(update_log_path());
  EXPECT_TRUE(wait_until([&] { return count_processes(updater_path()) == 0; }, 10000));
  EXPECT_EQ(count_requests("/appcast.xml"), 1u);
  EXPECT_EQ(count_in_log(L"check started"), 1u);
  EXPECT_FALSE(path_exists(update_state_file(kLastCheckFileName)));
  expect_release_installed(kInstalledVersion);
  clock.done("the check gave up");

  set_fault(L"appcast.xml", "");
  ASSERT_TRUE(end_processes(application_path()));
  EXPECT_EQ(run_check(), 0u);
  EXPECT_EQ(install_by_copy(), 0u);
  expect_release_installed(kNewVersion);
  expect_users_files_kept();
  EXPECT_EQ(count_in_log(L"install started"), 1u) << read_file(update_log_path());
  clock.done("the next check installed");
}

// A download cut at half is kept with its ETag, the check left incomplete;
// the next start's check continues it from where it stopped, and installs.
TEST_F(UpdateRefusals, ADownloadCutShortIsContinuedByTheNextStartWithRangeAndInstalled) {
  if (!install_old_release()) return;
  StepClock clock;
  ASSERT_TRUE(serve_feed(L"good"));
  ASSERT_TRUE(serve_setup(L"setup"));
  const std::string setup = setup_variant(L"setup");
  set_fault(served_setup_name(), "cut once");
  EXPECT_EQ(run_check(), 0u);
  EXPECT_NE(update_log().find(L"download not finished, continued at the next start: cut short"), std::wstring::npos)
      << read_file(update_log_path());
  const std::string part = read_file(update_state_file(kSetupDownloadFileName));
  ASSERT_FALSE(part.empty());
  ASSERT_LT(part.size(), setup.size());
  EXPECT_TRUE(part == setup.substr(0, part.size())) << "the part kept is not the setup's beginning";
  EXPECT_TRUE(path_exists(update_state_file(kSetupDownloadTagFileName)));
  EXPECT_FALSE(path_exists(update_state_file(kLastCheckFileName)));
  EXPECT_EQ(count_processes(update_state_file(kUpdaterCopyFileName)), 0);
  clock.done("first check cut short");

  ASSERT_NE(start_velmarrow(folder_).process, nullptr);
  const std::string range = "range=bytes=" + std::to_string(part.size()) + "- if-range=\"";
  EXPECT_TRUE(wait_for_request(range, 30000)) << "no continuation from byte " << part.size() << "; requests:\n"
                                             << read_file(update_server_directory() + L"\\served.log");
  Started copy = updater_copy(60000);
  ASSERT_NE(copy.process, nullptr) << read_file(update_log_path());
  ASSERT_TRUE(end_processes(application_path()));
  EXPECT_EQ(wait_for_exit(copy, 120000), 0u);
  expect_release_installed(kNewVersion);
  expect_users_files_kept();
  clock.done("the next start continued and installed");
}

// DisableAppUpdate turns updates off from HKCU or HKLM, a machine value
// deciding over the user's; off, the updater asks nothing of any server.
// Set while the copy waits for the application, it drops the install.
TEST_F(UpdateRefusals, ThePolicyStopsEveryRequestAndDropsAWaitingInstall) {
  if (!install_old_release()) return;
  StepClock clock;
  struct Policy {
    const char* what;
    DWORD machine;  // 0xFFFFFFFF: absent
    DWORD user;
    bool updates_on;
  };
  const Policy policies[] = {
      {"off for the user", 0xFFFFFFFF, 1, false},
      {"off for the machine", 1, 0xFFFFFFFF, false},
      {"on for the machine, off for the user", 0, 1, true},
  };
  for (const Policy& policy : policies) {
    SCOPED_TRACE(policy.what);
    remove_update_footprint();
    ASSERT_TRUE(serve_feed(L"same-version"));
    set_update_policy(HKEY_LOCAL_MACHINE, policy.machine);
    set_update_policy(HKEY_CURRENT_USER, policy.user);
    EXPECT_EQ(run_check(), 0u);
    EXPECT_EQ(served_requests().empty(), !policy.updates_on);
    EXPECT_EQ(update_log().find(L"check skipped: updates are turned off by policy") != std::wstring::npos,
              !policy.updates_on)
        << read_file(update_log_path());
    clock.done(policy.what);
  }
  expect_release_installed(kInstalledVersion);

  remove_update_footprint();
  ASSERT_TRUE(serve_feed(L"good"));
  ASSERT_TRUE(serve_setup(L"setup"));
  ASSERT_NE(start_velmarrow(folder_).process, nullptr);
  Started copy = updater_copy(60000);
  ASSERT_NE(copy.process, nullptr) << read_file(update_log_path());
  set_update_policy(HKEY_CURRENT_USER, 1);
  ASSERT_TRUE(end_processes(application_path()));
  EXPECT_EQ(wait_for_exit(copy, 60000), 0u);
  EXPECT_NE(update_log().find(L"install dropped: updates were turned off by policy"), std::wstring::npos)
      << read_file(update_log_path());
  EXPECT_EQ(update_log().find(L"install started"), std::wstring::npos);
  expect_release_installed(kInstalledVersion);
  expect_users_files_kept();
  clock.done("a waiting install dropped");
}

// A start while the install holds the installing mutex runs no Java: the
// launcher leaves its arguments to the updater, which starts them on the
// new version once Setup has ended. The test holds the mutex itself from
// before the application ends until the launcher has handed over: to the
// launcher a held mutex is an install at work, whoever holds it, and Setup
// is over too soon to be caught reliably. The copy then takes it, installs
// and hands the start on as it does after any install.
TEST_F(UpdateRefusals, AStartDuringTheInstallIsHandedToTheUpdaterAndRunsTheNewVersion) {
  if (!install_old_release()) return;
  StepClock clock;
  ASSERT_TRUE(serve_feed(L"good"));
  ASSERT_TRUE(serve_setup(L"setup"));
  // The copy inherits the stand-in's instructions from this first start, and
  // passes them to the start it makes after the install; each start
  // rewrites the record.
  const std::wstring record = root_ + L"\\record.txt";
  ASSERT_NE(start_velmarrow(folder_, L"", 120000, record).process, nullptr);
  Started copy = updater_copy(60000);
  ASSERT_NE(copy.process, nullptr) << read_file(update_log_path());
  HANDLE installing = CreateMutexW(nullptr, TRUE, kUpdateInstallingMutexName);
  ASSERT_NE(installing, nullptr);
  ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "someone else holds the installing mutex";
  ASSERT_TRUE(end_processes(application_path()));
  ASSERT_TRUE(DeleteFileW(record.c_str()));
  clock.done("copy waiting, installing mutex held");

  const std::wstring launcher = folder_ + L"\\velmarrow.exe";
  // What the launcher hands over: all after its program name, the blank too.
  const std::wstring tail = L" --open \"C:\\users\\a file.vlm\"";
  Started during = start(launcher, L"\"" + launcher + L"\"" + tail);
  EXPECT_EQ(wait_for_exit(during, 15000), 0u);
  EXPECT_EQ(count_processes(application_path()), 0) << "Java started during the install";
  const std::string written = read_file(update_state_file(kStartAfterInstallFileName));
  EXPECT_TRUE(written == std::string(reinterpret_cast<const char*>(tail.data()), tail.size() * sizeof(wchar_t)))
      << "start-after-install does not hold the start's arguments: \""
      << narrow(std::wstring(reinterpret_cast<const wchar_t*>(written.data()), written.size() / sizeof(wchar_t)))
      << "\"";
  ReleaseMutex(installing);
  CloseHandle(installing);
  clock.done("start during the install handed over");

  EXPECT_EQ(wait_for_exit(copy, 120000), 0u);
  expect_release_installed(kNewVersion);
  EXPECT_TRUE(wait_until([&] { return !read_record(record)[L"command_line"].empty(); }, 20000))
      << "the handed-over start did not run; the log:\n" << read_file(update_log_path());
  const auto lines = read_record(record)[L"command_line"];
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(L"-Djpackage.app-version=" + kNewVersion), std::wstring::npos) << narrow(lines[0]);
  EXPECT_NE(lines[0].find(L"C:\\users\\a file.vlm"), std::wstring::npos) << narrow(lines[0]);
  EXPECT_FALSE(path_exists(update_state_file(kStartAfterInstallFileName)));
  expect_users_files_kept();
  clock.done("installed, the start made on the new version");
}

// The updater killed at random instants, as a crash or a logoff kills it:
// the check while it downloads, and the copy before or while Setup runs.
// After each the installation is whole, the old release or the new, with
// the user's files, and the next check brings the new release.
// VELMARROW_KILL_SEED replays a seed.
TEST_F(UpdateRefusals, TheUpdaterKilledAtRandomLeavesAWholeInstallationAndTheNextCheckInstalls) {
  if (!install_old_release()) return;
  const std::wstring seed_text = environment_variable(L"VELMARROW_KILL_SEED");
  const unsigned seed = seed_text.empty() ? static_cast<unsigned>(GetTickCount64())
                                          : static_cast<unsigned>(std::wcstoul(seed_text.c_str(), nullptr, 10));
  std::printf("[   seed   ] %u (VELMARROW_KILL_SEED=%u replays it)\n", seed, seed);
  std::mt19937 random(seed);
  StepClock clock;

  // The download, trickled so that it is under way at every instant drawn.
  ASSERT_TRUE(serve_feed(L"good"));
  ASSERT_TRUE(serve_setup(L"setup"));
  set_fault(served_setup_name(), "trickle");
  for (int trial = 0; trial < 3; ++trial) {
    SCOPED_TRACE(testing::Message() << "download kill " << trial << ", seed " << seed);
    Started check = start_check();
    ASSERT_NE(check.process, nullptr);
    ASSERT_TRUE(wait_until([&] { return count_requests(setup_name()) > static_cast<size_t>(trial); }, 30000))
        << read_file(update_log_path());
    const DWORD delay = std::uniform_int_distribution<DWORD>(0, 3000)(random);
    Sleep(delay);
    TerminateProcess(check.process, 9);
    wait_for_exit(check, 10000);
    std::printf("[   kill   ] check %lu ms into the download, %zu bytes kept\n", delay,
                read_file(update_state_file(kSetupDownloadFileName)).size());
    EXPECT_EQ(count_processes(update_state_file(kUpdaterCopyFileName)), 0);
    EXPECT_FALSE(path_exists(update_state_file(kLastCheckFileName)));
    expect_release_installed(kInstalledVersion);
  }
  set_fault(served_setup_name(), "");
  const ULONGLONG check_started = GetTickCount64();
  EXPECT_EQ(run_check(), 0u);
  EXPECT_EQ(install_by_copy(), 0u);
  // How long the updater runs unkilled, from the check's start to the
  // copy's end: the span the kill instants are drawn from.
  const ULONGLONG install_span = GetTickCount64() - check_started;
  expect_release_installed(kNewVersion);
  expect_users_files_kept();
  clock.done("download killed 3 times, then installed");

  for (int trial = 0; trial < 3; ++trial) {
    SCOPED_TRACE(testing::Message() << "install kill " << trial << ", seed " << seed);
    // From the old release again, as a user who has not updated yet.
    EXPECT_EQ(run_to_exit(L"", registered_string(L"QuietUninstallString")).exit_code, 0u);
    remove_update_footprint();
    ASSERT_EQ(install_release(kInstalledVersion, folder_), 0u);
    ASSERT_EQ(registered_string(L"DisplayVersion"), kInstalledVersion);
    put_users_files(folder_);
    ASSERT_TRUE(serve_feed(L"good"));
    ASSERT_TRUE(serve_setup(L"setup"));
    // The check, its copy or both, whichever runs at the instant drawn.
    Started check = start_check();
    ASSERT_NE(check.process, nullptr);
    const DWORD delay = std::uniform_int_distribution<DWORD>(0, static_cast<DWORD>(install_span))(random);
    Sleep(delay);
    TerminateProcess(check.process, 9);
    wait_for_exit(check, 10000);
    EXPECT_TRUE(end_processes(update_state_file(kUpdaterCopyFileName)));
    // Setup, when it had begun, goes on without the copy: its end is awaited
    // (here it takes under a second). A copy killed inside its start of
    // Setup leaves a process whose first thread never runs (Windows, too,
    // resumes it only at the end of the start): that one is ended after 30 s.
    Started setup = find_process(update_state_file(kSetupDownloadFileName), 0);
    if (setup.process != nullptr && wait_for_exit(setup, 30000) == STILL_ACTIVE) {
      std::printf("[   kill   ] the copy left a Setup that never ran\n");
    }
    const std::wstring log = update_log();
    const char* when = log.find(L"install ended") != std::wstring::npos       ? "after Setup"
                       : log.find(L"install started") != std::wstring::npos   ? "while Setup ran"
                       : log.find(L"download verified") != std::wstring::npos ? "copy before Setup"
                                                                               : "during the check";
    const std::wstring version = registered_string(L"DisplayVersion");
    std::printf("[   kill   ] updater at %lu of %llu ms, %s: %s installed\n", delay, install_span, when,
                narrow(version).c_str());
    ASSERT_TRUE(version == kInstalledVersion || version == kNewVersion) << narrow(version);
    expect_release_installed(version);
    expect_users_files_kept();

    // The next check: the setup kept is verified again and installed, or
    // there is nothing newer.
    EXPECT_EQ(run_check(), 0u);
    if (version == kInstalledVersion) {
      EXPECT_EQ(install_by_copy(), 0u);
    }
    expect_release_installed(kNewVersion);
    expect_users_files_kept();
    clock.done("install killed, then the next check");
  }
  EXPECT_EQ(launcher_version(folder_), kNewVersion);
}

}  // namespace
