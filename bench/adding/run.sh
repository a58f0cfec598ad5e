#!/usr/bin/env bash
# korundel-chart add of many songs on one core and on every core: 30 MIDI files of 90 seconds
# each (written here by python3, each its own tune), each rendered with FluidSynth and charted,
# into a new game folder; RUNS (3) runs each way. Prints the wall time of each way (median, and
# the spread from the fastest to the slowest run) and how many times faster every core is.
#
#   bench/adding/run.sh BUILD_DIR
#
# Needs python3 and taskset. One core is CPU 0 (taskset -c 0: the tool uses the cores it may run
# on); every core is every core the machine lets it have.
set -eu

BUILD=${1:?usage: bench/adding/run.sh BUILD_DIR}
TOOL="$BUILD/korundel-chart"
RUNS=${RUNS:-3}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

python3 - "$WORK/in" <<'PY'
import os, struct, sys
out = sys.argv[1]
os.makedirs(out)
def varint(v):
    b = [v & 0x7F]
    while v > 0x7F:
        v >>= 7
        b.insert(0, 0x80 | (v & 0x7F))
    return bytes(b)
for song in range(30):
    events, last = [], 0
    def at(tick, data):
        global last
        events.append(varint(tick - last) + data)
        last = tick
    at(0, b"\xFF\x03" + varint(len(f"Song {song}")) + f"Song {song}".encode())
    at(0, b"\xFF\x51\x03" + (500000).to_bytes(3, "big"))
    at(0, bytes([0xC0, song % 8]))
    for beat in range(180):  # 90 s at 120 beats a minute
        pitch = 48 + (beat * (song + 3)) % 24
        at(beat * 480, bytes([0x90, pitch, 100]))
        at(beat * 480 + 400, bytes([0x80, pitch, 0]))
    track = b"".join(events) + b"\x00\xFF\x2F\x00"
    with open(f"{out}/song{song:02}.mid", "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track)
PY

# One add into a new folder: its wall time in seconds.
add_once() {
  rm -rf "$WORK/game" && mkdir "$WORK/game"
  local start end
  start=$(date +%s.%N)
  "$@" "$TOOL" add "$WORK/in" --into "$WORK/game" 2>/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

# Median and spread of the numbers on standard input.
summary() { sort -n | awk '{ v[NR] = $1 } END { printf "%.2f s (%.2f to %.2f)\n", v[int((NR + 1) / 2)], v[1], v[NR] }'; }

one=$(for _ in $(seq "$RUNS"); do add_once taskset -c 0; done | summary)
all=$(for _ in $(seq "$RUNS"); do add_once env; done | summary)
echo "add of 30 MIDI files of 90 s, one core:  $one"
echo "add of 30 MIDI files of 90 s, $(nproc) cores: $all"
awk -v a="${one%% *}" -v b="${all%% *}" 'BEGIN { printf "every core is %.1f times as fast\n", a / b }'
