#!/usr/bin/env python3
"""Compose Korundel's demo songs and write them as Standard MIDI Files.

Every song is written out below, note by note: melodies in a small text notation, the
accompaniment from chord symbols and rhythm strings.  Nothing is left to chance except small
velocity variations, which come from fixed seeds, so every run writes the same bytes.

    python3 compose.py                 write NAME.mid for every song next to this script
    python3 compose.py --out DIR       ... into DIR instead
    python3 compose.py --list          one line per song: name, title, BPM, description (tabs)
    python3 compose.py --lead NAME     the Lead notes of one song: seconds, pitch, name, length
    python3 compose.py --check         check every Lead track and show its range

Only the Python standard library is used.

Notation
--------
Melody: one string per bar, tokens separated by spaces.  "A4:3" is the note A4 lasting three
sixteenths, "r:2" a rest of two sixteenths, "~:4" holds the previous note four sixteenths longer.
A token without ":n" keeps the previous length.  Every bar must add up to exactly one bar.

Rhythm strings have one character per sixteenth and repeat to fill the span they are used for:
"X" a strong hit, "x" a normal one, "o" a soft one, "g" a ghost, "-" holds the previous hit,
"." is silence.  Bass rhythms use "R"/"r" (root), "O"/"o" (root an octave up) and "F"/"f"
(fifth) instead, capitals being the stronger.  Arpeggio rhythms use digits: the n-th chord tone
upwards from the bottom of the arpeggio's range.
"""

import argparse
import itertools
import os
import random
import re
import signal
import struct
import sys

PPQ = 480                 # ticks per quarter note
STEP = PPQ // 4           # ticks per sixteenth
BAR = 4 * PPQ             # every song is in 4/4

# ------------------------------------------------------------------------------------------
# Standard MIDI File writing


def varlen(value):
    """A MIDI variable-length quantity: seven bits a byte, most significant first."""
    if value < 0:
        raise ValueError("negative delta time")
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def meta_event(kind, payload):
    return bytes([0xFF, kind]) + varlen(len(payload)) + payload


# Order of events that share a tick: meta first, then controls and program changes, then the
# note-offs, then the note-ons (so a note can end and start again on the same tick).
ORDER_META, ORDER_CONTROL, ORDER_OFF, ORDER_ON = range(4)


class TrackChunk:
    def __init__(self):
        self.events = []

    def add(self, tick, order, data):
        self.events.append((tick, order, len(self.events), bytes(data)))

    def encode(self, end_tick):
        body = bytearray()
        now = 0
        for tick, _order, _seq, data in sorted(self.events):
            body += varlen(tick - now) + data
            now = tick
        body += varlen(max(0, end_tick - now)) + b"\xff\x2f\x00"   # end of track
        return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def write_smf(path, chunks, end_tick):
    data = bytearray(b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), PPQ))
    for chunk in chunks:
        data += chunk.encode(end_tick)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


# ------------------------------------------------------------------------------------------
# Pitches and chords

PITCH_CLASS = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
NAMES = ["C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"]


def pitch(text):
    m = re.fullmatch(r"([A-G])([#b]?)(-?\d)", text)
    if not m:
        raise ValueError("not a pitch: %r" % text)
    pc = PITCH_CLASS[m.group(1)] + {"": 0, "#": 1, "b": -1}[m.group(2)]
    return 12 * (int(m.group(3)) + 1) + pc


