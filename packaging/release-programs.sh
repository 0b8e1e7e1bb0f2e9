#!/bin/sh
# What the programs in DIST_DIR need before make installer wraps them in a
# setup of VERSION (empty: the version the launcher was built with). Prints
# one word:
#   ready          both are there, the launcher built with VERSION
#   missing        one of them is not there: make builds them
#   other-version  the launcher was built with another version, or without
#                  update parameters while UPDATES is "given", and no
#                  program is signed: building them again with VERSION
#                  and the update parameters given loses nothing
# The updater, velmarrow-update.exe, counts among the programs when it is
# there: make release-programs builds it again too, and a signed one is
# never built again either.
# A signed program is never built again behind the user's back, which would
# drop its signature: built with another version, the programs stop make
# installer with one line on standard error that says what to do, exit 1.
# A launcher built with update parameters is never built again without
# them: that release, and every installation of it, would never update
# again; it stops make installer with one line, exit 1.
# usage: release-programs.sh VERSION DIST_DIR [UPDATES]
#   UPDATES  "given" when make installer was given UPDATE_URL and UPDATE_KEY
set -u
here=$(cd "$(dirname "$0")" && pwd)
version=$1
dist=$2
updates=${3:-none}
for program in velmarrow.exe uninstall.exe; do
  [ -f "$dist/$program" ] || { echo missing; exit 0; }
done
built=$(sh "$here/launcher-version.sh" "$dist/velmarrow.exe")
# A launcher built with update parameters names the updater's installing mutex.
configured=no
if tr -d '\000' <"$dist/velmarrow.exe" | grep -aq 'Local\\Velmarrow\.Library\.Installing'; then
  configured=yes
fi
same_version=no
if [ -z "$version" ] || [ "$version" = "$built" ]; then
  same_version=yes
fi
if [ $same_version = yes ] && { [ $configured = yes ] || [ "$updates" != given ]; }; then
  echo ready
  exit 0
fi
if [ -z "$version" ]; then
  echo "make installer: $dist/velmarrow.exe was built without update parameters; give VERSION as well to build the programs again with UPDATE_URL and UPDATE_KEY" >&2
  exit 1
fi
if [ $configured = yes ] && [ "$updates" != given ]; then
  echo "make installer: $dist/velmarrow.exe was built with update parameters; building it again with version $version without them would make a release that never updates again: give make installer UPDATE_URL and UPDATE_KEY too" >&2
  exit 1
fi
for program in velmarrow.exe uninstall.exe velmarrow-update.exe; do
  [ -f "$dist/$program" ] || continue
  if sh "$here/../tools/is-signed.sh" "$dist/$program"; then
    echo "make installer: the programs in $dist were built with version ${built:-none}$([ $configured = yes ] || [ "$updates" != given ] || echo ' and without update parameters'), not $version, and $dist/$program is signed: building them again would drop its signature; run make VERSION=$version, make sign, then make installer" >&2
    exit 1
  fi
done
echo other-version
