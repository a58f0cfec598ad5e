#!/usr/bin/env bash
# Whole plays in the game's real window with every lane key tapped in the frame that makes it
# PERFECT: the result screen must read what the chart tool's autoplay scores for the song's real
# length. The play's timeline counts frames, so a play timed frame by frame must score exactly
# that; only the song's sound, which ends the play, runs on the clock.
#
#   run_play_tests.sh <path-to-korundel> <path-to-korundel-chart> <path-to-game-folder>
#
# A preloaded shim (play_log.c) tells the driver (play_driver.py) which frame the game is in, in
# which frame it took each key and which texts it drew, and holds the game between two frames
# while the driver sends a tap with XTest, so that the tap lands in its frame even while the game
# catches up on late frames. All on a private Xvfb. Each case prints "ok - name" or
# "not ok - name: reason" and what the driver saw as "#" lines; the last line counts them. The demo
# song plays through: about two and a half minutes.
#
# KORUNDEL_PLAY_ONLY=TEXT runs only the cases whose names contain TEXT.
set -u

HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../lib/report.sh"
source "$HERE/../lib/display.sh"
source "$HERE/../lib/game.sh"

read_game_tool_args "$@"
SLOW=$(slowness "$GAME_BIN")
require_tools "play tests" Xvfb xdpyinfo xdotool xev import cc pkg-config python3 mpg123 lame openbox
open_work play

# Another client's window, for the focus to go away to; stopped with everything else.
AWAY_PID=""
trap 'stop_background AWAY_PID; close_work' EXIT

# ---- the shim and the game ----------------------------------------------------------------------

SHIM="$WORK/play_log.so"
if ! build_shim "$HERE/play_log.c" "$SHIM" "$WORK/shim.log"; then
  not_ok "build the frame log shim" "$(head -n 3 "$WORK/shim.log")"
  finish
fi
PRELOAD=$(preload_with_shim "$GAME_BIN" "$SHIM")

NOTES=""      # what the driver saw, printed under the case's line

# start_logged_game: the game with the shim. Its logs are there from the start, for the driver
# to follow, and the gate is open: the largest 64-bit frame number, little-endian.
start_logged_game() {
  : >"$CASE_DIR/frames.log" && : >"$CASE_DIR/texts.log" &&
    printf '\377\377\377\377\377\377\377\177' >"$CASE_DIR/gate" || return 1
  launch_game KORUNDEL_FRAME_LOG="$CASE_DIR/frames.log" KORUNDEL_TEXT_LOG="$CASE_DIR/texts.log" \
    KORUNDEL_FRAME_GATE="$CASE_DIR/gate" LD_PRELOAD="$PRELOAD"
}

# The length of an MP3 in seconds: the samples mpg123 decodes (gapless, like the game) at 44.1 kHz.
song_seconds() {
  local bytes
  bytes=$(timeout 60 mpg123 -q -s -m -r 44100 "$1" 2>/dev/null | wc -c)
  [ "$bytes" -gt 0 ] || return 1
  python3 -c "print($bytes / 88200)"
}

# The length of a WAV or FLAC file in seconds: its frames over its rate, as its header says.
sound_seconds() {
  python3 - "$1" <<'PY'
import sys, wave
path = sys.argv[1]
if path.endswith(".wav"):
    with wave.open(path) as w:
        print(w.getnframes() / w.getframerate())
else:  # FLAC: STREAMINFO, the first metadata block, holds the rate and the frames
    info = open(path, "rb").read(42)[8:]
    assert open(path, "rb").read(4) == b"fLaC"
    rate = int.from_bytes(info[10:13], "big") >> 4
    frames = int.from_bytes(info[13:18], "big") & ((1 << 36) - 1)
    print(frames / rate)
PY
}

# Plays with the driver, its options after the logs, the window and autoplay's numbers in
# $CASE_DIR/autoplay.json; sets REASON and NOTES. $1: the most seconds the play may take.
drive() {
  local limit=$(($1 * SLOW + 60)) code
  shift
  timeout "$limit" python3 "$HERE/play_driver.py" --frame-log "$CASE_DIR/frames.log" \
    --text-log "$CASE_DIR/texts.log" --gate "$CASE_DIR/gate" --window "$GAME_WIN" \
    --autoplay "$CASE_DIR/autoplay.json" --slow "$SLOW" "$@" >"$CASE_DIR/driver.out" 2>&1
  code=$?
  NOTES=$(grep '^#' "$CASE_DIR/driver.out")
  [ "$code" = 0 ] && return 0
  REASON=$(sed -n 's/^FAIL: //p' "$CASE_DIR/driver.out")
  [ "$code" = 124 ] && REASON="the driver was still playing after $limit s"
  [ -n "$REASON" ] || REASON="the driver ended with exit code $code: $(grep -v '^#' "$CASE_DIR/driver.out" | tail -n 3)"
  return 1
}