def pitch_name(p):
    return "%s%d" % (NAMES[p % 12], p // 12 - 1)


QUALITIES = {
    "": (0, 4, 7), "m": (0, 3, 7), "5": (0, 7), "dim": (0, 3, 6), "aug": (0, 4, 8),
    "sus2": (0, 2, 7), "sus4": (0, 5, 7), "6": (0, 4, 7, 9), "m6": (0, 3, 7, 9),
    "7": (0, 4, 7, 10), "maj7": (0, 4, 7, 11), "m7": (0, 3, 7, 10), "7sus4": (0, 5, 7, 10),
    "add9": (0, 4, 7, 2), "madd9": (0, 3, 7, 2), "maj9": (0, 4, 7, 11, 2), "m9": (0, 3, 7, 10, 2),
}


class Chord:
    def __init__(self, symbol, transpose=0):
        m = re.fullmatch(r"([A-G][#b]?)([^/]*)(?:/([A-G][#b]?))?", symbol)
        if not m or m.group(2) not in QUALITIES:
            raise ValueError("not a chord: %r" % symbol)
        self.symbol = symbol
        self.root = (pitch(m.group(1) + "4") + transpose) % 12
        self.intervals = QUALITIES[m.group(2)]
        self.bass = (pitch(m.group(3) + "4") + transpose) % 12 if m.group(3) else self.root
        self.classes = [(self.root + i) % 12 for i in self.intervals]

    def tones(self, low, high):
        """Every pitch of the chord in [low, high], ascending."""
        return [p for p in range(low, high + 1) if p % 12 in self.classes]


class Voicer:
    """Close chord voicings of n notes in a register, each led smoothly from the last."""

    def __init__(self, low, high, n):
        self.low, self.high, self.n = low, high, n
        self.last = None

    def voice(self, chord):
        classes = list(chord.classes)
        if len(classes) > self.n and 7 in chord.intervals and len(chord.intervals) > 3:
            classes.remove((chord.root + 7) % 12)          # leave out the fifth first
        classes = classes[: self.n]
        # A triad in four voices doubles its root, else its fifth, else its third.
        choices = [classes + list(extra)
                   for extra in itertools.combinations_with_replacement(classes,
                                                                        self.n - len(classes))]
        best, best_score = None, None
        for rank, chosen in enumerate(choices):
            options = [[p for p in range(self.low, self.high + 1) if p % 12 == c]
                       for c in chosen]
            for combo in itertools.product(*options):
                notes = sorted(combo)
                if len(set(notes)) < len(notes) or notes[-1] - notes[0] > 19:
                    continue
                if self.last:
                    score = sum(abs(a - b) for a, b in zip(notes, self.last))
                else:
                    score = abs(sum(notes) / len(notes) - (self.low + self.high) / 2)
                score += 2 * rank + max(0, notes[-1] - notes[0] - 12)
                if best_score is None or score < best_score:
                    best, best_score = notes, score
        if best is None:
            raise ValueError("no voicing of %s in %d..%d" % (chord.symbol, self.low, self.high))
        self.last = best
        return best


# ------------------------------------------------------------------------------------------
# Songs, parts and the tempo map

DRUM = {
    "kick": 36, "kick2": 35, "rim": 37, "snare": 38, "clap": 39, "snare2": 40, "ftom": 41,
    "hh": 42, "ftom2": 43, "ph": 44, "ltom": 45, "oh": 46, "mtom": 47, "hmtom": 48,
    "crash": 49, "htom": 50, "ride": 51, "china": 52, "bell": 53, "tamb": 54, "splash": 55,
    "cow": 56, "crash2": 57, "cabasa": 69, "shaker": 70, "claves": 75, "wbh": 76, "wbl": 77,
    "tri": 81, "mtri": 80,
}
ONCE = "X" + "." * 15      # one hit on the downbeat of a bar
LONG_DRUMS = {49, 51, 52, 55, 57, 46, 81}
ACCENT = {"X": 1.0, "x": 0.8, "o": 0.55, "g": 0.35}


class Instrument:
    def __init__(self, song, name, channel, program, bank=0, volume=100, pan=64, reverb=40,
                 chorus=0):
        self.song, self.name, self.channel = song, name, channel
        self.program, self.bank = program, bank
        self.setup = [(7, volume), (10, pan), (91, reverb), (93, chorus), (11, 127)]
        self.notes = []      # (tick, length, pitch, velocity)
        self.controls = []   # (tick, data bytes)

    def note(self, tick, length, p, velocity):
        velocity = max(1, min(127, int(round(velocity))))
        if length > 0:
            self.notes.append((int(tick), int(length), p, velocity))

    def cc(self, tick, number, value):
        self.controls.append((int(tick), bytes([0xB0 | self.channel, number,
                                                max(0, min(127, int(value)))])))

    def program_change(self, tick, program):
        self.controls.append((int(tick), bytes([0xC0 | self.channel, program])))

    def ramp(self, tick0, tick1, number, v0, v1, steps=16):
        for i in range(steps + 1):
            self.cc(tick0 + (tick1 - tick0) * i // steps, number, v0 + (v1 - v0) * i / steps)

    def tidy_notes(self):
        """Notes of one pitch never overlap: an earlier one ends where the next one starts."""
        out = []
        by_pitch = {}
        for n in sorted(self.notes):
            by_pitch.setdefault(n[2], []).append(list(n))
        for notes in by_pitch.values():
            for a, b in zip(notes, notes[1:]):
                if a[0] + a[1] > b[0]:
                    a[1] = b[0] - a[0]
            out += [tuple(n) for n in notes if n[1] > 0]
        return sorted(out)

    def chunk(self):
        t = TrackChunk()
        t.add(0, ORDER_META, meta_event(0x03, self.name.encode("utf-8")))
        ch = self.channel
        if self.bank:
            t.add(0, ORDER_CONTROL, [0xB0 | ch, 0, self.bank])
        t.add(0, ORDER_CONTROL, [0xC0 | ch, self.program])
        for number, value in self.setup:
            if number == 7:     # the song's overall level, in dB, scales every part's volume
                value = min(127, round(value * 10 ** (self.song.gain_db / 40.0)))
            t.add(0, ORDER_CONTROL, [0xB0 | ch, number, value])
        for tick, data in self.controls:
            t.add(tick, ORDER_CONTROL, data)
        for tick, length, p, velocity in self.tidy_notes():
            t.add(tick, ORDER_ON, [0x90 | ch, p, velocity])
            t.add(tick + length, ORDER_OFF, [0x80 | ch, p, 0])
        return t


class Song:
    def __init__(self, name, title, bpm, description, seed, lead_in_beats=2):
        self.name, self.title, self.bpm, self.description = name, title, bpm, description
        self.rng = random.Random(seed)
        self.start = lead_in_beats * PPQ     # where bar 0 begins
        self.tempos = [(0, float(bpm))]
        self.parts = []
        self.harmony = []                    # (start tick, end tick, Chord)
        self.tail_seconds = 2.6              # silence rendered after the last note ends
        self.gain_db = 0.0                   # overall level (through every part's volume)

    # --- time
    def t(self, bar, step=0):
        return self.start + int(round(bar * BAR)) + step * STEP

    def tempo(self, tick, bpm):
        self.tempos.append((int(tick), float(bpm)))
        self.tempos.sort()

    def seconds(self, tick):
        total, last_tick, bpm = 0.0, 0, self.tempos[0][1]
        for at, new_bpm in self.tempos:
            if at >= tick:
                break
            total += (at - last_tick) / PPQ * 60.0 / bpm
            last_tick, bpm = at, new_bpm
        return total + (tick - last_tick) / PPQ * 60.0 / bpm

    # --- parts and harmony
    def part(self, *args, **kwargs):
        p = Instrument(self, *args, **kwargs)
        self.parts.append(p)
        return p

    def chords(self, bar, text, transpose=0):
        """One token a bar; a token "A,B" splits its bar evenly.  Returns the bar after."""
        for token in text.split():
            pieces = token.split(",")
            for i, symbol in enumerate(pieces):
                start = self.t(bar) + BAR * i // len(pieces)
                end = self.t(bar) + BAR * (i + 1) // len(pieces)
                self.harmony.append((start, end, Chord(symbol, transpose)))
            bar += 1
        self.harmony.sort(key=lambda h: h[0])
        return bar

    def chord_at(self, tick):
        found = None
        for start, end, chord in self.harmony:
            if start <= tick < end:
                found = chord
        if found is None:
            raise ValueError("%s: no chord at bar %.2f" % (self.name, (tick - self.start) / BAR))
        return found

    def chord_end(self, tick):
        return max(end for start, end, _c in self.harmony if start <= tick < end)

    def spans(self, tick0, tick1):
        for start, end, chord in self.harmony:
            s, e = max(start, tick0), min(end, tick1)
            if s < e:
                yield s, e, chord

    def vary(self, velocity, spread=5):
        return velocity + self.rng.uniform(-spread, spread)

    # --- output
    def end_tick(self):
        last = max(n[0] + n[1] for p in self.parts for n in p.notes)
        bpm = self.tempos[-1][1]
        return last + int(self.tail_seconds * bpm / 60.0 * PPQ)

    def write(self, path):
        tempo = TrackChunk()
        tempo.add(0, ORDER_META, meta_event(0x03, self.title.encode("utf-8")))
        tempo.add(0, ORDER_META, meta_event(0x58, bytes([4, 2, 24, 8])))
        for tick, bpm in self.tempos:
            tempo.add(tick, ORDER_META, meta_event(0x51, struct.pack(">I", round(60e6 / bpm))[1:]))
        write_smf(path, [tempo] + [p.chunk() for p in self.parts], self.end_tick())

    def lead_notes(self):
        lead = [p for p in self.parts if p.name == "Lead"][0]
        return lead.tidy_notes()


# ------------------------------------------------------------------------------------------
# Writing parts


def melody(song, part, bar, lines, velocity=100, gate=0.92, transpose=0, accent=8):
    """Lay a melody written one string per bar; returns the bar after it."""
    pending = None   # [tick, length in steps, pitch, velocity]

    def flush():
        if pending:
            part.note(pending[0], max(STEP // 2, pending[1] * STEP * gate), pending[2],
                      pending[3])

    for line in lines:
        step, length = 0, 4
        for token in line.split():
            name, _, count = token.partition(":")
            if count:
                length = int(count)
            if name == "~":
                pending[1] += length
            else:
                flush()
                pending = None
                if name != "r":
                    v = velocity + (accent if step % 8 == 0 else 0)
                    pending = [song.t(bar, step), length, pitch(name) + transpose,
                               song.vary(v, 3)]
            step += length
        if step != 16:
            raise ValueError("%s, bar %d: %d sixteenths in %r" % (song.name, bar, step, line))
        bar += 1
    flush()
    return bar


def hits(rhythm, steps):
    """(step, length in steps, character) for each hit of a repeating rhythm string."""
    r = rhythm.replace(" ", "")
    out = []
    for i in range(steps):
        c = r[i % len(r)]
        if c in ".-":
            continue
        n = 1
        while i + n < steps and r[(i + n) % len(r)] == "-":
            n += 1
        out.append((i, n, c))
    return out


def drums(song, part, bar, bars, patterns, velocity=100):
    for name, rhythm in patterns.items():
        key = DRUM[name]
        for step, _n, c in hits(rhythm, bars * 16):
            length = BAR if key in LONG_DRUMS else PPQ
            part.note(song.t(bar, step), length, key, song.vary(velocity * ACCENT[c], 4))


def bass(song, part, bar, bars, rhythm, low, velocity=100, gate=0.85):
    for step, n, c in hits(rhythm, bars * 16):
        tick = song.t(bar, step)
        chord = song.chord_at(tick)
        root = low + (chord.bass - low) % 12
        p = {"r": root, "o": root + 12, "f": root + 7 if root + 7 < low + 12 else root - 5}[
            c.lower()]
        v = velocity * (1.0 if c.isupper() else 0.82)
        part.note(tick, n * STEP * gate, p, song.vary(v, 4))


def arpeggio(song, part, bar, bars, rhythm, low, high, velocity=80, gate=0.8):
    for step, n, c in hits(rhythm, bars * 16):
        tick = song.t(bar, step)
        tones = song.chord_at(tick).tones(low, high)
        v = velocity * (1.0 if step % 4 == 0 else 0.85)
        part.note(tick, n * STEP * gate, tones[int(c) % len(tones)], song.vary(v, 4))


def pad(song, part, bar, bars, voicer, velocity=70, rhythm=None, gate=1.0):
    t0, t1 = song.t(bar), song.t(bar + bars)
    if rhythm is None:
        for s, e, chord in song.spans(t0, t1):
            for p in voicer.voice(chord):
                part.note(s, (e - s) * gate, p, song.vary(velocity, 3))
        return
    for step, n, c in hits(rhythm, bars * 16):
        tick = song.t(bar, step)
        for p in voicer.voice(song.chord_at(tick)):
            part.note(tick, n * STEP * gate, p, song.vary(velocity * ACCENT[c], 3))


def broken_chord(song, part, bar, bars, rhythm, bass_low, velocity=70, spread=0,
                 sustain=True):
    """Piano-style broken chords: 0 is the bass note, 1.. the chord tones above it."""
    for step, n, c in hits(rhythm, bars * 16):
        tick = song.t(bar, step)
        chord = song.chord_at(tick)
        root = bass_low + (chord.bass - bass_low) % 12
        tones = [root] + chord.tones(root + 5, root + 28)
        p = tones[int(c) % len(tones)]
        end = song.chord_end(tick) if sustain else tick + n * STEP
        v = velocity * (1.0 if c == "0" else 0.8 if step % 4 == 0 else 0.7)
        jitter = song.rng.randint(-spread, spread) if spread else 0
        part.note(max(0, tick + jitter), end - tick, p, song.vary(v, 4))


def strum(song, part, tick, pitches, velocity, length, gap=30):
    for i, p in enumerate(sorted(pitches)):
        part.note(tick + i * gap, length - i * gap, p, song.vary(velocity, 3))


# ------------------------------------------------------------------------------------------
# Neon Runway: synth-pop, 150 BPM, D major rising to E for the last chorus


def neon():
    s = Song("neon", "Neon Runway", 150,
             "Upbeat synth-pop run in D major that lifts to E for the last chorus", seed=150)
    s.gain_db = -8
    lead = s.part("Lead", 0, 81, volume=64, reverb=40, chorus=25)
    padp = s.part("Pad", 1, 89, volume=78, reverb=70)
    arp = s.part("Arp", 2, 80, volume=66, pan=36, reverb=60)
    keys = s.part("Keys", 3, 90, volume=74, pan=92, reverb=50)
    bs = s.part("Bass", 4, 38, volume=120, reverb=8)
    dr = s.part("Drums", 9, 16, volume=110, reverb=25)

    intro, verse, ch1, bridge, ch2, outro, last = 0, 4, 20, 36, 44, 60, 62
    s.chords(intro, "Bm G D A")
    s.chords(verse, "Bm G D A " * 4)
    s.chords(ch1, "G A F#m Bm G A D D " * 2)
    s.chords(bridge, "Em F#m G A Em F#m G B")
    s.chords(ch2, "G A F#m Bm G A D D " * 2, transpose=2)
    s.chords(outro, "A B E")

    verse_lines = [
        "r:2 B4:2 B4 C#5 D5:3 C#5:3 B4:2", "B4:6 A4:2 G4:4 r:4",
        "r:2 A4:2 A4 B4 D5:3 E5:3 F#5:2", "E5:6 C#5:2 A4:4 r:4",
        "r:2 B4:2 B4 C#5 D5:3 C#5:3 B4:2", "D5:3 E5:3 D5:2 B4:4 r:4",
        "r:2 A4:2 D5 E5 F#5:3 G5:3 F#5:2", "E5:8 r:8",
        "r:2 F#5:2 F#5 E5 D5:3 C#5:3 B4:2", "B4:6 A4:2 G4:4 r:4",
        "r:2 A4:2 A4 B4 D5:3 E5:3 A5:2", "G5:3 F#5:3 E5:2 C#5:4 r:4",
        "r:2 B4:2 B4 C#5 D5:3 C#5:3 B4:2", "D5:3 E5:3 D5:2 B4:4 r:4",
        "r:2 A4:2 D5 E5 F#5:3 A5:3 B5:2", "A5:4 E5:4 C#5:4 B4:2 C#5:2",
    ]
    hook = ["D5:3 D5:3 B4:2 D5:3 E5:3 G5:2", "F#5:3 E5:3 C#5:2 E5:6 r:2",
            "C#5:3 C#5:3 A4:2 C#5:3 D5:3 F#5:2", "E5:3 D5:3 B4:2 D5:4 r:4"]
    chorus_lines = hook + [
        hook[0], "A5:3 G5:3 F#5:2 E5:3 F#5:3 A5:2", "F#5:3 E5:3 D5:10", "r:8 A4:2 B4 D5 E5",
    ] + hook + [
        hook[0], "A5:3 B5:3 A5:2 G5:3 F#5:3 E5:2", "F#5:3 E5:3 D5:10", "r:16",
    ]
    bridge_lines = [
        "G5:6 F#5:2 E5:8", "F#5:6 E5:2 C#5:8", "D5:4 E5:4 G5:4 B5:4", "A5:12 r:4",
        "G5:6 F#5:2 E5:6 D5:2", "E5:6 D5:2 C#5:6 A4:2", "B4:4 D5:4 G5:4 F#5:4",
        "F#5:8 r:4 C#5:2 D#5:2",
    ]
    outro_lines = ["E5:3 E5:3 C#5:2 E5:3 F#5:3 A5:2", "G#5:3 F#5:3 D#5:2 F#5:8"]
    melody(s, lead, verse, verse_lines, velocity=92)
    melody(s, lead, ch1, chorus_lines, velocity=102)
    melody(s, lead, bridge, bridge_lines, velocity=96, gate=0.97)
    melody(s, lead, ch2, chorus_lines, velocity=106, transpose=2)
    melody(s, lead, outro, outro_lines, velocity=104)
    lead.note(s.t(last), BAR + 2 * PPQ, pitch("E5"), 100)

    # Pad and keys
    pv = Voicer(pitch("D3"), pitch("A4"), 4)
    pad(s, padp, intro, 4, pv, 52)
    pad(s, padp, verse, 16, pv, 50)
    pad(s, padp, ch1, 16, pv, 64)
    pad(s, padp, bridge, 8, pv, 72)
    pad(s, padp, ch2, 16, pv, 68)
    pad(s, padp, outro, 2, pv, 68)
    padp.ramp(s.t(intro), s.t(intro + 4), 11, 60, 127)
    padp.ramp(s.t(bridge + 4), s.t(bridge + 8), 11, 100, 127)
    kv = Voicer(pitch("D4"), pitch("D5"), 3)
    stab = "..x-..x-..x-..x-"
    pad(s, keys, verse + 8, 8, kv, 60, rhythm="..x-....x-......", gate=0.8)
    pad(s, keys, ch1, 16, kv, 76, rhythm=stab, gate=0.7)
    pad(s, keys, ch2, 16, kv, 80, rhythm=stab, gate=0.7)
    pad(s, keys, outro, 2, kv, 80, rhythm=stab, gate=0.7)

    # Arpeggio sparkle above the lead
    lo, hi = pitch("F#5"), pitch("D7")
    arpeggio(s, arp, intro, 4, "0.1.2.3.1.2.3.4.", lo, hi, 70, gate=0.6)
    arpeggio(s, arp, verse + 8, 8, "0.1.2.3.1.2.3.4.", lo, hi, 60, gate=0.6)
    arpeggio(s, arp, ch1, 16, "0123123423451234", lo, hi, 64, gate=0.5)
    arpeggio(s, arp, bridge + 4, 4, "0.1.2.3.1.2.3.4.", lo, hi, 58, gate=0.6)
    arpeggio(s, arp, ch2, 16, "0123123423451234", lo, hi, 66, gate=0.5)
    arpeggio(s, arp, outro, 2, "0123123423451234", lo, hi, 64, gate=0.5)

    # Bass
    low = pitch("G1")
    bass(s, bs, intro + 2, 2, "R.r.r.r.R.r.r.r.", low, 80)
    bass(s, bs, verse, 16, "R.r.r.r.R.r.r.O.", low, 92, gate=0.7)
    bass(s, bs, ch1, 16, "R.o.R.o.R.o.R.o.", low, 100, gate=0.75)
    bass(s, bs, bridge, 7, "R-------r-------", low, 90)
    bass(s, bs, bridge + 7, 1, "R.R.R.R.R.R.R.R.", low, 96)
    bass(s, bs, ch2, 16, "R.o.R.o.R.o.R.o.", low, 104, gate=0.75)
    bass(s, bs, outro, 2, "R.o.R.o.R.o.R.o.", low, 104, gate=0.75)

    # Drums
    groove_v = {"kick": "X.....x.X.......", "snare": "....X.......X...",
                "hh": "x.o.x.o.x.o.x.o."}
    groove_v2 = dict(groove_v, kick="X.....x.X.x.....", tamb="..x...x...x...x.")
    groove_c = {"kick": "X...X...X...X...", "snare": "....X.......X...",
                "clap": "....x.......x...", "oh": "..x...x...x...x.",
                "hh": "x...x...x...x...", "tamb": "oxoxoxoxoxoxoxox"}
    fill = {"kick": "X.......X.......", "snare": "....X...X.x.....",
            "htom": "............Xx..", "ltom": "..............XX"}
    small_fill = dict(groove_v, snare="....X.......X.xx")
    drums(s, dr, intro, 2, {"hh": "x.x.x.x.x.x.x.x.", "kick": "X..............."}, 80)
    drums(s, dr, intro + 2, 1, {"hh": "x.x.x.x.x.x.x.x.", "kick": "X.......X.......",
                                "snare": "....x.......x..."}, 88)
    drums(s, dr, intro + 3, 1, fill, 92)
    drums(s, dr, verse, 7, groove_v, 92)
    drums(s, dr, verse + 7, 1, small_fill, 92)
    drums(s, dr, verse + 8, 7, groove_v2, 96)
    drums(s, dr, verse + 15, 1, fill, 100)
    for start in (ch1, ch2):
        drums(s, dr, start, 7, groove_c, 104)
        drums(s, dr, start + 7, 1, dict(groove_c, snare="....X.......X.XX"), 104)
        drums(s, dr, start + 8, 7, groove_c, 106)
        drums(s, dr, start + 15, 1, fill, 106)
        drums(s, dr, start, 1, {"crash": ONCE}, 100)
        drums(s, dr, start + 8, 1, {"crash": ONCE}, 96)
    drums(s, dr, verse, 1, {"crash": ONCE}, 90)
    drums(s, dr, bridge, 7, {"kick": "X.........X.....", "snare": "........X.......",
                             "ride": "x.o.x.o.x.o.x.o."}, 88)
    drums(s, dr, bridge, 1, {"crash": ONCE}, 80)
    drums(s, dr, bridge + 7, 1, {"kick": "X...X...X...X...",
                                 "snare": "ggooooooxxxxXXXX"}, 100)
    drums(s, dr, outro, 1, groove_c, 106)
    drums(s, dr, outro, 1, {"crash": ONCE}, 100)
    drums(s, dr, outro + 1, 1, fill, 108)

    # The last chord rings out
    e = Chord("E")
    for p in pv.voice(e):
        padp.note(s.t(last), BAR + 2 * PPQ, p, 74)
    for p in kv.voice(e):
        keys.note(s.t(last), BAR, p, 84)
    bs.note(s.t(last), BAR + PPQ, pitch("E2"), 106)
    bs.note(s.t(last), BAR + PPQ, pitch("E1"), 90)
    strum(s, arp, s.t(last), e.tones(pitch("G#5"), pitch("E7")), 64, BAR, gap=STEP // 2)
    drums(s, dr, last, 1, {"kick": ONCE, "crash": ONCE, "crash2": ONCE}, 110)
    return s


# ------------------------------------------------------------------------------------------
# Harbor at Dawn: piano and strings, 92 BPM, F major, slowing down at the very end


def harbor():
    s = Song("harbor", "Harbor at Dawn", 92,
             "Calm piano and strings piece in F major with a gentle ritardando", seed=92)
    lead = s.part("Lead", 0, 0, volume=127, pan=60, reverb=60)
    piano = s.part("Piano", 1, 0, volume=84, pan=56, reverb=60)
    strings = s.part("Strings", 2, 48, volume=60, pan=72, reverb=80)
    cello = s.part("Cello", 3, 42, volume=63, pan=48, reverb=70)
    celesta = s.part("Celesta", 4, 8, volume=72, pan=80, reverb=80)
    dr = s.part("Drums", 9, 40, volume=92, reverb=55)

    intro, a1, b1, a2, b2, outro, last = 0, 2, 10, 18, 26, 34, 36
    a_chords = "F C/E Dm7 Bbmaj7 Gm7 Am7 Bb Csus4,C"
    s.chords(intro, "Fmaj7 Bbmaj7")
    s.chords(a1, a_chords)
    s.chords(b1, "Bbmaj7 C Am Dm Gm7 C7 F Csus4")
    s.chords(a2, a_chords)
    s.chords(b2, "Bbmaj7 C Am Dm Gm7 C7 F F")
    s.chords(outro, "Bbmaj7 Csus4,C F")

    a_lines = [
        "A4:4 C5:4 F5:6 E5:2", "D5:4 C5:4 G4:8", "A4:4 D5:4 F5:4 E5:2 D5:2",
        "D5:6 C5:2 A4:8", "Bb4:4 D5:4 G5:6 F5:2", "E5:6 D5:2 C5:4 A4:4",
        "D5:4 F5:4 Bb5:4 A5:2 G5:2", "F5:8 E5:8",
    ]
    a2_lines = [
        "A4:4 C5:4 F5:4 A5:2 G5:2", "E5:2 F5:2 E5:2 D5:2 C5:4 G4:4",
        "A4:4 D5:4 F5:4 A5:2 G5:2", "F5:4 D5:2 C5:2 A4:8", "Bb4:2 D5:2 G5:4 Bb5:4 A5:2 G5:2",
        "A5:4 G5:2 E5:2 C5:4 E5:4", "D5:4 F5:4 Bb5:4 C6:2 D6:2", "C6:4 F5:4 E5:8",
    ]
    b_lines = [
        "D6:6 C6:2 A5:4 F5:4", "G5:6 A5:2 G5:4 E5:4", "C6:6 A5:2 G5:4 E5:4",
        "F5:6 E5:2 D5:8", "D5:2 F5:2 G5:4 Bb5:4 D6:4", "E6:6 D6:2 C6:4 Bb5:4",
        "A5:6 G5:2 F5:8",
    ]
    melody(s, lead, a1, a_lines, velocity=68, gate=1.0, accent=5)
    melody(s, lead, b1, b_lines + ["r:16"], velocity=80, gate=1.0, accent=5)
    melody(s, lead, a2, a2_lines, velocity=76, gate=1.0, accent=5)
    melody(s, lead, b2, b_lines + ["r:8 A5:2 G5:2 F5:2 E5:2"], velocity=96, gate=1.0, accent=5)
    melody(s, lead, outro, ["D5:6 F5:2 A5:8", "G5:6 F5:2 E5:8"], velocity=76, gate=1.0)
    lead.note(s.t(last), BAR + PPQ, pitch("F5"), 72)
    # The celesta doubles the melody an octave up in the last chorus.
    melody(s, celesta, b2, b_lines + ["r:16"], velocity=62, gate=1.0, transpose=12)

    # Piano accompaniment: rolling broken chords from the bass
    roll = "0.1.2.3.4.3.2.1."
    low = pitch("F2")
    broken_chord(s, piano, intro, 2, roll, low, 66, spread=6)
    broken_chord(s, piano, a1, 8, roll, low, 60, spread=6)
    broken_chord(s, piano, b1, 8, "0.1.2.3.4.3.2.3.", low, 70, spread=6)
    broken_chord(s, piano, a2, 8, "0.1.2.3.4.3.2.1.", low, 66, spread=6)
    broken_chord(s, piano, b2, 8, "0.1.2.3.4.3.2.3.", low, 76, spread=6)
    broken_chord(s, piano, outro, 2, "0.1.2.3.4.3.2.1.", low, 64, spread=6)

    # Strings swell in and out; the cello joins for the chorus
    sv = Voicer(pitch("F3"), pitch("D5"), 3)
    sv4 = Voicer(pitch("C3"), pitch("F5"), 4)
    pad(s, strings, a1, 8, sv, 50)
    pad(s, strings, b1, 8, sv4, 68)
    pad(s, strings, a2, 8, sv4, 62)
    pad(s, strings, b2, 8, sv4, 78)
    pad(s, strings, outro, 2, sv4, 64)
    strings.ramp(s.t(a1), s.t(a1 + 4), 11, 40, 110)
    strings.ramp(s.t(b1 - 2), s.t(b1), 11, 100, 127)
    strings.ramp(s.t(b1 + 6), s.t(b1 + 8), 11, 127, 96)
    strings.ramp(s.t(a2 + 6), s.t(b2), 11, 96, 127)
    strings.ramp(s.t(outro), s.t(last + 1), 11, 127, 90)
    bass(s, cello, b1, 8, "R-------r-------", pitch("C2"), 74, gate=0.98)
    bass(s, cello, a2, 8, "R---------------", pitch("C2"), 64, gate=0.98)
    bass(s, cello, b2, 8, "R-------r-------", pitch("C2"), 82, gate=0.98)
    bass(s, cello, outro, 2, "R---------------", pitch("C2"), 70, gate=0.98)

    # Brushes, only when the song opens up
    drums(s, dr, b1, 7, {"kick": "x.......o.......", "snare": "....o.......o...",
                         "ride": "o...o...o...o..."}, 70)
    drums(s, dr, b1 + 7, 1, {"kick": "x...............", "ride": "o...o...o...o...",
                             "snare": "........g.o.o.x."}, 70)
    drums(s, dr, a2, 8, {"kick": "x...............", "shaker": "o.g.o.g.o.g.o.g."}, 70)
    drums(s, dr, b2, 7, {"kick": "x.......x.......", "snare": "....x.......x...",
                         "ride": "x...x...x...x...", "shaker": "o.g.o.g.o.g.o.g."}, 74)
    drums(s, dr, b2, 1, {"crash": ONCE.lower()}, 66)
    drums(s, dr, b2 + 7, 1, {"kick": "x.......", "ride": "x...x...x...x..."}, 70)
    drums(s, dr, outro, 2, {"ride": "o...o...o...o..."}, 60)
    drums(s, dr, last, 1, {"crash": ONCE, "kick": ONCE}, 50)

    # The last bars slow down; the final chord is held
    for i, bpm in enumerate([88, 84, 80, 76, 72, 68]):
        s.tempo(s.t(outro + 1 + i * 0.5), bpm)
    for p in sv4.voice(Chord("F")):
        strings.note(s.t(last), BAR + PPQ, p, 66)
    cello.note(s.t(last), BAR + PPQ, pitch("F2"), 74)
    strum(s, piano, s.t(last), [pitch("F2"), pitch("C3"), pitch("F3"), pitch("A3"),
                                pitch("C4")], 66, BAR + PPQ, gap=40)
    return s


# ------------------------------------------------------------------------------------------
# Circuit Drive: electronic groove, 128 BPM, G minor


def circuit():
    s = Song("circuit", "Circuit Drive", 128,
             "Driving four-on-the-floor electronic groove in G minor with a breakdown and drop",
             seed=128)
    s.gain_db = -7
    lead = s.part("Lead", 0, 80, volume=73, reverb=40, chorus=30)
    padp = s.part("Pad", 1, 89, volume=76, reverb=80)
    stabs = s.part("Stabs", 2, 90, volume=76, pan=84, reverb=50)
    arp = s.part("Arp", 3, 81, volume=58, pan=40, reverb=60)
    bs = s.part("Bass", 4, 39, volume=102, reverb=5)
    dr = s.part("Drums", 9, 24, volume=112, reverb=20)

    intro, verse, riff1, brk, build, drop, outro, last = 0, 8, 16, 24, 32, 36, 52, 55
    s.chords(intro, "Gm Eb Bb F " * 2)
    s.chords(verse, "Gm Eb Bb F " * 2)
    s.chords(riff1, "Gm Eb Bb F " * 2)
    s.chords(brk, "Eb F Gm Gm Cm Eb F F")
    s.chords(build, "Eb Ebmaj7 F F")
    s.chords(drop, "Gm Eb Bb F " * 4)
    s.chords(outro, "Gm Eb F Gm")

    verse_lines = [
        "r:2 D5:2 D5 Bb4 C5 D5:4 G4:2", "Bb4:4 G4:2 Bb4:2 Eb5:4 r:4",
        "r:2 F5:2 F5 D5 Eb5 F5:4 Bb4:2", "C5:4 A4:2 C5:2 F5:4 r:4",
        "r:2 D5:2 D5 Bb4 C5 D5:4 G5:2", "G5:4 F5:2 Eb5:2 D5:2 Eb5:2 Bb4:4",
        "r:2 D5:2 F5 Bb5 A5 F5:4 D5:2", "A5:8 r:4 F5:2 A5:2",
    ]
    r1 = "G5:2 r:1 G5:1 D5:2 G5:2 r:2 F5:2 G5:2 A5:2"
    r2 = "Bb5:3 G5:3 Eb5:2 r:2 G5:2 F5:2 Eb5:2"
    r3 = "D5:2 r:1 D5:1 F5:2 Bb5:2 r:2 A5:2 Bb5:2 C6:2"
    riff = [r1, r2, r3, "A5:3 C6:3 A5:2 F5:2 G5:2 A5:2 r:2",
            r1, r2, "D5:2 r:1 D5:1 F5:2 Bb5:2 r:2 A5:2 G5:2 F5:2", "F5:3 G5:3 A5:2 C6:4 r:4"]
    riff_end = riff[:7] + ["A5:3 C6:3 D6:2 C6:2 A5:2 F5:2 r:2"]
    breakdown_lines = [
        "G5:6 F5:2 G5:4 Bb5:4", "A5:6 G5:2 F5:8", "G5:6 A5:2 Bb5:4 D6:4", "D6:8 C6:4 Bb5:4",
        "C6:6 Bb5:2 G5:8", "Bb5:6 G5:2 Eb5:8", "F5:6 G5:2 A5:4 C6:4", "A5:12 r:4",
    ]
    build_lines = [
        "G4:4 Bb4:4 Eb5:4 G5:4", "F5:4 Eb5:4 D5:4 Bb4:4",
        "A4:2 C5:2 F5:2 A5:2 C6:2 A5:2 F5:2 C5:2", "F5:2 G5:2 A5:2 Bb5:2 C6:2 D6:2 r:4",
    ]
    outro_lines = [r1, "Bb5:3 G5:3 Eb5:2 r:8", "A5:3 C6:3 A5:2 F5:8"]
    intro_lines = [
        "G4:2 r:2 Bb4:2 r:2 D5:2 r:2 Bb4:2 r:2", "Eb5:2 r:2 Bb4:2 r:2 G4:2 r:2 Bb4:2 r:2",
        "D5:2 r:2 F5:2 r:2 Bb5:2 r:2 F5:2 r:2", "C5:2 r:2 F5:2 r:2 A5:2 r:2 C6:2 r:2",
    ]
    melody(s, lead, intro + 4, intro_lines, velocity=80, gate=0.5)
    melody(s, lead, verse, verse_lines, velocity=92, gate=0.8)
    melody(s, lead, riff1, riff, velocity=100, gate=0.75)
    melody(s, lead, brk, breakdown_lines, velocity=90, gate=0.95)
    melody(s, lead, build, build_lines, velocity=96, gate=0.8)
    melody(s, lead, drop, riff + riff_end, velocity=106, gate=0.75)
    melody(s, lead, outro, outro_lines, velocity=100, gate=0.8)
    lead.note(s.t(last), BAR + PPQ, pitch("G5"), 100)

    # Pads and stabs
    pv = Voicer(pitch("D3"), pitch("Bb4"), 4)
    pad(s, padp, intro + 4, 4, pv, 50)
    pad(s, padp, verse, 16, pv, 56)
    pad(s, padp, brk, 8, pv, 80)
    pad(s, padp, build, 4, pv, 70)
    pad(s, padp, drop, 16, pv, 62)
    pad(s, padp, outro, 3, pv, 60)
    padp.ramp(s.t(intro + 4), s.t(verse), 11, 40, 127)
    padp.ramp(s.t(build), s.t(drop), 11, 127, 70)
    padp.cc(s.t(drop), 11, 127)
    sv = Voicer(pitch("D4"), pitch("D5"), 3)
    stab = "..x...x-..x...x."
    pad(s, stabs, riff1, 8, sv, 80, rhythm=stab, gate=0.5)
    pad(s, stabs, drop, 16, sv, 86, rhythm=stab, gate=0.5)
    pad(s, stabs, outro, 2, sv, 80, rhythm=stab, gate=0.5)

    # Arpeggio
    lo, hi = pitch("G5"), pitch("G7")
    arpeggio(s, arp, intro, 8, "0123" * 4, lo, hi, 66, gate=0.45)
    arpeggio(s, arp, verse + 4, 4, "0.1.2.1.0.1.2.1.", lo, hi, 54, gate=0.45)
    arpeggio(s, arp, brk + 4, 4, "0.1.2.3.2.1.2.3.", lo, hi, 56, gate=0.5)
    arpeggio(s, arp, build, 4, "0123" * 4, lo, hi, 60, gate=0.45)
    arpeggio(s, arp, drop, 16, "0123" * 4, lo, hi, 64, gate=0.45)
    arp.ramp(s.t(build), s.t(drop), 11, 70, 127)

    # Bass
    low = pitch("F1")
    bass(s, bs, intro + 4, 4, "..R...R...R...R.", low, 92, gate=0.6)
    bass(s, bs, verse, 8, ".RRo.RRo.RRo.RRo", low, 96, gate=0.6)
    bass(s, bs, riff1, 8, ".RRo.RRo.RRo.RRo", low, 100, gate=0.6)
    bass(s, bs, brk, 8, "R---------------", low, 80, gate=0.95)
    bass(s, bs, build, 2, "R.r.R.r.R.r.R.r.", low, 88, gate=0.6)
    bass(s, bs, build + 2, 2, "RrRrRrRrRrRrRrRr", low, 94, gate=0.6)
    bass(s, bs, drop, 16, ".RoR.RoR.RoR.RoR", low, 104, gate=0.6)
    bass(s, bs, outro, 3, ".RRo.RRo.RRo.RRo", low, 96, gate=0.6)

    # Drums
    four = {"kick": "X...X...X...X..."}
    groove = {"kick": "X...X...X...X...", "clap": "....X.......X...",
              "hh": "xox.xox.xox.xox.", "oh": "..x...x...x...x."}
    full = dict(groove, tamb="oooxoooxoooxooox", snare="....x.......x...")
    drums(s, dr, intro, 3, four, 100)
    drums(s, dr, intro + 3, 1, dict(four, hh="..x...x...x.xxxx"), 100)
    drums(s, dr, intro + 4, 3, dict(four, hh="..x...x...x...x.", clap="....x.......x..."), 104)
    drums(s, dr, intro + 7, 1, dict(four, clap="....x.......x.xx", hh="..x...x...x...x."), 104)
    drums(s, dr, verse, 7, groove, 106)
    drums(s, dr, verse + 7, 1, dict(groove, snare="........x.x.xxXX"), 106)
    drums(s, dr, riff1, 7, full, 108)
    drums(s, dr, riff1 + 7, 1, dict(full, snare="....x...x.x.XXXX"), 108)
    for b in (verse, riff1):
        drums(s, dr, b, 1, {"crash": ONCE}, 100)
    drums(s, dr, brk, 1, {"crash": ONCE, "kick": ONCE}, 100)
    drums(s, dr, brk, 4, {"hh": "..o...o...o...o."}, 80)
    drums(s, dr, brk + 4, 4, {"hh": "..o...o...o...o.", "clap": "............x..."}, 84)
    drums(s, dr, build, 1, {"snare": "x...x...x...x..."}, 76)
    drums(s, dr, build + 1, 1, {"snare": "x.x.x.x.x.x.x.x."}, 86)
    drums(s, dr, build + 2, 1, {"snare": "xxxxxxxxxxxxxxxx", "kick": "x...x...x...x..."}, 94)
    drums(s, dr, build + 3, 1, {"snare": "xxxxxxxxXXXX....", "kick": "x...x...x...X..."}, 104)
    drums(s, dr, drop, 7, full, 112)
    drums(s, dr, drop + 7, 1, dict(full, snare="....x.......x.XX"), 112)
    drums(s, dr, drop + 8, 7, full, 112)
    drums(s, dr, drop + 15, 1, dict(full, snare="....x...x.x.XXXX"), 112)
    drums(s, dr, drop, 1, {"crash": ONCE, "crash2": ONCE}, 110)
    drums(s, dr, drop + 8, 1, {"crash": ONCE}, 104)
    drums(s, dr, outro, 2, groove, 104)
    drums(s, dr, outro, 1, {"crash": ONCE}, 100)
    drums(s, dr, outro + 2, 1, dict(four, snare="....x...x.x.xXXX"), 104)
    drums(s, dr, last, 1, {"kick": ONCE, "crash": ONCE, "crash2": ONCE}, 112)

    # The last chord rings out
    g = Chord("Gm")
    for p in pv.voice(g):
        padp.note(s.t(last), BAR + 2 * PPQ, p, 76)
    for p in sv.voice(g):
        stabs.note(s.t(last), BAR, p, 84)
    bs.note(s.t(last), BAR + PPQ, pitch("G1"), 104)
    strum(s, arp, s.t(last), g.tones(pitch("G5"), pitch("G7")), 62, BAR, gap=STEP // 2)
    return s


# ------------------------------------------------------------------------------------------
# 夜桜の舞 (Yozakura no Mai, "dance of the night cherry blossoms"): Japanese pentatonic,
# 110 BPM, D minor; shamisen and flute take turns with the melody over koto and taiko


def yozakura():
    s = Song("yozakura", "夜桜の舞", 110,
             "Japanese pentatonic dance in D minor: shamisen, flute, koto and taiko", seed=110)
    SHAMISEN, FLUTE = 106, 73
    lead = s.part("Lead", 0, SHAMISEN, volume=112, reverb=55)
    koto = s.part("Koto", 1, 107, volume=102, pan=44, reverb=65)
    shaku = s.part("Shakuhachi", 2, 77, volume=80, pan=84, reverb=85)
    strings = s.part("Strings", 3, 48, volume=74, pan=70, reverb=80)
    bs = s.part("Bass", 4, 33, volume=92, reverb=15)
    taiko = s.part("Taiko", 5, 116, volume=83, pan=60, reverb=50)
    dr = s.part("Drums", 9, 0, volume=96, reverb=35)

    intro, verse, ch1, inter, ch2, outro, last = 0, 4, 12, 28, 32, 48, 50
    s.chords(intro, "Dm Eb/D Dm Gm/A")
    s.chords(verse, "Dm Dm Bb C Dm Dm Gm A")
    chorus_chords = "Bb C Am Dm Bb C Gm/A A Bb C Am Dm Gm A Dm Dm"
    s.chords(ch1, chorus_chords)
    s.chords(inter, "Dm Eb/D Dm Gm/A")
    s.chords(ch2, chorus_chords)
    s.chords(outro, "Bb A Dm")

    verse_lines = [
        "A4:2 D5:2 D5 E5 F5:4 E5:2 D5:2", "E5:3 D5:3 Bb4:2 A4:8",
        "Bb4:2 D5:2 F5 A5 Bb5:4 A5:2 F5:2", "E5:6 D5:2 E5:4 r:4",
        "A4:2 D5:2 D5 E5 F5:4 A5:4", "Bb5:3 A5:3 F5:2 E5:4 D5:4",
        "D5:2 E5:2 F5 A5 Bb5:4 A5:4", "A5:6 Bb5:2 A5:4 E5:4",
    ]
    hook = ["F5:2 A5:2 Bb5:4 A5:2 F5:2 D5:4", "E5:3 F5:3 E5:2 D5:2 E5:2 A4:4",
            "E5:2 A5:2 A5 Bb5 A5:4 E5:4"]
    chorus_lines = hook + [
        "F5:6 E5:2 D5:8", "F5:2 A5:2 Bb5:4 A5:2 F5:2 D6:4",
        "D6:3 Bb5:3 A5:2 F5:2 E5:2 D5:4", "D5:4 E5:4 A5:4 Bb5:4", "A5:12 r:4",
    ] + hook + [
        "F5:6 E5:2 D5:4 A4:4", "Bb4:4 D5:4 F5:4 A5:2 Bb5:2", "E5:4 A5:4 Bb5:2 A5:2 E5:4",
        "D6:12 r:4", "r:16",
    ]
    inter_lines = [
        "D5:2 Eb5:2 D5:2 A4:2 Bb4:2 A4:2 G4:2 A4:2", "Eb5:2 G5:2 Eb5:2 D5:2 Bb4:4 G4:4",
        "D5:2 Eb5:2 D5:2 A4:2 D5:2 G5:2 A5:4", "Bb5:3 A5:3 G5:2 A5:8",
    ]
    lead.program_change(s.t(verse), SHAMISEN)
    melody(s, lead, verse, verse_lines, velocity=100, gate=0.9)
    lead.program_change(s.t(ch1), FLUTE)
    lead.cc(s.t(ch1), 11, 100)          # the flute sounds louder than the shamisen
    melody(s, lead, ch1, chorus_lines, velocity=96, gate=0.95)
    lead.program_change(s.t(inter), SHAMISEN)
    lead.cc(s.t(inter), 11, 127)
    melody(s, lead, inter, inter_lines, velocity=118, gate=0.9)
    lead.program_change(s.t(ch2), FLUTE)
    lead.cc(s.t(ch2), 11, 100)
    melody(s, lead, ch2, chorus_lines[:15] + ["r:8 A4:2 D5:2 E5:2 A5:2"], velocity=102,
           gate=0.95)
    melody(s, lead, outro, ["Bb5:4 A5:2 F5:2 E5:4 D5:4", "E5:6 F5:2 E5:8"], velocity=98,
           gate=0.95)
    lead.note(s.t(last), BAR + 2 * PPQ, pitch("D5"), 94)

    # Koto: an in-scale figure for the intro and interlude, broken chords elsewhere
    koto_intro = [
        "D4:2 A4:2 D5:2 Eb5:2 D5:2 A4:2 Bb4:2 A4:2",
        "D4:2 G4:2 Bb4:2 Eb5:2 D5:2 Bb4:2 G4:2 Bb4:2",
        "D4:2 A4:2 D5:2 Eb5:2 D5:2 A4:2 Bb4:2 A4:2",
        "D4:2 A4:2 D5:2 Eb5:2 G5:2 A5:4 r:2",
    ]
    melody(s, koto, intro, koto_intro, velocity=84, gate=1.6, accent=6)
    melody(s, koto, inter, koto_intro, velocity=72, gate=1.6, accent=6, transpose=-12)
    klow = pitch("D3")
    broken_chord(s, koto, verse, 8, "0.1.2.3.2.1.2.1.", klow, 66, sustain=False)
    broken_chord(s, koto, ch1, 16, "0.123.2.0.123.2.", klow, 70, sustain=False)
    broken_chord(s, koto, ch2, 16, "0.123.2.0.123.2.", klow, 74, sustain=False)
    broken_chord(s, koto, outro, 2, "0.1.2.3.2.1.2.1.", klow, 68, sustain=False)
    strum(s, koto, s.t(last), [pitch(n) for n in ("D3", "A3", "D4", "E4", "F4", "A4", "D5")],
          80, BAR + 2 * PPQ, gap=STEP // 2)

    # Shakuhachi: long breaths in the intro and interlude, a soft counter-line in the chorus
    melody(s, shaku, intro, ["A4:12 r:4", "Bb4:8 A4:4 G4:4", "A4:16", "r:8 E5:4 D5:4"],
           velocity=80, gate=0.98, accent=0)
    melody(s, shaku, inter, ["A5:12 r:4", "Bb5:8 A5:4 G5:4", "A5:16", "r:16"],
           velocity=74, gate=0.98, accent=0)
    counter = ["D5:16", "E5:16", "C5:16", "A4:16", "D5:16", "E5:16", "D5:16", "C#5:16",
               "D5:16", "E5:16", "C5:16", "A4:16", "Bb4:16", "C#5:16", "A4:16", "r:16"]
    melody(s, shaku, ch2, counter, velocity=60, gate=0.98, accent=0, transpose=-12)

    # Strings
    sv = Voicer(pitch("D3"), pitch("A4"), 4)
    strings.note(s.t(intro), 4 * BAR, pitch("D3"), 50)
    strings.note(s.t(intro), 4 * BAR, pitch("A3"), 46)
    pad(s, strings, verse, 8, sv, 46)
    pad(s, strings, ch1, 16, sv, 62)
    pad(s, strings, inter, 4, sv, 52)
    pad(s, strings, ch2, 16, sv, 70)
    pad(s, strings, outro, 2, sv, 64)
    strings.ramp(s.t(intro), s.t(intro + 4), 11, 50, 120)
    strings.ramp(s.t(verse + 6), s.t(ch1), 11, 100, 127)
    for p in sv.voice(Chord("Dm")):
        strings.note(s.t(last), BAR + 2 * PPQ, p, 66)

    # Bass
    low = pitch("E1")
    bass(s, bs, verse, 8, "R-.r..r.R-.r..r.", low, 92, gate=0.8)
    bass(s, bs, ch1, 16, "R.r.O.r.R.r.O.r.", low, 98, gate=0.7)
    bass(s, bs, inter, 4, "R-------R---R---", low, 90, gate=0.9)
    bass(s, bs, ch2, 16, "R.r.O.r.R.r.O.r.", low, 102, gate=0.7)
    bass(s, bs, outro, 2, "R.r.O.r.R.r.O.r.", low, 98, gate=0.7)
    bs.note(s.t(last), BAR + PPQ, pitch("D2"), 98)

    # Taiko and kit
    drums_taiko = {"X": 1.0, "x": 0.78, "o": 0.55}

    def taiko_line(bar, bars, rhythm, velocity, p=pitch("C3")):
        for step, _n, c in hits(rhythm, bars * 16):
            taiko.note(s.t(bar, step), PPQ, p, s.vary(velocity * drums_taiko[c], 4))

    taiko_line(intro + 3, 1, "X.......x.x.XxXx", 96)
    taiko_line(verse, 8, "X.......x.......", 92)
    taiko_line(ch1, 16, "X..x..x.X...x...", 100)
    taiko_line(inter, 3, "X..x..X.X.xxX...", 92)
    taiko_line(inter + 3, 1, "X.x.X.x.XxXxXXXX", 100)
    taiko_line(ch2, 16, "X..x..x.X...x...", 106)
    taiko_line(outro, 2, "X..x..x.X.x.XXXX", 106)
    taiko_line(last, 1, ONCE, 112)
    taiko_line(last, 1, ONCE, 100, p=pitch("C2"))

    verse_kit = {"kick": "X.......x.......", "rim": "....x.......x...",
                 "hh": "x.o.x.o.x.o.x.o.", "claves": "..x...x...x..x.."}
    chorus_kit = {"kick": "X..x....X.x.....", "snare": "....X.......X...",
                  "hh": "x.x.x.x.x.x.x.x.", "tamb": "..x...x...x...x."}
    drums(s, dr, verse, 1, {"crash": ONCE.lower()}, 90)
    drums(s, dr, verse, 7, verse_kit, 88)
    drums(s, dr, verse + 7, 1, dict(verse_kit, snare="........x.x.xxXX"), 92)
    for start, v in ((ch1, 100), (ch2, 106)):
        drums(s, dr, start, 7, chorus_kit, v)
        drums(s, dr, start + 7, 1, dict(chorus_kit, snare="....X.......X.xx"), v)
        drums(s, dr, start + 8, 7, chorus_kit, v)
        drums(s, dr, start + 15, 1, dict(chorus_kit, snare="....X...X.x.XXXX"), v)
        drums(s, dr, start, 1, {"crash": ONCE}, v)
        drums(s, dr, start + 8, 1, {"crash": ONCE.lower()}, v)
    drums(s, dr, inter, 4, {"claves": "x..x..x...x..x..", "hh": "..o...o...o...o."}, 84)
    drums(s, dr, outro, 1, dict(chorus_kit, crash="X..............."), 104)
    drums(s, dr, outro + 1, 1, {"kick": "X.......", "snare": "....X...X.x.XXXX"}, 104)
    drums(s, dr, last, 1, {"crash": ONCE, "kick": ONCE}, 104)
    return s


SONGS = [neon, harbor, circuit, yozakura]


# ------------------------------------------------------------------------------------------
# Checks and command line


def check_lead(song):
    notes = song.lead_notes()
    problems = []
    for a, b in zip(notes, notes[1:]):
        if b[0] - a[0] < STEP:
            problems.append("notes at %.3f s and %.3f s are closer than a sixteenth"
                            % (song.seconds(a[0]), song.seconds(b[0])))
        if a[0] + a[1] > b[0]:
            problems.append("note at %.3f s still sounds at %.3f s"
                            % (song.seconds(a[0]), song.seconds(b[0])))
    return notes, problems


def main():
    if hasattr(signal, "SIGPIPE"):
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)    # quiet when piped into head
    ap = argparse.ArgumentParser(description="Write Korundel's demo songs as MIDI files.")
    ap.add_argument("--out", default=os.path.dirname(os.path.abspath(__file__)))
    ap.add_argument("--list", action="store_true", help="print name, title, BPM, description")
    ap.add_argument("--lead", metavar="NAME", help="print the Lead notes of one song")
    ap.add_argument("--check", action="store_true", help="check the Lead tracks")
    args = ap.parse_args()
    songs = [make() for make in SONGS]
    if args.list:
        for s in songs:
            print("%s\t%s\t%g\t%s" % (s.name, s.title, s.bpm, s.description))
        return 0
    if args.lead:
        found = [s for s in songs if s.name == args.lead]
        if not found:
            print("no song named %r" % args.lead, file=sys.stderr)
            return 2
        s = found[0]
        for tick, length, p, _v in s.lead_notes():
            print("%.3f\t%d\t%s\t%.3f" % (s.seconds(tick), p, pitch_name(p),
                                          s.seconds(tick + length) - s.seconds(tick)))
        return 0
    status = 0
    for s in songs:
        notes, problems = check_lead(s)
        if problems:
            status = 1
            for p in problems:
                print("%s: %s" % (s.name, p), file=sys.stderr)
        first_any = min(n[0] for p in s.parts for n in p.notes)
        if args.check:
            low, high = min(n[2] for n in notes), max(n[2] for n in notes)
            print("%-9s Lead: %3d notes, %s..%s, first at %.3f s; first note of any part at "
                  "%.3f s; ends %.1f s" % (s.name, len(notes), pitch_name(low), pitch_name(high),
                                            s.seconds(notes[0][0]), s.seconds(first_any),
                                            s.seconds(s.end_tick())))
        else:
            s.write(os.path.join(args.out, s.name + ".mid"))
    return status


if __name__ == "__main__":
    sys.exit(main())
