#!/bin/sh
# The updates' timings under Wine, with the programs a release with update
# parameters ships (the tests' release builds, build/update-e2e/build-<version>,
# which fetch their feed from 127.0.0.1 on VELMARROW_UPDATE_TEST_PORT):
#   1. the launcher with updates, from its start to the runtime's first
#      instruction, with no check due and with one due (the real updater
#      beside it, kept from any request by the DisableAppUpdate policy),
#      against bare.exe and the plain launcher (bench/update_bench_driver.cpp)
#   2. the updater's peak working set and CPU time for a check that finds
#      nothing new, as Windows reports them and as Linux sees Wine's process
#   3. a whole update at a real application's size: the installed release
#      and a newer one, each in a setup around bench/app-image.sh's image;
#      the newer one found, downloaded from the loopback server, verified and
#      installed, from its log's times, beside a silent install of that
#      setup over the same installation and curl fetching the same file
# usage: update.sh [BUILD_DIR]
# Works in BUILD_DIR/update-bench and a Wine prefix of its own,
# BUILD_DIR/wineprefix-update, so that a run that is killed leaves no
# installation, policy or state folder where the tests run; the next run
# starts by clearing them. The two setups (about two minutes of makensis,
# both at once) are kept for later runs with the same image and programs.
# On a failed step it says which, and exits 1.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
mkdir -p "${1:-build}" && build=$(cd "${1:-build}" && pwd) || exit 1
bin="$build/bin"
work="$build/update-bench"
prefix="$build/wineprefix-update"
wine_run="$root/tests/wine-run.sh"
python=/usr/bin/python3
install_windows='C:\bench\Velmarrow'
registration='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Library by Velmarrow'
policy='HKCU\Software\Policies\Library by Velmarrow'
check_runs=7
rounds=3
update_timeout_s=180

fail() { echo "update bench: $*" >&2; exit 1; }
. "$here/figures.sh"
wine() { sh "$wine_run" "$prefix" "$@"; }
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

# The release versions as the test build names them: the build's, and the
# next one (its last number one higher, or one more number).
versions() {
  installed=$(cache_value VELMARROW_VERSION)
  newer=$(printf '%s' "$installed" | awk -F. '{ if ($NF + 1 > 65535) print $0 ".1"; else { $NF = $NF + 1; OFS = "."; $1 = $1; print } }')
  port=$(cache_value VELMARROW_UPDATE_TEST_PORT)
  [ -n "$installed" ] && [ -n "$port" ] || fail "$build has no update test parameters; run make"
  old_bin="$build/update-e2e/build-$installed/bin"
  new_bin="$build/update-e2e/build-$newer/bin"
}

build_programs() {
  sh "$root/tools/ensure-packages.sh" --only curl xz-utils python3-cryptography || exit 1
  [ -f "$build/CMakeCache.txt" ] || fail "$build is not configured; run make"
  versions
  cmake --build "$build" --target update_bench_driver update_e2e_releases -j "${JOBS:-2}" >/dev/null ||
    fail "the build failed; run make"
  for program in "$old_bin/velmarrow.exe" "$old_bin/velmarrow-update.exe" "$new_bin/velmarrow-update.exe" \
                 "$bin/update_bench_driver.exe" "$build/update-e2e/feeds/same-version.xml"; do
    [ -f "$program" ] || fail "$program is missing (configured with BUILD_TESTING off?)"
  done
}

# Where Wine keeps the user's folders in this prefix.
user_folder() { find "$prefix/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1; }
update_log() { find "$prefix/drive_c/users" -path '*/Temp/Library by Velmarrow Update.log' 2>/dev/null | head -n 1; }
state_folder() { echo "$(user_folder)/AppData/Local/Library by Velmarrow Updates"; }

# No installation, registration, policy, state folder or log of an earlier run.
clear_traces() {
  rm -rf "$prefix/drive_c/bench" "$(state_folder)"
  find "$prefix/drive_c/users" -path '*/Temp/Library by Velmarrow Update*' -exec rm -f {} + 2>/dev/null
  wine reg delete "$registration" /f >/dev/null 2>&1
  wine reg delete "$policy" /f >/dev/null 2>&1
  find "$prefix/drive_c/users" -name 'Library by Velmarrow.lnk' -exec rm -f {} + 2>/dev/null
}

server_pid=""
stop_all() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null; fi
  clear_traces
  wine --stop-server >/dev/null 2>&1 || true
}

prepare_prefix() {
  wine --start-server "$bin/standin.exe" || fail "could not start the wineserver"
  trap stop_all EXIT
  clear_traces
  mkdir -p "$prefix/drive_c/bench" || fail "cannot write into $prefix"
}

