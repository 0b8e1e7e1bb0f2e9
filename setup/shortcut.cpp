#include "shortcut.h"

#include <windows.h>
#include <objbase.h>
#include <propsys.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "bounded_text.h"

namespace {

constexpr const wchar_t* kTemporaryPathFormat = L"%ls.tmp";

// System.AppUserModel.ID. propkey.h defines it only in a unit that defines
// INITGUID, and then every other key of the shell with it.
constexpr PROPERTYKEY kAppUserModelIdKey = {
    {0x9f4c2855, 0x9f79, 0x4b39, {0xa8, 0xd0, 0xe1, 0xd4, 0x2d, 0xe1, 0xd5, 0xf3}}, 5};

HRESULT last_error_result(DWORD error) { return HRESULT_FROM_WIN32(error); }

HRESULT set_identity(IShellLinkW* link) {
  IPropertyStore* store = nullptr;
  PROPVARIANT value = {};
  HRESULT result = link->QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(&store));
  if (FAILED(result)) {
    return result;
  }
  // The store keeps a copy; the variant only lends it the text.
  value.vt = VT_LPWSTR;
  value.pwszVal = const_cast<wchar_t*>(kAppUserModelId);
  result = store->SetValue(kAppUserModelIdKey, value);
  if (SUCCEEDED(result)) {
    result = store->Commit();
  }
  store->Release();
  return result;
}

HRESULT describe_link(IShellLinkW* link, const ShortcutInputs& inputs) {
  PathBuffer launcher_path;
  if (!compose_install_path(launcher_path, kLauncherPathFormat, inputs.install_directory)) {
    return last_error_result(ERROR_FILENAME_EXCED_RANGE);
  }
  HRESULT result = link->SetPath(launcher_path);
  if (SUCCEEDED(result)) {
    result = link->SetWorkingDirectory(inputs.install_directory);
  }
  if (SUCCEEDED(result) && inputs.icon_path != nullptr && inputs.icon_path[0] != L'\0') {
    result = link->SetIconLocation(inputs.icon_path, inputs.icon_index);
  }
  return result;
}

HRESULT save_link(IShellLinkW* link, const wchar_t* path) {
  IPersistFile* file = nullptr;
  HRESULT result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(result)) {
    result = file->Save(path, FALSE);
    file->Release();
  }
  return result;
}

// The save is the shell's and may be cut anywhere, so it goes to a file of
// its own that replaces the shortcut only once whole. Hidden meanwhile, so
// that a leftover of a kill stays out of sight; the move carries the
// attribute along, so the shortcut is shown again right after.
HRESULT save_and_replace(IShellLinkW* link, const wchar_t* shortcut_path) {
  PathBuffer temporary_path;
  if (!format_bounded(temporary_path, kPathCapacity, kTemporaryPathFormat, shortcut_path)) {
    return last_error_result(ERROR_FILENAME_EXCED_RANGE);
  }
  // A hidden leftover would make the shell's save fail: it creates the file
  // with plain attributes, which Windows refuses over a hidden one.
  DeleteFileW(temporary_path);
  HRESULT result = save_link(link, temporary_path);
  if (FAILED(result)) {
    DeleteFileW(temporary_path);
    return result;
  }
  const DWORD attributes = GetFileAttributesW(temporary_path);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // Not hiding it only leaves a leftover in sight: no reason to stop.
    SetFileAttributesW(temporary_path, attributes | FILE_ATTRIBUTE_HIDDEN);
  }
  if (!MoveFileExW(temporary_path, shortcut_path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteFileW(temporary_path);
    return last_error_result(error);
  }
  const DWORD shown = attributes == INVALID_FILE_ATTRIBUTES ? FILE_ATTRIBUTE_NORMAL : attributes;
  if (!SetFileAttributesW(shortcut_path, shown)) {
    return last_error_result(GetLastError());
  }
  return S_OK;
}

ShortcutResult write_with_com(const wchar_t* shortcut_path, const ShortcutInputs& inputs) {
  IShellLinkW* link = nullptr;
  ShortcutResult result = {};
  result.written = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    reinterpret_cast<void**>(&link));
  result.identity = result.written;
  if (FAILED(result.written)) {
    return result;
  }
  result.written = describe_link(link, inputs);
  result.identity = result.written;
  if (SUCCEEDED(result.written)) {
    result.identity = set_identity(link);
    result.written = save_and_replace(link, shortcut_path);
  }
  link->Release();
  return result;
}

}  // namespace

long compose_start_menu_shortcut_path(PathBuffer& out) {
  PathBuffer app_data;
  out[0] = L'\0';
  const DWORD length = GetEnvironmentVariableW(kAppDataVariable, app_data, kPathCapacity);
  if (length >= kPathCapacity) {
    return last_error_result(ERROR_FILENAME_EXCED_RANGE);
  }
  if (length == 0) {
    const HRESULT found = SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, app_data);
    if (FAILED(found)) {
      return found;
    }
  }
  if (!compose_install_path(out, kShortcutPathFormat, app_data)) {
    return last_error_result(ERROR_FILENAME_EXCED_RANGE);
  }
  return S_OK;
}

ShortcutResult write_shortcut(const wchar_t* shortcut_path, const ShortcutInputs& inputs) {
  // RPC_E_CHANGED_MODE: the thread has COM already, in another apartment,
  // where the shell link works as well; only a successful call is undone.
  const HRESULT initialized = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const ShortcutResult result = write_with_com(shortcut_path, inputs);
  if (SUCCEEDED(initialized)) {
    CoUninitialize();
  }
  return result;
}

ShortcutResult write_start_menu_shortcut(const ShortcutInputs& inputs) {
  PathBuffer shortcut_path;
  const HRESULT composed = compose_start_menu_shortcut_path(shortcut_path);
  if (FAILED(composed)) {
    return {composed, composed};
  }
  return write_shortcut(shortcut_path, inputs);
}
