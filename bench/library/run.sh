#!/usr/bin/env bash
# The game as a whole process with a large song library, against a game folder of 30 songs, in the
# same run: start-up to the first title frame and peak memory, song select usable after an Enter on
# the title (its preview playing), the files held open there, 300 moves through the list a press
# every three frames (the gaps between frames meanwhile, against the title's own, and how soon the
# preview plays after the last move), and whether the game stays up. Measured from outside by the
# process benchmark's preloaded shim (bench/process/present_log.c), the game itself unchanged.
#
#   bench/library/run.sh BUILD_DIR
#
# Makes, under a fresh folder in /tmp with its own HOME, XDG_DATA_HOME and XDG_CONFIG_HOME, a
# player's song folder of 5,000 songs in 50 packs of 100 (played with korundel --mine) and a game
# folder of 30 songs (korundel FOLDER), both by the same generator: 3 difficulties of NOTES notes,
# a third of the titles 30 Japanese characters, every MP3 a hard link to one 10 s tone made with
# lame. Prints one table (figure, 30-song folder, 5,000-song library, goal) on stdout; progress
# goes to stderr. Needs cc, Xvfb, xdpyinfo, xdotool (and its libXtst), openbox, lame, python3 and
# the demo game folder the build assembles in BUILD_DIR/game (its pictures and font). The sound
# goes to SDL's dummy driver: the preview really decodes its MP3, with no sound server needed.
#
# STARTUP_RUNS (5) starts to the first title frame and SELECT_RUNS (3) runs through song select
# per folder, their medians reported; the environment may set them. KEEP_WORK=1 keeps the work
# folder (the songs, every present log) for a look afterwards.
set -u

HERE=$(cd "$(dirname "$0")" && pwd)
REPO=$(cd "$HERE/../.." && pwd)
BENCH_NAME=library
# shellcheck source=../lib/processes.sh
source "$REPO/bench/lib/processes.sh"
take_build_dir "$@"
DEMO_FOLDER="$BUILD_DIR/game"
HELPER="$HERE/library_bench.py"

SONGS=5000
PACKS=50
SMALL=30
NOTES=300
MOVES=300
STARTUP_RUNS=${STARTUP_RUNS:-5}
SELECT_RUNS=${SELECT_RUNS:-3}
TITLE_SECONDS=3   # on the title before the Enter: the title's own frame gaps

need_tools cc Xvfb xdpyinfo xdotool openbox lame python3
if [ ! -d "$DEMO_FOLDER/img" ]; then
  echo "the library benchmark takes its pictures and font from $DEMO_FOLDER (built with the game)" >&2
  exit 2
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/korundel-library.XXXXXX")
GAME_PID=""
DRIVE_PID=""

cleanup() {
  stop "$SLEEP_PID"
  stop "$DRIVE_PID"
  stop "$GAME_PID"
  stop_bench_display
  if [ -n "${KEEP_WORK:-}" ]; then say "the work folder stays: $WORK"; else rm -rf "$WORK"; fi
}
on_exit cleanup

BENCH_START=$EPOCHREALTIME

# ---- the shim, the X server, the window manager -------------------------------------------------

SHIM="$WORK/present_log.so"
build_present_shim "$SHIM"

# start_xvfb sets XDG_CONFIG_HOME and XDG_DATA_HOME under $WORK; HOME goes there too.
start_bench_display 320 360 1024x768x24
export HOME="$WORK/home"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
unset WAYLAND_DISPLAY
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
start_window_manager || { say "$REASON"; exit 1; }
say "Xvfb and openbox on $DISPLAY; work folder $WORK"

# ---- the songs ----------------------------------------------------------------------------------

say "making a 10 s tone (lame), $SMALL songs and $SONGS songs in $PACKS packs of 3 x $NOTES notes"
python3 "$HELPER" wav "$WORK/tone.wav" 10 && lame --quiet "$WORK/tone.wav" "$WORK/tone.mp3" || exit 1
rm -f "$WORK/tone.wav"
SMALL_FOLDER="$WORK/small"
python3 "$HELPER" songs "$SMALL_FOLDER" "$WORK/tone.mp3" "$SMALL" 0 "$NOTES" || exit 1
# The game folder shares the demo's pictures, metronome and font, as the player's folder does.
for shared in img sound wlcmaru20044u.ttf; do
  ln -s "$(realpath "$DEMO_FOLDER/$shared")" "$SMALL_FOLDER/$shared"
