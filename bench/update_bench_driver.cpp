// The updates' part of the timings, under Wine, in two modes:
//
//   starts CONFIGURED_LAUNCHER UPDATER
//     The launcher of a build with update parameters, from its start to the
//     stand-in runtime's first instruction, against bare.exe and the plain
//     launcher (bin/velmarrow.exe): once with no check due (a fresh
//     last-check) and once with one due (no last-check, the real updater
//     beside it, which the launcher starts after its 4 s watch). The runtime
//     outlives the watch, so that each launcher takes the whole path of a
//     good start; the time from the runtime's first instruction to the
//     launcher's exit, less the watch, sets what the three launchers do
//     after the watch against one another (the watch itself starts a little
//     before that first instruction, alike for all three).
//
//   check UPDATER RUNS
//     The updater started as the launcher starts it, for a check the caller
//     has arranged, RUNS times: its peak working set and CPU time as
//     Windows reports them on the process handle, both while it runs (polled)
//     and once it has ended, and its time to exit. Then the same for the
//     stand-in doing nothing, the floor of any process under Wine.
//
// Every time comes from QueryPerformanceCounter, which Wine keeps one across
// processes, so the stand-in runtime's own stamps can be set against ours.
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using namespace e2e;

// A multiple of the four starters, so that each is timed as often in each
// place of a round.
constexpr int kStartRuns = 16;
constexpr int kWarmUpRuns = 2;
constexpr DWORD kTimeoutMs = 20000;
// Longer than the launcher's 4 s watch by enough that a late timer in the
// launcher never sees the runtime end first.
constexpr const wchar_t* kRuntimeAliveMs = L"4300";
constexpr double kWatchMs = 4000.0;
constexpr DWORD kSettleMs = 50;
// After each start, before the next: a launcher whose runtime has just
// begun is still returning from CreateProcessW, and that runtime still
// starting up; a start timed meanwhile would pay for both.
constexpr DWORD kBetweenStartsMs = 200;
// How often a running updater's counters are read: often enough that the
// last reading comes within a few milliseconds of its exit.
constexpr DWORD kPollMs = 2;

enum Starter { kBare, kPlain, kNotDue, kDue, kStarterCount };
const char* const kStarterNames[kStarterCount] = {"bare", "velmarrow.exe, no updates", "with updates, no check due",
                                                  "with updates, check due"};

LONGLONG counter_now() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return counter.QuadPart;
}

double milliseconds(LONGLONG counts) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(counts) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

int fail(const char* what) {
  fprintf(stderr, "update bench: %s\n", what);
  return 1;
}

struct Stats {
  double median = 0;
  double low = 0;
  double high = 0;
};

Stats stats_of(std::vector<double> samples) {
  Stats stats;
  if (samples.empty()) return stats;
  std::sort(samples.begin(), samples.end());
  const size_t n = samples.size();
  stats.median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
  stats.low = samples.front();
  stats.high = samples.back();
  return stats;
}

std::string cell(const std::vector<double>& samples, const char* format = "%.1f (%.1f - %.1f)") {
  const Stats stats = stats_of(samples);
  char text[80];
  snprintf(text, sizeof text, format, stats.median, stats.low, stats.high);
  return text;
}

std::string ratio(const std::vector<double>& measured, const std::vector<double>& against) {
  char text[16];
  snprintf(text, sizeof text, "%.2f", stats_of(measured).median / stats_of(against).median);
  return text;
}

// Starts program as the launcher starts the updater, or plainly; null on failure.
HANDLE start_program(const std::wstring& program, DWORD flags, LONGLONG* started_at, DWORD* pid) {
  std::wstring command_line = L"\"" + program + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  wchar_t system_folder[MAX_PATH];
  GetSystemDirectoryW(system_folder, MAX_PATH);
  *started_at = counter_now();
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, flags, nullptr, system_folder,
                      &startup, &info)) {
    return nullptr;
  }
  CloseHandle(info.hThread);
  if (pid != nullptr) *pid = info.dwProcessId;
  return info.hProcess;
}

// The stamp the stand-in writes at its first instruction; false after the timeout.
bool wait_for_stamp(const std::wstring& path, LONGLONG* stamp) {
  const ULONGLONG until = GetTickCount64() + kTimeoutMs;
  for (;;) {
    const std::string text = read_file(path);
    if (!text.empty()) {
      *stamp = _strtoi64(text.c_str(), nullptr, 10);
      return true;
    }
    if (GetTickCount64() >= until) return false;
    Sleep(5);
  }
}

