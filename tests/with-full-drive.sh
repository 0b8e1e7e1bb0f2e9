#!/bin/sh
# Runs a command with a small drive in the test prefix: LETTER names a tmpfs
# of SIZE (mount's size=, say 4m) mounted in the build tree, so that a test
# can fill a disk. Mounting needs root; without it, or before the prefix
# exists (a first listing of the tests), the command runs without the drive
# and the tests that need it skip. The drive is unmounted and its letter
# removed again on every way out.
# usage: with-full-drive.sh PREFIX LETTER SIZE COMMAND...
# The command finds the drive, as "F:", in VELMARROW_FULL_DRIVE.
set -u
prefix=$1
letter=$(echo "$2" | tr 'A-Z' 'a-z')
size=$3
shift 3

[ -d "$prefix/drive_c" ] && [ -d "$prefix/dosdevices" ] || exec "$@"
[ "$(id -u)" = 0 ] || exec "$@"

mount_point=$(mktemp -d "$prefix/../full-drive.XXXXXX") || exit 1
link="$prefix/dosdevices/$letter:"
mounted=""
cleanup() {
  rm -f "$link"
  [ -n "$mounted" ] && umount "$mount_point"
  rmdir "$mount_point"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

# A letter left by a run that was killed is taken over; any other is refused.
if [ -e "$link" ] || [ -L "$link" ]; then
  case "$(readlink "$link")" in
    */full-drive.*) rm -f "$link" ;;
    *) echo "drive $letter: is taken in $prefix" >&2; exit 1 ;;
  esac
fi
if mount -t tmpfs -o "size=$size" tmpfs "$mount_point" 2>/dev/null; then
  mounted=1
  ln -s "$mount_point" "$link" || exit 1
  VELMARROW_FULL_DRIVE=$(echo "$letter" | tr 'a-z' 'A-Z'):
  export VELMARROW_FULL_DRIVE
fi
"$@"
