# What a test script says (sourced, not run): its usage and the tools it lacks (exit 2), one line
# a case ("ok - name", "not ok - name: reason", "ok - name # SKIP reason") and the count at the end.
# shellcheck shell=bash

PASSED=0
FAILED=0
SKIPPED=0

# read_game_args "$@": the two arguments of most scripts, the game and its game folder, as GAME_BIN
# and GAME_DIR (absolute paths). Prints the usage and exits 2 when they are not that.
read_game_args() {
  if [ $# -ne 2 ] || [ ! -x "$1" ] || [ ! -d "$2" ]; then
    echo "usage: $0 <path-to-korundel> <path-to-game-folder>" >&2
    exit 2
  fi
  GAME_BIN=$(realpath "$1")
  GAME_DIR=$(realpath "$2")
}

# read_game_tool_args "$@": the three arguments of the scripts that also run the chart tool: the
# game, korundel-chart and the game folder, as GAME_BIN, CHART_BIN and GAME_DIR (absolute paths).
# Prints the usage and exits 2 when they are not that.
read_game_tool_args() {
  if [ $# -ne 3 ] || [ ! -x "$1" ] || [ ! -x "$2" ] || [ ! -d "$3" ]; then
    echo "usage: $0 <path-to-korundel> <path-to-korundel-chart> <path-to-game-folder>" >&2
    exit 2
  fi
  GAME_BIN=$(realpath "$1")
  CHART_BIN=$(realpath "$2")
  GAME_DIR=$(realpath "$3")
}

# require_tools WHO TOOL...: exits 2, naming the first TOOL missing from PATH, unless all are there.
# WHO names the tests that need them ("window tests").
require_tools() {
  local who=$1 tool
  shift
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "$who need $tool (see PACKAGES in the Makefile)" >&2
      exit 2
    fi
  done
}

ok() { echo "ok - $1"; PASSED=$((PASSED + 1)); }

# not_ok NAME [REASON]
not_ok() { echo "not ok - $1${2:+: $2}"; FAILED=$((FAILED + 1)); }

# skipped NAME REASON: a case that could not mean anything here; it passes.
skipped() { echo "ok - $1 # SKIP $2"; SKIPPED=$((SKIPPED + 1)); }

# The last line, "P passed, F failed" (", S skipped" where any were), and the script's end: exit
# code 0 when nothing failed, else 1.
finish() {
  if [ "$SKIPPED" -gt 0 ]; then
    echo "$PASSED passed, $FAILED failed, $SKIPPED skipped"
  else
    echo "$PASSED passed, $FAILED failed"
  fi
  [ "$FAILED" -eq 0 ]
  exit
}
