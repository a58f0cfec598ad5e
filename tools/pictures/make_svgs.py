#!/usr/bin/env python3
"""Writes the SVG sources of every Korundel picture.

    python3 make_svgs.py OUTDIR

creates OUTDIR/big/*.svg (full-screen 640x480 pictures) and OUTDIR/little/*.svg
(notes, song box, markers, judgement marks, labels, rank letters).  Standard
library only; the output is the same on every run.

Screen coordinates used below are the places where the game draws its text and
pictures in the 640x480 window (top-left corners).
"""

import os
import sys
from xml.sax.saxutils import escape

# ---------------------------------------------------------------- palette

BG_DEEP = "#05040b"
BG = "#0b0a19"
BG_HI = "#151033"
PANEL = "#100e24"
LINE = "#2b2756"
CYAN = "#3de8ff"
MAGENTA = "#ff3ea8"
VIOLET = "#8b5cff"
DIM = "#8d89bb"
SOFT = "#c9c4f2"

BASIC = "#7ecef4"      # (126,206,244)
ADVANCED = "#fff100"   # (255,241,0)
EXTREME = "#e72e28"    # (231,46,40)

# lane colours, lanes 1..9
NOTES = [
    ("blue", "#2f6dff"),
    ("aqua", "#1fe0ee"),
    ("green", "#25d552"),
    ("whitegreen", "#b6fbc6"),
    ("yellow", "#ffdc14"),
    ("whiteyellow", "#fff4b0"),
    ("red", "#ff2b2b"),
    ("shockingpink", "#ff1cae"),
    ("pink", "#ff9ccd"),
]

ROUND = "MotoyaLMaru"
SANS = "DejaVu Sans"


# ---------------------------------------------------------------- helpers

def hex_rgb(c):
    c = c.lstrip("#")
    return tuple(int(c[i:i + 2], 16) for i in (0, 2, 4))


def rgb_hex(r, g, b):
    clamp = lambda v: max(0, min(255, int(round(v))))
    return "#%02x%02x%02x" % (clamp(r), clamp(g), clamp(b))


def mix(c1, c2, t):
    """c1 blended towards c2 by t (0..1)."""
    a, b = hex_rgb(c1), hex_rgb(c2)
    return rgb_hex(*[a[i] + (b[i] - a[i]) * t for i in range(3)])


def f(v):
    """Short number formatting for the SVG text."""
    s = ("%.2f" % v).rstrip("0").rstrip(".")
    return "0" if s == "-0" else s


class Lcg:
    """Tiny deterministic pseudo-random source (same numbers everywhere)."""

    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF

    def next(self):
        self.s = (self.s * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.s / 4294967296.0

    def range(self, lo, hi):
        return lo + (hi - lo) * self.next()


def svg_doc(w, h, defs, body):
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
        f'viewBox="0 0 {w} {h}">\n'
        f"<defs>\n{defs}\n</defs>\n{body}\n</svg>\n"
    )


def glow_filter(fid, std, strength=1.0, extent="60%"):
    """Blurred copy under the original: a soft neon halo."""
    m = ""
    if strength != 1.0:
        m = (f'<feComponentTransfer in="b" result="b"><feFuncA type="linear" '
             f'slope="{f(strength)}"/></feComponentTransfer>')
    return (
        f'<filter id="{fid}" x="-{extent}" y="-{extent}" width="{100 + 2 * int(extent[:-1])}%" '
        f'height="{100 + 2 * int(extent[:-1])}%" color-interpolation-filters="sRGB">'
        f'<feGaussianBlur in="SourceGraphic" stdDeviation="{f(std)}" result="b"/>{m}'
        f'<feMerge><feMergeNode in="b"/><feMergeNode in="SourceGraphic"/></feMerge></filter>'
    )


def blur_filter(fid, std, extent="60%"):
    e = int(extent[:-1])
    return (
        f'<filter id="{fid}" x="-{extent}" y="-{extent}" width="{100 + 2 * e}%" '
        f'height="{100 + 2 * e}%" color-interpolation-filters="sRGB">'
        f'<feGaussianBlur stdDeviation="{f(std)}"/></filter>'
    )


def lin_grad(gid, stops, x1=0, y1=0, x2=0, y2=1, user=False):
    units = ' gradientUnits="userSpaceOnUse"' if user else ""
    s = "".join(
        f'<stop offset="{f(o)}" stop-color="{c}"' + (f' stop-opacity="{f(a)}"' if a != 1 else "") + "/>"
        for o, c, a in [(st + (1,))[:3] for st in stops]
    )
    return (f'<linearGradient id="{gid}" x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" y2="{f(y2)}"{units}>'
            f"{s}</linearGradient>")


def rad_grad(gid, cx, cy, r, stops, user=True, fx=None, fy=None):
    units = ' gradientUnits="userSpaceOnUse"' if user else ""
    foc = ""
    if fx is not None:
        foc = f' fx="{f(fx)}" fy="{f(fy)}"'
    s = "".join(
        f'<stop offset="{f(o)}" stop-color="{c}"' + (f' stop-opacity="{f(a)}"' if a != 1 else "") + "/>"
        for o, c, a in [(st + (1,))[:3] for st in stops]
    )
    return (f'<radialGradient id="{gid}" cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}"{foc}{units}>'
            f"{s}</radialGradient>")


def text(x, y, s, size, fill, family=SANS, weight="normal", anchor="start",
         spacing=0, extra=""):
    attrs = [f'x="{f(x)}"', f'y="{f(y)}"', f'font-family="{family}"', f'font-size="{f(size)}"']
    if weight != "normal":
        attrs.append(f'font-weight="{weight}"')
    if anchor != "start":
        attrs.append(f'text-anchor="{anchor}"')
    if spacing:
        attrs.append(f'letter-spacing="{f(spacing)}"')
    attrs.append(f'fill="{fill}"')
    if extra:
        attrs.append(extra)
    return f"<text {' '.join(attrs)}>{escape(s)}</text>"


def rrect(x, y, w, h, r, extra):
    return f'<rect x="{f(x)}" y="{f(y)}" width="{f(w)}" height="{f(h)}" rx="{f(r)}" {extra}/>'


def star_field(seed, n, x0, y0, x1, y1, color="#ffffff", max_op=0.55):
    rnd = Lcg(seed)
    out = []
    for _ in range(n):
        x, y = rnd.range(x0, x1), rnd.range(y0, y1)
        r = rnd.range(0.4, 1.3)
        op = rnd.range(0.12, max_op)
        out.append(f'<circle cx="{f(x)}" cy="{f(y)}" r="{f(r)}" fill="{color}" opacity="{f(op)}"/>')
    return "".join(out)


