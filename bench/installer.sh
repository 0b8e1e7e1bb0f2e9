#!/bin/sh
# The installer at a real application's size: builds it around an image of
# that shape (bench/app-image.sh) and times its life under Wine, each step
# beside the limit it is held against:
#   the installer's build and size   against xz -9e of the same tree
#   a silent install, fresh, over an  against xz -d of that tree, and a plain
#   installation, and a move to       copy of the tree inside the same prefix
#   another folder
#   making the new files durable      (part of each install, read off its log)
#   uninstall.exe /S                  to its exit, and until the folder is gone
# Every Wine step is timed from the start of its Wine process to its end, the
# plain copy's included, with one wineserver kept for the whole run. The
# steps that take seconds run three times, and the median counts: single runs
# on a shared machine vary widely.
# usage: installer.sh [BUILD_DIR]
# Works in BUILD_DIR/installer-bench and a Wine prefix of its own,
# BUILD_DIR/wineprefix-installer, so that a run that is killed leaves no
# installation or registration behind where the tests run; the next run
# starts by clearing both. On a failed step it says which, and exits 1.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
mkdir -p "${1:-build}" && build=$(cd "${1:-build}" && pwd) || exit 1
bin="$build/bin"
work="$build/installer-bench"
prefix="$build/wineprefix-installer"
wine_run="$root/tests/wine-run.sh"
# The installed folder, as Windows and as this side see it.
install_windows='C:\bench\Velmarrow'
install_unix="$prefix/drive_c/bench/Velmarrow"
moved_windows='C:\bench\Moved\Velmarrow'
moved_unix="$prefix/drive_c/bench/Moved/Velmarrow"
registration='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Library by Velmarrow'
# uninstall.exe removes its folder about 4 s after it has exited under Wine.
folder_gone_timeout_s=30
rounds=3

fail() { echo "installer bench: $*" >&2; exit 1; }
. "$here/figures.sh"

wine() { sh "$wine_run" "$prefix" "$@"; }

# The programs the installer packs, the stand-in that starts the server, and
# xz. Fails when the build has not been configured (make does that).
build_programs() {
  sh "$root/tools/ensure-packages.sh" xz-utils || exit 1
  [ -f "$build/CMakeCache.txt" ] || fail "$build is not configured; run make"
  cmake --build "$build" --target velmarrow uninstall standin velmarrow_setup -j "${JOBS:-2}" >/dev/null ||
    fail "the build failed; run make"
}

# A server for the whole run, stopped however the run ends, and no
# installation or registration left from an earlier run that was killed.
prepare_prefix() {
  wine --start-server "$bin/standin.exe" || fail "could not start the wineserver"
  trap stop_server EXIT
  rm -rf "$prefix/drive_c/bench"
  wine reg delete "$registration" /f >/dev/null 2>&1
  mkdir -p "$prefix/drive_c/bench" || fail "cannot write into $prefix"
}

stop_server() { wine --stop-server >/dev/null 2>&1 || true; }

files_in() { find "$1" -type f | wc -l; }

# The tree as one stream, the same bytes for the same files.
tree_tar() {
  tar -C "$work/image" --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -cf - .
}

# The tree, solid, through xz at its strongest, as a limit for makensis's
# solid LZMA: one thread, as makensis compresses in one. That takes minutes,
# and Debian's packages change seldom: a tree compressed before, byte for
# byte the same, is taken with the time it took then. Sets xz_s, xz_bytes
# and xz_note; a run that is killed leaves at most a .partial file.
time_xz() {
  digest=$(tree_tar | sha256sum | cut -c1-16) || fail "cannot read the image"
  cached="$work/tree-$digest.tar.xz"
  xz_note=""
  if [ -f "$cached" ] && [ -f "$cached.seconds" ]; then
    xz_note=" (timed in an earlier run on the same tree)"
  else
    rm -f "$work"/tree-*.tar.xz "$work"/tree-*.tar.xz.seconds "$work"/tree-*.tar.xz.partial
    started=$(now_ns)
    tree_tar | xz -9e -T1 >"$cached.partial" || fail "xz -9e failed"
    seconds_since "$started" >"$cached.seconds" && mv "$cached.partial" "$cached" || exit 1
  fi
  xz_s=$(cat "$cached.seconds")
  xz_bytes=$(wc -c <"$cached")
  xz_file=$cached
}

