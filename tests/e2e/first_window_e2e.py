#!/usr/bin/env python3
"""Forms built in code in a real window: the README's window (first_window) and
examples/hello_dome on a private Xvfb display, at KALOT_SCALE 1 and 2. At scale 2 each opens at
twice its size at scale 1, and its domes equal kalot-render's images of the dome at twice the
size, ring width and font height, painted over the form's face; a dome that a click handler
adds is at scale 2 too.

Usage: first_window_e2e.py --first-window PATH --hello-dome PATH --render PATH/kalot-render
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tester_e2e as e2e  # noqa: E402  (the display, frames and xdotool helpers)

# Defaults of a new dome that the programs keep: ring width and font height at scale 1.
BEVEL_WIDTH, FONT_HEIGHT = 1, -11


def rendered(render, scale, caption, colour_options, pressed=False):
    """kalot-render's image of a 48x48 dome of the programs at the scale, over the face colour."""
    with tempfile.TemporaryDirectory() as tmp:
        png = os.path.join(tmp, "dome.png")
        size = 48 * scale
        e2e.run([render, "--size", "%dx%d" % (size, size), "--bevel-width", str(BEVEL_WIDTH * scale),
                 "--font-height", str(FONT_HEIGHT * scale), "--caption", caption, "--backdrop", "clBtnFace",
                 "--out-pressed" if pressed else "--out-released", png] + colour_options)
        return e2e.Frame(e2e.run(["convert", png, "-depth", "8", "rgb:-"]), size, size)


def region(frame, left, top, size):
    rows = [frame.rgb[((top + y) * frame.width + left) * 3:((top + y) * frame.width + left + size) * 3]
            for y in range(size)]
    return e2e.Frame(b"".join(rows), size, size)


class Program:
    """One program on the display, with its window and what it wrote to standard error."""

    def __init__(self, display, path, scale):
        self.display, self.path = display, path
        self.errors = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([path], env=dict(display.env, KALOT_SCALE=str(scale)), stdout=subprocess.DEVNULL,
                                     stderr=self.errors, preexec_fn=e2e.die_with_parent)
        self.window = e2e.poll_until("%s showing a window" % path, lambda: self.alive() and next(
            iter(display.windows("Hello, dome")), None), timeout=10)
        self.width, self.height = display.geometry(self.window)[2:]

    def alive(self):
        if self.proc.poll() is not None:
            raise e2e.Failure("%s has ended" % self.path)
        return True

    def frame(self):
        return e2e.poll_until("a frame of %s" % self.path, lambda: self.alive() and self.capture(), interval=0.1)

    def capture(self):
        try:
            return self.display.capture(self.window, self.width, self.height)
        except e2e.Failure:
            return None

    def report(self):
        self.errors.seek(0)
        err = self.errors.read().decode(errors="replace").strip()
        return "%s (pid %d): %s\nits standard error:%s\nthe windows of the display:%s" % (
            self.path, self.proc.pid, e2e.status_text(self.proc.poll()),
            "".join("\n  " + l for l in err.splitlines()) or " empty",
            "".join("\n  " + l for l in self.display.describe().splitlines()))

    def close(self):
        e2e.stop_process(self.proc)
        self.errors.close()


def wait_for_dome(program, want, left, top, what):
    last = {}

    def shown():
        last["diff"] = region(program.frame(), left, top, want.width).differences(want)
        return last["diff"] == 0

    try:
        e2e.poll_until(what, shown)
    except e2e.Timeout:
        raise e2e.Failure("%s: %d pixels differ from kalot-render's image" % (what, last["diff"]))


def check(display, args):
    sizes = {}
    for scale in (1, 2):
        for name, path in (("first_window", args.first_window), ("hello_dome", args.hello_dome)):
            what = "%s at scale %d" % (name, scale)
            program = Program(display, path, scale)
            try:
                sizes[name, scale] = program.width, program.height
                if scale == 2:
                    expected = tuple(2 * n for n in sizes[name, 1])
                    if sizes[name, 2] != expected:
                        raise e2e.Failure("%s opens at %s, not twice its size at scale 1 %s" %
                                          (what, sizes[name, 2], expected))
                if name == "first_window":
                    teal = ["--color-dark", "clTeal", "--font-color", "clWhite"]
                    wait_for_dome(program, rendered(args.render, scale, "One", teal), 12 * scale, 12 * scale, what)
                    display.move_pointer(program.window, 36 * scale, 36 * scale, "click")
                    wait_for_dome(program, rendered(args.render, scale, "Two", teal), 72 * scale, 12 * scale,
                                  what + ", the dome its click added")
                else:
                    wait_for_dome(program, rendered(args.render, scale, "One", [], pressed=True), 12 * scale,
                                  12 * scale, what + ", dome One")
                    wait_for_dome(program, rendered(args.render, scale, "Two", []), 72 * scale, 12 * scale,
                                  what + ", dome Two")
            except (e2e.Failure, subprocess.TimeoutExpired) as e:
                raise e2e.Failure("%s\n%s" % (e, program.report()))
            finally:
                program.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--first-window", required=True)
    parser.add_argument("--hello-dome", required=True)
    parser.add_argument("--render", required=True)
    args = parser.parse_args()
    display = e2e.XDisplay(None)
    try:
        display.start({k: v for k, v in os.environ.items() if k not in e2e.SCALE_VARIABLES + e2e.SESSION_VARIABLES})
        check(display, args)
    except (e2e.Failure, subprocess.TimeoutExpired) as e:
        print("FAIL: %s" % e, file=sys.stderr)
        return 1
    finally:
        display.stop()
    print("forms built in code open at the screen's scale, in a real window")
    return 0


if __name__ == "__main__":
    sys.exit(main())
