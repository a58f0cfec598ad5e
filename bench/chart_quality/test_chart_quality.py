#!/usr/bin/env python3
"""The chart quality benchmark's own readers and matching, on small charts written here: a wrong
sign or a lost stop would move every figure the benchmark gives. Run: python3 test_chart_quality.py
"""

import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from chart_quality import chart_text, hit_moments, matched, scores  # noqa: E402
from human_charts import read_osu, read_simfile  # noqa: E402

# Four measures at 120 BPM (a beat is 0.5 s): a quarter, a chord, a hold (its end no note), a mine
# (no note), then eighths in the third measure.
NOTES = """0000\n1000\n0000\n0000\n,\n1001\n0200\n0300\n0000\n,\n1000\n0100\n0M00\n0010\n0000\n0000\n0000\n0000\n"""


def simfile(offset, bpms="0=120", stops="", extra=""):
    return (f"#TITLE:t;\n#OFFSET:{offset};\n#BPMS:{bpms};\n#STOPS:{stops};\n{extra}"
            f"#NOTES:\n     dance-single:\n     :\n     Hard:\n     8:\n     0,0,0,0,0:\n{NOTES};\n")


class HumanChartsTest(unittest.TestCase):
    def test_simfile_timing(self):
        cases = [  # name, simfile, note moments
            ("offset -0.5 puts beat 0 half a second in", simfile(-0.5),
             [1.0, 2.5, 3.0, 4.5, 4.75, 5.25]),
            ("a positive offset puts it before the audio", simfile(0.25),
             [0.25, 1.75, 2.25, 3.75, 4.0, 4.5]),
            ("a tempo change at beat 4", simfile(0, "0=120,4=60"),
             [0.5, 2.0, 3.0, 6.0, 6.5, 7.5]),
            ("a stop at beat 4 holds what comes after it", simfile(0, stops="4=1.5"),
             [0.5, 2.0, 4.0, 5.5, 5.75, 6.25]),
            ("a delay at beat 4 holds that beat too", simfile(0, extra="#DELAYS:4=1.5;\n"),
             [0.5, 3.5, 4.0, 5.5, 5.75, 6.25]),
            ("a forgotten ';' ends the value at the next tag", simfile(0).replace("#BPMS:0=120;", "#BPMS:0=120"),
             [0.5, 2.0, 2.5, 4.0, 4.25, 4.75]),
        ]
        for name, text, expected in cases:
            with self.subTest(name):
                self.assertEqual(expected, read_simfile(text)[0].times)

    def test_ssc_charts_have_their_own_timing(self):
        text = ("#OFFSET:0;\n#BPMS:0=120;\n#NOTEDATA:;\n#STEPSTYPE:dance-single;\n#DIFFICULTY:Easy;\n#METER:2;\n"
                f"#NOTES:\n{NOTES};\n#NOTEDATA:;\n#STEPSTYPE:dance-single;\n#DIFFICULTY:Hard;\n#OFFSET:-1;\n"
                f"#NOTES:\n{NOTES};\n#NOTEDATA:;\n#STEPSTYPE:dance-double;\n#NOTES:\n{NOTES};\n"
                f"#NOTEDATA:;\n#STEPSTYPE:dance-single;\n#WARPS:4=2;\n#NOTES:\n{NOTES};\n")
        charts = read_simfile(text)
        self.assertEqual(["Easy 2", "Hard "], [f"{c.name} {c.level}" for c in charts])  # no double, no warps
        self.assertEqual([t + 1 for t in charts[0].times], charts[1].times)

    def test_osu_mania(self):
        text = ("[General]\nAudioFilename: a.ogg\nAudioLeadIn: 2000\nMode: 3\n[Metadata]\nVersion:Hard\n"
                "[HitObjects]\n64,192,1000,1,0,0:0:0:0:\n192,192,1000,1,0,0:0:0:0:\n"
                "320,192,1500,128,0,2500:0:0:0:0:\n")
        self.assertEqual([1.0, 1.5], read_osu(text).times)  # a chord once, a hold's head, no lead-in
        self.assertIsNone(read_osu(text.replace("Mode: 3", "Mode: 0")))


class ScoringTest(unittest.TestCase):
    def test_hit_moments_as_the_game_plays_them(self):
        def chart(delay, *times):
            return "T\n1 1 1\n%d\nBASIC\n0.5,1\nADVANCED\nEXTREME\n%s" % (delay, "".join(f"{t},1\n" for t in times))
        cases = [  # name, chart, moments in frames of 1/60 s before the delay is taken off
            ("frames rounded, halves up", chart(0, 0.875, 1.0, 2.0), [146.5, 153.5, 213.5]),
            ("a note sharing a frame delays every note after", chart(0, 1.0, 1.0, 2.0), [153.5, 154.5, 214.5]),
            ("a note before the one before ends it", chart(0, 1.0, 2.0, 1.5, 3.0), [153.5, 213.5]),
            ("a line that is no note is a note at 0 s", chart(0, 1.0, "x"), [153.5]),
        ]
        for name, text, frames in cases:
            with self.subTest(name):
                self.assertEqual([round(f / 60, 9) for f in frames], [round(m, 9) for m in hit_moments(text)])
        self.assertAlmostEqual(1.0 + (93.5 / 60 - 1.5), hit_moments(chart(1500, 1.0))[0])

    def test_a_chart_written_for_moments_is_hit_at_them(self):
        moments = [0.25, 1.0, 1.3, 2.777]
        for m, back in zip(moments, hit_moments(chart_text(moments))):
            self.assertLess(abs(m - back), 0.5 / 60 + 0.0005)  # half a frame, half a millisecond

    def test_matching_is_one_to_one(self):
        self.assertEqual([(1.0, 1.01)], matched([1.0, 1.02], [1.01], 0.05))
        self.assertEqual(2, len(matched([1.0, 1.06], [1.03, 1.09], 0.05)))  # 1.06 is not taken for 1.03
        s = scores([1.0, 2.0, 3.1], [1.0, 2.03, 3.0, 4.0])
        self.assertEqual((2 / 3, 1 / 3), (s["p50"], s["p20"]))
        self.assertAlmostEqual(2 * (2 / 3) * 0.5 / (2 / 3 + 0.5), s["f50"])


if __name__ == "__main__":
    unittest.main()
