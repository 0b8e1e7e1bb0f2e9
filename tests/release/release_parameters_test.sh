#!/bin/sh
# A vendor's release from the same sources and one application image, with
# no file edited: a launcher built with another version, then installers
# built with that version, a publisher, a web address, an icon and a licence
# of the vendor's, and one with every default.
# - each setup is named velmarrow-<version>-setup.exe and nothing else is
#   written beside it;
# - its version block carries the version (padded to four numbers in the
#   fixed part) and the publisher;
# - its icon holds exactly the images of the given .ico, byte for byte, and
#   by default those of the icon the build draws;
# - a parameter it cannot use (a version Windows cannot hold or that the
#   launcher was not built with, no .ico, no licence file, a text the script
#   cannot carry) stops it with one line, and no setup is written;
# - the launcher built with that version hands it to Java.
# usage: release_parameters_test.sh WORK_DIR VERSION LAUNCHER.exe UNINSTALL.exe STANDIN.exe DEFAULT_ICON WINEPREFIX ENGINE.dll
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$1/release-parameters
version=$2
launcher=$3
uninstaller=$4
standin=$5
default_icon=$6
prefix=$7
engine=$8
resources="python3 $root/tests/release/pe_resources.py"
failures=0

passed() { printf 'ok: %s\n' "$*"; }
failed() {
  printf 'FAILED: %s\n' "$*"
  failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work/programs" || exit 1
mkdir -p "$work/programs/nsis-plugin" || exit 1
cp "$launcher" "$work/programs/velmarrow.exe" && cp "$uninstaller" "$work/programs/uninstall.exe" &&
  cp "$engine" "$work/programs/nsis-plugin/" || exit 1
sh "$root/tests/lifecycle-image.sh" 1 "$standin" "$work/image" || exit 1
python3 "$root/tools/draw-icon.py" "$work/vendor.ico" --colour B03A2E || exit 1
printf 'Licence of the test release.\n' >"$work/licence.txt"
publisher='Zoë & Partners Ltd.'

# build OUTPUT_DIR [OPTION...]: the installer of the image and the programs;
# its output in OUTPUT_DIR.txt, its errors in OUTPUT_DIR.err.
build() {
  out=$1
  shift
  sh "$root/packaging/build-installer.sh" "$@" "$work/image" "$work/programs" "$out" >"$out.txt" 2>"$out.err"
}

# expect_setup OUTPUT_DIR ICON PUBLISHER: the one setup in OUTPUT_DIR, its
# version block and its icon.
expect_setup() {
  name=velmarrow-$version-setup.exe
  written=$(ls "$1" 2>/dev/null)
  if [ "$written" != "$name" ]; then
    failed "$1 holds '$written', not $name alone"
    return
  fi
  passed "$(basename "$1"): the setup is named $name"
  $resources version "$1/$name" >"$1.version" || { failed "no version block in $name"; return; }
  block=$(echo "$version" | awk -F. '{ printf "%s", $0; for (i = NF; i < 4; i++) printf ".0"; print "" }')
  for line in "FixedFileVersion=$block" "FixedProductVersion=$block" "FileVersion=$version" \
      "ProductVersion=$version" "CompanyName=$3" "ProductName=Library by Velmarrow"; do
    grep -qxF "$line" "$1.version" || failed "$name's version block lacks $line: $(tr '\n' ' ' <"$1.version")"
  done
  passed "$(basename "$1"): the version block says $version ($block) and $3"
  $resources icons "$1/$name" | grep -v '^group' >"$1.icons"
  $resources ico "$2" | grep -v '^group' >"$1.expected-icons"
  if [ "$($resources icons "$1/$name" | grep -c '^group')" != 1 ]; then
    failed "$name holds more than one icon"
  elif ! cmp -s "$1.icons" "$1.expected-icons"; then
    failed "$name's icon is not $(basename "$2"): $(diff "$1.expected-icons" "$1.icons" | tr '\n' ' ')"
  else
    passed "$(basename "$1"): the setup's icon is $(basename "$2"), every size byte for byte: $(cut -d ' ' -f 1 "$1.icons" | tr '\n' ' ')"
  fi
}

build "$work/vendor" "--version=$version" "--publisher=$publisher" --url='https://example.org/library?from=setup&x=1' \
  "--icon=$work/vendor.ico" "--license=$work/licence.txt" || failed "the vendor's build failed: $(cat "$work/vendor.err")"
expect_setup "$work/vendor" "$work/vendor.ico" "$publisher"
# The two icons differ in every image, so that a setup with the default one
# cannot pass for the vendor's.
$resources ico "$work/vendor.ico" | grep -v '^group' | cut -d ' ' -f 3 | sort >"$work/vendor.digests"
$resources ico "$default_icon" | grep -v '^group' | cut -d ' ' -f 3 | sort >"$work/default.digests"
[ -z "$(comm -12 "$work/vendor.digests" "$work/default.digests")" ] ||
  failed "the vendor's icon shares an image with the default one"

# Every default: the launcher's version, the publisher Velmarrow, and the
# icon the build draws, which build-installer.sh draws alike.
build "$work/defaults" || failed "the build with defaults failed: $(cat "$work/defaults.err")"
expect_setup "$work/defaults" "$default_icon" Velmarrow

# Each refusal: one line, and no setup.
printf '\0\0\1\0\0\0' >"$work/no-images.ico"
: >"$work/empty.txt"
other_version=$(echo "$version" | awk -F. '{ $NF = $NF + 1; print }' OFS=.)
case=0
while IFS='|' read -r option reason; do
  case=$((case + 1))
  out=$work/refused-$case
  build "$out" "$option"
  status=$?
  lines=$(wc -l <"$out.err")
  written=$(ls "$out" 2>/dev/null)
  if [ $status = 0 ] || [ "$lines" != 1 ] || [ -n "$written" ]; then
    failed "$option ($reason): exit $status, $lines lines: $(cat "$out.err")"
  elif ! grep -q "$reason" "$out.err"; then
    failed "$option: the line does not say '$reason': $(cat "$out.err")"
  else
    passed "$option refused: $(cat "$out.err")"
  fi
done <<EOF
--version=$version.1.2|at most 4
--version=$version.x|only digits and dots
--version=65536|above 65535
--version=1..2|a number before and after every dot
--version=$other_version|built with version $version, not $other_version
--icon=$work/licence.txt|no .ico file
--icon=$work/no-images.ico|no .ico file
--icon=$work/absent.ico|no readable file
--license=$work/absent.txt|no readable file
--license=$work/empty.txt|or is empty
--publisher=Zoë "Z"|cannot carry
--url=example.org|must begin with http
EOF

# The launcher of that version, in an installation whose runtime is the
# stand-in: the stand-in records its command line and stays past the
# launcher's start watch, so the launcher ends without a box.
install=$work/launch
mkdir -p "$install/runtime/bin" "$install/lib" "$install/resources" || exit 1
cp "$launcher" "$install/velmarrow.exe" && cp "$standin" "$install/runtime/bin/javaw.exe" || exit 1
record="Z:$(printf '%s' "$work/record.txt" | tr / '\\')"
STANDIN_RECORD=$record STANDIN_SLEEP_MS=4500 sh "$root/tests/wine-run.sh" "$prefix" "$install/velmarrow.exe"
status=$?
command_line=$(iconv -f UTF-16LE -t UTF-8 "$work/record.txt" 2>/dev/null | sed -n 's/^command_line=//p')
case $command_line in
  *" -Djpackage.app-version=$version -cp "*) passed "the launcher built with $version hands it to Java (exit $status)" ;;
  *) failed "the launcher built with $version started Java with: '$command_line' (exit $status)" ;;
esac

[ $failures = 0 ] || { echo "$failures failed"; exit 1; }