# The loopback server the releases fetch from, serving $work/server/served/.
start_server() {
  rm -rf "$work/server" && mkdir -p "$work/server" || exit 1
  "$python" "$root/tests/update/fetch_server.py" "$work/server" 900 "$port" </dev/null >"$work/server/out" 2>&1 &
  server_pid=$!
  tries=0
  while [ ! -s "$work/server/ports" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$server_pid" 2>/dev/null; then
      cat "$work/server/out" >&2
      fail "the loopback server did not start on port $port (another build's tests on that port?)"
    fi
    sleep 0.1
  done
}

log_count() {
  count=$(grep -c "$1" "$(update_log)" 2>/dev/null)
  echo "${count:-0}"
}

# 1: the driver's own table.
time_starts() {
  wine reg add "$policy" /v DisableAppUpdate /t REG_DWORD /d 1 /f >/dev/null || fail "could not set the policy"
  before=$(log_count 'turned off by policy')
  timeout 300 sh "$wine_run" "$prefix" "$bin/update_bench_driver.exe" starts \
    "$(windows_path "$old_bin/velmarrow.exe")" "$(windows_path "$old_bin/velmarrow-update.exe")" ||
    fail "the launchers' starts could not be timed"
  policy_checks=$(( $(log_count 'turned off by policy') - before ))
  wine reg delete "$policy" /f >/dev/null 2>&1
  echo
  echo "The updater the launcher started ended at once $policy_checks times, by the policy, making no request."
}

# Peak RSS (KiB) and CPU seconds (user + system) of one Wine process run from here.
unix_use() {
  "$python" - "$@" <<'EOF'
import os, subprocess, sys
child = subprocess.Popen(["sh"] + sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
_, status, usage = os.wait4(child.pid, 0)
print(usage.ru_maxrss, "%.3f" % (usage.ru_utime + usage.ru_stime))
EOF
}

# 2: the updater of the installed release, as the launcher starts it, then
# as one Wine process run from here, against a feed whose newest release is
# the installed one; and the stand-in doing nothing, the floor.
measure_check() {
  cp "$build/update-e2e/feeds/same-version.xml" "$work/server/served/appcast.xml" || exit 1
  mkdir -p "$prefix/drive_c/bench/check/Velmarrow" &&
    cp "$old_bin/velmarrow-update.exe" "$prefix/drive_c/bench/check/Velmarrow/" || exit 1
  before=$(log_count 'check completed: nothing newer')
  timeout 300 sh "$wine_run" "$prefix" "$bin/update_bench_driver.exe" check \
    'C:\bench\check\Velmarrow\velmarrow-update.exe' "$check_runs" || fail "the updater's checks could not be measured"
  rss_list="" cpu_list="" floor_rss_list="" floor_cpu_list=""
  run=0
  while [ "$run" -lt "$check_runs" ]; do
    use=$(unix_use "$wine_run" "$prefix" 'C:\bench\check\Velmarrow\velmarrow-update.exe') || exit 1
    rss_list="$rss_list $(echo "$use" | awk '{ printf "%.1f", $1 / 1024 }')"
    cpu_list="$cpu_list $(echo "$use" | awk '{ printf "%.0f", $2 * 1000 }')"
    use=$(unix_use "$wine_run" "$prefix" "$bin/standin.exe") || exit 1
    floor_rss_list="$floor_rss_list $(echo "$use" | awk '{ printf "%.1f", $1 / 1024 }')"
    floor_cpu_list="$floor_cpu_list $(echo "$use" | awk '{ printf "%.0f", $2 * 1000 }')"
    run=$((run + 1))
  done
  checks=$(( $(log_count 'check completed: nothing newer') - before ))
  [ "$checks" -eq $((check_runs * 2)) ] ||
    fail "the updater completed $checks checks with nothing newer, not $((check_runs * 2)); see $(update_log)"
  echo
  echo "The same, as Linux sees Wine's process run from here (its peak RSS and CPU, wait4):"
  echo
  echo "| median (range) of $check_runs runs | peak RSS (MiB) | CPU, user + system (ms) |"
  echo "|---|---:|---:|"
  echo "| velmarrow-update.exe, nothing new | $(median_range "$rss_list") | $(median_range "$cpu_list") |"
  echo "| stand-in doing nothing (floor) | $(median_range "$floor_rss_list") | $(median_range "$floor_cpu_list") |"
  echo
  echo "Each of the $((check_runs * 2)) checks fetched the feed, verified it and logged nothing newer than $installed."
  rm -rf "$prefix/drive_c/bench/check" "$(state_folder)"
}

# The tree as one stream, the same bytes for the same files.
tree_digest() {
  tar -C "$image" --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -cf - . | sha256sum | cut -c1-16
}

# Both releases' setups around the image, built at once (makensis uses one
# core each); kept with a key of everything they are made from.
build_setups() {
  image="$build/installer-bench/image"
  if [ ! -f "$image/velmarrow-graphics.dll" ]; then
    echo "update bench: laying out the application image"
    sh "$here/app-image.sh" "$image" || fail "could not lay out the application image"
  fi
  key=$( { tree_digest; cat "$old_bin/velmarrow.exe" "$old_bin/uninstall.exe" "$old_bin/velmarrow-update.exe" \
    "$old_bin/nsis-plugin/velmarrow_setup.dll" "$new_bin/velmarrow.exe" "$new_bin/uninstall.exe" \
    "$new_bin/velmarrow-update.exe" "$new_bin/nsis-plugin/velmarrow_setup.dll" "$root/packaging/build-installer.sh" \
    "$root/packaging/velmarrow.nsi"; } | sha256sum | cut -c1-16)
  old_setup="$work/setup-$installed/velmarrow-$installed-setup.exe"
  new_setup="$work/setup-$newer/velmarrow-$newer-setup.exe"
  setups_note=", built in an earlier run from the same image and programs"
  if [ "$(cat "$work/setups.key" 2>/dev/null)" != "$key" ] || [ ! -f "$old_setup" ] || [ ! -f "$new_setup" ]; then
    echo "update bench: building the two releases' setups (about two minutes)"
    rm -f "$work/setups.key"
    started=$(now_ns)
    for version in "$installed" "$newer"; do
      programs="$build/update-e2e/build-$version/bin"
      rm -rf "$work/setup-$version"
      sh "$root/packaging/build-installer.sh" --version="$version" --engine="$programs/nsis-plugin" \
        --updater="$programs/velmarrow-update.exe" "$image" "$programs" "$work/setup-$version" \
        >"$work/setup-$version.log" 2>&1 &
    done
    wait || true
    [ -f "$old_setup" ] && [ -f "$new_setup" ] || fail "could not build the setups; see $work/setup-*.log"
    setups_note=", both built at once in $(seconds_since "$started") s"
    echo "$key" >"$work/setups.key"
  fi
  setup_bytes=$(wc -c <"$new_setup")
}

# The newer release served as the vendor publishes it: its setup, and a feed
# made by make appcast's tool, signed with the tests' key.
serve_newer() {
  cp "$new_setup" "$work/server/served/velmarrow-$newer-setup.exe" || exit 1
  "$python" "$root/tools/updates/write-appcast.py" --setup "$new_setup" --version "$newer" \
    --signing-key "$build/update-e2e/feeds/test.key" \
    --download-url "http://127.0.0.1:$port/velmarrow-$newer-setup.exe" --notes-url "" \
    --feed-url "http://127.0.0.1:$port/appcast.xml" --appcast "" --out "$work/server/served/appcast.xml" ||
    fail "could not write the feed"
}

installed_version() { wine reg query "$registration" /v DisplayVersion 2>/dev/null | awk '/DisplayVersion/ { print $NF }' | tr -d '\r'; }

# A log line's time (its first field, local time) in milliseconds since the epoch.
log_ms() {
  stamp=$(grep "$1" "$(update_log)" | tail -n 1 | cut -d' ' -f1)
  [ -n "$stamp" ] || fail "the updater's log has no line '$1'; see $(update_log)"
  date -d "$(echo "$stamp" | tr T ' ')" +%s%3N
}

# Stamps, in this side's clock, the moment the state folder's download has
# its whole length.
watch_download() {
  setup="$(state_folder)/setup.exe"
  while [ "$(stat -c %s "$setup" 2>/dev/null || echo 0)" -ne "$setup_bytes" ]; do sleep 0.02; done
  echo $(( $(now_ns) / 1000000 )) >"$work/downloaded"
}

# One update from the installed release to the newer one: the check run as
# the launcher would run it, which downloads, verifies and starts its copy,
# which installs. Appends each phase's seconds to its list.
time_update() {
  rm -f "$work/downloaded"
  watch_download &
  watcher=$!
  # By its Windows path, as the launcher starts it: the folder it lies in is
  # the installation it updates.
  wine "$install_windows\\velmarrow-update.exe" </dev/null >/dev/null 2>&1
  deadline=$(( $(date +%s) + update_timeout_s ))
  until grep -q 'install ended' "$(update_log)" 2>/dev/null; do
    [ "$(date +%s)" -lt "$deadline" ] || { kill "$watcher" 2>/dev/null; fail "no install ended within ${update_timeout_s} s; see $(update_log)"; }
    sleep 0.1
  done
  kill "$watcher" 2>/dev/null
  wait "$watcher" 2>/dev/null
  grep -q "install ended: Setup's exit code 0" "$(update_log)" || fail "the update's Setup failed; see $(update_log)"
  [ "$(installed_version)" = "$newer" ] || fail "the installation is $(installed_version) after the update, not $newer"
  [ -f "$work/downloaded" ] || fail "the download was not seen whole"
  checked=$(log_ms 'check started') downloading=$(log_ms 'download: ') downloaded=$(cat "$work/downloaded")
  verified=$(log_ms 'download verified') install_started=$(log_ms 'install started') ended=$(log_ms 'install ended')
  ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b - a) / 1000 }'; }
  feed_list="$feed_list $(ms "$checked" "$downloading")"
  download_list="$download_list $(ms "$downloading" "$downloaded")"
  verify_list="$verify_list $(ms "$downloaded" "$verified")"
  handover_list="$handover_list $(ms "$verified" "$install_started")"
  setup_list="$setup_list $(ms "$install_started" "$ended")"
  whole_list="$whole_list $(ms "$checked" "$ended")"
  # The copy ends a moment after its last line; the next round must not meet it.
  sleep 1
}

