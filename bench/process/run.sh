#!/usr/bin/env bash
# The game as a whole process, measured from outside: start-up time and peak memory with 30 songs
# (with no records file, and with 100,000 plays in it), frame pacing on the title (idle machine, then with the other core busy), the CPU it uses while
# idling on the title, and the gaps between frames over a whole demo song in a play (idle, then
# busy). The game itself is unchanged: a preloaded shim (present_log.c) only logs the time of
# every present.
#
#   bench/process/run.sh BUILD_DIR
#
# Then the title in a 1280 x 960 window (its pacing and CPU) and ten switches to fullscreen and
# back (F11), under openbox. Prints one table (figure, value, target) on stdout; progress goes to
# stderr. Takes about eight minutes. Needs cc, Xvfb, xdpyinfo, xdotool, openbox, lame, mpg123,
# python3, taskset and the demo game folder the build assembles in BUILD_DIR/game.
#
# "Other core busy" runs the game on CPU 0 beside a busy loop on CPU 1. Frame lateness counts from
# the moment the game calls SDL_RenderPresent; the gaps between frames from the moment the X server
# has the picture (SDL_RenderPresent returns, or, drawing without a graphics card, the game's
# update of the window's pixels that follows it). The "16 ms sleep" rows show how late this machine wakes a
# plain sleeping thread under the same conditions, beside the game and at the same time: a floor no
# pacing beats. "Late enough for a gap over 20 ms" counts the sleeps that woke over 3.3 ms late:
# had a frame's sleep woken that late, the gap before its present would be over 20 ms.
#
# PACING_SECONDS (60) sets how long the game idles on the title, idle and busy each.
set -u

HERE=$(cd "$(dirname "$0")" && pwd)
REPO=$(cd "$HERE/../.." && pwd)
BENCH_NAME=process
# shellcheck source=../lib/processes.sh
source "$REPO/bench/lib/processes.sh"
take_build_dir "$@"
DEMO_FOLDER=$(realpath "$1/game")
HELPER="$HERE/process_bench.py"
FONT=/usr/share/fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf

SONGS=30
NOTES=600
SONG_SECONDS=180
STARTUP_RUNS=5
RECORDS=100000
PACING_SECONDS=${PACING_SECONDS:-60}   # on the title, idle and busy each; the environment may set it
CPU_SECONDS=10

need_tools cc Xvfb xdpyinfo xdotool openbox lame mpg123 python3 taskset
if [ ! -d "$DEMO_FOLDER/txt" ]; then
  echo "the process benchmark plays a song of the demo game folder $DEMO_FOLDER (built with the game)" >&2
  exit 2
fi
if [ ! -r "$FONT" ]; then
  echo "the process benchmark needs $FONT (fonts-motoya-l-maruberi)" >&2
  exit 2
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/korundel-process.XXXXXX")
GAME_PID=""
BUSY_PID=""
SLEEPS_PID=""

cleanup() {
  stop "$SLEEP_PID"
  stop "$SLEEPS_PID"
  stop "$GAME_PID"
  stop "$BUSY_PID"
  stop_bench_display
  rm -rf "$WORK"
}
on_exit cleanup

now() { echo "$EPOCHREALTIME"; }
seconds_between() { python3 -c "print(f'{$2 - $1:.3f}')"; }
load_average() { cut -d' ' -f1 /proc/loadavg; }

BENCH_START=$(now)

# ---- the shim and the X server ------------------------------------------------------------------

SHIM="$WORK/present_log.so"
build_present_shim "$SHIM"

# A private server from :170 up (the window tests use :90 to :159), of a common desktop's size.
start_bench_display 170 240 1920x1080x24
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