# The tree unpacked from xz into files, as an install writes them; prints its
# seconds.
time_unxz() {
  rm -rf "$work/unpacked" && mkdir -p "$work/unpacked" || exit 1
  started=$(now_ns)
  xz -d -T1 -c "$xz_file" | tar -C "$work/unpacked" -xf - || fail "xz -d failed"
  seconds=$(seconds_since "$started")
  [ "$(files_in "$work/unpacked")" -eq "$image_files" ] || fail "xz -d gave back another number of files"
  rm -rf "$work/unpacked"
  echo "$seconds"
}

# The floor of any install: the tree copied from one folder of the prefix to
# another, by Windows' own copy, from the start of its process; prints its
# seconds.
time_plain_copy() {
  cp -r "$work/image" "$prefix/drive_c/bench/source" || fail "cannot put the tree into the prefix"
  started=$(now_ns)
  wine xcopy 'C:\bench\source' 'C:\bench\copy' /e /i /q /y >/dev/null || fail "xcopy failed"
  seconds=$(seconds_since "$started")
  [ "$(files_in "$prefix/drive_c/bench/copy")" -eq "$image_files" ] || fail "xcopy copied another number of files"
  rm -rf "$prefix/drive_c/bench/source" "$prefix/drive_c/bench/copy"
  echo "$seconds"
}

# The log of the last run of Setup, which it writes in the user's temporary folder.
setup_log() { find "$prefix/drive_c/users" -path '*/Temp/Library by Velmarrow Setup.log' 2>/dev/null | head -n 1; }

# Seconds from the log's "Saving the new files" to its next line: making
# the new files durable before the swap.
flush_seconds() {
  awk '{ split($2, t, ":"); s = t[1] * 3600 + t[2] * 60 + t[3] }
       saving { printf "%.2f", s - saving; exit } / Saving the new files/ { saving = s }' "$(setup_log)"
}

# One silent install into the folder (Windows spelling, then this side's);
# prints its seconds and the seconds of its flush. The installation must hold
# the image, the two programs, the icon and the list of the files it brought.
time_silent_install() {
  started=$(now_ns)
  wine "$setup" /S "/D=$1" || fail "the silent install into $1 exited $?"
  seconds=$(seconds_since "$started")
  [ "$(files_in "$2")" -eq $((image_files + 4)) ] || fail "the installation in $1 lacks files of the image"
  echo "$seconds $(flush_seconds)"
}

# uninstall.exe /S of the installation in the folder (Windows spelling, then
# this side's) to its exit, then until its folder is gone (checked by its
# attributes: under Wine an open listing would keep the folder); prints both
# seconds.
time_uninstall() {
  started=$(now_ns)
  wine "$1\\uninstall.exe" /S || fail "uninstall.exe /S exited $?"
  exited=$(seconds_since "$started")
  deadline=$(( $(date +%s) + folder_gone_timeout_s ))
  while [ -e "$2" ]; do
    [ "$(date +%s)" -lt "$deadline" ] || fail "the folder was still there ${folder_gone_timeout_s} s after uninstall.exe /S"
    sleep 0.05
  done
  echo "$exited $(seconds_since "$started")"
}

# The installation's whole life, $rounds times over, each step's times
# collected in a list of its own.
time_rounds() {
  unxz_list="" copy_list="" fresh_list="" over_list="" move_list="" flush_list="" exit_list="" gone_list=""
  round=0
  while [ "$round" -lt "$rounds" ]; do
    unxz_list="$unxz_list $(time_unxz)" || exit 1
    copy_list="$copy_list $(time_plain_copy)" || exit 1
    fresh=$(time_silent_install "$install_windows" "$install_unix") || exit 1
    over=$(time_silent_install "$install_windows" "$install_unix") || exit 1
    moved=$(time_silent_install "$moved_windows" "$moved_unix") || exit 1
    [ ! -e "$install_unix" ] || fail "the move left the old folder"
    fresh_list="$fresh_list ${fresh% *}" over_list="$over_list ${over% *}" move_list="$move_list ${moved% *}"
    flush_list="$flush_list ${fresh#* } ${over#* } ${moved#* }"
    uninstall=$(time_uninstall "$moved_windows" "$moved_unix") || exit 1
    exit_list="$exit_list ${uninstall% *}"
    gone_list="$gone_list ${uninstall#* }"
    round=$((round + 1))
  done
}

