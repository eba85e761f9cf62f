#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Shows the knob window on a virtual X display and saves a picture of it, for
# a machine without a display of its own.
#
#   scripts/show-on-xvfb.sh [program [out.png [xshot]]]
#
# program  the built knob executable   (default: build/run/knob)
# out.png  where the picture goes      (default: build/run/knob-window.png)
# xshot    the screenshot tool         (default: tools/xshot beside the program)
#
# Starts Xvfb on a free display, starts the program there, saves its window
# with xshot, prints the picture's path, closes the program and stops Xvfb.
# Needs Xvfb (Debian package xvfb).
set -euo pipefail

case "${1:-}" in -h | --help)
  sed -n '2,/^[^#]/{/^# SPDX-License-Identifier:/d;/^#/s/^# \{0,1\}//p}' "$0"
  exit 0
  ;;
esac
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program=${1:-$root/build/run/knob}
out=${2:-$root/build/run/knob-window.png}
xshot=${3:-$(dirname "$program")/tools/xshot}
timeout=30  # seconds, for the display and for the window

fail() {
  echo "show-on-xvfb: $*" >&2
  exit 1
}

command -v Xvfb >/dev/null || fail "Xvfb not found; install it (Debian: apt-get install xvfb)"
[[ -x $program ]] || fail "no program at $program; build it first (cmake --preset linux && cmake --build --preset linux)"
[[ -x $xshot ]] || fail "no screenshot tool at $xshot; it is built with the program (target xshot)"
mkdir -p "$(dirname "$out")" || fail "cannot create the folder of $out"

work=$(mktemp -d)
xvfb_pid=
program_pid=
xshot_pid=

# Ends a process of ours: asks first, insists after a while, and reaps it.
stop() {
  local pid=$1
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

cleanup() {
  [[ -n $xshot_pid ]] && stop "$xshot_pid"
  [[ -n $program_pid ]] && stop "$program_pid"
  [[ -n $xvfb_pid ]] && stop "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

echo "Starting Xvfb"
# Xvfb picks a free display itself and writes its number to descriptor 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq $((timeout * 10))); do
  [[ $(wc -l <"$work/display") -ge 1 ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(tail -n 5 "$work/xvfb.log")"
  sleep 0.1
done
display=:$(tr -d '\n' <"$work/display")
[[ $display != : ]] || fail "Xvfb did not report a display within $timeout s"
echo "Xvfb runs on display $display"

echo "Starting $program"
DISPLAY=$display "$program" &
program_pid=$!

echo "Waiting for the window Form1"
DISPLAY=$display "$xshot" Form1 "$out" "$timeout" &
xshot_pid=$!
# Waits for xshot, unless the program ends first.
while kill -0 "$xshot_pid" 2>/dev/null; do
  if ! kill -0 "$program_pid" 2>/dev/null; then
    stop "$xshot_pid"
    xshot_pid=
    wait "$program_pid" && status=0 || status=$?
    program_pid=
    fail "the program ended (exit status $status) before its window could be saved"
  fi
  sleep 0.1
done
shot=0
wait "$xshot_pid" || shot=$?
xshot_pid=
[[ $shot -eq 0 ]] || fail "no picture of the window Form1"
echo "$out"

echo "Closing the program"
# SIGTERM reaches the program as a request to quit: it closes its window
# and ends by itself.
kill -TERM "$program_pid"
status=0
for _ in $(seq $((timeout * 10))); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$program_pid" 2>/dev/null; then
  stop "$program_pid"
  program_pid=
  fail "the program did not end within $timeout s and was killed"
fi
wait "$program_pid" || status=$?
program_pid=

echo "Stopping Xvfb"
stop "$xvfb_pid"
xvfb_pid=
[[ $status -eq 0 ]] || fail "the program ended with exit status $status"