// The processes pid started (one level: the runtime, the updater), as one snapshot sees them.
std::vector<DWORD> children_of(DWORD pid) {
  std::vector<DWORD> children;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return children;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID == pid && entry.th32ProcessID != pid) children.push_back(entry.th32ProcessID);
  }
  CloseHandle(snapshot);
  return children;
}

// Waits out what a start left running, so that the next round pays for none of it.
void wait_for_children(DWORD pid) {
  for (DWORD child : children_of(pid)) {
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, child);
    if (process == nullptr) continue;
    if (WaitForSingleObject(process, kTimeoutMs) != WAIT_OBJECT_0) TerminateProcess(process, 1);
    CloseHandle(process);
  }
}

struct Layout {
  std::wstring root;
  std::wstring program[kStarterCount];
  std::wstring local_app_data[kStarterCount];
};

bool copy_file(const std::wstring& from, const std::wstring& to) { return CopyFileW(from.c_str(), to.c_str(), FALSE); }

// Each starter in a folder of its own with the stand-in as its runtime; the
// two with updates each with a state folder of their own (LOCALAPPDATA),
// the one with no check due holding a last-check of now.
bool lay_out_starters(const std::wstring& configured, const std::wstring& updater, Layout& layout) {
  layout.root = new_temp_root();
  const std::wstring bare = layout.root + L"\\bare";
  layout.program[kBare] = bare + L"\\bare.exe";
  if (!copy_program(L"bare.exe", layout.program[kBare]) ||
      !copy_program(L"standin.exe", bare + L"\\runtime\\bin\\javaw.exe")) {
    return false;
  }
  const wchar_t* const folders[kStarterCount] = {L"", L"plain", L"not-due", L"due"};
  for (int starter = kPlain; starter < kStarterCount; ++starter) {
    const std::wstring install = layout.root + L"\\" + folders[starter] + L"\\Velmarrow";
    lay_out_installation(install);
    layout.program[starter] = install + L"\\velmarrow.exe";
    layout.local_app_data[starter] = layout.root + L"\\" + folders[starter] + L"\\Local";
    make_directories(layout.local_app_data[starter]);
    if (starter != kPlain &&
        (!copy_file(configured, layout.program[starter]) || !copy_file(updater, install + L"\\velmarrow-update.exe"))) {
      return false;
    }
  }
  const std::wstring state = layout.local_app_data[kNotDue] + L"\\Library by Velmarrow Updates";
  make_directories(state);
  return write_file(state + L"\\last-check", "");
}

struct Samples {
  std::vector<double> first_instruction[kStarterCount];
  std::vector<double> after_watch[kStarterCount];
};

struct Pending {
  HANDLE process = nullptr;
  DWORD pid = 0;
  LONGLONG started_at = 0;
  LONGLONG first_instruction = 0;
  int starter = 0;
};

void set_variable(const wchar_t* name, const std::wstring& value) {
  SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str());
}

// One start to the runtime's first instruction; the launchers are left in
// their watch (in pending), bare.exe is waited out. False on any failure.
bool time_one_start(const Layout& layout, int starter, std::vector<Pending>& pending, double* took) {
  const std::wstring stamp = layout.root + L"\\started-" + std::to_wstring(starter) + L".txt";
  DeleteFileW(stamp.c_str());
  set_variable(L"STANDIN_STARTED", stamp);
  set_variable(L"STANDIN_SLEEP_MS", starter == kBare ? L"" : kRuntimeAliveMs);
  set_variable(L"LOCALAPPDATA", layout.local_app_data[starter]);
  Pending started;
  started.starter = starter;
  started.process = start_program(layout.program[starter], 0, &started.started_at, &started.pid);
  if (started.process == nullptr) return false;
  if (!wait_for_stamp(stamp, &started.first_instruction)) {
    TerminateProcess(started.process, 1);
    CloseHandle(started.process);
    return false;
  }
  *took = milliseconds(started.first_instruction - started.started_at);
  if (starter == kBare) {
    WaitForSingleObject(started.process, kTimeoutMs);
    wait_for_children(started.pid);
    CloseHandle(started.process);
  } else {
    pending.push_back(started);
  }
  Sleep(kBetweenStartsMs);
  return true;
}