# play_extreme_perfectly NAME SECONDS INDEX TITLE LEVEL: the song txt/NAME.txt of the case's game
# folder, its sound SECONDS long, at Extreme with every key timed for PERFECT; the result must
# read what autoplay scores.
play_extreme_perfectly() {
  (cd "$CASE_DIR/game" && "$CHART_BIN" autoplay "txt/$1.txt" extreme --length "$2") >"$CASE_DIR/autoplay.json" ||
    { REASON="autoplay of txt/$1.txt failed"; return 1; }
  start_logged_game
  wait_for_window && focus "$GAME_WIN" || return 1
  drive "${2%.*}" --song-index "$3" --difficulty extreme --title "$4" --level "$5"
}

# ---- cases --------------------------------------------------------------------------------------

# The demo's "Circuit Drive" at Extreme: its last notes come a few seconds before its sound ends,
# so a song that ends early loses them.
case_demo_perfect_play() {
  local game="$CASE_DIR/game" found index name level length
  found=$("$CHART_BIN" list "$game" | python3 -c '
import json, sys
for song in json.load(sys.stdin):
    if song["title"] == "Circuit Drive":
        print(song["index"], song["base_name"], song["levels"][2])' 2>/dev/null)
  read -r index name level <<<"$found"
  [ -n "${level:-}" ] || { REASON="no song titled Circuit Drive in the demo game folder"; return 1; }
  length=$(song_seconds "$game/music/$name.mp3") || { REASON="mpg123 decoded nothing of music/$name.mp3"; return 1; }
  play_extreme_perfectly "$name" "$length" "$index" "Circuit Drive" "$level"
}

# A 24 s song of one tone. Its chart (music delay 1567 ms, so a note's time is the moment it is
# tapped in the song) has taps every quarter second to 7.5 s, three notes at 10.2, 10.25 and
# 10.3 s, and taps every quarter second from 12 s to 22 s, 2 s before the sound ends. At play
# frame ABSENCE_FRAME the three notes have spawned (frames 613 to 619) and fall; the last tap
# before is in frame 545, the next in frame 707: time for the game to settle after the return.
ABSENCE_FRAME=625
make_absence_folder() {
  local game="$CASE_DIR/game"
  rm -rf "$game/txt" "$game/music"
  mkdir -p "$game/txt" "$game/music" || return 1
  python3 - "$game/txt/absence.txt" "$CASE_DIR/tone.wav" <<'PY' || return 1
import math, struct, sys, wave
times = [1 + 0.25 * i for i in range(27)] + [10.2, 10.25, 10.3] + [12 + 0.25 * i for i in range(41)]
notes = "".join(f"{t:.3f},{i % 9 + 1}\n" for i, t in enumerate(times))
with open(sys.argv[1], "w", newline="\n") as f:
    f.write("Absence Test\n1 2 3\n1567\nBASIC\n1.000,1\nADVANCED\n1.000,2\nEXTREME\n" + notes)
rate = 44100
with wave.open(sys.argv[2], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate)
    w.writeframes(b"".join(struct.pack("<h", int(6000 * math.sin(2 * math.pi * 330 * i / rate)))
                           for i in range(rate * 24)))
PY
  lame --quiet -b 64 "$CASE_DIR/tone.wav" "$game/music/absence.mp3"
}

case_absence() {
  make_absence_folder || { REASON="could not make the test song"; return 1; }
  local game="$CASE_DIR/game" length away_name away_win="" i
  length=$(song_seconds "$game/music/absence.mp3") || { REASON="mpg123 decoded nothing of the test song"; return 1; }
  (cd "$game" && "$CHART_BIN" autoplay txt/absence.txt extreme --length "$length") >"$CASE_DIR/autoplay.json" ||
    { REASON="autoplay of txt/absence.txt failed"; return 1; }
  # Another client's window to give the focus to, in the corner, clear of the centred game window.
  away_name="korundel-away-$$"
  xev -geometry 120x80+0+0 -name "$away_name" >/dev/null 2>&1 &
  AWAY_PID=$!
  for ((i = 0; i < 100; i++)); do
    away_win=$(x xdotool search --onlyvisible --name "^$away_name\$" 2>/dev/null | head -n 1)
    [ -n "$away_win" ] && break
    sleep 0.05
  done
  [ -n "$away_win" ] || { REASON="xev opened no window to go away to"; return 1; }
  start_logged_game
  wait_for_window && focus "$GAME_WIN" || return 1
  drive "$((${length%.*} + 6))" --song-index 0 --difficulty extreme --title "Absence Test" --level 3 \
    --away-at "$ABSENCE_FRAME" --away-window "$away_win" --away-seconds 6 --shots "$CASE_DIR"
}

# F11 four times in a play, under a window manager: a second of fullscreen in a run of taps, and
# another while three notes fall. Every tap is still taken in its frame, so the result is
# autoplay's; the game took each switch (the driver counts the window's new sizes).
case_fullscreen_in_play() {
  make_absence_folder || { REASON="could not make the test song"; return 1; }
  local game="$CASE_DIR/game" length
  length=$(song_seconds "$game/music/absence.mp3") || { REASON="mpg123 decoded nothing of the test song"; return 1; }
  (cd "$game" && "$CHART_BIN" autoplay txt/absence.txt extreme --length "$length") >"$CASE_DIR/autoplay.json" ||
    { REASON="autoplay of txt/absence.txt failed"; return 1; }
  start_window_manager || return 1
  start_logged_game
  wait_for_window && focus "$GAME_WIN" || return 1
  # A sanitizer build scales a fullscreen frame in some 20 ms: its frames fall behind the song,
  # which then ends a few frames early. The taps are still timed to the frames.
  local length_check=()
  [ "$SLOW" = 1 ] || length_check=(--no-length-check)
  drive "${length%.*}" --song-index 0 --difficulty extreme --title "Absence Test" --level 3 \
    --fullscreen-at 300 360 600 660 "${length_check[@]}"
}

# Lane 1 bound to A on the options screen, the game ended, and started again: the settings file
# keeps A, and the play takes A in lane 1 (and shows the PERFECT mark of its one Basic note).
case_rebound_lane() {
  make_absence_folder || { REASON="could not make the test song"; return 1; }
  local game="$CASE_DIR/game" length settings="$XDG_CONFIG_HOME/korundel/settings.ini" i
  # The driver needs autoplay's numbers to start with, also for the rebinding.
  length=$(song_seconds "$game/music/absence.mp3") || { REASON="mpg123 decoded nothing of the test song"; return 1; }
  (cd "$game" && "$CHART_BIN" autoplay txt/absence.txt basic --length "$length") >"$CASE_DIR/autoplay.json" ||
    { REASON="autoplay of txt/absence.txt failed"; return 1; }
  start_logged_game
  wait_for_window && focus "$GAME_WIN" || return 1
  drive 30 --rebind 1 a 4 --title "Absence Test" --level 1 || return 1
  for ((i = 0; i < 100; i++)); do
    game_running || break
    sleep 0.1
  done
  game_running && { REASON="the game did not end with Esc"; return 1; }
  stop_game
  grep -qx 'lane1 = A, pad L2, button 1' "$settings" 2>/dev/null ||
    { REASON="the settings file has no 'lane1 = A, pad L2, button 1': $(grep lane1 "$settings" 2>&1)"; return 1; }
  start_logged_game
  wait_for_window && focus "$GAME_WIN" || return 1
  drive "${length%.*}" --song-index 0 --difficulty basic --title "Absence Test" --level 1 \
    --lane-key 1 a 4 --perfect-shot 1 "$game/img/little/perfect.png"
}

# The absence song at 3x with a top cover of 150 px, set in the settings file: every key timed for
# PERFECT scores what autoplay scores at that speed, and song select showed the speed and the
# 314 ms a note is seen.
case_speed_and_cover() {
  make_absence_folder || { REASON="could not make the test song"; return 1; }
  local game="$CASE_DIR/game" length
  mkdir -p "$XDG_CONFIG_HOME/korundel" &&
    printf '[play]\nspeed = 3\ncover_top = 150\n' >"$XDG_CONFIG_HOME/korundel/settings.ini" || return 1
  length=$(song_seconds "$game/music/absence.mp3") || { REASON="mpg123 decoded nothing of the test song"; return 1; }
  (cd "$game" && "$CHART_BIN" autoplay txt/absence.txt extreme --length "$length" --speed 3) >"$CASE_DIR/autoplay.json" ||
    { REASON="autoplay of txt/absence.txt failed"; return 1; }
  start_logged_game
  wait_for_window && focus "$GAME_WIN" || return 1
  drive "${length%.*}" --song-index 0 --difficulty extreme --title "Absence Test" --level 3 || return 1
  text_shown 340 399 "SPEED 3x  314 ms" || { REASON="song select never showed SPEED 3x  314 ms"; return 1; }
}

# A two-second song of one tone with three notes, in a game folder of its own.
make_short_folder() {
  local game="$CASE_DIR/game"
  rm -rf "$game/txt" "$game/music"
  mkdir -p "$game/txt" "$game/music" || return 1
  printf 'Short Test\n1 2 3\n0\nBASIC\n0.500,1\n0.750,5\n1.000,9\nADVANCED\n1.000,2\nEXTREME\n1.000,3\n' \
    >"$game/txt/short.txt"
  python3 - "$CASE_DIR/tone.wav" <<'PY' || return 1
import math, struct, sys, wave
rate = 44100
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate)
    w.writeframes(b"".join(struct.pack("<h", int(6000 * math.sin(2 * math.pi * 440 * i / rate)))
                           for i in range(rate * 2)))
PY
  lame --quiet -b 64 "$CASE_DIR/tone.wav" "$game/music/short.mp3"
}

