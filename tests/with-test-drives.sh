#!/bin/sh
# Runs a command with two extra drive letters in the test prefix: ROOT_LETTER
# names a new, empty folder (a drive whose root can be installed into), and
# SMALL_LETTER a tmpfs of SMALL_SIZE (mount's size=, say 256k), a disk a test
# can fill. Mounting
# needs root; without it the small drive is left out and its test skips. Both
# letters, the folder and the mount are removed again on every way out, and
# ones left by a run that was killed are taken over.
# usage: with-test-drives.sh PREFIX ROOT_LETTER SMALL_LETTER SMALL_SIZE COMMAND...
# The command finds the drives, as "M:", in VELMARROW_ROOT_DRIVE and
# VELMARROW_SMALL_DRIVE (unset without the small drive).
set -u
prefix=$1
root_letter=$(echo "$2" | tr 'A-Z' 'a-z')
small_letter=$(echo "$3" | tr 'A-Z' 'a-z')
small_size=$4
shift 4

# Before the prefix exists (a first listing of the tests) there is nothing
# to name yet; the command makes the prefix.
[ -d "$prefix/drive_c" ] && [ -d "$prefix/dosdevices" ] || exec "$@"

made=""
mounted=""
folders=""
cleanup() {
  for link in $made; do rm -f "$link"; done
  for point in $mounted; do umount "$point" 2>/dev/null || umount -l "$point"; done
  for folder in $folders; do rm -rf "$folder"; done
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

# A letter left by a killed run (a link into a velmarrow-drive.* folder) is
# taken over, its tmpfs unmounted; any other letter is refused.
take_letter() {
  link="$prefix/dosdevices/$1:"
  if [ -e "$link" ] || [ -L "$link" ]; then
    old=$(readlink "$link")
    case "$old" in
      "$prefix/drive_c/velmarrow-drive."*)
        rm -f "$link"
        if mountpoint -q "$old" 2>/dev/null; then umount "$old" 2>/dev/null || umount -l "$old"; fi
        rm -rf "$old" ;;
      *) echo "drive $1: is taken in $prefix" >&2; return 1 ;;
    esac
  fi
}

# Each drive is a folder in drive C: of the prefix, so that the tests' own
# guard (everything they remove lies in the prefix) holds for it.
root_folder=$(mktemp -d "$prefix/drive_c/velmarrow-drive.XXXXXX") || exit 1
folders="$root_folder"
take_letter "$root_letter" && ln -s "$root_folder" "$prefix/dosdevices/$root_letter:" || exit 1
made="$prefix/dosdevices/$root_letter:"
VELMARROW_ROOT_DRIVE=$(echo "$root_letter" | tr 'a-z' 'A-Z'):
export VELMARROW_ROOT_DRIVE

small_folder=$(mktemp -d "$prefix/drive_c/velmarrow-drive.XXXXXX") || exit 1
folders="$folders $small_folder"
unset VELMARROW_SMALL_DRIVE
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o "size=$small_size" velmarrow-small "$small_folder" 2>/dev/null; then
  mounted="$small_folder"
  take_letter "$small_letter" && ln -s "$small_folder" "$prefix/dosdevices/$small_letter:" || exit 1
  made="$made $prefix/dosdevices/$small_letter:"
  VELMARROW_SMALL_DRIVE=$(echo "$small_letter" | tr 'a-z' 'A-Z'):
  export VELMARROW_SMALL_DRIVE
fi
"$@"
