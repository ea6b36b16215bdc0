#!/usr/bin/env python3
"""KalotTester end to end: the program in a real window on a private Xvfb display, driven with
xdotool. Every frame taken from the window is compared with the same state rendered headless by
the program itself (--screenshot, with hidden --click/--hold to reach the state).

The places of the controls come from the tester's text form (tester/Unit1.dfm).

Usage: tester_e2e.py --app PATH/KalotTester [--form PATH/Unit1.dfm] [--keep DIR]
"""
import argparse
import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

WAIT = 5.0  # seconds any single expected change may take
# From the form, by load_layout: the client area's size, the dome buttons' places by name, the
# buttons by the labels the test presses, and the display field's place.
WIDTH = HEIGHT = None
BOUNDS, KEYS, DISPLAY_FIELD = {}, {}, None
REST = (131, 100)  # a spot on the bare panel, away from every control
FACE = (192, 192, 192)
INFO_BK = (255, 255, 225)
DEFAULT_FORM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tester", "Unit1.dfm")


class Failure(Exception):
    pass


def text_form_string(value):
    """The text of a string value of a text form: 'quoted' pieces ('' for a quote) and #nn characters."""
    pieces = re.findall(r"'((?:[^']|'')*)'|#(\d+)", value)
    return "".join(quoted.replace("''", "'") if not code else chr(int(code)) for quoted, code in pieces)


def read_form(path):
    """The objects of a text form, in order: name -> class, parent and the properties the test uses
    (Left, Top, Width, Height, ClientWidth, ClientHeight as numbers, Caption and Hint as text)."""
    objects, stack, skip_to = {}, [], None
    with open(path, encoding="utf-8") as f:
        for line in f:
            text = line.strip()
            if skip_to:  # inside a value that spans lines
                if text.endswith(skip_to):
                    skip_to = None
                continue
            header = re.match(r"(?:object|inherited|inline) (\w+): (\w+)", text)
            if header:
                name = header.group(1)
                objects[name] = {"class": header.group(2), "parent": stack[-1] if stack else None}
                stack.append(name)
            elif text == "end":
                stack.pop()
            elif " = " in text and stack:
                key, value = text.split(" = ", 1)
                closing = {"{": "}", "(": ")", "<": ">"}.get(value[:1])
                if closing and not value.endswith(closing):
                    skip_to = closing
                elif value.endswith("+"):
                    raise Failure("%s: %s: a string continued over lines is not read here" % (path, key))
                elif key in ("Left", "Top", "Width", "Height", "ClientWidth", "ClientHeight"):
                    objects[stack[-1]][key] = int(value)
                elif key in ("Caption", "Hint"):
                    objects[stack[-1]][key] = text_form_string(value)
    return objects


def client_bounds(objects, name):
    """(left, top, width, height) of a control in the client area of the form: its place plus the
    places of its parents below the form."""
    o = objects[name]
    left, top = o["Left"], o["Top"]
    parent = o["parent"]
    while objects[parent]["parent"] is not None:
        left += objects[parent]["Left"]
        top += objects[parent]["Top"]
        parent = objects[parent]["parent"]
    return left, top, o["Width"], o["Height"]


def load_layout(path):
    """Sets the size of the client area, the places of the dome buttons and of the display field,
    and the labels the test presses (a key's caption, a colour button's hint), from the form."""
    global WIDTH, HEIGHT, KEYS, BOUNDS, DISPLAY_FIELD
    objects = read_form(path)
    root = next(name for name, o in objects.items() if o["parent"] is None)
    WIDTH, HEIGHT = objects[root]["ClientWidth"], objects[root]["ClientHeight"]
    domes = [name for name, o in objects.items() if o["class"] == "TKalotButton"]
    BOUNDS = {name: client_bounds(objects, name) for name in domes}
    KEYS = {}
    for name in domes:
        label = objects[name].get("Caption") or objects[name].get("Hint")
        if label:
            KEYS[label] = name
    edits = [name for name, o in objects.items() if o["class"] == "TEdit"]
    if len(edits) != 1:
        raise Failure("%s: expected one display field, found %d" % (path, len(edits)))
    DISPLAY_FIELD = client_bounds(objects, edits[0])
    for name, (left, top, w, h) in BOUNDS.items():
        if left <= REST[0] < left + w and top <= REST[1] < top + h:
            raise Failure("the resting spot %s lies on %s" % (REST, name))


