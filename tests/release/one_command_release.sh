#!/bin/sh
# A release in one command, in this checkout after a plain make (dist/ holds
# the programs of the build's version) and beside the setup of an earlier
# release:
#   make installer APP_IMAGE=<image> VERSION=2.3.4 PUBLISHER=...
# - with the programs signed, it stops with one line saying what to do, and
#   dist/ stays exactly as it was;
# - unsigned, it builds the programs with 2.3.4 itself and leaves in dist/
#   velmarrow-2.3.4-setup.exe and no other setup, a SHA256SUMS that lists
#   exactly dist/'s files with their digests, and a velmarrow.exe that names
#   2.3.4, while the build tree's programs keep the build's version;
# - that setup, installed silently under Wine, registers 2.3.4 and the
#   publisher, and the launcher it installed starts Java with
#   -Djpackage.app-version=2.3.4 (the image's runtime must be the tests'
#   stand-in, which records its command line: build/lifecycle/image-2);
#   the installation's uninstaller then removes it;
# - the next release, 2.3.5, made with update parameters and a key from make
#   update-key: make installer builds the programs with them, dist/ holds
#   the updater (in SHA256SUMS) and a setup that installs it, and make
#   appcast signs dist/appcast.xml for that setup.
# Afterwards dist/ is put back exactly as it was. The build tree is left as
# it was but for build/release-programs/ (the 2.3.4 programs, kept for the
# next run) and build/one-command-release/ (this check's files and Wine
# prefix, made afresh on each run).
# usage: one_command_release.sh APP_IMAGE
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
image=$(cd "${1:?usage: one_command_release.sh APP_IMAGE}" && pwd) || exit 1
version=2.3.4
publisher='Example Software Ltd'
work=$root/build/one-command-release
prefix=$work/wineprefix
failures=0

passed() { echo "ok: $*"; }
failed() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
# Every file of a folder with its digest.
state() { (cd "$1" && find . -type f -exec sha256sum {} + | LC_ALL=C sort -k 2); }
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
# make, untouched by the variables of a make that may have started this script.
release_make() { env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make --no-print-directory -C "$root" "$@"; }

cd "$root" || exit 1
built=$(sh packaging/launcher-version.sh dist/velmarrow.exe) && [ -f dist/uninstall.exe ] ||
  { echo "FAILED: no programs in dist/: run make first"; exit 1; }
[ "$built" != "$version" ] || { echo "FAILED: dist/ already holds $version programs: run a plain make first"; exit 1; }
build_launcher_before=$(sh packaging/launcher-version.sh build/bin/velmarrow.exe)

if [ -n "$(ls "$prefix" 2>/dev/null)" ]; then WINEPREFIX=$prefix wineserver -k 2>/dev/null; fi
rm -rf "$work"
mkdir -p "$work" || exit 1
cp -a dist "$work/dist-before" || exit 1
trap 'WINEPREFIX=$prefix wineserver -k 2>/dev/null; rm -rf "$root/dist" && mv "$work/dist-before" "$root/dist"' EXIT
trap 'exit 130' INT TERM

# The earlier release's setup, as its make installer left it.
printf 'the setup of release %s\n' "$built" >"dist/velmarrow-$built-setup.exe"
sh tools/write-checksums.sh dist || exit 1

# Signed programs are never built again.
sh tools/ensure-packages.sh --only osslsigncode openssl || exit 1
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Velmarrow release check" \
  -addext extendedKeyUsage=codeSigning -addext keyUsage=critical,digitalSignature \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null &&
  openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -passout pass: -out "$work/key.p12" ||
  exit 1
unsigned=$work/unsigned
cp -a dist "$unsigned" || exit 1
SOURCE_DATE_EPOCH=1700000000 release_make sign PFX="$work/key.p12" >"$work/sign.txt" 2>&1 ||
  { echo "FAILED: make sign: $(cat "$work/sign.txt")"; exit 1; }
