#!/usr/bin/env bash
# The game built with ThreadSanitizer, started in a real window under Xvfb and ended with Esc at
# moments all through its background loading (pictures, fonts), and once after it: the loader
# threads and the main thread must never race, whenever the game ends.
#
#   esc_during_loading.sh <path-to-korundel> <path-to-game-folder>
set -u

if [ $# -ne 2 ] || [ ! -x "$1" ] || [ ! -d "$2" ]; then
  echo "usage: $0 <path-to-korundel> <path-to-game-folder>" >&2
  exit 2
fi
GAME_BIN=$(realpath "$1")
GAME_DIR=$(realpath "$2")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/korundel-tsan.XXXXXX")
XVFB_PID=""
GAME_PID=""
PASSED=0
FAILED=0

source "$(dirname "$0")/../lib/display.sh"
source "$(dirname "$0")/../lib/game.sh"

cleanup() {
  stop_game
  stop_xvfb
  rm -rf "$WORK"
}
trap cleanup EXIT

# The demo folder with 30 songs, so that 30 title fonts load besides the pictures and fonts.
cp -a "$GAME_DIR/." "$WORK/game/"
first=$(ls "$WORK/game/txt" | head -n 1)
for i in $(seq -w 1 26); do
  cp "$WORK/game/txt/$first" "$WORK/game/txt/copy$i.txt"
  ln -s "${first%.txt}.mp3" "$WORK/game/music/copy$i.mp3"
done

start_test_display 360 400

# $1: seconds from the start to the Esc.
run_once() {
  local after=$1 log="$WORK/game-$1.err" reason="" i
  (cd "$WORK/game" && exec "$GAME_BIN") >/dev/null 2>"$log" &
  GAME_PID=$!
  sleep "$after"
  # Esc goes to the focused window; pressed until the game has gone (the first press may come
  # before its window exists).
  for ((i = 0; i < 200; i++)); do
    kill -0 "$GAME_PID" 2>/dev/null || break
    x xdotool key Escape 2>/dev/null
    sleep 0.05
  done
  if kill -0 "$GAME_PID" 2>/dev/null; then
    reason="still running 10 s after the first Esc"
    stop_game
  else
    wait "$GAME_PID"
    local code=$?
    GAME_PID=""
    [ "$code" = 0 ] || reason="exit code $code"
  fi
  if grep -q 'ThreadSanitizer' "$log"; then
    reason="${reason:+$reason; }$(grep -m 1 -A 12 'WARNING: ThreadSanitizer' "$log" | tr '\n' ' ' | cut -c 1-600)"
  fi
  if [ -z "$reason" ]; then
    echo "ok - Esc ${after} s after the start"
    PASSED=$((PASSED + 1))
  else
    echo "not ok - Esc ${after} s after the start: $reason"
    FAILED=$((FAILED + 1))
  fi
}

for after in 0 0.05 0.1 0.2 0.3 0.5 0.8 1.2 2 4; do run_once "$after"; done

echo "$PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
