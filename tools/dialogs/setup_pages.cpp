// Brings up one page or box of the real installer in a real situation, so
// that render-dialogs.sh can photograph it from the X side.
//
// usage: setup_pages.exe CASE SIGNAL_DIRECTORY | --list
//   setup-1.exe, setup-2.exe and setup-3.exe (the tests' installers of image
//   versions 1, 2 and 3, version 3 the large one), setup-licence.exe (version
//   1 built with a licence) and standin.exe lie beside this program.
// When the window of CASE is up, its X window id goes to SIGNAL\window.txt;
// it is answered once SIGNAL\captured.txt appears. Exit code 0: captured;
// 2: another window came than the one of CASE (its text is printed).
//
// Each case starts from a prefix without an installation and leaves none:
// it installs, uninstalls and deletes in the render prefix's own profile
// only, which it checks first.
#include <windows.h>

#include <commctrl.h>
#include <stdio.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "capture.h"
#include "harness.h"

namespace {

using namespace e2e;

// How long Wine is given to paint a window before it is photographed.
constexpr DWORD kPaintMs = 700;

constexpr DWORD kPageTimeoutMs = 30000;
// Another Setup is awaited two minutes before the user is asked.
constexpr DWORD kOtherSetupBoxTimeoutMs = 150000;
const wchar_t* const kWizardTitle = L"Library by Velmarrow Setup ";
const wchar_t* const kBoxTitle = L"Library by Velmarrow Setup";
constexpr int kFolderBox = 1019;
constexpr int kStatusLine = 1006;
constexpr int kBar = 1004;
constexpr int kShowDetails = 1027;

std::wstring beside_me(const wchar_t* name) { return programs_directory() + L"\\" + name; }

std::wstring window_text(HWND window) {
  wchar_t text[1024] = L"";
  SendMessageW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
  return text;
}

HWND page_of(HWND wizard) { return FindWindowExW(wizard, nullptr, L"#32770", nullptr); }

// The page that the wizard shows, told by its main button.
std::wstring main_button(HWND wizard) { return window_text(GetDlgItem(wizard, IDOK)); }

HWND wait_for_page(const Started& setup, const wchar_t* button, DWORD timeout_ms = kPageTimeoutMs) {
  const ULONGLONG until = GetTickCount64() + timeout_ms;
  while (GetTickCount64() < until) {
    HWND wizard = wait_for_box(setup, 50, kWizardTitle);
    if (wizard != nullptr && main_button(wizard) == button) return wizard;
    if (WaitForSingleObject(setup.process, 10) == WAIT_OBJECT_0) break;
  }
  return nullptr;
}

// Every thread of the process but the one that draws its windows: the
// installer's work stops where it is while its page goes on painting.
void hold_work(DWORD pid, DWORD window_thread, bool hold) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != pid || entry.th32ThreadID == window_thread) continue;
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
    if (thread == nullptr) continue;
    if (hold) {
      SuspendThread(thread);
    } else {
      ResumeThread(thread);
    }
    CloseHandle(thread);
  }
  CloseHandle(snapshot);
}

struct Scene {
  std::wstring root;
  std::wstring programs;
  std::wstring install;
  std::wstring shortcut;
  std::vector<Started> processes;
};

// True when the profile lies in the render prefix, which alone this program
// may change: WINEPREFIX names it, and Wine maps it to drive C:.
bool in_render_prefix() {
  const std::wstring prefix = environment_variable(L"WINEPREFIX");
  const std::wstring marker = L"wineprefix-x11";
  return prefix.size() > marker.size() && prefix.compare(prefix.size() - marker.size(), marker.size(), marker) == 0;
}

void remove_installation(Scene& scene) {
  for (Started& process : scene.processes) wait_for_exit(process, 0);
  scene.processes.clear();
  for (const wchar_t* beside : {L"", L".new", L".old"}) remove_tree(scene.install + beside);
  DeleteFileW(scene.shortcut.c_str());
  delete_user_key(kKey);
  delete_user_key(kKey + L".new");
}

