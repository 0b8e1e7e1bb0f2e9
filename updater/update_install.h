// The copy of the updater in the state folder: waits until the application
// has closed, runs the verified setup over the installation, and starts the
// application again when a start came meanwhile.
#pragma once

#include "updater_command.h"

// Installs the setup described by request (kInstall) and returns the
// process's exit code, 0 whatever the setup did (the log says). Never ends
// the application and never asks. Setup refusing because the application
// was started again or another Setup is at work: waits for the application
// to run and close again, then tries again. Any other failure: recorded, and
// retried by the next check no sooner than a day later. A setup that is no
// longer the verified file is deleted and not run.
int run_update_install(const UpdaterRequest& request);
