#!/bin/sh
# What make installer does with the programs in dist/ (packaging/release-programs.sh),
# for a launcher built without and with update parameters: used as they are,
# built again, or refused with one line, never a release that silently stops
# updating.
# usage: release_programs_test.sh WORK PLAIN_DIR CONFIGURED_DIR VERSION
#   PLAIN_DIR       velmarrow.exe and uninstall.exe built without update parameters
#   CONFIGURED_DIR  the three programs built with them; both with VERSION
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$1
version=$4
rm -rf "$work" && mkdir -p "$work/plain" "$work/configured" || exit 1
cp "$2/velmarrow.exe" "$2/uninstall.exe" "$work/plain/" &&
  cp "$3/velmarrow.exe" "$3/uninstall.exe" "$3/velmarrow-update.exe" "$work/configured/" || exit 1
failures=0
# programs, version asked for, update parameters given or none, expected word
# (or "refused: <text the one line holds>")
while read -r programs asked updates expected; do
  [ "$asked" = - ] && asked=""
  said=$(sh "$root/packaging/release-programs.sh" "$asked" "$work/$programs" "$updates" 2>"$work/err")
  status=$?
  case $expected in
    refused:*)
      text=$(echo "$expected" | cut -d: -f2 | tr _ ' ')
      if [ $status = 1 ] && [ -z "$said" ] && [ "$(wc -l <"$work/err")" = 1 ] && grep -q "$text" "$work/err"; then
        echo "ok: $programs $asked $updates: refused"
      else
        echo "FAILED: $programs '$asked' $updates: exit $status, '$said', $(cat "$work/err")"; failures=$((failures + 1))
      fi ;;
    *)
      if [ $status = 0 ] && [ "$said" = "$expected" ]; then
        echo "ok: $programs $asked $updates: $said"
      else
        echo "FAILED: $programs '$asked' $updates: exit $status, '$said' instead of $expected"; failures=$((failures + 1))
      fi ;;
  esac
done <<EOF_CASES
plain $version none ready
plain - none ready
plain 9.9.9 none other-version
plain $version given other-version
plain 9.9.9 given other-version
plain - given refused:give_VERSION
configured $version none ready
configured - none ready
configured $version given ready
configured 9.9.9 given other-version
configured 9.9.9 none refused:never_updates_again
EOF_CASES
[ $failures = 0 ] || exit 1