def diagonal_hatch(pid, spacing, color, opacity, width=1):
    return (
        f'<pattern id="{pid}" width="{spacing}" height="{spacing}" patternUnits="userSpaceOnUse" '
        f'patternTransform="rotate(-35)"><rect width="{width}" height="{spacing}" fill="{color}" '
        f'opacity="{f(opacity)}"/></pattern>'
    )


def keycap(x, y, label, w=None, size=12):
    """A small key symbol (for the key hints); returns (svg, width)."""
    if w is None:
        w = 20 if len(label) == 1 else 12 + 7.5 * len(label)
    s = rrect(x + 0.5, y + 0.5, w - 1, 19, 4,
              f'fill="#1a1740" stroke="{SOFT}" stroke-opacity="0.55" stroke-width="1"')
    s += rrect(x + 2, y + 15, w - 4, 2.5, 1.2, 'fill="#000" opacity="0.35"')
    s += text(x + w / 2, y + 14.5, label, size, "#ffffff", anchor="middle", weight="bold")
    return s, w


def key_hints(cx, y, items, gap=18):
    """Centred row of key symbols with a word after each group."""
    # first pass: measure (approximate advance of 12 px DejaVu Sans)
    def word_w(s):
        return len(s) * 6.9

    total = 0
    for keys, word in items:
        for k in keys:
            total += (20 if len(k) == 1 else 12 + 7.5 * len(k)) + 3
        total += 4 + word_w(word) + gap
    total -= gap
    x = cx - total / 2
    out = []
    for keys, word in items:
        for k in keys:
            s, w = keycap(x, y, k)
            out.append(s)
            x += w + 3
        x += 4
        out.append(text(x, y + 14.5, word, 12, SOFT))
        x += word_w(word) + gap
    return "".join(out)


# ink widths of the letters of the name in MotoyaLMaru, in em; the face is
# monospaced, so the name is set letter by letter to close the gaps
NAME = "Korundel"
NAME_INK = [0.443, 0.432, 0.295, 0.432, 0.432, 0.42, 0.432, 0.114]


def logo(x, y, size, anchor, attrs, gap=0.1):
    """The game's name set with even gaps; x is its left, centre or right end."""
    widths = [wi * size for wi in NAME_INK]
    total = sum(widths) + gap * size * (len(widths) - 1)
    left = {"start": x, "middle": x - total / 2, "end": x - total}[anchor]
    out = []
    for ch, wi in zip(NAME, widths):
        out.append(f'<text x="{f(left + wi / 2)}" y="{f(y)}" font-family="{ROUND}" '
                   f'font-size="{f(size)}" text-anchor="middle">{ch}</text>')
        left += wi + gap * size
    return f'<g {attrs}>{"".join(out)}</g>'


def gem(cx, cy, w, h, stroke, glow_id):
    """Faceted gem outline (the game's emblem)."""
    t = h * 0.34                      # height of the crown
    xs = [cx - w / 2, cx - w * 0.28, cx + w * 0.28, cx + w / 2]
    top = cy - h / 2
    girdle = top + t
    bottom = cy + h / 2
    outline = (f"M{f(xs[1])},{f(top)} L{f(xs[2])},{f(top)} L{f(xs[3])},{f(girdle)} "
               f"L{f(cx)},{f(bottom)} L{f(xs[0])},{f(girdle)} Z")
    facets = (f"M{f(xs[0])},{f(girdle)} L{f(xs[3])},{f(girdle)} "
              f"M{f(xs[1])},{f(top)} L{f(cx - w * 0.12)},{f(girdle)} L{f(cx)},{f(top)} "
              f"L{f(cx + w * 0.12)},{f(girdle)} L{f(xs[2])},{f(top)} "
              f"M{f(cx - w * 0.12)},{f(girdle)} L{f(cx)},{f(bottom)} L{f(cx + w * 0.12)},{f(girdle)}")
    return (
        f'<g filter="url(#{glow_id})">'
        f'<path d="{outline}" fill="url(#gemfill)" stroke="{stroke}" stroke-width="2.2" '
        f'stroke-linejoin="round"/>'
        f'<path d="{facets}" fill="none" stroke="{stroke}" stroke-width="1.2" stroke-opacity="0.75" '
        f'stroke-linejoin="round" stroke-linecap="round"/></g>'
    )


def header(title, sub):
    """Heading bar used by song select and result."""
    defs = (lin_grad("hdrline", [(0, CYAN, 0.0), (0.05, CYAN), (0.55, MAGENTA, 0.8), (1, MAGENTA, 0)],
                     0, 0, 1, 0)
            + lin_grad("hdrbg", [(0, "#1a1442", 0.9), (1, "#0b0a19", 0.0)]))
    body = (
        '<rect x="0" y="0" width="640" height="56" fill="url(#hdrbg)"/>'
        '<rect x="0" y="55" width="640" height="2" fill="url(#hdrline)" filter="url(#glow3)"/>'
        # slanted accent blocks before the heading
        f'<path d="M14,16 L22,16 L16,44 L8,44 Z" fill="{MAGENTA}" filter="url(#glow3)"/>'
        f'<path d="M26,16 L30,16 L24,44 L20,44 Z" fill="{CYAN}" opacity="0.8"/>'
        + text(40, 40, title, 24, "#ffffff", weight="bold", spacing=4,
               extra='filter="url(#glow2)"')
        + text(40 + len(title) * 21.5 + 12, 40, sub, 13, DIM, family=ROUND)
        + logo(624, 36, 18, "end", f'fill="{SOFT}" stroke="{SOFT}" stroke-width="0.6" opacity="0.8"')
    )
    return defs, body


COMMON_FILTERS = (glow_filter("glow2", 2) + glow_filter("glow3", 3) + glow_filter("glow5", 5)
                  + glow_filter("glow8", 8, extent="80%"))


# ---------------------------------------------------------------- title

