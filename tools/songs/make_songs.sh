#!/bin/sh
# Rebuilds the demo songs: composes the MIDI files (tools/songs/NAME.mid), renders each with
# FluidSynth and the FluidR3 General MIDI SoundFont, levels it, trims the silence after its
# last ringing chord and encodes game/music/NAME.mp3 (128 kbit/s CBR).  Also rewrites
# tools/songs/songs.txt: name, title, BPM, length in seconds and description, tab-separated.
#
# The start of every MP3 is left exactly as FluidSynth renders it, so MIDI time 0 is the MP3's
# time 0 and the times of the MIDI notes are the times in the song.
#
# Needs the Debian packages python3 fluidsynth fluid-soundfont-gm sox lame mpg123.
# Set KEEP=DIR to keep the intermediate WAV files in DIR.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
music="$root/game/music"
sf2=/usr/share/sounds/sf2/FluidR3_GM.sf2
tab=$(printf '\t')

for tool in python3 fluidsynth sox soxi lame mpg123; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "make_songs.sh: $tool is missing; install: python3 fluidsynth fluid-soundfont-gm sox lame mpg123" >&2
    exit 1
  fi
done
if [ ! -f "$sf2" ]; then
  echo "make_songs.sh: $sf2 is missing; install the Debian package fluid-soundfont-gm" >&2
  exit 1
fi

if [ -n "${KEEP:-}" ]; then
  work=$KEEP
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT INT TERM
fi
mkdir -p "$music"

python3 "$here/compose.py"
python3 "$here/compose.py" --list >"$work/list"
: >"$work/songs.txt"

# The time in seconds of the first sample of a WAV file whose level reaches -50 dBFS.
onset() {
  python3 - "$1" <<'EOF'
import array, sys, wave
with wave.open(sys.argv[1]) as w:
    assert w.getsampwidth() == 2
    rate, channels = w.getframerate(), w.getnchannels()
    samples = array.array("h", w.readframes(w.getnframes()))
if sys.byteorder == "big":
    samples.byteswap()
limit = 32768 * 10 ** (-50 / 20)
first = next((i for i, v in enumerate(samples) if abs(v) >= limit), len(samples))
print("%.3f" % (first // channels / rate))
EOF
}

while IFS="$tab" read -r name title bpm description; do
  echo "== $name ($title)"
  fluidsynth -ni -F "$work/$name.wav" -r 44100 -g 0.6 "$sf2" "$here/$name.mid" >/dev/null
  # Peak level to -1 dBFS.
  sox "$work/$name.wav" "$work/$name.level.wav" gain -n -1
  # Where the sound has died away to -55 dBFS for good; keep a little after it and fade the
  # last half second, so the final chord rings out and nothing is cut off abruptly.
  sox "$work/$name.level.wav" "$work/$name.rest.wav" reverse silence 1 0.02 -55d reverse
  end=$(soxi -D "$work/$name.rest.wav")
  total=$(soxi -D "$work/$name.level.wav")
  keep=$(python3 -c "import sys; print('%.3f' % min(float(sys.argv[1]), float(sys.argv[2]) + 0.25))" "$total" "$end")
  sox "$work/$name.level.wav" "$work/$name.final.wav" trim 0 "$keep" fade t 0 -0 0.5
  lame -b 128 --quiet "$work/$name.final.wav" "$work/$name.mp3"
  mv "$work/$name.mp3" "$music/$name.mp3"
  # Measure what was written.
  mpg123 -q -w "$work/$name.decoded.wav" "$music/$name.mp3"
  seconds=$(python3 -c "import sys; print('%.1f' % float(sys.argv[1]))" "$(soxi -D "$work/$name.decoded.wav")")
  echo "   $seconds s; first sound at $(onset "$work/$name.decoded.wav") s in the MP3 ($(onset "$work/$name.wav") s in the rendering)"
  printf '%s\t%s\t%s\t%s\t%s\n' "$name" "$title" "$bpm" "$seconds" "$description" >>"$work/songs.txt"
done <"$work/list"

mv "$work/songs.txt" "$here/songs.txt"
echo "wrote $(wc -l <"$here/songs.txt") songs to $music and $here/songs.txt"