# Whether the game's text log shows text at (x, y) starting with TEXT.
text_shown() { grep -q "^T [0-9]* $1 $2 $3" "$CASE_DIR/texts.log"; }

# A play played to its result, and the game killed (SIGKILL) a second after the result showed:
# the records file holds the play and passes SQLite's integrity check, and song select shows its
# best after a restart.
case_records_survive_a_kill() {
  make_short_folder || { REASON="could not make the test song"; return 1; }
  local records="$XDG_DATA_HOME/korundel/records.sqlite3" plays
  start_logged_game
  wait_for_window && focus "$GAME_WIN" || return 1
  wait_until 30 0.1 "before the title showed" grep -q '^P ' "$CASE_DIR/frames.log" || return 1
  sleep 1
  press Return
  wait_until 30 0.1 "before song select showed" text_shown 342 224 "Short Test" || return 1
  press Return
  wait_until 60 0.1 "before the result showed" text_shown 430 96 BEST || return 1
  sleep 1
  kill -9 "$GAME_PID"
  wait "$GAME_PID" 2>/dev/null
  GAME_PID=""
  plays=$("$CHART_BIN" records --plays --records "$records" 2>&1 |
    python3 -c 'import json, sys; print(len(json.load(sys.stdin)))' 2>&1)
  [ "$plays" = 1 ] || { REASON="the records hold $plays plays after the kill, not 1"; return 1; }
  local check
  check=$(python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("PRAGMA integrity_check").fetchone()[0])' \
    "$records" 2>&1)
  [ "$check" = ok ] || { REASON="integrity_check says: $check"; return 1; }
  : >"$CASE_DIR/texts.log"
  start_logged_game
  wait_for_window && focus "$GAME_WIN" || return 1
  wait_until 30 0.1 "before the title showed" grep -q '^P ' "$CASE_DIR/frames.log" || return 1
  sleep 1
  press Return
  wait_until 30 0.1 "before song select showed the best" text_shown 30 394 "BEST 0" || return 1
  quit_game 10
}

