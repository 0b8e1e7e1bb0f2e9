// The updater's whole path with the programs a release with update
// parameters ships: the installed release, started by the user, finds the
// new one in the feed the vendor's tool wrote, downloads and verifies it,
// waits while the application runs, installs it once the application has
// ended, and the next start runs the new version; the user's files stay and
// the uninstaller leaves none of the updater's state behind, also when it
// comes while the update waits.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "update_harness.h"
#include "update_state_names.h"
#include "updater_names.h"

namespace {

using namespace e2e;

class UpdateWholePath : public UpdateTest {};

TEST_F(UpdateWholePath, ChecksDownloadsWaitsForTheApplicationInstallsAndTheNextStartRunsTheNewVersion) {
  skip_without_updater();
  if (IsSkipped() || HasFatalFailure()) return;
  StepClock clock;
  put_users_files(folder_);
  // The feed as a vendor publishes it after two releases: the installed one
  // and the new one before it.
  ASSERT_TRUE(serve_feed(L"history"));
  ASSERT_TRUE(serve_setup(L"setup"));
  const std::string setup = setup_variant(L"setup");
  ASSERT_FALSE(setup.empty());
  // The user's Internet settings name a proxy: every request goes through it.
  // (Windows itself sends requests to a loopback host directly, whatever
  // the proxy; Wine sends them to the proxy, which lets the test see them.)
  use_proxy(true);

  const Started application = start_velmarrow(folder_);
  ASSERT_NE(application.process, nullptr) << "the application did not start";
  clock.done("old release installed and started");

  // Nothing follows from a check that never came: each step's wait ends
  // the test when it fails, with what the updater logged.
  ASSERT_TRUE(wait_for_request("/appcast.xml", 30000)) << "the feed was never asked for; the updater's log:\n"
                                                       << read_file(update_log_path());
  const std::wstring setup_name = served_setup_name();
  ASSERT_TRUE(wait_for_request(std::string(setup_name.begin(), setup_name.end()), 60000))
      << "the setup was never asked for; the updater's log:\n" << read_file(update_log_path());
  // Downloaded and verified: the updater's copy waits outside the
  // installation for the application to end.
  Started copy = updater_copy(60000);
  ASSERT_NE(copy.process, nullptr) << "no updater waits to install; its log:\n" << read_file(update_log_path());
  EXPECT_TRUE(read_file(update_state_file(kSetupDownloadFileName)) == setup) << "not the served setup";
  const std::vector<std::string> proxied = proxied_requests();
  for (const std::string& asked : {std::string("/appcast.xml"), std::string(setup_name.begin(), setup_name.end())}) {
    EXPECT_TRUE(std::any_of(proxied.begin(), proxied.end(),
                            [&](const std::string& line) { return line.find(asked) != std::string::npos; }))
        << asked << " did not go through the proxy in the user's settings";
  }
  // The installation's own updater has handed over, so Setup can replace it.
  EXPECT_TRUE(wait_until([&] { return !updater_running(folder_); }, 10000))
      << "the installation's updater still runs beside its copy";
  clock.done("feed read, setup downloaded, updater waiting");

  // Nothing is installed while the application runs.
  Sleep(3000);
  EXPECT_EQ(registered_string(L"DisplayVersion"), kInstalledVersion);
  EXPECT_TRUE(read_file(folder_ + L"\\velmarrow.exe") ==
              read_file(release_programs(kInstalledVersion) + L"\\velmarrow.exe"))
      << "the launcher was replaced while the application runs";
  EXPECT_TRUE(process_running(copy.pid)) << "the updater stopped waiting while the application runs";

  ASSERT_TRUE(end_processes(folder_ + L"\\runtime\\bin\\javaw.exe"));
  clock.done("application ended");
  EXPECT_EQ(wait_for_exit(copy, 120000), 0u) << "the updater's copy did not end; its log:\n"
                                              << read_file(update_log_path());
  clock.done("updater ended");

  EXPECT_EQ(registered_string(L"DisplayVersion"), kNewVersion);
  EXPECT_EQ(registered_string(L"InstallLocation"), folder_);
  for (const wchar_t* program : {L"velmarrow.exe", L"uninstall.exe", kUpdaterFileName}) {
    EXPECT_TRUE(read_file(folder_ + L"\\" + program) == read_file(release_programs(kNewVersion) + L"\\" + program))
        << "not the new release's " << std::string(program, program + wcslen(program));
  }
  EXPECT_FALSE(path_exists(update_state_file(kSetupDownloadFileName))) << "the installed setup was kept";
  EXPECT_FALSE(path_exists(update_state_file(kFailedInstallFileName)));
  EXPECT_TRUE(path_exists(update_state_file(kLastCheckFileName)));
  EXPECT_FALSE(update_log().empty());
  expect_and_take_users_files(folder_);

  EXPECT_EQ(launcher_version(folder_), kNewVersion);
  clock.done("new release started");

  const Outcome removed = run_to_exit(L"", registered_string(L"QuietUninstallString"));
  EXPECT_EQ(removed.exit_code, 0u);
  expect_removed(folder_);
  EXPECT_TRUE(wait_until([] { return !path_exists(update_state_folder()); }, 10000))
      << "the uninstaller left the updater's state folder";
  clock.done("uninstalled");
}

// The user uninstalls while a downloaded release waits for the application
// to end: the uninstaller ends the waiting copy before it ends the
// application, so that no setup starts into the folder it removes, and
// leaves neither the installation nor the updater's state.
TEST_F(UpdateWholePath, AnUninstallWhileAnUpdateWaitsEndsItAndLeavesNothing) {
  skip_without_updater();
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(serve_feed(L"good"));
  ASSERT_TRUE(serve_setup(L"setup"));
  ASSERT_NE(start_velmarrow(folder_).process, nullptr) << "the application did not start";
  Started copy = updater_copy(90000);
  ASSERT_NE(copy.process, nullptr) << "no updater waits to install; its log:\n" << read_file(update_log_path());
  ASSERT_TRUE(wait_until([&] { return !updater_running(folder_); }, 10000));

  const Outcome removed = run_to_exit(L"", registered_string(L"QuietUninstallString"));
  EXPECT_EQ(removed.exit_code, 0u);
  EXPECT_NE(wait_for_exit(copy, 10000), STILL_ACTIVE) << "the uninstaller left the waiting copy running";
  expect_removed(folder_);
  EXPECT_TRUE(wait_until([] { return !path_exists(update_state_folder()); }, 10000))
      << "the uninstaller left the updater's state folder";
  EXPECT_EQ(count_in_log(L"install started"), 0u) << "a setup ran during the uninstall; the log:\n"
                                                  << read_file(update_log_path());
}

}  // namespace
