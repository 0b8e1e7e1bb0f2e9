#!/bin/sh
# Builds the installer of one application image around velmarrow.exe and
# uninstall.exe, and velmarrow-update.exe when given:
# OUTPUT_DIR/velmarrow-<version>-setup.exe.
# usage: build-installer.sh [OPTION=VALUE...] APP_IMAGE PROGRAMS_DIR OUTPUT_DIR
#   APP_IMAGE     runtime/ (with bin/javaw.exe), lib/, resources/ and the
#                 native libraries at its top level; installed as it is
#   PROGRAMS_DIR  the folder that holds velmarrow.exe and uninstall.exe
# The release's parameters; an option left out or empty takes the default:
#   --version=V     the version: one to four numbers below 65536 separated by
#                   dots; by default the one velmarrow.exe was built with,
#                   and it must be that one
#   --publisher=P   the publisher (Velmarrow)
#   --url=U         the vendor's web address in the registration (none)
#   --icon=FILE     a .ico, the installer's icon and the installation's (the
#                   application's own, which tools/draw-icon.py draws)
#   --license=FILE  a text file the installer shows as the licence (none)
# and where the engine is, the plug-in every step of the installer calls:
#   --engine=DIR    the folder that holds velmarrow_setup.dll (PROGRAMS_DIR's
#                   nsis-plugin, where the build puts it)
# and the updater of a build with update parameters:
#   --updater=FILE  the velmarrow-update.exe the installation carries beside
#                   the launcher (none: no updater, whatever PROGRAMS_DIR
#                   holds)
# A parameter it cannot use stops it with one line that says why, before
# anything is written.
set -u
usage="usage: build-installer.sh [--version=V] [--publisher=P] [--url=U] [--icon=FILE] [--license=FILE] [--engine=DIR] [--updater=FILE] APP_IMAGE PROGRAMS_DIR OUTPUT_DIR"
engine=""
updater=""
version=""
publisher=""
url=""
icon=""
license=""
while [ $# -gt 0 ]; do
  case $1 in
    --version=*) version=${1#*=} ;;
    --publisher=*) publisher=${1#*=} ;;
    --url=*) url=${1#*=} ;;
    --icon=*) icon=${1#*=} ;;
    --license=*) license=${1#*=} ;;
    --engine=*) engine=${1#*=} ;;
    --updater=*) updater=${1#*=} ;;
    --*) echo "build-installer: unknown option $1; $usage" >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done
if [ $# -ne 3 ]; then
  echo "$usage" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
image=$(cd "$1" 2>/dev/null && pwd) || { echo "build-installer: no application image at $1" >&2; exit 1; }
programs=$(cd "$2" 2>/dev/null && pwd) || { echo "build-installer: no folder $2" >&2; exit 1; }
engine=$(cd "${engine:-$programs/nsis-plugin}" 2>/dev/null && pwd) && [ -f "$engine/velmarrow_setup.dll" ] ||
  { echo "build-installer: no velmarrow_setup.dll in ${engine:-$programs/nsis-plugin}; run make" >&2; exit 1; }
output_arg=${3%/}

for entry in runtime/bin/javaw.exe lib resources; do
  if [ ! -e "$image/$entry" ]; then
    echo "build-installer: $image is no application image: it lacks $entry" >&2
    exit 1
  fi
done
# The image lies beside the programs and the icon in the install directory.
for program in velmarrow.exe uninstall.exe velmarrow.ico ${updater:+velmarrow-update.exe}; do
  if [ -e "$image/$program" ]; then
    echo "build-installer: $image holds $program, which the installer brings itself" >&2
    exit 1
  fi
done
for program in velmarrow.exe uninstall.exe; do
  if [ ! -f "$programs/$program" ]; then
    echo "build-installer: $programs/$program is missing; run make" >&2
    exit 1
  fi
done

# The version the launcher hands to the application: the installer must not
# say another.
if ! built_version=$(sh "$here/launcher-version.sh" "$programs/velmarrow.exe"); then
  echo "build-installer: $programs/velmarrow.exe names no version; build it with make" >&2
  exit 1
fi
if [ -z "$version" ]; then
  version=$built_version
fi
if ! problem=$(sh "$here/check-version.sh" "$version" 2>&1); then
  echo "build-installer: $problem" >&2
  exit 1
fi
if [ "$version" != "$built_version" ]; then
  echo "build-installer: $programs/velmarrow.exe was built with version $built_version, not $version; build it with that version (make VERSION=$version)" >&2
  exit 1
fi
# Four numbers, as the version block holds them.
block_version=$(echo "$version" | awk -F. '{ printf "%s", $0; for (i = NF; i < 4; i++) printf ".0"; print "" }')

# Texts go into the script between double quotes, where NSIS reads $ and `
# as its own, and on one line.
text_usable() {
  case $2 in
    *'"'* | *'$'* | *'`'*) ;;
    *) [ "$(printf '%s' "$2" | LC_ALL=C tr -d '\000-\037\177')" = "$2" ] && return 0 ;;
  esac
  echo "build-installer: the $1 '$2' holds a \", \$, \` or a control character, which the installer cannot carry" >&2
  return 1
}
[ -n "$publisher" ] || publisher=Velmarrow
text_usable publisher "$publisher" || exit 1
if [ -n "$url" ]; then
  text_usable "web address" "$url" || exit 1
  case $url in
    http://?* | https://?*) ;;
    *) echo "build-installer: the web address '$url' must begin with http:// or https://" >&2; exit 1 ;;
  esac
  case $url in
    *' '*) echo "build-installer: the web address '$url' holds a blank; write it as %20" >&2; exit 1 ;;
  esac