# An added song played with every key timed for PERFECT: $1 the file `korundel-chart add` adds
# to a game folder of no other song, $2 its sound's extension there. The result must read what
# autoplay scores for the sound's real length.
play_added_song() {
  local game="$CASE_DIR/game" found index name level length
  rm -rf "$game/txt" "$game/music"
  mkdir -p "$game/txt" "$game/music" || return 1
  "$CHART_BIN" add "$1" --into "$game" >"$CASE_DIR/add.out" 2>&1 ||
    { REASON="add failed: $(tail -n 2 "$CASE_DIR/add.out")"; return 1; }
  found=$("$CHART_BIN" list "$game" | python3 -c '
import json, sys
song = json.load(sys.stdin)[0]
print(song["index"], song["base_name"], song["levels"][2], song["title"], sep="\t")' 2>/dev/null)
  IFS=$'\t' read -r index name level title <<<"$found"
  [ -f "$game/music/$name.$2" ] || { REASON="add wrote no music/$name.$2"; return 1; }
  length=$(sound_seconds "$game/music/$name.$2") || { REASON="no length of music/$name.$2"; return 1; }
  play_extreme_perfectly "$name" "$length" "$index" "$title" "$level"
}

# Eight seconds of a melody of decaying tones, a note each half second from the first second.
case_added_wav() {
  python3 - "$CASE_DIR/Eight Seconds.wav" <<'PY' || return 1
import math, struct, sys, wave
rate = 44100
samples = []
for i in range(rate * 8):
    t = i / rate
    beat, into = divmod(t - 1, 0.5)
    pitch = 440 * 2 ** ((int(beat) * 5 % 12) / 12)
    samples.append(int(12000 * math.sin(2 * math.pi * pitch * into) * math.exp(-8 * into)) if t >= 1 else 0)
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate)
    w.writeframes(struct.pack("<%dh" % len(samples), *samples))
PY
  play_added_song "$CASE_DIR/Eight Seconds.wav" wav
}