// Waits for the launchers of a round to end, each exit stamped as it comes,
// and then for the runtimes and updaters they started. False when one did
// not end, or ended with anything but 0.
bool finish_round(std::vector<Pending>& pending, Samples& samples, bool counted) {
  bool good = true;
  std::vector<Pending> left = pending;
  while (!left.empty()) {
    HANDLE handles[kStarterCount];
    for (size_t i = 0; i < left.size(); ++i) handles[i] = left[i].process;
    const DWORD result = WaitForMultipleObjects(static_cast<DWORD>(left.size()), handles, FALSE, kTimeoutMs);
    const LONGLONG ended_at = counter_now();
    if (result >= WAIT_OBJECT_0 + left.size()) {
      for (const Pending& one : left) TerminateProcess(one.process, 1);
      good = false;
      break;
    }
    const Pending one = left[result - WAIT_OBJECT_0];
    DWORD code = 1;
    GetExitCodeProcess(one.process, &code);
    good = good && code == 0;
    if (counted) samples.after_watch[one.starter].push_back(milliseconds(ended_at - one.first_instruction) - kWatchMs);
    left.erase(left.begin() + (result - WAIT_OBJECT_0));
  }
  for (Pending& one : pending) {
    wait_for_children(one.pid);
    CloseHandle(one.process);
  }
  pending.clear();
  Sleep(kSettleMs);
  return good;
}

void print_row(const char* what, const std::string& a, const std::string& b, const std::string& c,
               const std::string& d, const std::string& e, const std::string& f) {
  printf("| %-72s | %-20s | %-20s | %-20s | %-20s | %7s | %7s |\n", what, a.c_str(), b.c_str(), c.c_str(), d.c_str(),
         e.c_str(), f.c_str());
}

void print_starts(const Samples& samples) {
  const std::vector<double>* first = samples.first_instruction;
  const std::vector<double>* after = samples.after_watch;
  printf("\n");
  print_row(("ms, median (range) of " + std::to_string(kStartRuns) + " runs").c_str(), kStarterNames[kBare],
            kStarterNames[kPlain], kStarterNames[kNotDue], kStarterNames[kDue], "nd/bare", "due/bare");
  printf("|--------------------------------------------------------------------------|----------------------|----------------------|"
         "----------------------|----------------------|--------:|--------:|\n");
  print_row("start to the runtime's first instruction", cell(first[kBare]), cell(first[kPlain]), cell(first[kNotDue]),
            cell(first[kDue]), ratio(first[kNotDue], first[kBare]), ratio(first[kDue], first[kBare]));
  print_row("runtime's first instruction to the launcher's exit, less the 4 s watch", "", cell(after[kPlain]), cell(after[kNotDue]),
            cell(after[kDue]), "", "");
  printf("\nThe plain launcher against bare: %s. %d warm-up rounds were not counted.\n",
         ratio(first[kPlain], first[kBare]).c_str(), kWarmUpRuns);
  fflush(stdout);
}

// The four take turns, each round in another order, so that a change in the
// machine's load falls on all alike. A launcher's runtime outlives its
// watch, and the next start is timed meanwhile, once the launcher waits and
// its runtime sleeps: they cost nothing then, and the round takes one watch,
// not three. The updater starts only after the watch, when nothing is timed.
int time_starts(const std::wstring& configured, const std::wstring& updater) {
  Layout layout;
  Samples samples;
  if (!lay_out_starters(configured, updater, layout)) return fail("could not lay out the starters");
  std::vector<Pending> pending;
  bool good = true;
  for (int run = 0; good && run < kWarmUpRuns + kStartRuns; ++run) {
    for (int turn = 0; good && turn < kStarterCount; ++turn) {
      const int starter = (run + turn) % kStarterCount;
      double took = 0;
      good = time_one_start(layout, starter, pending, &took);
      if (good && run >= kWarmUpRuns) samples.first_instruction[starter].push_back(took);
    }
    good = finish_round(pending, samples, run >= kWarmUpRuns) && good;
  }
  set_variable(L"STANDIN_STARTED", L"");
  set_variable(L"STANDIN_SLEEP_MS", L"");
  remove_tree(layout.root);
  if (!good) return fail("a start failed: a runtime never started, or a launcher did not exit 0 after its watch");
  print_starts(samples);
  return 0;
}