Started start_setup(const wchar_t* setup, const std::wstring& arguments = L"") {
  const std::wstring program = beside_me(setup);
  return start(program, L"\"" + program + L"\" " + arguments);
}

bool install_silently(const wchar_t* setup) {
  Started started = start_setup(setup, L"/S");
  return wait_for_exit(started, 60000) == 0;
}

// What a case brings about and photographs; returns 0, 1 (it failed) or 2
// (another window came).
typedef int (*Situation)(Scene& scene, const std::wstring& signal);

// Photographs window; 0 once the capture is taken, 1 when it did not come.
int capture(HWND window, const std::wstring& signal) {
  if (window == nullptr) {
    print_utf8(L"the window did not come\n");
    return 1;
  }
  if (!hand_over_for_capture(window, signal, kPaintMs)) {
    print_utf8(L"no capture came\n");
    return 1;
  }
  return 0;
}

// A box of Setup's with the expected beginning, photographed and answered.
int capture_box(Started& setup, const std::wstring& begins, int answer, const std::wstring& signal,
                DWORD timeout_ms = kPageTimeoutMs) {
  HWND box = wait_for_box(setup, timeout_ms, kBoxTitle);
  if (box == nullptr) {
    print_utf8(L"no box came\n");
    return 1;
  }
  const std::wstring text = box_text(box);
  if (text.compare(0, begins.size(), begins) != 0) {
    print_utf8(L"another box came: " + text + L"\n");
    press(box, IDOK);
    return 2;
  }
  const int result = capture(box, signal);
  press(box, answer);
  return result;
}

// The folder page with typed in its box, then Install: the refusal comes.
int refusal(Scene& scene, const std::wstring& typed, const std::wstring& begins, const std::wstring& signal) {
  Started setup = start_setup(L"setup-2.exe");
  scene.processes.push_back(setup);
  HWND wizard = wait_for_page(setup, L"&Install");
  if (wizard == nullptr) return 1;
  SetWindowTextW(GetDlgItem(page_of(wizard), kFolderBox), typed.c_str());
  press(wizard, IDOK);
  const int result = capture_box(setup, begins, IDOK, signal);
  press(wizard, IDCANCEL);
  wait_for_exit(setup, 10000);
  return result;
}

int folder_page(Scene& scene, const std::wstring& signal) {
  Started setup = start_setup(L"setup-1.exe");
  scene.processes.push_back(setup);
  const int result = capture(wait_for_page(setup, L"&Install"), signal);
  return result;
}

int licence_page(Scene& scene, const std::wstring& signal) {
  Started setup = start_setup(L"setup-licence.exe");
  scene.processes.push_back(setup);
  return capture(wait_for_page(setup, L"I &Agree"), signal);
}

// The progress page of an upgrade from the large version, held once status
// says what and the bar has come per_mille of the way; details: with the
// details list shown.
int progress_page(Scene& scene, const std::wstring& signal, const wchar_t* status, int per_mille, bool details) {
  if (!install_silently(L"setup-3.exe")) return 1;
  write_file(scene.install + L"\\My Export.csv", "exported");
  write_file(scene.install + L"\\resources\\Reading list.txt", "the user's");
  Started setup = start_setup(L"setup-2.exe");
  scene.processes.push_back(setup);
  HWND wizard = wait_for_page(setup, L"&Install");
  if (wizard == nullptr) return 1;
  press(wizard, IDOK);
  const ULONGLONG until = GetTickCount64() + kPageTimeoutMs;
  while (GetTickCount64() < until && WaitForSingleObject(setup.process, 0) == WAIT_TIMEOUT) {
    HWND page = page_of(wizard);
    HWND status_line = GetDlgItem(page, kStatusLine);
    HWND bar = GetDlgItem(page, kBar);
    if (status_line == nullptr || bar == nullptr) continue;
    if (details && IsWindowVisible(GetDlgItem(page, kShowDetails))) press(page, kShowDetails);
    const LRESULT range = SendMessageW(bar, PBM_GETRANGE, FALSE, 0);
    const LRESULT position = SendMessageW(bar, PBM_GETPOS, 0, 0);
    if (window_text(status_line) != status || range <= 0 || position * 1000 / range < per_mille) continue;
    const DWORD window_thread = GetWindowThreadProcessId(wizard, nullptr);
    hold_work(setup.pid, window_thread, true);
    const int result = capture(wizard, signal);
    hold_work(setup.pid, window_thread, false);
    // Left to finish, so that no half-done swap stays for the next case.
    wait_for_page(setup, L"&Finish");
    return result;
  }
  print_utf8(std::wstring(L"the status never said ") + status + L"\n");
  return 1;
}

