#include "update_install.h"

#include <windows.h>

#include <stdlib.h>

#include "application_wait.h"
#include "download_files.h"
#include "setup_file_check.h"
#include "setup_outcome.h"
#include "setup_run.h"
#include "start_after_install.h"
#include "update_check_due.h"
#include "update_policy.h"
#include "state_file_touch.h"
#include "update_state_folder.h"
#include "update_state_names.h"
#include "updater_log.h"
#include "updater_mutex.h"
#include "updater_names.h"
#include "vendor_key.h"

namespace {

// The check that started this copy still holds the run mutex for a moment,
// until it has ended.
constexpr DWORD kHandOverWaitMs = 60000;

// What an install works with.
struct InstallContext {
  HANDLE log;
  const UpdaterRequest* request;
  PathBuffer state_folder;
  PathBuffer setup_path;
  PathBuffer setup_log;
  Ed25519PublicKey key;
};

bool prepare_install(InstallContext& context) {
  if (!vendor_public_key(context.key) || !update_state_folder(context.state_folder) ||
      !compose_setup_download_path(context.state_folder, context.setup_path) ||
      !compose_setup_log_path(context.setup_log)) {
    log_update(context.log, L"install skipped: no key, state folder or temporary folder");
    return false;
  }
  return true;
}

// Holds the setup open against every writer from its last check until it
// has ended, so that the file run is the file checked. INVALID_HANDLE_VALUE
// when it cannot be opened.
HANDLE hold_setup_file(const wchar_t* setup_path) {
  return CreateFileW(setup_path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

// Takes the installing mutex once nothing of the application runs: the
// launcher looks at the mutex after it has started, so a start that came
// before the mutex was taken is counted here, and one after it hands its
// command over. False when the installation has gone meanwhile.
bool take_closed_installation(const InstallContext& context, HANDLE* installing) {
  const wchar_t* directory = context.request->install_directory;
  for (;;) {
    if (!wait_until_application_closed(directory)) {
      return false;
    }
    *installing = take_named_mutex(kUpdateInstallingMutexName, INFINITE);
    if (*installing == nullptr) {
      return false;
    }
    if (application_process_count(directory) == 0) {
      return true;
    }
    give_back_mutex(*installing);
    *installing = nullptr;
  }
}

// An administrator who turned updates off while the copy waited is obeyed
// before anything is installed; the installing mutex is then given back.
bool stopped_by_policy(const InstallContext& context, HANDLE* installing) {
  if (!updates_disabled_by_policy()) {
    return false;
  }
  log_update(context.log, L"install dropped: updates were turned off by policy (DisableAppUpdate)");
  give_back_mutex(*installing);
  *installing = nullptr;
  return true;
}

// Runs the setup once, checked again right before. The outcome decides what
// follows; a setup that is no longer the verified file counts as failed and
// is deleted.
SetupOutcome install_once(const InstallContext& context) {
  HANDLE setup = INVALID_HANDLE_VALUE;
  unsigned long exit_code = 0;
  unsigned long error = 0;

  setup = hold_setup_file(context.setup_path);
  if (setup == INVALID_HANDLE_VALUE ||
      !setup_file_is_authentic(context.setup_path, context.request->length, context.request->signature,
                               context.key)) {
    if (setup != INVALID_HANDLE_VALUE) {
      CloseHandle(setup);
    }
    log_update(context.log, L"install refused: the downloaded setup is missing or no longer the one verified");
    discard_setup_download(context.state_folder);
    return SetupOutcome::kFailed;
  }
  log_update(context.log, L"install started over %ls, Setup's log %ls", context.request->install_directory,
             context.setup_log);
  const bool ran = run_setup(context.setup_path, context.setup_log, context.request->install_directory,
                             context.state_folder, &exit_code, &error);
  CloseHandle(setup);
  if (!ran) {
    log_update(context.log, L"install failed: Setup could not be run (error %lu)", error);
    return SetupOutcome::kFailed;
  }
  const SetupOutcome outcome = classify_setup_exit(exit_code);
  log_update(context.log, L"install ended: Setup's exit code %lu (%ls)", exit_code,
             outcome == SetupOutcome::kInstalled ? L"installed"
             : outcome == SetupOutcome::kRefused ? L"refused, tried again after the application's next run"
                                                  : L"failed, tried again a day later at the earliest");
  return outcome;
}

void record_outcome(const InstallContext& context, SetupOutcome outcome) {
  unsigned long error = 0;
  PathBuffer failed;
  if (outcome == SetupOutcome::kInstalled) {
    discard_setup_download(context.state_folder);
    if (compose_update_state_path(context.state_folder, kFailedInstallFileName, failed)) {
      DeleteFileW(failed);
    }
  } else if (outcome == SetupOutcome::kFailed &&
             !mark_install_failed(context.state_folder, current_time_ticks(), &error)) {
    log_update(context.log, L"the failed install could not be recorded (error %lu)", error);
  }
}

// A start that came during the install runs now, on whatever the install
// left. Taken only once the installing mutex is given back: a launcher that
// wrote its tail meanwhile and still saw the mutex held has ended, and one
// that sees it free deletes its tail and starts by itself, unless this took
// the tail first (its delete then fails, and it ends).
void start_handed_over_application(const InstallContext& context, wchar_t* tail) {
  if (!take_start_after_install(context.state_folder, tail, kStartTailCapacity)) {
    return;
  }
  if (!start_application(context.request->install_directory, tail)) {
    log_update(context.log, L"the start that came during the install could not be made");
  }
}

}  // namespace

int run_update_install(const UpdaterRequest& request) {
  HANDLE run_mutex = nullptr;
  HANDLE installing = nullptr;
  wchar_t* tail = nullptr;
  InstallContext context = {};
  SetupOutcome outcome = SetupOutcome::kRefused;

  run_mutex = take_named_mutex(kUpdaterRunMutexName, kHandOverWaitMs);
  if (run_mutex == nullptr) {
    return 0;
  }
  context.log = open_update_log();
  context.request = &request;
  tail = static_cast<wchar_t*>(calloc(kStartTailCapacity, sizeof(wchar_t)));
  if (tail != nullptr && prepare_install(context)) {
    discard_start_after_install(context.state_folder);
    log_update(context.log, L"waiting for the application in %ls to close", request.install_directory);
    while (outcome == SetupOutcome::kRefused && take_closed_installation(context, &installing) &&
           !stopped_by_policy(context, &installing)) {
      outcome = install_once(context);
      record_outcome(context, outcome);
      give_back_mutex(installing);
      installing = nullptr;
      start_handed_over_application(context, tail);
      if (outcome == SetupOutcome::kRefused && !wait_until_application_seen(request.install_directory)) {
        break;
      }
    }
    if (!installation_present(request.install_directory)) {
      log_update(context.log, L"install dropped: %ls no longer holds an installation", request.install_directory);
      discard_setup_download(context.state_folder);
    }
  }
  free(tail);
  if (context.log != INVALID_HANDLE_VALUE) {
    CloseHandle(context.log);
  }
  give_back_mutex(run_mutex);
  return 0;
}
