#!/usr/bin/env bash
# Remakes the demo charts game/txt/NAME.txt from the songs' MIDI sources with
# `korundel-chart import-midi`, timed against the rendered MP3s. Needs the built chart tool
# (make), mpg123 and python3. Run tools/songs/make_songs.sh first when the songs change.
set -euo pipefail
cd "$(dirname "$0")/../.."
tool=build/korundel-chart
[ -x "$tool" ] || { echo "build the chart tool first: make" >&2; exit 1; }

# Where the song's first sound is in the MP3, in ms: the first sample above -40 dB, decoded by
# mpg123, which adds no silence of its own (like the game's decoder).
onset_ms() {
  mpg123 -q -s -m -r 44100 "$1" 2>/dev/null | python3 -c '
import sys, array
samples = array.array("h", sys.stdin.buffer.read())
first = next((i for i, s in enumerate(samples) if abs(s) > 327), 0)
print(round(first * 1000 / 44100, 1))'
}

# Per song: the options that give its charts their shape. Neon and Circuit open on their drums,
# which the importer charts by itself; Harbor opens on its piano and Yozakura on its koto, so
# their charts follow the top voice of the lead and that instrument, Yozakura's with its drums.
declare -A extra=(
  [neon]="--levels 3,6,9"
  [harbor]="--track Lead --track Piano --levels 2,5,8"
  [circuit]="--levels 4,7,10"
  [yozakura]="--track Lead --track Koto --drums --levels 3,6,9"
)

mkdir -p game/txt
while IFS=$'\t' read -r name title bpm length description; do
  [ "$name" = name ] && continue  # the header
  onset=$(onset_ms "game/music/$name.mp3")
  # shellcheck disable=SC2086
  "$tool" import-midi "tools/songs/$name.mid" --title "$title" --onset "$onset" ${extra[$name]:-} \
    > "game/txt/$name.txt"
  echo "$name: onset $onset ms -> game/txt/$name.txt"
done < tools/songs/songs.txt
