// A check, started by the launcher beside the application: the feed, the
// release it offers, the setup's download and its verification; then the
// copy that waits for the application to close and installs.
#pragma once

// Checks once for the installation in install_directory and returns the
// process's exit code: 0 whatever the network or the feed did (the log says
// what happened), 1 only when this program cannot work at all. A check that
// ended before its outcome was known (no connection, a server error, a cut
// download, a metered connection) is not recorded as completed, so the next
// start of the application checks again; a download cut short is continued
// then. Nothing of the installation is changed here.
int run_update_check(const wchar_t* install_directory);
