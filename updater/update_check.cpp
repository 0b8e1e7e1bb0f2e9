#include "update_check.h"

#include <windows.h>

#include <stdlib.h>

#include "check_schedule.h"
#include "download_files.h"
#include "feed_address.h"
#include "feed_fetch.h"
#include "feed_signature.h"
#include "fetch_request.h"
#include "install_copy.h"
#include "release_choice.h"
#include "release_version.h"
#include "setup_download.h"
#include "setup_file_check.h"
#include "state_file_touch.h"
#include "update_check_due.h"
#include "update_policy.h"
#include "update_state_folder.h"
#include "update_state_names.h"
#include "updater_log.h"
#include "updater_mutex.h"
#include "updater_names.h"
#include "vendor_key.h"

namespace {

constexpr const wchar_t* kInstalledVersion = L"" VELMARROW_VERSION;

// What a check works with, apart from the buffers it fills.
struct CheckContext {
  HANDLE log;
  const wchar_t* install_directory;
  PathBuffer state_folder;
  PathBuffer setup_path;
  Ed25519PublicKey key;
  ReleaseVersion installed;
};

void log_fetch_failure(HANDLE log, const wchar_t* what, FetchOutcome outcome, const FetchDetail& detail) {
  log_update(log, L"%ls: %ls (status %lu, error %lu)", what, fetch_outcome_name(outcome), detail.http_status,
             detail.system_error);
}

// Everything a check needs before it asks anything of the network. False,
// with the reason in the log, when there is to be no check.
bool prepare_check(CheckContext& context) {
  if (updates_disabled_by_policy()) {
    log_update(context.log, L"check skipped: updates are turned off by policy (DisableAppUpdate)");
    return false;
  }
  if (configured_feed_address() == nullptr || !vendor_public_key(context.key) ||
      !parse_release_version(kInstalledVersion, context.installed)) {
    log_update(context.log, L"check skipped: this build has no update address or key");
    return false;
  }
  if (!update_state_folder(context.state_folder) ||
      !compose_setup_download_path(context.state_folder, context.setup_path)) {
    log_update(context.log, L"check skipped: no state folder (LOCALAPPDATA unset, relative or too long)");
    return false;
  }
  return true;
}

// The feed, fetched and verified; its signed part's length in *signed_length.
bool fetch_verified_feed(const CheckContext& context, unsigned char* feed, size_t* signed_length) {
  FetchDetail detail = {};
  size_t length = 0;
  const FetchOutcome outcome = fetch_feed(configured_feed_address(), feed, &length, kFetchBudgetMs, &detail);
  if (outcome != FetchOutcome::kDone) {
    log_fetch_failure(context.log, L"feed not fetched", outcome, detail);
    return false;
  }
  if (!verify_feed(feed, length, context.key, *signed_length)) {
    log_update(context.log, L"feed refused: its signature does not verify with this installation's key (%zu bytes)",
               length);
    return false;
  }
  return true;
}

unsigned long long file_length(const wchar_t* path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) {
    return 0;
  }
  return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// A download is given a request's time again for as long as each request
// brings more of the file: a slow connection finishes, and a server that
// accepts and never answers costs one request's time.
FetchOutcome download_until_stalled(const ReleaseChoice& choice, const wchar_t* setup_path, FetchDetail* detail) {
  for (;;) {
    const unsigned long long before = file_length(setup_path);
    const FetchOutcome outcome = download_setup(choice.url, setup_path, choice.length, kFetchBudgetMs, detail);
    if (outcome != FetchOutcome::kTimedOut || file_length(setup_path) <= before) {
      return outcome;
    }
  }
}

void record_completed_check(const CheckContext& context) {
  unsigned long error = 0;
  if (!mark_update_check_completed(context.state_folder, current_time_ticks(), &error)) {
    log_update(context.log, L"the check's time could not be recorded (error %lu)", error);
  }
}

// Downloads and verifies the chosen setup, then starts the copy that
// installs it. Records the check as completed once its outcome is known.
void bring_release(const CheckContext& context, const ReleaseChoice& choice) {
  FetchDetail detail = {};
  unsigned long error = 0;
  const StateTime failed = read_state_file_time(context.state_folder, kFailedInstallFileName);
  if (!install_retry_is_due(failed, current_time_ticks())) {
    log_update(context.log, L"check completed: %ls offered; an install failed less than a day ago",
               choice.version_text);
    record_completed_check(context);
    return;
  }
  if (!ensure_state_folder(context.state_folder, &error)) {
    log_update(context.log, L"download not started: no state folder %ls (error %lu)", context.state_folder, error);
    return;
  }
  log_update(context.log, L"download: %ls, %llu bytes from %ls", choice.version_text, choice.length, choice.url);
  const FetchOutcome outcome = download_until_stalled(choice, context.setup_path, &detail);
  if (outcome != FetchOutcome::kDone) {
    log_fetch_failure(context.log, L"download not finished, continued at the next start", outcome, detail);
    return;
  }
  // A file that is not the signed one is never run, and not fetched again
  // before the next day's check.
  if (!setup_file_is_authentic(context.setup_path, choice.length, choice.signature, context.key)) {
    log_update(context.log, L"download refused: the setup is not the one the feed signed; deleted");
    discard_setup_download(context.state_folder);
    record_completed_check(context);
    return;
  }
  record_completed_check(context);
  if (!start_install_copy(context.state_folder, context.install_directory, choice, &error)) {
    log_update(context.log, L"download verified, but the installing copy could not start (error %lu)", error);
    return;
  }
  log_update(context.log, L"download verified: %ls, installed once the application has closed", choice.version_text);
}

void check_feed(const CheckContext& context, unsigned char* feed, ReleaseChoice& choice) {
  size_t signed_length = 0;
  log_update(context.log, L"check started: %ls in %ls, feed %ls", kInstalledVersion, context.install_directory,
             configured_feed_address());
  if (!fetch_verified_feed(context, feed, &signed_length)) {
    return;
  }
  const FeedReading reading = choose_release(feed, signed_length, context.installed, choice);
  if (reading == FeedReading::kUnreadable) {
    log_update(context.log, L"feed refused: not an appcast that can be read (%zu bytes)", signed_length);
    return;
  }
  if (reading == FeedReading::kNothingNewer) {
    log_update(context.log, L"check completed: nothing newer than %ls", kInstalledVersion);
    discard_setup_download(context.state_folder);
    record_completed_check(context);
    return;
  }
  bring_release(context, choice);
}

}  // namespace

int run_update_check(const wchar_t* install_directory) {
  HANDLE run_mutex = nullptr;
  unsigned char* feed = nullptr;
  ReleaseChoice* choice = nullptr;
  CheckContext context = {};

  // One updater at a time for this user: a check or an install already at
  // work covers this start too.
  run_mutex = take_named_mutex(kUpdaterRunMutexName, 0);
  if (run_mutex == nullptr) {
    return 0;
  }
  context.log = open_update_log();
  context.install_directory = install_directory;
  feed = static_cast<unsigned char*>(malloc(kFeedBufferSize));
  choice = static_cast<ReleaseChoice*>(calloc(1, sizeof(ReleaseChoice)));
  if (feed == nullptr || choice == nullptr) {
    log_update(context.log, L"check skipped: out of memory");
  } else if (prepare_check(context)) {
    check_feed(context, feed, *choice);
  }
  free(choice);
  free(feed);
  if (context.log != INVALID_HANDLE_VALUE) {
    CloseHandle(context.log);
  }
  give_back_mutex(run_mutex);
  return 0;
}
