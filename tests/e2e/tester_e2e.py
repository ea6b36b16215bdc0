#!/usr/bin/env python3
"""KalotTester end to end: the program in a real window on a private Xvfb display, driven with
xdotool, or on a private headless Wayland compositor (--display wayland: sway, driven with
swaymsg and a virtual keyboard of our own). Every frame taken from the window is compared with the same state rendered
headless by the program itself (--screenshot, with hidden --click/--hold to reach the state).

On X11 it runs three times, each on a display of its own: at scale 1 (Xvfb's 100 dots per
inch), at scale 2 (--scale 2) and at scale 1.5 (Xft.dpi 144 in the display's resource database,
as a desktop sets it). On Wayland it runs at output scales 1 and 2, the program finding the
scale by itself, after a second keyboard came and went on the seat; at 1 the window also moves to
an output of scale 2 and back, and the output's scale changes to 2 and back while it runs. The
headless rendering is drawn at the same scale (--scale).

The places of the controls come from the tester's text form (tester/Unit1.dfm), scaled as the
form scales them: each position and size times the scale, halves rounded away from zero.

Usage: tester_e2e.py --app PATH/KalotTester [--form PATH/Unit1.dfm] [--keep DIR] [--scales 1,2,1.5]
                     [--display x11|wayland]
Without the tools of a Wayland run (scripts/deps wayland) it is skipped: status 77.
"""
import argparse
import ctypes
import json
import os
import pwd
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

WAIT = 5.0  # seconds any single expected change may take
SCALE_CHANGE = 1.0  # seconds a change of the output's scale may take to show (Wayland)
BOX_TURNS = 20  # times the message box is opened and closed in a row
SKIPPED = 77  # the status of a run whose tools are not installed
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


class Timeout(Failure):
    """What was awaited did not come in time."""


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


def poll_until(what, found, timeout=WAIT, interval=0.05):
    """Calls found() until it gives something other than None or False, and returns that; a
    Failure naming what was awaited when timeout seconds pass first."""
    deadline = time.monotonic() + timeout
    while True:
        result = found()
        if result is not None and result is not False:
            return result
        if time.monotonic() > deadline:
            raise Timeout("%s within %g s" % (what, timeout))
        time.sleep(interval)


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
# display's resource database (X11) or the output's scale (Wayland). The settings of the desktop
# that the test runs on are dropped.
SCALE_SETTINGS = {
    "x11": {
        "1": {"args": [], "env": {}, "resources": None},
        "2": {"args": ["--scale", "2"], "env": {}, "resources": None},
        "1.5": {"args": [], "env": {}, "resources": "Xcursor.size:\t24\nXft.dpi:\t144\n"},
    },
    "wayland": {
        "1": {"args": [], "env": {}},
        "2": {"args": [], "env": {}},
    },
}
DEFAULT_SCALES = {"x11": "1,2,1.5", "wayland": "1,2"}
SCALE_VARIABLES = ("KALOT_SCALE", "GDK_SCALE", "QT_SCALE_FACTOR")
# The variables that choose a video driver or a session: each run sets its own.
SESSION_VARIABLES = ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SWAYSOCK", "SDL_VIDEODRIVER")


def rgb_of(image, fmt, width, height):
    """The pixels of an image file's bytes (fmt as ImageMagick names it) as a Frame."""
    return Frame(run(["convert", fmt + ":-", "-depth", "8", "rgb:-"], data=image), width, height)


