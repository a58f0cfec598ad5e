#!/usr/bin/env bash
# Remakes the small sound files the tests play (committed, so building never needs lame):
# tests/fixtures/tone.mp3, a 0.4 s 440 Hz tone, and tests/fixtures/three-seconds.mp3, 3 s of a
# quiet 220 Hz tone.
set -euo pipefail
cd "$(dirname "$0")/.."
wav=$(mktemp --suffix=.wav)
trap 'rm -f "$wav"' EXIT
# $1: the WAV, $2: sample rate, $3: frequency, $4: amplitude, $5: seconds.
write_tone() {
  python3 - "$@" <<'PY'
import math, struct, sys, wave
path, rate, freq, amplitude, seconds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])
with wave.open(path, "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(rate)
    w.writeframes(b"".join(struct.pack("<h", int(amplitude * math.sin(2 * math.pi * freq * i / rate)))
                           for i in range(int(rate * seconds))))
PY
}
write_tone "$wav" 44100 440 8000 0.4
lame --quiet -b 64 "$wav" tests/fixtures/tone.mp3
write_tone "$wav" 44100 220 2000 3
lame --quiet -b 64 "$wav" tests/fixtures/three-seconds.mp3
