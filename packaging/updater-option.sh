#!/bin/sh
# The option that makes build-installer.sh carry the updater, for the
# programs in DIST_DIR: --updater=DIST_DIR/velmarrow-update.exe when the
# launcher there was built with update parameters (it then names the
# updater's installing mutex, as UTF-16 text) and the updater lies beside
# it; nothing for a launcher built without them, whatever else lies there.
# A launcher built with them and no updater beside it would never check:
# that stops make installer with one line on standard error, exit 1.
# usage: updater-option.sh DIST_DIR
set -u
dist=$1
if ! tr -d '\000' <"$dist/velmarrow.exe" 2>/dev/null | grep -aq 'Local\\Velmarrow\.Library\.Installing'; then
  exit 0
fi
if [ ! -f "$dist/velmarrow-update.exe" ]; then
  echo "make installer: $dist/velmarrow.exe was built with update parameters and $dist/velmarrow-update.exe is missing; run make with UPDATE_URL and UPDATE_KEY" >&2
  exit 1
fi
echo "--updater=$dist/velmarrow-update.exe"
