#include "recovery_plan.h"

#include <wchar.h>

#include "exit_codes.h"
#include "folder_rules.h"
#include "install_layout.h"

namespace {

// The highest N whose <folder>.old-N is whole, or 0.
int highest_whole_legacy(uint64_t whole) {
  for (int number = kLegacySetAsideLimit; number > 0; --number) {
    if ((whole & legacy_bit(number)) != 0) {
      return number;
    }
  }
  return 0;
}

bool is_drive_letter_path(const wchar_t* path) {
  return ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) && path[1] == L':' &&
         path[2] == L'\\';
}

}  // namespace

bool is_empty_kind(FolderKind kind) { return kind == FolderKind::kAbsent || kind == FolderKind::kLeftovers; }

bool is_installation_kind(FolderKind kind) { return kind == FolderKind::kWhole || kind == FolderKind::kPart; }

BesidePlan plan_beside_recovery(const BesideState& state) {
  BesidePlan plan = {};
  plan.delete_staging = state.staging != FolderKind::kAbsent;
  plan.delete_legacy = state.legacy_present;

  const bool set_aside_whole = state.set_aside == FolderKind::kWhole;
  if (is_installation_kind(state.set_aside) && is_empty_kind(state.folder)) {
    // Killed between the two renames, or the installation was removed while
    // its predecessor waited to be deleted: either way the only one left, and
    // what is left of the user's files in it is carried by this run.
    plan.put_back = -1;
    plan.clear_folder = state.folder == FolderKind::kLeftovers;
  } else if (state.set_aside != FolderKind::kAbsent) {
    // Beside someone else's files where the installation was, nothing is
    // touched: the run refuses that folder.
    plan.delete_set_aside = state.folder != FolderKind::kForeign;
  }

  const int legacy = highest_whole_legacy(state.legacy_whole & state.legacy_present);
  if (plan.put_back == 0 && legacy != 0 && !is_installation_kind(state.folder) && !set_aside_whole) {
    // The previous installer copied the new version straight into the
    // folder: what is there is that copy cut short.
    plan.put_back = legacy;
    plan.clear_folder = state.folder != FolderKind::kAbsent;
    plan.delete_legacy &= ~legacy_bit(legacy);
  }
  return plan;
}

StagedDecision decide_staged_registration(bool staged, bool complete, FolderKind folder, bool staging_present) {
  if (!staged) {
    return StagedDecision::kNothing;
  }
  if (complete && folder == FolderKind::kWhole && !staging_present) {
    return StagedDecision::kCommit;
  }
  return StagedDecision::kDiscard;
}

MovedFromDecision decide_moved_from(bool recorded, bool may_remove, FolderKind moved_from_kind,
                                    FolderKind installed_kind) {
  if (!recorded) {
    return MovedFromDecision::kNothing;
  }
  // Our own deletion never leaves files without their list: files like that
  // were put there since, by someone, and stay.
  if (!may_remove || moved_from_kind == FolderKind::kAbsent || moved_from_kind == FolderKind::kForeign) {
    return MovedFromDecision::kForget;
  }
  if (is_installation_kind(moved_from_kind) && installed_kind != FolderKind::kWhole) {
    return MovedFromDecision::kForget;
  }
  return MovedFromDecision::kFinish;
}

bool may_remove_old_folder(const wchar_t* folder, const wchar_t* installed) {
  // The uninstaller's rule for the folder it removes, and the folder rules'
  // for one that may not be installed into while another is registered.
  const bool absolute = is_drive_letter_path(folder) || (folder[0] == L'\\' && folder[1] == L'\\');
  return absolute && has_install_folder_name(folder) && !is_same_folder(folder, installed) &&
         refusal_around_registered(folder, installed) == FolderRefusal::kNone;
}

InstallPlan plan_install(FolderKind target, bool registered_elsewhere, FolderKind registered_kind) {
  InstallPlan plan = {};
  if (target == FolderKind::kForeign) {
    plan.refusal_exit_code = kExitForeignFolder;
    return plan;
  }
  plan.replace_target = is_installation_kind(target);
  plan.clear_target = target == FolderKind::kLeftovers;
  plan.move_from_registered = registered_elsewhere && is_installation_kind(registered_kind);
  plan.clear_registered = registered_elsewhere && registered_kind == FolderKind::kLeftovers;
  return plan;
}
