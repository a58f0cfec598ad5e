#!/usr/bin/env bash
# The game's song list and the chart tool's, on the same folders: the player's own song folder
# lists every song however it is named (--mine, its path, with ".." and a slash at the end,
# through a link, as the working folder), any other folder its first 30, in the game and in
# `korundel-chart list` alike. The game runs in a real window on a private Xvfb with the text log
# shim (play_log.c): song select says how many songs it left out, and Page Down reaches the pack
# only where every song is listed.
#
#   run_song_list_tests.sh <path-to-korundel> <path-to-korundel-chart> <path-to-game-folder>
#
# Each case prints "ok - name" or "not ok - name: reason"; the last line counts them.
set -u

HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/../lib/report.sh"
source "$HERE/../lib/display.sh"
source "$HERE/../lib/game.sh"

read_game_tool_args "$@"
SLOW=$(slowness "$GAME_BIN")
require_tools "song list tests" Xvfb xdpyinfo xdotool cc pkg-config python3
open_work song-lists

SHIM="$WORK/play_log.so"
if ! build_shim "$HERE/play_log.c" "$SHIM" "$WORK/shim.log"; then
  not_ok "build the text log shim" "$(head -n 3 "$WORK/shim.log")"
  finish
fi
PRELOAD=$(preload_with_shim "$GAME_BIN" "$SHIM")

# start_xvfb points XDG_CONFIG_HOME (no settings file: the folder's own rule holds) and
# XDG_DATA_HOME into WORK: the player's song folder is $WORK/data/korundel.
start_test_display 410 450
MINE="$XDG_DATA_HOME/korundel"

# make_folder FOLDER: 32 songs at the top of txt/ and a pack of 2, with the demo folder's
# pictures, sound and font linked: 30 listed and 2 left out under the 30-song rule, 34 where every
# song is.
make_folder() {
  local i
  mkdir -p "$1/txt/pack" || return 1
  for i in $(seq -w 0 31); do printf 'Song %s\n1 2 3\n0\n' "$i" >"$1/txt/s$i.txt"; done
  printf 'Pack A\n1 2 3\n0\n' >"$1/txt/pack/a.txt"
  printf 'Pack B\n1 2 3\n0\n' >"$1/txt/pack/b.txt"
  for i in img sound wlcmaru20044u.ttf; do ln -s "$GAME_DIR/$i" "$1/$i"; done
}
# The demo songs count as copied already: --mine adds none.
make_folder "$MINE" && touch "$MINE/.demo-songs-copied" && make_folder "$WORK/game" &&
  ln -s "$MINE" "$WORK/mine-link" && ln -s "$WORK/game" "$WORK/game-link" ||
  { not_ok "make the song folders"; finish; }

# ---- what each lists ----------------------------------------------------------------------------

title_drawn() { awk '$1 == "P" && $4 > 0 { found = 1; exit } END { exit !found }' "$WORK/frames.log"; }
# texts_drawn PATTERN: whether a text the game drew matches the extended regular expression.
texts_drawn() { cut -d' ' -f5- "$WORK/texts.log" | grep -Eq -- "$1"; }

# game_lists FROM ARG...: LISTED, "all" or "30", for the game started in FROM with ARG, and ended
# with Esc. Returns 1 with REASON where the game didn't get as far as saying.
game_lists() {
  local from=$1 waited
  shift
  LISTED=""
  : >"$WORK/frames.log" && : >"$WORK/texts.log" || return 1
  (cd "$from" && exec env KORUNDEL_FRAME_LOG="$WORK/frames.log" KORUNDEL_TEXT_LOG="$WORK/texts.log" \
    LD_PRELOAD="$PRELOAD" "$GAME_BIN" "$@") >"$WORK/game.log" 2>&1 &
  GAME_PID=$!
  wait_for_window 10 && focus "$GAME_WIN" || return 1
  wait_until 10 0.05 "before its title showed" title_drawn
  waited=$?
  [ "$waited" = 0 ] || { [ "$waited" = 2 ] || REASON="no title within $((10 * SLOW)) s"; return 1; }
  press Return
  wait_until 10 0.05 "before song select showed" texts_drawn '^Song 00$'
  waited=$?
  [ "$waited" = 0 ] || { [ "$waited" = 2 ] || REASON="song select never showed 'Song 00'"; return 1; }
  # Page Down: to the pack where every song is listed; under the 30-song rule there is none, and
  # the line of the songs left out shows from the first frame.
  press Next
  wait_until 5 0.05 "on song select" texts_drawn '^(2 more songs not listed|pack: pack)'
  waited=$?
  [ "$waited" = 0 ] || { [ "$waited" = 2 ] || REASON="song select showed neither the songs left out nor the pack"; return 1; }
  if texts_drawn '^2 more songs not listed' && texts_drawn '^pack: pack'; then
    REASON="song select showed both the songs left out and the pack"
    return 1
  fi
  if texts_drawn '^pack: pack'; then LISTED=all; else LISTED=30; fi
  quit_game 5
}

# tool_lists FROM ARG...: TOOL_LISTED, "all" or "30" (else how many it listed), for
# `korundel-chart list ARG` run in FROM.
tool_lists() {
  local from=$1 count
  shift
  count=$(cd "$from" && "$CHART_BIN" list "$@" 2>/dev/null |
    python3 -c 'import json, sys; print(len(json.load(sys.stdin)))' 2>/dev/null)
  case "$count" in
    34) TOOL_LISTED=all ;;
    30) TOOL_LISTED=30 ;;
    *) TOOL_LISTED="${count:-no} songs" ;;
  esac
}

# song_list_case NAME WANT FROM GAME_ARGS TOOL_ARGS: the game started in FROM with GAME_ARGS and
# the tool with TOOL_ARGS (each a word list, paths without spaces) both list WANT.
song_list_case() {
  local name=$1 want=$2 from=$3 game_args=$4 tool_args=$5
  REASON=""
  # shellcheck disable=SC2086
  if ! game_lists "$from" $game_args; then
    not_ok "$name" "${REASON:-failed}"
    grep -v '^ALSA' "$WORK/game.log" | tail -n 3 | sed 's/^/#   /'
    stop_game
    return
  fi
  # shellcheck disable=SC2086
  tool_lists "$from" $tool_args
  if [ "$LISTED" != "$want" ] || [ "$TOOL_LISTED" != "$want" ]; then
    not_ok "$name" "the game lists $LISTED, the tool $TOOL_LISTED; both should list $want"
  else
    ok "$name: both list $want"
  fi
}

song_list_case "--mine" all "$WORK" "--mine" "$MINE"
song_list_case "the player's folder by its path" all "$WORK" "$MINE" "$MINE"
song_list_case "the player's folder with .. and a slash at the end" all "$WORK" \
  "$WORK/game/../data/korundel/" "$WORK/game/../data/korundel/"
song_list_case "the player's folder through a link" all "$WORK" "$WORK/mine-link" "$WORK/mine-link"
song_list_case "the player's folder as the working folder" all "$MINE" "" ""
song_list_case "another folder" 30 "$WORK" "$WORK/game" "$WORK/game"
song_list_case "a link to another folder" 30 "$WORK" "$WORK/game-link" "$WORK/game-link"

finish
