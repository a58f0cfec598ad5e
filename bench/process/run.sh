#!/usr/bin/env bash
# The game as a whole process, measured from outside: start-up time and peak memory with 30 songs,
# frame pacing on the title (idle machine, then with the other core busy) and the CPU it uses
# while idling on the title. The game itself is unchanged: a preloaded shim (present_log.c) only
# logs the time of every present.
#
#   bench/process/run.sh BUILD_DIR
#
# Prints one table (figure, value, target) on stdout; progress goes to stderr. Takes about
# two and a half minutes. Needs cc, Xvfb, xdpyinfo, lame, mpg123, python3 and taskset.
#
# "Other core busy" runs the game on CPU 0 beside a busy loop on CPU 1. Frame lateness counts from
# the moment the game calls SDL_RenderPresent. The "16 ms sleep" rows show how late this machine
# wakes a plain sleeping thread under the same conditions just before: a floor no pacing beats.
set -u

if [ $# -ne 1 ] || [ ! -x "$1/korundel" ]; then
  echo "usage: $0 BUILD_DIR   (the folder holding the built korundel)" >&2
  exit 2
fi
GAME_BIN=$(realpath "$1/korundel")
HERE=$(cd "$(dirname "$0")" && pwd)
REPO=$(cd "$HERE/../.." && pwd)
HELPER="$HERE/process_bench.py"
FONT=/usr/share/fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf

SONGS=30
NOTES=600
SONG_SECONDS=180
STARTUP_RUNS=5
PACING_SECONDS=60
CPU_SECONDS=10
JITTER_SECONDS=8

for tool in cc Xvfb xdpyinfo lame mpg123 python3 taskset; do
  if ! command -v "$tool" >/dev/null; then
    echo "the process benchmark needs $tool" >&2
    exit 2
  fi
done
if [ ! -r "$FONT" ]; then
  echo "the process benchmark needs $FONT (fonts-motoya-l-maruberi)" >&2
  exit 2
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/korundel-process.XXXXXX")
XVFB_PID=""
GAME_PID=""
BUSY_PID=""
SLEEP_PID=""

stop() {  # stop PID: TERM, then KILL after two seconds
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

cleanup() {
  stop "$SLEEP_PID"
  stop "$GAME_PID"
  stop "$BUSY_PID"
  stop "$XVFB_PID"
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A sleep that a signal to this script cuts short (a foreground sleep would hold up the trap).
pause() {
  sleep "$1" &
  SLEEP_PID=$!
  wait "$SLEEP_PID"
  SLEEP_PID=""
}

say() { echo "process bench: $*" >&2; }
now() { echo "$EPOCHREALTIME"; }
seconds_between() { python3 -c "print(f'{$2 - $1:.3f}')"; }
load_average() { cut -d' ' -f1 /proc/loadavg; }

BENCH_START=$(now)

# ---- the shim and the X server ------------------------------------------------------------------

SHIM="$WORK/present_log.so"
cc -O2 -shared -fPIC -o "$SHIM" "$HERE/present_log.c" -ldl || exit 1

# A private server from :170 up (the window tests use :90 to :159).
source "$REPO/tests/xvfb.sh"
start_xvfb 170 240 || { echo "no free X display for Xvfb" >&2; exit 1; }
say "Xvfb on $DISPLAY"

# ---- a game folder with 30 three-minute songs ---------------------------------------------------

FOLDER="$WORK/game"
mkdir -p "$FOLDER/music" "$FOLDER/img"
say "making a ${SONG_SECONDS} s test song (python3, lame) and $SONGS songs of 3 x $NOTES notes"
python3 "$HELPER" wav "$WORK/song.wav" "$SONG_SECONDS" || exit 1
lame --quiet "$WORK/song.wav" "$WORK/song.mp3" || exit 1
rm -f "$WORK/song.wav"
for ((i = 1; i <= SONGS; i++)); do
  cp "$WORK/song.mp3" "$FOLDER/music/$(printf 'song%02d.mp3' "$i")"
done
python3 "$HELPER" charts "$FOLDER/txt" "$SONGS" "$NOTES" || exit 1
cp -r "$REPO/game/img/big" "$REPO/game/img/little" "$FOLDER/img/"
cp "$FONT" "$FOLDER/wlcmaru20044u.ttf"
# The same songs with titles of 30 kana and kanji each: fitting them takes some 40 sizes a title.
JAPANESE_FOLDER="$WORK/game-japanese"
cp -al "$FOLDER" "$JAPANESE_FOLDER" && rm -r "$JAPANESE_FOLDER/txt" || exit 1
python3 "$HELPER" charts "$JAPANESE_FOLDER/txt" "$SONGS" "$NOTES" japanese || exit 1

# ---- start-up: exec to the first title frame ----------------------------------------------------

# wait_exit PID SECONDS: waits for PID to end by itself, killing it after SECONDS.
wait_exit() {
  local pid=$1 limit=$2 i
  for ((i = 0; i < limit * 20; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  stop "$pid"
}

# startup_runs FOLDER: STARTUP_RUNS starts (after one thrown away) to the first title frame;
# sets STARTUP_MEDIAN (s) and STARTUP_PEAK (kB, the largest VmHWM).
startup_runs() {
  local folder=$1 run result seconds peak times=() peaks=()
  for ((run = 0; run <= STARTUP_RUNS; run++)); do
    rm -f "$WORK/exec.ns" "$WORK/startup.log"
    (cd "$folder" && KORUNDEL_PRESENT_LOG="$WORK/startup.log" KORUNDEL_EXIT_AFTER_FIRST_DRAW=1 \
      exec python3 "$HELPER" launch "$WORK/exec.ns" "$SHIM" "$GAME_BIN") >>"$WORK/game.log" 2>&1 &
    GAME_PID=$!
    wait_exit "$GAME_PID" 30
    GAME_PID=""
    result=$(python3 "$HELPER" startup "$WORK/exec.ns" "$WORK/startup.log") || {
      say "start-up run $run never showed the title; the game said:"
      tail -5 "$WORK/game.log" >&2
      exit 1
    }
    read -r seconds peak <<<"$result"
    if [ "$run" -eq 0 ]; then
      say "start-up, $(basename "$folder"), throw-away run: ${seconds} s"
    else
      say "start-up, $(basename "$folder"), run $run: ${seconds} s, VmHWM ${peak} kB"
      times+=("$seconds")
      peaks+=("$peak")
    fi
  done
  STARTUP_MEDIAN=$(printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((STARTUP_RUNS + 1) / 2))p")
  STARTUP_PEAK=$(printf '%s\n' "${peaks[@]}" | sort -g | tail -1)
}

startup_runs "$FOLDER"
SHORT_STARTUP=$STARTUP_MEDIAN
PEAK_MAX_KB=$STARTUP_PEAK
startup_runs "$JAPANESE_FOLDER"
JAPANESE_STARTUP=$STARTUP_MEDIAN
[ "$STARTUP_PEAK" -gt "$PEAK_MAX_KB" ] && PEAK_MAX_KB=$STARTUP_PEAK

say "mpg123 -t on the $SONGS songs, one after another"
t0=$(now)
mpg123 -q -t "$FOLDER"/music/song*.mp3 >/dev/null 2>&1
t1=$(now)
MPG123_SECONDS=$(seconds_between "$t0" "$t1")
say "mpg123: ${MPG123_SECONDS} s"

# ---- pacing on the title ------------------------------------------------------------------------

cpu_ticks() {  # utime + stime of PID in clock ticks
  local stat
  stat=$(<"/proc/$1/stat") || return 1
  stat=${stat##*) }
  # shellcheck disable=SC2086
  set -- $stat
  echo $((${12} + ${13}))
}

# pacing_run NAME PIN: PIN "yes" runs the game on CPU 0 and a busy loop on CPU 1.
pacing_run() {
  local name=$1 pin=$2 log="$WORK/present-$1.log" i
  local pinning=()
  if [ "$pin" = yes ]; then
    taskset -c 1 sh -c 'while :; do :; done' &
    BUSY_PID=$!
    pinning=(taskset -c 0)
  fi
  # What the machine alone does to a sleeping thread just now, under the same conditions.
  read -r JITTER_P99 JITTER_MAX <<<"$("${pinning[@]}" python3 "$HELPER" sleep-jitter "$JITTER_SECONDS")"
  echo "$JITTER_P99 $JITTER_MAX" >"$WORK/jitter-$name.txt"
  say "pacing, $name: load average $(load_average); 16 ms sleeps wake late by p99 $JITTER_P99 ms," \
    "max $JITTER_MAX ms; $((PACING_SECONDS + 2)) s on the title"
  (cd "$FOLDER" && KORUNDEL_PRESENT_LOG="$log" LD_PRELOAD="$SHIM" exec "${pinning[@]}" "$GAME_BIN") \
    >>"$WORK/game.log" 2>&1 &
  GAME_PID=$!
  for ((i = 0; i < 600; i++)); do
    awk '$1 == "P" && $4 > 0 { found = 1; exit } END { exit !found }' "$log" 2>/dev/null && break
    kill -0 "$GAME_PID" 2>/dev/null || break
    sleep 0.05
  done
  if ! kill -0 "$GAME_PID" 2>/dev/null; then
    say "the game ended before the title; it said:"
    tail -5 "$WORK/game.log" >&2
    exit 1
  fi
  if [ "$pin" != yes ]; then
    # The title idles: the game's CPU time (and the X server's, which draws what it sends) over
    # CPU_SECONDS, starting a few seconds in.
    pause 5
    local g0 x0 t0 g1 x1 t1 hz
    hz=$(getconf CLK_TCK)
    g0=$(cpu_ticks "$GAME_PID"); x0=$(cpu_ticks "$XVFB_PID"); t0=$(now)
    pause "$CPU_SECONDS"
    g1=$(cpu_ticks "$GAME_PID"); x1=$(cpu_ticks "$XVFB_PID"); t1=$(now)
    GAME_CPU=$(python3 -c "print(f'{100 * ($g1 - $g0) / $hz / ($t1 - $t0):.1f}')")
    XVFB_CPU=$(python3 -c "print(f'{100 * ($x1 - $x0) / $hz / ($t1 - $t0):.1f}')")
    say "CPU on the title: game ${GAME_CPU} %, Xvfb ${XVFB_CPU} %"
    pause $((PACING_SECONDS + 2 - 5 - CPU_SECONDS))
  else
    pause $((PACING_SECONDS + 2))
  fi
  stop "$GAME_PID"
  GAME_PID=""
  stop "$BUSY_PID"
  BUSY_PID=""
  python3 "$HELPER" pacing "$log" "$PACING_SECONDS" >"$WORK/pacing-$name.txt" || exit 1
  say "pacing, $name: $(tr '\n' ' ' <"$WORK/pacing-$name.txt")"
}

pacing_run idle no
pacing_run busy yes

figure() { sed -n "s/^$2=//p" "$WORK/pacing-$1.txt"; }

# ---- the table ----------------------------------------------------------------------------------

STARTUP_LIMIT=$(python3 -c "print(f'{min(0.5, $MPG123_SECONDS / 10):.3f}')")
row() { printf '%-62s %12s   %s\n' "$1" "$2" "$3"; }
{
  row "figure" "value" "target"
  row "start-up, exec to first title frame, short titles (median of $STARTUP_RUNS)" "$SHORT_STARTUP s" \
    "< $STARTUP_LIMIT s (0.5 s, mpg123/10)"
  row "start-up with 30 long Japanese titles (median of $STARTUP_RUNS)" "$JAPANESE_STARTUP s" \
    "< 0.4 s, < 1.2 x the above"
  row "  the same, over short titles" \
    "$(python3 -c "print(f'{$JAPANESE_STARTUP / $SHORT_STARTUP:.2f}')") x" "< 1.2 x"
  row "mpg123 -t, the same $SONGS songs one after another" "$MPG123_SECONDS s" "-"
  row "peak resident memory at first title frame (max of $STARTUP_RUNS)" \
    "$(python3 -c "print(f'{$PEAK_MAX_KB / 1024:.1f}')") MB" "< 250 MB"
  for run in idle busy; do
    if [ "$run" = idle ]; then
      label="idle"; limit=1
    else
      label="other core busy"; limit=2
    fi
    row "frames presented in ${PACING_SECONDS} s, $label" "$(figure "$run" frames)" \
      "$((PACING_SECONDS * 60)) +- 1"
    row "frame lateness p99, $label" "$(figure "$run" late_p99) ms" "< $limit ms"
    row "frame lateness max, $label" "$(figure "$run" late_max) ms" "-"
    row "re-anchored cycles, $label" "$(figure "$run" reanchored)" "0"
    row "16 ms sleep overshoot p99 (machine), $label" "$(cut -d' ' -f1 "$WORK/jitter-$run.txt") ms" "-"
  done
  row "CPU on the title, ${CPU_SECONDS} s (% of one core)" "$GAME_CPU %" "< 5 %"
  row "Xvfb CPU meanwhile (% of one core)" "$XVFB_CPU %" "-"
}

say "done in $(seconds_between "$BENCH_START" "$(now)") s"
