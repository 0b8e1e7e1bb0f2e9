// One Setup at a time for the user: two would clear and fill the same
// <folder>.new, and each would take the other's leftovers for an interrupted run.
#pragma once

#include <windows.h>

enum class SetupLock {
  // This Setup holds the lock until the thread that took it ends, which
  // releases it even when Setup is killed (the next one finds it abandoned,
  // and takes it).
  kHeld,
  // Another Setup held it for the whole wait.
  kBusy,
  // The lock could not be made; Setup goes on without it.
  kUnavailable,
};

// Waits up to milliseconds for the other Setup to finish. The handle is left
// open on purpose: closing it would not release the lock, and the thread's
// end does.
SetupLock take_setup_lock(DWORD milliseconds);
