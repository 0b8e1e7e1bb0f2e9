#!/bin/sh
# Starts the updater's test server in the background, bounded in time, and
# stops it again: the start and cleanup of the update_fetch_tests' fixture.
# With PORT it also serves DIR/served/ on that fixed loopback port (the
# updater's end-to-end tests); a port another program holds stops the start.
# usage: fetch_server.sh start|stop DIR [PORT]
set -u
dir=$2
port=${3:-}

# Stops the server this folder records, and only when that process is still
# this folder's server: a pid left by a run long gone may be another's now.
stop_server() {
  [ -f "$dir/pid" ] || return 0
  pid=$(cat "$dir/pid")
  if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF "fetch_server.py $dir "; then
    kill "$pid" 2>/dev/null
    while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
  fi
  rm -f "$dir/pid"
}

case $1 in
  start)
    # A run cut short left its server holding the port for up to its 15
    # minutes, and this start would fail on it.
    stop_server
    rm -rf "$dir"
    mkdir -p "$dir/downloads"
    # Its output goes to a file, never to CTest's pipes, which would keep this
    # test running for as long as the server.
    python3 "$(dirname "$0")/fetch_server.py" "$dir" 900 $port </dev/null >"$dir/server.out" 2>&1 &
    echo $! >"$dir/pid"
    tries=0
    while [ ! -s "$dir/ports" ]; do
      tries=$((tries + 1))
      if [ $tries -gt 100 ] || ! kill -0 "$(cat "$dir/pid")" 2>/dev/null; then
        echo "the test server did not start:"; cat "$dir/server.out"; exit 1
      fi
      sleep 0.1
    done
    echo "test server on ports $(cat "$dir/ports")" ;;
  stop) stop_server ;;
esac
exit 0