def title_screen():
    vx, vy = 320.0, 150.0          # vanishing point of the lane floor
    horizon = 292.0
    defs = [COMMON_FILTERS,
            lin_grad("sky", [(0, "#05040c"), (0.55, "#0e0824"), (1, "#2a0f45")], user=True, x1=0, y1=0,
                     x2=0, y2=horizon),
            lin_grad("floor", [(0, "#16093a"), (0.35, "#0a0620"), (1, "#04030a")], user=True, x1=0,
                     y1=horizon, x2=0, y2=480),
            rad_grad("haze", 0.5, 0.5, 0.5, [(0, MAGENTA, 0.5), (0.4, VIOLET, 0.2), (1, VIOLET, 0)],
                     user=False),
            rad_grad("haze2", 320, 175, 260, [(0, "#3a1d7a", 0.55), (1, "#3a1d7a", 0)]),
            lin_grad("horizon", [(0, CYAN, 0), (0.2, CYAN, 0.9), (0.5, "#ffffff"), (0.8, MAGENTA, 0.9),
                                 (1, MAGENTA, 0)], 0, 0, 1, 0),
            lin_grad("gridfade", [(0, "#000000", 1), (0.25, "#000000", 0.75), (1, "#000000", 0)],
                     user=True, x1=0, y1=horizon, x2=0, y2=480),
            lin_grad("titlefill", [(0, "#ffffff"), (0.5, "#c9f7ff"), (1, "#8fe9ff")], user=True,
                     x1=0, y1=110, x2=0, y2=195),
            lin_grad("gemfill", [(0, "#ffffff", 0.25), (0.5, CYAN, 0.10), (1, MAGENTA, 0.25)]),
            lin_grad("pill", [(0, "#170f38", 0.9), (1, "#0a0818", 0.9)]),
            glow_filter("glowT", 10, 1.6, extent="40%"),
            blur_filter("blur14", 14, extent="40%"),
            f'<clipPath id="floorclip"><rect x="0" y="{f(horizon)}" width="640" height="{f(480 - horizon)}"/></clipPath>']

    body = [f'<rect width="640" height="480" fill="url(#sky)"/>',
            star_field(0x6B6F72, 90, 0, 0, 640, horizon - 8),
            '<rect width="640" height="480" fill="url(#haze2)"/>',
            f'<rect x="0" y="{f(horizon)}" width="640" height="{f(480 - horizon)}" fill="url(#floor)"/>']

    # the floor: nine lanes running to the horizon
    def bx(i):
        return 320 + (i - 4.5) * 104

    def at(x_bottom, y):
        return vx + (x_bottom - vx) * (y - vy) / (480 - vy)

    floor = []
    for lane in range(9):
        name, col = NOTES[lane]
        x0, x1 = bx(lane), bx(lane + 1)
        pts = [(at(x0, horizon), horizon), (at(x1, horizon), horizon), (x1, 480), (x0, 480)]
        d = "M" + " L".join(f"{f(px)},{f(py)}" for px, py in pts) + " Z"
        defs.append(lin_grad(f"lane{lane}", [(0, col, 0.0), (1, col, 0.16)], user=True, x1=0,
                             y1=horizon, x2=0, y2=480))
        floor.append(f'<path d="{d}" fill="url(#lane{lane})"/>')
    for i in range(10):
        x = bx(i)
        col = CYAN if i in (0, 9) else "#7d5cff"
        floor.append(f'<line x1="{f(at(x, horizon))}" y1="{f(horizon)}" x2="{f(x)}" y2="480" '
                     f'stroke="{col}" stroke-width="{1.6 if i in (0, 9) else 1}" stroke-opacity="0.8"/>')
    for z in (1.0, 1.13, 1.28, 1.46, 1.67, 1.92, 2.2):
        y = vy + 330 / z
        floor.append(f'<line x1="0" y1="{f(y)}" x2="640" y2="{f(y)}" stroke="#7d5cff" '
                     f'stroke-width="{f(1.4 / z)}" stroke-opacity="{f(0.75 / z)}"/>')
    # notes gliding towards the player
    for lane, z in ((1, 1.55), (4, 1.22), (6, 1.86), (8, 1.38), (2, 2.05), (7, 1.1)):
        name, col = NOTES[lane]
        ya, yb = vy + 330 / (z + 0.07), vy + 330 / z
        inset = 0.1
        x0 = bx(lane) + 104 * inset
        x1 = bx(lane + 1) - 104 * inset
        pts = [(at(x0, ya), ya), (at(x1, ya), ya), (at(x1, yb), yb), (at(x0, yb), yb)]
        d = "M" + " L".join(f"{f(px)},{f(py)}" for px, py in pts) + " Z"
        floor.append(f'<path d="{d}" fill="{col}" stroke="{mix(col, "#ffffff", 0.6)}" stroke-width="1" '
                     f'stroke-linejoin="round" filter="url(#glow5)"/>')
    body.append(f'<g clip-path="url(#floorclip)">{"".join(floor)}'
                f'<rect x="0" y="{f(horizon)}" width="640" height="{f(480 - horizon)}" '
                f'fill="url(#gridfade)" opacity="0.55"/></g>')
    body.append(f'<ellipse cx="320" cy="{f(horizon)}" rx="380" ry="70" fill="url(#haze)"/>')
    body.append(f'<rect x="0" y="{f(horizon - 1)}" width="640" height="2" fill="url(#horizon)" '
                f'filter="url(#glow3)"/>')

    # emblem and name
    body.append(gem(320, 62, 58, 46, CYAN, "glow5"))
    name_attrs = ('stroke-linejoin="round" stroke-linecap="round"')
    body.append(logo(320, 188, 88, "middle", f'fill="{MAGENTA}" stroke="{MAGENTA}" stroke-width="9" '
                                              f'{name_attrs} filter="url(#blur14)" opacity="0.85"'))
    body.append(logo(320, 188, 88, "middle", f'fill="url(#titlefill)" stroke="#e9fbff" '
                                              f'stroke-width="3.2" {name_attrs} filter="url(#glow3)"'))
    # tagline
    body.append(f'<rect x="196" y="212" width="248" height="1" fill="url(#horizon)" opacity="0.6"/>')
    body.append(text(320, 236, "NINE LANES  ·  ONE PULSE", 14, SOFT, weight="bold", anchor="middle",
                     spacing=5))
    body.append(text(320, 262, "九つのレーンで、ビートを刻め。", 15, "#a99ee8", family=ROUND,
                     anchor="middle", spacing=2))

    # "Press Enter"
    body.append(rrect(188, 398, 264, 38, 19, f'fill="url(#pill)" stroke="{CYAN}" stroke-width="1.5" '
                                             f'stroke-opacity="0.9" filter="url(#glow3)"'))
    body.append(f'<path d="M204,411 L214,417 L204,423 Z" fill="{MAGENTA}" filter="url(#glow2)"/>')
    body.append(f'<path d="M436,411 L426,417 L436,423 Z" fill="{MAGENTA}" filter="url(#glow2)"/>')
    body.append(text(320, 423, "PRESS ENTER", 16, "#ffffff", weight="bold", anchor="middle", spacing=4,
                     extra='filter="url(#glow2)"'))
    body.append(text(320, 466, "F1 options  ·  Esc quit", 11, DIM, anchor="middle", spacing=2,
                     extra='opacity="0.7"'))
    return svg_doc(640, 480, "\n".join(defs), "\n".join(body))


# ---------------------------------------------------------------- song select

