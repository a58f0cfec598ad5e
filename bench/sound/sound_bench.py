#!/usr/bin/env python3
"""The game's sound against its notes, on a real sound server: plays of a song of clicks, whose
every note's PERFECT middle is a click, with the sink's output recorded and every click timed
against the frame that showed its note at its PERFECT middle.

    sound_bench.py BUILD_DIR OUT_DIR [--plays 8] [--busy] [--again]

Run by bench/sound/run.sh, which starts the sound server (a null sink named "bench" as the
default sink) and an X server, and sets PULSE_SERVER and DISPLAY. What it does:

- makes a game folder with one song: 40 s, a click in the left channel at each note's time and a
  quiet steady tone under it, so a gap in the tone is a moment the game's stream ran dry;
- beside the game, for the whole run, a well-buffered reference client (pacat, 100 ms) plays a
  click every 0.5 s in the right channel into the same sink: where the server itself falls
  behind (it skips cycles on some virtual machines), the reference falls behind with it;
- records the sink's monitor with parec, stamping each piece of it with the moment it arrived,
  so each recorded sample has a time on CLOCK_MONOTONIC, the clock the frames are stamped on;
- plays the song PLAYS times in one run of the game (with --busy, beside a busy loop on CPU 1),
  logging every frame presented with where it drew the notes (bench/process/present_log.c);
- prints, for each play, the heard click minus the presented PERFECT middle (its median, its
  first notes, how far a three-note median of it moves within the play a second or more after
  any gap, and its worst single note), both raw and beyond the reference (less how far the
  reference had fallen behind at that moment); the gaps in the game's tone that the reference's
  doesn't share (its stream ran dry), apart from those within 150 ms of the game moving its
  music (Mix_SetMusicPosition, logged by the same shim); then, across plays, the median of the
  plays' medians beside their spread. Each play's figures and every note's error go to
  OUT_DIR/plays.json too.

The same is given against the moment the play grades a press as at the PERFECT middle: the frame
that does draws the note one step above it (it steps the note, then judges it), and reads its
clock and keys as soon as the frame before it is presented, which draws the note two steps
above. That present is two frames before the one that shows the note at its middle.

Raw is what the player meets: the sink's output on the clock the frames are stamped on. Beyond
the reference takes away what the server itself lost (cycles it skipped, which a well-buffered
client never makes up); a game that catches those up, as this one does when the server stops
asking it for sound, moves away from the reference by as much.
"""
import argparse
import array
import bisect
import json
import math
import os
import statistics
import subprocess
import sys
import threading
import time
import wave

SONG_RATE = 44100
SONG_SECONDS = 40
FIRST_CLICK = 2.0
CLICK_STEP = 0.5
REC_RATE = 48000
REF_STEP = 0.5
NOTE_W, NOTE_H = 40, 18       # the pictures of the notes
LANE1_X = 16                  # where lane 1's notes are drawn
PERFECT_Y = 376 - 10          # a note's picture at its PERFECT middle's height
NOTE_STEP = 4                 # what a note falls in a frame
GRADED_Y = PERFECT_Y - 2 * NOTE_STEP  # in the frame before the one that grades at the middle
CLICK_LEVEL = 0.9
TONE_LEVEL = 0.1
THRESHOLD = 0.45 * 32767      # a click, not the tone
GAP_LEVEL = 0.02 * 32767      # below this for GAP_MS the tone is missing
GAP_MS = 2.0


def note_times():
    times = []
    t = FIRST_CLICK
    while t <= SONG_SECONDS - 3:
        times.append(round(t, 3))
        t += CLICK_STEP
    return times


