#include "setup_outcome.h"

#include "exit_codes.h"

SetupOutcome classify_setup_exit(unsigned long exit_code) {
  switch (exit_code) {
    case kExitInstalled:
      return SetupOutcome::kInstalled;
    case kExitInstallationInUse:
    case kExitOtherSetupAtWork:
    case kExitUninstallerRunning:
      return SetupOutcome::kRefused;
    default:
      return SetupOutcome::kFailed;
  }
}