def die_with_parent():
    """Children get SIGTERM if this script dies, however it dies."""
    try:
        ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except OSError:
        pass


def run(args, env=None, timeout=20, data=None):
    r = subprocess.run(args, env=env, input=data, capture_output=True, timeout=timeout)
    if r.returncode != 0:
        raise Failure("%s failed (%d): %s" % (" ".join(args), r.returncode, r.stderr.decode(errors="replace").strip()))
    return r.stdout


class Frame:
    def __init__(self, rgb, width, height):
        if len(rgb) != width * height * 3:
            raise Failure("expected %dx%d pixels, got %d bytes" % (width, height, len(rgb)))
        self.rgb, self.width, self.height = rgb, width, height

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def differences(self, other, rect=None):
        left, top, w, h = rect or (0, 0, self.width, self.height)
        return sum(1 for y in range(top, top + h) for x in range(left, left + w) if self.pixel(x, y) != other.pixel(x, y))

    def count(self, colour, rect):
        left, top, w, h = rect
        return sum(1 for y in range(top, top + h) for x in range(left, left + w) if self.pixel(x, y) == colour)


class Harness:
    def __init__(self, app, keep):
        self.app, self.keep = app, keep
        self.xvfb = self.proc = None
        self.env = None
        self.window = None
        self.shots = 0
        self.headless_cache = {}

    # ---- set-up and tear-down ----
    def start_display(self):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "640x480x24",
                                      "-nolisten", "tcp"], pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 10
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_fd], [], [], left)[0]:
                raise Failure("Xvfb did not report a display within 10 s")
            chunk = os.read(read_fd, 16)
            if not chunk:
                raise Failure("Xvfb ended before it reported a display")
            number += chunk
        os.close(read_fd)
        self.env = dict(os.environ, DISPLAY=":" + number.decode().strip())

    def start_app(self):
        self.proc = subprocess.Popen([self.app], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                     preexec_fn=die_with_parent)
        ids = run(["xdotool", "search", "--sync", "--name", "^KalotTester$"], self.env, timeout=10).split()
        if not ids:
            raise Failure("no KalotTester window")
        self.window = ids[0].decode()

    def stop(self):
        # The display first: the program ends with it.
        for p in (self.xvfb, self.proc):
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()

    # ---- frames ----
    def window_frame(self):
        xwd = run(["xwd", "-id", self.window, "-silent"], self.env)
        frame = Frame(run(["convert", "xwd:-", "-depth", "8", "rgb:-"], data=xwd), WIDTH, HEIGHT)
        if self.keep:
            self.shots += 1
            run(["convert", "-size", "%dx%d" % (WIDTH, HEIGHT), "-depth", "8", "rgb:-",
                 os.path.join(self.keep, "window-%03d.png" % self.shots)], data=frame.rgb)
        return frame

    def root_frame(self):
        xwd = run(["xwd", "-root", "-silent"], self.env)
        return Frame(run(["convert", "xwd:-", "-depth", "8", "rgb:-"], data=xwd), 640, 480)

    def headless(self, clicks=(), hold=None):
        key = (tuple(clicks), hold)
        if key not in self.headless_cache:
            with tempfile.TemporaryDirectory() as tmp:
                png = os.path.join(tmp, "shot.png")
                args = [self.app, "--screenshot", png]
                if clicks:
                    args += ["--click", ",".join(KEYS[c] for c in clicks)]
                if hold:
                    args += ["--hold", KEYS[hold]]
                run(args)
                self.headless_cache[key] = Frame(run(["convert", png, "-depth", "8", "rgb:-"]), WIDTH, HEIGHT)
        return self.headless_cache[key]

    def wait_for(self, what, expected, rect=None):
        """Polls the window until it shows the expected frame (or rectangle of it)."""
        deadline = time.monotonic() + WAIT
        while True:
            frame = self.window_frame()
            diff = frame.differences(expected, rect)
            if diff == 0:
                print("ok   %s" % what)
                return frame
            if time.monotonic() > deadline:
                raise Failure("%s: %d pixels differ from the headless rendering" % (what, diff))
            time.sleep(0.05)

    def other_windows(self, title):
        """Top-level windows of that title besides the main one: (id, width, height)."""
        found = []
        for line in run(["xwininfo", "-root", "-tree"], self.env).decode().splitlines():
            parts = line.split()
            if len(parts) >= 3 and parts[1] == '"%s":' % title and int(parts[0], 16) != int(self.window):
                size = next(p for p in parts if "x" in p and "+" in p).split("+")[0]
                found.append((parts[0], int(size.split("x")[0]), int(size.split("x")[1])))
        return found

    # ---- input ----
    def centre(self, key):
        left, top, w, h = BOUNDS[KEYS[key]]
        return left + w // 2, top + h // 2

    def xdo(self, *args):
        run(["xdotool"] + list(args), self.env)

    def move(self, x, y):
        self.xdo("mousemove", "--window", self.window, str(x), str(y))

    def click(self, key):
        x, y = self.centre(key)
        self.xdo("mousemove", "--window", self.window, str(x), str(y), "click", "1")


