"""Charts people made for other rhythm games, read as the moments their notes are meant to be hit,
in seconds from the start of the song's audio file: StepMania's .sm and .ssc, and osu!mania's .osu.
Chords count once (one moment), hold and roll ends are no notes, mines and fakes are left out.
"""

import re

NOTE_HEADS = set("124")  # a tap, the head of a hold, the head of a roll


class Chart:
    """One difficulty of a human chart: its name, its level and its note moments, sorted."""

    def __init__(self, name, level, times):
        self.name, self.level, self.times = name, level, sorted(set(round(t, 6) for t in times))


def _tags(text):
    """A simfile's #KEY:VALUE; tags in order, comments left out (a value may span lines)."""
    text = re.sub(r"//[^\n]*", "", text)
    # A value ends at its ";", or where a line starts the next tag when the ";" was forgotten.
    tag = re.compile(r"#([A-Za-z0-9]+):(.*?)(?:;|(?=\n\s*#[A-Za-z0-9]+:)|$)", re.S)
    return [(m.group(1).upper(), m.group(2)) for m in tag.finditer(text)]


def _pairs(value):
    """A simfile list "beat=value,beat=value" as sorted (beat, value) pairs."""
    pairs = []
    for item in value.split(","):
        if "=" in item:
            beat, amount = item.split("=")[:2]
            pairs.append((float(beat), float(amount)))
    return sorted(pairs)


class _Timing:
    """A simfile's beats to seconds of its audio. OFFSET is where beat 0 is, negated: -0.5 puts
    beat 0 half a second after the audio starts. A stop at a beat holds the notes after that beat;
    a delay at a beat holds that beat's own notes too."""

    def __init__(self, tags):
        self.offset = float(tags.get("OFFSET", "0") or 0)
        self.bpms = _pairs(tags.get("BPMS", "")) or [(0.0, 120.0)]
        self.stops = _pairs(tags.get("STOPS", "") or tags.get("FREEZES", ""))
        self.delays = _pairs(tags.get("DELAYS", ""))
        self.usable = (all(bpm > 0 for _, bpm in self.bpms) and not _pairs(tags.get("WARPS", ""))
                       and all(s >= 0 for _, s in self.stops + self.delays))

    def seconds(self, beat):
        t = -self.offset
        bpms = self.bpms
        for i, (start, bpm) in enumerate(bpms):
            end = bpms[i + 1][0] if i + 1 < len(bpms) else float("inf")
            lo = start if i > 0 else 0.0  # the first tempo holds from beat 0 (and before it)
            if i > 0 and beat <= lo:
                break
            t += (min(beat, end) - lo) * 60.0 / bpm
        t += sum(s for b, s in self.stops if b < beat)
        t += sum(s for b, s in self.delays if b <= beat)
        return t


def _note_beats(data, columns):
    """The beats of a notes block's rows with a note head in any of its columns."""
    beats = []
    for m, measure in enumerate(data.split(",")):
        rows = [re.sub(r"\{[^}]*\}|\[[^\]]*\]", "", r.strip()) for r in measure.split("\n")]
        rows = [r for r in rows if r]
        for i, row in enumerate(rows):
            if any(c in NOTE_HEADS for c in row[:columns]):
                beats.append(4.0 * m + 4.0 * i / len(rows))
    return beats


def read_simfile(text, stepstype="dance-single"):
    """The charts of one StepMania file (.sm or .ssc) of the given steps type; charts whose timing
    has warps, negative tempos or negative stops are left out."""
    charts = []
    columns = {"dance-single": 4, "dance-double": 8, "pump-single": 5}.get(stepstype, 4)
    tags = _tags(text)
    song = {}
    if any(k == "NOTEDATA" for k, _ in tags):  # .ssc: each chart's tags after its #NOTEDATA
        blocks, current = [], None
        for key, value in tags:
            if key == "NOTEDATA":
                current = {}
                blocks.append(current)
            elif current is None:
                song[key] = value
            else:
                current[key] = value
        for block in blocks:
            if block.get("STEPSTYPE", "").strip() != stepstype or "NOTES" not in block:
                continue
            timing = _Timing({**song, **{k: v for k, v in block.items() if v.strip()}})
            if timing.usable:
                times = [timing.seconds(b) for b in _note_beats(block["NOTES"], columns)]
                charts.append(Chart(block.get("DIFFICULTY", "").strip(), block.get("METER", "").strip(), times))
        return charts
    song = {k: v for k, v in tags if k != "NOTES"}
    timing = _Timing(song)
    if not timing.usable:
        return charts
    for key, value in tags:
        if key != "NOTES":
            continue
        fields = value.split(":")
        if len(fields) < 6 or fields[0].strip() != stepstype:
            continue
        times = [timing.seconds(b) for b in _note_beats(fields[5], columns)]
        charts.append(Chart(fields[2].strip(), fields[3].strip(), times))
    return charts


def read_osu(text):
    """An osu!mania difficulty (.osu, Mode 3) as one chart, else None. Its hit objects' times are
    milliseconds of the audio file; AudioLeadIn is silence played before the file and moves
    nothing."""
    section, general, metadata, times = "", {}, {}, []
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("[") and line.endswith("]"):
            section = line[1:-1]
        elif section in ("General", "Metadata", "Difficulty") and ":" in line:
            key, value = line.split(":", 1)
            (metadata if section != "General" else general)[key.strip()] = value.strip()
        elif section == "HitObjects" and line:
            fields = line.split(",")
            if len(fields) >= 4 and int(fields[3]) & (1 | 128):  # a note or a hold's head
                times.append(int(float(fields[2])) / 1000.0)
    if general.get("Mode") != "3":
        return None
    return Chart(metadata.get("Version", ""), metadata.get("OverallDifficulty", ""), times)
