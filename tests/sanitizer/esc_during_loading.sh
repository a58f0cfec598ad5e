#!/usr/bin/env bash
# The game built with ThreadSanitizer, started in a real window under Xvfb and ended with Esc at
# moments all through its background loading (pictures, fonts, a library's charts), and once after
# it: the loader threads, the library's reading and the main thread must never race, whenever the
# game ends.
#
#   esc_during_loading.sh <path-to-korundel> <path-to-game-folder>
set -u

LIB="$(dirname "$0")/../lib"
source "$LIB/report.sh"
source "$LIB/display.sh"
source "$LIB/game.sh"

read_game_args "$@"
open_work tsan

# The demo folder with 30 songs, so that 30 title fonts load besides the pictures and fonts. Every
# run starts the game in this one copy.
CASE_DIR=$WORK
cp -a "$GAME_DIR/." "$WORK/game/"
first=$(ls "$WORK/game/txt" | head -n 1)
for i in $(seq -w 1 26); do
  cp "$WORK/game/txt/$first" "$WORK/game/txt/copy$i.txt"
  ln -s "${first%.txt}.mp3" "$WORK/game/music/copy$i.mp3"
done

start_test_display 360 400

# $1: seconds from the start to the Esc.
run_once() {
  local after=$1 reason="" i
  launch_game
  sleep "$after"
  # Esc goes to the focused window; pressed until the game has gone (the first press may come
  # before its window exists).
  for ((i = 0; i < 200; i++)); do
    game_running || break
    x xdotool key Escape 2>/dev/null
    sleep 0.05
  done
  if game_running; then
    reason="still running 10 s after the first Esc"
    stop_game
  else
    wait_for_exit 0
    [ "$EXIT_CODE" = 0 ] || reason="exit code $EXIT_CODE"
  fi
  if grep -q 'ThreadSanitizer' "$CASE_DIR/game.log"; then
    reason="${reason:+$reason; }$(grep -m 1 -A 12 'WARNING: ThreadSanitizer' "$CASE_DIR/game.log" | tr '\n' ' ' | cut -c 1-600)"
  fi
  if [ -z "$reason" ]; then
    ok "Esc ${after} s after the start${LABEL:+ ($LABEL)}"
  else
    not_ok "Esc ${after} s after the start${LABEL:+ ($LABEL)}" "$reason"
  fi
}

LABEL=""
for after in 0 0.05 0.1 0.2 0.3 0.5 0.8 1.2 2 4; do run_once "$after"; done

# The same folder listed as a library of 1,000 songs ([library] songs = all): its charts are read
# on a thread of their own while the title shows, and the titles near the cursor fitted as they
# come in.
for i in $(seq -w 27 999); do cp "$WORK/game/txt/$first" "$WORK/game/txt/copy$i.txt"; done
mkdir -p "$XDG_CONFIG_HOME/korundel"
printf '\n[library]\nsongs = all\n' >>"$XDG_CONFIG_HOME/korundel/settings.ini"
LABEL="a library"
for after in 0 0.05 0.1 0.3 0.6 1.5; do run_once "$after"; done

finish
