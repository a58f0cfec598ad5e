#!/usr/bin/env bash
# Hostile game folders: the real game in a real window, started in a copy of the demo game folder
# that has been damaged the way a player's folder might be (broken pictures, broken or endless
# sounds, a font that is no font, strange chart files), and driven with xdotool through a whole
# run: title, Enter, song select, Enter, a play, the result, Enter, song select, Esc.
#
#   run_hostile_tests.sh <path-to-korundel> <path-to-game-folder>
#
# At every step the game must still be running and its window must answer (an X ping goes
# through its event loop); Esc must end it with exit code 0; what it writes must hold no
# sanitizer report; its peak resident memory must stay under 400 MB. Each case prints
# "ok - name" or "not ok - name: reason"; the last line counts them.
#
# KORUNDEL_HOSTILE_ONLY=TEXT runs only the cases whose names contain TEXT.
#
# Big inputs that take a while to make (a three-hour MP3, a 20000 x 20000 PNG) are kept in
# $KORUNDEL_HOSTILE_CACHE (default /tmp/korundel-hostile-cache-UID) across runs.
set -u

LIB="$(dirname "$0")/../lib"
source "$LIB/report.sh"
source "$LIB/display.sh"
source "$LIB/game.sh"
source "$LIB/screen.sh"

read_game_args "$@"
SLOW=$(slowness "$GAME_BIN")
FIXTURES=$(realpath "$(dirname "$0")/../fixtures")
require_tools "hostile game folder tests" Xvfb xdpyinfo xdotool xwininfo xprop import convert cc python3 lame mkfifo
open_work hostile
CACHE=${KORUNDEL_HOSTILE_CACHE:-/tmp/korundel-hostile-cache-$(id -u)}
mkdir -p "$CACHE" || { echo "cannot make the cache folder $CACHE" >&2; exit 2; }

# Every look at the game reads its peak resident memory (game.sh), and every wait ends once it
# is over this.
MEMORY_LIMIT_KB=$((400 * 1024))

# ---- the window's answer ------------------------------------------------------------------------

# Whether a window answers: an X ping (_NET_WM_PING) is only sent back once the game's event
# loop has read it, so a game stuck anywhere between two frames leaves it unanswered.
#   ping WINDOW TIMEOUT_MS: exit 0 when answered in time, 1 when not.
PING=""
build_ping() {
  PING="$WORK/ping"
  cc -x c -o "$PING" - -lX11 2>"$WORK/ping.log" <<'EOF'
#include <X11/Xlib.h>
#include <stdlib.h>
#include <sys/select.h>
#include <sys/time.h>

static long now_ms(void) {
  struct timeval t;
  gettimeofday(&t, NULL);
  return t.tv_sec * 1000L + t.tv_usec / 1000;
}

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  Display* display = XOpenDisplay(NULL);
  if (!display) return 3;
  Window window = (Window)strtoul(argv[1], NULL, 0);
  const long deadline = now_ms() + strtol(argv[2], NULL, 10);
  Window root = DefaultRootWindow(display);
  /* The answer is sent to the root window. */
  XSelectInput(display, root, SubstructureNotifyMask);
  Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  Atom ping = XInternAtom(display, "_NET_WM_PING", False);
  const long stamp = now_ms() & 0x7fffffff;
  XEvent event = {0};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)ping;
  event.xclient.data.l[1] = stamp;
  event.xclient.data.l[2] = (long)window;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  for (;;) {
    while (XPending(display)) {
      XEvent reply;
      XNextEvent(display, &reply);
      if (reply.type == ClientMessage && (Atom)reply.xclient.data.l[0] == ping &&
          reply.xclient.data.l[1] == stamp)
        return 0;
    }
    const long left = deadline - now_ms();
    if (left <= 0) return 1;
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(ConnectionNumber(display), &fds);
    struct timeval wait = {left / 1000, (left % 1000) * 1000};
    select(ConnectionNumber(display) + 1, &fds, NULL, NULL, &wait);
  }
}
EOF
}