state dist >"$work/signed.state"
release_make installer APP_IMAGE="$image" VERSION=$version PUBLISHER="$publisher" >"$work/signed.out" 2>"$work/signed.err"
status=$?
said=$(grep -v '^make: \*\*\*' "$work/signed.err")
if [ $status = 0 ] || [ "$(printf '%s\n' "$said" | wc -l)" != 1 ] || ! printf '%s' "$said" | grep -q 'signed.*make sign'; then
  failed "signed programs of $built: exit $status, $(cat "$work/signed.err")"
elif ! state dist | cmp -s - "$work/signed.state"; then
  failed "signed programs of $built: the refusal changed dist/"
else
  passed "signed programs of $built are not built again: $said"
fi
rm -rf dist && cp -a "$unsigned" dist || exit 1

# The release in one command.
release_make installer APP_IMAGE="$image" VERSION=$version PUBLISHER="$publisher" >"$work/release.out" 2>&1 ||
  { echo "FAILED: make installer: $(cat "$work/release.out")"; exit 1; }
setups=$(cd dist && ls velmarrow-*-setup.exe | tr '\n' ' ')
[ "$setups" = "velmarrow-$version-setup.exe " ] &&
  passed "dist/ holds velmarrow-$version-setup.exe and no other setup" ||
  failed "dist/ holds the setups $setups"
listed=$(sed 's/^[0-9a-f]* [ *]//' dist/SHA256SUMS | LC_ALL=C sort)
present=$(cd dist && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort)
if ! (cd dist && sha256sum --quiet -c SHA256SUMS >/dev/null 2>&1); then
  failed "a digest of dist/SHA256SUMS does not match its file"
elif [ "$listed" != "$present" ]; then
  failed "dist/SHA256SUMS lists $(echo $listed), dist/ holds $(echo $present)"
else
  passed "dist/SHA256SUMS lists exactly dist/'s files: $(echo $present)"
fi
launcher=$(sh packaging/launcher-version.sh dist/velmarrow.exe)
[ "$launcher" = "$version" ] && passed "dist/velmarrow.exe names $version" ||
  failed "dist/velmarrow.exe names '$launcher', not $version"
build_launcher=$(sh packaging/launcher-version.sh build/bin/velmarrow.exe)
[ "$build_launcher" = "$build_launcher_before" ] &&
  passed "the build tree's launcher still names $build_launcher" ||
  failed "the build tree's launcher names '$build_launcher', not '$build_launcher_before' as before"

# The setup installed, its launcher started, the installation removed.
run() { sh "$root/tests/wine-run.sh" "$prefix" "$@"; }
registered() {
  run reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Library by Velmarrow' /v "$1" 2>/dev/null |
    tr -d '\r' | sed -n "s/^ *$1 *REG_SZ *//p"
}
cp "dist/velmarrow-$version-setup.exe" "$work/setup.exe" || exit 1
install=$work/installed/Velmarrow
run "$work/setup.exe" /S "/D=$(windows_path "$work/installed")"
status=$?
if [ $status != 0 ] || [ ! -f "$install/velmarrow.exe" ]; then
  failed "the setup exited $status and installed no $install/velmarrow.exe"
else
  [ "$(registered DisplayVersion)|$(registered Publisher)" = "$version|$publisher" ] &&
    passed "the setup registered $version of $publisher" ||
    failed "the setup registered '$(registered DisplayVersion)' of '$(registered Publisher)'"
  STANDIN_RECORD=$(windows_path "$work/record.txt") STANDIN_SLEEP_MS=4500 run "$install/velmarrow.exe"
  status=$?
  command_line=$(iconv -f UTF-16LE -t UTF-8 "$work/record.txt" 2>/dev/null | sed -n 's/^command_line=//p')
  case $command_line in
    *" -Djpackage.app-version=$version -cp "*) passed "the installed launcher hands $version to Java (exit $status)" ;;
    *) failed "the installed launcher started Java with '$command_line' (exit $status)" ;;
  esac
  run "$install/uninstall.exe" /S
  status=$?
  WINEPREFIX=$prefix wineserver -w
  [ $status = 0 ] && [ ! -e "$install" ] && [ -z "$(registered DisplayName)" ] &&
    passed "its uninstaller removed the installation" ||
    failed "its uninstaller exited $status; left: $(ls "$install" 2>/dev/null | head -n 3 | tr '\n' ' ')$(registered DisplayName)"
