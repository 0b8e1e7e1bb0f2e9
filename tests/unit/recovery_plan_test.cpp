// The recovery of interrupted runs, tested exhaustively on a model of the
// folders and the registration: every combination of what the target, the
// folders beside it, the registered installation, a staged registration and
// the old folder of a move can hold. Each combination is taken through a whole
// run, and through a run killed after each single step and then run again;
// each must end with one whole installation, every user's file in it, and
// nothing of ours beside it, or with a refusal that lost nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "exit_codes.h"
#include "recovery_plan.h"

namespace {

// ---- The table tests of the single decisions ----

TEST(BesideRecovery, EachLeftoverIsFinishedOrUndone) {
  using K = FolderKind;
  struct Case {
    K folder, staging, set_aside;
    uint64_t legacy_present, legacy_whole;
    bool clear;
    int put_back;
    bool delete_staging, delete_set_aside;
    uint64_t delete_legacy;
  };
  const Case cases[] = {
      // Nothing beside.
      {K::kWhole, K::kAbsent, K::kAbsent, 0, 0, false, 0, false, false, 0},
      // Killed while laying out the new files, or before the renames.
      {K::kWhole, K::kPart, K::kAbsent, 0, 0, false, 0, true, false, 0},
      {K::kAbsent, K::kWhole, K::kAbsent, 0, 0, false, 0, true, false, 0},
      // Killed between the two renames: the old installation comes back.
      {K::kAbsent, K::kWhole, K::kWhole, 0, 0, false, -1, true, false, 0},
      {K::kLeftovers, K::kWhole, K::kWhole, 0, 0, true, -1, true, false, 0},
      // After the renames: the replaced installation goes.
      {K::kWhole, K::kAbsent, K::kWhole, 0, 0, false, 0, false, true, 0},
      {K::kWhole, K::kAbsent, K::kPart, 0, 0, false, 0, false, true, 0},
      {K::kPart, K::kAbsent, K::kWhole, 0, 0, false, 0, false, true, 0},
      // A deletion cut short, then the installation removed: what is left
      // of the user's files comes back with it.
      {K::kAbsent, K::kAbsent, K::kPart, 0, 0, false, -1, false, false, 0},
      // The installation removed while its predecessor waited to be deleted.
      {K::kAbsent, K::kAbsent, K::kWhole, 0, 0, false, -1, false, false, 0},
      // Someone else's files where the installation was: both stay.
      {K::kForeign, K::kAbsent, K::kWhole, 0, 0, false, 0, false, false, 0},
      {K::kForeign, K::kAbsent, K::kPart, 0, 0, false, 0, false, false, 0},
      // The previous installer: the highest whole copy comes back.
      {K::kForeign, K::kAbsent, K::kAbsent, 0b111, 0b011, true, 2, false, false, 0b101},
      {K::kAbsent, K::kAbsent, K::kAbsent, 0b1, 0b1, false, 1, false, false, 0},
      {K::kWhole, K::kAbsent, K::kAbsent, 0b11, 0b11, false, 0, false, false, 0b11},
      {K::kAbsent, K::kAbsent, K::kAbsent, 0b1, 0b0, false, 0, false, false, 0b1},
      // Ours before the previous installer's.
      {K::kAbsent, K::kWhole, K::kWhole, 0b1, 0b1, false, -1, true, false, 0b1},
  };
  for (const Case& c : cases) {
    const BesidePlan plan = plan_beside_recovery({c.folder, c.staging, c.set_aside, c.legacy_present, c.legacy_whole});
    SCOPED_TRACE(testing::Message() << int(c.folder) << "/" << int(c.staging) << "/" << int(c.set_aside) << "/"
                                    << c.legacy_present << "/" << c.legacy_whole);
    EXPECT_EQ(plan.clear_folder, c.clear);
    EXPECT_EQ(plan.put_back, c.put_back);
    EXPECT_EQ(plan.delete_staging, c.delete_staging);
    EXPECT_EQ(plan.delete_set_aside, c.delete_set_aside);
    EXPECT_EQ(plan.delete_legacy, c.delete_legacy);
  }
}

TEST(StagedRegistration, CommittedOnlyOnceItsFolderWasSwappedIn) {
  using K = FolderKind;
  EXPECT_EQ(decide_staged_registration(false, false, K::kWhole, false), StagedDecision::kNothing);
  EXPECT_EQ(decide_staged_registration(true, true, K::kWhole, false), StagedDecision::kCommit);
  EXPECT_EQ(decide_staged_registration(true, false, K::kWhole, false), StagedDecision::kDiscard);
  EXPECT_EQ(decide_staged_registration(true, true, K::kWhole, true), StagedDecision::kDiscard);
  EXPECT_EQ(decide_staged_registration(true, true, K::kAbsent, true), StagedDecision::kDiscard);
  EXPECT_EQ(decide_staged_registration(true, true, K::kPart, false), StagedDecision::kDiscard);
}

TEST(MovedFrom, TheOldFolderGoesOnlyWhenItMayAndTheUsersFilesHaveAPlace) {
  using K = FolderKind;
  using D = MovedFromDecision;
  EXPECT_EQ(decide_moved_from(false, true, K::kWhole, K::kWhole), D::kNothing);
  EXPECT_EQ(decide_moved_from(true, true, K::kWhole, K::kWhole), D::kFinish);
  EXPECT_EQ(decide_moved_from(true, true, K::kPart, K::kWhole), D::kFinish);
  EXPECT_EQ(decide_moved_from(true, true, K::kLeftovers, K::kWhole), D::kFinish);
  // A deletion of ours never leaves files without the list: someone put them there.
  EXPECT_EQ(decide_moved_from(true, true, K::kForeign, K::kWhole), D::kForget);
  EXPECT_EQ(decide_moved_from(true, true, K::kAbsent, K::kWhole), D::kForget);
  EXPECT_EQ(decide_moved_from(true, false, K::kWhole, K::kWhole), D::kForget);
  EXPECT_EQ(decide_moved_from(true, true, K::kWhole, K::kAbsent), D::kForget);
  EXPECT_EQ(decide_moved_from(true, true, K::kLeftovers, K::kAbsent), D::kFinish);
}

TEST(MovedFrom, OnlyAnInstallFolderApartFromTheInstallationMayBeRemoved) {
  struct Case {
    const wchar_t* folder;
    const wchar_t* installed;
    bool may;
  };
  const Case cases[] = {
      {L"C:\\Old\\Velmarrow", L"D:\\New\\Velmarrow", true},
      {L"C:\\Old\\velmarrow", L"C:\\New\\Velmarrow", true},
      {L"\\\\server\\share\\Velmarrow", L"C:\\New\\Velmarrow", true},
      {L"C:\\Old\\Velmarrow2", L"D:\\New\\Velmarrow", false},
      {L"C:\\Old", L"D:\\New\\Velmarrow", false},
      {L"Velmarrow", L"D:\\New\\Velmarrow", false},
      {L"C:\\New\\Velmarrow", L"c:\\new\\VELMARROW", false},
      {L"C:\\New\\Velmarrow\\Velmarrow", L"C:\\New\\Velmarrow", false},
      {L"C:\\Velmarrow", L"C:\\Velmarrow\\Apps\\Velmarrow", false},
      {L"C:\\Velmarrow", L"C:\\Velmarrow2\\Velmarrow", true},
      // Every letter in any case, as the file system compares names, not only ASCII.
      {L"C:\\\u00C4rger\\Velmarrow", L"C:\\\u00E4rger\\Velmarrow", false},
      {L"C:\\\u00C4rger\\Velmarrow", L"C:\\\u00E4rger\\Velmarrow\\Sub\\Velmarrow", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(may_remove_old_folder(c.folder, c.installed), c.may) << c.folder << " / " << c.installed;
  }
}

TEST(InstallPlan, OnlyAnInstallationIsReplacedOrMovedFrom) {
  using K = FolderKind;
  struct Case {
    K target;
    bool elsewhere;
    K registered;
    int refusal;
    bool replace, clear, move, clear_registered;
  };
  const Case cases[] = {
      {K::kAbsent, false, K::kAbsent, 0, false, false, false, false},
      {K::kLeftovers, false, K::kAbsent, 0, false, true, false, false},
      {K::kWhole, false, K::kAbsent, 0, true, false, false, false},
      {K::kPart, false, K::kAbsent, 0, true, false, false, false},
      {K::kForeign, false, K::kAbsent, kExitForeignFolder, false, false, false, false},
      {K::kAbsent, true, K::kWhole, 0, false, false, true, false},
      {K::kWhole, true, K::kPart, 0, true, false, true, false},
      {K::kAbsent, true, K::kForeign, 0, false, false, false, false},
      {K::kAbsent, true, K::kLeftovers, 0, false, false, false, true},
      {K::kForeign, true, K::kWhole, kExitForeignFolder, false, false, false, false},
  };
  for (const Case& c : cases) {
    const InstallPlan plan = plan_install(c.target, c.elsewhere, c.registered);
    SCOPED_TRACE(testing::Message() << int(c.target) << "/" << c.elsewhere << "/" << int(c.registered));
    EXPECT_EQ(plan.refusal_exit_code, c.refusal);
    EXPECT_EQ(plan.replace_target, c.replace);
    EXPECT_EQ(plan.clear_target, c.clear);
    EXPECT_EQ(plan.move_from_registered, c.move);
    EXPECT_EQ(plan.clear_registered, c.clear_registered);
  }
}

// ---- The model ----

// A folder: each file by name, with where its bytes come from: "ship:V" for a
// file version V brought, "user:X" for the user's file X, "foreign:X" for
// someone else's.
using Folder = std::map<std::string, std::string>;

constexpr char kLauncher[] = "velmarrow.exe";
constexpr char kList[] = "velmarrow-files.txt";
constexpr char kStartLog[] = "velmarrow-start.log";
constexpr char kArchive[] = "lib\\app.jar";

struct Key {
  bool present = false;
  bool complete = false;
  bool hidden = false;
  std::string location;
  std::string moved_from;
};

struct World {
  std::map<std::string, Folder> folders;
  Key key;     // the registration
  Key staged;  // the registration staged beside it
};

bool is_ours(const std::string& name) { return name == kLauncher || name == kList || name == kArchive; }

FolderKind kind_of(const World& world, const std::string& name) {
  const auto found = world.folders.find(name);
  if (found == world.folders.end()) return FolderKind::kAbsent;
  const Folder& folder = found->second;
  if (folder.count(kLauncher) != 0) return FolderKind::kWhole;
  bool leftovers = true;
  for (const auto& file : folder) leftovers = leftovers && (file.first == kStartLog || file.first == kList);
  if (leftovers) return FolderKind::kLeftovers;
  return folder.count(kList) != 0 ? FolderKind::kPart : FolderKind::kForeign;
}

Folder installation(const std::string& version, const std::string& user) {
  Folder folder{{kLauncher, "ship:" + version}, {kList, "ship:" + version}, {kArchive, "ship:" + version}};
  if (!user.empty()) {
    folder["user-" + user + ".txt"] = "user:" + user;
    // A name every installation's user has: the carried ones clash.
    folder["My Export.csv"] = "user:export-" + user;
  }
  return folder;
}

Folder of_kind(FolderKind kind, const std::string& version, const std::string& user) {
  switch (kind) {
    case FolderKind::kAbsent:
      break;
    case FolderKind::kLeftovers:
      return Folder{{kStartLog, "user:log-" + user}};
    case FolderKind::kWhole:
      return installation(version, user);
    case FolderKind::kPart: {
      Folder folder = installation(version, user);
      folder.erase(kLauncher);
      return folder;
    }
    case FolderKind::kForeign:
      return Folder{{"Thesis.docx", "foreign:" + user}};
  }
  return Folder{};
}

// One atomic step of a run; a kill lands between two of them.
using Step = std::function<void(World&)>;

// The folder names of the model: the target, the registered installation
// elsewhere, and the old folder of an earlier move.
const std::string kTarget = "T";
const std::string kRegistered = "R";
const std::string kMovedFrom = "M";

// The steps of a run of this version into target, decided as the engine
// decides: each decision is taken on the world as the steps before it left
// it, so the steps are generated while they are applied.
class ModelRun {
 public:
  ModelRun(World& world, std::string target, std::string version, size_t kill_after)
      : world_(world), target_(std::move(target)), version_(std::move(version)), kill_after_(kill_after) {}

  // True when the run was killed; exit code otherwise.
  bool killed() const { return killed_; }
  int exit_code() const { return exit_code_; }

  void go() {
    // Where an interrupted run staged its files, whatever this run's target.
    const std::string staged = world_.staged.present ? world_.staged.location : "";
    if (!finish_staged_registration()) return;
    if (!recover_beside(target_)) return;
    const std::string registered = world_.key.present ? world_.key.location : "";
    if (!registered.empty() && registered != target_ && !recover_beside(registered)) return;
    if (!staged.empty() && staged != target_ && staged != registered && !recover_beside(staged)) return;
    if (!finish_moved_from()) return;
    install();
  }

 private:
  // Applies a step unless the kill comes first; false once killed.
  bool step(const Step& change) {
    if (killed_) return false;
    if (done_ == kill_after_) {
      killed_ = true;
      return false;
    }
    change(world_);
    ++done_;
    return true;
  }

  bool delete_tree(const std::string& name) {
    // The launcher first, the list last: a deletion cut short never looks
    // whole, and still tells the user's files from the installation's.
    return step([name](World& w) { w.folders[name].erase(kLauncher); }) &&
           step([name](World& w) {
             Folder& folder = w.folders[name];
             for (auto file = folder.begin(); file != folder.end();) {
               file = file->first == kList ? std::next(file) : folder.erase(file);
             }
           }) &&
           step([name](World& w) { w.folders.erase(name); });
  }

  bool rename(const std::string& from, const std::string& to) {
    return step([from, to](World& w) {
      ASSERT_EQ(w.folders.count(to), 0u) << from << " -> " << to;
      w.folders[to] = w.folders[from];
      w.folders.erase(from);
    });
  }

  // The user's files of from go to the same name in into, beside a taken
  // name with .yours appended; skip_carried leaves out what is already there.
  bool carry(const std::string& from, const std::string& into, bool skip_carried) {
    const Folder source = world_.folders[from];
    const bool listed = source.count(kList) != 0;
    for (const auto& file : source) {
      if ((listed && is_ours(file.first)) || (!listed && (file.first == kLauncher || file.first == kArchive))) {
        continue;
      }
      const Folder& destination = world_.folders[into];
      bool there = false;
      std::string name = file.first;
      for (; destination.count(name) != 0; name += ".yours") {
        there = there || destination.at(name) == file.second;
      }
      if (skip_carried && there) continue;
      if (!step([into, name, file](World& w) { w.folders[into][name] = file.second; })) return false;
    }
    return true;
  }

  bool commit_staged() {
    return step([](World& w) { w.key = Key{}; }) &&
           step([](World& w) {
             w.key = w.staged;
             w.key.hidden = true;
             w.staged = Key{};
           }) &&
           step([](World& w) { w.key.hidden = false; });
  }

  bool finish_staged_registration() {
    if (world_.key.present && world_.key.hidden && !world_.staged.present) {
      if (!step([](World& w) { w.key.hidden = false; })) return false;
    }
    const std::string& folder = world_.staged.location;
    const StagedDecision decision =
        decide_staged_registration(world_.staged.present, world_.staged.complete, kind_of(world_, folder),
                                   world_.folders.count(folder + ".new") != 0);
    if (decision == StagedDecision::kCommit) return commit_staged();
    if (decision == StagedDecision::kDiscard) return step([](World& w) { w.staged = Key{}; });
    return true;
  }

  bool finish_moved_from() {
    const std::string moved_from = world_.key.moved_from;
    const std::string installed = world_.key.location;
    const MovedFromDecision decision = decide_moved_from(!moved_from.empty(), moved_from != installed,
                                                         kind_of(world_, moved_from), kind_of(world_, installed));
    if (decision == MovedFromDecision::kForget) return step([](World& w) { w.key.moved_from.clear(); });
    if (decision != MovedFromDecision::kFinish) return true;
    const bool has_files = is_installation_kind(kind_of(world_, moved_from));
    return (!has_files || carry(moved_from, installed, true)) && delete_tree(moved_from) &&
           step([](World& w) { w.key.moved_from.clear(); });
  }

  bool recover_beside(const std::string& folder) {
    BesideState state = {kind_of(world_, folder), kind_of(world_, folder + ".new"), kind_of(world_, folder + ".old"),
                         0, 0};
    for (int number = 1; number <= 2; ++number) {
      const std::string legacy = folder + ".old-" + std::to_string(number);
      if (world_.folders.count(legacy) != 0) state.legacy_present |= uint64_t{1} << (number - 1);
      if (kind_of(world_, legacy) == FolderKind::kWhole) state.legacy_whole |= uint64_t{1} << (number - 1);
    }
    const BesidePlan plan = plan_beside_recovery(state);
    if (plan.clear_folder && !step([folder](World& w) { w.folders.erase(folder); })) return false;
    if (plan.put_back != 0 &&
        !rename(plan.put_back < 0 ? folder + ".old" : folder + ".old-" + std::to_string(plan.put_back), folder)) {
      return false;
    }
    if (plan.delete_staging && !delete_tree(folder + ".new")) return false;
    if (plan.delete_set_aside && !delete_tree(folder + ".old")) return false;
    for (int number = 1; number <= 2; ++number) {
      if ((plan.delete_legacy >> (number - 1) & 1U) != 0) legacy_.push_back(folder + ".old-" + std::to_string(number));
    }
    return true;
  }

  void install() {
    const std::string registered = world_.key.present ? world_.key.location : "";
    const bool elsewhere = !registered.empty() && registered != target_;
    const InstallPlan plan = plan_install(kind_of(world_, target_), elsewhere, kind_of(world_, registered));
    if (plan.refusal_exit_code != 0) {
      exit_code_ = plan.refusal_exit_code;
      return;
    }
    // Leftovers are nobody's: gone before anything depends on them.
    if (plan.clear_registered && !step([registered](World& w) { w.folders.erase(registered); })) return;
    const std::string staging = target_ + ".new";
    const std::string version = version_;
    // Where this run lays its files out is on record before the first file,
    // for a next run into another folder: an incomplete staged registration.
    Key journal;
    journal.present = true;
    journal.location = target_;
    if (!step([journal](World& w) { w.staged = journal; })) return;
    // The payload, as NSIS lays it out: the launcher comes last.
    if (!step([staging, version](World& w) { w.folders[staging] = Folder{{kList, "ship:" + version}}; }) ||
        !step([staging, version](World& w) { w.folders[staging][kArchive] = "ship:" + version; })) {
      return;
    }
    if (plan.replace_target && !carry(target_, staging, false)) return;
    if (plan.move_from_registered && !carry(registered, staging, false)) return;
    for (const std::string& legacy : legacy_) {
      if (!carry(legacy, staging, true)) return;
    }
    if (!step([staging, version](World& w) { w.folders[staging][kLauncher] = "ship:" + version; })) return;

    // The values go into the journal's key; it is complete with the last one.
    const std::string moved_from = plan.move_from_registered ? registered : "";
    if (!step([moved_from](World& w) { w.staged.moved_from = moved_from; }) ||
        !step([](World& w) { w.staged.complete = true; })) {
      return;
    }
    if (plan.replace_target && !rename(target_, target_ + ".old")) return;
    if (plan.clear_target && !step([this](World& w) { w.folders.erase(target_); })) return;
    if (!rename(staging, target_) || !commit_staged()) return;
    if (plan.move_from_registered &&
        (!carry(registered, target_, true) || !delete_tree(registered) ||
         !step([](World& w) { w.key.moved_from.clear(); }))) {
      return;
    }
    if (plan.replace_target && !delete_tree(target_ + ".old")) return;
    for (const std::string& legacy : legacy_) {
      if (!delete_tree(legacy)) return;
    }
    exit_code_ = kExitInstalled;
  }

  World& world_;
  std::string target_;
  std::string version_;
  size_t kill_after_;
  size_t done_ = 0;
  // The previous installer's set-aside folders: it carried none of the
  // user's files, so they are carried now, and the folders go at the end.
  std::vector<std::string> legacy_;
  bool killed_ = false;
  int exit_code_ = -1;
};

// Every user's and someone else's file of a world, by its origin.
std::multiset<std::string> precious(const World& world) {
  std::multiset<std::string> origins;
  for (const auto& folder : world.folders) {
    // A staging folder holds only copies.
    if (folder.first.size() > 4 && folder.first.compare(folder.first.size() - 4, 4, ".new") == 0) continue;
    for (const auto& file : folder.second) {
      if (file.second.rfind("user:", 0) == 0 || file.second.rfind("foreign:", 0) == 0) origins.insert(file.second);
    }
  }
  return origins;
}

std::set<std::string> origins_in(const World& world, const std::string& folder) {
  std::set<std::string> origins;
  const auto found = world.folders.find(folder);
  if (found == world.folders.end()) return origins;
  for (const auto& file : found->second) origins.insert(file.second);
  return origins;
}

std::string describe(const World& world) {
  std::string text;
  for (const auto& folder : world.folders) {
    text += folder.first + "{";
    for (const auto& file : folder.second) text += file.first + "=" + file.second + " ";
    text += "} ";
  }
  auto key = [](const char* name, const Key& k) {
    return std::string(name) + (k.present ? "(" + k.location + (k.complete ? "" : ",incomplete") +
                                                (k.hidden ? ",hidden" : "") +
                                                (k.moved_from.empty() ? "" : ",from " + k.moved_from) + ") "
                                          : "(none) ");
  };
  return text + key("K", world.key) + key("N", world.staged);
}

// Start logs go with leftovers; everything else of the user's is kept.
bool may_go(const std::string& origin) { return origin.rfind("user:log-", 0) == 0; }

// What every run must leave: with a refusal, everything precious still
// somewhere and the registered installation still whole; installed, one
// whole installation of this version in the target, and every user's file of
// the world before it still somewhere. A run into the folder the interrupted
// run worked on (strict) also finishes all of that run's work: every user's
// file in the installation, and nothing of ours anywhere else.
void expect_sound_end(const World& before, const World& after, const std::string& target, int exit_code,
                      bool strict, const std::string& context) {
  SCOPED_TRACE(context + "\nbefore: " + describe(before) + "\nafter:  " + describe(after));
  const std::multiset<std::string> kept = precious(after);
  for (const std::string& origin : precious(before)) {
    if (may_go(origin)) continue;
    ASSERT_GT(kept.count(origin), 0u) << "lost " << origin;
  }
  EXPECT_FALSE(after.staged.present);
  if (exit_code != kExitInstalled) {
    ASSERT_EQ(exit_code, kExitForeignFolder);
    if (before.key.present && kind_of(before, before.key.location) == FolderKind::kWhole &&
        before.key.location != target) {
      EXPECT_EQ(kind_of(after, before.key.location), FolderKind::kWhole);
    }
    return;
  }
  ASSERT_EQ(kind_of(after, target), FolderKind::kWhole);
  EXPECT_EQ(after.folders.at(target).at(kLauncher), "ship:3");
  EXPECT_TRUE(after.key.present && after.key.complete && !after.key.hidden);
  EXPECT_EQ(after.key.location, target);
  EXPECT_EQ(after.key.moved_from, "");
  // Wherever the next run goes, it clears what the killed run laid out.
  for (const auto& folder : after.folders) {
    const bool staging = folder.first.size() > 4 && folder.first.compare(folder.first.size() - 4, 4, ".new") == 0;
    EXPECT_FALSE(staging && (strict || before.folders.count(folder.first) == 0)) << "left: " << folder.first;
  }
  if (!strict) return;
  // Only a registered installation gone by other hands than ours leaves the
  // old folder of its move an installation of its own.
  const bool orphan_allowed =
      !before.key.moved_from.empty() && kind_of(before, before.key.location) != FolderKind::kWhole;
  const std::set<std::string> installed = origins_in(after, target);
  for (const std::string& origin : precious(before)) {
    if (may_go(origin) || origin.rfind("foreign:", 0) == 0) continue;
    if (orphan_allowed && origins_in(after, kMovedFrom).count(origin) != 0) continue;
    EXPECT_GT(installed.count(origin), 0u) << origin << " not in the installation";
  }
  for (const auto& folder : after.folders) {
    if (folder.first == target) continue;
    if (folder.first == kMovedFrom && orphan_allowed) continue;
    EXPECT_EQ(kind_of(after, folder.first), FolderKind::kForeign) << "left: " << folder.first;
  }
}

// Every combination of the states the model's folders and keys can be in.
std::vector<World> every_situation() {
  using K = FolderKind;
  const K kinds[] = {K::kAbsent, K::kLeftovers, K::kWhole, K::kPart, K::kForeign};
  const K staged_kinds[] = {K::kAbsent, K::kPart, K::kWhole};
  std::vector<World> worlds;
  for (K target : kinds) {
    for (K staging : staged_kinds) {
      for (K set_aside : staged_kinds) {
        for (int legacy = 0; legacy < 3; ++legacy) {
          // none; .old-1 whole; .old-1 cut short and .old-2 whole. The
          // previous installer's folders come from before this installer's
          // own; where a run of this one leaves both, the kills find it.
          if (legacy != 0 && (staging != K::kAbsent || set_aside != K::kAbsent)) continue;
          for (int registration = 0; registration < 3; ++registration) {
            // none; here; elsewhere
            for (K registered : kinds) {
              if (registration != 2 && registered != K::kAbsent) continue;
              for (int staged = 0; staged < 4; ++staged) {
                // none; incomplete; complete for the target; complete for the registered folder
                if (staged == 3 && registration != 2) continue;
                for (K moved_from : kinds) {
                  if (moved_from != K::kAbsent && registration == 0) continue;
                  for (int moved_recorded = 0; moved_recorded < 2; ++moved_recorded) {
                    if (moved_recorded == 0 && moved_from != K::kAbsent) continue;
                    if (moved_recorded == 1 && registration == 0) continue;
                    // A run stages only after it has finished the old folder of a
                    // move, and the next run settles a staged key before all else.
                    if (moved_recorded == 1 && staged != 0) continue;
                    for (int hidden = 0; hidden < 2; ++hidden) {
                      if (hidden == 1 && (registration == 0 || staged != 0)) continue;
                      World world;
                      auto put = [&world](const std::string& name, const Folder& folder) {
                        if (!folder.empty()) world.folders[name] = folder;
                      };
                      // The previous installer's copy cut short, where one of its copies is whole.
                      const bool legacy_copy = legacy != 0 && target == K::kForeign;
                      put(kTarget, legacy_copy ? Folder{{kArchive, "ship:0"}} : of_kind(target, "1", "T"));
                      put(kTarget + ".new", of_kind(staging, "2", ""));
                      put(kTarget + ".old", of_kind(set_aside, "0", "old"));
                      // A folder is set aside only by a swap, which carried its user's files first.
                      if (is_installation_kind(target) && is_installation_kind(set_aside) && !legacy_copy) {
                        for (const auto& file : world.folders[kTarget + ".old"]) {
                          if (file.second.rfind("user:", 0) != 0) continue;
                          std::string name = file.first;
                          while (world.folders[kTarget].count(name) != 0) name += ".yours";
                          world.folders[kTarget][name] = file.second;
                        }
                      }
                      if (legacy == 1) put(kTarget + ".old-1", of_kind(K::kWhole, "0", "legacy1"));
                      if (legacy == 2) {
                        put(kTarget + ".old-1", Folder{{kArchive, "ship:0"}});
                        put(kTarget + ".old-2", of_kind(K::kWhole, "0", "legacy2"));
                      }
                      put(kRegistered, of_kind(registered, "1", "R"));
                      put(kMovedFrom, of_kind(moved_from, "0", "M"));
                      if (registration != 0) {
                        world.key.present = world.key.complete = true;
                        world.key.hidden = hidden == 1;
                        world.key.location = registration == 1 ? kTarget : kRegistered;
                        world.key.moved_from = moved_recorded == 1 ? kMovedFrom : "";
                      }
                      if (staged != 0) {
                        world.staged.present = true;
                        world.staged.complete = staged != 1;
                        world.staged.location = staged == 3 ? kRegistered : kTarget;
                        world.staged.moved_from =
                            staged == 2 && registration == 2 ? kRegistered : "";
                      }
                      worlds.push_back(world);
                    }
                  }
                }
              }
            }
          }
        }
      }
    }
  }
  return worlds;
}

// The folder a run installs into without /D=: the registered one, or the one
// whose staged registration is about to be committed.
std::string default_target(const World& world) {
  const std::string& staged = world.staged.location;
  if (decide_staged_registration(world.staged.present, world.staged.complete, kind_of(world, staged),
                                 world.folders.count(staged + ".new") != 0) == StagedDecision::kCommit) {
    return staged;
  }
  return world.key.present ? world.key.location : kTarget;
}

TEST(RecoveryModel, EverySituationEndsInOneWholeInstallationWithTheUsersFiles) {
  const std::vector<World> worlds = every_situation();
  std::printf("[  model   ] %zu situations\n", worlds.size());
  for (const World& before : worlds) {
    World after = before;
    ModelRun run(after, kTarget, "3", SIZE_MAX);
    run.go();
    ASSERT_FALSE(run.killed());
    expect_sound_end(before, after, kTarget, run.exit_code(), true, "one run");
    if (testing::Test::HasFailure()) return;
  }
}

TEST(RecoveryModel, AKillAfterAnyStepIsFinishedByTheNextRun) {
  const std::vector<World> worlds = every_situation();
  size_t kills = 0;
  for (const World& before : worlds) {
    for (size_t kill_after = 0;; ++kill_after) {
      World after = before;
      ModelRun killed(after, kTarget, "2", kill_after);
      killed.go();
      if (!killed.killed()) break;
      ++kills;
      // The next run into the same folder, and one without /D=.
      for (int next = 0; next < 2; ++next) {
        World finished = after;
        const std::string target = next == 0 ? kTarget : default_target(after);
        ModelRun again(finished, target, "3", SIZE_MAX);
        again.go();
        expect_sound_end(before, finished, target, again.exit_code(), target == kTarget,
                         "killed after step " + std::to_string(kill_after) + ", next run into " + target +
                             "\nwhen killed: " + describe(after));
        if (testing::Test::HasFailure()) return;
      }
    }
  }
  std::printf("[  model   ] %zu kills\n", kills);
}

}  // namespace

namespace {

// The recovery killed as well: a spread sample of the situations, each run
// killed after every step, the next run killed after every step of its own,
// and a third run to the end.
TEST(RecoveryModel, AKillOfTheRunThatRecoversIsFinishedAsWell) {
  const std::vector<World> worlds = every_situation();
  size_t kills = 0;
  for (size_t index = 0; index < worlds.size(); index += 7) {
    const World& before = worlds[index];
    for (size_t first = 0;; ++first) {
      World once = before;
      ModelRun killed(once, kTarget, "2", first);
      killed.go();
      if (!killed.killed()) break;
      for (size_t second = 0;; ++second) {
        World twice = once;
        ModelRun killed_again(twice, kTarget, "3", second);
        killed_again.go();
        if (!killed_again.killed()) break;
        ++kills;
        ModelRun last(twice, kTarget, "3", SIZE_MAX);
        last.go();
        expect_sound_end(before, twice, kTarget, last.exit_code(), true,
                         "killed after steps " + std::to_string(first) + " and " + std::to_string(second));
        if (testing::Test::HasFailure()) return;
      }
    }
  }
  std::printf("[  model   ] %zu double kills\n", kills);
}

}  // namespace