# The game is running and its window answers a ping within $2 seconds (default 5); $1 says
# when, for the reason.
answering() {
  game_running || { game_ended "$1"; return 1; }
  within_memory "$1" || return 1
  x "$PING" "$GAME_WIN" "$(( ${2:-5} * SLOW * 1000 ))" && return 0
  game_running || { game_ended "$1"; return 1; }
  REASON="the window did not answer for $(( ${2:-5} * SLOW )) s $1"
  return 1
}

# ---- telling the screens apart ------------------------------------------------------------------

# Every case starts from solid backgrounds, one colour a screen (RUN_TITLE and the others), so a
# screenshot's corners tell which screen is up. Where a case breaks those pictures the screen is
# black and its texts tell: the play's "SCORE" line, the result's last number (MISS), the song
# names on the wheel.
CORNERS="3,3 636,3 3,476 636,476"
SCORE_AREA="70x22+430+50"
MISS_AREA="16x38+412+396"
WHEEL_AREA="290x32+342+220"
# Renderers differ by a step or two per channel, and JPEG a few more: a corner's colour may be 8
# off in each.
CORNER_TOLERANCE=8

SOLID="$WORK/solid"
make_solid_pictures() {
  mkdir -p "$SOLID" &&
    solid_picture "$SOLID/title2.png" 640x480 "$RUN_TITLE" &&
    solid_picture "$SOLID/select.png" 640x480 "$RUN_SELECT" &&
    solid_picture "$SOLID/play.png" 640x480 "$RUN_PLAY" &&
    make_result_picture "$SOLID/result.png"
}

# One screenshot, the window's image in $CASE_DIR/window.png; SCREEN becomes title, select, play,
# result, black (nothing drawn at all: the title without its picture, or loading) or "other (...)".
SCREEN=""
classify_screen() {
  local win="$CASE_DIR/window.png" colours c
  SCREEN="other (no screenshot)"
  shoot_window "$win" || return
  colours=$(colours_at "$win" "$CORNERS" | tr '\n' ' ')
  local name colour all
  for name in title select play result; do
    case $name in
      title) colour=$RUN_TITLE ;; select) colour=$RUN_SELECT ;;
      play) colour=$RUN_PLAY ;; result) colour=$RUN_RESULT ;;
    esac
    all=1
    for c in $colours; do near "$c" "$colour" "$CORNER_TOLERANCE" || all=0; done
    [ "$all" = 1 ] && { SCREEN=$name; return; }
  done
  local score miss wheel
  score=$(bright_in "$win" "$SCORE_AREA")
  [ "${score:-0}" -ge 20 ] && { SCREEN=play; return; }
  miss=$(bright_in "$win" "$MISS_AREA")
  [ "${miss:-0}" -ge 5 ] && { SCREEN=result; return; }
  wheel=$(bright_in "$win" "$WHEEL_AREA")
  [ "${wheel:-0}" -ge 20 ] && { SCREEN=select; return; }
  all=1
  for c in $colours; do near "$c" 0,0,0 "$CORNER_TOLERANCE" || all=0; done
  [ "$all" = 1 ] && { SCREEN=black; return; }
  SCREEN="other (corners $colours)"
}

# screen_is SCREENS: one screenshot (classify_screen); whether it shows one of SCREENS ("title|black").
screen_is() {
  classify_screen
  [[ "|$1|" == *"|$SCREEN|"* ]]
}

# wait_for_screen_kind SCREENS SECONDS: waits up to SECONDS (stretched for slow builds) for one of
# the screens SCREENS ("title|black").
wait_for_screen_kind() {
  wait_until "$2" 0.1 "while waiting for $1" screen_is "$1" && return 0
  if [ $? = 2 ]; then REASON+=" (screen read: $SCREEN)"; else REASON="waited $(($2 * SLOW)) s for $1, the screen reads $SCREEN"; fi
  return 1
}

