#!/usr/bin/env bash
# A soak: the real game (best a sanitizer build) in a real window under Xvfb, driven by random key
# presses through every screen for SOAK_SECONDS (default 1800). Reports the plays completed, how
# the game ended, sanitizer reports, resident memory after warm-up and at the end, and open file
# descriptors at the start and the end.
#   tests/soak/run_soak.sh KORUNDEL_BINARY GAME_FOLDER
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/report.sh"
source "$here/../lib/display.sh"
source "$here/../lib/game.sh"
source "$here/../lib/screen.sh"

read_game_args "$@"
SLOW=$(slowness "$GAME_BIN")
seconds=${SOAK_SECONDS:-1800}
open_work soak

# A display of our own, from :260 up.
start_xvfb 260 300 || { echo "no free display" >&2; exit 2; }

# The demo folder and a short song first in name order, so that plays end often.
new_case_folder
printf 'Short\n1 2 3\n0\nBASIC\n0.5,1\nADVANCED\n0.5,5\nEXTREME\n0.5,9\n' > "$CASE_DIR/game/txt/aaa.txt"
cp "$here/../fixtures/tone.mp3" "$CASE_DIR/game/music/aaa.mp3"

# AddressSanitizer holds freed memory back in a quarantine of up to 256 MB, which would read as
# growth of the game's own memory; a small quarantine keeps the figure honest.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:fast_unwind_on_malloc=0:quarantine_size_mb=8}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/../sanitizer/leaks.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
launch_game
wait_for_window 20 || { echo "the game window never appeared" >&2; exit 1; }
sleep 3

rss() { awk '/^VmRSS/ {print $2}' "/proc/$GAME_PID/status" 2>/dev/null; }
fds() { ls "/proc/$GAME_PID/fd" 2>/dev/null | wc -l; }
# The result screen: its background at a few points outside the numbers and the rank.
expect_from "$CASE_DIR/game/img/big/result.png" "60,60 600,40 100,440 250,300 560,460" ||
  { echo "$REASON" >&2; exit 1; }
RESULT_BACKGROUND=$EXPECTED
on_result_screen() {
  shoot_window "$CASE_DIR/window.png" && image_shows "$CASE_DIR/window.png" "$RESULT_BACKGROUND" 6
}

fds_start=$(fds)
# F1 and BackSpace visit the options screen now and then, where the other keys bind lanes.
keys=(Return Return Return Up Down Down Left Right s d f g space h j k l F1 BackSpace)
start=$(date +%s)
warm_rss=""
plays=0
was_result=1
while [ $(( $(date +%s) - start )) -lt "$seconds" ]; do
  game_running || break
  press "${keys[RANDOM % ${#keys[@]}]}" "$GAME_WIN" 2>/dev/null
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
game_running && alive=yes
end_rss=$(rss)
fds_end=$(fds)
code="(ended early)"
if [ "$alive" = yes ]; then
  press Escape "$GAME_WIN" 2>/dev/null
  for _ in $(seq 1 100); do game_running || break; sleep 0.1; done
  wait "$GAME_PID"
  code=$?
  GAME_PID=""
fi
reports=$(grep -c -E 'ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer' "$CASE_DIR/game.log")
echo "soak of $seconds s"
echo "plays completed (result screens reached): $plays"
echo "alive at the end: $alive; exit code on Esc: $code"
echo "sanitizer reports: $reports"
echo "resident memory after 2 min warm-up / at the end: ${warm_rss:-?} kB / ${end_rss:-?} kB"
echo "open file descriptors at the start / at the end: $fds_start / $fds_end"
[ "$reports" -gt 0 ] && grep -m 20 -A 12 -E 'ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer' "$CASE_DIR/game.log"
[ "$alive" = yes ] && [ "$code" = 0 ] && [ "$reports" = 0 ]
