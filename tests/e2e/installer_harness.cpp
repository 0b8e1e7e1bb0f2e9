#include "installer_harness.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstddef>

#include "registration.h"
#include "registration_values.h"
#include "wine_create_process.h"

namespace e2e {

// Written by each start of the launcher, so no installer brings it.
const std::wstring kStartLog = L"velmarrow-start.log";
const std::wstring kFileList = L"velmarrow-files.txt";
const std::wstring kSetupTitle = L"Library by Velmarrow Setup";
const std::wstring kWizardTitle = kSetupTitle + L" ";

std::wstring parent_of(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

std::wstring setup_program(int version) {
  return parent_of(programs_directory()) + L"\\lifecycle\\setup-" + std::to_wstring(version) +
         L"\\velmarrow-" VELMARROW_VERSION L"-setup.exe";
}

Started start_setup(int version, const std::wstring& arguments) {
  return start(setup_program(version), L"\"" + setup_program(version) + L"\" " + arguments);
}

std::wstring image_directory(int version) {
  return parent_of(programs_directory()) + L"\\lifecycle\\image-" + std::to_wstring(version);
}

// True when folder lies in this build tree's own Wine prefix: WINEPREFIX is
// the build's, the folder's Unix path lies under it, and no folder on the way
// is a link out of it (the prefix's Desktop and Documents lead to the home).
bool inside_test_prefix(const std::wstring& folder) {
  typedef char*(CDECL * UnixFileName)(const wchar_t*);
  const auto unix_file_name = reinterpret_cast<UnixFileName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  const std::wstring prefix = environment_variable(L"WINEPREFIX");
  if (unix_file_name == nullptr || prefix.empty() || folder.size() <= 3) return false;
  std::wstring prefix_as_windows_path = L"Z:" + prefix;
  std::replace(prefix_as_windows_path.begin(), prefix_as_windows_path.end(), L'/', L'\\');
  if (_wcsicmp(prefix_as_windows_path.c_str(), (parent_of(programs_directory()) + L"\\wineprefix").c_str()) != 0) {
    return false;
  }
  char* unix_path = unix_file_name(folder.c_str());
  if (unix_path == nullptr) return false;
  const std::string path = unix_path;
  HeapFree(GetProcessHeap(), 0, unix_path);
  char prefix_bytes[MAX_PATH * 3];
  if (WideCharToMultiByte(CP_UTF8, 0, prefix.c_str(), -1, prefix_bytes, sizeof prefix_bytes, nullptr, nullptr) == 0 ||
      path.rfind(std::string(prefix_bytes) + "/", 0) != 0) {
    return false;
  }
  for (std::wstring at = folder; at.size() > 3; at = parent_of(at)) {
    const DWORD attributes = GetFileAttributesW(at.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return false;
  }
  return true;
}

namespace {

// Every file and folder below folder by its relative path, folders ending in
// a backslash, each file with its bytes.
void collect_tree(const std::wstring& folder, const std::wstring& relative,
                  std::map<std::wstring, std::string>& tree) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      tree[relative + name + L"\\"] = "";
      collect_tree(folder + L"\\" + name, relative + name + L"\\", tree);
    } else {
      tree[relative + name] = read_file(folder + L"\\" + name);
    }
  } while (FindNextFileW(find, &entry));
  FindClose(find);
}

}  // namespace

std::map<std::wstring, std::string> tree_of(const std::wstring& folder) {
  std::map<std::wstring, std::string> tree;
  collect_tree(folder, L"", tree);
  return tree;
}

// What an installation of this version holds: the image, the two programs
// and the build's icon.
std::map<std::wstring, std::string> expected_installation(int version) {
  std::map<std::wstring, std::string> tree = tree_of(image_directory(version));
  for (const wchar_t* program : {L"velmarrow.exe", L"uninstall.exe"}) {
    tree[program] = read_file(programs_directory() + L"\\" + program);
  }
  tree[L"velmarrow.ico"] = read_file(parent_of(programs_directory()) + L"\\icon\\velmarrow.ico");
  return tree;
}

