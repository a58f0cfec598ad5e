#!/usr/bin/env bash
# The real game window, driven like a player would: a private Xvfb, xdotool for keys and focus,
# ImageMagick screenshots read back pixel by pixel.
#
#   run_window_tests.sh <path-to-korundel> <path-to-game-folder>
#
# Every case plays in its own copy of the game folder, so it may break files in it. Each case
# prints "ok - name" or "not ok - name: reason"; the last line counts them.
set -u

LIB="$(dirname "$0")/../lib"
source "$LIB/report.sh"
source "$LIB/display.sh"
source "$LIB/game.sh"
source "$LIB/screen.sh"

read_game_args "$@"
SLOW=$(slowness "$GAME_BIN")
FIXTURES=$(realpath "$(dirname "$0")/../fixtures")
require_tools "window tests" Xvfb xdpyinfo xdotool xwininfo xprop xev import convert cc openbox
open_work window

# ---- the screen ---------------------------------------------------------------------------------

# Points inside the 640x480 window: near each corner, and near the centre in each quadrant.
POINTS="3,3 636,3 3,476 636,476 300,220 340,220 300,260 340,260"

# The test title picture: four solid quadrants, so a picture drawn shifted, scaled or flipped
# shows the wrong colour somewhere. Colour of the quadrant holding a point:
TOP_LEFT="200,40,40" TOP_RIGHT="40,180,60" BOTTOM_LEFT="50,70,210" BOTTOM_RIGHT="230,200,50"
title_colour_at() {
  local px=${1%,*} py=${1#*,}
  if [ "$py" -lt 240 ]; then
    [ "$px" -lt 320 ] && echo "$TOP_LEFT" || echo "$TOP_RIGHT"
  else
    [ "$px" -lt 320 ] && echo "$BOTTOM_LEFT" || echo "$BOTTOM_RIGHT"
  fi
}

make_test_title() {
  convert -size 320x240 "xc:rgb($TOP_LEFT)" "xc:rgb($TOP_RIGHT)" +append \
    \( -size 320x240 "xc:rgb($BOTTOM_LEFT)" "xc:rgb($BOTTOM_RIGHT)" +append \) -append \
    -depth 8 -type TrueColor "PNG24:$1"
}

# Screenshot of the whole screen; prints "r,g,b" for each point inside the game window of the
# list $1 ("x,y x,y ..."), or of POINTS.
sample_window() {
  local points=${1:-$POINTS} fmt="" p
  window_geometry || return 1
  x import -window root "$CASE_DIR/shot.png" 2>/dev/null || return 1
  for p in $points; do
    local sx=$((WIN_X + ${p%,*})) sy=$((WIN_Y + ${p#*,}))
    fmt+="%[fx:round(255*p{$sx,$sy}.r)],%[fx:round(255*p{$sx,$sy}.g)],%[fx:round(255*p{$sx,$sy}.b)]\n"
  done
  convert "$CASE_DIR/shot.png" -format "$fmt" info: 2>/dev/null
}

# The game window's inside on the screen: sets WIN_X, WIN_Y, WIN_W and WIN_H. (xdotool's
# geometry is off by the frame under a window manager.)
window_geometry() {
  local info
  info=$(x xwininfo -id "$GAME_WIN" 2>/dev/null) || return 1
  WIN_X=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  WIN_Y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  WIN_W=$(sed -n 's/^ *Width: *//p' <<<"$info")
  WIN_H=$(sed -n 's/^ *Height: *//p' <<<"$info")
  [ -n "$WIN_X" ] && [ -n "$WIN_Y" ] && [ -n "$WIN_W" ] && [ -n "$WIN_H" ]
}

# Reads the window once; prints "title", "black" or "other".
classify_window() {
  local samples p i=0 title=1 black=1
  mapfile -t samples < <(sample_window)
  [ "${#samples[@]}" -eq 8 ] || { echo "other (no screenshot)"; return; }
  for p in $POINTS; do
    near "${samples[i]}" "$(title_colour_at "$p")" || title=0
    near "${samples[i]}" "0,0,0" || black=0
    i=$((i + 1))
  done
  if [ "$title" = 1 ]; then echo title
  elif [ "$black" = 1 ]; then echo black
  else echo "other (${samples[*]})"; fi
}

# window_reads WHAT...: reads the window once (classify_window) into SEEN; true when it reads one
# of WHAT.
window_reads() {
  SEEN=$(classify_window)
  [[ " $* " == *" $SEEN "* ]]
}

# wait_for_title SECONDS: the title picture shown within SECONDS (times SLOW); REASON says what
# showed instead.
wait_for_title() {
  wait_until "$1" 0.1 "while waiting for the title" window_reads title && return 0
  [ $? = 2 ] || REASON="the title picture did not show within $1 s (window reads: $SEEN)"
  return 1
}

# ---- cases --------------------------------------------------------------------------------------

case_window_caption_and_size() {
  # Every window mapped on the server is seen; the game must show one, not one it then replaces.
  local events="$CASE_DIR/root-events.txt"
  stdbuf -oL xev -root -event substructure >"$events" 2>/dev/null &
  local watcher=$!
  sleep 0.5
  launch_game
  wait_for_window || { kill "$watcher"; return 1; }
  sleep 0.5
  kill "$watcher"
  local mapped
  mapped=$(grep -c '^MapNotify' "$events")
  [ "$mapped" = 1 ] || { REASON="$mapped windows were shown, one after another"; return 1; }
  local named
  named=$(x xdotool search --onlyvisible --name '^Korundel$' 2>/dev/null)
  [ "$named" = "$GAME_WIN" ] || { REASON="windows named Korundel: '${named//$'\n'/ }', game window $GAME_WIN"; return 1; }
  local name
  name=$(x xdotool getwindowname "$GAME_WIN")
  [ "$name" = Korundel ] || { REASON="caption '$name'"; return 1; }
  local geo
  geo=$(x xdotool getwindowgeometry --shell "$GAME_WIN")
  grep -qx 'WIDTH=640' <<<"$geo" && grep -qx 'HEIGHT=480' <<<"$geo" ||
    { REASON="geometry $(tr '\n' ' ' <<<"$geo")"; return 1; }
  [ "$(x xdotool getwindowpid "$GAME_WIN")" = "$GAME_PID" ] || { REASON="the window is not the game process's"; return 1; }
}

# The loader is held (hold_pictures.c) until the case has seen the black loading screen, however
# fast this machine decodes pictures.
HOLD_SHIM=""
READINGS=0
# window_reads, counted in READINGS.
counted_window_reads() {
  READINGS=$((READINGS + 1))
  window_reads "$@"
}
case_title_after_black_loading() {
  make_test_title "$CASE_DIR/game/img/big/title2.png" || { REASON="could not make the test picture"; return 1; }
  if [ -z "$HOLD_SHIM" ]; then
    build_shim "$(dirname "$0")/hold_pictures.c" "$WORK/hold_pictures.so" "$WORK/hold.log" ||
      { REASON="could not build the loader hold shim: $(head -n 3 "$WORK/hold.log")"; return 1; }
    HOLD_SHIM="$WORK/hold_pictures.so"
  fi
  local release="$CASE_DIR/release"
  launch_game KORUNDEL_HOLD_PICTURES="$release" LD_PRELOAD="$(preload_with_shim "$GAME_BIN" "$HOLD_SHIM")"
  wait_for_window || { touch "$release"; return 1; }
  # Until the first frame the window may show anything: wait for black, and it must come first.
  READINGS=0
  wait_until 10 0.02 "while loading" counted_window_reads black title
  [ $? = 2 ] && return 1
  if [ "$SEEN" != black ]; then
    REASON="the window was never black while loading (read $READINGS times, last: $SEEN; $(game_whereabouts))"
    touch "$release"
    return 1
  fi
  touch "$release"
  wait_for_title 15 || return 1
  # And it stays.
  sleep 0.3
  window_reads title || { REASON="the title did not stay on screen (read: $SEEN)"; return 1; }
}

case_escape_exits() {
  make_test_title "$CASE_DIR/game/img/big/title2.png"
  launch_game
  wait_for_window && focus "$GAME_WIN" && wait_for_title 5 || return 1
  quit_game 5
}

# What a window manager sends when the player clicks the close button: xdotool's windowclose
# destroys the window instead, so a few lines of Xlib send the request.
CLOSE_REQUEST=""
build_close_request() {
  [ -n "$CLOSE_REQUEST" ] && return 0
  cc -x c -o "$WORK/close-request" - -lX11 2>"$WORK/close-request.log" <<'EOF' || return 1
#include <X11/Xlib.h>
#include <stdlib.h>
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Display* display = XOpenDisplay(NULL);
  if (!display) return 1;
  Window window = (Window)strtoul(argv[1], NULL, 0);
  XEvent event = {0};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
EOF
  CLOSE_REQUEST="$WORK/close-request"
}

case_close_request_exits() {
  build_close_request || { REASON="could not build the close-request sender: $(head -n 3 "$WORK/close-request.log")"; return 1; }
  make_test_title "$CASE_DIR/game/img/big/title2.png"
  launch_game
  wait_for_window && wait_for_title 5 || return 1
  x xprop -id "$GAME_WIN" WM_PROTOCOLS | grep -q WM_DELETE_WINDOW ||
    { REASON="the window does not take WM_DELETE_WINDOW"; return 1; }
  x "$CLOSE_REQUEST" "$GAME_WIN" || { REASON="could not send the close request"; return 1; }
  wait_for_exit 5 || { REASON="still running 5 s after the close request"; return 1; }
  [ "$EXIT_CODE" = 0 ] || { REASON="exit code $EXIT_CODE"; return 1; }
}

# The game's own failure at start-up: the message on standard output, exit code 1, and (in a
# sanitizer build) nothing left behind that the leak check would report.
case_chart_folder_missing() {
  rm -rf "$CASE_DIR/game/txt"
  launch_game
  wait_for_exit 10 || { REASON="still running 10 s after start-up with no txt folder"; return 1; }
  [ "$EXIT_CODE" = 1 ] || { REASON="exit code $EXIT_CODE"; return 1; }
  grep -qx 'ファイル一覧を取得できませんでした' "$CASE_DIR/game.log" ||
    { REASON="the message is missing from the output"; return 1; }
}

# The display going away (a logout, a crashed X server) ends the game like any X program, with
# exit code 1, instead of leaving it spinning with no window. It needs a server of its own.
case_display_lost() {
  local tests_display=$DISPLAY tests_server=$XVFB_PID lost_display lost_server
  start_xvfb 90 160
  local started=$?
  lost_display=$DISPLAY lost_server=$XVFB_PID
  export DISPLAY=$tests_display
  XVFB_PID=$tests_server
  [ "$started" = 0 ] || { REASON="no second display for the game"; return 1; }
  DISPLAY=$lost_display launch_game
  DISPLAY=$lost_display wait_for_window
  local shown=$?
  sleep 1
  kill "$lost_server"
  wait "$lost_server" 2>/dev/null
  [ "$shown" = 0 ] || return 1
  wait_for_exit 10 || { REASON="still running 10 s after its display ended"; return 1; }
  [ "$EXIT_CODE" = 1 ] || { REASON="exit code $EXIT_CODE"; return 1; }
}

case_sigterm_exits() {
  make_test_title "$CASE_DIR/game/img/big/title2.png"
  launch_game
  wait_for_window && wait_for_title 5 || return 1
  kill -TERM "$GAME_PID"
  wait_for_exit 5 || { REASON="still running 5 s after SIGTERM"; return 1; }
  [ "$EXIT_CODE" = 0 ] || { REASON="exit code $EXIT_CODE"; return 1; }
}

# $1 describes what to do to the font file: missing, random or empty.
font_failure_case() {
  local font="$CASE_DIR/game/wlcmaru20044u.ttf"
  case $1 in
    missing) rm -f "$font" ;;
    random) head -c 100 /dev/urandom >"$font" ;;
    empty) : >"$font" ;;
  esac
  make_test_title "$CASE_DIR/game/img/big/title2.png"
  launch_game
  wait_for_window || return 1
  # The box comes after the window has opened, and blocks start-up until closed.
  wait_for_message_box 5 || return 1
  local box=$BOX
  local shown="" tries
  for tries in 1 2 3 4 5; do  # a loaded X server may answer a search late
    x xdotool search --onlyvisible --pid "$GAME_PID" 2>/dev/null | grep -qx "$GAME_WIN" && shown=yes && break
    sleep 0.2
  done
  [ -n "$shown" ] || { REASON="the game window is not on screen while the box is"; return 1; }
  local caption
  caption=$(x xdotool getwindowname "$box" 2>/dev/null)
  [ -z "$caption" ] || { REASON="box caption '$caption', expected none"; return 1; }
  # Its text is drawn with X's core fonts and can't be read back here; that it is drawn at all can.
  local geo bw bh bx by colours=1 deadline
  geo=$(x xdotool getwindowgeometry --shell "$box")
  bw=$(sed -n 's/^WIDTH=//p' <<<"$geo"); bh=$(sed -n 's/^HEIGHT=//p' <<<"$geo")
  bx=$(sed -n 's/^X=//p' <<<"$geo"); by=$(sed -n 's/^Y=//p' <<<"$geo")
  [ "$bw" -ge 100 ] && [ "$bw" -le 640 ] && [ "$bh" -ge 50 ] && [ "$bh" -le 400 ] ||
    { REASON="box is ${bw}x${bh}"; return 1; }
  deadline=$((SECONDS + (3) * SLOW))
  while [ "$SECONDS" -lt "$deadline" ]; do
    x import -window root "$CASE_DIR/box.png" 2>/dev/null &&
      colours=$(convert "$CASE_DIR/box.png" -crop "${bw}x${bh}+${bx}+${by}" -format %k info: 2>/dev/null)
    [ "${colours:-1}" -gt 1 ] && break
    sleep 0.1
  done
  [ "${colours:-1}" -gt 1 ] || { REASON="the box stays blank"; return 1; }
  # The game waits on the box.
  game_running || { REASON="the game ended while its box was up"; return 1; }
  # No window manager hands the focus back to the game: close_message_box does what one would.
  close_message_box || return 1
  wait_for_title 5 || return 1
  sleep 0.3
  [ -z "$(dialog_windows)" ] || { REASON="a second message box came up"; return 1; }
  quit_game 5
}
case_font_missing() { font_failure_case missing; }
case_font_random_bytes() { font_failure_case random; }
case_font_empty() { font_failure_case empty; }

# $1: what becomes of the title picture: missing, empty, random or text.
broken_title_case() {
  local title="$CASE_DIR/game/img/big/title2.png"
  case $1 in
    missing) rm -f "$title" ;;
    empty) : >"$title" ;;
    random) head -c 4096 /dev/urandom >"$title" ;;
    text) printf 'Not a picture, just a few words\nin a text file.\n' >"$CASE_DIR/notes.txt"
          mv "$CASE_DIR/notes.txt" "$title" ;;
  esac
  launch_game
  wait_for_window && focus "$GAME_WIN" || return 1
  # Black once the game draws at all, and black it stays.
  local seen deadline=$((SECONDS + 3 * SLOW))
  seen=$(classify_window)
  while [ "$seen" != black ] && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.1
    seen=$(classify_window)
  done
  sleep 1
  seen=$(classify_window)
  [ "$seen" = black ] || { REASON="window reads $seen, expected black"; return 1; }
  [ -z "$(dialog_windows)" ] || { REASON="a message box came up"; return 1; }
  # Enter still opens song select, over the folder's own select.png.
  expect_from "$CASE_DIR/game/img/big/select.png" "$DEMO_SELECT_POINTS" || return 1
  press Return
  wait_for_screen "song select after Enter" 5 "$EXPECTED" "$DEMO_TOLERANCE" || return 1
  quit_game 5
}
case_title_missing() { broken_title_case missing; }
case_title_empty() { broken_title_case empty; }
case_title_random_bytes() { broken_title_case random; }
case_title_text_file() { broken_title_case text; }

