#!/usr/bin/env bash
# The present intervals of a play with every play option on beside one without, in a real window
# under Xvfb, measured from outside by the present shim (present_log.c), the game unchanged: the
# demo's first song at Basic played through twice while every lane key is tapped over and over
# (so notes are graded, their marks, FAST and SLOW shown), first with the default options (the
# play kept as the chart's best), then at 1.5x with random lanes, covers of 100 and 60 px, a lift
# of 60, FAST and SLOW from 0 ms and the pacemaker on that best. Prints each run's intervals between presents over
# the song: the median beside the 1st and 99th percentiles, the longest and those over 20 ms.
#
#   play_options.sh BUILD_DIR
set -u

HERE=$(cd "$(dirname "$0")" && pwd)
BENCH_NAME="play options"
# shellcheck source=../lib/processes.sh
source "$HERE/../lib/processes.sh"
take_build_dir "$@"
DEMO_FOLDER="$BUILD_DIR/game"
need_tools cc Xvfb xdpyinfo xdotool mpg123 python3

WORK=$(mktemp -d "${TMPDIR:-/tmp}/korundel-play-options.XXXXXX")
GAME_PID=""
TAPS_PID=""
cleanup() {
  stop "$SLEEP_PID"
  stop "$TAPS_PID"
  stop "$GAME_PID"
  stop_bench_display
  rm -rf "$WORK"
}
on_exit cleanup

SHIM="$WORK/present_log.so"
build_present_shim "$SHIM"
start_bench_display 170 240 1920x1080x24
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data"
mkdir -p "$XDG_CONFIG_HOME/korundel"

CHART=$(find "$DEMO_FOLDER/txt" -maxdepth 1 -name '*.txt' | sort | head -1)
MP3="$DEMO_FOLDER/music/$(basename "$CHART" .txt).mp3"
SECONDS_LONG=$(python3 -c "print($(mpg123 -q -s -m -r 44100 "$MP3" 2>/dev/null | wc -c) / 88200)")

# play_run NAME: title, Enter, select, Enter, the song played to its end with every lane tapped;
# its presents logged to $WORK/NAME.log, the play's span in $WORK/NAME.span.
play_run() {
  local name=$1 log="$WORK/$1.log" win i from
  (cd "$DEMO_FOLDER" && KORUNDEL_PRESENT_LOG="$log" LD_PRELOAD="$SHIM" exec "$GAME_BIN") >>"$WORK/game.log" 2>&1 &
  GAME_PID=$!
  for ((i = 0; i < 600; i++)); do
    awk '$1 == "P" && $4 > 0 { found = 1; exit } END { exit !found }' "$log" 2>/dev/null && break
    sleep 0.05
  done
  win=$(x xdotool search --onlyvisible --pid "$GAME_PID" 2>/dev/null | head -n 1)
  [ -n "$win" ] && focus "$win" || { say "$name: no game window to focus"; exit 1; }
  press Return
  pause 1
  press Return
  from=$(python3 "$HERE/process_bench.py" now)
  (while :; do x xdotool key --delay 20 s d f g space h j k l; done) &
  TAPS_PID=$!
  pause "$(python3 -c "print(int($SECONDS_LONG) + 1)")"
  stop "$TAPS_PID"
  TAPS_PID=""
  echo "$from $(python3 -c "print($from + int($SECONDS_LONG * 1e9))")" >"$WORK/$name.span"
  # The result's first frame hands the play to the records keeper: a moment to save it.
  pause 2
  stop "$GAME_PID"
  GAME_PID=""
}

say "the default options, then every option on: $(basename "$CHART" .txt), ${SECONDS_LONG} s each"
play_run default
cat >"$XDG_CONFIG_HOME/korundel/settings.ini" <<'INI'
[play]
speed = 1.5
lanes = random
cover_top = 100
cover_bottom = 60
lift = 60
early_late = on
early_late_ms = 0
pacemaker = best
INI
play_run options

# Both plays kept, scored by the taps (the second paced against the first).
python3 - "$XDG_DATA_HOME/korundel/records.sqlite3" <<'PY'
import sqlite3, sys
plays = sqlite3.connect(sys.argv[1]).execute("SELECT score, perfect, good FROM plays ORDER BY id").fetchall()
print("plays kept (score, PERFECT, GOOD):", plays)
PY
for name in default options; do
  python3 - "$HERE" "$WORK/$name.log" $(cat "$WORK/$name.span") "$name" <<'PY'
import statistics, sys
sys.path.insert(0, sys.argv[1])
from process_bench import read_presents, percentile
presents, _ = read_presents(sys.argv[2])
start, end = int(sys.argv[3]), int(sys.argv[4])
returns = [p[1] for p in presents if start <= p[1] < end]
gaps = [(b - a) / 1e6 for a, b in zip(returns, returns[1:])]
print(f"{sys.argv[5]}: {len(gaps)} intervals, median {statistics.median(gaps):.2f} ms "
      f"(p1 {percentile(gaps, 1):.2f} to p99 {percentile(gaps, 99):.2f}), longest {max(gaps):.2f}, "
      f"over 20 ms {sum(g > 20 for g in gaps)}")
PY
done
