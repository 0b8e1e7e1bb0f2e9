// The registration's effects, on a key of the test's own.
#include <gtest/gtest.h>
#include <windows.h>

#include "registration.h"
#include "registry_fixture.h"

namespace {

using registry_test::expected_values;
using registry_test::KeyValues;
using registry_test::read_key;
using registry_test::TestKey;
using registry_test::write_number;
using registry_test::write_text;
using registry_test::writer_values;

using RegistrationTest = TestKey;

// A staged key carries SystemComponent set to 1, which hides it, and read_key shows that number as
// "#1" (compare the cut stages below, written with write_number 1 and expected as "#1"); a commit
// leaves the value out again.
KeyValues with_system_component(KeyValues values) {
  values[L"SystemComponent"] = L"#1";
  return values;
}

// kProductRegistration's parent and name, joined by a backslash, must spell kRegistrationKey
// exactly, so the two forms of the name cannot drift apart.
TEST(RegistrationNames, TheProductsKeyIsTheRegistrationKey) {
  EXPECT_EQ(std::wstring(kProductRegistration.parent) + L"\\" + kProductRegistration.name,
            std::wstring(kRegistrationKey));
}

// Whatever was there before (nothing at all, not even the parent; a key with
// a value the new registration does not have; a leftover staged key), the
// journal and the stage, as Setup writes them, hold exactly the new values,
// hidden, and the commit leaves exactly them under the key's name and nothing
// staged.
TEST_F(RegistrationTest, StageAndCommitLeaveExactlyTheNewValues) {
  const RegistrationValues old_values = writer_values(L"C:\\Old\\Velmarrow", L"1.0");
  const RegistrationValues new_values = writer_values(L"C:\\New\\Velmarrow", L"2.0");
  enum Before { kNothing, kOldKey, kOldKeyAndLeftoverStage };
  for (const Before before : {kNothing, kOldKey, kOldKeyAndLeftoverStage}) {
    SCOPED_TRACE(before);
    // RegDeleteTreeW empties the parent but keeps it, so RegDeleteKeyW follows to make kNothing
    // mean no parent key at all.
    RegDeleteTreeW(HKEY_CURRENT_USER, parent_.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, parent_.c_str());
    KeyValues old_key = expected_values(old_values);
    if (before != kNothing) {
      ASSERT_TRUE(stage_registration(names_, old_values).ok);
      ASSERT_TRUE(commit_staged_registration(names_).ok);
      // Stray is a value the new registration lacks; the commit must not carry it over, so only
      // old_key expects it.
      write_text(key_, L"Stray", L"of the old registration");
      old_key[L"Stray"] = L"of the old registration";
    }
    if (before == kOldKeyAndLeftoverStage) {
      // A leftover staged key with its own DisplayName and an extra value; the check at 207 shows
      // staging starts the staged key afresh instead of adding to it.
      write_text(staged_, L"DisplayName", L"Leftover");
      write_text(staged_, L"Leftover", L"of an earlier run");
    }

    // The journal is opened with the new folder before staging, in the order Setup follows.
    ASSERT_TRUE(open_staging_journal(names_, L"C:\\New\\Velmarrow").ok);
    const RegistryOutcome staged = stage_registration(names_, new_values);
    ASSERT_TRUE(staged.ok) << staged.error;
    // Staging alone changes only the staged key: the registered key stays absent or keeps the old
    // values, Stray included.
    EXPECT_EQ(read_key(staged_), with_system_component(expected_values(new_values)));
    if (before == kNothing) {
      EXPECT_EQ(read_key(key_), std::nullopt);
    } else {
      EXPECT_EQ(read_key(key_), old_key);
    }

    const RegistryOutcome committed = commit_staged_registration(names_);
    ASSERT_TRUE(committed.ok) << committed.error;
    // After the commit the key's name holds exactly the new values, without SystemComponent, and
    // no staged key remains.
    EXPECT_EQ(read_key(key_), expected_values(new_values));
    EXPECT_EQ(read_key(staged_), std::nullopt);
  }
}

// Settings lists a key by its DisplayName: without it the staged key never
// replaces the registered one, and a leftover of it can be thrown away.
TEST_F(RegistrationTest, AStageCutShortIsIncompleteAndIsNeverCommitted) {
  const RegistrationValues old_values = writer_values(L"C:\\Old\\Velmarrow", L"1.0");
  ASSERT_TRUE(stage_registration(names_, old_values).ok);
  ASSERT_TRUE(commit_staged_registration(names_).ok);
  // A stage written by hand without DisplayName, like a stage ended before its last value.
  write_number(staged_, L"SystemComponent", 1);
  write_text(staged_, L"DisplayVersion", L"2.0");
  write_text(staged_, L"InstallLocation", L"C:\\New\\Velmarrow");

  // The staged key exists and is hidden, and its InstallLocation is read back, but without
  // DisplayName it is not complete; the registered key is complete and shown.
  RegistrationState state = {};
  ASSERT_TRUE(read_registration_state(names_, state).ok);
  EXPECT_TRUE(state.staged.exists);
  EXPECT_FALSE(state.staged.complete);
  EXPECT_TRUE(state.staged.hidden);
  EXPECT_STREQ(state.staged.install_location, L"C:\\New\\Velmarrow");
  EXPECT_TRUE(state.registered.exists);
  EXPECT_TRUE(state.registered.complete);
  EXPECT_FALSE(state.registered.hidden);
  EXPECT_STREQ(state.registered.install_location, L"C:\\Old\\Velmarrow");

  // The commit refuses an incomplete stage with ERROR_FILE_NOT_FOUND and leaves the old key as it
  // was.
  const RegistryOutcome committed = commit_staged_registration(names_);
  EXPECT_FALSE(committed.ok);
  EXPECT_EQ(committed.error, static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(read_key(key_), expected_values(old_values));

  ASSERT_TRUE(discard_staged_registration(names_).ok);
  EXPECT_EQ(read_key(staged_), std::nullopt);
  // Once discarded there is nothing to commit, and a second discard still succeeds.
  EXPECT_FALSE(commit_staged_registration(names_).ok) << "nothing staged";
  EXPECT_EQ(read_key(key_), expected_values(old_values));
  EXPECT_TRUE(discard_staged_registration(names_).ok) << "nothing left to discard";
}

TEST_F(RegistrationTest, AFailedStepReportsItsErrorAndChangesNothingAfterIt) {
  const RegistrationValues old_values = writer_values(L"C:\\Old\\Velmarrow", L"1.0");
  const RegistrationValues new_values = writer_values(L"C:\\New\\Velmarrow", L"2.0");
  ASSERT_TRUE(stage_registration(names_, old_values).ok);
  ASSERT_TRUE(commit_staged_registration(names_).ok);
  // A key with a subkey cannot be deleted in one step.
  HKEY child = nullptr;
  // The subkey makes the commit's plain delete of the registered key fail.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (key_ + L"\\Child").c_str(), 0, nullptr, 0, KEY_READ, nullptr,
                            &child, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(child);
  ASSERT_TRUE(stage_registration(names_, new_values).ok);

  const RegistryOutcome committed = commit_staged_registration(names_);
  EXPECT_FALSE(committed.ok);
  EXPECT_NE(committed.error, 0u);
  // The failure names its step, and both keys stay exactly as they were before the commit.
  EXPECT_STREQ(committed.step, L"delete the registered key");
  EXPECT_EQ(read_key(key_), expected_values(old_values));
  EXPECT_EQ(read_key(staged_), with_system_component(expected_values(new_values)));

  // A list without DisplayName could never make a complete staged key.
  RegistrationValues without_name = new_values;
  // The test takes entries[0] to be DisplayName: it copies the last entry into that slot and
  // shrinks count by one.
  without_name.entries[0] = without_name.entries[--without_name.count];
  ASSERT_TRUE(discard_staged_registration(names_).ok);
  // Staging refuses such a list with ERROR_INVALID_PARAMETER before it creates any staged key.
  const RegistryOutcome refused = stage_registration(names_, without_name);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, static_cast<unsigned long>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(read_key(staged_), std::nullopt);
}

TEST_F(RegistrationTest, TheFoldersOfAMoveAreReadBackAndMovedFromGoesAlone) {
  const RegistrationValues moved = writer_values(L"C:\\New\\Velmarrow", L"2.0", L"C:\\Old\\Velmarrow");
  RegistrationState state = {};
  // With not even a parent key, reading the state succeeds and reports both keys as absent.
  ASSERT_TRUE(read_registration_state(names_, state).ok) << "no parent key yet";
  EXPECT_FALSE(state.registered.exists);
  EXPECT_FALSE(state.staged.exists);

  ASSERT_TRUE(stage_registration(names_, moved).ok);
  ASSERT_TRUE(read_registration_state(names_, state).ok);
  EXPECT_TRUE(state.staged.complete);
  EXPECT_TRUE(state.staged.hidden);
  EXPECT_STREQ(state.staged.install_location, L"C:\\New\\Velmarrow");
  // MovedFrom is read back from the staged key, and after the commit from the registered one.
  EXPECT_STREQ(state.staged.moved_from, L"C:\\Old\\Velmarrow");
  EXPECT_FALSE(state.registered.exists);

  ASSERT_TRUE(commit_staged_registration(names_).ok);
  ASSERT_TRUE(read_registration_state(names_, state).ok);
  EXPECT_FALSE(state.staged.exists);
  EXPECT_FALSE(state.registered.hidden);
  EXPECT_STREQ(state.registered.install_location, L"C:\\New\\Velmarrow");
  EXPECT_STREQ(state.registered.moved_from, L"C:\\Old\\Velmarrow");

  // delete_moved_from removes that one value and leaves the rest, and a second call still
  // succeeds.
  ASSERT_TRUE(delete_moved_from(names_).ok);
  KeyValues stayed = expected_values(moved);
  stayed.erase(L"MovedFrom");
  EXPECT_EQ(read_key(key_), stayed);
  EXPECT_TRUE(delete_moved_from(names_).ok) << "already gone";

  RegDeleteKeyW(HKEY_CURRENT_USER, key_.c_str());
  // Once the registered key is gone, delete_moved_from fails with ERROR_FILE_NOT_FOUND instead of
  // succeeding.
  const RegistryOutcome without_key = delete_moved_from(names_);
  EXPECT_FALSE(without_key.ok);
  EXPECT_EQ(without_key.error, static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));

  // A folder too long to be an installation's is not taken for one.
  write_text(key_, L"InstallLocation", std::wstring(300, L'x').c_str());
  // An InstallLocation of 300 characters, longer than MAX_PATH, makes reading the state fail as a
  // whole.
  EXPECT_FALSE(read_registration_state(names_, state).ok);
}

// Each state a commit cut short leaves is completed; every other state is
// the caller's to judge, and stays as it is.
TEST_F(RegistrationTest, FinishCompletesOnlyACommitCutShortInItsLastSteps) {
  const RegistrationValues old_values = writer_values(L"C:\\Old\\Velmarrow", L"1.0");
  const RegistrationValues new_values = writer_values(L"C:\\New\\Velmarrow", L"2.0");
  const KeyValues old_key = expected_values(old_values);
  const KeyValues new_key = expected_values(new_values);
  const KeyValues new_staged = with_system_component(new_key);
  const std::optional<KeyValues> none;
  // Each case sets up keys, optionally undoes commit steps by hand, then gives the expected flag
  // and the expected contents of both keys.
  struct Case {
    const char* name;
    bool old_registered;
    bool staged;
    // What is done by hand after the stage.
    bool delete_registered;
    bool rename;
    bool cut_stage;
    bool finished;
    std::optional<KeyValues> registered_after;
    std::optional<KeyValues> staged_after;
  };
  // For example, "cut after the old key was deleted": the old key is committed, the new one
  // staged, the old one deleted by hand; finish must then set finished and leave new_key, without
  // SystemComponent, and no staged key.
  const Case cases[] = {
      {"cut after the old key was deleted", true, true, true, false, false, true, new_key, none},
      {"cut after the rename", true, true, true, true, false, true, new_key, none},
      {"first install staged, never committed", false, true, false, false, false, true, new_key, none},
      {"staged beside the old key", true, true, false, false, false, false, old_key, new_staged},
      {"stage cut short, no key", false, true, false, false, true, false, none,
       KeyValues{{L"SystemComponent", L"#1"}, {L"DisplayVersion", L"2.0"}}},
      {"stage cut short beside the old key", true, true, false, false, true, false, old_key,
       KeyValues{{L"SystemComponent", L"#1"}, {L"DisplayVersion", L"2.0"}}},
      {"committed", true, false, false, false, false, false, old_key, none},
      {"nothing", false, false, false, false, false, false, none, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegDeleteTreeW(HKEY_CURRENT_USER, parent_.c_str());
    if (c.old_registered) {
      ASSERT_TRUE(stage_registration(names_, old_values).ok);
      ASSERT_TRUE(commit_staged_registration(names_).ok);
    }
    // A cut stage has only two values and no DisplayName, so it takes the place of a full stage.
    if (c.cut_stage) {
      write_number(staged_, L"SystemComponent", 1);
      write_text(staged_, L"DisplayVersion", L"2.0");
    } else if (c.staged) {
      ASSERT_TRUE(stage_registration(names_, new_values).ok);
    }
    if (c.delete_registered) {
      ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, key_.c_str()), ERROR_SUCCESS);
    }
    if (c.rename) {
      HKEY parent = nullptr;
      // Renaming the staged key onto the registered name stands for a commit stopped after the
      // rename while the key is still hidden; finish must remove SystemComponent.
      ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, parent_.c_str(), 0, KEY_ALL_ACCESS, &parent), ERROR_SUCCESS);
      ASSERT_EQ(RegRenameKey(parent, L"Library by Velmarrow.new", L"Library by Velmarrow"), ERROR_SUCCESS);
      RegCloseKey(parent);
    }

    // finished starts opposite to the expected value, so the check below shows that
    // finish_registration_commit set it.
    bool finished = !c.finished;
    const RegistryOutcome outcome = finish_registration_commit(names_, finished);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(finished, c.finished);
    // States finish does not complete keep both keys as they were, and even then the call reports
    // success.
    EXPECT_EQ(read_key(key_), c.registered_after);
    EXPECT_EQ(read_key(staged_), c.staged_after);
  }
}

}  // namespace