int progress_copying(Scene& scene, const std::wstring& signal) {
  return progress_page(scene, signal, L"Copying the new files", 450, false);
}

int progress_removing(Scene& scene, const std::wstring& signal) {
  return progress_page(scene, signal, L"Removing the previous version", 900, true);
}

int finish_page(Scene& scene, const std::wstring& signal) {
  Started setup = start_setup(L"setup-1.exe");
  scene.processes.push_back(setup);
  HWND wizard = wait_for_page(setup, L"&Install");
  if (wizard == nullptr) return 1;
  press(wizard, IDOK);
  return capture(wait_for_page(setup, L"&Finish"), signal);
}

// The application runs from the installation being upgraded.
int end_application(Scene& scene, const std::wstring& signal) {
  if (!install_silently(L"setup-1.exe")) return 1;
  const std::wstring runtime = scene.install + L"\\runtime\\bin\\javaw.exe";
  tell_standin({L"", L"", L"", L"120000", L""});
  scene.processes.push_back(start(runtime, L"\"" + runtime + L"\""));
  tell_standin({});
  Started setup = start_setup(L"setup-2.exe");
  scene.processes.push_back(setup);
  HWND wizard = wait_for_page(setup, L"&Install");
  if (wizard == nullptr) return 1;
  press(wizard, IDOK);
  return capture_box(setup, L"Library by Velmarrow is running.", IDCANCEL, signal);
}

// Another Setup holds the lock that one Setup at a time takes.
int other_setup(Scene& scene, const std::wstring& signal, bool box) {
  HANDLE other = CreateMutexW(nullptr, TRUE, L"Local\\Library by Velmarrow Setup");
  Started setup = start_setup(L"setup-2.exe");
  scene.processes.push_back(setup);
  int result = 1;
  HWND wizard = wait_for_page(setup, L"&Install");
  if (wizard != nullptr) {
    press(wizard, IDOK);
    if (box) {
      result = capture_box(setup, L"Another Setup of Library by Velmarrow is at work.", IDCANCEL, signal,
                           kOtherSetupBoxTimeoutMs);
    } else {
      const ULONGLONG until = GetTickCount64() + kPageTimeoutMs;
      while (GetTickCount64() < until &&
             window_text(GetDlgItem(page_of(wizard), kStatusLine)).find(L"Waiting for another") != 0) {
        Sleep(20);
      }
      result = capture(wizard, signal);
    }
  }
  CloseHandle(other);
  return result;
}

int waiting_for_other_setup(Scene& scene, const std::wstring& signal) { return other_setup(scene, signal, false); }
int other_setup_at_work(Scene& scene, const std::wstring& signal) { return other_setup(scene, signal, true); }

// A program (here a stand-in) has the installation as its current folder.
int in_use(Scene& scene, const std::wstring& signal) {
  if (!install_silently(L"setup-1.exe")) return 1;
  const std::wstring standin = beside_me(L"standin.exe");
  std::wstring command_line = L"\"" + standin + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  tell_standin({L"", L"", L"", L"120000", L""});
  const BOOL started = CreateProcessW(standin.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      scene.install.c_str(), &startup, &info);
  tell_standin({});
  if (!started) return 1;
  CloseHandle(info.hThread);
  Started holder;
  holder.process = info.hProcess;
  holder.pid = info.dwProcessId;
  scene.processes.push_back(holder);
  Started setup = start_setup(L"setup-2.exe");
  scene.processes.push_back(setup);
  HWND wizard = wait_for_page(setup, L"&Install");
  if (wizard == nullptr) return 1;
  press(wizard, IDOK);
  return capture_box(setup, L"Library by Velmarrow in ", IDCANCEL, signal);
}