# ---- a whole run --------------------------------------------------------------------------------

# Every screen's background is a colour of its own (RUN_TITLE and the others), so one screenshot
# tells which screen is up; the song's box on song select has one too, and so has every rank.
RUN_BOX="120,120,120"
RANK_S="250,250,120" RANK_A="120,250,250" RANK_B="250,120,250" RANK_C="240,120,30"

# A song whose sound ends long before its one note comes down: the play is over in a moment,
# nothing is graded, and the result reads 0 everywhere with rank C.
make_whole_run_folder() {
  local game="$CASE_DIR/game"
  # The test song is the only one: the demo's songs go.
  rm -rf "$game/txt" "$game/music"
  mkdir -p "$game/img/big" "$game/img/little" "$game/txt" "$game/music" || return 1
  solid_picture "$game/img/big/title2.png" 640x480 "$RUN_TITLE" &&
    solid_picture "$game/img/big/select.png" 640x480 "$RUN_SELECT" &&
    solid_picture "$game/img/big/play.png" 640x480 "$RUN_PLAY" &&
    make_result_picture "$game/img/big/result.png" &&
    solid_picture "$game/img/little/s.png" 100x100 "$RANK_S" &&
    solid_picture "$game/img/little/a.png" 100x100 "$RANK_A" &&
    solid_picture "$game/img/little/b.png" 100x100 "$RANK_B" &&
    solid_picture "$game/img/little/c.png" 100x100 "$RANK_C" &&
    solid_picture "$game/img/little/box.png" 300x40 "$RUN_BOX" || return 1
  printf 'Test Song\n1 2 3\n0\nBASIC\n0.1,1\nADVANCED\n0.1,2\nEXTREME\n0.1,3\n' >"$game/txt/song.txt" &&
    cp "$FIXTURES/tone.mp3" "$game/music/song.mp3"
}

