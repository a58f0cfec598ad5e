#!/usr/bin/env bash
# How well charts made from a song's sound match charts people made for it (bench/chart_quality/
# README.md): fetches the songs into a cache outside the repository if they are missing, then
# scores the charter given.
#
#   bench/chart_quality/run.sh CHARTER [score options: --jobs N, --song ID,..., --out DIR]
#
# CHARTER: a korundel-chart binary, a program taking the same import-audio arguments (the onset
# baseline), or "even", "human", "human+30" (see chart_quality.py). The cache is
# KORUNDEL_CHART_QUALITY_CACHE, else ~/.cache/korundel-chart-quality; where a folder of local
# repository copies (OWNER+NAME/repo) is at hand, KORUNDEL_CHART_QUALITY_GIT_ROOT names it and
# nothing is downloaded; KORUNDEL_CHART_QUALITY_GIT_URL names a mirror of GitHub (URL/OWNER/NAME).
# The charts made and results.json go to --out (default CACHE/results/NAME, NAME the charter's
# file name).
set -eu

HERE=$(cd "$(dirname "$0")" && pwd)
if [ $# -lt 1 ]; then
  echo "usage: $0 CHARTER [--jobs N] [--song ID,...] [--out DIR]" >&2
  exit 2
fi
CHARTER=$1
shift
CACHE=${KORUNDEL_CHART_QUALITY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korundel-chart-quality}

python3 "$HERE/chart_quality.py" fetch "$CACHE" ${KORUNDEL_CHART_QUALITY_GIT_ROOT:+--git-root "$KORUNDEL_CHART_QUALITY_GIT_ROOT"} \
  || echo "chart quality: scoring the songs at hand" >&2
python3 "$HERE/chart_quality.py" score "$CACHE" "$CHARTER" --out "$CACHE/results/$(basename "$CHARTER")" "$@"