int refused_spelling(Scene& scene, const std::wstring& signal) {
  return refusal(scene, L"%LOCALAPPDATA%\\Programs", L"%LOCALAPPDATA%\\Programs holds a %", signal);
}

int refused_too_long(Scene& scene, const std::wstring& signal) {
  std::wstring typed = scene.root;
  while (typed.size() < 250) typed += L"\\A folder name of some length";
  return refusal(scene, typed, scene.root + L"\\A folder name", signal);
}

int refused_inside_installation(Scene& scene, const std::wstring& signal) {
  if (!install_silently(L"setup-1.exe")) return 1;
  return refusal(scene, scene.install + L"\\lib", scene.install + L"\\lib\\Velmarrow lies inside", signal);
}

int refused_no_drive(Scene& scene, const std::wstring& signal) {
  const DWORD drives = GetLogicalDrives();
  for (wchar_t letter = L'P'; letter <= L'Y'; ++letter) {
    if ((drives & (1u << (letter - L'A'))) == 0) {
      return refusal(scene, std::wstring(1, letter) + L":\\Apps", L"The drive of ", signal);
    }
  }
  print_utf8(L"every drive letter is taken\n");
  return 1;
}

int refused_someone_elses_files(Scene& scene, const std::wstring& signal) {
  const std::wstring folder = scene.root + L"\\Velmarrow";
  make_directories(folder);
  write_file(folder + L"\\notes.txt", "someone else's");
  return refusal(scene, scene.root, folder + L" holds files that are not", signal);
}

// render-dialogs.sh runs this case with a small drive S: (with-test-drives.sh).
int refused_full_drive(Scene& scene, const std::wstring& signal) {
  const std::wstring drive = environment_variable(L"VELMARROW_SMALL_DRIVE");
  if (drive.empty()) {
    print_utf8(L"no small drive (mounting it needs root)\n");
    return 1;
  }
  return refusal(scene, drive + L"\\Apps", L"The drive of " + drive + L"\\Apps\\Velmarrow has", signal);
}

struct Case {
  const wchar_t* name;
  Situation situation;
};

const Case kCases[] = {
    {L"installer-folder", folder_page},
    {L"installer-licence", licence_page},
    {L"installer-progress-copying", progress_copying},
    {L"installer-progress-removing", progress_removing},
    {L"installer-finish", finish_page},
    {L"installer-end-application", end_application},
    {L"installer-waiting-for-other-setup", waiting_for_other_setup},
    {L"installer-other-setup", other_setup_at_work},
    {L"installer-in-use", in_use},
    {L"installer-refused-spelling", refused_spelling},
    {L"installer-refused-too-long", refused_too_long},
    {L"installer-refused-inside-installation", refused_inside_installation},
    {L"installer-refused-no-drive", refused_no_drive},
    {L"installer-refused-someone-elses-files", refused_someone_elses_files},
    {L"installer-refused-full-drive", refused_full_drive},
};

int run(const Case& scene_case, const std::wstring& signal) {
  if (!in_render_prefix()) {
    print_utf8(L"not in the render prefix: WINEPREFIX=" + environment_variable(L"WINEPREFIX") + L"\n");
    return 1;
  }
  Scene scene;
  // A folder the way a user names one, for the boxes that show it.
  scene.root = L"C:\\Tools";
  remove_tree(scene.root);
  make_directories(scene.root);
  scene.programs = environment_variable(L"LOCALAPPDATA") + L"\\Programs";
  scene.install = scene.programs + L"\\Velmarrow";
  scene.shortcut =
      environment_variable(L"APPDATA") + L"\\Microsoft\\Windows\\Start Menu\\Programs\\Library by Velmarrow.lnk";
  remove_installation(scene);
  const int result = scene_case.situation(scene, signal);
  remove_installation(scene);
  remove_tree(scene.root);
  return result;
}

}  // namespace

int wmain(int argc, wchar_t** argv) { return drive_named_case(argc, argv, L"setup_pages.exe", kCases, run); }
