#!/usr/bin/env python3
"""Plays one song in the game's real window the way autoplay plays it, for run_play_tests.sh.

It follows the game's frames live through the logs of the preloaded play_log.so, sends every key
with XTest, taps each lane key in the play frame in which autoplay taps it, reads the five numbers
of the result screen from the texts the game draws, and compares them with autoplay's.

A tap for frame n is sent once frame n - 1 has been presented, while the shim holds the game
there (the gate): the game reads the keys of frame n right after presenting frame n - 1, and
after a late frame it presents the next ones back to back to catch up, too fast for a key sent
from outside to find its frame. The game is held for well under a millisecond a tap.

  play_driver.py --frame-log F --text-log T --gate G --window ID --autoplay JSON
                 --song-index N --difficulty basic|advanced|extreme --title TEXT --level N
                 [--away-at PLAY_FRAME --away-window ID --away-seconds S --shots DIR] [--slow K]
                 [--lane-key LANE KEYSYM SCANCODE]... [--perfect-shot LANE PNG]
  play_driver.py ... --rebind LANE KEYSYM SCANCODE

--lane-key plays a lane with another key than its default. --perfect-shot looks at the frames
after the first tap of LANE, each held by the gate, until one shows the PERFECT mark (PNG, the
game's picture) over the lane, and fails if none does before the mark's half second is over.
--rebind binds the lane to that key on the options screen (F1 from the title), goes back to the
title and ends the game with Esc, playing nothing.

With --away-at the focus goes to the window --away-window once play frame PLAY_FRAME has been
shown, for S seconds, while the mouse keeps moving over the game window: the game must present
no frame meanwhile, and two screenshots of its window half a second apart must be the same.

Lines starting with "#" tell what happened; a failure ends with "FAIL: reason" and exit code 1.
"""
import argparse
import ctypes
import json
import mmap
import os
import select
import subprocess
import sys
import time

HOLD_NS = 30_000_000          # how long each key stays down
AWAY_GRACE_NS = 300_000_000   # the game may finish the frame it was in when the focus went
STALL_SECONDS = 5             # a playing game that presents nothing for this long has stopped
FOCUS_GAINED, FOCUS_LOST = 12, 13  # SDL_WindowEventID

# SDL scancodes and X keysym names of the keys used.
LANE_KEYS = [("s", 22), ("d", 7), ("f", 9), ("g", 10), ("space", 44), ("h", 11), ("j", 13),
             ("k", 14), ("l", 15)]
RETURN, RIGHT, DOWN, F1, ESCAPE = ("Return", 40), ("Right", 79), ("Down", 81), ("F1", 58), ("Escape", 41)
MARK_X, MARK_Y = 41, 309      # lane L's judgement mark has its top-left at (MARK_X * L - 31, MARK_Y)
MARK_SECONDS = 0.5
DIFFICULTY_STEPS = {"basic": 0, "advanced": 1, "extreme": 2}  # Right presses from Basic
RESULT_ROWS = ["score", "max_combo", "perfect", "good", "miss"]
RESULT_X, RESULT_Y, RESULT_STEP = 407, 192, 51


class Failure(Exception):
    pass


def length_tolerance(frames):
    """How far the play's length in frames may be from autoplay's. The play ends in the frame in
    which the song's sound has stopped, on the clock: a few frames from where autoplay, counting
    frames, ends it (decoders differ by a few ms at a song's start and end, and on a busy machine
    the frame pacer loses a frame now and then). A song that ends 3 % early is out by seconds."""
    return frames // 100 + 5


def now_ns():
    return time.monotonic_ns()  # CLOCK_MONOTONIC, as the shim's times


