#!/bin/sh
# Builds the installer of one application image around velmarrow.exe and
# uninstall.exe.
# usage: build-installer.sh APP_IMAGE PROGRAMS_DIR OUTPUT.exe
#   APP_IMAGE     runtime/ (with bin/javaw.exe), lib/, resources/ and the
#                 native libraries at its top level; installed as it is
#   PROGRAMS_DIR  the folder that holds velmarrow.exe and uninstall.exe
set -u
if [ $# -ne 3 ]; then
  echo "usage: build-installer.sh APP_IMAGE PROGRAMS_DIR OUTPUT.exe" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
image=$(cd "$1" 2>/dev/null && pwd) || { echo "build-installer: no application image at $1" >&2; exit 1; }
programs=$(cd "$2" 2>/dev/null && pwd) || { echo "build-installer: no folder $2" >&2; exit 1; }

for entry in runtime/bin/javaw.exe lib resources; do
  if [ ! -e "$image/$entry" ]; then
    echo "build-installer: $image is no application image: it lacks $entry" >&2
    exit 1
  fi
done
# The image lies beside the two programs in the install directory.
for program in velmarrow.exe uninstall.exe; do
  if [ -e "$image/$program" ]; then
    echo "build-installer: $image holds $program, which the installer brings itself" >&2
    exit 1
  fi
  if [ ! -f "$programs/$program" ]; then
    echo "build-installer: $programs/$program is missing; run make" >&2
    exit 1
  fi
done

# The longest path below the install directory, in UTF-16 characters as
# Windows counts them (a character beyond U+FFFF takes two): the installer
# refuses a folder in which it would reach 260. The start log is the
# longest name the installation gets besides the image.
longest=$(cd "$image" && { find . -mindepth 1; echo ./velmarrow-start.log; } | LC_ALL=C awk '
  { path = substr($0, 3); bytes = length(path)
    continuations = gsub(/[\200-\277]/, "", path); pairs = gsub(/[\360-\367]/, "", path)
    units = bytes - continuations + pairs; if (units > longest) longest = units }
  END { print longest }')

# The taskbar identity, from the one line the launcher is compiled with.
app_id=$(sed -n 's/^constexpr wchar_t kAppUserModelId\[\] = L"\([^" ]*\)";$/\1/p' "$here/../common/install_layout.h")
if [ -z "$app_id" ]; then
  echo "build-installer: no kAppUserModelId line in common/install_layout.h" >&2
  exit 1
fi

mkdir -p "$(dirname "$3")" || exit 1
output="$(cd "$(dirname "$3")" && pwd)/$(basename "$3")"
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
# The installation records what it brought, so that an upgrade can tell the
# user's files from the ones it replaces. UTF-16 with a byte-order mark, as
# the installer reads it; one path per line, each line ending in CR LF, in
# byte order so that the same image gives the same list.
file_list="$work/velmarrow-files.txt"
{
  echo "Files installed by Library by Velmarrow: an upgrade replaces or removes these and keeps every other file."
  {
    (cd "$image" && find . -type f | sed 's|^\./||')
    printf '%s\n' velmarrow.exe uninstall.exe velmarrow-files.txt
  } | LC_ALL=C sort | tr '/' '\\'
} | sed 's/$/\r/' | { printf '\377\376'; iconv -f UTF-8 -t UTF-16LE; } >"$file_list" || exit 1
engine=$(cd "${ENGINE_DIR:-$programs/nsis-plugin}" 2>/dev/null && pwd) || { echo "build-installer: no engine folder" >&2; exit 1; }
version=${VERSION:-1.0.1}
makensis -V2 -WX "-DAPP_IMAGE=$image" "-DPROGRAMS=$programs" "-DENGINE=$engine" "-DFILE_LIST=$file_list" "-DOUTFILE=$output" \
  "-DIMAGE_LONGEST_PATH=$longest" "-DDISPLAY_NAME=Library by Velmarrow" "-DVERSION=$version" "-DVERSION_QUAD=$version.0" \
  "-DPUBLISHER=Velmarrow" "-DURL=" "-DICON=/usr/share/nsis/Contrib/Graphics/Icons/modern-install.ico" \
  "$here/velmarrow.nsi" || exit 1
echo "$3: $(wc -c < "$output") bytes"
