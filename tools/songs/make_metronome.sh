#!/bin/sh
# Makes the calibration metronome, game/sound/metronome.mp3: 40 clicks at 120 BPM, the first
# 0.5 s in, every fourth one higher. The game times the player's taps against these clicks, so
# they must lie exactly 500 ms apart from 500 ms on (mpg123, which the game decodes with, adds no
# silence at the start).
#
# Needs the Debian packages python3 and lame.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out="$here/../../game/sound/metronome.mp3"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

python3 - "$work/metronome.wav" <<'PY'
import math, struct, sys, wave
rate, beat_ms, first_ms, clicks = 44100, 500, 500, 40
frames = [0.0] * (rate * (first_ms + beat_ms * clicks) // 1000)
for k in range(clicks):
    start = rate * (first_ms + beat_ms * k) // 1000
    pitch = 1760.0 if k % 4 == 0 else 1320.0
    for i in range(rate * 40 // 1000):  # 40 ms, a sharp attack and a quick decay
        t = i / rate
        frames[start + i] += 0.8 * math.exp(-t * 120) * math.sin(2 * math.pi * pitch * t)
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(rate)
    w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, v)) * 32767)) for v in frames))
PY
mkdir -p "$(dirname "$out")"
lame --quiet -b 64 -m m "$work/metronome.wav" "$out"
echo "sound/metronome.mp3"