def select_screen():
    hdefs, hbody = header("SELECT MUSIC", "曲を選んでください")
    defs = [COMMON_FILTERS, hdefs,
            lin_grad("bg", [(0, "#0c0a1e"), (0.6, "#0a0918"), (1, "#120b2a")], 0, 0, 1, 1),
            diagonal_hatch("hatch", 9, "#ffffff", 0.025),
            rad_grad("wheelglow", 470, 236, 230, [(0, VIOLET, 0.30), (0.6, VIOLET, 0.08), (1, VIOLET, 0)]),
            blur_filter("soft8", 5, extent="30%"),
            lin_grad("rowhi", [(0, MAGENTA, 0.0), (0.06, MAGENTA, 0.9), (0.45, VIOLET, 0.6),
                               (1, VIOLET, 0.15)], 0, 0, 1, 0),
            lin_grad("panelfill", [(0, "#1a1540", 0.92), (1, "#0c0b1e", 0.92)]),
            lin_grad("paneledge", [(0, CYAN), (0.5, VIOLET), (1, MAGENTA)], 0, 0, 1, 1),
            lin_grad("plate", [(0, "#171433"), (1, "#0c0b1c")]),
            lin_grad("footer", [(0, "#0a0918", 0.0), (0.35, "#07060f", 0.95), (1, "#05040b")]),
            lin_grad("footline", [(0, VIOLET, 0), (0.5, VIOLET, 0.7), (1, VIOLET, 0)], 0, 0, 1, 0)]
    body = ['<rect width="640" height="480" fill="url(#bg)"/>',
            '<rect width="640" height="480" fill="url(#hatch)"/>',
            '<rect width="640" height="480" fill="url(#wheelglow)"/>',
            star_field(0x5E1EC7, 40, 320, 60, 640, 430, color="#b8a8ff", max_op=0.35)]
    body.append(hbody)

    # the wheel: a chevron rail through the rows and a highlight behind the centre row
    rows = [(387, 137), (356, 177), (322, 217), (356, 257), (387, 297)]
    body.append('<rect x="316" y="211" width="330" height="50" fill="url(#rowhi)" filter="url(#soft8)"/>')
    pts = " ".join(f"{f(x - 14)},{f(y + 19)}" for x, y in rows)
    body.append(f'<polyline points="{f(402)},{f(100)} {pts} {f(402)},{f(372)}" fill="none" '
                f'stroke="{VIOLET}" stroke-width="1.2" stroke-opacity="0.55" stroke-dasharray="2 5" '
                f'stroke-linecap="round"/>')
    for i, (x, y) in enumerate(rows):
        r = 4.5 if i == 2 else 2.6
        col = MAGENTA if i == 2 else VIOLET
        body.append(f'<circle cx="{f(x - 14)}" cy="{f(y + 19)}" r="{f(r)}" fill="{col}" '
                    f'filter="url(#glow2)"/>')
    # cursor arrow pointing at the centre row
    body.append(f'<path d="M303,227 L316,236 L303,245 Z" fill="{MAGENTA}" filter="url(#glow3)"/>')
    # up / down hints at the ends of the wheel
    body.append(f'<path d="M504,118 L512,108 L520,118 Z" fill="{SOFT}" opacity="0.5"/>')
    body.append(f'<path d="M504,352 L512,362 L520,352 Z" fill="{SOFT}" opacity="0.5"/>')

    # preview line above the title panel
    eq = Lcg(0xE0)
    bars = []
    for i in range(7):
        h = 4 + eq.range(0, 14)
        bars.append(rrect(42 + i * 5, 128 - h, 3, h, 1, f'fill="{CYAN}" opacity="0.85"'))
    body.append(f'<g filter="url(#glow2)">{"".join(bars)}</g>')
    body.append(text(84, 128, "NOW PREVIEWING", 11, SOFT, weight="bold", spacing=2.5))
    body.append(f'<rect x="37" y="136" width="261" height="1" fill="url(#footline)"/>')

    # the title panel (the game centres the title in 37,170 .. 298,305)
    body.append(rrect(31, 150, 273, 140, 10, 'fill="url(#panelfill)"'))
    body.append(rrect(31, 150, 273, 140, 10, 'fill="none" stroke="url(#paneledge)" stroke-width="1.6" '
                                             'filter="url(#glow3)"'))
    body.append(rrect(35, 154, 265, 132, 7, 'fill="none" stroke="#ffffff" stroke-opacity="0.07"'))
    body.append(text(46, 170, "MUSIC", 10, DIM, weight="bold", spacing=3))
    body.append(f'<rect x="90" y="166" width="198" height="1" fill="{LINE}"/>')
    # corner ticks
    for cx, cy, dx, dy in ((31, 150, 1, 1), (304, 150, -1, 1), (31, 290, 1, -1), (304, 290, -1, -1)):
        body.append(f'<path d="M{cx + dx * 2},{cy + dy * 18} L{cx + dx * 2},{cy + dy * 2} '
                    f'L{cx + dx * 18},{cy + dy * 2}" fill="none" stroke="#ffffff" stroke-width="2" '
                    f'stroke-linecap="round" opacity="0.8"/>')

    # the three level slots; the marker picture lights the lamp at their top,
    # the level number stands at slot x + 44, y 322
    for sx, name, col in ((24, "BASIC", BASIC), (113, "ADVANCED", ADVANCED), (208, "EXTREME", EXTREME)):
        w = 84
        body.append(rrect(sx + 0.5, 296.5, w - 1, 66, 7,
                          f'fill="url(#plate)" stroke="{col}" stroke-opacity="0.55" stroke-width="1"'))
        body.append(rrect(sx + 5, 303, w - 10, 12, 6, 'fill="#000" opacity="0.45"'))
        body.append(rrect(sx + 5.5, 303.5, w - 11, 11, 5.5,
                          f'fill="none" stroke="{col}" stroke-opacity="0.25"'))
        body.append(text(sx + 35, 354, "Lv", 12, col, weight="bold", anchor="end",
                         extra='opacity="0.7"'))
        body.append(f'<rect x="{sx + 8}" y="358" width="{w - 16}" height="1.5" fill="{col}" opacity="0.5"/>')
        body.append(text(sx + w / 2, 379, name, 10.5, col, weight="bold", anchor="middle", spacing=1.6,
                         extra='filter="url(#glow2)"'))

    # key hints
    body.append('<rect x="0" y="418" width="640" height="62" fill="url(#footer)"/>')
    body.append('<rect x="0" y="441" width="640" height="1" fill="url(#footline)"/>')
    body.append(key_hints(320, 450, [(("↑", "↓"), "song"), (("←", "→"), "difficulty"),
                                      (("Enter",), "play"), (("Esc",), "quit")]))
    return svg_doc(640, 480, "\n".join(defs), "\n".join(body))


