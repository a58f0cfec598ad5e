# The game under test, for the scripts that run it in a real window (sourced after display.sh,
# not run): the game started as GAME_PID, watched, waited on and ended.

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

# Whether the game started as GAME_PID is still running (a zombie is not).
game_running() {
  local state
  state=$(sed 's/.*) //' "/proc/$GAME_PID/stat" 2>/dev/null | cut -d' ' -f1)
  [ -n "$state" ] && [ "$state" != Z ]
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

# Waits up to 5 s (times SLOW, for a sanitizer build) for the game's window to be mapped; sets
# GAME_WIN, or REASON when there is none.
wait_for_window() {
  local deadline=$((SECONDS + 5 * SLOW))
  while [ "$SECONDS" -lt "$deadline" ]; do
    GAME_WIN=$(x xdotool search --onlyvisible --pid "$GAME_PID" 2>/dev/null | head -n 1)
    [ -n "$GAME_WIN" ] && return 0
    if ! game_running; then
      wait "$GAME_PID"
      REASON="the game ended with exit code $? before its window opened"
      GAME_PID=""
      return 1
    fi
    sleep 0.02
  done
  REASON="no game window within 5 s"
  return 1
}