bytes_in() { find "$@" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }'; }

# What the image holds, for the table's heading.
describe_image() {
  image_files=$(files_in "$work/image")
  image_bytes=$(bytes_in "$work/image")
  runtime_files=$(files_in "$work/image/runtime")
  jar_files=$(find "$work/image/lib" -name '*.jar' -type f | wc -l)
  icon_files=$(files_in "$work/image/resources")
  native_bytes=$(bytes_in "$work/image" -maxdepth 1 -name '*.dll')
}

print_table() {
  unxz_s=$(median "$unxz_list")
  fresh_s=$(median "$fresh_list")
  over_s=$(median "$over_list")
  move_s=$(median "$move_list")
  far=""
  for pair in "installer build:$build_s:$xz_s" "installer size:$installer_bytes:$xz_bytes" \
              "fresh install:$fresh_s:$unxz_s" "install over it:$over_s:$unxz_s" "move:$move_s:$unxz_s"; do
    r=$(ratio "$(echo "$pair" | cut -d: -f2)" "$(echo "$pair" | cut -d: -f3)")
    if awk -v r="$r" 'BEGIN { exit !(r > 1.3) }'; then far="${far:+$far, }${pair%%:*} (${r}x)"; fi
  done
  echo
  echo "Application image: $(grouped "$image_bytes") bytes in $image_files files ($runtime_files in the jlink'ed runtime, $jar_files archives, a $(grouped "$native_bytes")-byte native library, $icon_files icons)"
  echo
  echo "| step | measured | limit it is held against | ratio |"
  echo "|---|---:|---|---:|"
  echo "| installer build (makensis, solid LZMA) | $build_s s | xz -9e of the same tree: $xz_s s$xz_note | $(ratio "$build_s" "$xz_s") |"
  echo "| installer size | $(grouped "$installer_bytes") bytes | xz -9e of the same tree: $(grouped "$xz_bytes") bytes | $(ratio "$installer_bytes" "$xz_bytes") |"
  echo "| silent install, fresh | $(median_range "$fresh_list") s | xz -d of that tree: $(median_range "$unxz_list") s; a plain copy inside Wine: $(median_range "$copy_list") s | $(ratio "$fresh_s" "$unxz_s") |"
  echo "| silent install over it | $(median_range "$over_list") s | the same | $(ratio "$over_s" "$unxz_s") |"
  echo "| silent move to another folder | $(median_range "$move_list") s | the same | $(ratio "$move_s" "$unxz_s") |"
  echo "| of each install: the new files made durable | $(median_range "$flush_list") s | | |"
  echo "| uninstall.exe /S, to its exit | $(median_range "$exit_list") s | | |"
  echo "| uninstall.exe /S, until the folder is gone | $(median_range "$gone_list") s | | |"
  echo
  echo "Install and uninstall: median (range) of $rounds runs; the build and xz -9e ran once."
  echo "Ratios against xz; the plain copy is the floor of any install."
  if [ -n "$far" ]; then echo "More than 1.3 times their limit: $far"; fi
}

bench_started=$(now_ns)
build_programs
mkdir -p "$work" || exit 1
echo "installer bench: laying out the application image"
sh "$here/app-image.sh" "$work/image" || fail "could not lay out the application image"
describe_image

echo "installer bench: building the installer (about two minutes)"
started=$(now_ns)
rm -rf "$work/setup"
sh "$root/packaging/build-installer.sh" "$work/image" "$bin" "$work/setup" >/dev/null ||
  fail "could not build the installer"
build_s=$(seconds_since "$started")
setup=$(echo "$work"/setup/velmarrow-*-setup.exe)
installer_bytes=$(wc -c <"$setup")

echo "installer bench: the same tree through xz -9e"
time_xz

echo "installer bench: installing and uninstalling under Wine"
prepare_prefix
time_rounds

print_table
echo "The installer bench took $(seconds_since "$bench_started") s."