# startup_runs FOLDER [fresh]: STARTUP_RUNS starts (after one thrown away) to the first title
# frame, with no records file at each start where "fresh"; sets STARTUP_MEDIAN (s) and
# STARTUP_PEAK (kB, the largest VmHWM).
startup_runs() {
  local folder=$1 fresh=${2:-} run result seconds peak times=() peaks=()
  for ((run = 0; run <= STARTUP_RUNS; run++)); do
    rm -f "$WORK/exec.ns" "$WORK/startup.log"
    [ -z "$fresh" ] || rm -rf "$XDG_DATA_HOME/korundel"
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

startup_runs "$FOLDER" fresh
SHORT_STARTUP=$STARTUP_MEDIAN
PEAK_MAX_KB=$STARTUP_PEAK
startup_runs "$JAPANESE_FOLDER"
JAPANESE_STARTUP=$STARTUP_MEDIAN
[ "$STARTUP_PEAK" -gt "$PEAK_MAX_KB" ] && PEAK_MAX_KB=$STARTUP_PEAK

# The records bench's file of 100,000 plays (made by the game's own code, once, in the build
# folder), backed up as the player's records: the game opens, checks and reads it in the
# background, so the title must not wait for it.
BENCH_RECORDS="$BUILD_DIR/records-bench/records.sqlite3"
RECORDS_FILE="$XDG_DATA_HOME/korundel/records.sqlite3"
if [ ! -f "$BENCH_RECORDS" ]; then
  say "making the records bench's file of $RECORDS plays"
  "$BUILD_DIR/records_bench" --benchmark_filter=OpenAndCheck >/dev/null || exit 1
fi
rm -rf "$XDG_DATA_HOME/korundel" && mkdir -p "$XDG_DATA_HOME/korundel" || exit 1
"$BUILD_DIR/korundel-chart" records --backup "$RECORDS_FILE" --records "$BENCH_RECORDS" || exit 1
RECORDS_MB=$(python3 -c "import os; print(f'{os.path.getsize(\"$RECORDS_FILE\") / 1e6:.1f}')")
startup_runs "$FOLDER"
RECORDS_STARTUP=$STARTUP_MEDIAN
rm -rf "$XDG_DATA_HOME/korundel"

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

# start_busy PIN: PIN "yes" starts a busy loop on CPU 1 and sets PINNING to run a command on CPU 0.
start_busy() {
  PINNING=()
  if [ "$1" = yes ]; then
    taskset -c 1 sh -c 'while :; do :; done' &
    BUSY_PID=$!
    PINNING=(taskset -c 0)
  fi
}

# start_sleeps NAME SECONDS: what the machine alone does to a sleeping thread, measured beside the
# game for the whole run and under the same conditions (PINNING): a plain loop of 16 ms sleeps
# logs into $WORK/sleeps-NAME.log.
start_sleeps() {
  "${PINNING[@]}" python3 "$HELPER" sleep-log "$WORK/sleeps-$1.log" "$2" &
  SLEEPS_PID=$!
}

# stop_run: stops the game, the sleeps beside it and the busy loop.
stop_run() {
  stop "$GAME_PID"
  GAME_PID=""
  stop "$SLEEPS_PID"
  SLEEPS_PID=""
  stop "$BUSY_PID"
  BUSY_PID=""
}

# start_game FOLDER LOG: the game in FOLDER (on PINNING), its presents logged to LOG; returns once
# it has drawn the title.
start_game() {
  local folder=$1 log=$2 i
  (cd "$folder" && KORUNDEL_PRESENT_LOG="$log" LD_PRELOAD="$SHIM" exec "${PINNING[@]}" "$GAME_BIN") \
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
}

# pacing_run NAME PIN: PIN "yes" runs the game on CPU 0 and a busy loop on CPU 1.
pacing_run() {
  local name=$1 pin=$2 log="$WORK/present-$1.log"
  start_busy "$pin"
  say "pacing, $name: load average $(load_average); $((PACING_SECONDS + 2)) s on the title"
  start_sleeps "$name" $((PACING_SECONDS + 30))
  start_game "$FOLDER" "$log"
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
  stop_run
  python3 "$HELPER" pacing "$log" "$PACING_SECONDS" "$WORK/sleeps-$name.log" >"$WORK/pacing-$name.txt" || exit 1
  say "pacing, $name: $(tr '\n' ' ' <"$WORK/pacing-$name.txt")"
}

pacing_run idle no
pacing_run busy yes

# ---- a scaled window, and switches to fullscreen and back ---------------------------------------

# The game opens in a 1280 x 960 window, as its settings file says, under a window manager:
# PACING_SECONDS on the title, its CPU meanwhile, then F11 ten times, a second apart.
scaled_run() {
  local log="$WORK/present-scaled.log" win from to g0 t0 g1 t1 hz i
  mkdir -p "$XDG_CONFIG_HOME/korundel"
  printf '[window]\nwidth = 1280\nheight = 960\n' >"$XDG_CONFIG_HOME/korundel/settings.ini"
  start_window_manager || { say "$REASON"; exit 1; }
  PINNING=()
  say "scaled: load average $(load_average); $((PACING_SECONDS + 2)) s on the title in a 1280x960 window, then F11 ten times"
  start_sleeps scaled $((PACING_SECONDS + 40))
  start_game "$FOLDER" "$log"
  win=$(x xdotool search --onlyvisible --pid "$GAME_PID" 2>/dev/null | head -n 1)
  if [ -z "$win" ] || ! focus "$win"; then
    say "scaled: could not give the game window the keyboard focus"
    exit 1
  fi
  pause 5
  hz=$(getconf CLK_TCK)
  g0=$(cpu_ticks "$GAME_PID"); t0=$(now)
  pause "$CPU_SECONDS"
  g1=$(cpu_ticks "$GAME_PID"); t1=$(now)
  SCALED_CPU=$(python3 -c "print(f'{100 * ($g1 - $g0) / $hz / ($t1 - $t0):.1f}')")
  pause $((PACING_SECONDS + 2 - 5 - CPU_SECONDS))
  from=$(python3 "$HELPER" now)
  for ((i = 0; i < 10; i++)); do
    press F11
    pause 1
  done
  to=$(python3 "$HELPER" now)
  stop_run
  stop_window_manager
  rm -f "$XDG_CONFIG_HOME/korundel/settings.ini"
  python3 "$HELPER" pacing "$log" "$PACING_SECONDS" "$WORK/sleeps-scaled.log" >"$WORK/pacing-scaled.txt" || exit 1
  python3 "$HELPER" intervals "$log" "$from" "$to" "$WORK/sleeps-scaled.log" >"$WORK/switches.txt" || exit 1
  say "scaled: CPU ${SCALED_CPU} %; $(tr '\n' ' ' <"$WORK/pacing-scaled.txt"); switches: $(tr '\n' ' ' <"$WORK/switches.txt")"
}

scaled_run

# ---- a whole song in a play ---------------------------------------------------------------------

# The demo's first song (the select screen starts on it) at Basic, every note let go by: the play
# draws and judges as it always does, and ends with the song.
PLAY_CHART=$(find "$DEMO_FOLDER/txt" -maxdepth 1 -name '*.txt' | sort | head -1)
PLAY_MP3="$DEMO_FOLDER/music/$(basename "$PLAY_CHART" .txt).mp3"
PLAY_SECONDS=$(python3 -c "print($(mpg123 -q -s -m -r 44100 "$PLAY_MP3" 2>/dev/null | wc -c) / 88200)")
PLAY_WHOLE_SECONDS=${PLAY_SECONDS%.*}

# play_run NAME PIN: title, Enter, select, Enter, and the song played to its end; the gaps between
# the frames presented from the second Enter for the song's length.
play_run() {
  local name=$1 pin=$2 log="$WORK/play-$1.log" win from to
  cp -a "$DEMO_FOLDER" "$WORK/demo-$name"
  start_busy "$pin"
  say "play, $name: load average $(load_average); $(basename "$PLAY_CHART" .txt), ${PLAY_WHOLE_SECONDS} s"
  start_sleeps "play-$name" $((PLAY_WHOLE_SECONDS + 40))
  start_game "$WORK/demo-$name" "$log"
  win=$(x xdotool search --onlyvisible --pid "$GAME_PID" 2>/dev/null | head -n 1)
  if [ -z "$win" ] || ! focus "$win"; then
    say "play, $name: could not give the game window the keyboard focus"
    exit 1
  fi
  press Return
  pause 1
  from=$(python3 "$HELPER" now)
  press Return
  pause $((PLAY_WHOLE_SECONDS + 2))
  # The window runs on into the result screen, whose first frame saves the play's record.
  to=$(python3 -c "print($from + int(($PLAY_SECONDS + 1.5) * 1e9))")
  stop_run
  # On the title the game draws one picture a frame; the play draws many more.
  if ! awk -v t="$to" '$1 == "P" && $3 >= t - 5e9 && $3 < t && $4 > 1 { found = 1 } END { exit !found }' "$log"; then
    say "play, $name: the game never left the title (were the Enter keys lost?)"
    exit 1
  fi
  python3 "$HELPER" intervals "$log" "$from" "$to" "$WORK/sleeps-play-$name.log" >"$WORK/play-$name.txt" ||
    exit 1
  say "play, $name: $(tr '\n' ' ' <"$WORK/play-$name.txt")"
}

play_run idle no
play_run busy yes

figure() { sed -n "s/^$2=//p" "$WORK/pacing-$1.txt"; }
play_figure() { sed -n "s/^$2=//p" "$WORK/play-$1.txt"; }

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
  row "start-up with $RECORDS plays in the records (median of $STARTUP_RUNS)" "$RECORDS_STARTUP s" \
    "< 1.1 x with no records"
  row "  the same, over no records file" \
    "$(python3 -c "print(f'{$RECORDS_STARTUP / $SHORT_STARTUP:.2f}')") x" "< 1.1 x"
  row "the records file with $RECORDS plays" "$RECORDS_MB MB" "< 300 MB"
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
    row "16 ms sleep beside the game: woke late p99 / max, $label" \
      "$(figure "$run" sleep_late_p99) / $(figure "$run" sleep_late_max) ms" "-"
    row "present interval max, $label" "$(figure "$run" interval_max) ms" "< 16.7 ms + the sleep's max"
    row "present intervals over 20 ms, $label" "$(figure "$run" intervals_over_20ms)" "-"
    row "16 ms sleeps beside it late enough for a gap over 20 ms, $label" \
      "$(figure "$run" sleeps_late_over_20ms)" "-"
  done
  for run in idle busy; do
    if [ "$run" = idle ]; then label="idle"; else label="other core busy"; fi
    row "song played (${PLAY_WHOLE_SECONDS} s): 16 ms sleep beside it, woke late max, $label" \
      "$(play_figure "$run" sleep_late_max) ms" "-"
    row "song played: present interval max, $label" \
      "$(play_figure "$run" interval_max) ms" "< 16.7 ms + the sleep's max"
    row "song played: present intervals over 20 ms, $label" "$(play_figure "$run" intervals_over_20ms)" "-"
    row "song played: 16 ms sleeps beside it late enough for that, $label" \
      "$(play_figure "$run" sleeps_late_over_20ms)" "-"
  done
  row "1280x960 window: frames presented in ${PACING_SECONDS} s" "$(figure scaled frames)" \
    "$((PACING_SECONDS * 60)) +- 1"
  row "1280x960 window: frame lateness p99" "$(figure scaled late_p99) ms" "< 1 ms"
  row "1280x960 window: CPU on the title, ${CPU_SECONDS} s (% of one core)" "$SCALED_CPU %" "-"
  row "F11 ten times: longest present interval" \
    "$(sed -n 's/^interval_max=//p' "$WORK/switches.txt") ms" "< 33.4 ms (one frame late)"
  row "F11 ten times: 16 ms sleeps beside it, woke late max" \
    "$(sed -n 's/^sleep_late_max=//p' "$WORK/switches.txt") ms" "-"
  row "CPU on the title, ${CPU_SECONDS} s (% of one core)" "$GAME_CPU %" "< 5 %"
  row "Xvfb CPU meanwhile (% of one core)" "$XVFB_CPU %" "-"
}

say "done in $(seconds_between "$BENCH_START" "$(now)") s"
