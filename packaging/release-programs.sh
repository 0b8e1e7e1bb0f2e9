#!/bin/sh
# What the programs in DIST_DIR need before make installer wraps them in a
# setup of VERSION (empty: the version the launcher was built with). Prints
# one word:
#   ready          both are there, the launcher built with VERSION
#   missing        one of them is not there: make builds them
#   other-version  the launcher was built with another version and no
#                  program is signed: building them again with VERSION
#                  loses nothing
# The updater, velmarrow-update.exe, counts among the programs when it is
# there: make release-programs builds it again too, and a signed one is
# never built again either.
# A signed program is never built again behind the user's back, which would
# drop its signature: built with another version, the programs stop make
# installer with one line on standard error that says what to do, exit 1.
# usage: release-programs.sh VERSION DIST_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
version=$1
dist=$2
for program in velmarrow.exe uninstall.exe; do
  [ -f "$dist/$program" ] || { echo missing; exit 0; }
done
built=$(sh "$here/launcher-version.sh" "$dist/velmarrow.exe")
if [ -z "$version" ] || [ "$version" = "$built" ]; then
  echo ready
  exit 0
fi
for program in velmarrow.exe uninstall.exe velmarrow-update.exe; do
  [ -f "$dist/$program" ] || continue
  if sh "$here/../tools/is-signed.sh" "$dist/$program"; then
    echo "make installer: the programs in $dist were built with version ${built:-none}, not $version, and $dist/$program is signed: building them again would drop its signature; run make VERSION=$version, make sign, then make installer" >&2
    exit 1
  fi
done
echo other-version