def song_box():
    w, h = 320, 38
    defs = [lin_grad("fill", [(0, "#2a2162", 0.92), (0.35, "#161235", 0.85), (1, "#0b0a1c", 0.7)],
                     0, 0, 1, 0),
            lin_grad("top", [(0, "#ffffff"), (0.25, CYAN, 0.9), (1, CYAN, 0.0)], 0, 0, 1, 0),
            lin_grad("bot", [(0, MAGENTA, 0.9), (0.5, MAGENTA, 0.25), (1, MAGENTA, 0.0)], 0, 0, 1, 0),
            lin_grad("gloss", [(0, "#ffffff", 0.13), (1, "#ffffff", 0.0)]),
            lin_grad("edge", [(0, CYAN), (1, MAGENTA)])]
    body = [f'<path d="M9,0 L{w},0 L{w},{h} L0,{h} Z" fill="url(#fill)"/>',
            f'<path d="M9.5,1 L{w},1 L{w},{h // 2} L5,{h // 2} Z" fill="url(#gloss)"/>',
            f'<rect x="8" y="0" width="{w - 8}" height="1.5" fill="url(#top)"/>',
            f'<rect x="0" y="{h - 1.5}" width="{w}" height="1.5" fill="url(#bot)"/>',
            f'<path d="M9,0 L14,0 L5,{h} L0,{h} Z" fill="url(#edge)"/>',
            f'<path d="M17,4 L18.5,4 L11,{h - 4} L9.5,{h - 4} Z" fill="#ffffff" opacity="0.35"/>']
    return svg_doc(w, h, "\n".join(defs), "\n".join(body))


def select_marker():
    w, h = 84, 18
    defs = [glow_filter("g", 2.2, 1.4, extent="30%"),
            lin_grad("core", [(0, "#ffffff", 0.0), (0.12, "#ffffff"), (0.88, "#ffffff"), (1, "#ffffff", 0)],
                     0, 0, 1, 0),
            lin_grad("halo", [(0, CYAN, 0.0), (0.15, CYAN, 0.95), (0.5, "#9ff6ff"), (0.85, CYAN, 0.95),
                              (1, CYAN, 0)], 0, 0, 1, 0)]
    body = [rrect(6, 4, w - 12, 10, 5, 'fill="url(#halo)" filter="url(#g)"'),
            rrect(12, 7.5, w - 24, 3, 1.5, 'fill="url(#core)"'),
            f'<path d="M{w / 2 - 5},{h - 6} L{w / 2 + 5},{h - 6} L{w / 2},{h - 1.5} Z" fill="#ffffff"/>']
    return svg_doc(w, h, "\n".join(defs), "\n".join(body))


# ---------------------------------------------------------------- play

LANE_X = [16 + 45 * i for i in range(9)]       # left edge of each lane's notes
BAND_TOP, BAND_BOT = 357, 381                   # judgement band
RECEPTOR_Y = 361                                # the ideal place of a note's top


def play_screen():
    defs = [COMMON_FILTERS,
            lin_grad("lanebg", [(0, "#0b0a1a", 0.0), (0.55, "#100e26", 0.9), (1, "#16123a")], user=True,
                     x1=0, y1=0, x2=0, y2=BAND_TOP),
            lin_grad("band", [(0, "#ffffff", 0.0), (0.5, "#ffffff", 0.16), (1, "#ffffff", 0.0)]),
            lin_grad("bandline", [(0, CYAN, 0.3), (0.5, "#ffffff"), (1, CYAN, 0.3)], 0, 0, 1, 0),
            lin_grad("panel", [(0, "#0e0c22"), (1, "#090816")]),
            lin_grad("vline", [(0, VIOLET, 0.0), (0.7, VIOLET, 0.6), (0.78, CYAN), (1, VIOLET, 0.2)],
                     user=True, x1=0, y1=0, x2=0, y2=480),
            lin_grad("pedge", [(0, CYAN, 0.0), (0.5, VIOLET, 0.8), (1, MAGENTA, 0.0)], user=True,
                     x1=0, y1=0, x2=0, y2=480),
            lin_grad("rowline", [(0, VIOLET, 0.35), (1, VIOLET, 0.0)], 0, 0, 1, 0),
            lin_grad("titlebox", [(0, "#1a1540", 0.85), (1, "#0c0b1e", 0.85)]),
            lin_grad("titleedge", [(0, CYAN), (1, MAGENTA)], 0, 0, 1, 0)]
    body = [f'<rect width="640" height="480" fill="{BG_DEEP}"/>']

    # lane area
    body.append('<rect x="12" y="0" width="409" height="394" fill="#07060f"/>')
    for i, x in enumerate(LANE_X):
        name, col = NOTES[i]
        defs.append(lin_grad(f"tint{i}", [(0, col, 0.0), (0.7, col, 0.03), (1, col, 0.13)], user=True,
                             x1=0, y1=0, x2=0, y2=BAND_TOP))
        body.append(f'<rect x="{x - 2}" y="0" width="44" height="{BAND_TOP}" fill="url(#lanebg)"/>')
        body.append(f'<rect x="{x - 2}" y="0" width="44" height="{BAND_TOP}" fill="url(#tint{i})"/>')
    for i in range(10):               # separators between lanes
        x = 14 + 45 * i - 0.5 if 0 < i < 9 else (12.5 if i == 0 else 419.5)
        op = 0.45 if 0 < i < 9 else 0.9
        body.append(f'<rect x="{f(x)}" y="0" width="1" height="394" fill="url(#vline)" opacity="{op}"/>')
    # faint measure lines, so the lanes do not look empty
    for y in (60, 135, 210, 285):
        body.append(f'<rect x="14" y="{y}" width="405" height="1" fill="#ffffff" '
                    f'opacity="{f(0.025 + y / 9000)}"/>')

    # judgement band
    body.append(f'<rect x="13" y="{BAND_TOP}" width="407" height="{BAND_BOT - BAND_TOP}" fill="url(#band)"/>')
    for i, x in enumerate(LANE_X):
        name, col = NOTES[i]
        body.append(rrect(x + 0.5, RECEPTOR_Y + 0.5, 39, 17, 5,
                          f'fill="{col}" fill-opacity="0.10" stroke="{col}" stroke-opacity="0.75" '
                          f'stroke-width="1"'))
    body.append(f'<g filter="url(#glow3)">'
                f'<rect x="12" y="{RECEPTOR_Y + 8}" width="409" height="2" fill="url(#bandline)"/>'
                f'<rect x="12" y="{BAND_TOP}" width="409" height="1" fill="{CYAN}" opacity="0.65"/>'
                f'<rect x="12" y="{BAND_BOT - 1}" width="409" height="1" fill="{CYAN}" opacity="0.65"/></g>')
    # key lamps under the band
    for i, x in enumerate(LANE_X):
        name, col = NOTES[i]
        body.append(rrect(x + 4, 386, 32, 3, 1.5, f'fill="{col}" opacity="0.55"'))
    body.append(f'<rect x="12" y="393" width="409" height="1" fill="{LINE}"/>')

    # right panel
    body.append('<rect x="424" y="0" width="216" height="480" fill="url(#panel)"/>')
    body.append('<rect x="424" y="0" width="1.5" height="480" fill="url(#pedge)"/>')
    body.append(logo(630, 30, 16, "end", f'fill="{SOFT}" stroke="{SOFT}" stroke-width="0.5" '
                                          f'opacity="0.7"'))
    body.append(f'<path d="M432,18 L440,18 L436,32 L428,32 Z" fill="{MAGENTA}" opacity="0.85"/>')
    body.append(f'<path d="M443,18 L446,18 L442,32 L439,32 Z" fill="{CYAN}" opacity="0.7"/>')
    for y in (40, 90, 140, 190, 240, 290):
        body.append(f'<rect x="430" y="{y}" width="204" height="1" fill="url(#rowline)"/>')

    # difficulty and level block (label picture at 470,310; level number at 511,336)
    body.append(rrect(432.5, 302.5, 201, 70, 8, f'fill="#0c0b1e" stroke="{LINE}" stroke-width="1"'))
    body.append(f'<rect x="440" y="310" width="3" height="55" rx="1.5" fill="url(#titleedge)" '
                f'filter="url(#glow2)"/>')
    body.append(text(506, 364, "Lv", 12, DIM, weight="bold", anchor="end"))

    # song title box: the title is centred on x 587 by its width at the select screen's size,
    # so a wide title starts as far left as x 457; the box runs from 448 past the window edge
    body.append(f'<path d="M448.5,480 L448.5,392 Q448.5,380.5 460,380.5 L640,380.5 L640,480 Z" '
                f'fill="url(#titlebox)" stroke="{LINE}" stroke-width="1"/>')
    body.append(f'<path d="M448.5,430 L448.5,392 Q448.5,380.5 460,380.5 L600,380.5" fill="none" '
                f'stroke="url(#titleedge)" stroke-width="1.5" opacity="0.8"/>')
    body.append(text(458, 397, "NOW PLAYING", 9, DIM, weight="bold", spacing=2))
    eq = Lcg(0x9A)
    bars = []
    for i in range(6):
        h = 6 + eq.range(0, 22)
        bars.append(rrect(598 + i * 6, 472 - h, 4, h, 1.5, f'fill="{VIOLET}" opacity="0.6"'))
    body.append("".join(bars))
    return svg_doc(640, 480, "\n".join(defs), "\n".join(body))


