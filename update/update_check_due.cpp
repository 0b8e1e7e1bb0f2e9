#include "update_check_due.h"

#include <windows.h>

#include "install_layout.h"
#include "update_state_folder.h"
#include "update_state_names.h"

unsigned long long current_time_ticks() {
  FILETIME now = {};
  GetSystemTimeAsFileTime(&now);
  return (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

StateTime read_state_file_time(const wchar_t* folder, const wchar_t* name) {
  StateTime result = {};
  PathBuffer path;
  WIN32_FILE_ATTRIBUTE_DATA attributes;
  if (!compose_update_state_path(folder, name, path) ||
      !GetFileAttributesExW(path, GetFileExInfoStandard, &attributes)) {
    return result;
  }
  result.present = true;
  result.ticks = (static_cast<unsigned long long>(attributes.ftLastWriteTime.dwHighDateTime) << 32) |
                 attributes.ftLastWriteTime.dwLowDateTime;
  return result;
}

bool update_check_due(const wchar_t* state_folder, unsigned long long now) {
  return update_check_is_due(read_state_file_time(state_folder, kLastCheckFileName), now);
}
