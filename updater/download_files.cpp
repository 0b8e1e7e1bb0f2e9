#include "download_files.h"

#include <windows.h>

#include "update_state_folder.h"
#include "update_state_names.h"

bool compose_setup_download_path(const wchar_t* state_folder, PathBuffer& out) {
  return compose_update_state_path(state_folder, kSetupDownloadFileName, out);
}

bool ensure_state_folder(const wchar_t* state_folder, unsigned long* error) {
  *error = 0;
  if (CreateDirectoryW(state_folder, nullptr)) {
    return true;
  }
  const DWORD created_error = GetLastError();
  if (created_error == ERROR_ALREADY_EXISTS) {
    return true;
  }
  *error = created_error;
  return false;
}

void discard_setup_download(const wchar_t* state_folder) {
  PathBuffer path;
  if (compose_update_state_path(state_folder, kSetupDownloadTagFileName, path)) {
    DeleteFileW(path);
  }
  if (compose_update_state_path(state_folder, kSetupDownloadFileName, path)) {
    DeleteFileW(path);
  }
}