// The list is UTF-16 with a byte-order mark, a heading line, then one path
// per line, each line ending in CR LF.
std::vector<std::wstring> listed_files(const std::wstring& folder) {
  std::vector<std::wstring> paths;
  const std::string bytes = read_file(folder + L"\\" + kFileList);
  if (bytes.size() < 2 || bytes.size() % 2 != 0 || bytes.compare(0, 2, "\xFF\xFE") != 0) return paths;
  std::wstring text;
  for (size_t at = 2; at < bytes.size(); at += 2) {
    text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
  }
  size_t line_start = text.find(L"\r\n");
  while (line_start != std::wstring::npos && line_start + 2 < text.size()) {
    const size_t line_end = text.find(L"\r\n", line_start + 2);
    if (line_end == std::wstring::npos) break;
    paths.push_back(text.substr(line_start + 2, line_end - line_start - 2));
    line_start = line_end;
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

void expect_same_tree(const std::map<std::wstring, std::string>& actual,
                      const std::map<std::wstring, std::string>& expected) {
  std::vector<std::wstring> actual_names;
  std::vector<std::wstring> expected_names;
  for (const auto& entry : actual) actual_names.push_back(entry.first);
  for (const auto& entry : expected) expected_names.push_back(entry.first);
  EXPECT_EQ(actual_names, expected_names);
  for (const auto& entry : expected) {
    const auto found = actual.find(entry.first);
    if (found != actual.end()) {
      EXPECT_TRUE(found->second == entry.second) << "content of " << entry.first;
    }
  }
}

std::vector<std::wstring> registered_value_names() {
  std::vector<std::wstring> names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  wchar_t name[256];
  DWORD length = 256;
  for (DWORD index = 0; RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
       ++index, length = 256) {
    names.push_back(name);
  }
  RegCloseKey(key);
  std::sort(names.begin(), names.end());
  return names;
}

// A string value of the registration key; "<missing>" when it is absent or no string.
std::wstring registered_string(const wchar_t* name) {
  wchar_t value[1024];
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, kKey.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
    return L"<missing>";
  }
  return value;
}

// A DWORD value of the registration key; 0xFFFFFFFF when it is absent or no DWORD.
DWORD registered_number(const wchar_t* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, kKey.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
      ERROR_SUCCESS) {
    return 0xFFFFFFFF;
  }
  return value;
}

// The shortcut file read back as the shell reads it; all empty when unreadable.
Shortcut read_shortcut(const std::wstring& path) {
  Shortcut shortcut;
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  wchar_t text[MAX_PATH];
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link)))) {
    return shortcut;
  }
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
    if (SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH))) shortcut.target = text;
    if (SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH))) shortcut.working_directory = text;
    if (SUCCEEDED(link->GetArguments(text, MAX_PATH))) shortcut.arguments = text;
    int index = 0;
    if (SUCCEEDED(link->GetIconLocation(text, MAX_PATH, &index))) shortcut.icon = text;
  }
  if (file != nullptr) file->Release();
  link->Release();
  return shortcut;
}

// Opens the shortcut as Explorer does on a click. Windows may hand back the
// process it started; Wine does not, so callers find it by its program file.
bool open_as_explorer(const std::wstring& shortcut) {
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = shortcut.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) return false;
  if (info.hProcess != nullptr) CloseHandle(info.hProcess);
  return true;
}

