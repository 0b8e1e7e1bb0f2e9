// What a run of Setup does first with what an interrupted run left: the
// folders beside an installation, a registration staged but not committed, and
// the old folder of a move not yet removed. Every decision here is pure: it
// reads a picture of the situation and says what to do, and the engine does it.
// Each plan is safe to be cut short itself: the next run sees a situation this
// planner knows and finishes the work.
#pragma once

#include <stdint.h>

#include "folder_kind.h"

// True for a folder Setup may fill without taking anything from anyone.
bool is_empty_kind(FolderKind kind);
// True for a folder that holds an installation, whole or cut short.
bool is_installation_kind(FolderKind kind);

// The previous installer set an installation aside as <folder>.old-1 to
// <folder>.old-64, the first free number.
constexpr int kLegacySetAsideLimit = 64;
// The bit that stands for <folder>.old-number in a mask of them.
constexpr uint64_t legacy_bit(int number) { return uint64_t{1} << (number - 1); }

// A folder and the ones this installer, and the previous one, leave beside it.
struct BesideState {
  FolderKind folder;
  // <folder>.new: new files laid out, complete once it holds velmarrow.exe.
  FolderKind staging;
  // <folder>.old: the installation set aside during a swap.
  FolderKind set_aside;
  // Bit N-1 set: <folder>.old-N exists; and whether it is whole.
  uint64_t legacy_present;
  uint64_t legacy_whole;
};

// What to do beside one folder, in this order: the put-back (after clearing
// what stands in its way), then the deletions.
struct BesidePlan {
  // The folder's own content goes before a put-back: leftovers, or the
  // previous installer's copy cut short.
  bool clear_folder;
  // 0: nothing is put back; -1: <folder>.old; N: <folder>.old-N.
  int put_back;
  bool delete_staging;
  bool delete_set_aside;
  // Carried from, then deleted once the new installation is registered.
  uint64_t delete_legacy;
};

// The plan for one folder:
// - <folder>.new is always deleted: each run lays its files out afresh. When
//   the folder is no installation and <folder>.old is whole beside a
//   <folder>.new, the run was killed between its two renames, and
//   <folder>.old comes back.
// - <folder>.old is otherwise deleted beside an installation (the swap was
//   done; its user's files were carried before). Beside an empty folder it
//   comes back, whole or cut short: it is the only installation there is, and
//   the run carries what it still holds of the user's. Beside someone else's
//   files it stays, and the run refuses the folder.
// - <folder>.old-N: beside no installation, the highest whole one comes back
//   and what the previous installer copied into the folder goes. The previous
//   installer carried none of the user's files: every other one is kept
//   until the run has carried its user's files into the new installation,
//   and deleted after the commit (delete_legacy names them).
BesidePlan plan_beside_recovery(const BesideState& state);

// A registration staged in the sibling key and not committed.
enum class StagedDecision {
  kNothing,
  // Its run did not swap its folder in: the registration stays as it was.
  kDiscard,
  // Its run swapped the folder in and was killed before the commit.
  kCommit,
};

// staged: whether the sibling key exists; complete: whether it has all its
// values; folder: what its InstallLocation holds; staging_present: whether
// <InstallLocation>.new exists. A run stages the registration only once its
// new files are complete in <folder>.new, and <folder>.new goes only by the
// swap, or by a run that gives up, which discards the staged key first. So a
// whole folder with no <folder>.new beside it is the swapped-in one.
StagedDecision decide_staged_registration(bool staged, bool complete, FolderKind folder, bool staging_present);

// The old folder of a move, recorded in the registration until it is gone.
enum class MovedFromDecision {
  kNothing,
  // Nothing to remove, or nothing that may be removed: the record goes.
  kForget,
  // Carry the user's files that are new since into the installation, end
  // the application there, delete the folder, then the record.
  kFinish,
};

// recorded: whether the registration records such a folder; may_remove:
// whether it passes the rule by which an old folder may be removed at all
// (may_remove_old_folder); moved_from_kind: what it holds; installed_kind:
// what the registered installation holds. The user's files that are new in
// the old folder can only be carried into a whole installation: without one,
// an old folder that still holds an installation stays, as an installation
// of its own that its uninstall.exe removes, and only the record goes.
MovedFromDecision decide_moved_from(bool recorded, bool may_remove, FolderKind moved_from_kind,
                                    FolderKind installed_kind);

// Whether folder may be removed as the old folder of an installation now in
// installed: its last component is the install folder's name (any letter
// case), it is an absolute path, and it is neither installed itself nor
// inside it nor around it (whole folders, any letter case). Pure.
bool may_remove_old_folder(const wchar_t* folder, const wchar_t* installed);

// What this run does with the target and with an installation registered
// elsewhere, once the interrupted runs are finished.
struct InstallPlan {
  // Non-zero: the run refuses the target with this exit code, nothing changed.
  int refusal_exit_code;
  // The target holds an installation: its user's files are carried, and it
  // is set aside for the swap.
  bool replace_target;
  // The target holds leftovers, deleted before the new files move in.
  bool clear_target;
  // An installation registered in another folder: its user's files are
  // carried as well, and the folder is removed once the new one is registered.
  bool move_from_registered;
  // The registered folder holds only what a removal cut short leaves: it goes.
  bool clear_registered;
};

// target: what the target holds; registered_elsewhere: whether the
// registration names another folder; registered_kind: what that folder holds.
// Only an installation is ever moved from, and removed: a registered folder
// of someone else's files is left as it is, only the registration changes.
InstallPlan plan_install(FolderKind target, bool registered_elsewhere, FolderKind registered_kind);
