#!/bin/sh
# Checks a release's version as Windows' version block holds it: one to four
# numbers separated by dots, each below 65536. The installer's file name,
# its version block and the registration carry the version as given; the
# version block pads it with zeros to four numbers.
# usage: check-version.sh VERSION
# Prints nothing and exits 0 for a good version; otherwise says why in one
# line on standard error and exits 1.
version=${1-}
fail() {
  echo "version '$version': $1" >&2
  exit 1
}
case $version in
  '') fail "give one to four numbers separated by dots, such as 2.0.0" ;;
  *[!0-9.]*) fail "only digits and dots, such as 2.0.0" ;;
  .* | *. | *..*) fail "a number before and after every dot, such as 2.0.0" ;;
esac
parts=0
old_ifs=$IFS
IFS=.
for part in $version; do
  parts=$((parts + 1))
  # More than five digits is past 65535 whatever they are, and too long
  # for the shell's arithmetic to be trusted with.
  if [ ${#part} -gt 5 ] || [ "$(expr "$part" + 0)" -gt 65535 ]; then
    IFS=$old_ifs
    fail "$part is above 65535, the largest number a Windows version block holds"
  fi
done
IFS=$old_ifs
[ "$parts" -le 4 ] || fail "$parts numbers, and a Windows version block holds at most 4"
exit 0
