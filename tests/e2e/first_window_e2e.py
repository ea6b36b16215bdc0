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


def wait_for_dome(harness, want, left, top, what):
    deadline = time.monotonic() + e2e.WAIT
    while True:
        got = region(harness.window_frame(), left, top, want.width)
        differing = got.differences(want)
        if differing == 0:
            return
        if time.monotonic() > deadline:
            raise e2e.Failure("%s: %d pixels differ from kalot-render's image" % (what, differing))
        time.sleep(0.05)


def open_window(harness, program, scale):
    harness.env["KALOT_SCALE"] = str(scale)
    harness.proc = subprocess.Popen([program], env=harness.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, preexec_fn=e2e.die_with_parent)
    ids = e2e.run(["xdotool", "search", "--sync", "--name", "^Hello, dome$"], harness.env, timeout=10).split()
    if not ids:
        raise e2e.Failure("%s opened no window" % program)
    harness.window = ids[0].decode()
    return harness.geometry()


def close_window(harness):
    harness.proc.terminate()
    harness.proc.wait(5)


def check(harness, args):
    sizes = {}
    for scale in (1, 2):
        for name, program in (("first_window", args.first_window), ("hello_dome", args.hello_dome)):
            what = "%s at scale %d" % (name, scale)
            sizes[name, scale] = open_window(harness, program, scale)
            e2e.WIDTH, e2e.HEIGHT = sizes[name, scale]
            try:
                if scale == 2:
                    expected = tuple(2 * n for n in sizes[name, 1])
                    if sizes[name, 2] != expected:
                        raise e2e.Failure("%s opens at %s, not twice its size at scale 1 %s" %
                                          (what, sizes[name, 2], expected))
                if name == "first_window":
                    teal = ["--color-dark", "clTeal", "--font-color", "clWhite"]
                    wait_for_dome(harness, rendered(args.render, scale, "One", teal), 12 * scale, 12 * scale, what)
                    e2e.run(["xdotool", "mousemove", "--window", harness.window, str(36 * scale), str(36 * scale),
                             "click", "1"], harness.env)
                    wait_for_dome(harness, rendered(args.render, scale, "Two", teal), 72 * scale, 12 * scale,
                                  what + ", the dome its click added")
                else:
                    wait_for_dome(harness, rendered(args.render, scale, "One", [], pressed=True), 12 * scale,
                                  12 * scale, what + ", dome One")
                    wait_for_dome(harness, rendered(args.render, scale, "Two", []), 72 * scale, 12 * scale,
                                  what + ", dome Two")
            finally:
                close_window(harness)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--first-window", required=True)
    parser.add_argument("--hello-dome", required=True)
    parser.add_argument("--render", required=True)
    args = parser.parse_args()
    harness = e2e.Harness(None, None, "1")
    try:
        harness.start_display()
        check(harness, args)
    except (e2e.Failure, subprocess.TimeoutExpired) as e:
        print("FAIL: %s" % e, file=sys.stderr)
        return 1
    finally:
        harness.stop()
    print("forms built in code open at the screen's scale, in a real window")
    return 0


if __name__ == "__main__":
    sys.exit(main())
