#!/usr/bin/env python3
"""Helpers for bench/process/run.sh (standard library only).

  process_bench.py wav OUT.wav SECONDS          a chord progression, 44.1 kHz 16-bit stereo
  process_bench.py charts TXT_DIR COUNT NOTES [japanese]
                                                COUNT charts songNN.txt, NOTES notes per difficulty;
                                                "japanese": titles of 30 kana and kanji (code
                                                page 932), else "Song NN"
  process_bench.py launch TIME_FILE PRELOAD PROGRAM
                                                writes the CLOCK_MONOTONIC time in ns to TIME_FILE,
                                                then execs PROGRAM (no arguments) with LD_PRELOAD
  process_bench.py startup TIME_FILE LOG        "<seconds from exec to the first title frame> <VmHWM kB>"
  process_bench.py pacing LOG SECONDS SLEEPS    the frame pacing figures of one present log, and
                                                its gaps against the sleep log SLEEPS, as
                                                "name=value" lines
  process_bench.py intervals LOG FROM_NS TO_NS SLEEPS
                                                the gaps between presents that returned from
                                                FROM_NS to TO_NS, against the sleep log SLEEPS
  process_bench.py now                          the CLOCK_MONOTONIC time in ns, as the shim's
  process_bench.py sleep-log FILE SECONDS       16 ms sleeps for SECONDS, beside the game, each
                                                logged as "<went to sleep ns> <woke ns>"
"""
import array
import math
import os
import sys
import time

RATE = 44100


# ---- the test song ------------------------------------------------------------------------------

# Whole-hertz frequencies: every one repeats exactly once a second, so one second of each chord is
# computed once and the song is a sequence of those seconds.
CHORDS = [
    (131, 262, 330, 392),  # C
    (98, 247, 294, 392),   # G
    (110, 220, 262, 330),  # A minor
    (87, 220, 262, 349),   # F
]