class XDisplay:
    """A private X server (Xvfb) and what the checks do with its windows: find them, read their
    pixels, move the pointer, press keys, list them. Windows are the server's numbers. The
    checks reach the display only through these methods, so that a display of another kind can
    take its place by offering the same ones."""

    TOOLS = ("Xvfb", "xdotool", "xwd", "xwininfo", "convert")

    def __init__(self, resources):
        self.resources = resources  # for the resource database, or None
        self.server = None
        self.env = None  # the environment of programs on the display

    def start(self, env):
        read_fd, write_fd = os.pipe()
        # -noreset: the resources set below stay when their client disconnects.
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % SCREEN,
                                        "-nolisten", "tcp", "-noreset"], pass_fds=(write_fd,),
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
        self.env = dict(env, DISPLAY=":" + number.decode().strip())
        if self.resources:
            set_x_resources(self.env["DISPLAY"], self.resources)

    def stop(self):
        stop_process(self.server)

    def end(self):
        """Ends the server, as a display that goes away does."""
        self.server.terminate()
        self.server.wait(WAIT)

    def windows(self, title):
        """The mapped top-level windows of that title, oldest first."""
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)], env=self.env,
                           capture_output=True, timeout=20)
        if r.returncode not in (0, 1):  # 1: none found
            raise Failure("xdotool search failed (%d): %s" % (r.returncode, r.stderr.decode(errors="replace").strip()))
        return sorted(int(w) for w in r.stdout.split())

    def exists(self, window):
        return subprocess.run(["xwininfo", "-id", str(window)], env=self.env, capture_output=True,
                              timeout=20).returncode == 0

    def geometry(self, window):
        """(x, y, width, height) of the window as the server has it."""
        fields = dict(line.split("=", 1) for line in
                      run(["xdotool", "getwindowgeometry", "--shell", str(window)], self.env).decode().split())
        return int(fields["X"]), int(fields["Y"]), int(fields["WIDTH"]), int(fields["HEIGHT"])

    def capture(self, window, width, height):
        return rgb_of(run(["xwd", "-id", str(window), "-silent"], self.env), "xwd", width, height)

    def capture_screen(self):
        # With windows of several visuals on the screen (SDL's are DirectColor, the root's
        # TrueColor), xwd reads the area of each window on its own, and a window unmapped in
        # between (the hint, which hides after its pause) fails that read with BadMatch. The
        # next read sees the screen without it.
        def screen():
            r = subprocess.run(["xwd", "-root", "-silent"], env=self.env, capture_output=True, timeout=20)
            return r.stdout if r.returncode == 0 else None

        return rgb_of(poll_until("no picture of the screen could be read", screen, interval=0.1), "xwd", *SCREEN)

    def resize(self, window, width, height):
        self.xdotool("windowsize", str(window), str(width), str(height))

    def move_pointer(self, window, x, y, *then):
        """Moves the pointer to x, y in the window, then "click", "down" or "up" the left button."""
        actions = {"click": ["click", "1"], "down": ["mousedown", "1"], "up": ["mouseup", "1"]}
        self.xdotool("mousemove", "--window", str(window), str(x), str(y), *[a for t in then for a in actions[t]])

    def release_button(self):
        self.xdotool("mouseup", "1")

    def focus(self, window):
        self.xdotool("windowfocus", "--sync", str(window))

    def key(self, name, action="press"):
        """Presses and releases the key, or only "down" or "up"."""
        self.xdotool({"press": "key", "down": "keydown", "up": "keyup"}[action], name)

    def xdotool(self, *args):
        run(["xdotool"] + list(args), self.env)

    def describe(self):
        """The windows the server has, for a report."""
        if self.server is None:
            return "no display was started"
        if self.server.poll() is not None:
            return "the display has ended (Xvfb status %d)" % self.server.returncode
        try:
            return run(["xwininfo", "-root", "-tree"], self.env, timeout=10).decode(errors="replace").strip()
        except (Failure, subprocess.TimeoutExpired) as e:
            return "cannot list them: %s" % e


