#!/usr/bin/env bash
# The floors check on small trees of its own: an include that runs up is named and fails the
# check; includes down, sideways and within a folder pass.
set -euo pipefail
check=$(cd "$(dirname "$0")" && pwd)/check_floors.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{platform/sdl,songs,settings,scenes,app,tools}
printf '#include "platform/platform.h"\n#include "songs/play_rules.h"\n' >"$tree/settings/a.cpp"
printf '#include "scenes/game_state.h"\n#include "tools/x.h"\n#include "a.h"\n' >"$tree/app/b.cpp"
printf '#include <SDL2/SDL.h>\n#include "platform/sdl/sdl_window.h"\n' >"$tree/platform/sdl/c.cpp"

if ! out=$("$check" "$tree"); then
  echo "FAIL: a tree without an include up failed the check: $out"
  exit 1
fi

printf '#include "songs/play_rules.h"\n  #  include "app/frame_loop.h"\n' >"$tree/scenes/d.h"
printf '#include "settings/settings.h"\n' >"$tree/platform/sdl/e.cpp"
if out=$("$check" "$tree"); then
  echo "FAIL: includes up passed the check"
  exit 1
fi
expected="platform/sdl/e.cpp:1: includes settings/settings.h, but settings/ is a floor above platform/
scenes/d.h:2: includes app/frame_loop.h, but app/ is a floor above scenes/"
if [ "$(sort <<<"$out")" != "$expected" ]; then
  printf 'FAIL: the check said\n%s\nwhere it should say\n%s\n' "$out" "$expected"
  exit 1
fi
