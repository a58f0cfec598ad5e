#!/usr/bin/env python3
"""Helpers for bench/library/run.sh (standard library only; the keys go through libX11 and
libXtst, which xdotool brings).

  library_bench.py wav OUT.wav SECONDS        a 440 Hz tone, 44.1 kHz 16-bit stereo
  library_bench.py songs ROOT MP3 COUNT PACKS NOTES
                                              COUNT songs in ROOT/txt and ROOT/music, in PACKS
                                              pack folders of COUNT/PACKS songs (0: no packs),
                                              NOTES notes a difficulty; every MP3 a hard link
                                              to MP3; a third of the titles 30 Japanese
                                              characters (code page 932), the rest ASCII of 4 to
                                              48 letters
  library_bench.py launch TIME_FILE PRELOAD PROGRAM [ARG...]
                                              writes the CLOCK_MONOTONIC time in ns to TIME_FILE,
                                              then execs PROGRAM with LD_PRELOAD
  library_bench.py drive PID OUT MOVES PATTERN
                                              on song select: Enter, then MOVES presses of Down
                                              (PATTERN "down") or Down and Up through a 30-song
                                              list ("zigzag"), a press every three frames; logs
                                              the keys' times, the game's open files and memory
                                              to OUT as "name=value" lines
  library_bench.py figures LOG DRIVE          the figures of one run: its present log and the
                                              drive's lines, as "name=value" lines
  library_bench.py median FILE... NAME        the median of NAME over the files' lines
"""
import array
import ctypes
import math
import os
import random
import statistics
import sys
import time

RATE = 44100
FRAME_NS = 1_000_000_000 // 60
PRESS_NS = 3 * FRAME_NS  # a press every three frames in the moves through the list


# ---- the songs ----------------------------------------------------------------------------------

def write_wav(path, seconds):
    one = array.array("h", (int(8000 * math.sin(2 * math.pi * 440 * i / RATE)) for i in range(RATE)))
    frames = array.array("h", bytes(4 * RATE))
    frames[0::2] = one
    frames[1::2] = one
    if sys.byteorder != "little":
        frames.byteswap()
    data = frames.tobytes()
    with open(path, "wb") as out:
        size = seconds * len(data)
        out.write(b"RIFF" + (36 + size).to_bytes(4, "little") + b"WAVE")
        out.write(b"fmt " + (16).to_bytes(4, "little") + (1).to_bytes(2, "little") +
                  (2).to_bytes(2, "little") + RATE.to_bytes(4, "little") +
                  (RATE * 4).to_bytes(4, "little") + (4).to_bytes(2, "little") +
                  (16).to_bytes(2, "little"))
        out.write(b"data" + size.to_bytes(4, "little"))
        for _ in range(seconds):
            out.write(data)


KANA = ("夜桜の舞う街角で君と交わした約束はいつまでも色褪せない物語の始まりだった"
        "青空に響く歌声と遠い海の向こうで光る星座を数えながら眠れない夜を越えて")
WORDS = ("night", "drive", "neon", "harbor", "dawn", "runway", "circuit", "star", "blue", "echo",
         "river", "storm", "dance", "light", "memory", "signal", "ocean", "fire", "sky", "dream")


def title_of(rng, song):
    """A third of the titles 30 Japanese characters, the rest ASCII words of 4 to 48 letters."""
    if song % 3 == 0:
        return "".join(rng.choice(KANA) for _ in range(30))
    length = rng.randint(4, 48)
    title = ""
    while len(title) < length:
        title += (" " if title else "") + rng.choice(WORDS).capitalize()
    return title[:length].rstrip() or "Song"


def chart_text(rng, title, notes):
    lines = [title, f"{rng.randint(1, 4)} {rng.randint(5, 7)} {rng.randint(8, 10)}", "0"]
    for d, name in enumerate(("BASIC", "ADVANCED", "EXTREME")):
        lines.append(name)
        step = 0.4 - 0.1 * d  # the notes of every difficulty within a few minutes
        for n in range(notes):
            lines.append(f"{1.0 + n * step:.3f},{rng.randint(1, 9)}")
    return ("\n".join(lines) + "\n").encode("cp932")


def write_songs(root, mp3, count, packs, notes):
    rng = random.Random(count)
    per_pack = count // packs if packs else count
    for song in range(count):
        pack = f"Pack {song // per_pack + 1:02d}" if packs else ""
        name = f"song{song % per_pack + 1:03d}"
        for kind in ("txt", "music"):
            os.makedirs(os.path.join(root, kind, pack), exist_ok=True)
        with open(os.path.join(root, "txt", pack, name + ".txt"), "wb") as out:
            out.write(chart_text(rng, title_of(rng, song), notes))
        os.link(mp3, os.path.join(root, "music", pack, name + ".mp3"))