// The running process whose program file is image, opened to wait for and
// to end; waits up to timeout_ms for it to appear. process is null if none.
Started find_process(const std::wstring& image, DWORD timeout_ms) {
  const std::wstring name = image.substr(image.find_last_of(L'\\') + 1);
  const ULONGLONG until = GetTickCount64() + timeout_ms;
  do {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
      if (_wcsicmp(entry.szExeFile, name.c_str()) != 0) continue;
      HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                   entry.th32ProcessID);
      if (process == nullptr) continue;
      wchar_t path[MAX_PATH];
      DWORD size = MAX_PATH;
      if (QueryFullProcessImageNameW(process, 0, path, &size) && _wcsicmp(path, image.c_str()) == 0) {
        CloseHandle(snapshot);
        Started found;
        found.process = process;
        found.pid = entry.th32ProcessID;
        return found;
      }
      CloseHandle(process);
    }
    CloseHandle(snapshot);
    Sleep(20);
  } while (GetTickCount64() < until);
  return Started{};
}

// A stand-in with folder as its current directory, as a command prompt opened
// there would have: no program of the installation, so nothing ends it.
Started start_in_folder(const std::wstring& folder) {
  const std::wstring program = programs_directory() + L"\\standin.exe";
  std::wstring command_line = L"\"" + program + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  Started started;
  tell_standin({L"", L"", L"", L"60000", L""});
  if (create_process_for_test(program.c_str(), command_line.c_str(), FALSE, 0, folder.c_str(), &startup, &info)) {
    CloseHandle(info.hThread);
    started.process = info.hProcess;
    started.pid = info.dwProcessId;
  }
  tell_standin({});
  return started;
}

// The folder box of the installer's directory page.
HWND folder_box(HWND page) {
  return GetDlgItem(FindWindowExW(page, nullptr, L"#32770", nullptr), 1019);
}

namespace {

const wchar_t* main_button_label(Page page) {
  switch (page) {
    case Page::kLicence:
      return L"I &Agree";
    case Page::kFolder:
      return L"&Install";
    case Page::kFinish:
      break;
  }
  return L"&Finish";
}

struct ButtonSearch {
  const wchar_t* text;
  HWND found;
};

BOOL CALLBACK match_button(HWND window, LPARAM context) {
  ButtonSearch& search = *reinterpret_cast<ButtonSearch*>(context);
  wchar_t text[MAX_PATH] = L"";
  GetWindowTextW(window, text, MAX_PATH);
  if (wcscmp(text, search.text) != 0) return TRUE;
  search.found = window;
  return FALSE;
}

}  // namespace

bool shows_page(HWND wizard, Page page) {
  wchar_t label[64] = L"";
  GetDlgItemTextW(wizard, IDOK, label, 64);
  return IsWindowVisible(wizard) && wcscmp(label, main_button_label(page)) == 0;
}

HWND wait_for_page(const Started& setup, DWORD timeout_ms, Page page) {
  const ULONGLONG until = GetTickCount64() + timeout_ms;
  for (;;) {
    HWND wizard = wait_for_box(setup, 50, kWizardTitle.c_str());
    if (wizard != nullptr && shows_page(wizard, page)) return wizard;
    if (WaitForSingleObject(setup.process, 10) == WAIT_OBJECT_0 || GetTickCount64() >= until) return nullptr;
  }
}

HWND page_of(Started& setup, Page page) {
  HWND wizard = wait_for_page(setup, 30000, page);
  if (wizard == nullptr) wait_for_exit(setup, 0);
  return wizard;
}