double filetime_ms(const FILETIME& time) {
  return static_cast<double>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 10000.0;
}

struct ProcessUse {
  std::vector<double> polled_peak_mib;
  std::vector<double> ended_peak_mib;
  std::vector<double> cpu_ms;
  std::vector<double> wall_ms;
  int polls = 0;
};

// One run of program to its exit, its counters read every kPollMs while it
// runs and once more after. False when it did not start or end.
bool measure_once(const std::wstring& program, DWORD flags, ProcessUse& use) {
  LONGLONG started_at = 0;
  HANDLE process = start_program(program, flags, &started_at, nullptr);
  if (process == nullptr) return false;
  PROCESS_MEMORY_COUNTERS counters = {};
  SIZE_T polled_peak = 0;
  const ULONGLONG until = GetTickCount64() + kTimeoutMs;
  while (WaitForSingleObject(process, kPollMs) == WAIT_TIMEOUT) {
    if (GetTickCount64() >= until) {
      TerminateProcess(process, 1);
      CloseHandle(process);
      return false;
    }
    if (K32GetProcessMemoryInfo(process, &counters, sizeof counters)) {
      polled_peak = std::max(polled_peak, counters.PeakWorkingSetSize);
      ++use.polls;
    }
  }
  const LONGLONG ended_at = counter_now();
  PROCESS_MEMORY_COUNTERS ended = {};
  const bool ended_read = K32GetProcessMemoryInfo(process, &ended, sizeof ended);
  FILETIME created = {}, exited = {}, kernel = {}, user = {};
  const bool times_read = GetProcessTimes(process, &created, &exited, &kernel, &user);
  CloseHandle(process);
  use.polled_peak_mib.push_back(static_cast<double>(polled_peak) / 1048576.0);
  use.ended_peak_mib.push_back(ended_read ? static_cast<double>(ended.PeakWorkingSetSize) / 1048576.0 : -1.0);
  use.cpu_ms.push_back(times_read ? filetime_ms(kernel) + filetime_ms(user) : -1.0);
  use.wall_ms.push_back(milliseconds(ended_at - started_at));
  Sleep(kSettleMs);
  return true;
}

void print_use(const char* what, const ProcessUse& use, int runs) {
  printf("| %s | %s | %s | %s | %s | %.0f |\n", what, cell(use.polled_peak_mib, "%.1f (%.1f - %.1f)").c_str(),
         cell(use.ended_peak_mib, "%.1f (%.1f - %.1f)").c_str(), cell(use.cpu_ms, "%.0f (%.0f - %.0f)").c_str(),
         cell(use.wall_ms, "%.0f (%.0f - %.0f)").c_str(), static_cast<double>(use.polls) / runs);
}

int measure_check(const std::wstring& updater, int runs) {
  const std::wstring floor_root = new_temp_root();
  const std::wstring floor = floor_root + L"\\standin.exe";
  if (!copy_program(L"standin.exe", floor)) return fail("could not lay out the stand-in");
  ProcessUse checks;
  ProcessUse floors;
  bool good = true;
  for (int run = 0; good && run < runs; ++run) {
    good = measure_once(updater, CREATE_NO_WINDOW | IDLE_PRIORITY_CLASS, checks) &&
           measure_once(floor, CREATE_NO_WINDOW | IDLE_PRIORITY_CLASS, floors);
  }
  remove_tree(floor_root);
  if (!good) return fail("the updater or the stand-in did not start or end");
  printf("\n| median (range) of %d runs | peak working set, polled every %lu ms (MiB) | the same, read after exit "
         "(MiB) | CPU, user + kernel (ms) | start to exit (ms) | polls a run |\n",
         runs, kPollMs);
  printf("|---|---:|---:|---:|---:|---:|\n");
  print_use("velmarrow-update.exe, nothing new", checks, runs);
  print_use("stand-in doing nothing (floor)", floors, runs);
  printf("\n0.0 or -1 read after exit: Windows' call answered zeros, or failed, for the ended process.\n");
  fflush(stdout);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && wcscmp(argv[1], L"starts") == 0) return time_starts(argv[2], argv[3]);
  if (argc == 4 && wcscmp(argv[1], L"check") == 0) return measure_check(argv[2], _wtoi(argv[3]));
  fprintf(stderr, "usage: update_bench_driver starts CONFIGURED_LAUNCHER UPDATER | check UPDATER RUNS\n");
  return 2;
}
