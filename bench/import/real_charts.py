#!/usr/bin/env python3
"""StepMania songs people made, imported with korundel-chart import and checked against their own
charts: each song folder (one holding a .sm or .ssc) imported into a game folder of its own, then
every difficulty of the chart made played by autoplay (every note PERFECT, none shown late) and
each note's moment in the sound, from its chart time and the music delay, set against the
nearest moment of the source chart it came from (read by bench/chart_quality/human_charts.py, a
reader of its own). Prints the moves of all notes (the median and the spread, how many within a
frame and within two), then every note further than two frames.

    bench/import/real_charts.py KORUNDEL_CHART SONG_FOLDER_OR_FOLDER_OF_THEM...

The moves are measured from the median offset of all notes (the output latency the import gives
every chart alike), so a constant shift is no move and a drift shows.
"""

import json, os, statistics, subprocess, sys, tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "chart_quality"))
import human_charts  # noqa: E402

FRAME = 1 / 60
PERFECT_MIDDLE = 94 / 60  # from a note's chart time to the middle of its PERFECT window
STEPS_OF_KEYS = {4: "dance-single", 5: "pump-single", 8: "dance-double"}


def song_folders(paths):
    for path in paths:
        for folder, _, files in os.walk(path):
            if any(f.lower().endswith((".sm", ".ssc")) for f in files):
                yield folder


def read_chart(path):
    """Our chart: its delay in ms, the names of its notes area and each difficulty's notes."""
    with open(path, "rb") as f:
        lines = f.read().decode("cp932", "replace").splitlines()
    delay = int(lines[2])
    area, sections, current = [], {}, None
    for line in lines[3:]:
        if line in ("BASIC",) or (current and ("ADVANCED" in line or "EXTREME" in line)):
            current = "BASIC" if line == "BASIC" else "ADVANCED" if "ADVANCED" in line else "EXTREME"
            sections[current] = []
        elif current is None:
            area.append(line)
        else:
            t, lane = line.split(",")
            sections[current].append((float(t), int(lane)))
    return delay, area, sections


def source_of(area, difficulty):
    """The source chart's name and key count a difficulty came from, by the notes area's line."""
    for line in area:
        if line.lower().startswith(difficulty.lower() + ":"):
            name = line.split(":", 1)[1].strip()
            name = name.removeprefix("thinned from ").strip()
            keys = int(name[name.rfind(",") + 1:].split()[0]) if "," in name else 4
            return name[: name.rfind(" (")], keys
    return None, None


def main():
    tool, roots = sys.argv[1], sys.argv[2:]
    moves, songs, checked, failed = [], 0, 0, []  # moves: (move in s, song, difficulty, chart time)
    for folder in sorted(song_folders(roots)):
        files = sorted(os.listdir(folder))
        source = next((f for f in files if f.lower().endswith(".ssc")), None) or next(
            f for f in files if f.lower().endswith(".sm"))
        with open(os.path.join(folder, source), "rb") as f:
            text = f.read().decode("utf-8", "replace")
        with tempfile.TemporaryDirectory() as game:
            run = subprocess.run([tool, "import", folder, "--into", game, "--pack", "p"], capture_output=True, text=True)
            charts = [os.path.join(game, "txt", "p", c) for c in sorted(os.listdir(os.path.join(game, "txt", "p")))] \
                if os.path.isdir(os.path.join(game, "txt", "p")) else []
            if not charts:
                failed.append(f"{os.path.basename(folder)}: {run.stderr.strip().splitlines()[0] if run.stderr.strip() else 'nothing'}")
                continue
            for chart in charts:
                songs += 1
                delay, area, sections = read_chart(chart)
                for difficulty, notes in sections.items():
                    play = json.loads(subprocess.run([tool, "autoplay", chart, difficulty.lower()],
                                                     capture_output=True, text=True).stdout)
                    late = sum(1 for n in play["notes"] if n["spawned_at"] != n["note_frame"] + 1)
                    if play["perfect"] != len(notes) or late:
                        failed.append(f"{os.path.basename(chart)} {difficulty}: {play['perfect']} of {len(notes)} PERFECT, {late} shown late")
                    name, keys = source_of(area, difficulty)
                    human = next((c for c in human_charts.read_simfile(text, STEPS_OF_KEYS.get(keys, "dance-single"))
                                  if f"{c.name} {c.level}".strip() == name), None)
                    if human is None or not human.times:
                        continue
                    checked += 1
                    times = human.times
                    for t, _ in notes:
                        moment = t - delay / 1000 + PERFECT_MIDDLE
                        nearest = min(times, key=lambda s: abs(s - moment))
                        moves.append((moment - nearest, os.path.basename(chart), difficulty, t))
    if not moves:
        print("no notes checked", *failed, sep="\n")
        return 1
    offset = statistics.median(m for m, *_ in moves)
    spread = [abs(m - offset) for m, *_ in moves]
    print(f"{checked} difficulties of {songs} songs checked, {len(moves)} notes; offset {offset * 1000:.2f} ms")
    print(f"move from the offset: median {statistics.median(spread) * 1000:.2f} ms (0 to {max(spread) * 1000:.2f});"
          f" within a frame: {sum(s <= FRAME + 0.0005 for s in spread)}, within two: {sum(s <= 2 * FRAME + 0.0005 for s in spread)}")
    for (move, song, difficulty, t), far in zip(moves, spread):
        if far > 2 * FRAME + 0.0005:
            print(f"further than two frames: {song} {difficulty} note at {t:.3f}: {(move - offset) * 1000:+.1f} ms")
    for line in failed:
        print("not checked or not perfect:", line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
