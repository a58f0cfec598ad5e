#!/usr/bin/env bash
# The floors check on small trees of its own: includes down, sideways and within a folder pass;
# an include that runs up is named and fails the check.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/report.sh"
check=$here/check_floors.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{platform/sdl,songs,settings,charting,scenes,app,tools}
printf '#include "platform/platform.h"\n#include "songs/play_rules.h"\n' >"$tree/settings/a.cpp"
printf '#include "scenes/game_state.h"\n#include "tools/x.h"\n#include "a.h"\n' >"$tree/app/b.cpp"
printf '#include <SDL2/SDL.h>\n#include "platform/sdl/sdl_window.h"\n' >"$tree/platform/sdl/c.cpp"

if out=$("$check" "$tree"); then ok "includes down, sideways and within a folder pass"
else not_ok "includes down, sideways and within a folder pass" "$out"; fi

printf '#include "songs/play_rules.h"\n  #  include "app/frame_loop.h"\n' >"$tree/scenes/d.h"
printf '#include "settings/settings.h"\n' >"$tree/platform/sdl/e.cpp"
printf '#include "songs/play_rules.h"\n#include "scenes/game_state.h"\n' >"$tree/charting/f.cpp"
expected="charting/f.cpp:2: includes scenes/game_state.h, but scenes/ is a floor above charting/
platform/sdl/e.cpp:1: includes settings/settings.h, but settings/ is a floor above platform/
scenes/d.h:2: includes app/frame_loop.h, but app/ is a floor above scenes/"
if out=$("$check" "$tree"); then not_ok "includes up fail the check" "it passed"
elif [ "$(sort <<<"$out")" != "$expected" ]; then not_ok "includes up are named" "it said: $out"
else ok "includes up fail the check, each named"; fi
finish
