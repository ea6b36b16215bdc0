#!/usr/bin/env python3
"""KalotTester end to end: the program in a real window on a private Xvfb display, driven with
xdotool. Every frame taken from the window is compared with the same state rendered headless by
the program itself (--screenshot, with hidden --click/--hold to reach the state).

It runs three times, each on a display of its own: at scale 1 (Xvfb's 100 dots per inch), at
scale 2 (--scale 2) and at scale 1.5 (Xft.dpi 144 in the display's resource database, as a
desktop sets it). The headless rendering is drawn at the same scale (--scale).

The places of the controls come from the tester's text form (tester/Unit1.dfm), scaled as the
form scales them: each position and size times the scale, halves rounded away from zero.

Usage: tester_e2e.py --app PATH/KalotTester [--form PATH/Unit1.dfm] [--keep DIR] [--scales 1,2,1.5]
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
SCREEN = (1024, 768)
DESIGN_PPI = 96
# From the form, by load_layout at the scale of the run: the client area's size, the dome
# buttons' places by name, the buttons by the labels the test presses, and the display field's
# place.
WIDTH = HEIGHT = PPI = None
BOUNDS, KEYS, DISPLAY_FIELD = {}, {}, None
REST = None
REST_AT_SCALE_1 = (131, 100)  # a spot on the bare panel, away from every control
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


def mul_div(number, numerator, denominator):
    """number * numerator / denominator rounded to the nearest integer, halves away from zero."""
    product = number * numerator
    quotient = (abs(product) + denominator // 2) // denominator
    return quotient if product >= 0 else -quotient


def client_bounds(objects, name, ppi):
    """(left, top, width, height) of a control in the client area of the form at ppi pixels per
    inch: its place plus the places of its parents below the form, each scaled on its own."""
    scaled = lambda v: mul_div(v, ppi, DESIGN_PPI)
    o = objects[name]
    left, top = scaled(o["Left"]), scaled(o["Top"])
    parent = o["parent"]
    while objects[parent]["parent"] is not None:
        left += scaled(objects[parent]["Left"])
        top += scaled(objects[parent]["Top"])
        parent = objects[parent]["parent"]
    return left, top, scaled(o["Width"]), scaled(o["Height"])


def load_layout(path, ppi):
    """Sets the size of the client area, the places of the dome buttons and of the display field,
    and the labels the test presses (a key's caption, a colour button's hint), from the form as
    it is scaled to ppi pixels per inch."""
    global WIDTH, HEIGHT, KEYS, BOUNDS, DISPLAY_FIELD, REST, PPI
    PPI = ppi
    objects = read_form(path)
    root = next(name for name, o in objects.items() if o["parent"] is None)
    WIDTH = mul_div(objects[root]["ClientWidth"], ppi, DESIGN_PPI)
    HEIGHT = mul_div(objects[root]["ClientHeight"], ppi, DESIGN_PPI)
    REST = tuple(mul_div(v, ppi, DESIGN_PPI) for v in REST_AT_SCALE_1)
    domes = [name for name, o in objects.items() if o["class"] == "TKalotButton"]
    BOUNDS = {name: client_bounds(objects, name, ppi) for name in domes}
    KEYS = {}
    for name in domes:
        label = objects[name].get("Caption") or objects[name].get("Hint")
        if label:
            KEYS[label] = name
    edits = [name for name, o in objects.items() if o["class"] == "TEdit"]
    if len(edits) != 1:
        raise Failure("%s: expected one display field, found %d" % (path, len(edits)))
    DISPLAY_FIELD = client_bounds(objects, edits[0], ppi)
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


def set_x_resources(display, text):
    """Puts text in the display's resource database (RESOURCE_MANAGER of the root window), where
    desktops keep Xft.dpi; through Xlib, which is there wherever SDL's X11 driver is."""
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                     ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    d = xlib.XOpenDisplay(display.encode())
    if not d:
        raise Failure("cannot open display %s to set its resources" % display)
    data = text.encode()
    xa_string, prop_mode_replace = 31, 0
    xlib.XChangeProperty(d, xlib.XDefaultRootWindow(d), xlib.XInternAtom(d, b"RESOURCE_MANAGER", 0), xa_string, 8,
                         prop_mode_replace, data, len(data))
    xlib.XSync(d, 0)
    xlib.XCloseDisplay(d)


# What sets each scale of a run: options of the program, variables of its environment, and the
# display's resource database. The settings of the desktop that the test runs on are dropped.
SCALE_SETTINGS = {
    "1": {"args": [], "env": {}, "resources": None},
    "2": {"args": ["--scale", "2"], "env": {}, "resources": None},
    "1.5": {"args": [], "env": {}, "resources": "Xcursor.size:\t24\nXft.dpi:\t144\n"},
}
SCALE_VARIABLES = ("KALOT_SCALE", "GDK_SCALE", "QT_SCALE_FACTOR")


