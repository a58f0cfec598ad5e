#!/usr/bin/env bash
# korundel-chart import of 1,000 small charts without keysounds, on every core and on one: 1,000
# osu!mania songs of one 4-key chart each (written here by python3: 300 notes over two minutes,
# chords of two now and then, a BPM change), each in its folder with a small stand-in sound,
# imported into a new game folder; RUNS (3) runs each way. Prints the wall time of each way
# (median, and the spread from the fastest to the slowest run), the charts a minute, and the
# peak memory of the import (its largest resident set, GNU time).
#
#   bench/import/run.sh BUILD_DIR
#
# Needs python3, taskset and GNU time (/usr/bin/time). The sound is copied as it is, never
# decoded, so an Ogg header stands in for one.
set -eu

BUILD=${1:?usage: bench/import/run.sh BUILD_DIR}
TOOL="$BUILD/korundel-chart"
RUNS=${RUNS:-3}
CHARTS=${CHARTS:-1000}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

python3 - "$WORK/in" "$CHARTS" <<'PY'
import os, sys
out, count = sys.argv[1], int(sys.argv[2])
for song in range(count):
    folder = f"{out}/{song:04} Artist - Song {song}"
    os.makedirs(folder)
    with open(f"{folder}/audio.ogg", "wb") as f:
        f.write(b"OggS\0\x02" + bytes([song % 256]) * 4000 + str(song).encode())
    lines = ["osu file format v14", "", "[General]", "AudioFilename: audio.ogg", "AudioLeadIn: 0",
             "Mode: 3", "", "[Metadata]", f"Title:Song {song}", "Artist:Artist", "Version:Hard", "",
             "[Difficulty]", "CircleSize:4", "", "[TimingPoints]", "1000,400,4,2,0,50,1,0",
             "61000,300,4,2,0,50,1,0", "", "[HitObjects]"]
    t = 1000.0
    for n in range(300):
        column = (n * 7 + song) % 4
        lines.append(f"{64 + 128 * column},192,{int(t)},1,0,0:0:0:0:")
        if n % 10 == 0:
            lines.append(f"{64 + 128 * ((column + 2) % 4)},192,{int(t)},1,0,0:0:0:0:")
        t += 400 if t < 61000 else 300
    with open(f"{folder}/Artist - Song {song} (Someone) [Hard].osu", "w") as f:
        f.write("\n".join(lines) + "\n")
PY

# One import into a new folder: its wall time in seconds and its peak memory in kB.
import_once() {
  rm -rf "$WORK/game" && mkdir "$WORK/game"
  /usr/bin/time -f "%e %M" -o "$WORK/time" "$@" "$TOOL" import "$WORK/in" --into "$WORK/game" 2>"$WORK/said" ||
    { tail -3 "$WORK/said" >&2; exit 1; }
  cat "$WORK/time"
}

# Median and spread of the first numbers on standard input.
summary() { sort -n | awk -v unit="$1" '{ v[NR] = $1 } END { printf "%.2f %s (%.2f to %.2f)\n", v[int((NR + 1) / 2)], unit, v[1], v[NR] }'; }

all=$(for _ in $(seq "$RUNS"); do import_once env; done)
one=$(for _ in $(seq "$RUNS"); do import_once taskset -c 0; done)
echo "import of $CHARTS charts, $(nproc) cores: $(echo "$all" | cut -d' ' -f1 | summary s)"
echo "import of $CHARTS charts, one core:  $(echo "$one" | cut -d' ' -f1 | summary s)"
echo "peak memory, $(nproc) cores: $(echo "$all" | awk '{ print $2 / 1024 }' | summary MB); one core: $(echo "$one" | awk '{ print $2 / 1024 }' | summary MB)"
median=$(echo "$all" | cut -d' ' -f1 | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
awk -v n="$CHARTS" -v s="$median" 'BEGIN { printf "%.0f charts a minute on every core\n", n * 60 / s }'
tail -1 "$WORK/said"