def check(harness):
    s = harness
    clicks = []

    def press(*keys):
        for k in keys:
            s.click(k)
            clicks.append(k)

    s.wait_for("the start-up frame equals the headless one", s.headless())

    press("1", "2", "3")
    s.wait_for("1, 2, 3 give 123", s.headless(clicks))
    press("Del")
    frame = s.wait_for("Del gives 12", s.headless(clicks))
    if frame.differences(s.headless(["1", "2"]), DISPLAY_FIELD) != 0:
        raise Failure("the display does not read 12")

    x, y = s.centre("5")
    s.xdo("mousemove", "--window", s.window, str(x), str(y), "mousedown", "1")
    held = s.wait_for("holding 5 shows its pressed image", s.headless(clicks, hold="5"))
    if held.differences(s.headless(clicks), BOUNDS[KEYS["5"]]) == 0:
        raise Failure("the held key looks released")
    s.xdo("mouseup", "1")
    clicks.append("5")
    s.wait_for("releasing on 5 appends 5", s.headless(clicks))

    for colour, rgb in (("Grey", (192, 192, 192)), ("Green", (0, 255, 0)), ("Yellow", (255, 255, 0)),
                        ("White", (255, 255, 255))):
        press(colour)
        frame = s.wait_for("%s recolours the display's text" % colour, s.headless(clicks))
        if frame.count(rgb, DISPLAY_FIELD) == 0:
            raise Failure("no text pixel in %s's colour" % colour)
    before = s.window_frame()
    press("White")
    after = s.wait_for("a click on the pressed colour button keeps it pressed", s.headless(clicks))
    if after.differences(before) != 0:
        raise Failure("the click on the pressed colour button changed the window")

    for name, (left, top, w, h) in sorted(BOUNDS.items()):
        for cx, cy in ((left, top), (left + w - 1, top), (left, top + h - 1), (left + w - 1, top + h - 1)):
            if after.pixel(cx, cy) != FACE:
                raise Failure("corner %d,%d of %s shows %s, not what lies beneath" % (cx, cy, name, after.pixel(cx, cy)))
    print("ok   the corners of every dome show what lies beneath")

    # The hint of a colour button: a box in the info colours below the pointer.
    s.move(*REST)
    x, y = s.centre("Yellow")
    s.move(x, y)
    deadline = time.monotonic() + WAIT
    geometry = dict(line.split("=", 1) for line in
                    run(["xdotool", "getwindowgeometry", "--shell", s.window], s.env).decode().split())
    wx, wy = int(geometry["X"]), int(geometry["Y"])
    while s.root_frame().count(INFO_BK, (wx + x - 5, wy + y + 5, 60, 40)) == 0:
        if time.monotonic() > deadline:
            raise Failure("no hint box below the pointer over the Yellow button")
        time.sleep(0.1)
    print("ok   hovering Yellow shows its hint")
    s.move(*REST)
    s.wait_for("the hint goes when the pointer moves on", s.headless(clicks))

    # The keyboard: with the window focused, holding 5 shows its key pressed exactly as a held
    # mouse button does, and releasing it clicks it.
    s.xdo("windowfocus", "--sync", s.window)
    time.sleep(0.5)  # SDL takes a focus change only after a short delay
    s.xdo("keydown", "5")
    s.wait_for("holding the 5 key shows the 5 pressed", s.headless(clicks, hold="5"))
    s.xdo("keyup", "5")
    clicks.append("5")
    s.wait_for("typing 5 changes the display as clicking 5 does", s.headless(clicks))

    # "?" shows the author's message in a form of our own, titled with the program's name.
    box = open_message_box(s, clicks)
    s.xdo("key", "Return")
    wait_gone(s, "the message box did not close on Return")
    s.wait_for("Return closes the box and the tester goes on", s.headless(clicks))
    press("1")
    s.wait_for("the keypad works after the box", s.headless(clicks))

    # With the box open, SIGTERM ends the tester.
    open_message_box(s, clicks)
    s.proc.terminate()
    try:
        code = s.proc.wait(WAIT)
    except subprocess.TimeoutExpired:
        raise Failure("KalotTester did not end on SIGTERM with the message box open")
    if code != 0:
        raise Failure("KalotTester ended with status %d: %s" % (code, s.proc.stderr.read().decode(errors="replace")))
    print("ok   SIGTERM ends KalotTester with the message box open")

    # With the box open, the loss of the display ends it with a message that says so.
    s.start_app()
    s.wait_for("the start-up frame again", s.headless())
    open_message_box(s, [])
    s.xvfb.terminate()
    s.xvfb.wait(WAIT)
    try:
        code = s.proc.wait(WAIT)
    except subprocess.TimeoutExpired:
        raise Failure("KalotTester runs on after its display went away")
    errors = s.proc.stderr.read().decode(errors="replace")
    if code == 0 or "lost the connection to display" not in errors:
        raise Failure("the end without a display is not reported (status %d): %s" % (code, errors.strip()))
    print("ok   the loss of the display ends KalotTester: %s" % errors.strip())


