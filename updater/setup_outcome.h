// What the updater does after the setup it ran has ended, by its exit code.
#pragma once

enum class SetupOutcome {
  // Installed: the download is deleted.
  kInstalled,
  // Setup stopped before changing anything because the application was
  // started again, another Setup or the uninstaller is at work: tried again
  // once the application has run and been closed again.
  kRefused,
  // Any other end: recorded, and tried again no sooner than a day later.
  kFailed,
};

// Decides by Setup's exit code (setup/exit_codes.h). Calls nothing of the
// platform.
SetupOutcome classify_setup_exit(unsigned long exit_code);
