#!/usr/bin/python3
"""The accessibility bridge as screen readers and test robots use it.

Run inside a private session bus (dbus-run-session). On a private Xvfb display it starts the
AT-SPI2 bus launcher (the registry starts on demand on the accessibility bus), switches
accessibility on (org.a11y.Status), and walks the programs with an AT-SPI2 client (pyatspi):

- KalotTester at scales 1 and 2: registered, its tree (printed), 20 buttons, the keys named by
  their captions, key "1" where the form puts it, Contains and the object at a point following
  the dome, the click action on keys and colour buttons, the display's text and the checked
  states, the events, and "?" giving an alert with the author's message whose OK closes it;
- a small form with two edits and a button: Tab moves the focus and the focus events come in
  order; text typed through EditableText is in the edit, within its MaxLength;
- without any bus, KalotTester shows its window as before and writes nothing.

Usage: dbus-run-session -- access_e2e.py --tester PATH --form-app PATH
                                        --message-source tester/Unit1.cpp
"""
import argparse
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tester_e2e as e2e  # noqa: E402  (the private X display)

WAIT = 10.0  # seconds any single expected change may take
KEYS = "0123456789*#"
COLOURS = ["White", "Yellow", "Grey", "Green"]


Failure = e2e.Failure
die_with_parent = e2e.die_with_parent


def start_display():
    """A private X server for the whole run, named in this process's DISPLAY."""
    display = e2e.XDisplay(None)
    display.start(dict(os.environ))
    os.environ["DISPLAY"] = display.env["DISPLAY"]
    return display


def session_call(*args):
    r = subprocess.run(["dbus-send", "--session", "--print-reply"] + list(args), capture_output=True, timeout=10)
    return r.returncode == 0, r.stdout.decode()


def start_accessibility_bus():
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
    deadline = time.monotonic() + WAIT
    while True:
        ok, out = session_call("--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus")
        if ok and "true" in out:
            break
        if time.monotonic() > deadline:
            raise Failure("the AT-SPI2 bus launcher did not take org.a11y.Bus")
        time.sleep(0.05)
    ok, out = session_call("--dest=org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                           "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true")
    if not ok:
        raise Failure("cannot switch accessibility on: " + out)
    return launcher


def author_message(path):
    """The author's message as the tester's source spells it (C escapes), its lines broken
    by LF as assistive technology reads them."""
    with open(path, encoding="utf-8") as f:
        match = re.search(r'AuthorMessage = "((?:[^"\\]|\\.)*)"', f.read())
    if not match:
        raise Failure("no AuthorMessage in " + path)
    return re.sub(r"\r\n?", "\n", match.group(1).encode().decode("unicode_escape"))


class Client:
    """The AT-SPI2 side: finding applications and objects, waiting, and collecting events."""

    def __init__(self):
        import pyatspi
        from gi.repository import Atspi, GLib
        self.pyatspi, self.Atspi, self.GLib = pyatspi, Atspi, GLib
        self.events = []
        pyatspi.Registry.registerEventListener(
            self.events.append, "object:state-changed:focused", "object:state-changed:checked",
            "object:text-changed:insert", "window:create", "window:destroy", "focus:")

    def pump(self, seconds=0.0):
        end = time.monotonic() + seconds
        context = self.GLib.MainContext.default()
        while True:
            while context.iteration(False):
                pass
            if time.monotonic() >= end:
                return
            time.sleep(0.01)

    def wait(self, what, condition):
        deadline = time.monotonic() + WAIT
        while True:
            self.pump()
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise Failure("timed out waiting for " + what)
            time.sleep(0.02)

    def application(self, name):
        def find():
            for app in self.pyatspi.Registry.getDesktop(0):
                if app is not None and app.name == name and app.childCount > 0:
                    # Every answer fresh from the program: the states change under the test.
                    app.set_cache_mask(self.Atspi.Cache.NONE)
                    return app
            return None
        return self.wait(name + " registered with its window", find)

    def walk(self, node):
        yield node
        for child in node:
            if child is not None:
                yield from self.walk(child)

    def find(self, root, role, name=None):
        return [n for n in self.walk(root) if n.getRoleName() == role and (name is None or n.name == name)]

    def one(self, root, role, name=None):
        found = self.find(root, role, name)
        if len(found) != 1:
            raise Failure("%d objects %s %r, not 1" % (len(found), role, name))
        return found[0]

    def states(self, node):
        return {self.pyatspi.stateToString(s) for s in node.getState().getStates()}

    def extents(self, node, coords):
        e = node.queryComponent().getExtents(coords)
        return (e.x, e.y, e.width, e.height)

    def listing(self, app):
        lines = []

        def add(node, depth):
            extents = ""
            if depth:
                extents = " (%d, %d, %dx%d)" % self.extents(node, self.pyatspi.WINDOW_COORDS)
            lines.append("%s%s %r [%s]%s" % ("  " * depth, node.getRoleName(), node.name,
                                             ", ".join(sorted(self.states(node))), extents))
            for child in node:
                add(child, depth + 1)
        add(app, 0)
        return "\n".join(lines)

    def text(self, node):
        return node.queryText().getText(0, -1)


def start(args, env=None):
    return subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            preexec_fn=die_with_parent)