time_silent_install() {
  started=$(now_ns)
  wine "$1" /S "/D=$install_windows" || fail "the silent install of $1 exited $?"
  seconds_since "$started"
}

time_curl() {
  seconds=$(curl -s -o "$work/curl.bin" -w '%{time_total}' "http://127.0.0.1:$port/velmarrow-$newer-setup.exe") ||
    fail "curl could not fetch the setup"
  [ "$(wc -c <"$work/curl.bin")" -eq "$setup_bytes" ] || fail "curl fetched another length"
  rm -f "$work/curl.bin"
  printf '%.2f' "$seconds"
}

# 3: each round installs the older release afresh, times curl, the update,
# and the newer setup alone over the updated installation.
time_whole_updates() {
  feed_list="" download_list="" verify_list="" handover_list="" setup_list="" whole_list="" alone_list="" curl_list=""
  round=0
  while [ "$round" -lt "$rounds" ]; do
    rm -rf "$(state_folder)"
    find "$prefix/drive_c/users" -path '*/Temp/Library by Velmarrow Update*' -exec rm -f {} + 2>/dev/null
    time_silent_install "$(windows_path "$old_setup")" >/dev/null
    [ "$(installed_version)" = "$installed" ] || fail "the older release did not install"
    curl_list="$curl_list $(time_curl)" || exit 1
    time_update
    alone_list="$alone_list $(time_silent_install "$(windows_path "$new_setup")")" || exit 1
    round=$((round + 1))
  done
  wine "$install_windows\\uninstall.exe" /S >/dev/null 2>&1 || fail "uninstall.exe /S failed"
}

