// Setup killed from outside at random instants, as a power button, a task
// manager or a crashing session kills it, in every kind of run: a fresh
// install, an upgrade, a downgrade, a move to another folder, and the run
// that recovers from such a kill. After each kill the next run must leave one
// whole installation, the user's files in it, and nothing of ours beside it.
// The instants are drawn uniformly over the time the same run takes unkilled,
// from a seed the output names: VELMARROW_KILL_SEED replays one, and
// VELMARROW_KILL_TRIALS asks for more trials than the few a test run makes.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "installer_harness.h"

namespace {

using namespace e2e;

// Version 3 is version 2 with 2,000 more files: its runs last long enough to
// be killed in the middle of any step.
constexpr int kLarge = 3;
constexpr unsigned kDefaultSeed = 20261213;
constexpr int kDefaultTrials = 3;

class InstallerRandomKills : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    moved_ = root_ + L"\\Moved\\Velmarrow";
    const std::wstring seed = environment_variable(L"VELMARROW_KILL_SEED");
    const std::wstring trials = environment_variable(L"VELMARROW_KILL_TRIALS");
    seed_ = seed.empty() ? kDefaultSeed : static_cast<unsigned>(std::wcstoul(seed.c_str(), nullptr, 10));
    trials_ = trials.empty() ? kDefaultTrials : std::max(1, _wtoi(trials.c_str()));
    random_.seed(seed_ + static_cast<unsigned>(std::hash<std::string>{}(
                             testing::UnitTest::GetInstance()->current_test_info()->name())));
    std::printf("[   seed   ] %u, %d trials\n", seed_, trials_);
  }

  void start_afresh() {
    remove_footprint();
    remove_tree(root_ + L"\\Moved");
  }

  // How long the run takes unkilled, from its start to its exit.
  ULONGLONG duration_of(int version, const std::wstring& arguments) {
    const ULONGLONG started = GetTickCount64();
    EXPECT_EQ(run_setup(version, arguments), 0u);
    return GetTickCount64() - started;
  }

  // Starts the run and kills it after a random share of span_ms; says what
  // happened, and what the kill left beside the installation.
  void run_killed(int version, const std::wstring& arguments, ULONGLONG span_ms, const char* what) {
    const DWORD delay = std::uniform_int_distribution<DWORD>(0, static_cast<DWORD>(span_ms))(random_);
    Started setup = start_setup(version, arguments);
    ASSERT_NE(setup.process, nullptr);
    const bool ran_to_the_end = WaitForSingleObject(setup.process, delay) == WAIT_OBJECT_0;
    if (!ran_to_the_end) TerminateProcess(setup.process, 9);
    wait_for_exit(setup, 10000);
    std::printf("[   kill   ] %s at %4lu of %4llu ms: %s\n", what, delay, span_ms,
                ran_to_the_end ? "had already exited" : "killed");
  }

  // Over an installation of version from holding the user's files, runs
  // version killed and kills it at random, killed_runs times in a row; then
  // version finish must leave one whole installation with those files.
  void kill_over_an_installation(int from, int killed, int killed_runs, int finish, const char* what) {
    ASSERT_EQ(run_setup(from, L"/S"), 0u);
    const ULONGLONG span = duration_of(killed, L"/S");
    for (int trial = 0; trial < trials_; ++trial) {
      SCOPED_TRACE(testing::Message() << "trial " << trial << ", seed " << seed_);
      start_afresh();
      ASSERT_EQ(run_setup(from, L"/S"), 0u);
      put_users_files(install_);
      for (int run = 0; run < killed_runs; ++run) run_killed(killed, L"/S", span, what);
      ASSERT_EQ(run_setup(finish, L"/S"), 0u);
      expect_and_take_users_files(install_);
      expect_installation(install_, finish);
      if (HasFailure()) return;
    }
  }

  std::wstring moved_;
  unsigned seed_ = 0;
  int trials_ = 0;
  std::mt19937 random_;
};

TEST_F(InstallerRandomKills, AFreshInstall) {
  const ULONGLONG span = duration_of(kLarge, L"/S");
  for (int trial = 0; trial < trials_; ++trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial << ", seed " << seed_);
    start_afresh();
    run_killed(kLarge, L"/S", span, "fresh install");
    ASSERT_EQ(run_setup(2, L"/S"), 0u);
    expect_installation(install_, 2);
    if (HasFailure()) return;
  }
}

TEST_F(InstallerRandomKills, AnUpgrade) { kill_over_an_installation(1, kLarge, 1, 2, "upgrade"); }

// From the large version down: most of its time goes to deleting the
// replaced installation.
TEST_F(InstallerRandomKills, ADowngrade) { kill_over_an_installation(kLarge, 1, 1, 1, "downgrade"); }

// The next run goes into the new folder, or, every other trial, without /D=:
// then it finishes the move when the kill came after the swap, and stays in
// the old folder when it came before. Either way one folder is left.
TEST_F(InstallerRandomKills, AMoveToAnotherFolder) {
  ASSERT_EQ(run_setup(kLarge, L"/S"), 0u);
  const ULONGLONG span = duration_of(2, L"/S /D=" + moved_);
  for (int trial = 0; trial < trials_; ++trial) {
    SCOPED_TRACE(testing::Message() << "trial " << trial << ", seed " << seed_);
    start_afresh();
    ASSERT_EQ(run_setup(kLarge, L"/S"), 0u);
    put_users_files(install_);
    run_killed(2, L"/S /D=" + moved_, span, "move");
    ASSERT_EQ(run_setup(2, trial % 2 == 0 ? L"/S /D=" + moved_ : L"/S"), 0u);
    const std::wstring installed = registered_string(L"InstallLocation");
    ASSERT_TRUE(installed == install_ || installed == moved_) << installed;
    const std::wstring other = installed == install_ ? moved_ : install_;
    for (const wchar_t* suffix : {L"", L".new", L".old"}) {
      EXPECT_FALSE(path_exists(other + suffix)) << "left: " << other << suffix;
    }
    expect_and_take_users_files(installed);
    expect_installation(installed, 2);
    if (HasFailure()) return;
  }
}

// The run that finishes an interrupted upgrade, killed in turn at a random
// instant of its own: the run after it still ends with one installation.
TEST_F(InstallerRandomKills, TheRunThatRecoversFromAKill) {
  kill_over_an_installation(1, kLarge, 2, 2, "upgrade, then the recovering run");
}

}  // namespace