done
LIBRARY="$XDG_DATA_HOME/korundel"
t0=$EPOCHREALTIME
python3 "$HELPER" songs "$LIBRARY" "$WORK/tone.mp3" "$SONGS" "$PACKS" "$NOTES" || exit 1
# The demo songs count as copied already: the library holds only its own songs.
touch "$LIBRARY/.demo-songs-copied"
say "library made in $(python3 -c "print(f'{$EPOCHREALTIME - $t0:.1f}')") s: $(du -sh "$LIBRARY/txt" | cut -f1) of charts"

# run_game NAME LOG ARG...: the game (from a folder of its own) with the shim logging to LOG and
# the music's starts logged; sets GAME_PID.
run_game() {
  local log=$1
  shift
  (cd "$WORK" && KORUNDEL_PRESENT_LOG="$log" KORUNDEL_PRESENT_PLAYS=1 \
    exec python3 "$HELPER" launch "$WORK/exec.ns" "$SHIM" "$GAME_BIN" "$@") >>"$WORK/game.log" 2>&1 &
  GAME_PID=$!
}

# ---- start-up: exec to the first title frame ----------------------------------------------------

# startup_runs NAME ARG...: STARTUP_RUNS starts (after one thrown away) to the first title frame;
# writes "<seconds> <VmHWM kB>" a run to $WORK/startup-NAME.txt.
startup_runs() {
  local name=$1 run result
  shift
  : >"$WORK/startup-$name.txt"
  for ((run = 0; run <= STARTUP_RUNS; run++)); do
    rm -f "$WORK/exec.ns" "$WORK/startup.log"
    KORUNDEL_EXIT_AFTER_FIRST_DRAW=1 run_game "$WORK/startup.log" "$@"
    wait_exit "$GAME_PID" 120
    GAME_PID=""
    result=$(python3 "$REPO/bench/process/process_bench.py" startup "$WORK/exec.ns" "$WORK/startup.log") || {
      say "start-up run $run of the $name never showed the title; the game said:"
      tail -5 "$WORK/game.log" >&2
      exit 1
    }
    say "start-up, $name, run $run$([ "$run" = 0 ] && echo ' (thrown away)'): $result (s, VmHWM kB)"
    [ "$run" = 0 ] || echo "$result" >>"$WORK/startup-$name.txt"
  done
}

startup_runs small "$SMALL_FOLDER"
startup_runs library --mine
median_of() { sort -g | sed -n "$((($(wc -l <"$1") + 1) / 2))p"; }
STARTUP_SMALL=$(cut -d' ' -f1 "$WORK/startup-small.txt" | median_of "$WORK/startup-small.txt")
STARTUP_LIBRARY=$(cut -d' ' -f1 "$WORK/startup-library.txt" | median_of "$WORK/startup-library.txt")
PEAK_SMALL=$(cut -d' ' -f2 "$WORK/startup-small.txt" | sort -g | tail -1)
PEAK_LIBRARY=$(cut -d' ' -f2 "$WORK/startup-library.txt" | sort -g | tail -1)

# ---- song select: Enter, the preview, 300 moves -------------------------------------------------

# select_runs NAME PATTERN ARG...: SELECT_RUNS runs of the title for TITLE_SECONDS, Enter, and
# MOVES presses; each run's figures in $WORK/select-NAME-RUN.txt.
select_runs() {
  local name=$1 pattern=$2 run log i win alive
  shift 2
  for ((run = 1; run <= SELECT_RUNS; run++)); do
    log="$WORK/select-$name-$run.log"
    run_game "$log" "$@"
    for ((i = 0; i < 2400; i++)); do  # up to two minutes to the title
      awk '$1 == "P" && $4 > 0 { found = 1; exit } END { exit !found }' "$log" 2>/dev/null && break
      kill -0 "$GAME_PID" 2>/dev/null || break
      sleep 0.05
    done
    win=$(x xdotool search --onlyvisible --pid "$GAME_PID" 2>/dev/null | head -n 1)
    if [ -z "$win" ] || ! focus "$win"; then
      say "select, $name, run $run: the game showed no title window it could focus; it said:"
      tail -5 "$WORK/game.log" >&2
      exit 1
    fi
    pause "$TITLE_SECONDS"
    python3 "$HELPER" drive "$GAME_PID" "$WORK/drive-$name-$run.txt" "$MOVES" "$pattern" &
    DRIVE_PID=$!
    wait "$DRIVE_PID" || { say "select, $name, run $run: the keys could not be sent"; exit 1; }
    DRIVE_PID=""
    alive=0
    kill -0 "$GAME_PID" 2>/dev/null && alive=1
    stop "$GAME_PID"
    GAME_PID=""
    if [ "$alive" = 0 ]; then
      say "select, $name, run $run: the game ended on song select; it said:"
      tail -5 "$WORK/game.log" >&2
    fi
    python3 "$HELPER" figures "$log" "$WORK/drive-$name-$run.txt" >"$WORK/select-$name-$run.txt" || exit 1
    echo "alive=$alive" >>"$WORK/select-$name-$run.txt"
    say "select, $name, run $run (load average $(cut -d' ' -f1 /proc/loadavg)): $(tr '\n' ' ' <"$WORK/select-$name-$run.txt")"
  done
}