fi
WINEPREFIX=$prefix wineserver -k 2>/dev/null

# The next release, which updates itself: one make installer with the update
# parameters builds the programs with them, the setup carries the updater,
# and make appcast signs the feed for it with the key make update-key wrote.
update_version=2.3.5
update_url=https://updates.example.invalid/appcast.xml
rm -f "$work/update.key"
release_make update-key KEY_FILE="$work/update.key" >"$work/update-key.out" 2>&1 ||
  { echo "FAILED: make update-key: $(cat "$work/update-key.out")"; exit 1; }
update_key=$(sed -n 's/.*UPDATE_KEY=\([A-Za-z0-9+\/=]*\).*/\1/p' "$work/update-key.out" | head -n 1)
release_make installer APP_IMAGE="$image" VERSION=$update_version UPDATE_URL=$update_url UPDATE_KEY="$update_key" \
  >"$work/update-release.out" 2>&1 || { echo "FAILED: make installer with updates: $(cat "$work/update-release.out")"; exit 1; }
if [ -f dist/velmarrow-update.exe ] && [ -f "dist/velmarrow-$update_version-setup.exe" ] &&
  grep -q ' velmarrow-update.exe$' dist/SHA256SUMS; then
  passed "dist/ holds the updater, listed in SHA256SUMS, and velmarrow-$update_version-setup.exe"
else
  failed "make installer with updates left dist/ with: $(ls dist | tr '\n' ' ')"
fi
release_make appcast VERSION=$update_version SIGNING_KEY="$work/update.key" UPDATE_URL=$update_url \
  DOWNLOAD_URL=https://updates.example.invalid/velmarrow-$update_version-setup.exe >"$work/appcast.out" 2>&1 &&
  grep -q "sparkle:version>$update_version<" dist/appcast.xml &&
  grep -q "length=\"$(wc -c <"dist/velmarrow-$update_version-setup.exe" | tr -d ' ')\"" dist/appcast.xml &&
  passed "make appcast signed dist/appcast.xml for velmarrow-$update_version-setup.exe" ||
  failed "make appcast: $(cat "$work/appcast.out")"
cp "dist/velmarrow-$update_version-setup.exe" "$work/update-setup.exe" || exit 1
install=$work/updating/Velmarrow
run "$work/update-setup.exe" /S "/D=$(windows_path "$work/updating")"
status=$?
if [ $status = 0 ] && cmp -s dist/velmarrow-update.exe "$install/velmarrow-update.exe" &&
  iconv -f UTF-16LE -t UTF-8 "$install/velmarrow-files.txt" 2>/dev/null | tr -d '\r' | grep -q 'velmarrow-update.exe$'; then
  passed "its setup installs the updater beside the launcher and lists it"
else
  failed "its setup exited $status; the installation holds: $(ls "$install" 2>/dev/null | tr '\n' ' ')"
fi
run "$install/uninstall.exe" /S
WINEPREFIX=$prefix wineserver -w
[ ! -e "$install" ] && passed "its uninstaller removed it" || failed "its uninstaller left $install"
WINEPREFIX=$prefix wineserver -k 2>/dev/null

[ $failures = 0 ] || { echo "$failures failed"; exit 1; }
echo "one-command releases of $version and $update_version (with updates): every check passed; dist/ is back as it was"