fi
# A file the script names, by its absolute path.
usable_file() {
  if [ ! -f "$2" ] || [ ! -r "$2" ] || [ ! -s "$2" ]; then
    echo "build-installer: the $1 $2 is no readable file, or is empty" >&2
    return 1
  fi
  absolute=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
  text_usable "$1's path" "$absolute"
}
if [ -n "$icon" ]; then
  usable_file icon "$icon" || exit 1
  icon=$absolute
  # An icon file: reserved 0, type 1, at least one image, and room for the
  # directory of its images.
  images=$(od -An -tu1 -N6 "$icon" | awk 'NF == 6 && $1 == 0 && $2 == 0 && $3 == 1 && $4 == 0 { print $5 + 256 * $6 }')
  if [ "${images:-0}" -lt 1 ] || [ "$(wc -c <"$icon")" -lt $((6 + 16 * images)) ]; then
    echo "build-installer: the icon $icon is no .ico file (header 00 00 01 00 and at least one image)" >&2
    exit 1
  fi
fi
if [ -n "$license" ]; then
  usable_file licence "$license" || exit 1
  license=$absolute
fi
# The updater is installed under its own name, whatever the file is called.
if [ -n "$updater" ]; then
  usable_file updater "$updater" || exit 1
  updater=$absolute
  if [ "$(head -c 2 "$updater")" != MZ ]; then
    echo "build-installer: the updater $updater is no Windows program" >&2
    exit 1
  fi
fi

# The name Windows shows, from the line the programs are compiled with.
display_name=$(sed -n 's/^constexpr const wchar_t\* kDisplayName = L"\([^"]*\)";$/\1/p' "$here/../common/install_layout.h")
if [ -z "$display_name" ]; then
  echo "build-installer: no kDisplayName line in common/install_layout.h" >&2
  exit 1
fi

# The longest path below the install directory, in UTF-16 characters as
# Windows counts them (a character beyond U+FFFF takes two): the installer
# refuses a folder in which it would reach 260. The start log is the
# longest name the installation gets besides the image.
longest=$(cd "$image" && { find . -mindepth 1; echo ./velmarrow-start.log; } | LC_ALL=C awk '
  { path = substr($0, 3); bytes = length(path)
    continuations = gsub(/[\200-\277]/, "", path); pairs = gsub(/[\360-\367]/, "", path)
    units = bytes - continuations + pairs; if (units > longest) longest = units }
  END { print longest }')

mkdir -p "$output_arg" || exit 1
output_dir=$(cd "$output_arg" && pwd)
output=$output_dir/velmarrow-$version-setup.exe
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
if [ -z "$icon" ]; then
  icon=$work/velmarrow.ico
  python3 "$here/../tools/draw-icon.py" "$icon" || exit 1
fi
# The finish page's picture shows the release's icon.
python3 "$here/../tools/draw-wizard-panel.py" "$icon" "$work/panel.bmp" || exit 1
# The installation records what it brought, so that an upgrade can tell the
# user's files from the ones it replaces. UTF-16 with a byte-order mark, as
# the installer reads it; one path per line, each line ending in CR LF, in
# byte order so that the same image gives the same list.
file_list="$work/velmarrow-files.txt"
{
  echo "Files installed by $display_name: an upgrade replaces or removes these and keeps every other file."
  {
    (cd "$image" && find . -type f | sed 's|^\./||')
    printf '%s\n' velmarrow.exe uninstall.exe velmarrow.ico velmarrow-files.txt ${updater:+velmarrow-update.exe}
  } | LC_ALL=C sort | tr '/' '\\'
} | sed 's/$/\r/' | { printf '\377\376'; iconv -f UTF-8 -t UTF-16LE; } >"$file_list" || exit 1
# URL and LICENSE are defined only when the release has them.
set -- "-DVERSION=$version" "-DVI_VERSION=$block_version" "-DPUBLISHER=$publisher" "-DICON=$icon" \
  "-DPANEL=$work/panel.bmp" "-DDISPLAY_NAME=$display_name"
[ -z "$url" ] || set -- "$@" "-DURL=$url"
[ -z "$license" ] || set -- "$@" "-DLICENSE=$license"
[ -z "$updater" ] || set -- "$@" "-DUPDATER=$updater"
makensis -V2 -WX "-DAPP_IMAGE=$image" "-DPROGRAMS=$programs" "-DENGINE=$engine" "-DFILE_LIST=$file_list" \
  "-DOUTFILE=$output" "-DIMAGE_LONGEST_PATH=$longest" "$@" "$here/velmarrow.nsi" || exit 1
echo "$output_arg/velmarrow-$version-setup.exe: $(wc -c < "$output") bytes"
