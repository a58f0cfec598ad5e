# What the benchmarks that run the whole game share (sourced, not run): the build folder from the
# command line, the tools they need, progress lines, stopping a process (TERM, then KILL), sleeps
# a signal cuts short, the preloaded shim that logs the game's presents, and a private Xvfb with
# openbox (tests/lib/display.sh) stopped the same way. Set BENCH_NAME ("process") and WORK first.
# shellcheck shell=bash

BENCH_LIB=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../tests/lib/display.sh
source "$BENCH_LIB/../../tests/lib/display.sh"
SLEEP_PID=""

# take_build_dir ARG...: the one argument, a build folder holding korundel, as BUILD_DIR (its real
# path) and GAME_BIN; anything else ends the script with the usage and exit code 2.
take_build_dir() {
  if [ $# -ne 1 ] || [ ! -x "$1/korundel" ]; then
    echo "usage: $0 BUILD_DIR   (the folder holding the built korundel)" >&2
    exit 2
  fi
  BUILD_DIR=$(realpath "$1")
  # shellcheck disable=SC2034  # for the script that sources this
  GAME_BIN="$BUILD_DIR/korundel"
}

# need_tools TOOL...: ends the script with exit code 2, naming the first of them not installed.
need_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "the $BENCH_NAME benchmark needs $tool" >&2
      exit 2
    fi
  done
}

# A line of progress on standard error.
say() { echo "$BENCH_NAME bench: $*" >&2; }

# stop PID: TERM, then KILL after two seconds; nothing for an empty PID.
stop() {
  local pid=$1 i
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
  for ((i = 0; i < 40; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 0
}

# wait_exit PID SECONDS: waits for PID to end by itself, stopping it after SECONDS.
wait_exit() {
  local pid=$1 limit=$2 i
  for ((i = 0; i < limit * 20; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  stop "$pid"
}

# pause SECONDS: a sleep that a signal to the script cuts short (a foreground sleep would hold up
# the trap).
pause() {
  sleep "$1" &
  SLEEP_PID=$!
  wait "$SLEEP_PID"
  SLEEP_PID=""
}

# on_exit FUNCTION: FUNCTION runs when the script ends, by Ctrl+C and SIGTERM too.
on_exit() {
  # shellcheck disable=SC2064  # the function's name, now
  trap "$1" EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# build_present_shim LIBRARY: bench/process/present_log.c compiled into the preloadable LIBRARY,
# which logs the time of every present; the script ends with 1 where it can't be.
build_present_shim() {
  cc -O2 -shared -fPIC -o "$1" "$BENCH_LIB/../process/present_log.c" -ldl || exit 1
}

# start_bench_display FIRST LAST SCREEN: a private Xvfb (start_xvfb) of SCREEN (WIDTHxHEIGHTxDEPTH)
# on the first free display from :FIRST; the script ends with 1 where there is none.
start_bench_display() {
  XVFB_SCREEN=$3 start_xvfb "$1" "$2" || { echo "no free X display for Xvfb" >&2; exit 1; }
}

# Stops openbox and Xvfb, where started, as stop does.
stop_bench_display() {
  stop "$WM_PID"
  WM_PID=""
  stop "$XVFB_PID"
  XVFB_PID=""
}