def note(col):
    w, h = 40, 18
    hi = mix(col, "#ffffff", 0.55)
    lo = mix(col, "#000000", 0.35)
    defs = [lin_grad("body", [(0, hi), (0.45, col), (1, lo)]),
            lin_grad("gloss", [(0, "#ffffff", 0.75), (1, "#ffffff", 0.05)]),
            lin_grad("rim", [(0, "#ffffff", 0.95), (1, mix(col, "#ffffff", 0.3), 0.9)])]
    body = [rrect(0.5, 0.5, w - 1, h - 1, 5.5, 'fill="url(#body)" stroke="url(#rim)" stroke-width="1"'),
            rrect(3.5, 2.5, w - 7, 6, 3, 'fill="url(#gloss)"'),
            rrect(6, h - 5, w - 12, 1.6, 0.8, f'fill="{mix(col, "#ffffff", 0.35)}" opacity="0.8"')]
    return svg_doc(w, h, "\n".join(defs), "\n".join(body))


def judgement(word, stops, outline, glow):
    w, h = 80, 22
    defs = [lin_grad("fill", stops, x1=0, y1=0.2, x2=0, y2=0.85),
            blur_filter("g", 1.6, extent="20%"),
            lin_grad("shine", [(0, "#ffffff", 0.0), (0.5, "#ffffff", 0.9), (1, "#ffffff", 0.0)], 0, 0, 1, 0)]
    fam = 'font-stretch="condensed"'
    size, sp = 16.5, 0.4
    body = [text(w / 2, 17, word, size, glow, weight="bold", anchor="middle", spacing=sp,
                 extra=f'{fam} stroke="{glow}" stroke-width="4" stroke-linejoin="round" '
                       f'filter="url(#g)" opacity="0.7"'),
            text(w / 2, 17, word, size, outline, weight="bold", anchor="middle", spacing=sp,
                 extra=f'{fam} stroke="{outline}" stroke-width="3" stroke-linejoin="round"'),
            text(w / 2, 17, word, size, "url(#fill)", weight="bold", anchor="middle", spacing=sp,
                 extra=fam),
            ]
    return svg_doc(w, h, "\n".join(defs), "\n".join(body))


def difficulty_label(word, col):
    w, h = 150, 24
    defs = [glow_filter("g", 2, 1.0, extent="30%"),
            lin_grad("tag", [(0, col, 0.32), (0.6, col, 0.10), (1, col, 0.0)], 0, 0, 1, 0),
            lin_grad("under", [(0, col), (0.7, col, 0.4), (1, col, 0.0)], 0, 0, 1, 0)]
    body = [f'<path d="M6,2 L{w - 6},2 L{w - 12},21 L0,21 Z" fill="url(#tag)"/>',
            f'<path d="M6,2 L12,2 L6,21 L0,21 Z" fill="{col}" filter="url(#g)"/>',
            f'<rect x="2" y="21" width="{w - 16}" height="1.5" fill="url(#under)"/>',
            text(20, 17.5, word, 16, col, weight="bold", spacing=3,
                 extra=f'stroke="{col}" stroke-width="0.4" filter="url(#g)"')]
    return svg_doc(w, h, "\n".join(defs), "\n".join(body))


def held_bar():
    w, h = 44, 24
    # the bar is drawn at lane x - 4, so its beam is centred at x 24 (the note's centre)
    defs = [lin_grad("fall", [(0, "#ffffff"), (0.15, "#ffffff", 0.8), (1, "#ffffff", 0.0)]),
            lin_grad("sides", [(0, "#ffffff", 0.0), (0.22, "#ffffff", 0.8), (0.5, "#ffffff"),
                               (0.78, "#ffffff", 0.8), (1, "#ffffff", 0.0)], 0, 0, 1, 0),
            '<mask id="m" maskUnits="userSpaceOnUse" x="0" y="0" width="44" height="24">'
            '<rect x="2" y="0" width="40" height="24" fill="url(#sides)"/></mask>',
            lin_grad("beam", [(0, "#ff3a2a"), (0.55, "#ff1a1a", 0.55), (1, "#ff1010", 0.0)]),
            lin_grad("core", [(0, "#fff0ec"), (0.5, "#ff9a8c", 0.6), (1, "#ff5050", 0.0)])]
    body = [f'<g mask="url(#m)">'
            f'<rect x="0" y="0" width="{w}" height="{h}" fill="url(#beam)"/>'
            f'<rect x="16" y="0" width="16" height="{h}" fill="url(#core)"/>'
            f'<rect x="0" y="0" width="{w}" height="2" fill="#ffd8d0"/></g>']
    return svg_doc(w, h, "\n".join(defs), "\n".join(body))


