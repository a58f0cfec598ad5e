# The game under test, for the scripts that run it in a real window (sourced after display.sh,
# not run): the run's scratch folder, a copy of the game folder a case, the game started, watched,
# waited on and ended.
# shellcheck shell=bash

GAME_PID=""
GAME_WIN=""   # the game's window id (decimal, as xdotool prints it)
CASE_DIR=""   # this case's scratch folder; the game folder copy is $CASE_DIR/game
REASON=""     # why the last wait or check that failed failed, for the case's "not ok" line
SLOW=${SLOW:-1}  # every wait is this many times longer: a script sets it (slowness)
PEAK_KB=0     # the game's peak resident memory as last read, where MEMORY_LIMIT_KB is set
EXIT_CODE=""

# ---- the run and its cases ----------------------------------------------------------------------

# open_work NAME: WORK, this run's scratch folder (korundel-NAME.XXXXXX in TMPDIR). When the script
# ends, by Ctrl+C and SIGTERM too, the game, the window manager and the X server go, and WORK.
open_work() {
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/korundel-$1.XXXXXX")
  trap close_work EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# What open_work leaves for the end; a script that starts more calls it from an EXIT trap of its own.
close_work() {
  stop_game
  stop_window_manager
  stop_xvfb
  # A case may have left files it made unreadable.
  chmod -R u+rwX "$WORK" 2>/dev/null
  rm -rf "$WORK"
}

# slowness GAME: how many times longer the waits must be for this build of the game: 3 for a
# sanitizer build, which runs two to three times slower; 1 otherwise.
slowness() {
  if ldd "$1" 2>/dev/null | grep -q -e libasan -e libubsan -e libtsan; then echo 3; else echo 1; fi
}

# new_case_folder: CASE_DIR, a new folder in WORK holding a copy of the game folder GAME_DIR as
# $CASE_DIR/game, for the case to break as it likes. Returns 1 when the copy failed.
new_case_folder() {
  CASE_DIR=$(mktemp -d "$WORK/case.XXXXXX") && cp -a "$GAME_DIR/." "$CASE_DIR/game/"
}

# quote_game_output head|tail N: the first or last N lines the game wrote, as "#" lines under a
# case that failed (ALSA's complaints about a machine without a sound card left out).
quote_game_output() {
  [ -s "$CASE_DIR/game.log" ] || return 0
  grep -v '^ALSA lib' "$CASE_DIR/game.log" | "$1" -n "$2" | sed 's/^/#   /'
}

# ---- shims preloaded into the game ---------------------------------------------------------------

# build_shim SOURCE LIBRARY LOG: compiles the C file SOURCE (it may use SDL's headers) into the
# preloadable LIBRARY; the compiler's complaints go to LOG.
build_shim() {
  # shellcheck disable=SC2046
  cc -O2 -shared -fPIC $(pkg-config --cflags sdl2) -o "$2" "$1" -ldl 2>"$3"
}

# preload_with_shim GAME LIBRARY: the LD_PRELOAD list that adds LIBRARY to GAME. A sanitizer's
# runtime must come first among the preloaded libraries.
preload_with_shim() {
  local runtime
  runtime=$(ldd "$1" 2>/dev/null | awk '/libasan|libtsan/ { print $3; exit }')
  echo "${runtime:+$runtime }$2"
}

# ---- the game process ---------------------------------------------------------------------------

# launch_game [NAME=VALUE...]: GAME_BIN started in $CASE_DIR/game with those variables added to
# its environment; what it writes, output and errors, goes to $CASE_DIR/game.log. Sets GAME_PID.
launch_game() {
  PEAK_KB=0
  # shellcheck disable=SC2163
  (cd "$CASE_DIR/game" && { [ $# = 0 ] || export "$@"; } && exec "$GAME_BIN") >"$CASE_DIR/game.log" 2>&1 &
  GAME_PID=$!
}

# Whether the game started as GAME_PID is still running (a zombie is not). Where the script watches
# the game's memory, every look reads it too.
game_running() {
  [ -n "$GAME_PID" ] || return 1
  local state
  state=$(sed 's/.*) //' "/proc/$GAME_PID/stat" 2>/dev/null | cut -d' ' -f1)
  [ -n "$state" ] && [ "$state" != Z ] || return 1
  read_peak_memory
}

# A script that sets MEMORY_LIMIT_KB (in kB) watches the game's memory: PEAK_KB is its peak
# resident memory so far (VmHWM only ever grows, so the last read is the peak).
read_peak_memory() {
  [ -n "${MEMORY_LIMIT_KB:-}" ] || return 0
  local kb
  kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$GAME_PID/status" 2>/dev/null)
  [ -n "$kb" ] && [ "$kb" -gt "$PEAK_KB" ] && PEAK_KB=$kb
  return 0
}

# within_memory WHEN: false, with REASON (ending in WHEN), once the game has gone over
# MEMORY_LIMIT_KB: no wait goes on after that, so a game that swallows gigabytes fails at once
# instead of holding the machine. True where no limit is set.
within_memory() {
  [ -z "${MEMORY_LIMIT_KB:-}" ] || [ "$PEAK_KB" -lt "$MEMORY_LIMIT_KB" ] && return 0
  REASON="peak resident memory $((PEAK_KB / 1024)) MB, over $((MEMORY_LIMIT_KB / 1024)) MB, $1"
  return 1
}

# game_ended WHEN: for a game that has ended, REASON says how ("the game ended with exit code 1
# WHEN", "the game died of signal 6 WHEN"); GAME_PID is cleared.
game_ended() {
  wait "$GAME_PID"
  local code=$?
  GAME_PID=""
  if [ "$code" -gt 128 ]; then
    REASON="the game died of signal $((code - 128)) $1"
  else
    REASON="the game ended with exit code $code $1"
  fi
}

# wait_until SECONDS PAUSE WHEN COMMAND...: runs COMMAND every PAUSE seconds until it succeeds
# (returns 0) for up to SECONDS times SLOW, and gives up (returns 1) only on a try begun after
# that deadline: a try can take seconds on a busy machine (a screenshot written to disk,
# ImageMagick started twice), and one begun before the deadline may see the screen as it was long
# before. Returns 2, with REASON ending in WHEN, as soon as the game has ended or gone over its
# memory.
wait_until() {
  local deadline=$((SECONDS + ($1) * SLOW)) pause=$2 when=$3 last
  shift 3
  while :; do
    last=$((SECONDS >= deadline))
    "$@" && return 0
    if ! game_running; then
      game_ended "$when"
      return 2
    fi
    within_memory "$when" || return 2
    [ "$last" = 1 ] && return 1
    sleep "$pause"
  done
}

# Whether the game has a window on the screen; sets GAME_WIN.
game_window_mapped() {
  GAME_WIN=$(x xdotool search --onlyvisible --pid "$GAME_PID" 2>/dev/null | head -n 1)
  [ -n "$GAME_WIN" ]
}

# wait_for_window [SECONDS]: waits up to SECONDS (5) times SLOW for the game's window to be mapped;
# sets GAME_WIN, or REASON when there is none.
wait_for_window() {
  local seconds=${1:-5}
  wait_until "$seconds" 0.05 "before its window opened" game_window_mapped && return 0
  [ $? = 2 ] || REASON="no game window within $((seconds * SLOW)) s"
  return 1
}

# wait_for_exit SECONDS: waits up to SECONDS times SLOW for the game to end; sets EXIT_CODE and
# clears GAME_PID. Returns 1 while it still runs.
wait_for_exit() {
  local deadline=$((SECONDS + ($1) * SLOW))
  while game_running; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
  wait "$GAME_PID"
  EXIT_CODE=$?
  GAME_PID=""
  return 0
}

# quit_game SECONDS: Esc, and the game gone within SECONDS (times SLOW) with exit code 0; REASON
# says what happened instead.
quit_game() {
  press Escape
  wait_for_exit "$1" || { REASON="still running $(($1 * SLOW)) s after Esc"; return 1; }
  [ "$EXIT_CODE" = 0 ] || { REASON="exit code $EXIT_CODE after Esc"; return 1; }
}

# Ends the game started as GAME_PID, if any, and clears GAME_PID. SDL shows its message box from
# a forked child: that one goes too.
stop_game() {
  [ -n "$GAME_PID" ] || return 0
  local child
  for child in $(pgrep -P "$GAME_PID" 2>/dev/null); do kill -9 "$child" 2>/dev/null; done
  kill -9 "$GAME_PID" 2>/dev/null
  wait "$GAME_PID" 2>/dev/null
  GAME_PID=""
}

# Where a game that should be drawing stands: each thread's innermost functions (gdb, where the
# machine has it), and any dialog on the screen. One line, for a case's REASON.
game_whereabouts() {
  local where=""
  if command -v gdb >/dev/null && game_running; then
    where=$(x gdb -p "$GAME_PID" -batch -ex 'thread apply all bt 6' 2>/dev/null |
      awk '/^Thread / { if (t) print t; n = $NF; gsub(/[")]|:$/, "", n); t = n ":"; k = 0 }
           /^#[0-9]/ { f = ($3 == "in") ? $4 : $2; sub(/\(.*/, "", f)
                       if (f !~ /^_/ && f != "" && k++ < 4) t = t " " f }
           END { if (t) print t }' | paste -sd';' -)
  fi
  local dialogs
  dialogs=$(dialog_windows | tr '\n' ' ')
  echo "threads: ${where:-unknown}; dialogs: ${dialogs:-none}"
}

# ---- the game's message box ---------------------------------------------------------------------

# Whether a message box is up; sets BOXES, one window id a line.
message_boxes_up() {
  BOXES=$(dialog_windows)
  [ -n "$BOXES" ]
}

# wait_for_message_box SECONDS: waits up to SECONDS times SLOW for the game's message box; sets BOX
# to its window, or REASON when none or more than one came up.
wait_for_message_box() {
  wait_until "$1" 0.1 "before its message box came up" message_boxes_up ||
    { [ $? = 2 ] || REASON="no message box within $(($1 * SLOW)) s"; return 1; }
  [ "$(wc -l <<<"$BOXES")" = 1 ] || { REASON="$(wc -l <<<"$BOXES") message boxes at once"; return 1; }
  BOX=$BOXES
}

# close_message_box: Return in BOX, which must go within 5 s (times SLOW); then the focus goes back
# to the game's window, as a window manager would hand it back.
close_message_box() {
  focus "$BOX" || return 1
  press Return
  local deadline=$((SECONDS + 5 * SLOW))
  while [ -n "$(dialog_windows)" ]; do
    [ "$SECONDS" -lt "$deadline" ] || { REASON="the box did not close on Return"; return 1; }
    sleep 0.05
  done
  focus "$GAME_WIN"
}