def chord_second(freqs):
    """One second of a chord, two beats with a decaying envelope; the right channel is detuned."""
    left = array.array("h", bytes(2 * RATE))
    right = array.array("h", bytes(2 * RATE))
    two_pi = 2 * math.pi
    for i in range(RATE):
        t = i / RATE
        beat = (i % (RATE // 2)) / (RATE // 2)
        env = 0.25 + 0.75 * math.exp(-4.0 * beat)
        l = r = 0.0
        for n, f in enumerate(freqs):
            weight = 0.35 if n == 0 else 0.2
            l += weight * math.sin(two_pi * f * t)
            r += weight * math.sin(two_pi * f * t + n)
        # A light overtone on the root keeps the spectrum from being a handful of pure lines.
        l += 0.08 * math.sin(two_pi * 3 * freqs[0] * t)
        r += 0.08 * math.sin(two_pi * 5 * freqs[0] * t)
        left[i] = int(12000 * env * l)
        right[i] = int(12000 * env * r)
    frames = array.array("h", bytes(4 * RATE))
    frames[0::2] = left
    frames[1::2] = right
    if sys.byteorder != "little":
        frames.byteswap()
    return frames.tobytes()


def write_wav(path, seconds):
    seconds_of = [chord_second(c) for c in CHORDS]
    data_size = seconds * RATE * 4
    with open(path, "wb") as out:
        out.write(b"RIFF" + (36 + data_size).to_bytes(4, "little") + b"WAVE")
        out.write(b"fmt " + (16).to_bytes(4, "little") + (1).to_bytes(2, "little") +
                  (2).to_bytes(2, "little") + RATE.to_bytes(4, "little") +
                  (RATE * 4).to_bytes(4, "little") + (4).to_bytes(2, "little") +
                  (16).to_bytes(2, "little"))
        out.write(b"data" + data_size.to_bytes(4, "little"))
        for s in range(seconds):
            out.write(seconds_of[(s // 2) % len(CHORDS)])  # each chord lasts two seconds


# ---- charts -------------------------------------------------------------------------------------

# Thirty characters of kana and kanji, a different run of them for every song.
JAPANESE = ("夜桜の舞う街角で君と交わした約束はいつまでも色褪せない物語の始まりだった"
            "青空に響く歌声と遠い海の向こうで光る星座を数えながら眠れない夜を越えて")


def title_of(song, japanese):
    if not japanese:
        return f"Song {song:02d}"
    start = (song * 7) % len(JAPANESE)
    return "".join(JAPANESE[(start + i) % len(JAPANESE)] for i in range(30))


def write_charts(txt_dir, count, notes, japanese=False):
    os.makedirs(txt_dir, exist_ok=True)
    for song in range(1, count + 1):
        lines = [title_of(song, japanese), "3 6 9", "1567"]
        for d, name in enumerate(("BASIC", "ADVANCED", "EXTREME")):
            lines.append(name)
            step = 0.29 - 0.02 * d  # 600 notes end before 3 minutes at every difficulty
            lane = song
            for n in range(notes):
                lane = (lane * 5 + n + d) % 9 + 1
                lines.append(f"{2.0 + n * step:.3f},{lane}")
        with open(os.path.join(txt_dir, f"song{song:02d}.txt"), "w", encoding="cp932",
                  newline="\n") as out:
            out.write("\n".join(lines) + "\n")


# ---- launching and reading the logs -------------------------------------------------------------

def launch(time_file, preload, program):
    env = dict(os.environ)
    env["LD_PRELOAD"] = preload
    fd = os.open(time_file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    started = time.monotonic_ns()
    os.write(fd, b"%d\n" % started)
    os.close(fd)
    os.execve(program, [program], env)


def read_presents(log):
    """[(call ns, return ns, copies)] and the "F" line's (return ns, VmHWM kB) or None."""
    presents, first = [], None
    with open(log) as f:
        for line in f:
            parts = line.split()
            if len(parts) == 4 and parts[0] == "P":
                presents.append((int(parts[1]), int(parts[2]), int(parts[3])))
            elif len(parts) == 3 and parts[0] == "F":
                first = (int(parts[1]), int(parts[2]))
    return presents, first


def startup(time_file, log):
    with open(time_file) as f:
        started = int(f.read().split()[0])
    _, first = read_presents(log)
    if first is None:
        sys.exit(f"{log}: no first title frame")
    print(f"{(first[0] - started) / 1e9:.4f} {first[1]}")


def percentile(values, p):
    """Nearest-rank percentile."""
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    rank = max(1, math.ceil(p / 100 * len(ordered)))
    return ordered[rank - 1]


# A frame is on the screen once its present has returned (the shim logs SDL_RenderPresent's
# return, or that of the game's update of the window's pixels): the X server has taken the picture
# by then (SDL's X11 framebuffer waits for it). So the gaps the player sees are those between
# returns, and a present that blocks shows up in them even when the next frame is on its slot.
LONG_GAP_MS = 20


FRAME_MS = 1000 / 60


def read_sleeps(log):
    """[(went to sleep ns, woke ns)] of a sleep-log file."""
    with open(log) as f:
        return [tuple(map(int, line.split())) for line in f if len(line.split()) == 2]


def gaps(presents, start, end, sleeps):
    """The gaps between consecutive presents that returned in [start, end): interval_max and the
    count over LONG_GAP_MS; beside them, how late the plain 16 ms sleeps logged over the same time
    woke, and how many woke late by more than a gap over LONG_GAP_MS needs (a frame's sleep that
    wakes that late makes one). A machine that wakes sleeping threads late now and then (a virtual
    machine whose idle core the host runs late) shows both counts alike."""
    returns = [p[1] for p in presents if start <= p[1] < end]
    between = [(b - a) / 1e6 for a, b in zip(returns, returns[1:])]
    if not between:
        sys.exit(f"fewer than two presents between {start} and {end}")
    late = [(b - a) / 1e6 - 16 for a, b in sleeps if start <= a and b < end]
    if not late:
        sys.exit(f"no sleeps logged beside the game between {start} and {end}")
    print(f"interval_max={max(between):.3f}")
    print(f"intervals_over_{LONG_GAP_MS}ms={sum(1 for g in between if g > LONG_GAP_MS)}")
    print(f"sleep_late_p99={percentile(late, 99):.3f}")
    print(f"sleep_late_max={max(late):.3f}")
    print(f"sleeps_late_over_{LONG_GAP_MS}ms={sum(1 for o in late if o > LONG_GAP_MS - FRAME_MS)}")


def intervals(log, start, end, sleep_log):
    presents, _ = read_presents(log)
    gaps(presents, start, end, read_sleeps(sleep_log))


def pacing(log, seconds, sleep_log):
    presents, _ = read_presents(log)
    # The frame loop presents once before its first paced frame; after that the pacer's frame
    # index runs 0..59 from the first paced present on.
    paced = presents[1:]
    first_title = next((i for i, p in enumerate(paced) if p[2] > 0), None)
    if first_title is None:
        sys.exit(f"{log}: the title was never drawn")
    start = paced[first_title][0]
    end = start + int(seconds * 1e9)
    if paced[-1][0] < end:
        sys.exit(f"{log}: the log ends {(end - paced[-1][0]) / 1e9:.2f} s before the window does")
    frames = sum(1 for p in paced if start <= p[0] < end)

    # Every cycle whose anchor lies in the window, with the frames that follow it.
    late, anchor_late, present_ms = [], [], []
    reanchored = cycles = 0
    previous_anchor = None
    for i in range(0, len(paced), 60):
        cycle = paced[i:i + 60]
        anchor = cycle[0][0]
        in_window = start <= anchor < end
        if in_window and previous_anchor is not None:
            # A new cycle may begin no earlier than 1000 ms after the last one began.
            behind = (anchor - previous_anchor) / 1e6 - 1000
            anchor_late.append(behind)
            late.append(behind)
            if behind > 1.0:
                reanchored += 1
        previous_anchor = anchor
        if not in_window:
            continue
        cycles += 1
        for k, p in enumerate(cycle[1:], start=1):
            slot = anchor + (1000 * k // 60) * 1_000_000
            late.append((p[0] - slot) / 1e6)
        present_ms.extend((p[1] - p[0]) / 1e6 for p in cycle)

    print(f"frames={frames}")
    print(f"cycles={cycles}")
    print(f"late_p99={percentile(late, 99):.3f}")
    print(f"late_max={max(late):.3f}")
    print(f"late_min={min(late):.3f}")
    print(f"anchor_late_max={max(anchor_late) if anchor_late else float('nan'):.3f}")
    print(f"reanchored={reanchored}")
    print(f"present_p99={percentile(present_ms, 99):.3f}")
    gaps(paced, start, end, read_sleeps(sleep_log))


def sleep_log(path, seconds):
    """The machine's own share of frame lateness, beside the game: 16 ms sleeps one after another
    for SECONDS, each logged as "<went to sleep ns> <woke ns>"."""
    end = time.monotonic_ns() + int(seconds * 1e9)
    with open(path, "w", buffering=1) as out:  # a line at a time: the log outlives a kill
        while True:
            before = time.monotonic_ns()
            if before >= end:
                break
            time.sleep(0.016)
            out.write(f"{before} {time.monotonic_ns()}\n")


def main(argv):
    command = argv[1] if len(argv) > 1 else ""
    if command == "wav" and len(argv) == 4:
        write_wav(argv[2], int(argv[3]))
    elif command == "charts" and len(argv) in (5, 6) and argv[5:] in ([], ["japanese"]):
        write_charts(argv[2], int(argv[3]), int(argv[4]), japanese=len(argv) == 6)
    elif command == "launch" and len(argv) == 5:
        launch(argv[2], argv[3], argv[4])
    elif command == "startup" and len(argv) == 4:
        startup(argv[2], argv[3])
    elif command == "pacing" and len(argv) == 5:
        pacing(argv[2], float(argv[3]), argv[4])
    elif command == "intervals" and len(argv) == 6:
        intervals(argv[2], int(argv[3]), int(argv[4]), argv[5])
    elif command == "now" and len(argv) == 2:
        print(time.monotonic_ns())
    elif command == "sleep-log" and len(argv) == 4:
        sleep_log(argv[2], float(argv[3]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