# Presses $1 until one of the screens $2 shows, for up to $3 seconds: a key pressed while the
# game is still loading is not seen, so it is pressed again, but only once the screen has had
# time to change.
press_until() {
  local key=$1 want=$2 deadline=$((SECONDS + $3 * SLOW))
  while :; do
    press "$key"
    wait_for_screen_kind "$want" 2 && return 0
    [ -n "$GAME_PID" ] || return 1
    [ "$SECONDS" -lt "$deadline" ] || break
  done
  REASON="pressed $key for $(($3 * SLOW)) s, waiting for $want; the screen reads $SCREEN"
  return 1
}

# ---- a whole run --------------------------------------------------------------------------------

# The first song in name order, played in every run: a 0.4 s tone and one note, so the play is
# over in a moment. $1 is its music delay in ms.
add_first_song() {
  printf 'AAA Tone\n1 2 3\n%s\nBASIC\n0.1,1\nADVANCED\n0.1,2\nEXTREME\n0.1,3\n' "${1:-0}" \
    >"$CASE_DIR/game/txt/aaa.txt" &&
    cp "$FIXTURES/tone.mp3" "$CASE_DIR/game/music/aaa.mp3"
}

# Back on song select: Down $1 times, with a moment on each song for its preview to start
# (broken sounds included), and the window answering on each.
DOWNS=0
visit_songs() {
  local i
  for ((i = 1; i <= $1; i++)); do
    press Down
    sleep 0.2
    answering "on song $((i + 1)) of song select" || return 1
  done
  [ "$1" -gt 0 ] || return 0
  classify_screen
  [ "$SCREEN" = select ] || { REASON="song select went away while choosing songs (screen reads $SCREEN)"; return 1; }
}

# The run every case makes once its folder is damaged. WINDOW_WAIT is the time allowed for the
# window to open and answer at first; PLAY_END the time the first song's play may take.
WINDOW_WAIT=15
PLAY_END=5
whole_run() {
  [ -n "$GAME_PID" ] || launch_game
  [ -n "$GAME_WIN" ] || wait_for_window "$WINDOW_WAIT" || return 1
  answering "after start-up" "$WINDOW_WAIT" || return 1
  focus "$GAME_WIN" || return 1
  wait_for_screen_kind "title|black" 10 || return 1
  answering "on the title" || return 1
  press_until Return select 15 || return 1
  answering "on song select" || return 1
  # The play of the first song may be over before a screenshot sees it.
  press_until Return "play|result" 6 || return 1
  answering "in the play" || return 1
  if ! wait_for_screen_kind result "$PLAY_END"; then
    [ "$SCREEN" = play ] && REASON="the play did not end by itself within $((PLAY_END * SLOW)) s"
    return 1
  fi
  answering "on the result" || return 1
  press_until Return select 6 || return 1
  answering "on song select after the result" || return 1
  visit_songs "$DOWNS" || return 1
  read_peak_memory
  quit_game 10
}

# What every case checks once the game has ended, whatever became of the run.
after_run_checks() {
  local report
  report=$(grep -m 3 -e 'ERROR: AddressSanitizer' -e 'runtime error:' -e 'LeakSanitizer' \
    "$CASE_DIR/game.log" 2>/dev/null)
  if [ -n "$report" ]; then
    REASON="${REASON:+$REASON; }sanitizer report: ${report//$'\n'/ | }"
    return 1
  fi
  if [ "$PEAK_KB" -ge "$MEMORY_LIMIT_KB" ] && [[ "$REASON" != *"resident memory"* ]]; then
    REASON="${REASON:+$REASON; }peak resident memory $((PEAK_KB / 1024)) MB, over $((MEMORY_LIMIT_KB / 1024)) MB"
    return 1
  fi
}

# ---- pictures -----------------------------------------------------------------------------------

every_picture() { find "$CASE_DIR/game/img" -type f -name '*.png'; }

