#include <windows.h>

#include "background_mode.h"
#include "command_tail.h"
#include "install_layout.h"
#include "update_check.h"
#include "update_install.h"
#include "updater_command.h"

// Started by the launcher to check, or by itself, from the state folder, to
// install; never by the user, so it shows nothing and asks nothing.
int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*tail*/, int /*show*/) {
  PathBuffer module_path;
  PathBuffer install_directory;
  UpdaterRequest request = {};

  // XmlLite and the network's DLLs are loaded by name: only the system
  // folder is searched for them, never the folder this program lies in.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  enter_background_mode();
  read_updater_request(command_tail(GetCommandLineW()), request);
  if (request.mode == UpdaterMode::kInstall) {
    return run_update_install(request);
  }
  if (request.mode != UpdaterMode::kCheck) {
    return 1;
  }
  const DWORD module_length = GetModuleFileNameW(nullptr, module_path, kPathCapacity);
  if (!install_directory_from_reported_module_path(module_path, module_length, install_directory)) {
    return 1;
  }
  return run_update_check(install_directory);
}
