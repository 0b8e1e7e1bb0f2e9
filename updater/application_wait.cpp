#include "application_wait.h"

#include <windows.h>

#include "install_layout.h"
#include "process_sweep.h"

namespace {

// Often enough that the install follows the application's end within
// seconds; each look is a walk over the process list at background priority.
constexpr DWORD kLookIntervalMs = 2000;

}  // namespace

int application_process_count(const wchar_t* install_directory) {
  return sweep_processes(install_directory, kApplicationProgramNames, 2, SweepAction::kCount);
}

bool installation_present(const wchar_t* install_directory) {
  PathBuffer launcher;
  if (!compose_install_path(launcher, kLauncherPathFormat, install_directory)) {
    return false;
  }
  return GetFileAttributesW(launcher) != INVALID_FILE_ATTRIBUTES;
}

bool wait_until_application_closed(const wchar_t* install_directory) {
  for (;;) {
    if (!installation_present(install_directory)) {
      return false;
    }
    if (application_process_count(install_directory) == 0) {
      return true;
    }
    Sleep(kLookIntervalMs);
  }
}

bool wait_until_application_seen(const wchar_t* install_directory) {
  for (;;) {
    if (!installation_present(install_directory)) {
      return false;
    }
    if (application_process_count(install_directory) > 0) {
      return true;
    }
    Sleep(kLookIntervalMs);
  }
}
