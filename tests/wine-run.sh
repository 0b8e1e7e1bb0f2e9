#!/bin/sh
# Runs a Windows program under Wine in the build tree's own throwaway prefix.
# usage: wine-run.sh PREFIX PROGRAM.exe [ARGUMENT...]
# The first use creates the prefix (headless message boxes, no Mono or Gecko,
# no desktop menu entries); later uses find it ready.
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# A test adds load orders of its own, for every process of its run, with
# WINE_RUN_DLL_OVERRIDES (for example uxtheme=n,b).
if [ -n "${WINE_RUN_DLL_OVERRIDES:-}" ]; then
  export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$WINE_RUN_DLL_OVERRIDES"
fi

if command -v wine64 >/dev/null 2>&1; then
  wine=wine64
elif [ -x /usr/lib/wine/wine64 ]; then
  wine=/usr/lib/wine/wine64
else
  wine=wine
fi

if [ ! -f "$prefix/.ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/.ready" ]; then
      wineboot -i >/dev/null 2>&1
      "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
      wineserver -w
      touch "$prefix/.ready"
    fi
  ) 9>"$prefix.lock"
fi

case "$1" in
  # The server outlives this script: keep it off the caller's output pipes.
  # Wine starts its services and, with the first window, its desktop process
  # on demand, and those inherit the output of whichever process asked first:
  # a test would then seem to run until the server ends. Start them here,
  # with no output to hold, before any test runs.
  # A crashed program must end at once: Wine's debugger would wait for its
  # crash dialog, which nobody can close under the null display, and hold the
  # test's output until its timeout. Without the dialog that debugger reports
  # to the program's own output and ends it; CRASH_REPORT.exe, registered as
  # the debugger in its place, names the program on the test's output.
  # usage: wine-run.sh PREFIX --start-server WINDOWED_PROGRAM.exe [CRASH_REPORT.exe]
  --start-server)
    # CTest lists each test program's tests right before the run, each
    # listing a Wine process with a server started on demand that ends a
    # moment after it. A persistent server started while that one still
    # holds the prefix does not start, and a client that meets it ending
    # dies ("wine client error: write: Bad file descriptor"). So that one is
    # ended and awaited first: the run then has exactly one server, this
    # persistent one.
    wineserver -k </dev/null >/dev/null 2>&1
    wineserver -w </dev/null >/dev/null 2>&1
    wineserver -p </dev/null >/dev/null 2>&1
    "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
      </dev/null >/dev/null 2>&1
    if [ -n "${3:-}" ]; then
      debugger="\"Z:$(printf '%s' "$3" | tr / '\\')\" %ld %ld"
      "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger \
        /d "$debugger" /f </dev/null >/dev/null 2>&1
      "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /d 1 /f \
        </dev/null >/dev/null 2>&1
    fi
    STANDIN_WINDOW=1 "$wine" "$2" </dev/null >/dev/null 2>&1
    # Wine closes the desktop, and ends its process, a moment after the last
    # program on it has gone; the next box would start it again, inside a
    # test, holding that test's output, and crash there if it crashes. One
    # program stays on it until the server is stopped.
    STANDIN_WINDOW=1 STANDIN_SLEEP_MS=86400000 "$wine" "$2" </dev/null >/dev/null 2>&1 &
    exit 0 ;;
  --stop-server) exec wineserver -k ;;
esac
exec "$wine" "$@"