print_updates() {
  echo
  echo "A whole update, $installed to $newer, both setups around the installer bench's image ($(grouped "$setup_bytes") bytes$setups_note):"
  echo
  echo "| s, median (range) of $rounds runs | measured | held against | ratio |"
  echo "|---|---:|---|---:|"
  echo "| feed fetched, verified, release chosen | $(median_range "$feed_list") | | |"
  echo "| setup downloaded from the loopback server | $(median_range "$download_list") | curl, the same file from the same server: $(median_range "$curl_list") | $(ratio "$(median "$download_list")" "$(median "$curl_list")") |"
  echo "| download verified, installing copy started | $(median_range "$verify_list") | | |"
  echo "| the installing copy: no application running, setup verified again, Setup started | $(median_range "$handover_list") | | |"
  echo "| Setup /S over the installation, as the updater runs it | $(median_range "$setup_list") | the same setup run alone over it: $(median_range "$alone_list") | $(ratio "$(median "$setup_list")" "$(median "$alone_list")") |"
  echo "| the whole update, check started to install ended | $(median_range "$whole_list") | the setup run alone | $(ratio "$(median "$whole_list")" "$(median "$alone_list")") |"
  echo
  echo "Times from the updater's log (milliseconds), the download's end seen from here by the file's length."
}

bench_started=$(now_ns)
build_programs
mkdir -p "$work" || exit 1
build_setups
prepare_prefix
start_server
echo "update bench: the launcher with updates, against bare.exe (about a minute)"
time_starts
echo
echo "update bench: the updater's check with nothing new"
measure_check
echo
echo "update bench: whole updates at a real application's size"
serve_newer
time_whole_updates
print_updates
echo "The update bench took $(seconds_since "$bench_started") s."
