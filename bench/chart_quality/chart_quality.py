#!/usr/bin/env python3
"""How well charts made from a song's sound match the charts people made for it: for every
difficulty of every song in sources.json, `korundel-chart import-audio` is asked for as many
notes as the person's chart has distinct note moments (chords as one, at most the first 600),
and the moments its notes are meant to be hit are matched one to one with the person's.

    chart_quality.py fetch CACHE [--git-root DIR]
    chart_quality.py score CACHE CHARTER [--jobs 4] [--song ID,...] [--out DIR]

fetch puts each song's chart and audio in CACHE/songs/ID/ (skipping those already there), from a
local copy of each repository (DIR/OWNER+NAME/repo, a git directory) or else fetched from GitHub
at the commit sources.json names (git, blobs only as needed).

CHARTER is a korundel-chart binary, or a baseline: "even" (the notes spread evenly from the
person's first note to their last), "human" (the person's own moments, as the game's chart file
holds them: the ceiling), "human+30" (the same 30 ms late: must score about 0 within 20 ms), or
any other program taking the same arguments as import-audio (onset_chart, the plain onset
baseline). Prints a row a song and difficulty, then the median and the spread over all of them,
over the songs a charter may be tuned on and over those held out; with --out, the rows as
results.json and each chart made.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from human_charts import read_osu, read_simfile  # noqa: E402

HERE = Path(__file__).resolve().parent
MOST_NOTES = 600         # a difficulty holds at most this many notes
FEWEST_NOTES = 16        # a human chart with fewer is left out
TOLERANCES = (0.050, 0.020)
FPS = 60
PERFECT_MIDDLE_FRAMES = 94
BASELINE_DELAY_MS = 1558  # a delay that puts a baseline's chart times on its song's moments

# ---------------------------------------------------------------- the game's chart, as it plays


def hit_moments(text, section="EXTREME"):
    """The moments, in seconds of the song's audio, at which a chart's notes of one difficulty are
    meant to be hit, as the game plays it: a note's frame is its time x 60 rounded (halves up); one
    note spawns a frame, so a note sharing its frame spawns a frame later, and so does every note
    after it (the chart drifts); the first note before the one before it, or before 0 s, ends the
    difficulty. Its PERFECT middle is the 95th play frame after its frame's, and a press counts in
    the frame after it is made: the middle is the half frame before that frame starts. The sound
    plays from the music delay on."""
    lines = text.replace("\r\n", "\n").split("\n")
    if lines[-1] == "":
        lines.pop()
    if len(lines) < 4:
        return []
    try:
        delay = int(lines[2].split()[0]) / 1000.0
    except (ValueError, IndexError):
        return []
    current, times = None, {"BASIC": [], "ADVANCED": [], "EXTREME": []}
    for line in lines[3:]:
        if line == "BASIC":
            current = "BASIC"
        elif current and "ADVANCED" in line and current == "BASIC":
            current = "ADVANCED"
        elif current and "EXTREME" in line and current != "EXTREME":
            current = "EXTREME"
        elif current:  # a line that is no note is a note at 0 s all the same
            try:
                times[current].append(float(line.split(",")[0]))
            except ValueError:
                times[current].append(0.0)
    moments, stalls, last = [], 0, None
    for t in times[section][:MOST_NOTES]:
        f = int((t * FPS + 0.5) // 1)
        if f < 0 or (last is not None and f < last):
            break
        stalls += last == f
        last = f
        moments.append((f + stalls + PERFECT_MIDDLE_FRAMES - 0.5) / FPS - delay)
    return moments


def chart_text(moments, delay_ms=BASELINE_DELAY_MS):
    """A chart whose three difficulties hold notes meant to be hit at these moments (lane 5)."""
    shift = delay_ms / 1000.0 - (PERFECT_MIDDLE_FRAMES - 0.5) / FPS
    notes = "".join(f"{max(0.0, m + shift):.3f},5\n" for m in moments)
    return f"baseline\n1 1 1\n{delay_ms}\nBASIC\n{notes}ADVANCED\n{notes}EXTREME\n{notes}"


# ---------------------------------------------------------------- matching


def matched(machine, human, tolerance):
    """The most pairs of a machine moment and a human moment within tolerance of each other, each
    moment in one pair at most (both sorted), as (machine, human) pairs."""
    pairs, i, j = [], 0, 0
    while i < len(machine) and j < len(human):
        d = machine[i] - human[j]
        if abs(d) <= tolerance:
            pairs.append((machine[i], human[j]))
            i += 1
            j += 1
        elif d < 0:
            i += 1
        else:
            j += 1
    return pairs


def scores(machine, human):
    """Precision and F-score at each tolerance, and the median machine-minus-human of the pairs
    within the widest one."""
    result = {"machine_notes": len(machine)}
    for tol in TOLERANCES:
        pairs = matched(machine, human, tol)
        p = len(pairs) / len(machine) if machine else 0.0
        r = len(pairs) / len(human) if human else 0.0
        ms = round(tol * 1000)
        result[f"p{ms}"] = p
        result[f"f{ms}"] = 2 * p * r / (p + r) if p + r else 0.0
        if tol == max(TOLERANCES):
            result["offset_ms"] = statistics.median([a - b for a, b in pairs]) * 1000 if pairs else None
    return result


# ---------------------------------------------------------------- the dataset


def load_sources():
    return json.loads((HERE / "sources.json").read_text())


def audio_name(chart_path, text):
    """The audio file a chart names (#MUSIC, or osu!'s AudioFilename)."""
    for line in text.replace("\r", "").split("\n" if chart_path.endswith(".osu") else ";"):
        line = line.strip()
        if line.upper().startswith("#MUSIC:"):
            return line[7:].strip()
        if line.startswith("AudioFilename:"):
            return line.split(":", 1)[1].strip()
    return None


def fetch(cache, git_root):
    sources = load_sources()
    git_dirs = {}
    failed = 0
    for song in sources["songs"]:
        folder = Path(cache) / "songs" / song["id"]
        if (folder / "source.json").exists():
            continue
        try:
            fetch_song(song, folder, sources, git_dirs, cache, git_root)
        except (subprocess.CalledProcessError, OSError) as e:
            why = e.stderr.decode("utf-8", "replace").strip().splitlines()[-1:] if getattr(e, "stderr", None) else [str(e)]
            print(f"chart quality: {song['id']} could not be fetched: {' '.join(why)}", file=sys.stderr)
            failed += 1
    return 1 if failed else 0


def fetch_song(song, folder, sources, git_dirs, cache, git_root):
    """One song's chart and audio, and where they came from, into its folder of the cache (the
    folder written last, so a song half fetched is fetched again)."""
    repo, commit = song["repo"], sources["repositories"][song["repo"]]["commit"]
    if repo not in git_dirs:
        git_dirs[repo] = git_dir_of(repo, commit, cache, git_root)

    def git(*args):
        return subprocess.run(["git", "--git-dir", git_dirs[repo], *args], capture_output=True, check=True).stdout

    chart = git("show", f"{commit}:{song['chart']}")
    audio = audio_name(song["chart"], chart.decode("utf-8", "replace"))
    chart_folder = os.path.dirname(song["chart"])
    names = git("ls-tree", "--name-only", f"{commit}:{chart_folder}").decode("utf-8", "replace").split("\n")
    found = [n for n in names if audio and n.lower() == audio.lower()]
    if not found:
        raise OSError(f"its audio {audio!r} is not beside its chart")
    data = git("show", f"{commit}:{chart_folder}/{found[0]}")
    folder.mkdir(parents=True, exist_ok=True)
    (folder / os.path.basename(song["chart"])).write_bytes(chart)
    (folder / found[0]).write_bytes(data)
    meta = {**song, "audio": found[0], "commit": commit}
    (folder / "source.json").write_text(json.dumps(meta, indent=1, ensure_ascii=False))
    print(f"chart quality: fetched {song['id']}", file=sys.stderr)


def git_dir_of(repo, commit, cache, git_root):
    """A git directory holding the repository at the commit: the local copy, else that one commit
    fetched without its files into CACHE/git, each file then fetched as it is read (from
    KORUNDEL_CHART_QUALITY_GIT_URL/OWNER/NAME, by default GitHub's)."""
    if git_root:
        local = Path(git_root) / repo.replace("/", "+") / "repo"
        if local.exists():
            return str(local)
    gd = Path(cache) / "git" / repo.replace("/", "+")
    if not gd.exists():
        base = os.environ.get("KORUNDEL_CHART_QUALITY_GIT_URL", "https://github.com")
        subprocess.run(["git", "init", "-q", "--bare", str(gd)], check=True)
        subprocess.run(["git", "--git-dir", str(gd), "remote", "add", "origin", f"{base}/{repo}"], check=True)
    subprocess.run(["git", "--git-dir", str(gd), "fetch", "-q", "--depth", "1", "--filter=blob:none", "origin", commit],
                   check=True, capture_output=True)
    return str(gd)


def human_charts(cache, only):
    """Every song in the cache: (song, audio path, its distinct charts of enough notes)."""
    songs = []
    for song in load_sources()["songs"]:
        folder = Path(cache) / "songs" / song["id"]
        if only and song["id"] not in only:
            continue
        if not (folder / "source.json").exists():
            print(f"chart quality: {song['id']} is not in the cache (run fetch)", file=sys.stderr)
            continue
        meta = json.loads((folder / "source.json").read_text())
        text = (folder / os.path.basename(song["chart"])).read_text("utf-8", "replace")
        charts = [read_osu(text)] if song["chart"].endswith(".osu") else read_simfile(text)
        distinct, seen = [], set()
        for c in charts:
            if c and len(c.times) >= FEWEST_NOTES and tuple(c.times) not in seen:
                seen.add(tuple(c.times))
                distinct.append(c)
        distinct.sort(key=lambda c: len(c.times))
        songs.append((meta, folder / meta["audio"], distinct))
    return songs


# ---------------------------------------------------------------- charting and scoring


def make_chart(charter, audio, notes, to, human):
    """The chart text the charter makes for notes notes (up to the moment to, if any), and what it
    said on standard error."""
    if charter == "even":
        first, last = human[0], human[-1]
        step = (last - first) / (notes - 1) if notes > 1 else 0
        return chart_text([first + i * step for i in range(notes)]), ""
    if charter in ("human", "human+30"):
        shift = 0.030 if charter == "human+30" else 0.0
        return chart_text([t + shift for t in human]), ""
    args = [charter, "import-audio", str(audio), "--notes", f"{notes},{notes},{notes}"]
    if to is not None:
        args += ["--to", f"{to:.3f}"]
    run = subprocess.run(args, capture_output=True, timeout=600)
    err = run.stderr.decode("utf-8", "replace")
    if run.returncode != 0:
        raise RuntimeError(f"exit {run.returncode}: {err.strip().splitlines()[-1] if err.strip() else ''}")
    return run.stdout.decode("cp932", "replace"), err


def score_one(charter, meta, audio, chart, every_note, out):
    human = chart.times[:MOST_NOTES]
    to = None
    if len(chart.times) > MOST_NOTES:  # the first 600: the machine charts the audio up to them
        to = (chart.times[MOST_NOTES - 1] + chart.times[MOST_NOTES]) / 2
    span = human[-1] - human[0]
    row = {"song": meta["id"], "held_out": meta.get("held_out", False), "difficulty": chart.name,
           "level": chart.level, "human_notes": len(human),
           "notes_per_second": len(human) / span if span > 0 else 0.0, "to": to}
    start = time.monotonic()
    try:
        text, err = make_chart(charter, audio, len(human), to, human)
    except (RuntimeError, subprocess.TimeoutExpired, OSError) as e:
        row["error"] = str(e)
        return row
    row["seconds"] = time.monotonic() - start
    machine = hit_moments(text)
    if to is not None:
        machine = [m for m in machine if m <= to + max(TOLERANCES)]
    row.update(scores(machine, human))
    # Made notes on a note of any of the song's charts: the rest are moments no person took.
    row["p50_any"] = len(matched(machine, every_note, max(TOLERANCES))) / len(machine) if machine else 0.0
    if out:
        name = f"{meta['id']}.{chart.name or 'chart'}.{len(human)}"
        (out / f"{name}.txt").write_bytes(text.encode("cp932", "replace"))
        if err:
            (out / f"{name}.stderr").write_text(err)
    return row


def spread(values):
    """The median of values, then their least, most and quartiles, as text."""
    if not values:
        return "-"
    q = statistics.quantiles(values, n=4) if len(values) > 1 else [values[0]] * 3
    return f"{statistics.median(values):.3f} (min {min(values):.3f}, max {max(values):.3f}, p25 {q[0]:.3f}, p75 {q[2]:.3f})"


def report(rows, charter):
    print(f"Charts made by {charter} against charts people made: share of the made notes within 50 ms")
    print("and 20 ms of a person's note, matched one to one (F: where the counts differ; * a song held out).\n")
    print("Any chart: the share within 50 ms of a note of any of the song's charts.\n")
    print("| song | difficulty | notes | notes/s | made | within 50 ms | within 20 ms | F 50 ms | offset ms | any chart |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for r in rows:
        name = f"{r['difficulty']} {r['level']}".strip()
        song = r["song"] + (" *" if r["held_out"] else "")
        if "error" in r:
            print(f"| {song} | {name} | {r['human_notes']} | {r['notes_per_second']:.1f} | failed: {r['error']} |||||")
            continue
        off = "-" if r["offset_ms"] is None else f"{r['offset_ms']:+.1f}"
        print(f"| {song} | {name} | {r['human_notes']} | {r['notes_per_second']:.1f} | {r['machine_notes']} | "
              f"{r['p50']:.3f} | {r['p20']:.3f} | {r['f50']:.3f} | {off} | {r['p50_any']:.3f} |")
    summary(rows, charter, "All")
    if any(r["held_out"] for r in rows):
        summary([r for r in rows if not r["held_out"]], charter, "The songs a charter may be tuned on")
        summary([r for r in rows if r["held_out"]], charter, "The songs held out")


def summary(rows, charter, title):
    good = [r for r in rows if "error" not in r]
    print(f"\n{title}: {len(good)} charts of {len({r['song'] for r in rows})} songs ({len(rows) - len(good)} failed):")
    if not good:
        return
    for key, what in (("p50", "within 50 ms"), ("p20", "within 20 ms"), ("f50", "F-score, 50 ms"),
                      ("p50_any", "within 50 ms of a note of any of the song's charts")):
        print(f"- {what}: median {spread([r[key] for r in good])}")
    for lo, hi in ((0, 2), (2, 4), (4, 99)):
        band = [r["p50"] for r in good if lo <= r["notes_per_second"] < hi]
        print(f"- within 50 ms at {lo} to {hi if hi < 99 else 'more'} notes a second ({len(band)} charts): "
              f"median {spread(band)}")
    offsets = [r["offset_ms"] for r in good if r["offset_ms"] is not None]
    if offsets:
        print(f"- made minus human, median of each chart's pairs within 50 ms, in ms: median {spread(offsets)}")
    timed = [r["seconds"] for r in good if "seconds" in r and charter not in ("even", "human", "human+30")]
    if timed:
        print(f"- seconds a chart took (jobs in parallel, wall clock): median {spread(timed)}")


def score(cache, charter, jobs, only, out):
    if charter not in ("even", "human", "human+30"):
        charter = str(Path(charter).resolve())
    out = Path(out) if out else None
    if out:
        out.mkdir(parents=True, exist_ok=True)
    work = []
    for meta, audio, charts in human_charts(cache, only):
        every_note = sorted({t for c in charts for t in c.times})
        work += [(meta, audio, c, every_note) for c in charts]
    if not work:
        print("chart quality: no songs to score", file=sys.stderr)
        return 1
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        rows = list(pool.map(lambda w: score_one(charter, *w, out), work))
    report(rows, charter)
    if out:
        (out / "results.json").write_text(json.dumps(rows, indent=1))
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    sub = parser.add_subparsers(dest="command", required=True)
    f = sub.add_parser("fetch")
    f.add_argument("cache")
    f.add_argument("--git-root", help="a folder of local repository copies, OWNER+NAME/repo")
    s = sub.add_parser("score")
    s.add_argument("cache")
    s.add_argument("charter")
    s.add_argument("--jobs", type=int, default=4)
    s.add_argument("--song", default="", help="only these song ids, comma-separated")
    s.add_argument("--out")
    a = parser.parse_args()
    if a.command == "fetch":
        return fetch(a.cache, a.git_root)
    return score(a.cache, a.charter, a.jobs, set(filter(None, a.song.split(","))), a.out)


if __name__ == "__main__":
    sys.exit(main())
