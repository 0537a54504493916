#!/usr/bin/env bash
# Starts the program; with no display it starts a private Xvfb first. Ctrl+C and SIGTERM close the
# program the way its window's close button does; the private Xvfb stops only after the program ended.
set -euo pipefail
exe="$1"; shift || true
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then break; fi
  done
  echo "run: no display found - starting a private Xvfb on :$n"
  # Its own session, so a Ctrl+C meant for the program does not take the display away first.
  setsid Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi
"$exe" "$@" &
prog=$!
trap 'kill -TERM "$prog" 2>/dev/null || true' INT TERM
rc=0
while :; do
  if wait "$prog"; then rc=0; else rc=$?; fi
  kill -0 "$prog" 2>/dev/null || break
done
exit "$rc"