select_runs small zigzag "$SMALL_FOLDER"
select_runs library down --mine

med() { python3 "$HELPER" median "$WORK"/select-"$1"-*.txt "$2"; }
most() { cat "$WORK"/select-"$1"-*.txt | sed -n "s/^$2=//p" | sort -g | tail -1; }
runs_up() { cat "$WORK"/select-"$1"-*.txt | grep -c '^alive=1$'; }

# ---- the table ----------------------------------------------------------------------------------

mb() { python3 -c "print(f'{$1 / 1024:.1f}')"; }
row() { printf '%-66s %-24s %-24s %s\n' "$1" "$2" "$3" "$4"; }
both() {  # both FIGURE FORMAT: the figure's median for each folder
  printf -v SMALL_VALUE "$2" "$(med small "$1")"
  printf -v LIBRARY_VALUE "$2" "$(med library "$1")"
}
{
  row "figure" "30-song folder" "$SONGS-song library" "goal"
  row "start-up, exec to first title frame (median of $STARTUP_RUNS)" "$STARTUP_SMALL s" \
    "$STARTUP_LIBRARY s" "within 1.2 x the 30-song folder"
  row "  the library over the folder" "" \
    "$(python3 -c "print(f'{$STARTUP_LIBRARY / $STARTUP_SMALL:.2f}')") x" "< 1.2 x"
  row "peak memory at the first title frame (max of $STARTUP_RUNS)" "$(mb "$PEAK_SMALL") MB" \
    "$(mb "$PEAK_LIBRARY") MB" "< 200 MB"
  row "peak memory after $MOVES moves on song select (max of $SELECT_RUNS)" \
    "$(mb "$(most small vmhwm_kb)") MB" "$(mb "$(most library vmhwm_kb)") MB" "< 200 MB"
  both select_usable_ms "%s ms"
  row "song select usable: Enter to a frame with the preview playing" "$SMALL_VALUE" "$LIBRARY_VALUE" "< 1000 ms"
  row "open files on song select / after $MOVES moves (max of $SELECT_RUNS)" \
    "$(most small fds_select) / $(most small fds_after_moves)" \
    "$(most library fds_select) / $(most library fds_after_moves)" "< 100"
  row "title: present interval p50 / p99 / max" \
    "$(med small title_p50) / $(med small title_p99) / $(med small title_max) ms" \
    "$(med library title_p50) / $(med library title_p99) / $(med library title_max) ms" "-"
  row "$MOVES moves, a press every 3 frames: interval p50 / p99 / max" \
    "$(med small moves_p50) / $(med small moves_p99) / $(med small moves_max) ms" \
    "$(med library moves_p50) / $(med library moves_p99) / $(med library moves_max) ms" "as the title's"
  both moves_seen "%s"
  row "  moves the game made of the $MOVES pressed (a preview started each)" "$SMALL_VALUE" "$LIBRARY_VALUE" "$MOVES"
  both last_move_to_preview_ms "%s ms"
  row "last move to its preview's start" "$SMALL_VALUE" "$LIBRARY_VALUE" "< 150 ms"
  row "  the game's CPU over the moves (median; % of one core)" "$(med small cpu_moves) %" \
    "$(med library cpu_moves) %" "-"
  row "  the latest a key press went down after it was due (max)" "$(most small press_late_max) ms" \
    "$(most library press_late_max) ms" "-"
  row "game still up at the end of each run" "$(runs_up small) of $SELECT_RUNS" \
    "$(runs_up library) of $SELECT_RUNS" "all"
}

say "done in $(python3 -c "print(f'{$EPOCHREALTIME - $BENCH_START:.0f}')") s"