def open_message_box(s, clicks):
    """Clicks "?" and waits for the message form: a window of the program's title, mostly in the
    face colour. Returns its id."""
    x, y = s.centre("?")
    s.xdo("mousemove", "--window", s.window, str(x), str(y), "click", "1")
    deadline = time.monotonic() + WAIT
    while not (boxes := s.other_windows("KalotTester")):
        if time.monotonic() > deadline:
            raise Failure("no message box after ?")
        time.sleep(0.1)
    box, width, height = boxes[0]
    deadline = time.monotonic() + WAIT
    while True:
        xwd = run(["xwd", "-id", box, "-silent"], s.env)
        frame = Frame(run(["convert", "xwd:-", "-depth", "8", "rgb:-"], data=xwd), width, height)
        face = frame.count(FACE, (0, 0, width, height))
        if face > width * height // 2:
            break
        if time.monotonic() > deadline:
            raise Failure("the message box is not in the face colour (%d of %d pixels)" % (face, width * height))
        time.sleep(0.1)
    print("ok   ? shows the message in a %dx%d form in the face colour" % (width, height))
    return box


def wait_gone(s, failure):
    deadline = time.monotonic() + WAIT
    while s.other_windows("KalotTester"):
        if time.monotonic() > deadline:
            raise Failure(failure)
        time.sleep(0.1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--form", default=DEFAULT_FORM, help="the tester's text form")
    parser.add_argument("--keep", help="directory for the frames taken")
    args = parser.parse_args()
    missing = [t for t in ("Xvfb", "xdotool", "xwd", "xwininfo", "convert") if not shutil.which(t)]
    if missing:
        print("missing tools: %s (scripts/deps installs them)" % ", ".join(missing), file=sys.stderr)
        return 1
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    harness = Harness(os.path.abspath(args.app), args.keep)
    # A termination of the test ends the display and the program with it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        load_layout(args.form)
        harness.start_display()
        harness.start_app()
        check(harness)
    except (Failure, subprocess.TimeoutExpired) as e:
        print("FAIL %s" % e, file=sys.stderr)
        return 1
    finally:
        harness.stop()
    print("all end-to-end checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