# Reads the window once against $1, "x,y=r,g,b ...": true when every point shows its colour
# (within $2 per channel, default 3); SEEN as for samples_match.
screen_shows() {
  mapfile -t SAMPLES < <(sample_window "$(points_of "$1")")
  samples_match "$1" "${2:-3}" "no screenshot"
}

# wait_for_screen NAME SECONDS POINTS [MOST]: the window shows POINTS (as for screen_shows)
# within SECONDS (times SLOW); REASON, naming the screen NAME, says what it showed instead.
wait_for_screen() {
  wait_until "$2" 0.05 "while waiting for $1" screen_shows "$3" "${4:-3}" && return 0
  if [ $? = 2 ]; then REASON+=" (last read: $SEEN)"; else REASON="$1 did not show within $2 s (read: $SEEN)"; fi
  return 1
}

# Pixels of the last screenshot, in the rectangle $1 ("WxH+x+y" inside the game window), whose
# three channels are all at least 160: white text, even at its smoothed edges.
bright_pixels() {
  local geo wx wy size=${1%%+*} at=${1#*+}
  geo=$(x xdotool getwindowgeometry --shell "$GAME_WIN" 2>/dev/null) || return 1
  wx=$(sed -n 's/^X=//p' <<<"$geo")
  wy=$(sed -n 's/^Y=//p' <<<"$geo")
  convert "$CASE_DIR/shot.png" -crop "$size+$((wx + ${at%+*}))+$((wy + ${at#*+}))" +repage \
    -fx 'min(r,min(g,b)) >= 160/255' -format '%[fx:round(mean*w*h)]' info: 2>/dev/null
}

TITLE_SCREEN="3,3=$RUN_TITLE 636,3=$RUN_TITLE 3,476=$RUN_TITLE 636,476=$RUN_TITLE 320,240=$RUN_TITLE"
# Corners clear of the song wheel and the level numbers, and the one song's box, right of its name.
SELECT_SCREEN="3,3=$RUN_SELECT 636,3=$RUN_SELECT 3,476=$RUN_SELECT 636,476=$RUN_SELECT 470,150=$RUN_SELECT 600,236=$RUN_BOX"
# The background round the rank picture and the see-through rectangle, the rank picture's
# corners, and black in the rectangle where no number goes.
RESULT_SCREEN="3,3=$RUN_RESULT 636,3=$RUN_RESULT 3,476=$RUN_RESULT 636,476=$RUN_RESULT 150,300=$RUN_RESULT"
RESULT_SCREEN+=" 296,130=$RUN_RESULT 403,130=$RUN_RESULT 350,76=$RUN_RESULT 350,183=$RUN_RESULT 396,300=$RUN_RESULT 500,444=$RUN_RESULT"
RESULT_SCREEN+=" 301,81=$RANK_C 398,81=$RANK_C 301,178=$RANK_C 398,178=$RANK_C 350,130=$RANK_C"
RESULT_SCREEN+=" 630,185=0,0,0 630,435=0,0,0 560,300=0,0,0"

case_whole_run() {
  make_whole_run_folder || { REASON="could not make the test pictures and song"; return 1; }
  launch_game
  wait_for_window && focus "$GAME_WIN" || return 1
  wait_for_screen "the title" 10 "$TITLE_SCREEN" || return 1
  press Return
  wait_for_screen "song select" 5 "$SELECT_SCREEN" || return 1
  press Return
  # A 0.4 s sound: the play is over well within the time allowed.
  if ! wait_for_screen "the result" 10 "$RESULT_SCREEN"; then
    screen_shows "3,3=$RUN_PLAY 636,3=$RUN_PLAY 3,476=$RUN_PLAY 636,476=$RUN_PLAY" &&
      REASON="still on the play screen 10 s after Enter on song select"
    return 1
  fi
  # Score, max combo, PERFECT, GOOD and MISS, 51 px apart from (407, 192), each "0" in white on
  # the black behind the see-through rectangle: something white, and no wider than one digit.
  local row y digit wider
  for row in 0 1 2 3 4; do
    y=$((192 + 51 * row))
    digit=$(bright_pixels "30x38+405+$y")
    wider=$(bright_pixels "200x38+440+$y")
    [ "${digit:-0}" -gt 0 ] || { REASON="result number $((row + 1)) at (407, $y): nothing white"; return 1; }
    [ "${wider:-1}" -eq 0 ] ||
      { REASON="result number $((row + 1)) at (407, $y) is wider than one digit ($wider white pixels right of x 440)"; return 1; }
  done
  press Return
  wait_for_screen "song select after the result" 5 "$SELECT_SCREEN" || return 1
  quit_game 5
}

# ---- the demo game folder -----------------------------------------------------------------------

# The demo's own pictures, compared pixel by pixel with the PNG files, 6 a channel either way.
DEMO_TOLERANCE=6
# The title has nothing drawn over it: the diamond, the logo, the strap lines, the grid, PRESS
# ENTER, and dark sky in the corners.
DEMO_TITLE_POINTS="320,45 320,62 200,160 330,140 320,212 250,231 300,256 215,357 600,383 590,440"
DEMO_TITLE_POINTS+=" 320,400 200,417 20,20 620,300 60,470"
# Song select, clear of the title field, the wheel, the level numbers and the marker: the heading,
# NOW PREVIEWING, the wheel's arrows, the difficulty names and the key help at the bottom.
DEMO_SELECT_POINTS="30,30 120,31 590,30 50,120 130,124 500,56 512,113 512,356 310,150 350,420"
DEMO_SELECT_POINTS+=" 60,375 200,375 270,375 128,460 376,460 470,460 20,250 600,400 330,360"
# The centre of the song wheel: the box's slanted left end, its borders and its right end, all
# clear of the song's name.
DEMO_BOX_POINTS="324,250 330,240 338,226 400,218 500,253 560,236 600,240 630,225"
# The play: the right-hand panel away from the counters, the level and the song's name...
DEMO_PANEL_POINTS="436,22 600,24 424,300 441,340 470,455 520,393 600,460 630,350 500,80"
# ...and, as long as no note is falling, the lanes around the combo and above the key names.
DEMO_LANE_POINTS="36,386 216,386 396,386 36,370 216,369 100,300 300,320 380,100 60,40 415,200 5,470"
# Where notes fall, above the judgement line.
DEMO_LANES_AREA="409x351+12+0"
# Each lane's note picture, lane 1 to 9.
DEMO_NOTE_PICTURES=(blue aqua green whitegreen yellow whiteyellow red shockingpink pink)

now_ms() {
  local t=${EPOCHREALTIME/[.,]/}
  echo $((10#$t / 1000))
}

# With KORUNDEL_SCREENSHOTS set, the window image $1 is kept there as $2 for a person to look at.
keep_screenshot() {
  [ -n "${KORUNDEL_SCREENSHOTS:-}" ] || return 0
  mkdir -p "$KORUNDEL_SCREENSHOTS" && cp "$1" "$KORUNDEL_SCREENSHOTS/$2" ||
    { REASON="could not keep $2 in $KORUNDEL_SCREENSHOTS"; return 1; }
}

# Pixels of the image $1 in the rectangle $2 ("WxH+x+y") within the fuzz $4 (a percentage) of the
# colour $3 ("r,g,b"): prints their count and their bounding box inside the rectangle.
colour_blob() {
  convert "$1" -crop "$2" +repage -alpha off -fuzz "$4" -fill black +opaque "rgb($3)" \
    -fill white -opaque "rgb($3)" -format '%[fx:round(mean*w*h)] %@' info: 2>/dev/null
}

# Pixels of the rectangle $3 where the images $1 and $2 differ by more than 6 in some channel.
differing_pixels() {
  convert \( "$1" -crop "$3" +repage \) \( "$2" -crop "$3" +repage \) -alpha off \
    -compose difference -composite -separate -evaluate-sequence max -threshold 2.5% \
    -format '%[fx:round(mean*w*h)]' info: 2>/dev/null
}

# Splits a bounding box "WxH+x+y" into BOX_W BOX_H BOX_X BOX_Y.
split_box() {
  [[ "$1" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
  BOX_W=${BASH_REMATCH[1]} BOX_H=${BASH_REMATCH[2]} BOX_X=${BASH_REMATCH[3]} BOX_Y=${BASH_REMATCH[4]}
}

case_demo_game_folder() {
  local game="$CASE_DIR/game" shots="$CASE_DIR/shots"
  local big="$game/img/big" little="$game/img/little"
  mkdir -p "$shots"

  # The song select opens on the first chart by name; its first Basic note is the one to see.
  local chart first note_time lane
  chart=$(find "$game/txt" -maxdepth 1 -type f ! -name '.*' -printf '%f\n' | LC_ALL=C sort -f | head -n 1)
  [ -n "$chart" ] || { REASON="no chart in the demo game folder"; return 1; }
  first=$(awk '/^BASIC\r?$/ { getline; sub(/\r$/, ""); print; exit }' "$game/txt/$chart")
  note_time=${first%,*} lane=${first#*,}
  [[ "$note_time" =~ ^[0-9]+(\.[0-9]+)?$ && "$lane" =~ ^[1-9]$ ]] ||
    { REASON="the first Basic note of txt/$chart reads '$first'"; return 1; }
  local note_picture="$little/${DEMO_NOTE_PICTURES[lane - 1]}.png" note_x=$((16 + 45 * (lane - 1)))
  local note_ms
  note_ms=$(awk -v t="$note_time" 'BEGIN { printf "%d", t * 1000 }')

  local title_screen select_screen box_screen play_screen panel_screen
  expect_from "$big/title2.png" "$DEMO_TITLE_POINTS" || return 1
  title_screen=$EXPECTED
  expect_from "$big/select.png" "$DEMO_SELECT_POINTS" || return 1
  select_screen=$EXPECTED
  expect_from "$big/play.png" "$DEMO_PANEL_POINTS" || return 1
  panel_screen=$EXPECTED
  expect_from "$big/play.png" "$DEMO_LANE_POINTS" || return 1
  play_screen="$panel_screen $EXPECTED"
  # Song select as it should look around the texts: the background with the centre song's box.
  local select_expected="$CASE_DIR/select-expected.png"
  convert "$big/select.png" "$little/box.png" -geometry +322+217 -composite \
    -background black -alpha remove -alpha off "$select_expected" 2>/dev/null ||
    { REASON="could not lay box.png over select.png"; return 1; }
  expect_from "$select_expected" "$DEMO_BOX_POINTS" || return 1
  box_screen=$EXPECTED

  launch_game
  wait_for_window && focus "$GAME_WIN" || return 1

  # The title.
  wait_for_screen "the title picture" 10 "$title_screen" "$DEMO_TOLERANCE" || return 1
  window_image "$shots/title.png" && keep_screenshot "$shots/title.png" demo-title.png || return 1

  # Song select: the background, and once it has settled, the first song's name in the title
  # field in Basic's colour, and in the centre box of the wheel.
  press Return
  wait_for_screen "song select" 5 "$select_screen" "$DEMO_TOLERANCE" || return 1
  sleep 0.3
  local select_shot="$shots/select.png"
  shoot_window "$select_shot" || return 1
  image_shows "$select_shot" "$select_screen" "$DEMO_TOLERANCE" ||
    { REASON="song select did not stay on screen ($SEEN)"; return 1; }
  keep_screenshot "$select_shot" demo-select.png || return 1
  image_shows "$select_shot" "$box_screen" "$DEMO_TOLERANCE" ||
    { REASON="the centre box of the wheel is not box.png at (322,217): $SEEN"; return 1; }
  # The marker under the difficulties reaches up into the field's last rows: they are left out.
  local basic="126,206,244" field="261x130+37+170" blob count
  blob=$(colour_blob "$select_expected" "$field" "$basic" 12%)
  [ "${blob%% *}" = 0 ] || { REASON="select.png itself has Basic's colour in the title field ($blob)"; return 1; }
  blob=$(colour_blob "$select_shot" "$field" "$basic" 12%)
  count=${blob%% *}
  [ "${count:-0}" -ge 200 ] && split_box "${blob#* }" ||
    { REASON="no title in Basic's colour in the title field (37,170) 261x130 (${blob:-unreadable})"; return 1; }
  # Centred in the field, both ways.
  local cx=$((2 * BOX_X + BOX_W)) cy=$((2 * BOX_Y + BOX_H))
  [ "$cx" -ge $((261 - 16)) ] && [ "$cx" -le $((261 + 16)) ] && [ "$cy" -ge $((135 - 20)) ] && [ "$cy" -le $((135 + 20)) ] ||
    { REASON="the title in the field is off centre: $count pixels in ${blob#* } of the field 261x135"; return 1; }
  local cream="255,240,200" name_area="290x32+342+220"
  blob=$(colour_blob "$select_expected" "$name_area" "$cream" 15%)
  [ "${blob%% *}" = 0 ] || { REASON="the centre box itself has the names' colour ($blob)"; return 1; }
  blob=$(colour_blob "$select_shot" "$name_area" "$cream" 15%)
  count=${blob%% *}
  [ "${count:-0}" -ge 100 ] && split_box "${blob#* }" ||
    { REASON="no song name on the centre box at (342,224) (${blob:-unreadable})"; return 1; }
  [ "$BOX_X" -le 6 ] || { REASON="the name on the centre box starts ${BOX_X} px right of (342,224)"; return 1; }

  # The play: its background, and the counters from the start.
  press Return
  wait_for_screen "the play" 5 "$play_screen" "$DEMO_TOLERANCE" || return 1
  local start_ms play_shot="$shots/play-start.png" area dark lit
  start_ms=$(now_ms)
  window_image "$play_shot" || return 1
  # "SCORE" and the score's digits.
  for area in 70x22+430+50 60x22+540+50; do
    dark=$(bright_in "$big/play.png" "$area")
    [ "$dark" = 0 ] || { REASON="play.png itself is bright at $area"; return 1; }
    lit=$(bright_in "$play_shot" "$area")
    [ "${lit:-0}" -ge 20 ] || { REASON="no score line 'SCORE   : 0000000' at $area (${lit:-unreadable} bright pixels)"; return 1; }
  done

  # The first note, falling in its lane: where it is whole in the lanes, the window shows its
  # picture over play.png exactly. It is looked for in its own lane's column, and is the lowest
  # note there: the notes after it in the same lane may already be falling above it.
  local colour reference="$CASE_DIR/note-reference.png"
  local column_x=$((note_x - 4)) column_h=351
  local column="45x$column_h+$column_x+0"
  colour=$(colours_at "$note_picture" "20,9")
  [ -n "$colour" ] || { REASON="could not read $note_picture"; return 1; }
  blob=$(colour_blob "$big/play.png" "$DEMO_LANES_AREA" "$colour" 20%)
  [ "${blob%% *}" = 0 ] || { REASON="play.png itself has the note's colour $colour in the lanes ($blob)"; return 1; }
  convert "$big/play.png" "$note_picture" -geometry "+$note_x+150" -composite -alpha off "$reference" &&
    blob=$(colour_blob "$reference" "$column" "$colour" 20%) && split_box "${blob#* }" ||
    { REASON="could not find the note in a picture made to show it"; return 1; }
  local ref_w=$BOX_W ref_h=$BOX_H dx=$((BOX_X + column_x - note_x)) dy=$((BOX_Y - 150))
  local deadline_ms=$((start_ms + note_ms + 4000)) found_ms="" note_shot="$shots/play.png" seen="nothing"
  while [ "$(now_ms)" -lt "$deadline_ms" ]; do
    shoot_window "$note_shot" || return 1
    blob=$(colour_blob "$note_shot" "$column" "$colour" 20%)
    if [ "${blob%% *}" != 0 ] && split_box "${blob#* }"; then
      seen="$blob"
      # Whole, not half above the window: alone, or the lowest of several, inside the lanes.
      if [ "$BOX_W" = "$ref_w" ] && [ "$BOX_H" -ge "$ref_h" ] && [ $((BOX_Y + BOX_H)) -lt "$column_h" ]; then
        BOX_Y=$((BOX_Y + BOX_H - ref_h)) BOX_H=$ref_h
        found_ms=$(now_ms)
        break
      fi
    fi
    if ! game_running; then
      game_ended "waiting for the first note"
      return 1
    fi
    image_shows "$note_shot" "$panel_screen" "$DEMO_TOLERANCE" || { REASON="the play left the screen before its first note came ($SEEN)"; return 1; }
    sleep 0.1
  done
  [ -n "$found_ms" ] ||
    { REASON="no whole $(basename "$note_picture") note in the lanes within $(((deadline_ms - start_ms) / 1000)) s (last seen: $seen)"; return 1; }
  keep_screenshot "$note_shot" demo-play.png || return 1
  image_shows "$note_shot" "$panel_screen" "$DEMO_TOLERANCE" || { REASON="the play's panel is not play.png with the note up ($SEEN)"; return 1; }
  local left=$((BOX_X + column_x - dx)) top=$((BOX_Y - dy))
  [ "$left" = "$note_x" ] || { REASON="the first note (lane $lane) is at x $left, not $note_x"; return 1; }
  # The note moves 4 px a frame from y -10: it has been up (top + 10) / 240 s.
  local shown_ms=$((found_ms - start_ms - (top + 10) * 1000 / 240))
  [ "$shown_ms" -ge $((note_ms - 700)) ] ||
    { REASON="the first note (at $note_time s) came $shown_ms ms into the play"; return 1; }
  # Its top is found from a part of it only: a pixel or two either way is allowed for.
  local expected="$CASE_DIR/note-expected.png" off differ first_differ="" best=""
  for off in 0 -1 1 -2 2; do
    convert "$big/play.png" "$note_picture" -geometry "+$note_x+$((top + off))" -composite -alpha off "$expected" 2>/dev/null &&
      differ=$(differing_pixels "$note_shot" "$expected" "40x18+$note_x+$((top + off))") || continue
    first_differ=${first_differ:-$differ}
    [ "$differ" = 0 ] && { best=$off; break; }
  done
  [ -n "$best" ] ||
    { REASON="the first note at ($note_x,$top) does not look like $(basename "$note_picture") over play.png (${first_differ:-all} of its 720 pixels differ)"; return 1; }

  quit_game 5
}

# ---- a window the player shapes, under a window manager ------------------------------------------

# scaled_title_points W H OX OY: the quadrant title drawn W x H at (OX, OY) in the window; prints
# "x,y r,g,b" for points near its corners and either side of its centre.
scaled_title_points() {
  local w=$1 h=$2 ox=$3 oy=$4 cx cy p
  cx=$((ox + w / 2)) cy=$((oy + h / 2))
  for p in "$((ox + 3)),$((oy + 3)) $TOP_LEFT" "$((ox + w - 4)),$((oy + 3)) $TOP_RIGHT" \
    "$((ox + 3)),$((oy + h - 4)) $BOTTOM_LEFT" "$((ox + w - 4)),$((oy + h - 4)) $BOTTOM_RIGHT" \
    "$((cx - 10)),$((cy - 10)) $TOP_LEFT" "$((cx + 10)),$((cy - 10)) $TOP_RIGHT" \
    "$((cx - 10)),$((cy + 10)) $BOTTOM_LEFT" "$((cx + 10)),$((cy + 10)) $BOTTOM_RIGHT"; do
    echo "$p"
  done
}

# window_shows WINDOW_W WINDOW_H PICTURE_W PICTURE_H OX OY: the window is that size and shows the
# title at that size and place, black at the sides left over; SEEN says what it showed instead.
window_shows() {
  local ww=$1 wh=$2 pw=$3 ph=$4 ox=$5 oy=$6 points="" expected=() samples i=0 line
  window_geometry || { SEEN="no window"; return 1; }
  [ "$WIN_W" = "$ww" ] && [ "$WIN_H" = "$wh" ] || { SEEN="a ${WIN_W}x${WIN_H} window"; return 1; }
  while read -r line; do
    points+="${line% *} "
    expected+=("${line#* }")
  done < <(scaled_title_points "$pw" "$ph" "$ox" "$oy")
  # Black bars: left and right of the picture, or above and below it.
  if [ "$ox" -gt 2 ]; then
    points+="1,$((wh / 2)) $((ox - 2)),$((wh / 2)) $((ox + pw + 1)),$((wh / 2)) $((ww - 2)),$((wh / 2)) "
    expected+=(0,0,0 0,0,0 0,0,0 0,0,0)
  fi
  if [ "$oy" -gt 2 ]; then
    points+="$((ww / 2)),1 $((ww / 2)),$((oy - 2)) $((ww / 2)),$((oy + ph + 1)) $((ww / 2)),$((wh - 2)) "
    expected+=(0,0,0 0,0,0 0,0,0 0,0,0)
  fi
  mapfile -t samples < <(sample_window "$points")
  [ "${#samples[@]}" = "${#expected[@]}" ] || { SEEN="no screenshot"; return 1; }
  for ((i = 0; i < ${#expected[@]}; i++)); do
    near "${samples[i]}" "${expected[i]}" 6 || { SEEN="points $points read ${samples[*]}"; return 1; }
  done
}

# wait_for_window_showing SECONDS ARGS...: window_shows, within that many seconds (times SLOW).
wait_for_window_showing() {
  local seconds=$1
  shift
  wait_until "$seconds" 0.1 "while waiting for its window to be $1x$2" window_shows "$@" && return 0
  [ $? = 2 ] || REASON="expected a $1x$2 window with the title $3x$4 at $5,$6; saw $SEEN"
  return 1
}

# The game with the quadrant title, its window mapped and focused.
start_title_game() {
  make_test_title "$CASE_DIR/game/img/big/title2.png" || { REASON="could not make the test picture"; return 1; }
  launch_game
  wait_for_window || return 1
  focus "$GAME_WIN" || return 1
}

resize_window() { x xdotool windowsize "$GAME_WIN" "$1" "$2"; }

SCREEN_W=1920 SCREEN_H=1080

case_scaled_twice() {
  start_title_game || return 1
  wait_for_window_showing 10 640 480 640 480 0 0 || return 1
  resize_window 1280 960
  wait_for_window_showing 5 1280 960 1280 960 0 0
}

case_wide_window_has_bars() {
  start_title_game || return 1
  resize_window 1000 480
  wait_for_window_showing 10 1000 480 640 480 180 0 || return 1
  resize_window 640 800
  wait_for_window_showing 5 640 800 640 480 0 160
}

case_fullscreen_and_back() {
  start_title_game || return 1
  resize_window 1280 960
  wait_for_window_showing 10 1280 960 1280 960 0 0 || return 1
  local key
  for key in F11 alt+Return; do
    press "$key"
    wait_for_window_showing 5 "$SCREEN_W" "$SCREEN_H" 1440 1080 240 0 || { REASON="$key: $REASON"; return 1; }
    [ "$WIN_X,$WIN_Y" = 0,0 ] || { REASON="$key: fullscreen at $WIN_X,$WIN_Y"; return 1; }
    press "$key"
    wait_for_window_showing 5 1280 960 1280 960 0 0 || { REASON="$key again: $REASON"; return 1; }
  done
  # Neither key reached the title: an Enter there would have opened song select.
  window_shows 1280 960 1280 960 0 0 || { REASON="after the keys: $SEEN"; return 1; }
}

# With a graphics card the game draws into a texture that the card scales: here that path runs on
# Mesa's OpenGL, asked for by name.
case_scaled_by_opengl() {
  if [ "$SLOW" != 1 ]; then
    # Mesa's OpenGL allocates so much that AddressSanitizer, unwinding every allocation, takes
    # minutes for a frame; the path is the game's own only as far as the software one is.
    SKIP="a sanitizer build: Mesa's OpenGL is too slow under it to show a frame"
    return 0
  fi
  local result=0
  export SDL_RENDER_DRIVER=opengl
  start_title_game || result=1
  unset SDL_RENDER_DRIVER
  [ "$result" = 0 ] || return 1
  resize_window 1280 960
  wait_for_window_showing 10 1280 960 1280 960 0 0 || return 1
  resize_window 1000 480
  wait_for_window_showing 5 1000 480 640 480 180 0 || return 1
  press F11
  wait_for_window_showing 5 "$SCREEN_W" "$SCREEN_H" 1440 1080 240 0
}

# The settings file's window section, on one line: "width=W height=H maximised=M fullscreen=F".
remembered() {
  awk -F' *= *' '/^\[/ { in_window = ($0 == "[window]") } in_window && NF == 2 { printf "%s=%s ", $1, $2 }' \
    "$XDG_CONFIG_HOME/korundel/settings.ini" 2>/dev/null
}

case_next_start_as_left() {
  start_title_game || return 1
  resize_window 1280 960
  wait_for_window_showing 10 1280 960 1280 960 0 0 || return 1
  quit_game 10 || return 1
  grep -q "width=1280 height=960 maximised=false fullscreen=false" <<<"$(remembered)" ||
    { REASON="settings file: $(remembered)"; return 1; }
  start_title_game || return 1
  wait_for_window_showing 10 1280 960 1280 960 0 0 || { REASON="second start: $REASON"; return 1; }
  # Maximised: opens maximised, and gives back its own size when restored.
  press super+Up
  local i
  for ((i = 0; i < 50; i++)); do
    window_geometry && [ "$WIN_W" -gt 1280 ] && break
    sleep 0.1
  done
  [ "$WIN_W" -gt 1280 ] || { REASON="Super+Up did not maximise: ${WIN_W}x${WIN_H}"; return 1; }
  quit_game 10 || return 1
  grep -q "width=1280 height=960 maximised=true" <<<"$(remembered)" ||
    { REASON="settings file after maximising: $(remembered)"; return 1; }
  start_title_game || return 1
  for ((i = 0; i < 50; i++)); do
    x xprop -id "$GAME_WIN" _NET_WM_STATE 2>/dev/null | grep -q MAXIMIZED_VERT && break
    sleep 0.1
  done
  x xprop -id "$GAME_WIN" _NET_WM_STATE | grep -q MAXIMIZED_VERT || { REASON="third start not maximised"; return 1; }
  press super+Up
  wait_for_window_showing 10 1280 960 1280 960 0 0 || { REASON="restored: $REASON"; return 1; }
  # Fullscreen: opens fullscreen.
  press F11
  wait_for_window_showing 5 "$SCREEN_W" "$SCREEN_H" 1440 1080 240 0 || return 1
  quit_game 10 || return 1
  start_title_game || return 1
  wait_for_window_showing 10 "$SCREEN_W" "$SCREEN_H" 1440 1080 240 0 || { REASON="fourth start: $REASON"; return 1; }
  press F11
  wait_for_window_showing 5 1280 960 1280 960 0 0 || { REASON="fourth start, F11: $REASON"; return 1; }
}

# ---- running ------------------------------------------------------------------------------------

# run_window_case NAME FUNCTION: FUNCTION run in a case folder of its own, and its line. A case
# that sets SKIP is skipped. WINDOW_CASES, where set, runs only the cases whose names match that
# extended regular expression.
run_window_case() {
  local name=$1 fn=$2
  [ -z "${WINDOW_CASES:-}" ] || grep -Eq -- "$WINDOW_CASES" <<<"$name" || return 0
  REASON=""
  GAME_WIN=""
  new_case_folder
  # Each case starts without a settings file, as on a first start.
  export XDG_CONFIG_HOME="$CASE_DIR/config" XDG_DATA_HOME="$CASE_DIR/data"
  SKIP=""
  if "$fn"; then
    if [ -n "$SKIP" ]; then skipped "$name" "$SKIP"; else ok "$name"; fi
  else
    not_ok "$name" "${REASON:-failed}"
    quote_game_output tail 5
    keep_last_screenshot window
  fi
  stop_game
  rm -rf "$CASE_DIR"
}

# A private server from :90 up, with a white root, so that black inside the window can only come
# from the game.
start_test_display 90 160 -wr

run_window_case "window: shown once, caption Korundel, 640x480, the game's own" case_window_caption_and_size
run_window_case "title picture drawn at (0,0) once the black loading screen is done" case_title_after_black_loading
run_window_case "Esc on the title ends the game with exit code 0" case_escape_exits
run_window_case "a window close request ends the game with exit code 0" case_close_request_exits
run_window_case "SIGTERM ends the game with exit code 0" case_sigterm_exits
run_window_case "no txt folder: the message, then exit code 1" case_chart_folder_missing
run_window_case "the display going away ends the game with exit code 1" case_display_lost
run_window_case "font file missing: one message box, then the title, Esc exits 0" case_font_missing
run_window_case "font file of random bytes: one message box, then the title, Esc exits 0" case_font_random_bytes
run_window_case "font file empty: one message box, then the title, Esc exits 0" case_font_empty
run_window_case "title picture missing: black window, Enter and Esc still work" case_title_missing
run_window_case "title picture empty: black window, Enter and Esc still work" case_title_empty
run_window_case "title picture of random bytes: black window, Enter and Esc still work" case_title_random_bytes
run_window_case "title picture is a text file: black window, Enter and Esc still work" case_title_text_file
run_window_case "a whole run" case_whole_run
run_window_case "the demo game folder" case_demo_game_folder

# A screen of a common desktop's size, with a window manager.
stop_xvfb
XVFB_SCREEN="${SCREEN_W}x${SCREEN_H}x24" start_test_display 90 160 -wr
if start_window_manager; then
  run_window_case "resized to 1280x960: the title at twice its size" case_scaled_twice
  run_window_case "a window wider or taller than 4:3: the title centred, black bars" case_wide_window_has_bars
  run_window_case "F11 and Alt+Enter: fullscreen, and back at the window's size" case_fullscreen_and_back
  run_window_case "the next start opens as the window was left: size, maximised, fullscreen" case_next_start_as_left
  run_window_case "drawn with OpenGL: scaled to 1280x960, bars at 1000x480, fullscreen" case_scaled_by_opengl
  stop_window_manager
else
  not_ok "start openbox" "$REASON"
fi

finish
