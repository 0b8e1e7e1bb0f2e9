#include "install_check.h"

#include <windows.h>

#include "install_layout.h"

bool verify_install_directory(const wchar_t* install_directory) {
  PathBuffer launcher_path;
  if (!has_install_folder_name(install_directory)) {
    return false;
  }
  if (!compose_install_path(launcher_path, kLauncherPathFormat, install_directory)) {
    return false;
  }
  return GetFileAttributesW(launcher_path) != INVALID_FILE_ATTRIBUTES;
}
