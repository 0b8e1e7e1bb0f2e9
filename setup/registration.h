// Writing the registration so that no reader ever finds it half written: the
// new values go into a staged sibling key, `<name>.new`, which then takes the
// place of the registered key by a rename. A reader of the key by name finds
// all the old values, for an instant no key, then all the new ones.
//
// Staged: a journal first, before the run's first new file: SystemComponent=1
// (Settings does not list it) and InstallLocation. Then every value,
// DisplayName last, so a staged key is complete exactly when it has a
// DisplayName. Committed: the registered key deleted, the staged key renamed
// to it, SystemComponent deleted. A kill point follows each of these steps.
#pragma once

#include <stddef.h>
#include <wchar.h>

#include "install_layout.h"
#include "registration_values.h"

// A registration key by the path of its parent under HKEY_CURRENT_USER and its
// own name; the staged key is the sibling named name + ".new".
struct RegistrationKeyNames {
  const wchar_t* parent;
  const wchar_t* name;
};

constexpr const wchar_t* kUninstallKeyParent = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The installation's own registration (kRegistrationKey).
constexpr RegistrationKeyNames kProductRegistration = {kUninstallKeyParent, kDisplayName};

// What a registry operation did. On failure, error is the Windows error of
// the step that failed and step names that step for a log; nothing after it
// was done.
struct RegistryOutcome {
  bool ok;
  unsigned long error;
  const wchar_t* step;
};

// The journal of a run, written before its first new file: deletes any
// earlier staged key, creates it anew (and the parent when it is missing)
// with SystemComponent=1 and the InstallLocation the run installs into, and
// nothing else, so that it counts as incomplete. Should the run be killed, the
// next one, whatever its folder, learns from it where new files may lie. On
// failure nothing of it, or an incomplete key, is left, with the Windows error.
RegistryOutcome open_staging_journal(const RegistrationKeyNames& names, const wchar_t* install_location);

// Writes the complete registration into the staged key, the journal as a
// rule (created when missing): deletes its DisplayName should it have one,
// writes SystemComponent=1, then every value in values other than
// DisplayName in their order, then DisplayName. Fails, with nothing written,
// with ERROR_INVALID_PARAMETER when values hold no DisplayName (the staged
// key could never be complete) or the staged key's name does not fit; a
// later failure leaves an incomplete staged key, which
// discard_staged_registration removes.
RegistryOutcome stage_registration(const RegistrationKeyNames& names, const RegistrationValues& values);

// Replaces the registered key by the staged one: deletes the registered key
// (absent is fine), renames the staged key to its name, deletes its
// SystemComponent. Fails before changing anything when the staged key is
// absent or incomplete (ERROR_FILE_NOT_FOUND), or when the registered key
// cannot be deleted (it has subkeys, or access is denied). A failure of the
// rename leaves no registered key and the complete staged key, a failure of
// the last step a registered key hidden by SystemComponent: both are states
// finish_registration_commit completes.
RegistryOutcome commit_staged_registration(const RegistrationKeyNames& names);

// Deletes the staged key; an absent one (or an absent parent) is fine. Fails
// with the Windows error when it exists and cannot be deleted.
RegistryOutcome discard_staged_registration(const RegistrationKeyNames& names);

// Deletes MovedFrom from the registered key, once the folder a move came from
// is gone; a key without the value is fine. Fails with ERROR_FILE_NOT_FOUND
// when the registered key is absent.
RegistryOutcome delete_moved_from(const RegistrationKeyNames& names);

// What one of the two keys holds. Texts are empty when the value is absent.
struct RegistrationKeyState {
  bool exists;
  // Has DisplayName.
  bool complete;
  // Has SystemComponent: staged, or a commit cut short before its last step.
  bool hidden;
  PathBuffer install_location;
  PathBuffer moved_from;
};

struct RegistrationState {
  RegistrationKeyState registered;
  RegistrationKeyState staged;
};

// Reads both keys into state (an absent parent: both absent). Fails when a
// key exists but cannot be opened, or InstallLocation or MovedFrom is not a
// string or does not fit a PathBuffer (ERROR_MORE_DATA): such a state is not
// to be acted on, and its fields are then unspecified.
RegistryOutcome read_registration_state(const RegistrationKeyNames& names, RegistrationState& state);

// Completes a commit cut short in its last steps, and sets finished when it
// did: with the registered key absent and the staged key complete, the
// rename and the deletion of SystemComponent; with a registered key that
// still has SystemComponent and no staged key, that deletion. Every other
// state is left as it is (finished false): whether a complete staged key
// beside a registered one is committed or discarded depends on the folders,
// and is the caller's decision. Fails as read_registration_state and
// commit_staged_registration do.
RegistryOutcome finish_registration_commit(const RegistrationKeyNames& names, bool& finished);

// The kill point reached right after value_name has been written into the
// staged key: "registration-wrote-" and the name in lower case. Returns
// false, out empty, when it does not fit capacity characters. Calls nothing
// of the platform.
bool registration_value_kill_point(const wchar_t* value_name, wchar_t* out, size_t capacity);