# A MIDI file of one track: a note each half second for six seconds, rising and falling.
case_added_midi() {
  python3 - "$CASE_DIR/tune.mid" <<'PY' || return 1
import struct, sys
events = b"\x00\xff\x51\x03\x07\xa1\x20"  # 120 beats a minute, 480 ticks a beat
for n in range(12):
    pitch = 60 + (0, 2, 4, 5, 7, 9, 11, 12, 11, 9, 7, 5)[n]
    events += b"\x00" + bytes([0x90, pitch, 100]) + b"\x83\x60" + bytes([0x80, pitch, 0])
events += b"\x00\xff\x2f\x00"
with open(sys.argv[1], "wb") as f:
    f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(events)) + events)
PY
  play_added_song "$CASE_DIR/tune.mid" flac
}

# ---- running ------------------------------------------------------------------------------------

# run_play_case NAME FUNCTION: FUNCTION run in a case folder of its own, without a settings file
# as on a first start, and its line with what the driver saw under it.
run_play_case() {
  local name=$1 fn=$2
  [[ "$name" == *"${KORUNDEL_PLAY_ONLY:-}"* ]] || return 0
  REASON=""
  NOTES=""
  GAME_WIN=""
  new_case_folder
  export XDG_CONFIG_HOME="$CASE_DIR/config"
  export XDG_DATA_HOME="$CASE_DIR/data"
  if "$fn"; then
    ok "$name"
    [ -z "$NOTES" ] || printf '%s\n' "$NOTES"
  else
    not_ok "$name" "${REASON:-failed}"
    [ -z "$NOTES" ] || printf '%s\n' "$NOTES"
    quote_game_output tail 5
    # The logs and screenshots outlive the run, to be looked at.
    local kept
    if kept=$(mktemp -d "${TMPDIR:-/tmp}/korundel-play-failed.XXXXXX"); then
      cp "$CASE_DIR"/*.log "$CASE_DIR"/*.json "$CASE_DIR"/*.ppm "$CASE_DIR/driver.out" "$kept/" 2>/dev/null
      echo "#   logs kept in $kept"
    fi
  fi
  stop_game
  stop_background AWAY_PID
  stop_window_manager
  rm -rf "$CASE_DIR"
}

# A private server from :310 up (the soak takes :260 to :299).
start_test_display 310 360

run_play_case "a demo chart played with every key timed for PERFECT scores what autoplay scores at the song's real length" \
  case_demo_perfect_play
run_play_case "an absence in the middle of a play: the game, its song and its clock stand still" case_absence
run_play_case "F11 four times in a play, under a window manager: every tap in its frame, the result autoplay's" \
  case_fullscreen_in_play
run_play_case "a play at 3x with a top cover, every key timed for PERFECT, scores what autoplay scores at that speed" \
  case_speed_and_cover
run_play_case "lane 1 bound to A on the options screen: kept after a restart, and the play takes A with a PERFECT mark" \
  case_rebound_lane
run_play_case "a song added from a WAV file, its sound the WAV itself, played with every key timed for PERFECT scores what autoplay scores" \
  case_added_wav
run_play_case "a song added from a MIDI file, its sound rendered as FLAC, played with every key timed for PERFECT scores what autoplay scores" \
  case_added_midi
run_play_case "the game killed a second after a play's result showed: the play is in the records, intact, and song select shows it after a restart" \
  case_records_survive_a_kill

finish