HWND start_application_box(HWND wizard) {
  ButtonSearch search = {L"Start Library by Velmarrow", nullptr};
  EnumChildWindows(wizard, match_button, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

ProgressView read_progress_page(const Started& setup, HWND wizard) {
  ProgressView view;
  HWND page = FindWindowExW(wizard, nullptr, L"#32770", nullptr);
  HWND status = GetDlgItem(page, 1006);
  HWND list = GetDlgItem(page, 1016);
  if (status == nullptr || list == nullptr) return view;
  view.status = window_text(status);
  // The list's messages carry pointers, which Windows does not carry across
  // processes: the item and its text lie in Setup's own memory.
  constexpr int kTextCapacity = 1024;
  struct RemoteItem {
    LVITEMW item;
    wchar_t text[kTextCapacity];
  };
  char* remote = static_cast<char*>(
      VirtualAllocEx(setup.process, nullptr, sizeof(RemoteItem), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (remote == nullptr) return view;
  DWORD_PTR count = 0;
  SendMessageTimeoutW(list, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 2000, &count);
  for (DWORD_PTR index = 0; index < count; ++index) {
    LVITEMW item = {};
    item.iSubItem = 0;
    item.cchTextMax = kTextCapacity;
    item.pszText = reinterpret_cast<wchar_t*>(remote + offsetof(RemoteItem, text));
    wchar_t text[kTextCapacity] = L"";
    DWORD_PTR length = 0;
    if (!WriteProcessMemory(setup.process, remote, &item, sizeof item, nullptr) ||
        !SendMessageTimeoutW(list, LVM_GETITEMTEXTW, index, reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG,
                             2000, &length) ||
        !ReadProcessMemory(setup.process, remote + offsetof(RemoteItem, text), text, sizeof text, nullptr)) {
      break;
    }
    view.details.emplace_back(text, std::min<DWORD_PTR>(length, kTextCapacity - 1));
  }
  VirtualFreeEx(setup.process, remote, 0, MEM_RELEASE);
  return view;
}

DWORD close_completed_page(Started& setup) {
  HWND done = wait_for_page(setup, 30000, Page::kFinish);
  if (done == nullptr) {
    wait_for_exit(setup, 0);
    return STILL_ACTIVE;
  }
  HWND start_box = start_application_box(done);
  if (start_box != nullptr) SendMessageW(start_box, BM_SETCHECK, BST_UNCHECKED, 0);
  press(done, IDOK);
  return wait_for_exit(setup, 15000);
}

std::wstring default_setup_log() {
  wchar_t folder[MAX_PATH];
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder, length) + L"Library by Velmarrow Setup.log";
}

std::wstring from_utf8(const std::string& bytes) {
  if (bytes.empty()) return L"";
  std::wstring text(bytes.size(), L'\0');
  const int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                                         static_cast<int>(text.size()));
  text.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return text;
}

std::wstring setup_log(const std::wstring& path) { return from_utf8(read_file(path)); }

std::wstring today() {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  wchar_t date[16];
  swprintf(date, 16, L"%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
  return date;
}

std::wstring window_text(HWND window) {
  wchar_t text[MAX_PATH] = L"";
  SendMessageW(window, WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(text));
  return text;
}

std::vector<std::wstring> kill_points_in_order() {
  std::vector<std::wstring> points = {L"registration-journal-cleared", L"registration-journal-created",
                                      L"registration-journal-written", L"registration-wrote-systemcomponent"};
  const RegistrationInputs inputs = {L"C:\\Moved\\Velmarrow", L"1", L"Velmarrow", L"",
                                     L"C:\\Moved\\Velmarrow\\velmarrow.ico", 1, L"20260101",
                                     L"C:\\Old\\Velmarrow"};
  RegistrationValues values = {};
  EXPECT_TRUE(compose_registration_values(inputs, values));
  for (size_t index = 0; index < values.count; ++index) {
    if (std::wstring(values.entries[index].name) == L"DisplayName") continue;
    wchar_t point[64];
    EXPECT_TRUE(registration_value_kill_point(values.entries[index].name, point, 64));
    points.push_back(point);
  }
  points.insert(points.end(),
                {L"registration-wrote-displayname", L"registration-staged", L"set-aside", L"swapped",
                 L"shortcut-written", L"registration-old-deleted", L"registration-renamed", L"registration-shown",
                 L"moved-from-deleted"});
  return points;
}

void InstallerTest::SetUp() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  local_app_data_ = environment_variable(L"LOCALAPPDATA");
  app_data_ = environment_variable(L"APPDATA");
  // Everything below is removed at the end: only ever in the test prefix.
  ASSERT_TRUE(inside_test_prefix(local_app_data_)) << local_app_data_;
  ASSERT_TRUE(inside_test_prefix(app_data_)) << app_data_;
  in_test_prefix_ = true;
  programs_ = local_app_data_ + L"\\Programs";
  install_ = programs_ + L"\\Velmarrow";
  shortcut_ = app_data_ + L"\\Microsoft\\Windows\\Start Menu\\Programs\\Library by Velmarrow.lnk";
  root_ = new_temp_root();
  tell_standin({});
  remove_footprint();
}

void InstallerTest::TearDown() {
  for (Started& process : processes_) wait_for_exit(process, 0);
  tell_standin({});
  if (in_test_prefix_) {
    remove_footprint();
    remove_tree(root_);
  }
  CoUninitialize();
}

// Whatever an installation, or a test that stopped half way, leaves.
void InstallerTest::remove_footprint() {
  remove_tree(install_);
  for (const wchar_t* beside : {L".new", L".old", L".old-1", L".old-2", L".old-3"}) remove_tree(install_ + beside);
  remove_tree(programs_ + L"\\Velmarrow Beta");
  remove_tree(programs_ + L"\\Velmarrow2");
  DeleteFileW(shortcut_.c_str());
  delete_user_key(kKey);
  delete_user_key(kKey + L".new");
  delete_user_key(kSiblingKey);
  // Setup starts its log afresh only once it gets that far, and /LOG= sends
  // it elsewhere: a run of either kind would leave an earlier test's log to
  // be read as its own.
  DeleteFileW(default_setup_log().c_str());
}

// Runs the installer of this version with these arguments; its exit code.
DWORD InstallerTest::run_setup(int version, const std::wstring& arguments) {
  Started setup = start_setup(version, arguments);
  return wait_for_exit(setup, 60000);
}

// The whole installation of this version in folder, and nothing else:
// files, Start Menu shortcut, registration.
void InstallerTest::expect_installation(const std::wstring& folder, int version) {
  SCOPED_TRACE(testing::Message() << "installation of version " << version);
  std::map<std::wstring, std::string> installed = tree_of(folder);
  installed.erase(kStartLog);
  std::map<std::wstring, std::string> expected = expected_installation(version);
  std::vector<std::wstring> shipped{kFileList};
  for (const auto& entry : expected) {
    if (entry.first.back() != L'\\') shipped.push_back(entry.first);
  }
  std::sort(shipped.begin(), shipped.end());
  EXPECT_EQ(listed_files(folder), shipped);
  expected[kFileList] = installed[kFileList];
  expect_same_tree(installed, expected);

  // The installer also gives the shortcut System.AppUserModel.ID. Wine 8
  // accepts IPropertyStore::SetValue and Commit on a shell link and returns
  // success, but writes no property store block into the .lnk (and its
  // GetValue answers E_NOTIMPL), so nothing here can see that property: what
  // is checked is that the shortcut written that way still loads and starts
  // the launcher in the install directory.
  const Shortcut shortcut = read_shortcut(shortcut_);
  EXPECT_EQ(shortcut.target, folder + L"\\velmarrow.exe");
  EXPECT_EQ(shortcut.working_directory, folder);
  EXPECT_EQ(shortcut.arguments, L"");
  EXPECT_EQ(shortcut.icon, folder + L"\\velmarrow.ico");

  EXPECT_EQ(registered_value_names(),
            (std::vector<std::wstring>{L"DisplayIcon", L"DisplayName", L"DisplayVersion", L"EstimatedSize",
                                       L"InstallDate", L"InstallLocation", L"NoModify", L"NoRepair", L"Publisher",
                                       L"QuietUninstallString", L"UninstallString"}));
  EXPECT_FALSE(user_key_exists(kKey + L".new")) << "a registration staged and left";
  EXPECT_EQ(registered_string(L"DisplayName"), L"Library by Velmarrow");
  EXPECT_EQ(registered_string(L"DisplayVersion"), L"" VELMARROW_VERSION);
  EXPECT_EQ(registered_string(L"Publisher"), L"Velmarrow");
  EXPECT_EQ(registered_string(L"DisplayIcon"), folder + L"\\velmarrow.ico");
  EXPECT_EQ(registered_string(L"InstallDate"), today());
  EXPECT_EQ(registered_string(L"InstallLocation"), folder);
  EXPECT_EQ(registered_string(L"UninstallString"), L"\"" + folder + L"\\uninstall.exe\"");
  EXPECT_EQ(registered_string(L"QuietUninstallString"), L"\"" + folder + L"\\uninstall.exe\" /S");
  EXPECT_EQ(registered_number(L"NoModify"), 1u);
  EXPECT_EQ(registered_number(L"NoRepair"), 1u);
  // In KiB: at least the files' sum, at most a KiB more for each file.
  unsigned long long bytes = 0;
  unsigned long long files = 0;
  for (const auto& entry : installed) {
    bytes += entry.second.size();
    files += entry.first.back() == L'\\' ? 0 : 1;
  }
  EXPECT_GE(registered_number(L"EstimatedSize"), bytes / 1024);
  EXPECT_LE(registered_number(L"EstimatedSize"), bytes / 1024 + files);

  // Nothing of a replaced installation stays beside it.
  const std::wstring leaf = folder.substr(folder.find_last_of(L'\\') + 1) + L".";
  for (const auto& entry : tree_of(parent_of(folder))) {
    EXPECT_NE(entry.first.rfind(leaf, 0), 0u) << "left beside the installation: " << entry.first;
  }
}

void InstallerTest::expect_removed(const std::wstring& folder) {
  EXPECT_FALSE(user_key_exists(kKey));
  EXPECT_FALSE(path_exists(shortcut_));
  EXPECT_TRUE(wait_until_gone(folder, 10000)) << folder;
}

void InstallerTest::put_users_files(const std::wstring& folder) {
  write_file(folder + L"\\My Export.csv", "the user's export");
  make_directories(folder + L"\\resources\\themes");
  write_file(folder + L"\\resources\\themes\\dark.css", "the user's theme");
}

void InstallerTest::expect_and_take_users_files(const std::wstring& folder) {
  EXPECT_EQ(read_file(folder + L"\\My Export.csv"), "the user's export");
  EXPECT_EQ(read_file(folder + L"\\resources\\themes\\dark.css"), "the user's theme");
  DeleteFileW((folder + L"\\My Export.csv").c_str());
  remove_tree(folder + L"\\resources\\themes");
}

void InstallerTest::expect_registration_whole(const std::wstring& old_folder, const std::wstring& new_folder) {
  if (registered_value_names().empty()) {
    EXPECT_TRUE(old_folder.empty() || user_key_exists(kKey + L".new")) << "no registration, and none staged";
    return;
  }
  const std::wstring folder = registered_string(L"InstallLocation");
  EXPECT_TRUE(folder == old_folder || folder == new_folder) << folder;
  EXPECT_EQ(registered_string(L"DisplayName"), L"Library by Velmarrow");
  EXPECT_EQ(registered_string(L"UninstallString"), L"\"" + folder + L"\\uninstall.exe\"");
  EXPECT_EQ(registered_string(L"QuietUninstallString"), L"\"" + folder + L"\\uninstall.exe\" /S");
  EXPECT_EQ(registered_string(L"DisplayIcon"), folder + L"\\velmarrow.ico");
}

// Ended at the end of the test, whatever happened.
DWORD InstallerTest::keep(const Started& process) {
  processes_.push_back(process);
  return process.pid;
}

Started InstallerTest::start_application() {
  const std::wstring runtime = install_ + L"\\runtime\\bin\\javaw.exe";
  tell_standin({L"", L"", L"", L"120000", L""});
  Started application = start(runtime, L"\"" + runtime + L"\"");
  tell_standin({});
  keep(application);
  return application;
}

}  // namespace e2e