def write_song(folder):
    """The song: a click (2 ms of a full square) at each note's time in the left channel over a
    quiet 440 Hz tone; the right channel silent. Its chart's delay of 1567 ms makes chart times
    song times."""
    os.makedirs(os.path.join(folder, "txt"), exist_ok=True)
    os.makedirs(os.path.join(folder, "music"), exist_ok=True)
    frames = SONG_SECONDS * SONG_RATE
    samples = array.array("h", bytes(4 * frames))
    tone = [int(TONE_LEVEL * 32767 * math.sin(2 * math.pi * 440 * i / SONG_RATE)) for i in range(SONG_RATE)]
    for i in range(frames):
        samples[2 * i] = tone[i % SONG_RATE]
    click = int(CLICK_LEVEL * 32767)
    for t in note_times():
        start = int(round(t * SONG_RATE))
        for i in range(start, start + SONG_RATE // 500):
            samples[2 * i] = click if (i - start) % 20 < 10 else -click
    wav = os.path.join(folder, "bench.wav")
    with wave.open(wav, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(SONG_RATE)
        w.writeframes(samples.tobytes())
    subprocess.run(["lame", "--quiet", "-b", "192", wav, os.path.join(folder, "music", "bench.mp3")], check=True)
    os.remove(wav)
    notes = "".join("%.3f,1\n" % t for t in note_times())
    with open(os.path.join(folder, "txt", "bench.txt"), "w") as f:
        f.write("Sound bench\n1 1 1\n1567\nBASIC\n" + notes + "ADVANCED\n" + notes + "EXTREME\n" + notes)


class Recorder:
    """parec of the sink's monitor, each read stamped with CLOCK_MONOTONIC as it arrives."""

    def __init__(self, path):
        self.stamps = []   # (frames recorded after this read, ns)
        self.out = open(path, "wb")
        self.proc = subprocess.Popen(
            ["parec", "-d", "bench.monitor", "--format=s16le", "--rate=%d" % REC_RATE, "--channels=2",
             "--latency-msec=5"], stdout=subprocess.PIPE, bufsize=0)
        self.frames = 0
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        pending = b""
        while True:
            data = self.proc.stdout.read(1920)
            now = time.monotonic_ns()
            if not data:
                break
            self.out.write(data)
            pending += data
            whole = len(pending) // 4
            pending = pending[whole * 4:]
            self.frames += whole
            self.stamps.append((self.frames, now))

    def stop(self):
        self.proc.terminate()
        self.thread.join(5)
        self.out.close()


class Reference:
    """pacat, 100 ms of buffer, a click every REF_STEP in the right channel, started once."""

    def __init__(self):
        self.proc = subprocess.Popen(
            ["pacat", "--playback", "-d", "bench", "--format=s16le", "--rate=%d" % REC_RATE, "--channels=2",
             "--latency-msec=100"], stdin=subprocess.PIPE)
        step = int(REF_STEP * REC_RATE)  # a whole number of the tone's periods
        chunk = array.array("h", bytes(4 * step))
        for i in range(step):
            chunk[2 * i + 1] = int(TONE_LEVEL * 32767 * math.sin(2 * math.pi * 480 * i / REC_RATE))
        click = int(CLICK_LEVEL * 32767)
        for i in range(REC_RATE // 500):
            chunk[2 * i + 1] = click if i % 20 < 10 else -click
        self.chunk = chunk.tobytes()
        self.running = True
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        try:
            while self.running:
                self.proc.stdin.write(self.chunk)
        except (BrokenPipeError, ValueError):
            pass

    def stop(self):
        self.running = False
        self.proc.terminate()
        self.thread.join(5)


def sample_times(stamps, count):
    """The moment each recorded frame left the sink, as ns: each read's arrival less the frames
    after it in that read, taking the earliest such start over the reads of the next 0.5 s (a
    reader woken late only ever stamps late)."""
    starts = [(frames, ns - frames * 1e9 / REC_RATE) for frames, ns in stamps]
    window = REC_RATE // 2
    best = []  # for each read, the least start from it to 0.5 s on
    j = len(starts) - 1
    from collections import deque
    q = deque()
    for i in range(len(starts) - 1, -1, -1):
        while q and starts[q[-1]][1] >= starts[i][1]:
            q.pop()
        q.append(i)
        while starts[q[0]][0] > starts[i][0] + window:
            q.popleft()
        best.append(starts[q[0]][1])
    best.reverse()

    def at(frame):
        lo, hi = 0, len(starts) - 1
        while lo < hi:
            mid = (lo + hi) // 2
            if starts[mid][0] < frame:
                lo = mid + 1
            else:
                hi = mid
        return best[lo] + frame * 1e9 / REC_RATE
    return at


def onsets(samples, channel, frames):
    """Frames where a click starts in the channel: over THRESHOLD after 100 ms under it."""
    found = []
    quiet_until = 0
    for i in range(frames):
        v = samples[2 * i + channel]
        if v > THRESHOLD or v < -THRESHOLD:
            if i >= quiet_until:
                found.append(i)
            quiet_until = i + REC_RATE // 10
    return found


def gaps(samples, frames, spans, channel):
    """Frames where a channel's tone is missing for GAP_MS, within the spans."""
    need = int(GAP_MS * REC_RATE / 1000)
    found = []
    for first, last in spans:
        run = 0
        for i in range(max(0, first), min(frames, last)):
            v = samples[2 * i + channel]
            if -GAP_LEVEL < v < GAP_LEVEL:
                run += 1
                if run == need:
                    found.append(i - need + 1)
            else:
                run = 0
    return found


def game_gaps(samples, frames, spans):
    """The gaps of the game's tone that the reference's doesn't share: its own stream ran dry (a
    gap in both is the server's)."""
    server = gaps(samples, frames, spans, 1)
    near = REC_RATE // 100
    return [g for g in gaps(samples, frames, spans, 0)
            if not any(abs(g - s) < near for s in server[max(0, bisect.bisect_left(server, g) - 1):][:2])], len(server)


def read_presents(path):
    """The presented moment (ns) of every frame that showed a lane-1 note at its PERFECT middle,
    of every frame before one that grades at the middle, the moments the game moved its music,
    and the buffers it asked for."""
    middles, graded, moves, buffers = [], [], [], set()
    with open(path) as f:
        for line in f:
            parts = line.split()
            if parts and parts[0] == "M":
                moves.append(int(parts[1]))
            if parts and parts[0] == "B":
                buffers.add(int(parts[1]))
            if not parts or parts[0] != "P":
                continue
            for mark in parts[4:]:
                x, y = mark.split(":")
                if int(x) == LANE1_X and int(y) == PERFECT_Y:
                    middles.append(int(parts[2]))
                if int(x) == LANE1_X and int(y) == GRADED_Y:
                    graded.append(int(parts[2]))
    return middles, graded, moves, buffers


def split_plays(middles):
    plays = []
    for t in middles:
        if plays and t - plays[-1][-1] < 5e9:
            plays[-1].append(t)
        else:
            plays.append([t])
    return plays


def key(display, name):
    subprocess.run(["xdotool", "key", "--clearmodifiers", name], env=dict(os.environ, DISPLAY=display), check=False)


def find_window(display, pid, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        r = subprocess.run(["xdotool", "search", "--pid", str(pid)], env=dict(os.environ, DISPLAY=display),
                           capture_output=True, text=True)
        if r.stdout.strip():
            return r.stdout.split()[0]
        time.sleep(0.2)
    return None


def run_game(build, folder, out, plays, busy):
    display = os.environ["DISPLAY"]
    log = os.path.join(out, "presents.log")
    env = dict(os.environ, LD_PRELOAD=os.path.join(out, "present_log.so"), KORUNDEL_PRESENT_LOG=log,
               KORUNDEL_PRESENT_MARKS="%dx%d" % (NOTE_W, NOTE_H),
               XDG_CONFIG_HOME=os.path.join(out, "config"), XDG_DATA_HOME=os.path.join(out, "data"))
    env.pop("SDL_AUDIODRIVER", None)
    loop = subprocess.Popen(["taskset", "-c", "1", "sh", "-c", "while :; do :; done"]) if busy else None
    game = subprocess.Popen([os.path.join(build, "korundel")], cwd=folder, env=env,
                            stderr=open(os.path.join(out, "game.err"), "w"))
    try:
        if not find_window(display, game.pid, 30):
            raise SystemExit("the game opened no window")
        time.sleep(3)
        key(display, "Return")          # the title: to song select
        for _ in range(plays):
            time.sleep(3)
            key(display, "Return")      # song select: play
            time.sleep(SONG_SECONDS + 5)
            key(display, "Return")      # the result: back to song select
        time.sleep(1)
        key(display, "Escape")
        game.wait(20)
    finally:
        if game.poll() is None:
            game.kill()
        if loop:
            loop.kill()
    return log


def figures(errors, settled):
    """The play's median, its first five notes' median, the farthest of its first second's notes
    from that median, how far the notes a second or more after any gap move (max - min of each
    three notes' median, so a shift that lasts, not one late frame), and the worst single one of
    them against the play's median."""
    steady = [e for e, ok in zip(errors, settled) if ok] or errors
    median = statistics.median(errors)
    lasting = [statistics.median(steady[i:i + 3]) for i in range(max(1, len(steady) - 2))]
    first_second = errors[:int(1 / CLICK_STEP) + 1]
    return {"median": median, "first5": statistics.median(errors[:5]),
            "start": max(abs(e - median) for e in first_second),
            "moves": max(lasting) - min(lasting), "worst": max(abs(e - median) for e in steady)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("out")
    parser.add_argument("--plays", type=int, default=8)
    parser.add_argument("--busy", action="store_true")
    parser.add_argument("--again", action="store_true", help="the figures again from OUT_DIR's recording")
    args = parser.parse_args()
    out = os.path.abspath(args.out)
    build = os.path.abspath(args.build)
    os.makedirs(out, exist_ok=True)
    folder = os.path.join(out, "game")
    if not os.path.isdir(folder):
        subprocess.run(["cp", "-r", os.path.join(build, "game"), folder], check=True)
        for sub in ("txt", "music"):
            for name in os.listdir(os.path.join(folder, sub)):
                os.remove(os.path.join(folder, sub, name))
        write_song(folder)
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", os.path.join(out, "present_log.so"),
                    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "process", "present_log.c"),
                    "-ldl"], check=True)

    log = os.path.join(out, "presents.log")
    if not args.again:
        recorder = Recorder(os.path.join(out, "sink.raw"))
        reference = Reference()
        time.sleep(2)
        try:
            run_game(build, folder, out, args.plays, args.busy)
        finally:
            time.sleep(1)
            reference.stop()
            recorder.stop()
        with open(os.path.join(out, "stamps.json"), "w") as f:
            json.dump(recorder.stamps, f)
    with open(os.path.join(out, "stamps.json")) as f:
        stamps = json.load(f)

    with open(os.path.join(out, "sink.raw"), "rb") as f:
        samples = array.array("h", f.read())
    frames = len(samples) // 2
    at = sample_times(stamps, frames)
    game_clicks = [at(i) for i in onsets(samples, 0, frames)]
    ref_clicks = [at(i) for i in onsets(samples, 1, frames)]
    if len(ref_clicks) < 2:
        raise SystemExit("the reference was not heard")

    # How far the server itself had fallen behind at t: the reference click nearest before t,
    # against where a click every REF_STEP from its first would be.
    ref_first = ref_clicks[0]
    slips = [(c, c - ref_first - round((c - ref_first) / (REF_STEP * 1e9)) * REF_STEP * 1e9) for c in ref_clicks]

    def slip_at(t):
        lo, hi = 0, len(slips) - 1
        while lo < hi:
            mid = (lo + hi + 1) // 2
            if slips[mid][0] <= t:
                lo = mid
            else:
                hi = mid - 1
        return slips[lo][1]

    middles_all, graded_all, moves, buffers = read_presents(log)
    plays = split_plays(middles_all)
    click_frames = onsets(samples, 0, frames)
    results = []
    for number, middles in enumerate(plays, 1):
        heard = []  # (click, presented PERFECT middle), ns
        graded = []  # click less the present before the frame that grades it at the middle, ms
        for t in middles:
            k = bisect.bisect_left(game_clicks, t - 0.25e9)
            if k < len(game_clicks) and game_clicks[k] < t + 0.25e9:
                heard.append((game_clicks[k], t))
                g = bisect.bisect_left(graded_all, t) - 1
                if g >= 0 and t - graded_all[g] < 0.1e9:
                    graded.append((game_clicks[k] - graded_all[g]) / 1e6)
        spans = []
        if heard:
            lo = bisect.bisect_left(game_clicks, heard[0][0])
            hi = bisect.bisect_left(game_clicks, heard[-1][0])
            spans = [(click_frames[lo], click_frames[hi])]
        own, server_gaps = game_gaps(samples, frames, spans)
        # A gap heard within 150 ms of the game moving its music is the move, not a dropout.
        gap_times = [at(i) for i in own]
        moved = [g for g in gap_times if any(0 <= g - m < 150e6 for m in moves)]
        play_moves = [m for m in moves if heard and heard[0][1] - 2e9 <= m <= heard[-1][1]]
        raw = [(c - t) / 1e6 for c, t in heard]
        beyond = [(c - t - slip_at(c)) / 1e6 for c, t in heard]
        # A note a second or more after the latest gap: the song should be back in step by then.
        settled = [all(not (0 <= c - g < 1e9) for g in gap_times) for c, t in heard]
        results.append({"play": number, "notes": len(middles), "heard": len(heard),
                        "raw": figures(raw, settled) if raw else None,
                        "beyond": figures(beyond, settled) if beyond else None,
                        "gaps": len(gap_times) - len(moved), "gaps_at_moves": len(moved),
                        "moves": len(play_moves), "server_gaps": server_gaps,
                        "graded": statistics.median(graded) if graded else None,
                        "errors_raw": raw, "errors_beyond": beyond})
    with open(os.path.join(out, "plays.json"), "w") as f:
        json.dump(results, f, indent=1)

    print("%s, %d plays%s, the game's buffer %s frames" % (
        os.environ.get("BENCH_SERVER", "sound server"), len(results),
        ", the other core busy" if args.busy else "", "/".join(map(str, sorted(buffers))) or "?"))
    print("heard click minus the presented PERFECT middle, ms (1st s: its first second's farthest note from"
          " its median; graded: against the present before the frame that grades a press at the middle)")
    print("play  notes heard  raw: median first5 1st s moves worst   beyond ref: median first5 1st s moves worst"
          "   ran dry  music moved  graded")
    for r in results:
        if not r["raw"]:
            print("%4d  %5d %5d  (no clicks matched)" % (r["play"], r["notes"], r["heard"]))
            continue
        a, b = r["raw"], r["beyond"]
        print("%4d  %5d %5d  %11.1f %6.1f %5.1f %5.1f %5.1f   %18.1f %6.1f %5.1f %5.1f %5.1f   %7d  %11d  %6s" % (
            r["play"], r["notes"], r["heard"], a["median"], a["first5"], a["start"], a["moves"], a["worst"],
            b["median"], b["first5"], b["start"], b["moves"], b["worst"], r["gaps"], r["moves"],
            "%.1f" % r["graded"] if r["graded"] is not None else "-"))
    done = [r for r in results if r["raw"]]
    if done:
        for kind in ("raw", "beyond"):
            meds = [r[kind]["median"] for r in done]
            firsts = [r[kind]["first5"] for r in done]
            print("%-6s across plays: median %.1f ms, medians spread %.1f ms, first notes %.1f ms; first second"
                  " at most %.1f ms off its play's median; within a play (a second or more after a gap) moved"
                  " at most %.1f ms, at worst %.1f ms off its median"
                  % (kind, statistics.median(meds), max(meds) - min(meds), max(firsts) - min(firsts),
                     max(r[kind]["start"] for r in done), max(r[kind]["moves"] for r in done),
                     max(r[kind]["worst"] for r in done)))
        graded = [r["graded"] for r in done if r["graded"] is not None]
        if graded:
            print("graded across plays: median %.1f ms, medians spread %.1f ms"
                  % (statistics.median(graded), max(graded) - min(graded)))
        minutes = sum(r["heard"] for r in done) * CLICK_STEP / 60
        print("gaps in the game's sound alone (its stream ran dry): %d in %.1f min of play; more at the"
              " game's own moves of its music: %d; in the reference's too (the server's): %d; the music"
              " moved %d times" % (sum(r["gaps"] for r in done), minutes, sum(r["gaps_at_moves"] for r in done),
                                   sum(r["server_gaps"] for r in done), sum(r["moves"] for r in done)))

if __name__ == "__main__":
    main()