def launch(time_file, preload, program, args):
    env = dict(os.environ)
    env["LD_PRELOAD"] = preload
    fd = os.open(time_file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    os.write(fd, b"%d\n" % time.monotonic_ns())
    os.close(fd)
    os.execve(program, [program] + args, env)


# ---- the keys -----------------------------------------------------------------------------------

class Keys:
    """Key presses as a keyboard makes them, through the X server's XTEST extension."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            sys.exit("no X display for the keys")

    def code(self, name):
        return self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name.encode()))

    def send(self, code, down):
        self.xtst.XTestFakeKeyEvent(self.display, code, 1 if down else 0, 0)
        self.x11.XSync(self.display, 0)

    def press(self, name, held_ns=FRAME_NS):
        """Down for held_ns, then up: a held key acts once. Returns the time it went down."""
        code = self.code(name)
        self.send(code, True)
        down = time.monotonic_ns()
        sleep_until(down + held_ns)
        self.send(code, False)
        return down


def sleep_until(ns):
    left = ns - time.monotonic_ns()
    if left > 0:
        time.sleep(left / 1e9)


def open_files(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return -1


def status_kb(pid, field):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return -1


def cpu_seconds(pid):
    """The CPU time of the process, all its threads, in seconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def drive(pid, out, moves, pattern):
    keys = Keys()
    lines = [f"enter={keys.press('Return')}"]
    time.sleep(1.5)
    lines.append(f"fds_select={open_files(pid)}")
    # A press every PRESS_NS: down for half of it, up for the other half. The game reads the keys
    # once a frame, so a press of exactly a frame races that read (a press down and up between two
    # reads, or a release and the next press, goes unseen): at a press every two frames some 3 %
    # were lost even with 30 songs. The last press is held for four frames, to be seen for sure.
    # A press sent late (this driver kept from the CPU) leaves the key up for half a period all
    # the same before the next: catching up would run presses together into one held key.
    cpu0, start = cpu_seconds(pid), time.monotonic_ns()
    downs, released, late = [], 0, []
    for i in range(moves):
        if pattern == "zigzag":  # 29 steps down a 30-song list, 29 up, and again
            key = "Down" if (i // 29) % 2 == 0 else "Up"
        else:
            key = "Down"
        due = max(start + i * PRESS_NS, released + PRESS_NS // 2)
        sleep_until(due)
        downs.append(keys.press(key, PRESS_NS // 2 if i < moves - 1 else 4 * FRAME_NS))
        released = time.monotonic_ns()
        late.append((downs[-1] - due) / 1e6)
    cpu1, end = cpu_seconds(pid), time.monotonic_ns()
    lines.append(f"cpu_moves={100 * (cpu1 - cpu0) / ((end - start) / 1e9):.1f}")
    lines.append(f"first_move={downs[0]}")
    lines.append(f"last_move={downs[-1]}")
    lines.append(f"moves_sent={moves}")
    lines.append(f"press_late_max={max(late):.3f}")
    time.sleep(1.0)
    lines.append(f"fds_after_moves={open_files(pid)}")
    lines.append(f"vmhwm_kb={status_kb(pid, 'VmHWM')}")
    lines.append(f"up={1 if status_kb(pid, 'VmRSS') >= 0 else 0}")
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


# ---- the figures --------------------------------------------------------------------------------

def percentile(values, p):
    ordered = sorted(values)
    rank = max(1, math.ceil(p / 100 * len(ordered)))
    return ordered[rank - 1]


def read_log(log):
    presents, plays = [], []
    with open(log) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 4 and parts[0] == "P":
                presents.append((int(parts[1]), int(parts[2]), int(parts[3])))
            elif len(parts) == 2 and parts[0] == "S":
                plays.append(int(parts[1]))
    return presents, plays


def read_values(path):
    values = {}
    with open(path) as f:
        for line in f:
            if "=" in line:
                name, value = line.strip().split("=", 1)
                values[name] = value
    return values


def intervals_ms(presents, start, end):
    returns = [p[1] for p in presents if start <= p[1] < end]
    return [(b - a) / 1e6 for a, b in zip(returns, returns[1:])]


def figures(log, drive_file):
    presents, plays = read_log(log)
    d = read_values(drive_file)
    enter, first, last = int(d["enter"]), int(d["first_move"]), int(d["last_move"])
    out = {}
    # The title's own pacing: from half a second after its first frame to the Enter.
    title = next(p[1] for p in presents if p[2] > 0)
    t = intervals_ms(presents, title + 500_000_000, enter)
    out["title_p50"], out["title_p99"], out["title_max"] = percentile(t, 50), percentile(t, 99), max(t)
    # Song select usable: the first frame presented after the preview's first start.
    play = next((s for s in plays if s > enter), None)
    shown = next((p[1] for p in presents if play is not None and p[0] > play), None)
    out["select_usable_ms"] = (shown - enter) / 1e6 if shown else float("nan")
    # The moves: the frames from the first press to a frame past the last one.
    m = intervals_ms(presents, first, last + PRESS_NS)
    out["moves_p50"], out["moves_p99"], out["moves_max"] = percentile(m, 50), percentile(m, 99), max(m)
    # Each move stops the preview and the next frame starts the new song's: one start a move.
    out["moves_seen"] = sum(1 for s in plays if first <= s < last + 500_000_000)
    after = next((s for s in plays if s > last), None)
    out["last_move_to_preview_ms"] = (after - last) / 1e6 if after else float("nan")
    for name in ("fds_select", "fds_after_moves", "vmhwm_kb", "up", "moves_sent", "press_late_max",
                 "cpu_moves"):
        out[name] = d[name]
    for name, value in out.items():
        print(f"{name}={value:.2f}" if isinstance(value, float) else f"{name}={value}")


def median(paths, name):
    values = [float(read_values(p)[name]) for p in paths]
    print(f"{statistics.median(values):g}")


def main(argv):
    command = argv[1] if len(argv) > 1 else ""
    if command == "wav" and len(argv) == 4:
        write_wav(argv[2], int(argv[3]))
    elif command == "songs" and len(argv) == 7:
        write_songs(argv[2], argv[3], int(argv[4]), int(argv[5]), int(argv[6]))
    elif command == "launch" and len(argv) >= 5:
        launch(argv[2], argv[3], argv[4], argv[5:])
    elif command == "drive" and len(argv) == 6 and argv[5] in ("down", "zigzag"):
        drive(int(argv[2]), argv[3], int(argv[4]), argv[5])
    elif command == "figures" and len(argv) == 4:
        figures(argv[2], argv[3])
    elif command == "median" and len(argv) >= 4:
        median(argv[2:-1], argv[-1])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