class XTest:
    """Keys and pointer moves through the XTest extension, as a keyboard and mouse would send."""

    def __init__(self):
        try:
            x11 = ctypes.CDLL("libX11.so.6")
            xtst = ctypes.CDLL("libXtst.so.6")
        except OSError as e:
            raise Failure(f"no Xlib or XTest library: {e}")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                              ctypes.c_int, ctypes.c_ulong]
        self.x11, self.xtst = x11, xtst
        self.display = x11.XOpenDisplay(None)
        if not self.display:
            raise Failure("cannot open the X display")
        self.codes = {}
        self.down = set()

    def key(self, name, down):
        if name not in self.codes:
            code = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name.encode()))
            if not code:
                raise Failure(f"no key code for {name}")
            self.codes[name] = code
        self.xtst.XTestFakeKeyEvent(self.display, self.codes[name], 1 if down else 0, 0)
        # Once the server has answered, it has handled the key and sent it on to the game.
        self.x11.XSync(self.display, 0)
        (self.down.add if down else self.down.discard)(name)

    def release_all(self):
        for name in list(self.down):
            self.key(name, False)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x11.XFlush(self.display)

    def grab(self, window, left, top, width, height):
        """Pixels of the window now, as rows of (r, g, b); None where the server gives none."""
        get = self.x11.XGetImage
        get.restype = ctypes.POINTER(XImage)
        get.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                        ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        image = get(self.display, window, left, top, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return None
        im = image.contents
        try:
            if im.bits_per_pixel != 32:
                return None
            data = ctypes.string_at(im.data, im.bytes_per_line * height)
            # 32-bit pixels in the server's (little-endian) order: blue, green, red, unused.
            return [[(data[y * im.bytes_per_line + 4 * x + 2], data[y * im.bytes_per_line + 4 * x + 1],
                      data[y * im.bytes_per_line + 4 * x]) for x in range(width)] for y in range(height)]
        finally:
            self.x11.XFree(im.data)
            self.x11.XFree(image)


class XImage(ctypes.Structure):
    """The start of Xlib's XImage, up to the fields read here."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


def run(command):
    """Output of a short X client; nothing talking to the X server may hang the driver."""
    try:
        return subprocess.run(command, capture_output=True, text=True, timeout=10).stdout.strip()
    except subprocess.TimeoutExpired:
        return ""


def focus(window):
    for _ in range(40):
        run(["xdotool", "windowfocus", str(window)])
        if run(["xdotool", "getwindowfocus"]) == str(window):
            return
        time.sleep(0.05)
    raise Failure(f"could not give window {window} the focus")


def window_origin(window):
    geometry = dict(line.split("=", 1) for line in
                    run(["xdotool", "getwindowgeometry", "--shell", str(window)]).splitlines() if "=" in line)
    try:
        return int(geometry["X"]), int(geometry["Y"])
    except (KeyError, ValueError):
        raise Failure(f"no geometry for window {window}")


class Gate:
    """The frame after whose present the shim holds the game until the gate moves on."""
    OPEN = 2**63 - 1

    def __init__(self, path):
        with open(path, "r+b") as f:
            self.map = mmap.mmap(f.fileno(), 8)
        self.frame = ctypes.c_int64.from_buffer(self.map)

    def hold_after(self, frame):
        self.frame.value = frame  # one aligned 8-byte store, as the shim reads it


class Game:
    """What the game has done so far, as its logs tell, followed as they grow."""

    def __init__(self, frame_log, text_log):
        self.frame_file = open(frame_log, "rb")
        self.text_file = open(text_log, "rb")
        self.pending = {self.frame_file: b"", self.text_file: b""}
        self.presented = {}   # frame -> ns at which it was presented
        self.last = 0         # the newest frame presented
        self.drawn_once = 0   # the first frame that drew anything
        self.keys = []        # (frame, ns, "down"/"up", scancode), in the order taken
        self.window_events = []  # (frame, event id)
        self.mouse_frames = []   # frames that took a mouse motion
        self.texts = []       # (frame, x, y, text)
        self.result = {}      # row name -> (frame, text) of the result screen after the play
        self.holds = []       # ns the game was held by the gate, or None when held in vain
        self.play_start = 0   # the play's first frame, once known
        libc = ctypes.CDLL(None, use_errno=True)
        self.notify = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        in_modify = 0x2
        if self.notify < 0 or libc.inotify_add_watch(self.notify, frame_log.encode(), in_modify) < 0:
            raise Failure("inotify is not available to follow the frame log")

    def _lines(self, f):
        data = self.pending[f] + f.read()
        *lines, self.pending[f] = data.split(b"\n")
        return [line.decode("utf-8", "replace").split(" ", 4) for line in lines]

    def update(self):
        for part in self._lines(self.frame_file):
            kind, frame = part[0], int(part[1])
            if kind == "P":
                self.presented[frame] = int(part[2])
                self.last = max(self.last, frame)
                if not self.drawn_once and int(part[3]) > 0:
                    self.drawn_once = frame
            elif kind == "K":
                self.keys.append((frame, int(part[2]), part[3], int(part[4])))
            elif kind == "W":
                self.window_events.append((frame, int(part[3])))
            elif kind == "M":
                self.mouse_frames.append(frame)
            elif kind == "G":
                self.holds.append(None if part[2] == "timeout" else int(part[2]))
        for part in self._lines(self.text_file):
            if part[0] != "T" or len(part) != 5:
                continue
            frame, x, y, text = int(part[1]), int(part[2]), int(part[3]), part[4]
            self.texts.append((frame, x, y, text))
            row, rest = divmod(y - RESULT_Y, RESULT_STEP)
            if self.play_start and frame > self.play_start and x == RESULT_X and rest == 0 and 0 <= row < 5:
                self.result.setdefault(RESULT_ROWS[row], (frame, text))

    def wait(self, until_ns):
        """Sleeps until until_ns or until the game logs something, then reads the logs."""
        timeout = max(0, until_ns - now_ns()) / 1e9
        ready, _, _ = select.select([self.notify], [], [], min(timeout, 0.05))
        if ready:
            try:
                os.read(self.notify, 65536)
            except BlockingIOError:
                pass
        self.update()

    def wait_for(self, what, condition, seconds):
        deadline = now_ns() + int(seconds * 1e9)
        self.update()
        while not condition():
            if now_ns() > deadline:
                raise Failure(f"{what} within {seconds:g} s (last frame presented: {self.last})")
            self.wait(deadline)

    def presented_after(self, ns):
        """The newest frame presented by the time ns."""
        return max([0] + [f for f, at in self.presented.items() if at <= ns])

    def taken_in(self, scancode, after_ns):
        """The frame that took the first press of scancode sent after after_ns, or None."""
        for frame, ns, state, code in self.keys:
            if state == "down" and code == scancode and ns >= after_ns:
                return frame
        return None


def tap(x, game, key, seconds):
    """A menu key: pressed, held a moment, and the frame that took it."""
    name, scancode = key
    sent = now_ns()
    x.key(name, True)
    time.sleep(HOLD_NS / 1e9)
    x.key(name, False)
    game.wait_for(f"the game took no {name}", lambda: game.taken_in(scancode, sent), seconds)
    frame = game.taken_in(scancode, sent)
    # A few frames for the screen to take it in before the next key.
    game.wait_for(f"no frames after {name}", lambda: game.last >= frame + 5, seconds)
    return frame


def screenshot(window, path):
    run(["import", "-window", str(window), f"ppm:{path}"])
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        raise Failure(f"no screenshot of window {window}")


def differing_pixels(a, b):
    """Pixels that differ between two screenshots of the 640x480 window (binary PPM files)."""
    size = 640 * 480 * 3
    if len(a) != len(b) or len(a) < size:
        return "all"
    a, b = a[-size:], b[-size:]
    return sum(a[i:i + 3] != b[i:i + 3] for i in range(0, size, 3))


def absence(args, x, game, gate, report):
    """The focus goes elsewhere for a while, and the mouse wanders over the game window.
    Returns what went wrong, if anything."""
    gx, gy = window_origin(args.window)
    held = gate.frame.value
    gate.hold_after(Gate.OPEN)  # a game woken while away must not be held up for a tap
    game.update()
    shown_then = game.last
    left = now_ns()
    focus(args.away_window)
    spots = [(60, 60), (580, 60), (320, 240), (60, 420), (580, 420), (320, 100), (200, 300)]
    shots = {2.5: os.path.join(args.shots, "away-1.ppm"), 3.0: os.path.join(args.shots, "away-2.ppm")}
    taken = {}
    move = 0
    end = left + int(args.away_seconds * 1e9)
    while now_ns() < end:
        elapsed = (now_ns() - left) / 1e9
        for at, path in shots.items():
            if at not in taken and elapsed >= at:
                taken[at] = screenshot(args.window, path)
        # Over the window, then once in a while off it and back in.
        if move % 4 == 3:
            x.move(gx + 700, gy - 40)
        else:
            sx, sy = spots[move % len(spots)]
            x.move(gx + sx, gy + sy)
        move += 1
        time.sleep(0.2)
    back = now_ns()
    game.update()
    stood_at = game.presented_after(left + AWAY_GRACE_NS)
    while_away = sorted(f for f, ns in game.presented.items() if ns > left + AWAY_GRACE_NS)
    last_away = game.last
    focus(args.window)
    lost = [f for f, event in game.window_events if event == FOCUS_LOST and f > shown_then]
    report(f"away for {(back - left) / 1e9:.1f} s from play frame {stood_at - game.play_start + 1} "
           f"(focus lost taken in play frame {lost[0] - game.play_start + 1 if lost else 'none'}), {move} mouse moves over the "
           f"window; it took {len([f for f in game.mouse_frames if f > stood_at])} mouse motions and "
           f"presented {len(while_away)} frames meanwhile")
    problems = []
    if while_away:
        problems.append(f"the game presented {len(while_away)} frames while its window had no focus "
                        f"(play frames {while_away[0] - game.play_start + 1} to "
                        f"{while_away[-1] - game.play_start + 1}), with only the mouse moving over it")
    differ = differing_pixels(taken[2.5], taken[3.0])
    if differ:
        problems.append(f"two screenshots of the game window half a second apart while away differ "
                        f"in {differ} pixels")
    game.wait_for("no frame after the focus came back", lambda: game.last > last_away, 5 * args.slow)
    gate.hold_after(held)
    first = game.presented[last_away + 1]
    caught_up = len([f for f, ns in game.presented.items() if first <= ns < first + 250_000_000])
    gained = [f for f, event in game.window_events if event == FOCUS_GAINED and f > shown_then]
    report(f"back: focus gained taken in play frame {gained[-1] - game.play_start + 1 if gained else 'none'}; "
           f"frames presented in the first 250 ms after the return: {caught_up}")
    return problems


def png_pixels(path):
    """The picture's width, height and RGBA bytes, through ImageMagick."""
    size = run(["identify", "-format", "%w %h", path]).split()
    try:
        data = subprocess.run(["convert", path, "rgba:-"], capture_output=True, timeout=10).stdout
        width, height = int(size[0]), int(size[1])
    except (subprocess.TimeoutExpired, IndexError, ValueError):
        raise Failure(f"cannot read {path}")
    if len(data) != width * height * 4:
        raise Failure(f"cannot read {path}")
    return width, height, data


def shows_picture(pixels, picture):
    """Whether nine in ten of the picture's opaque pixels are the pixels grabbed."""
    width, height, data = picture
    opaque = matching = 0
    for y in range(height):
        for x in range(width):
            r, g, b, a = data[4 * (y * width + x):4 * (y * width + x) + 4]
            if a != 255:
                continue
            opaque += 1
            sr, sg, sb = pixels[y][x]
            matching += abs(sr - r) <= 8 and abs(sg - g) <= 8 and abs(sb - b) <= 8
    return opaque > 0 and matching * 10 >= opaque * 9


def perfect_shot(args, x, game, gate, tap_frame, sent_ns, report):
    """The frames after the tap of tap_frame, held one by one, until one shows the PERFECT mark."""
    lane, mark = int(args.perfect_shot[0]), png_pixels(args.perfect_shot[1])
    left = MARK_X * lane - 31
    looked = 0
    for frame in range(tap_frame + 1, tap_frame + 31):
        if (now_ns() - sent_ns) / 1e9 > MARK_SECONDS * 0.9:
            break
        gate.hold_after(frame)
        game.wait_for(f"frame {frame} never came", lambda: game.last >= frame, 5 * args.slow)
        pixels = x.grab(args.window, left, MARK_Y, mark[0], mark[1])
        if pixels is None:
            return [f"no picture of window {args.window}"]
        looked += 1
        if shows_picture(pixels, mark):
            report(f"the PERFECT mark shows over lane {lane} in the frame {frame - tap_frame} after the tap")
            return []
    return [f"none of the {looked} frames after the tap of lane {lane} shows its PERFECT mark"]


def rebind(args, x, game, report):
    """The options screen from the title: lane --rebind gets its key; back to the title; Esc."""
    lane, name, scancode = int(args.rebind[0]), args.rebind[1], int(args.rebind[2])
    game.wait_for("nothing drawn", lambda: game.drawn_once, 30 * args.slow)
    tap(x, game, F1, 5 * args.slow)
    for _ in range(lane - 1):
        tap(x, game, DOWN, 5 * args.slow)
    tap(x, game, RETURN, 5 * args.slow)
    tap(x, game, (name, scancode), 5 * args.slow)
    tap(x, game, F1, 5 * args.slow)
    x.key(ESCAPE[0], True)
    time.sleep(HOLD_NS / 1e9)
    x.key(ESCAPE[0], False)
    report(f"lane {lane} bound to {name} on the options screen; Esc sent from the title")


def play(args, x, game, gate, report):
    lane_keys = list(LANE_KEYS)
    for lane, name, scancode in args.lane_key or []:
        lane_keys[int(lane) - 1] = (name, int(scancode))
    with open(args.autoplay) as f:
        expected = json.load(f)
    last_play_frame = expected["frames"]
    # Autoplay taps each note's lane 94 frames after it spawned: in its PERFECT window's middle.
    presses = sorted((n["spawned_at"] + 94, n["lane"]) for n in expected["notes"]
                     if n["spawned_at"] is not None and n["spawned_at"] + 94 <= last_play_frame)
    if not presses:
        raise Failure("autoplay presses no key: nothing to play")
    if args.away_at is not None:
        near = [p for p, _ in presses if args.away_at - 8 <= p <= args.away_at + 80]
        falling = [n for n in expected["notes"] if n["spawned_at"] is not None
                   and n["spawned_at"] <= args.away_at < n["spawned_at"] + 94]
        if near or not falling:
            raise Failure(f"play frame {args.away_at} is no moment to go away: taps at {near}, "
                          f"{len(falling)} notes falling")

    # The title, song select, the song and its difficulty, and Enter: the play's first frame
    # is the one after the frame that took Enter.
    game.wait_for("nothing drawn", lambda: game.drawn_once, 30 * args.slow)
    title_enter = tap(x, game, RETURN, 5 * args.slow)
    # The title keeps an Enter until the song titles are fitted in the background, so song select
    # (the first screen with a text on it) may come some frames later on a busy machine.
    game.wait_for("no song select after Enter on the title",
                  lambda: any(f >= title_enter for f, _, _, _ in game.texts), 30 * args.slow)
    select_frame = min(f for f, _, _, _ in game.texts if f >= title_enter)
    game.wait_for("no frames after song select showed", lambda: game.last >= select_frame + 5, 5 * args.slow)
    for _ in range(args.song_index):
        tap(x, game, DOWN, 5 * args.slow)
    for _ in range(DIFFICULTY_STEPS[args.difficulty]):
        tap(x, game, RIGHT, 5 * args.slow)
    enter = tap(x, game, RETURN, 5 * args.slow)
    # The play's first frame is the one after the frame that took Enter. The log names the frame
    # whose events held the key, and a key that came in while that frame was under way is taken
    # by the next: the play begins where its level is first drawn, at most a frame later.
    level_at = ((505, 343), (511, 336))
    game.wait_for("no play after Enter on song select",
                  lambda: any(f > enter and (tx, ty) in level_at for f, tx, ty, _ in game.texts), 5 * args.slow)
    game.play_start = min(f for f, tx, ty, _ in game.texts if f > enter and (tx, ty) in level_at)
    if game.play_start > enter + 2:
        raise Failure(f"Enter taken in frame {enter}, the play began in frame {game.play_start}")
    shown = [t for f, _, _, t in game.texts if f == game.play_start]
    level = [t for f, tx, ty, t in game.texts if f == game.play_start and (tx, ty) in level_at]
    if args.title not in shown or level != [str(args.level)]:
        raise Failure(f"the play shows {shown} and level {level}, not '{args.title}' at level {args.level}")

    # Each tap is sent once the frame before its own has been presented, the game held there.
    def hold_for(i):
        gate.hold_after(game.play_start + presses[i][0] - 2 if i < len(presses) else Gate.OPEN)

    sent = []          # (play frame, lane, ns sent)
    down_until = {}    # lane -> ns at which its key goes up
    switches = sorted(args.fullscreen_at or [])  # play frames after which F11 goes down
    f11_up = None
    missed = []
    away_done = args.away_at is None
    problems = []
    result = None
    deadline = now_ns() + int((last_play_frame / 60 + 20 + (args.away_seconds or 0)) * args.slow * 1e9)
    i = 0
    hold_for(i)
    shot_due = args.perfect_shot is not None
    while result is None:
        now = now_ns()
        for lane, until in list(down_until.items()):
            if now >= until:
                x.key(lane_keys[lane - 1][0], False)
                del down_until[lane]
        if f11_up is not None and now >= f11_up:
            x.key("F11", False)
            f11_up = None
        if switches and f11_up is None and game.last >= game.play_start + switches[0] - 1:
            x.key("F11", True)
            f11_up = now_ns() + HOLD_NS
            switches.pop(0)
        while i < len(presses):
            frame, lane = presses[i]
            g = game.play_start + frame - 1
            if game.last >= g:
                missed.append(frame)  # its frame has gone by: too late to send
                i += 1
                hold_for(i)
                continue
            if game.last < g - 1:
                break
            if lane in down_until:
                x.key(lane_keys[lane - 1][0], False)
            x.key(lane_keys[lane - 1][0], True)
            sent.append((frame, lane, now_ns()))
            down_until[lane] = now_ns() + HOLD_NS
            i += 1
            hold_for(i)
            if shot_due and lane == int(args.perfect_shot[0]):
                shot_due = False
                game.wait_for(f"play frame {frame} never came", lambda: game.last >= g, 5 * args.slow)
                problems += perfect_shot(args, x, game, gate, g, sent[-1][2], report)
                hold_for(i)
        if not away_done and game.last >= game.play_start + args.away_at - 1 and not down_until:
            away_done = True
            problems += absence(args, x, game, gate, report)
        if len(game.result) == 5:
            result = game.result
            break
        if now_ns() > deadline or now_ns() > game.presented[game.last] + STALL_SECONDS * args.slow * 1e9:
            raise Failure(f"no result screen by play frame {game.last - game.play_start + 1} "
                          f"(autoplay ends at {last_play_frame}), the last presented "
                          f"{(now_ns() - game.presented[game.last]) / 1e9:.1f} s ago")
        game.wait(min([deadline] + list(down_until.values()) + ([f11_up] if f11_up else [])))
    gate.hold_after(Gate.OPEN)
    x.release_all()

    # In which frame the game took each tap sent before the result came.
    game.update()
    result_frame = min(f for f, _ in result.values())
    off = {}
    for frame, lane, ns in sent:
        taken = game.taken_in(lane_keys[lane - 1][1], ns)
        g = game.play_start + frame - 1
        if g >= result_frame:
            continue
        key = "never" if taken is None else min(abs(taken - g), 2)
        off[key] = off.get(key, 0) + 1
    played = result_frame - game.play_start
    report(f"{len(sent)} taps sent, taken in their own frame: {off.get(0, 0)}, one frame off: "
           f"{off.get(1, 0)}, further off: {off.get(2, 0)}, never: {off.get('never', 0)}; "
           f"too late to send: {len(missed)}")
    waits = [ns for ns in game.holds if ns is not None]
    report(f"the game was held {len(game.holds)} times between frames for a tap, longest "
           f"{max(waits, default=0) / 1e6:.1f} ms, in vain {game.holds.count(None)} times")
    got = {k: int(t) if t.lstrip("-").isdigit() else t for k, (_, t) in result.items()}
    want = {k: expected[k] for k in RESULT_ROWS}
    report(f"the play lasted {played} frames (autoplay: {last_play_frame}); result "
           + " ".join(f"{k} {got[k]}" for k in RESULT_ROWS))
    if got != want:
        # Taps off by a frame still hit the middle of the PERFECT window; further off they don't.
        timing = ""
        if missed:
            timing += f"; {len(missed)} taps came due while the driver could not send them"
        if off.get(2) or off.get("never"):
            timing += (f"; {off.get(2, 0) + off.get('never', 0)} taps were taken two or more frames "
                       f"from their own, or never (a machine too busy to time them?)")
        problems.append("the result screen reads " + ", ".join(f"{k} {got[k]}" for k in RESULT_ROWS)
                        + "; autoplay scores " + ", ".join(f"{k} {want[k]}" for k in RESULT_ROWS) + timing)
    if args.fullscreen_at:
        # SDL_WINDOWEVENT_SIZE_CHANGED: the window took its new size.
        resized = sum(1 for f, event in game.window_events
                      if event == 6 and game.play_start + args.fullscreen_at[0] - 1 <= f < result_frame)
        report(f"F11 pressed {len(args.fullscreen_at)} times; the window took {resized} new sizes")
        if resized < len(args.fullscreen_at):
            problems.append(f"the window took {resized} new sizes for {len(args.fullscreen_at)} F11 presses")
    if args.check_length and abs(played - last_play_frame) > length_tolerance(last_play_frame):
        problems.append(f"the play lasted {played} frames, autoplay's {last_play_frame} at the song's "
                        f"real length: its sound ended {abs(played - last_play_frame) / 60:.2f} s "
                        f"{'early' if played < last_play_frame else 'late'}")
    if problems:
        raise Failure("; and ".join(problems))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--frame-log", required=True)
    parser.add_argument("--text-log", required=True)
    parser.add_argument("--gate", required=True)
    parser.add_argument("--window", type=int, required=True)
    parser.add_argument("--autoplay", required=True)
    parser.add_argument("--song-index", type=int, default=0)
    parser.add_argument("--difficulty", choices=DIFFICULTY_STEPS, default="extreme")
    parser.add_argument("--title", required=True)
    parser.add_argument("--level", type=int, required=True)
    parser.add_argument("--away-at", type=int)
    parser.add_argument("--away-window", type=int)
    parser.add_argument("--away-seconds", type=float)
    parser.add_argument("--fullscreen-at", type=int, nargs="*",
                        help="play frames after which F11 is pressed")
    parser.add_argument("--no-length-check", dest="check_length", action="store_false",
                        help="the play's length in frames needn't be autoplay's")
    parser.add_argument("--shots", default=".")
    parser.add_argument("--lane-key", nargs=3, action="append", metavar=("LANE", "KEYSYM", "SCANCODE"))
    parser.add_argument("--perfect-shot", nargs=2, metavar=("LANE", "PNG"))
    parser.add_argument("--rebind", nargs=3, metavar=("LANE", "KEYSYM", "SCANCODE"))
    parser.add_argument("--slow", type=float, default=1)
    args = parser.parse_args()
    if args.away_at is not None and (args.away_window is None or args.away_seconds is None):
        parser.error("--away-at needs --away-window and --away-seconds")

    def report(text):
        print("# " + text, flush=True)

    x = gate = None
    try:
        gate = Gate(args.gate)
        x = XTest()
        game = Game(args.frame_log, args.text_log)
        if args.rebind:
            rebind(args, x, game, report)
        else:
            play(args, x, game, gate, report)
    except Failure as e:
        print(f"FAIL: {e}", flush=True)
        return 1
    finally:
        if gate:
            gate.hold_after(Gate.OPEN)
        if x:
            x.release_all()
    return 0


if __name__ == "__main__":
    sys.exit(main())