case_pictures_missing() {
  rm -rf "$CASE_DIR/game/img"
  whole_run
}

# $1: what becomes of every picture: empty, truncated (its first half) or random bytes.
broken_pictures_case() {
  local f size
  while read -r f; do
    case $1 in
      empty) : >"$f" ;;
      truncated) size=$(stat -c %s "$f"); truncate -s $((size / 2)) "$f" ;;
      random) head -c 3000 /dev/urandom >"$f" ;;
    esac
  done < <(every_picture)
  whole_run
}
case_pictures_empty() { broken_pictures_case empty; }
case_pictures_truncated() { broken_pictures_case truncated; }
case_pictures_random() { broken_pictures_case random; }

# $1: JPEG or BMP: every picture is that format under its .png name (the screens keep their
# colours, whether the game shows them or not).
other_format_case() {
  local f
  while read -r f; do
    convert "$f" -background black -alpha remove -alpha off "$1:$f.tmp" && mv "$f.tmp" "$f" ||
      { REASON="could not make $f a $1"; return 1; }
  done < <(every_picture)
  whole_run
}
case_pictures_jpeg() { other_format_case JPEG; }
case_pictures_bmp() { other_format_case BMP; }

# A square PNG of black pixels, $1 on a side, a few hundred KB at most: ImageMagick's policy
# refuses to make the largest, so it is written directly.
black_png() {
  local png="$CACHE/black-$1.png"
  [ -s "$png" ] && { echo "$png"; return 0; }
  python3 - "$png.$$" "$1" <<'EOF' || return 1
import struct, sys, zlib

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

size = int(sys.argv[2])
with open(sys.argv[1], "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n")
    out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 3, 0, 0, 0)))
    out.write(chunk(b"PLTE", b"\0\0\0"))
    packer = zlib.compressobj(9)
    row = b"\0" * (size + 1)
    data = b"".join(packer.compress(row) for _ in range(size)) + packer.flush()
    out.write(chunk(b"IDAT", data))
    out.write(chunk(b"IEND", b""))
EOF
  mv -f "$png.$$" "$png" && echo "$png"
}

case_pictures_huge() {
  local png
  png=$(black_png 20000) || { REASON="could not make the 20000 x 20000 picture"; return 1; }
  # The title, and the note of lane 1, which the first song's play shows.
  cp "$png" "$CASE_DIR/game/img/big/title2.png" &&
    cp "$png" "$CASE_DIR/game/img/little/blue.png" || { REASON="could not place the big picture"; return 1; }
  WINDOW_WAIT=30
  whole_run
}

# Every picture 4096 x 4096 pixels, the largest side the game loads: 64 MB each decoded, 1.6 GB
# for the 25, where the game keeps to a budget for all of them together.
case_pictures_all_big() {
  local png f
  png=$(black_png 4096) || { REASON="could not make the 4096 x 4096 picture"; return 1; }
  while read -r f; do cp "$png" "$f" || { REASON="could not place the big pictures"; return 1; }; done < <(every_picture)
  WINDOW_WAIT=30
  whole_run
}

# ---- sounds -------------------------------------------------------------------------------------

# The demo songs after the first one: previewed one by one on song select.
DEMO_SONGS=4