class SwayDisplay:
    """A headless Wayland compositor with the methods of XDisplay: sway on wlroots' headless
    backend and pixman renderer, its one output at the scale of the run, every window floating
    (a tool window keeps its own size). kalot_wayland_input gives the seat a pointer and a
    keyboard and types; swaymsg moves the pointer and presses its button; grim takes pictures. Windows are sway's container numbers; places and sizes are
    given in the output's pixels, as the program draws them. A private X server runs beside it,
    as on a desktop with XWayland, so that the program has to choose Wayland by itself.

    sway refuses to run as root: as root the test starts it as an unprivileged user, with a
    runtime folder of its own that the clients here reach as root."""

    TOOLS = ("sway", "swaymsg", "grim", "setpriv") + XDisplay.TOOLS
    PACKAGES = "scripts/deps wayland"
    OUTPUT = "HEADLESS-1"  # the output of the run

    def __init__(self, scale, input_program):
        self.scale = int(scale)  # the output's scale
        self.input_program = input_program  # kalot_wayland_input
        self.x = XDisplay(None)
        self.server = self.input = None
        self.runtime = self.log = None
        self.env = None

    def start(self, env):
        self.x.start({k: v for k, v in env.items() if k not in ("WAYLAND_DISPLAY", "SWAYSOCK", "SDL_VIDEODRIVER")})
        self.runtime = tempfile.mkdtemp(prefix="kalot-sway-")
        config = os.path.join(self.runtime, "config")
        with open(config, "w") as f:
            f.write("output %s resolution %dx%d position 0 0 scale %d\n" % ((self.OUTPUT,) + SCREEN + (self.scale,)))
            f.write('for_window [title=".*"] floating enable\n'
                    "default_border none\ndefault_floating_border none\nfocus_follows_mouse no\n"
                    "seat seat0 xcursor_theme %s 24\n" % CURSOR_THEME)
        # The compositor draws the cursor into the output's pixels, over the windows: sway and
        # the program take their cursors from a theme whose cursors show nothing.
        cursors = os.path.join(self.runtime, "icons", CURSOR_THEME, "cursors")
        os.makedirs(cursors)
        for name in ("left_ptr", "default"):
            with open(os.path.join(cursors, name), "wb") as f:
                f.write(blank_xcursor())
        command = ["sway", "-c", config]
        if os.geteuid() == 0:
            user = "nobody"
            os.chown(self.runtime, pwd_uid(user), -1)
            os.chown(config, pwd_uid(user), -1)
            # A change of user clears the death signal set before it: setpriv sets it again.
            command = ["setpriv", "--reuid", user, "--regid", str(pwd_gid(user)), "--clear-groups", "--pdeathsig",
                       "TERM"] + command
        os.chmod(self.runtime, 0o700)
        cursor_env = {"XCURSOR_PATH": os.path.join(self.runtime, "icons"), "XCURSOR_THEME": CURSOR_THEME,
                      "XCURSOR_SIZE": "24"}
        sway_env = dict(cursor_env, PATH=os.environ.get("PATH", "/usr/bin:/bin"), HOME=self.runtime,
                        XDG_RUNTIME_DIR=self.runtime, WLR_BACKENDS="headless", WLR_RENDERER="pixman",
                        WLR_LIBINPUT_NO_DEVICES="1")
        self.log = open(os.path.join(self.runtime, "sway.log"), "wb")
        self.server = subprocess.Popen(command, env=sway_env, stdout=self.log, stderr=self.log,
                                       preexec_fn=die_with_parent)

        def sockets():
            if self.server.poll() is not None:
                raise Failure("sway ended at start-up (status %d)" % self.server.returncode)
            names = os.listdir(self.runtime)
            wayland = [n for n in names if re.fullmatch(r"wayland-\d+", n)]
            ipc = [n for n in names if n.startswith("sway-ipc.") and n.endswith(".sock")]
            return (wayland[0], ipc[0]) if wayland and ipc else None

        wayland, ipc = poll_until("sway did not open its sockets", sockets, timeout=10)
        self.env = dict(self.x.env, XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=wayland,
                        SWAYSOCK=os.path.join(self.runtime, ipc), **cursor_env)
        poll_until("sway did not answer", lambda: subprocess.run(
            ["swaymsg", "-t", "get_outputs"], env=self.env, capture_output=True).returncode == 0, timeout=10)
        # A pointer and a keyboard for the seat from the start, and to the end: a compositor
        # without input devices offers its windows neither. (Keyboards that come and go, one a
        # key as wtype's, leave keys down for good when they go with a key held, and a window
        # that gets the keyboard while the seat's last keyboard is gone crashes SDL 2.26.)
        self.input = subprocess.Popen([self.input_program], env=self.env, stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
        if self.input.stdout.readline().strip() != b"ready":
            raise Failure("%s gave the seat no pointer and keyboard" % self.input_program)

    def stop(self):
        for p in (self.input, self.server):
            stop_process(p)
        self.x.stop()
        if self.log:
            self.log.close()
        if self.runtime:
            shutil.rmtree(self.runtime, ignore_errors=True)

    def end(self):
        """Ends the compositor, as a session that goes away does."""
        self.server.terminate()
        self.server.wait(WAIT)

    def tree(self):
        return json.loads(run(["swaymsg", "-t", "get_tree"], self.env))

    def views(self):
        """Every window of the compositor: its node in sway's tree."""
        found, stack = [], [self.tree()]
        while stack:
            node = stack.pop()
            if node.get("pid"):
                found.append(node)
            stack += node.get("nodes", []) + node.get("floating_nodes", [])
        return found

    def view(self, window):
        return next((v for v in self.views() if v["id"] == window), None)

    def windows(self, title):
        return sorted(v["id"] for v in self.views() if v.get("name") == title and v.get("visible"))

    def exists(self, window):
        return self.view(window) is not None

    def placement(self, window):
        """(x, y, width, height) of the window in the compositor's units."""
        v = self.view(window)
        if v is None:
            raise Failure("no window %d" % window)
        # The window's own size is its surface's (geometry); a floating container forced to
        # another size keeps that size and shows the surface centred in it.
        rect, own = v["rect"], v["geometry"]
        x = rect["x"] + max(0, rect["width"] - own["width"]) // 2
        y = rect["y"] + max(0, rect["height"] - own["height"]) // 2
        return x, y, own["width"], own["height"]

    def geometry(self, window):
        return tuple(value * self.scale for value in self.placement(window))

    def grim(self, *args):
        return run(["grim", "-t", "ppm"] + list(args) + ["-"], self.env)

    def capture(self, window, width, height, scale=None):
        """The window's pixels, on an output of the run's scale or of the scale given."""
        return rgb_of(self.grim("-s", str(scale or self.scale), "-g", "%d,%d %dx%d" % self.placement(window)), "ppm",
                      width, height)

    def capture_screen(self):
        return rgb_of(self.grim("-o", self.OUTPUT), "ppm", *SCREEN)

    def add_output(self, scale):
        """A second output of that scale, right of the first; its name."""
        before = {o["name"] for o in json.loads(run(["swaymsg", "-t", "get_outputs"], self.env))}
        self.swaymsg("create_output")
        name = next(o["name"] for o in json.loads(run(["swaymsg", "-t", "get_outputs"], self.env))
                    if o["name"] not in before)
        self.swaymsg("output %s resolution %dx%d position %d 0 scale %d" % ((name,) + SCREEN + (SCREEN[0], scale)))
        return name

    def remove_output(self, name):
        self.swaymsg("output %s disable" % name)  # sway 1.7 cannot unplug it

    def move_to_output(self, window, name):
        self.swaymsg("[con_id=%d] move to output %s" % (window, name))
        self.swaymsg("[con_id=%d] move position center" % window)

    def resize(self, window, width, height):
        self.swaymsg("[con_id=%d] resize set width %d px height %d px" % (window, width // self.scale,
                                                                           height // self.scale))

    def move_pointer(self, window, x, y, *then):
        wx, wy = self.geometry(window)[:2]
        self.swaymsg("seat seat0 cursor set %g %g" % ((wx + x) / self.scale, (wy + y) / self.scale))
        for action in then:
            for button in {"click": ("press", "release"), "down": ("press",), "up": ("release",)}[action]:
                self.swaymsg("seat seat0 cursor %s button1" % button)

    def release_button(self):
        self.swaymsg("seat seat0 cursor release button1")

    def focus(self, window):
        self.swaymsg("[con_id=%d] focus" % window)

    def key(self, name, action="press"):
        """Presses and releases the key, or only "down" or "up"."""
        self.input.stdin.write(("%s %s\n" % (action, name)).encode())
        self.input.stdin.flush()
        if self.input.stdout.readline().strip() != b"ok":
            raise Failure("%s could not type %s %s" % (self.input_program, action, name))

    def flash_keyboard(self):
        """A second keyboard plugged into the seat and unplugged again."""
        self.key("keyboard", "flash")

    def set_scale(self, scale):
        """The run's output at another scale, while the program runs."""
        self.swaymsg("output %s scale %d" % (self.OUTPUT, scale))

    def swaymsg(self, command):
        run(["swaymsg", command], self.env)

    def describe(self):
        if self.server is None:
            return "no compositor was started"
        if self.server.poll() is not None:
            return "the compositor has ended (sway status %d)" % self.server.returncode
        try:
            return "\n".join("%d %r %s" % (v["id"], v.get("name"), v["rect"]) for v in self.views()) or "none"
        except (Failure, subprocess.TimeoutExpired, ValueError) as e:
            return "cannot list them: %s" % e


CURSOR_THEME = "kalot-blank"


def blank_xcursor(size=24):
    """An Xcursor file of one image: a pixel that shows nothing."""
    image_type, header, toc_entry = 0xFFFD0002, 16, 12
    chunk = struct.pack("<9I", 36, image_type, size, 1, 1, 1, 0, 0, 0) + struct.pack("<I", 0)
    return b"Xcur" + struct.pack("<3I", header, 0x10000, 1) + struct.pack("<3I", image_type, size,
                                                                          header + toc_entry) + chunk


def pwd_uid(user):
    return pwd.getpwnam(user).pw_uid


def pwd_gid(user):
    return pwd.getpwnam(user).pw_gid


def stop_process(p):
    if p and p.poll() is None:
        p.terminate()
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def status_text(code):
    if code is None:
        return "still running"
    if code < 0:
        try:
            return "killed by %s" % signal.Signals(-code).name
        except ValueError:
            return "killed by signal %d" % -code
    return "ended with status %d" % code


class Harness:
    TITLE = "KalotTester"

    def __init__(self, app, keep, scale, kind="x11", input_program=None):
        self.app, self.keep, self.scale = app, keep, scale
        self.settings = SCALE_SETTINGS[kind][scale]
        self.display = XDisplay(self.settings["resources"]) if kind == "x11" else SwayDisplay(scale, input_program)
        self.proc = None
        self.errors = None  # the file that takes the program's standard error
        self.window = None
        self.shots = 0
        self.headless_cache = {}

    # ---- set-up and tear-down ----
    def start_display(self):
        env = {k: v for k, v in os.environ.items() if k not in SCALE_VARIABLES + SESSION_VARIABLES}
        self.display.start(dict(env, **self.settings["env"]))

    def start_app(self):
        stop_process(self.proc)
        if self.errors:
            self.errors.close()
        self.errors = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([self.app] + self.settings["args"], env=self.display.env,
                                     stdout=subprocess.DEVNULL, stderr=self.errors, preexec_fn=die_with_parent)
        self.window = poll_until("no %s window was shown" % self.TITLE, lambda: self.alive() and next(
            iter(self.display.windows(self.TITLE)), None), timeout=10)

    def stop(self):
        # The display first: the program ends with it.
        self.display.stop()
        stop_process(self.proc)
        if self.errors:
            self.errors.close()

    def alive(self):
        """True while the program runs; a Failure once it has ended."""
        if self.proc.poll() is not None:
            raise Failure("KalotTester has ended")
        return True

    def stderr(self):
        self.errors.seek(0)
        return self.errors.read().decode(errors="replace").strip()

    def report(self):
        """What the program and the display show after a failure."""
        lines = []
        if self.proc:
            lines.append("KalotTester (pid %d): %s" % (self.proc.pid, status_text(self.proc.poll())))
            lines.append("its standard error:%s" % ("".join("\n  " + l for l in self.stderr().splitlines()) or " empty"))
        lines.append("the main window: %s" % self.window)
        lines.append("the windows of the display:%s" % "".join("\n  " + l for l in self.display.describe().splitlines()))
        return "\n".join(lines)

    # ---- frames ----
    def window_frame(self):
        def frame():
            # xwd reads the window's size and then its pixels; a window that changes size in
            # between (after a forced resize) makes it fail, and the next try sees the new size.
            try:
                return self.display.capture(self.window, WIDTH, HEIGHT)
            except Failure:
                if self.alive() and not self.display.exists(self.window):
                    raise Failure("the KalotTester window %d has vanished" % self.window)
                return None

        result = poll_until("no frame could be read from the window", frame, interval=0.1)
        if self.keep:
            self.shots += 1
            run(["convert", "-size", "%dx%d" % (WIDTH, HEIGHT), "-depth", "8", "rgb:-",
                 os.path.join(self.keep, "window-%03d.png" % self.shots)], data=result.rgb)
        return result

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
                with open(png, "rb") as f:
                    self.headless_cache[key] = rgb_of(f.read(), "png", WIDTH, HEIGHT)
        return self.headless_cache[key]

    def wait_for(self, what, expected, rect=None, timeout=WAIT):
        """Reads the window until it shows the expected frame (or rectangle of it)."""
        last = {}

        def shown():
            frame = self.window_frame()
            last["diff"] = frame.differences(expected, rect)
            return frame if last["diff"] == 0 else None

        try:
            frame = poll_until(what, shown, timeout)
        except Timeout:
            raise Failure("%s: %d pixels differ from the headless rendering after %g s" % (what, last["diff"], timeout))
        print("ok   %s" % what)
        return frame

    def size(self):
        return self.display.geometry(self.window)[2:]

    def other_windows(self):
        """Windows of the program's title besides the main one."""
        return [w for w in self.display.windows(self.TITLE) if w != self.window]

    # ---- input ----
    def centre(self, key):
        left, top, w, h = BOUNDS[KEYS[key]]
        return left + w // 2, top + h // 2

    def move(self, x, y):
        self.display.move_pointer(self.window, x, y)

    def click(self, key):
        self.display.move_pointer(self.window, *self.centre(key), "click")


def check(harness):
    s = harness
    clicks = []

    def press(*keys):
        for k in keys:
            s.click(k)
            clicks.append(k)

    if s.size() != (WIDTH, HEIGHT):
        raise Failure("the window is %dx%d, not %dx%d" % (s.size() + (WIDTH, HEIGHT)))
    s.wait_for("the start-up frame equals the headless one", s.headless())

    # The tool window is not sizeable: forced to another size, it takes its own size back.
    s.display.resize(s.window, WIDTH + 60, HEIGHT + 40)
    poll_until("the tool window stayed at another size after a forced resize", lambda: s.size() == (WIDTH, HEIGHT))
    s.wait_for("a forced resize of the tool window gives the same window back", s.headless())
    # The frame back at the window's own size: sway 1.7 shows no popup of a surface that sits
    # centred in a larger floating frame, and the hint below is one.
    s.display.resize(s.window, WIDTH, HEIGHT)

    press("1", "2", "3")
    s.wait_for("1, 2, 3 give 123", s.headless(clicks))
    press("Del")
    frame = s.wait_for("Del gives 12", s.headless(clicks))
    if frame.differences(s.headless(["1", "2"]), DISPLAY_FIELD) != 0:
        raise Failure("the display does not read 12")

    s.display.move_pointer(s.window, *s.centre("5"), "down")
    held = s.wait_for("holding 5 shows its pressed image", s.headless(clicks, hold="5"))
    if held.differences(s.headless(clicks), BOUNDS[KEYS["5"]]) == 0:
        raise Failure("the held key looks released")
    s.display.release_button()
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
    wx, wy = s.display.geometry(s.window)[:2]
    box = (wx + x - 5, wy + y + 5, mul_div(60, PPI, DESIGN_PPI), mul_div(40, PPI, DESIGN_PPI))
    poll_until("no hint box below the pointer over the Yellow button",
               lambda: s.alive() and s.display.capture_screen().count(INFO_BK, box) > 0, interval=0.1)
    print("ok   hovering Yellow shows its hint")
    if isinstance(s.display, SwayDisplay):
        # A popup of its own: the hint of a button near the form's bottom reaches past the edge.
        below = (wx + x - 5, wy + HEIGHT, mul_div(60, PPI, DESIGN_PPI), mul_div(40, PPI, DESIGN_PPI))
        if s.display.capture_screen().count(INFO_BK, below) == 0:
            raise Failure("the hint of Yellow stops at the form's bottom edge")
        print("ok   the hint reaches past the form's bottom edge")
    s.move(*REST)
    s.wait_for("the hint goes when the pointer moves on", s.headless(clicks))

    # The keyboard: with the window focused, holding 5 shows its key pressed exactly as a held
    # mouse button does, and releasing it clicks it.
    take_keyboard(s, clicks)
    s.display.key("5", "down")
    s.wait_for("holding the 5 key shows the 5 pressed", s.headless(clicks, hold="5"))
    s.display.key("5", "up")
    clicks.append("5")
    s.wait_for("typing 5 changes the display as clicking 5 does", s.headless(clicks))

    # "?" shows the author's message in a form of our own, titled with the program's name.
    # Return closes it; the tester goes on, also when the box comes and goes in quick turns
    # (the server may then see a message to a box that is already gone).
    for _ in range(BOX_TURNS):
        open_message_box(s)
        s.display.key("Return")
        poll_until("the message box did not close on Return", lambda: s.alive() and not s.other_windows(),
                   interval=0.02)
    s.wait_for("Return closes the box and the tester goes on", s.headless(clicks))
    press("1")
    s.wait_for("the keypad works after the box", s.headless(clicks))

    # With the box open, SIGTERM ends the tester.
    open_message_box(s)
    s.proc.terminate()
    try:
        code = s.proc.wait(WAIT)
    except subprocess.TimeoutExpired:
        raise Failure("KalotTester did not end on SIGTERM with the message box open")
    if code != 0:
        raise Failure("KalotTester %s on SIGTERM" % status_text(code))
    print("ok   SIGTERM ends KalotTester with the message box open")

    # With the box open, the loss of the display ends it with a message that says so.
    s.start_app()
    s.wait_for("the start-up frame again", s.headless())
    open_message_box(s)
    s.display.end()
    try:
        code = s.proc.wait(WAIT)
    except subprocess.TimeoutExpired:
        raise Failure("KalotTester runs on after its display went away")
    errors = s.stderr()
    if code == 0 or "lost the connection to display" not in errors:
        raise Failure("the end without a display is not reported (%s)" % status_text(code))
    print("ok   the loss of the display ends KalotTester: %s" % errors)


def headless_at_2(s):
    """The start-up frame of the headless rendering at scale 2."""
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "shot.png")
        run([s.app, "--scale", "2", "--screenshot", png], {k: v for k, v in os.environ.items() if k not in SCALE_VARIABLES})
        with open(png, "rb") as f:
            return rgb_of(f.read(), "png", 2 * WIDTH, 2 * HEIGHT)


def check_output_move(s):
    """On Wayland: moved to an output of scale 2, the window is drawn at 2 as the headless
    rendering at 2 is; back on its own output of scale 1, at 1 again."""
    headless = headless_at_2(s)
    second = s.display.add_output(2)
    s.display.move_to_output(s.window, second)
    last = {}

    def drawn_at_2():
        last["diff"] = s.display.capture(s.window, 2 * WIDTH, 2 * HEIGHT, scale=2).differences(headless)
        return s.alive() and last["diff"] == 0

    try:
        poll_until("", drawn_at_2, interval=0.1)
    except Failure:
        raise Failure("on an output of scale 2, %d pixels differ from the headless rendering at 2" % last["diff"])
    print("ok   moved to an output of scale 2, the form is drawn at 2")
    s.display.move_to_output(s.window, s.display.OUTPUT)
    s.display.remove_output(second)
    s.wait_for("back on an output of scale 1, the form is drawn at 1 again", s.headless())


def check_scale_change(s):
    """On Wayland: the output's scale changed to 2 while the program runs, the window is drawn
    at 2 within a second as the headless rendering at 2 is; back at 1, at 1 again. A keyboard
    that comes and goes meanwhile changes nothing."""
    headless = headless_at_2(s)
    s.display.set_scale(2)
    # The output is half as large in its units at 2: the window goes back to its middle, where
    # the whole of it can be read.
    s.display.swaymsg("[con_id=%d] move position center" % s.window)
    last = {}

    def drawn_at_2():
        last["diff"] = s.display.capture(s.window, 2 * WIDTH, 2 * HEIGHT, scale=2).differences(headless)
        return s.alive() and last["diff"] == 0

    try:
        poll_until("", drawn_at_2, timeout=SCALE_CHANGE, interval=0.05)
    except Failure:
        raise Failure("%g s after the output's scale went to 2, %d pixels differ from the headless rendering at 2"
                      % (SCALE_CHANGE, last["diff"]))
    print("ok   the output's scale changed to 2, the form is drawn at 2 within %g s" % SCALE_CHANGE)
    s.display.flash_keyboard()
    s.display.set_scale(1)
    s.wait_for("the output's scale back at 1, the form is drawn at 1 within %g s" % SCALE_CHANGE, s.headless(),
               timeout=SCALE_CHANGE)


def take_keyboard(s, clicks):
    """Focuses the window and waits until keys reach the form: SDL takes a focus change only a
    while after the server reports it, and drops the keys that come before. The probe is Esc:
    held, it shows Clear pressed; released, it clicks Clear, which the display is cleared for
    first, so that a probe taken late (or twice) changes nothing on the screen."""
    s.click("Clear")
    clicks.append("Clear")
    s.wait_for("Clear empties the display", s.headless(clicks))
    s.display.focus(s.window)
    held = s.headless(clicks, hold="Clear")
    deadline = time.monotonic() + WAIT
    while True:
        s.display.key("Escape", "down")
        try:
            s.wait_for("holding Esc shows Clear pressed once the window has the keyboard", held, timeout=0.5)
            break
        except Timeout:
            s.display.key("Escape", "up")
            if time.monotonic() > deadline:
                raise
    s.display.key("Escape", "up")
    s.wait_for("releasing Esc releases Clear", s.headless(clicks))


def open_message_box(s):
    """Clicks "?" and waits for the message form: a window of the program's title, mostly in the
    face colour. Returns its number."""
    s.click("?")
    box = poll_until("no message box after ?", lambda: s.alive() and next(iter(s.other_windows()), None), interval=0.1)
    width, height = s.display.geometry(box)[2:]
    last = {}

    def in_face_colour():
        frame = s.display.capture(box, width, height)
        last["face"] = frame.count(FACE, (0, 0, width, height))
        return last["face"] > width * height // 2

    try:
        poll_until("the message box", in_face_colour, interval=0.1)
    except Timeout:
        raise Failure("the message box is not in the face colour (%d of %d pixels)" % (last["face"], width * height))
    print("ok   ? shows the message in a %dx%d form in the face colour" % (width, height))
    return box


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--form", default=DEFAULT_FORM, help="the tester's text form")
    parser.add_argument("--keep", help="directory for the frames taken")
    parser.add_argument("--display", choices=sorted(SCALE_SETTINGS), default="x11", help="the kind of display")
    parser.add_argument("--input", help="kalot_wayland_input, which gives the Wayland seat a pointer and a keyboard")
    parser.add_argument("--scales", help="the scales to run at (%s)" % "; ".join(
        "%s: %s" % (kind, ", ".join(settings)) for kind, settings in sorted(SCALE_SETTINGS.items())))
    args = parser.parse_args()
    scales = (args.scales or DEFAULT_SCALES[args.display]).split(",")
    unknown = [scale for scale in scales if scale not in SCALE_SETTINGS[args.display]]
    if unknown:
        parser.error("no settings for scale %s on %s" % (", ".join(unknown), args.display))
    display = XDisplay if args.display == "x11" else SwayDisplay
    missing = [t for t in display.TOOLS if not shutil.which(t)]
    if display is SwayDisplay and not (args.input and os.access(args.input, os.X_OK)):
        parser.error("the Wayland run needs --input PATH/kalot_wayland_input")
    if missing and display is SwayDisplay:
        print("skipped: the Wayland run needs %s (%s installs them)" % (", ".join(missing), display.PACKAGES))
        return SKIPPED
    if missing:
        print("missing tools: %s (scripts/deps installs them)" % ", ".join(missing), file=sys.stderr)
        return 1
    # A termination of the test ends the display and the program with it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    for scale in scales:
        print("== %s, scale %s" % (args.display, scale))
        keep = os.path.join(args.keep, "scale-" + scale) if args.keep else None
        if keep:
            os.makedirs(keep, exist_ok=True)
        harness = Harness(os.path.abspath(args.app), keep, scale, args.display, args.input)
        try:
            load_layout(args.form, round(float(scale) * DESIGN_PPI))
            harness.start_display()
            if args.display == "wayland":
                # A keyboard that came and went before the program starts.
                harness.display.flash_keyboard()
            harness.start_app()
            if args.display == "wayland" and scale == "1":
                check_output_move(harness)
                check_scale_change(harness)
            check(harness)
        except (Failure, subprocess.TimeoutExpired) as e:
            print("FAIL at scale %s: %s\n%s" % (scale, e, harness.report()), file=sys.stderr)
            return 1
        finally:
            harness.stop()
    print("all end-to-end checks passed on %s at scales %s" % (args.display, ", ".join(scales)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