def stop(proc):
    if proc and proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def check_tester(c, tester, scale, message):
    proc = start([tester] + (["--scale", str(scale)] if scale != 1 else []))
    try:
        app = c.application("KalotTester")
        frame = c.one(app, "frame")
        if scale == 1:
            print(c.listing(app))
        buttons = c.find(app, "push button") + c.find(app, "toggle button")
        if len(buttons) != 19:
            raise Failure("%d buttons, not 19" % len(buttons))
        # The tray (disabled, unnamed) is decoration: no button, nothing to do.
        tray = c.one(app, "filler")
        try:
            tray.queryAction()
            raise Failure("the tray offers actions")
        except NotImplementedError:
            pass
        if "focusable" in c.states(tray) or "sensitive" in c.states(tray):
            raise Failure("the tray offers itself to the user: %s" % sorted(c.states(tray)))
        keys = {k: c.one(app, "push button", k) for k in KEYS}
        one = keys["1"]
        expected = tuple(v * scale for v in (5, 37, 25, 25))
        if c.extents(one, c.pyatspi.WINDOW_COORDS) != expected:
            raise Failure("key 1 at %s in window coordinates at scale %s, not %s" %
                          (c.extents(one, c.pyatspi.WINDOW_COORDS), scale, expected))
        fx, fy = c.extents(frame, c.pyatspi.DESKTOP_COORDS)[:2]
        sx, sy = c.extents(one, c.pyatspi.DESKTOP_COORDS)[:2]
        if (sx - fx, sy - fy) != expected[:2]:
            raise Failure("key 1's screen place %s does not follow its window's %s" % ((sx, sy), (fx, fy)))
        # The dome, not its rectangle: the centre is on it, the rectangle's corner is not.
        x, y, w, h = expected
        component = one.queryComponent()
        if not component.contains(x + w // 2, y + h // 2, c.pyatspi.WINDOW_COORDS) or \
                component.contains(x, y, c.pyatspi.WINDOW_COORDS):
            raise Failure("key 1 does not contain its centre, or contains its rectangle's corner")
        at = frame.queryComponent().getAccessibleAtPoint(x + w // 2, y + h // 2, c.pyatspi.WINDOW_COORDS)
        if at is None or at.name != "1":
            raise Failure("the object at key 1's centre is %r" % (at and at.name))
        action = one.queryAction()
        said = (action.getName(0), action.getDescription(0), action.getKeyBinding(0))
        if said != ("click", "Presses the button", "space"):
            raise Failure("key 1's action says %r" % (said,))

        display = c.one(app, "text")
        if "read only" not in c.states(display) or "single line" not in c.states(display):
            raise Failure("the display's states are %s" % sorted(c.states(display)))
        before = c.text(display)
        del c.events[:]
        for key in "51":
            keys[key].queryAction().doAction(0)
        c.wait("the display to read %r" % (before + "51"), lambda: c.text(display) == before + "51")
        c.wait("a text insertion event from the display",
               lambda: any(e.type.startswith("object:text-changed:insert") and e.source == display
                           and str(e.any_data).endswith("51") for e in c.events))

        colours = {name: c.one(app, "toggle button", name) for name in COLOURS}
        for chosen in ("Grey", "Green", "White"):
            colours[chosen].queryAction().doAction(0)
            c.wait(chosen + " checked alone", lambda: [n for n, b in colours.items()
                                                      if "checked" in c.states(b)] == [chosen])
        c.wait("checked events for the colour buttons",
               lambda: any(e.type == "object:state-changed:checked" and e.detail1 == 1 and e.source.name == "Green"
                           for e in c.events))

        keys_before = c.text(display)
        c.one(app, "push button", "?").queryAction().doAction(0)
        alert = c.wait("the alert", lambda: (c.find(app, "alert") or [None])[0])
        if alert.description != message:
            raise Failure("the alert says %r, not the author's message" % alert.description)
        if c.one(alert, "label").queryText().getText(0, -1) != message:
            raise Failure("the alert's label does not read the author's message")
        if "modal" not in c.states(alert) or "active" not in c.states(alert):
            raise Failure("the alert is not modal and active: %s" % sorted(c.states(alert)))
        ok = c.one(alert, "push button", "OK")
        if "is default" not in c.states(ok):
            raise Failure("OK is not the alert's default button")
        ok.queryAction().doAction(0)
        c.wait("the alert to close", lambda: not c.find(app, "alert"))
        # The tester keeps running and answering.
        keys["0"].queryAction().doAction(0)
        c.wait("the display after the alert", lambda: c.text(display) == keys_before + "0")
        if proc.poll() is not None:
            raise Failure("KalotTester ended: " + proc.stderr.read().decode(errors="replace"))
        print("scale %s: KalotTester heard (19 buttons and the tray, key 1 at %s)" % (scale, expected))
    finally:
        stop(proc)


def check_form(c, form_app):
    proc = start([form_app])
    try:
        app = c.application(os.path.basename(form_app))
        first, second = c.one(app, "text", "First name"), c.one(app, "text", "Code")
        if second.description != "At most five characters":
            raise Failure("the second edit's description is %r" % second.description)
        send = c.one(app, "push button", "Send")
        if "focused" not in c.states(first):
            raise Failure("the first edit does not have the focus at the start")
        window = subprocess.run(["xdotool", "search", "--sync", "--name", "^Access form$"], capture_output=True,
                                timeout=10).stdout.split()[0].decode()
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=10)
        del c.events[:]
        for _ in range(3):
            subprocess.run(["xdotool", "key", "--window", window, "Tab"], check=True, timeout=10)
        focus = lambda: [e.source.name for e in c.events if e.type == "object:state-changed:focused" and e.detail1]
        c.wait("three focus events", lambda: len(focus()) >= 3)
        if focus() != ["Code", "Send", "First name"]:
            raise Failure("focus events %s, not Code, Send, First name" % focus())
        if "focused" not in c.states(first) or "focused" in c.states(send):
            raise Failure("the focus is not back on the first edit")

        del c.events[:]
        if not first.queryEditableText().insertText(0, "Ada", 3):
            raise Failure("the first edit refuses text")
        c.wait("the first edit to read 'Ada'", lambda: c.text(first) == "Ada")
        c.wait("the insertion event", lambda: any(e.type.startswith("object:text-changed:insert") and e.source == first
                                                  and e.any_data == "Ada" for e in c.events))
        if first.queryText().caretOffset != 3:
            raise Failure("the caret is at %d after the insertion, not 3" % first.queryText().caretOffset)
        # Each character's box lies in the edit, left of the next, and the point at its middle
        # is that character, in window coordinates and on the screen alike.
        for coords in (c.pyatspi.WINDOW_COORDS, c.pyatspi.DESKTOP_COORDS):
            field = first.queryComponent().getExtents(coords)
            boxes = [first.queryText().getCharacterExtents(i, coords) for i in range(3)]
            for i, (x, y, w, h) in enumerate(boxes):
                if w <= 0 or h <= 0 or x < field.x or x + w > field.x + field.width or y < field.y \
                        or y + h > field.y + field.height:
                    raise Failure("character %d's box %s is not inside the edit's %s" % (i, (x, y, w, h), field))
                if i and boxes[i - 1][0] + boxes[i - 1][2] > x:
                    raise Failure("character %d's box %s overlaps the one before" % (i, (x, y, w, h)))
                at = first.queryText().getOffsetAtPoint(x + w // 2, y + h // 2, coords)
                if at != i:
                    raise Failure("the point in the middle of character %d gives offset %d" % (i, at))
        second.queryEditableText().setTextContents("1234567")
        c.wait("the second edit cut to its MaxLength", lambda: c.text(second) == "12345")
        send.queryAction().doAction(0)
        result = c.one(app, "label")
        c.wait("the label to read what was typed", lambda: c.text(result) == "Ada 12345")
        print("form: focus events in order, EditableText typed within MaxLength")
    finally:
        stop(proc)


def check_without_bus(tester):
    """Without a session bus the tester shows its window as before and writes nothing. (What the
    bridge costs at start-up is measured by bench/startup, not here.)"""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "XDG_RUNTIME_DIR")}
    proc = subprocess.Popen([tester], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            preexec_fn=die_with_parent)
    try:
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^KalotTester$"],
                               capture_output=True, timeout=60)
        if found.returncode != 0 or proc.poll() is not None:
            raise Failure("without a bus the tester shows no window (status %s)" % proc.poll())
    finally:
        proc.terminate()
        out, err = proc.communicate(timeout=30)
    if proc.returncode != 0 or out or err:
        raise Failure("the tester without a bus: exit %d, wrote %r and %r" % (proc.returncode, out, err))
    print("without a bus: the tester shows its window, ends on SIGTERM with 0 and writes nothing")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tester", required=True)
    parser.add_argument("--form-app", required=True)
    parser.add_argument("--message-source", required=True)
    args = parser.parse_args()
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        raise Failure("run inside a private session bus: dbus-run-session -- " + sys.argv[0])
    os.environ.pop("AT_SPI_BUS_ADDRESS", None)
    os.environ.pop("NO_AT_BRIDGE", None)
    display = start_display()
    launcher = None
    try:
        check_without_bus(args.tester)
        launcher = start_accessibility_bus()
        c = Client()
        message = author_message(args.message_source)
        for scale in (1, 2):
            check_tester(c, args.tester, scale, message)
        check_form(c, args.form_app)
    finally:
        stop(launcher)
        display.stop()
    print("accessibility: all checks passed")


if __name__ == "__main__":
    try:
        main()
    except Failure as e:
        print("FAILED: %s" % e, file=sys.stderr)
        sys.exit(1)
