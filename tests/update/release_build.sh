#!/bin/sh
# Builds the shipped programs from this source tree as a release with update
# parameters builds them (make VERSION=... UPDATE_URL=... UPDATE_KEY=...), in
# a tree of their own beside the tests' build, for the updater's end-to-end
# tests: tests off, the parent's compilers and its libsodium. The tree is
# configured again only when these parameters change, so that a build with
# nothing to do costs one `cmake --build` that finds nothing to do.
# usage: release_build.sh SOURCE BUILD GENERATOR TOOLCHAIN BUILD_TYPE SODIUM_DIR
#                         VERSION UPDATE_URL UPDATE_KEY TARGET...
# Exits nonzero, with CMake's own words, when either step fails.
set -u
[ $# -ge 10 ] || { echo "usage: release_build.sh SOURCE BUILD GENERATOR TOOLCHAIN BUILD_TYPE SODIUM_DIR VERSION UPDATE_URL UPDATE_KEY TARGET..." >&2; exit 2; }
source=$1 build=$2 generator=$3 toolchain=$4 build_type=$5 sodium=$6 version=$7 url=$8 key=$9
shift 9
mkdir -p "$build" || exit 1
wanted=$(printf '%s\n' "$source" "$generator" "$toolchain" "$build_type" "$sodium" "$version" "$url" "$key")
if [ ! -f "$build/CMakeCache.txt" ] || [ "$(cat "$build/release-parameters" 2>/dev/null)" != "$wanted" ]; then
  rm -f "$build/release-parameters"
  cmake -S "$source" -B "$build" -G "$generator" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE="$build_type" \
    -DBUILD_TESTING=OFF -DVELMARROW_SODIUM_DIR="$sodium" -DVELMARROW_VERSION="$version" \
    -DVELMARROW_UPDATE_URL="$url" -DVELMARROW_UPDATE_KEY="$key" >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log" >&2; exit 1; }
  printf '%s\n' "$wanted" >"$build/release-parameters"
fi
# One job: the parent's make runs this as one of its jobs and cannot lend it
# its job server, so that the two release builds side by side stay within
# the parent's -j 2 (and make warns about no job server).
unset MAKEFLAGS MFLAGS MAKELEVEL
exec cmake --build "$build" --target "$@"