# ---------------------------------------------------------------- result

RESULT_ROWS = [("SCORE", "#ffffff", CYAN), ("MAX COMBO", "#d9c8ff", VIOLET),
               ("PERFECT", "#ffd84a", "#ffb020"), ("GOOD", CYAN, "#20c0a0"),
               ("MISS", "#ff5a6a", EXTREME)]


def result_screen():
    hdefs, hbody = header("RESULT", "今回の成績")
    # the game draws its numbers first and this picture over them: the number
    # fields must stay fully transparent
    holes = [(398, 186 + 51 * i, 205, 42) for i in range(5)]
    mask = ('<mask id="holes" maskUnits="userSpaceOnUse" x="0" y="0" width="640" height="480">'
            '<rect width="640" height="480" fill="#ffffff"/>'
            + "".join(f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="#000000"/>' for x, y, w, h in holes)
            + "</mask>")
    defs = [COMMON_FILTERS, hdefs, mask,
            lin_grad("bg", [(0, "#0c0a1e"), (0.6, "#0a0918"), (1, "#140b2c")], 0, 0, 1, 1),
            diagonal_hatch("hatch", 9, "#ffffff", 0.025),
            rad_grad("rankglow", 350, 130, 150, [(0, VIOLET, 0.45), (0.5, MAGENTA, 0.12), (1, MAGENTA, 0)]),
            lin_grad("plate", [(0, "#1a1640", 0.0), (0.35, "#17143a"), (1, "#100e26")], 0, 0, 1, 0),
            lin_grad("rankfill", [(0, "#171236"), (1, "#0b0a1a")]),
            lin_grad("rankedge", [(0, CYAN), (0.5, VIOLET), (1, MAGENTA)], 0, 0, 1, 1),
            lin_grad("footer", [(0, "#0a0918", 0.0), (0.35, "#07060f", 0.95), (1, "#05040b")]),
            lin_grad("footline", [(0, VIOLET, 0), (0.5, VIOLET, 0.7), (1, VIOLET, 0)], 0, 0, 1, 0)]
    body = ['<rect width="640" height="480" fill="url(#bg)"/>',
            '<rect width="640" height="480" fill="url(#hatch)"/>',
            '<rect width="640" height="480" fill="url(#rankglow)"/>',
            star_field(0x2E5017, 45, 0, 60, 640, 440, color="#b8a8ff", max_op=0.3),
            hbody]

    # rank frame (the rank letter is drawn at 300,80, 100x100)
    body.append(rrect(293, 73, 114, 108, 12, 'fill="url(#rankfill)"'))
    body.append(rrect(293, 73, 114, 108, 12, 'fill="none" stroke="url(#rankedge)" stroke-width="2" '
                                             'filter="url(#glow3)"'))
    body.append(rrect(298, 78, 104, 98, 8, 'fill="none" stroke="#ffffff" stroke-opacity="0.08"'))
    body.append(text(280, 122, "RANK", 18, "#ffffff", weight="bold", anchor="end", spacing=4,
                     extra='filter="url(#glow2)"'))
    body.append(f'<rect x="196" y="131" width="84" height="1.5" fill="{MAGENTA}" opacity="0.8"/>')
    body.append(text(280, 148, "ランク", 12, DIM, family=ROUND, anchor="end", spacing=2))

    # the five rows
    for i, (label, col, accent) in enumerate(RESULT_ROWS):
        y = 188 + 51 * i
        body.append(rrect(150, y - 5, 458, 47, 8, 'fill="url(#plate)"'))
        body.append(f'<rect x="240" y="{y + 41}" width="368" height="1" fill="{accent}" opacity="0.35"/>')
        body.append(rrect(397.5, y - 2.5, 206, 42, 5, f'fill="none" stroke="{accent}" stroke-opacity="0.8" '
                                                     f'stroke-width="1.5" filter="url(#glow2)"'))
        body.append(text(388, y + 25, label, 17, col, weight="bold", anchor="end", spacing=2.5,
                         extra='filter="url(#glow2)"'))

    # a miniature of the nine lanes on the left
    rnd = Lcg(0x4E07E5)
    mini = []
    mini.append(rrect(28.5, 183.5, 115, 247, 8, f'fill="#07060f" fill-opacity="0.6" stroke="{LINE}"'))
    for i, (name, col) in enumerate(NOTES):
        x = 34 + i * 12
        defs.append(lin_grad(f"mini{i}", [(0, col, 0.0), (1, col, 0.16)]))
        mini.append(f'<rect x="{x}" y="188" width="11" height="212" fill="url(#mini{i})"/>')
        y = 192 + rnd.range(0, 60)
        while y < 380:
            op = 0.3 + 0.7 * (y - 186) / 214
            mini.append(rrect(x + 0.5, y, 10, 5, 2, f'fill="{col}" opacity="{f(op)}"'))
            y += 50 + rnd.range(0, 80)
        mini.append(rrect(x + 2, 410, 7, 2, 1, f'fill="{col}" opacity="0.6"'))
    mini.append(f'<rect x="32" y="400" width="109" height="1.5" fill="{CYAN}" filter="url(#glow2)"/>')
    body.append(f'<g opacity="0.9">{"".join(mini)}</g>')

    body.append('<rect x="0" y="440" width="640" height="40" fill="url(#footer)"/>')
    body.append('<rect x="0" y="446" width="640" height="1" fill="url(#footline)"/>')
    body.append(key_hints(320, 452, [(("Enter",), "back to song select"), (("Esc",), "quit")]))
    return svg_doc(640, 480, "\n".join(defs),
                   f'<g mask="url(#holes)">' + "\n".join(body) + "</g>")


# ---------------------------------------------------------------- options

def options_screen():
    """Background of the options and calibration screens: the game writes the entries (from
    y 64 to 420, left column at x 44, values from x 200) and its messages (y 424) over it."""
    hdefs, hbody = header("OPTIONS", "controls · sound · window")
    defs = [COMMON_FILTERS, hdefs,
            lin_grad("bg", [(0, "#0c0a1e"), (0.6, "#0a0918"), (1, "#120b2a")], 0, 0, 1, 1),
            diagonal_hatch("hatch", 9, "#ffffff", 0.025),
            rad_grad("optglow", 320, 250, 300, [(0, VIOLET, 0.22), (0.7, VIOLET, 0.05), (1, VIOLET, 0)]),
            lin_grad("panelfill", [(0, "#1a1540", 0.78), (1, "#0c0b1e", 0.78)]),
            lin_grad("paneledge", [(0, CYAN), (0.5, VIOLET), (1, MAGENTA)], 0, 0, 1, 1),
            lin_grad("footer", [(0, "#0a0918", 0.0), (0.35, "#07060f", 0.95), (1, "#05040b")]),
            lin_grad("footline", [(0, VIOLET, 0), (0.5, VIOLET, 0.7), (1, VIOLET, 0)], 0, 0, 1, 0)]
    body = ['<rect width="640" height="480" fill="url(#bg)"/>',
            '<rect width="640" height="480" fill="url(#hatch)"/>',
            '<rect width="640" height="480" fill="url(#optglow)"/>',
            star_field(0x0F7105, 30, 0, 60, 640, 430, color="#b8a8ff", max_op=0.3)]
    body.append(hbody)
    body.append(rrect(16.5, 62.5, 607, 378, 10, 'fill="url(#panelfill)" stroke="url(#paneledge)" '
                                                'stroke-width="1.2" stroke-opacity="0.7"'))
    # rules above the lanes, and between the lanes, the sound, the window and the last entry
    for y in (81, 298, 346, 394):
        body.append(f'<rect x="30" y="{y}" width="580" height="1" fill="{VIOLET}" opacity="0.35"/>')
    body.append('<rect x="0" y="440" width="640" height="40" fill="url(#footer)"/>')
    body.append('<rect x="0" y="446" width="640" height="1" fill="url(#footline)"/>')
    body.append(key_hints(320, 452, [(("↑", "↓"), "choose"), (("←", "→", "Enter"), "change"),
                                     (("F1",), "back"), (("Esc",), "quit")]))
    return svg_doc(640, 480, "\n".join(defs), "\n".join(body))


def rank_letter(letter, stops, edge, glow):
    w = h = 100
    defs = [lin_grad("fill", stops),
            lin_grad("shine", [(0, "#ffffff", 0.85), (1, "#ffffff", 0.0)]),
            blur_filter("halo", 6, extent="30%")]
    base = dict(weight="bold", anchor="middle")
    body = [text(50, 84, letter, 92, glow, extra=f'stroke="{glow}" stroke-width="6" '
                                                f'stroke-linejoin="round" filter="url(#halo)" opacity="0.9"',
                 **base),
            text(50, 84, letter, 92, "#07050f", extra=f'stroke="{edge}" stroke-width="5" '
                                                      f'stroke-linejoin="round"', **base),
            text(50, 84, letter, 92, "url(#fill)", extra='stroke="#ffffff" stroke-width="1" '
                                                         'stroke-opacity="0.6"', **base)]
    return svg_doc(w, h, "\n".join(defs), "\n".join(body))


# ---------------------------------------------------------------- the desktop icon

def icon():
    """The game's icon for the desktop's menu: nine lanes on the dark violet of the screens, a
    note of each lane's colour falling towards a glowing judgement band. Plain shapes and
    gradients only, so every icon renderer draws it the same; rendered at 48 to 256 pixels."""
    size = 256
    defs = [lin_grad("iconbg", [(0, "#1a1442"), (0.55, "#0e0a26"), (1, "#2a0f45")], 0, 0, 1, 1),
            lin_grad("iconband", [(0, CYAN, 0), (0.2, CYAN, 0.95), (0.5, "#ffffff"), (0.8, MAGENTA, 0.95),
                                  (1, MAGENTA, 0)], 0, 0, 1, 0),
            lin_grad("iconrim", [(0, CYAN), (0.5, VIOLET), (1, MAGENTA)], 0, 0, 1, 1)]
    for i, (_, col) in enumerate(NOTES):
        defs.append(lin_grad(f"iconlane{i}", [(0, col, 0.0), (1, col, 0.28)]))
        defs.append(lin_grad(f"iconnote{i}", [(0, mix(col, "#ffffff", 0.55)), (0.5, col),
                                              (1, mix(col, "#000000", 0.3))]))
    body = [rrect(8, 8, 240, 240, 44, 'fill="url(#iconbg)" stroke="url(#iconrim)" stroke-width="6"')]
    lane_w, left = 22, 29
    # where each lane's note is, as far down as a chart might have them
    heights = [150, 70, 118, 40, 172, 96, 134, 56, 160]
    for i in range(9):
        x = left + i * lane_w
        body.append(f'<rect x="{x + 2}" y="30" width="{lane_w - 4}" height="170" rx="3" '
                    f'fill="url(#iconlane{i})"/>')
        body.append(rrect(x + 1, heights[i], lane_w - 2, 12, 4, f'fill="url(#iconnote{i})"'))
    body.append('<rect x="24" y="196" width="208" height="8" rx="4" fill="url(#iconband)"/>')
    body.append(f'<rect x="24" y="210" width="208" height="3" rx="1.5" fill="{VIOLET}" opacity="0.6"/>')
    return svg_doc(size, size, "\n".join(defs), "\n".join(body))


# ---------------------------------------------------------------- main

def pictures():
    yield "big/title2", title_screen()
    yield "big/select", select_screen()
    yield "big/play", play_screen()
    yield "big/result", result_screen()
    yield "big/options", options_screen()
    yield "icon/korundel", icon()
    yield "little/box", song_box()
    yield "little/selectbutton", select_marker()
    for name, col in NOTES:
        yield f"little/{name}", note(col)
    yield "little/perfect", judgement(
        "PERFECT", [(0, "#fffbe0"), (0.42, "#ffe04a"), (0.58, "#ffb21e"), (1, "#ff6f3a")],
        "#2b0c00", "#ff9a1e")
    yield "little/good", judgement(
        "GOOD", [(0, "#e8fffb"), (0.45, "#5ff0ff"), (0.6, "#2fdcc0"), (1, "#1fb870")],
        "#001a22", "#20d8e8")
    yield "little/basic", difficulty_label("BASIC", BASIC)
    yield "little/advanced", difficulty_label("ADVANCED", ADVANCED)
    yield "little/extreme", difficulty_label("EXTREME", EXTREME)
    yield "little/bar_red", held_bar()
    yield "little/s", rank_letter("S", [(0, "#fffbe0"), (0.45, "#ffd84a"), (1, "#ff8a1e")], "#5a2a00",
                                  "#ffb020")
    yield "little/a", rank_letter("A", [(0, "#ffe0ee"), (0.45, "#ff5a9a"), (1, "#e7283c")], "#4a0018",
                                  "#ff3e7a")
    yield "little/b", rank_letter("B", [(0, "#e6f6ff"), (0.45, "#5ab4ff"), (1, "#2f5dff")], "#001a4a",
                                  "#3d8cff")
    yield "little/c", rank_letter("C", [(0, "#f0fff4"), (0.45, "#a8c8b4"), (1, "#5e7a6c")], "#142018",
                                  "#7fa890")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "svg")
    for name, doc in pictures():
        path = os.path.join(out, name + ".svg")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="\n") as fh:
            fh.write(doc)


if __name__ == "__main__":
    main()