class Harness:
    def __init__(self, app, keep, scale):
        self.app, self.keep, self.scale = app, keep, scale
        self.settings = SCALE_SETTINGS[scale]
        self.xvfb = self.proc = None
        self.env = None
        self.window = None
        self.shots = 0
        self.headless_cache = {}

    # ---- set-up and tear-down ----
    def start_display(self):
        read_fd, write_fd = os.pipe()
        # -noreset: the resources set below stay when their client disconnects.
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                                      "%dx%dx24" % SCREEN, "-nolisten", "tcp", "-noreset"], pass_fds=(write_fd,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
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
        env = {k: v for k, v in os.environ.items() if k not in SCALE_VARIABLES}
        self.env = dict(env, DISPLAY=":" + number.decode().strip(), **self.settings["env"])
        if self.settings["resources"]:
            set_x_resources(self.env["DISPLAY"], self.settings["resources"])

    def start_app(self):
        self.proc = subprocess.Popen([self.app] + self.settings["args"], env=self.env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, preexec_fn=die_with_parent)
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
        # xwd reads the window's size and then its pixels; a window that changes size in
        # between (after a forced resize) makes it fail, and the next try sees the new size.
        for attempt in range(10):
            try:
                xwd = run(["xwd", "-id", self.window, "-silent"], self.env)
                break
            except Failure:
                if attempt == 9:
                    raise
                time.sleep(0.1)
        frame = Frame(run(["convert", "xwd:-", "-depth", "8", "rgb:-"], data=xwd), WIDTH, HEIGHT)
        if self.keep:
            self.shots += 1
            run(["convert", "-size", "%dx%d" % (WIDTH, HEIGHT), "-depth", "8", "rgb:-",
                 os.path.join(self.keep, "window-%03d.png" % self.shots)], data=frame.rgb)
        return frame

    def root_frame(self):
        xwd = run(["xwd", "-root", "-silent"], self.env)
        return Frame(run(["convert", "xwd:-", "-depth", "8", "rgb:-"], data=xwd), *SCREEN)

    def geometry(self):
        """The window's (width, height) as the X server has it."""
        fields = dict(line.split("=", 1) for line in
                      run(["xdotool", "getwindowgeometry", "--shell", self.window], self.env).decode().split())
        return int(fields["WIDTH"]), int(fields["HEIGHT"])

    def headless(self, clicks=(), hold=None):
        key = (tuple(clicks), hold)
        if key not in self.headless_cache:
            with tempfile.TemporaryDirectory() as tmp:
                png = os.path.join(tmp, "shot.png")
                args = [self.app, "--scale", self.scale, "--screenshot", png]
                if clicks:
                    args += ["--click", ",".join(KEYS[c] for c in clicks)]
                if hold:
                    args += ["--hold", KEYS[hold]]
                run(args, {k: v for k, v in os.environ.items() if k not in SCALE_VARIABLES})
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

    if s.geometry() != (WIDTH, HEIGHT):
        raise Failure("the window is %dx%d, not %dx%d" % (s.geometry() + (WIDTH, HEIGHT)))
    s.wait_for("the start-up frame equals the headless one", s.headless())

    # The tool window is not sizeable: forced to another size, it takes its own size back.
    s.xdo("windowsize", s.window, str(WIDTH + 60), str(HEIGHT + 40))
    deadline = time.monotonic() + WAIT
    while s.geometry() != (WIDTH, HEIGHT):
        if time.monotonic() > deadline:
            raise Failure("the tool window stayed %dx%d after a forced resize" % s.geometry())
        time.sleep(0.05)
    s.wait_for("a forced resize of the tool window gives the same window back", s.headless())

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
    box = (wx + x - 5, wy + y + 5, mul_div(60, PPI, DESIGN_PPI), mul_div(40, PPI, DESIGN_PPI))
    while s.root_frame().count(INFO_BK, box) == 0:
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
    parser.add_argument("--scales", default="1,2,1.5", help="the scales to run at, of %s" % ", ".join(SCALE_SETTINGS))
    args = parser.parse_args()
    scales = args.scales.split(",")
    unknown = [scale for scale in scales if scale not in SCALE_SETTINGS]
    if unknown:
        parser.error("no settings for scale %s" % ", ".join(unknown))
    missing = [t for t in ("Xvfb", "xdotool", "xwd", "xwininfo", "convert") if not shutil.which(t)]
    if missing:
        print("missing tools: %s (scripts/deps installs them)" % ", ".join(missing), file=sys.stderr)
        return 1
    # A termination of the test ends the display and the program with it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    for scale in scales:
        print("== scale %s" % scale)
        keep = os.path.join(args.keep, "scale-" + scale) if args.keep else None
        if keep:
            os.makedirs(keep, exist_ok=True)
        harness = Harness(os.path.abspath(args.app), keep, scale)
        try:
            load_layout(args.form, round(float(scale) * DESIGN_PPI))
            harness.start_display()
            harness.start_app()
            check(harness)
        except (Failure, subprocess.TimeoutExpired) as e:
            print("FAIL at scale %s: %s" % (scale, e), file=sys.stderr)
            return 1
        finally:
            harness.stop()
    print("all end-to-end checks passed at scales %s" % ", ".join(scales))
    return 0


if __name__ == "__main__":
    sys.exit(main())
