#!/bin/sh
# Builds and runs the stretchers' comparison on one core (the last of this machine's, or CORE):
# closeness to the music composed slower, click onsets, and four minutes of stereo timed.
# bench/stretch_quality/run.sh [RUNS [NAME...]]   (from the repository's top folder)
set -e
out=build/stretch_quality
mkdir -p build
g++ -std=c++20 -O2 -I. bench/stretch_quality/stretch_quality.cpp -o "$out" \
  $(pkg-config --cflags --libs rubberband soundtouch)
exec taskset -c "${CORE:-$(($(nproc) - 1))}" "$out" "$@"