# $1: what becomes of every MP3 but the first song's: empty, truncated, random bytes or a PNG.
broken_sounds_case() {
  local f size
  for f in "$CASE_DIR"/game/music/*.mp3; do
    [ "$(basename "$f")" = aaa.mp3 ] && continue
    case $1 in
      empty) : >"$f" ;;
      truncated) size=$(stat -c %s "$f"); truncate -s $((size / 2)) "$f" ;;
      random) head -c 20000 /dev/urandom >"$f" ;;
      png) cp "$SOLID/title2.png" "$f" ;;
    esac
  done
  DOWNS=$DEMO_SONGS
  whole_run
}
case_sounds_empty() { broken_sounds_case empty; }
case_sounds_truncated() { broken_sounds_case truncated; }
case_sounds_random() { broken_sounds_case random; }
case_sounds_png() { broken_sounds_case png; }

# Three hours of silence at 8 kbit/s, about 10 MB.
long_mp3() {
  local mp3="$CACHE/three-hours.mp3"
  [ -s "$mp3" ] && { echo "$mp3"; return 0; }
  head -c $((8000 * 2 * 10800)) /dev/zero |
    lame --quiet -r -s 8 --bitwidth 16 --signed --little-endian -m m -b 8 - "$mp3.$$" 2>/dev/null &&
    mv -f "$mp3.$$" "$mp3" && echo "$mp3"
}

case_sounds_three_hours() {
  local mp3
  mp3=$(long_mp3) || { REASON="could not make the three-hour MP3"; return 1; }
  # Every demo song is three hours long, and each is previewed in turn.
  local f
  for f in "$CASE_DIR"/game/music/*.mp3; do
    [ "$(basename "$f")" = aaa.mp3 ] || cp "$mp3" "$f"
  done
  DOWNS=$DEMO_SONGS
  whole_run
}

# $1: the first song's own MP3 is missing or random bytes, so its play has no sound at all; it
# ends by itself once its music delay (100 ms) has passed.
broken_first_song_case() {
  add_first_song 100
  case $1 in
    missing) rm -f "$CASE_DIR/game/music/aaa.mp3" ;;
    random) head -c 20000 /dev/urandom >"$CASE_DIR/game/music/aaa.mp3" ;;
  esac
  whole_run
}
case_first_song_sound_missing() { broken_first_song_case missing; }
case_first_song_sound_random() { broken_first_song_case random; }

# A song's MP3 that is 1 GB of anything but MP3 (a hole of zero bytes after a little noise): it
# is refused at once, not read whole to find out what else it might be.
case_sounds_gigabyte_not_mp3() {
  local f="$CASE_DIR/game/music/neon.mp3"
  head -c 65536 /dev/urandom >"$f" && truncate -s 1G "$f" || { REASON="could not make the file"; return 1; }
  DOWNS=$DEMO_SONGS
  whole_run
}

# Every other song's MP3 gives way to a sound of another format that is none: a PNG named .ogg,
# a PNG named .flac, an empty .opus, a WAV cut short, a WAV whose header claims 2 GB of samples
# and no channels. Each song is silent; the first song's MP3 still plays.
case_sounds_other_formats() {
  local i=0 f base
  for f in "$CASE_DIR"/game/music/*.mp3; do
    base=${f%.mp3}
    [ "$(basename "$f")" = aaa.mp3 ] && continue
    rm -f "$f"
    case $((i++ % 5)) in
      0) cp "$SOLID/title2.png" "$base.ogg" ;;
      1) cp "$SOLID/title2.png" "$base.Flac" ;;
      2) : >"$base.opus" ;;
      *) python3 - "$base.wav" $((i % 2)) <<'PY' || { REASON="could not make the WAV files"; return 1; }
import struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(b"\x10\x20" * 2 * 44100)
data = bytearray(open(sys.argv[1], "rb").read())
if sys.argv[2] == "1":
    del data[len(data) // 2:]  # cut short
else:
    data[data.find(b"data") + 4:data.find(b"data") + 8] = struct.pack("<I", 0x7FFFFFF0)
    data[22:24] = struct.pack("<H", 0)  # no channels
open(sys.argv[1], "wb").write(data)
PY
        ;;
    esac
  done
  DOWNS=$DEMO_SONGS
  whole_run
}

# ---- the font -----------------------------------------------------------------------------------

# $1: what takes the font file's place: text or a FIFO. The box "フォント読込失敗" comes up once;
# closed with Return, the game goes on with another face.
font_case() {
  local font="$CASE_DIR/game/wlcmaru20044u.ttf"
  rm -f "$font"
  case $1 in
    text) printf 'Not a font, just a few words\nin a text file.\n' >"$font" ;;
    fifo) mkfifo "$font" ;;
  esac
  launch_game
  wait_for_window "$WINDOW_WAIT" || return 1
  wait_for_message_box 6 || return 1
  # No window manager hands the focus back to the game: close_message_box does what one would.
  close_message_box || return 1
  whole_run || return 1
}
case_font_text() { font_case text; }
case_font_fifo() { font_case fifo; }

# ---- charts -------------------------------------------------------------------------------------

# Songs in a case's folder once the first song and the four demo songs are there.
BASE_SONGS=5

# A FIFO nobody writes to, as a chart, a sound and a picture.
case_chart_fifo() {
  local game="$CASE_DIR/game"
  mkfifo "$game/txt/fifo.txt" "$game/music/fifo.mp3" &&
    rm -f "$game/img/little/box.png" && mkfifo "$game/img/little/box.png" ||
    { REASON="could not make the FIFOs"; return 1; }
  DOWNS=$BASE_SONGS
  whole_run
}

# A link to /dev/zero, endless zero bytes, as a chart, a sound and a picture.
case_chart_dev_zero() {
  local game="$CASE_DIR/game"
  ln -s /dev/zero "$game/txt/zero.txt" && ln -s /dev/zero "$game/music/zero.mp3" &&
    ln -sf /dev/zero "$game/img/little/selectbutton.png" || { REASON="could not make the links"; return 1; }
  DOWNS=$BASE_SONGS
  whole_run
}

# A folder named like a chart is no song; a sound folder named like an MP3 is no sound.
case_chart_directory() {
  local game="$CASE_DIR/game"
  mkdir -p "$game/txt/dir.txt/inner.txt" "$game/txt/circuit.txt.d" &&
    rm -f "$game/music/harbor.mp3" && mkdir "$game/music/harbor.mp3" ||
    { REASON="could not make the folders"; return 1; }
  DOWNS=$((BASE_SONGS - 1))
  whole_run
}

# An unreadable chart and sound (as root they are readable all the same: the run still goes).
case_chart_unreadable() {
  local game="$CASE_DIR/game"
  cp "$game/txt/neon.txt" "$game/txt/locked.txt" && cp "$game/music/neon.mp3" "$game/music/locked.mp3" &&
    chmod 000 "$game/txt/locked.txt" "$game/music/locked.mp3" || { REASON="could not make the files"; return 1; }
  DOWNS=$BASE_SONGS
  whole_run
}

# 100 MB without a line feed: a title line longer than any the game keeps.
case_chart_no_line_feed() {
  head -c 100000000 /dev/zero | tr '\0' 'x' >"$CASE_DIR/game/txt/long.txt" ||
    { REASON="could not write the chart"; return 1; }
  DOWNS=$BASE_SONGS
  whole_run
}

# A million note lines in every section.
case_chart_million_lines() {
  python3 - "$CASE_DIR/game/txt/lines.txt" <<'EOF' || { REASON="could not write the chart"; return 1; }
import sys
notes = "".join("%d.%03d,%d\n" % (i // 1000, i % 1000, i % 9 + 1) for i in range(1000000))
with open(sys.argv[1], "w") as out:
    out.write("A Million Lines\n1 2 3\n0\nBASIC\n" + notes + "ADVANCED\n" + notes + "EXTREME\n" + notes)
EOF
  DOWNS=$BASE_SONGS
  whole_run
}

# Names that are neither UTF-8 nor Shift-JIS, a format string, a name too short to have ".txt",
# and titles to match: bytes no code page maps, a lone lead byte, a format string.
case_chart_odd_names() {
  local game="$CASE_DIR/game"
  printf '\xff\xfe\xfd title\n1 2 3\n0\nBASIC\n0.5,1\nADVANCED\nEXTREME\n' >"$game/txt/"$'\xff\xfe.txt' &&
    printf 'lone lead byte \x81\n%s\n0\nBASIC\n0.5,9\n' '3 3 3' >"$game/txt/"$'\x81.txt' &&
    printf '%%s%%n%%s%%n\n99999999999 -5 10\n-100\nBASIC\n0.5,99\n' >"$game/txt/z%s%n%s%n.txt" &&
    printf 'Short\n1 1 1\n0\n' >"$game/txt/ab" &&
    cp "$FIXTURES/tone.mp3" "$game/music/"$'\xff\xfe.mp3' ||
    { REASON="could not write the charts"; return 1; }
  DOWNS=$((BASE_SONGS + 3))
  whole_run
}

# 10,000 files in "txt": only the first 30 by name become songs.
case_chart_ten_thousand() {
  python3 - "$CASE_DIR/game/txt" <<'EOF' || { REASON="could not write the files"; return 1; }
import sys
for i in range(10000):
    with open("%s/song%05d.txt" % (sys.argv[1], i), "w") as out:
        out.write("Song %d\n1 2 3\n0\nBASIC\n%d.0,%d\n" % (i, i % 7, i % 9 + 1))
EOF
  WINDOW_WAIT=30
  # The first song, three demo songs, then the first 26 of the 10,000 by name.
  DOWNS=29
  whole_run || return 1
}

# A chart folder with no chart in it, only hidden entries: song select shows the one empty
# record, and its play (no sound at all) ends by itself.
case_chart_none() {
  rm -f "$CASE_DIR/game/txt/"* && touch "$CASE_DIR/game/txt/.hidden.txt" && mkdir "$CASE_DIR/game/txt/.folder" ||
    { REASON="could not empty txt"; return 1; }
  whole_run
}

# A folder made where file names match letter case aside: charts, MP3s and the title picture
# named in other cases than the game asks for. Both songs play with their titles and their
# sound, and the title picture shows.
case_names_in_other_cases() {
  local game="$CASE_DIR/game" song title
  rm -f "$game/txt/"* "$game/music/"* &&
    mv "$game/img/big/title2.png" "$game/img/big/TITLE2.PNG" &&
    printf 'Song\n1 2 3\n0\nBASIC\n0.5,1\n' >"$game/txt/Song.TXT" &&
    printf 'Other\n4 5 6\n0\nBASIC\n0.5,9\n' >"$game/txt/other.txt" &&
    cp "$FIXTURES/three-seconds.mp3" "$game/music/Song.MP3" &&
    cp "$FIXTURES/three-seconds.mp3" "$game/music/Other.mp3" || { REASON="could not name the files"; return 1; }
  launch_game
  wait_for_window "$WINDOW_WAIT" || return 1
  answering "after start-up" "$WINDOW_WAIT" || return 1
  focus "$GAME_WIN" || return 1
  wait_for_screen_kind title 10 || { REASON="no title picture: $REASON"; return 1; }
  press_until Return select 15 || return 1
  for song in Song Other; do
    if [ "$song" = Other ]; then press Down; sleep 0.3; fi
    classify_screen
    title=$(bright_in "$CASE_DIR/window.png" "$WHEEL_AREA")
    [ "${title:-0}" -ge 20 ] || { REASON="song select shows no title for $song"; return 1; }
    press_until Return play 6 || return 1
    # Its 3 s MP3 plays: the play is still on 1.5 s later, then ends by itself.
    sleep 1.5
    classify_screen
    [ "$SCREEN" = play ] || { REASON="the play of $song was over at once: no sound (screen reads $SCREEN)"; return 1; }
    wait_for_screen_kind result 8 || return 1
    press_until Return select 6 || return 1
  done
  quit_game 10
}

# ---- running ------------------------------------------------------------------------------------

# run_hostile_case NAME FUNCTION: FUNCTION run in a case folder of its own (the game folder with
# the solid pictures and the first song), the checks after every run, and its line.
run_hostile_case() {
  local name=$1 fn=$2
  [[ "$name" == *"${KORUNDEL_HOSTILE_ONLY:-}"* ]] || return 0
  REASON=""
  GAME_WIN=""
  DOWNS=0
  WINDOW_WAIT=15
  if ! { new_case_folder && cp "$SOLID"/*.png "$CASE_DIR/game/img/big/" && add_first_song 0; }; then
    not_ok "$name" "could not copy the game folder"
    return
  fi
  local passed=1
  "$fn" || passed=0
  # Whatever became of the run, the game goes; what it wrote is looked at after.
  if [ -n "$GAME_PID" ] && game_running; then
    press Escape
    wait_for_exit 3 && [ "$passed" = 0 ] && REASON+=" (Esc then ended it with exit code $EXIT_CODE)"
  fi
  stop_game
  after_run_checks || passed=0
  if [ "$passed" = 1 ]; then
    ok "$name"
  else
    not_ok "$name" "${REASON:-failed}"
    quote_game_output head 8
    keep_last_screenshot hostile
  fi
  chmod -R u+rwX "$CASE_DIR" 2>/dev/null
  rm -rf "$CASE_DIR"
}

if ! build_ping; then
  not_ok "build the window ping" "$(head -n 3 "$WORK/ping.log")"
  finish
fi
if ! make_solid_pictures; then
  not_ok "make the screen pictures"
  finish
fi
# A private server from :200 up.
start_test_display 200 260

run_hostile_case "pictures: img/ missing" case_pictures_missing
run_hostile_case "pictures: every one empty" case_pictures_empty
run_hostile_case "pictures: every one truncated to its first half" case_pictures_truncated
run_hostile_case "pictures: every one random bytes" case_pictures_random
run_hostile_case "pictures: every one a JPEG named .png" case_pictures_jpeg
run_hostile_case "pictures: every one a BMP named .png" case_pictures_bmp
run_hostile_case "pictures: title and a note 20000 x 20000 pixels" case_pictures_huge
run_hostile_case "pictures: all 25 of 4096 x 4096 pixels" case_pictures_all_big

run_hostile_case "sounds: every other song's MP3 empty" case_sounds_empty
run_hostile_case "sounds: every other song's MP3 truncated" case_sounds_truncated
run_hostile_case "sounds: every other song's MP3 random bytes" case_sounds_random
run_hostile_case "sounds: every other song's MP3 a PNG" case_sounds_png
run_hostile_case "sounds: every other song's MP3 three hours long" case_sounds_three_hours
run_hostile_case "sounds: an MP3 that is 1 GB of no MP3" case_sounds_gigabyte_not_mp3
run_hostile_case "sounds: every other song's sound a broken OGG, FLAC, Opus or WAV" case_sounds_other_formats
run_hostile_case "sounds: the played song's MP3 missing, the play ends by itself" case_first_song_sound_missing
run_hostile_case "sounds: the played song's MP3 random bytes, the play ends by itself" case_first_song_sound_random

run_hostile_case "font: a text file: one message box, then the run" case_font_text
run_hostile_case "font: a FIFO: one message box, then the run" case_font_fifo

run_hostile_case "charts: a FIFO as chart, sound and picture" case_chart_fifo
run_hostile_case "charts: a link to /dev/zero as chart, sound and picture" case_chart_dev_zero
run_hostile_case "charts: folders named like a chart and an MP3" case_chart_directory
run_hostile_case "charts: an unreadable chart and MP3" case_chart_unreadable
run_hostile_case "charts: 100 MB without a line feed" case_chart_no_line_feed
run_hostile_case "charts: a million lines a section" case_chart_million_lines
run_hostile_case "charts: names and titles that are neither UTF-8 nor Shift-JIS" case_chart_odd_names
run_hostile_case "charts: 10,000 files in txt" case_chart_ten_thousand
run_hostile_case "charts: no chart, only hidden entries: the empty song's play ends by itself" case_chart_none
run_hostile_case "names in other letter cases: Song.TXT, Other.mp3, TITLE2.PNG" case_names_in_other_cases

finish
