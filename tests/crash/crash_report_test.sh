#!/bin/sh
# A program that crashes in the test prefix ends at once, and the test's
# output names it: no debugger waits for anyone.
# usage: crash_report_test.sh WINE_RUN_SH PREFIX CRASH_ON_PURPOSE.exe
set -u
# A file, not a pipe: a debugger left behind would hold a pipe open.
output=$(mktemp)
trap 'rm -f "$output"' EXIT
timeout 30 sh "$1" "$2" "$3" >"$output" 2>&1
status=$?
cat "$output"
if [ "$status" -eq 124 ]; then
  echo "FAIL: the crashed program was still there after 30 s" >&2
  exit 1
fi
if [ "$status" -eq 0 ]; then
  echo "FAIL: the program did not crash" >&2
  exit 1
fi
if ! grep -q 'crash: .*crash_on_purpose\.exe' "$output"; then
  echo "FAIL: the output does not name the crashed program" >&2
  exit 1
fi
echo "ended with status $status, named in the output"
