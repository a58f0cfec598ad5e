#!/usr/bin/env bash
# A soak: the real game (best a sanitizer build) in a real window under Xvfb, driven by random key
# presses through every screen for SOAK_SECONDS (default 1800). Reports the plays completed, how
# the game ended, sanitizer reports, resident memory after warm-up and at the end, and open file
# descriptors at the start and the end.
#   tests/soak/run_soak.sh KORUNDEL_BINARY GAME_FOLDER
set -u
game_bin=$(realpath "$1")
source_folder=$(realpath "$2")
seconds=${SOAK_SECONDS:-1800}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/korundel-soak.XXXXXX)
xvfb_pid=""
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill -9 "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own, from :260 up.
source "$here/../lib/display.sh"
source "$here/../lib/game.sh"
WORK=$work
start_xvfb 260 300 || { echo "no free display" >&2; exit 2; }
xvfb_pid=$XVFB_PID

# The demo folder and a short song first in name order, so that plays end often.
cp -r "$source_folder" "$work/game"
printf 'Short\n1 2 3\n0\nBASIC\n0.5,1\nADVANCED\n0.5,5\nEXTREME\n0.5,9\n' > "$work/game/txt/aaa.txt"
cp "$here/../fixtures/tone.mp3" "$work/game/music/aaa.mp3"
result_png="$work/game/img/big/result.png"

# AddressSanitizer holds freed memory back in a quarantine of up to 256 MB, which would read as
# growth of the game's own memory; a small quarantine keeps the figure honest.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:fast_unwind_on_malloc=0:quarantine_size_mb=8}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/../sanitizer/leaks.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
cd "$work/game"
"$game_bin" 2>"$work/stderr.txt" &
game_pid=$!
window=""
for _ in $(seq 1 100); do
  window=$(xdotool search --onlyvisible --name '^Korundel$' 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "the game window never appeared" >&2; exit 1; }
sleep 3

rss() { awk '/^VmRSS/ {print $2}' "/proc/$game_pid/status" 2>/dev/null; }
fds() { ls "/proc/$game_pid/fd" 2>/dev/null | wc -l; }
press() {
  xdotool keydown --window "$window" "$1" 2>/dev/null
  sleep 0.05
  xdotool keyup --window "$window" "$1" 2>/dev/null
}
# The result screen: its background at a few points outside the numbers and the rank.
result_points="60,60 600,40 100,440 250,300 560,460"
expected=""
for p in $result_points; do
  expected+=$(convert "$result_png" -format "%[fx:int(255*p{$p}.r)],%[fx:int(255*p{$p}.g)],%[fx:int(255*p{$p}.b)] " info:)
done
on_result_screen() {
  local shot="$work/shot.png" got=""
  import -window "$window" "$shot" 2>/dev/null || return 1
  for p in $result_points; do
    got+=$(convert "$shot" -format "%[fx:int(255*p{$p}.r)],%[fx:int(255*p{$p}.g)],%[fx:int(255*p{$p}.b)] " info:)
  done
  python3 - "$expected" "$got" <<'PY'
import sys
e = [list(map(int, p.split(","))) for p in sys.argv[1].split()]
g = [list(map(int, p.split(","))) for p in sys.argv[2].split()]
sys.exit(0 if len(e) == len(g) and all(abs(a - b) <= 6 for x, y in zip(e, g) for a, b in zip(x, y)) else 1)
PY
}

fds_start=$(fds)
# F1 and BackSpace visit the options screen now and then, where the other keys bind lanes.
keys=(Return Return Return Up Down Down Left Right s d f g space h j k l F1 BackSpace)
start=$(date +%s)
warm_rss=""
plays=0
was_result=1
while [ $(( $(date +%s) - start )) -lt "$seconds" ]; do
  kill -0 "$game_pid" 2>/dev/null || break
  press "${keys[RANDOM % ${#keys[@]}]}"
  sleep 0.$((RANDOM % 4))
  # Every screen change is seen: a result screen counts once, however long it stays.
  if on_result_screen; then
    [ "$was_result" = 0 ] && plays=$((plays + 1))
    was_result=1
  else
    was_result=0
  fi
  if [ -z "$warm_rss" ] && [ $(( $(date +%s) - start )) -ge 120 ]; then warm_rss=$(rss); fi
done
alive=no
kill -0 "$game_pid" 2>/dev/null && alive=yes
end_rss=$(rss)
fds_end=$(fds)
code="(ended early)"
if [ "$alive" = yes ]; then
  press Escape
  for _ in $(seq 1 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$game_pid"
  code=$?
  game_pid=""
fi
reports=$(grep -c -E 'ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer' "$work/stderr.txt")
echo "soak of $seconds s"
echo "plays completed (result screens reached): $plays"
echo "alive at the end: $alive; exit code on Esc: $code"
echo "sanitizer reports: $reports"
echo "resident memory after 2 min warm-up / at the end: ${warm_rss:-?} kB / ${end_rss:-?} kB"
echo "open file descriptors at the start / at the end: $fds_start / $fds_end"
[ "$reports" -gt 0 ] && grep -m 20 -A 12 -E 'ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer' "$work/stderr.txt"
[ "$alive" = yes ] && [ "$code" = 0 ] && [ "$reports" = 0 ]
