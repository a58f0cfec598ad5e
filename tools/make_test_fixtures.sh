#!/usr/bin/env bash
# Remakes the small sound files the tests play (committed, so building never needs lame):
# tests/fixtures/tone.mp3, a 0.4 s 440 Hz tone.
set -euo pipefail
cd "$(dirname "$0")/.."
wav=$(mktemp --suffix=.wav)
trap 'rm -f "$wav"' EXIT
python3 - "$wav" <<'PY'
import math, struct, sys, wave
rate = 44100
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate)
    w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / rate)))
                           for i in range(int(rate * 0.4))))
PY
lame --quiet -b 64 "$wav" tests/fixtures/tone.mp3
