#!/usr/bin/env python3
"""Every video driver of the SDL library, through the SDL window system: kalot_open_form opens a
form in a window, shows it and closes it, or says why it cannot with the driver's name in its
message; none crashes or hangs. The drivers are the ones SDL lists (kalot_open_form --drivers),
each named in SDL_VIDEODRIVER, with a private X server and, where its tools are installed
(scripts/deps wayland), a headless Wayland compositor beside it. There x11, wayland and
offscreen have to open the form.

Usage: drivers_e2e.py --program PATH/kalot_open_form [--input PATH/kalot_wayland_input]
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tester_e2e as e2e  # noqa: E402  (the displays of the end-to-end test)

TIMEOUT = 30  # seconds a driver may take to open and close the form


def open_form(program, env, driver):
    """A line on what happened on the driver; a Failure when it crashed, hung, or failed without
    naming itself."""
    try:
        r = subprocess.run([program], env=dict(env, SDL_VIDEODRIVER=driver), capture_output=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        raise e2e.Failure("%s: still running after %d s" % (driver, TIMEOUT))
    said = (r.stdout + r.stderr).decode(errors="replace").strip()
    if r.returncode == 0 and "opened and closed a form" in said:
        return "opens and closes a form"
    if r.returncode == 1 and driver.lower() in said.lower():
        return "cannot open, and says so: %s" % said.splitlines()[-1]
    raise e2e.Failure("%s: %s: %s" % (driver, e2e.status_text(r.returncode), said or "nothing said"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True, help="kalot_open_form")
    parser.add_argument("--input", help="kalot_wayland_input, for the Wayland compositor")
    args = parser.parse_args()
    missing = [t for t in e2e.XDisplay.TOOLS if not shutil.which(t)]
    if missing:
        print("missing tools: %s (scripts/deps installs them)" % ", ".join(missing), file=sys.stderr)
        return 1
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    program = os.path.abspath(args.program)
    drivers = e2e.run([program, "--drivers"]).decode().split()
    wayland = args.input and all(shutil.which(t) for t in e2e.SwayDisplay.TOOLS)
    display = e2e.SwayDisplay("1", os.path.abspath(args.input)) if wayland else e2e.XDisplay(None)
    must_open = {"x11", "offscreen"} | ({"wayland"} if wayland else set())
    if not wayland:
        print("note: no Wayland compositor (%s installs one): the wayland driver only has to fail "
              "cleanly" % e2e.SwayDisplay.PACKAGES)
    try:
        display.start({k: v for k, v in os.environ.items() if k not in e2e.SESSION_VARIABLES})
        for driver in drivers:
            outcome = open_form(program, display.env, driver)
            if driver in must_open and not outcome.startswith("opens"):
                raise e2e.Failure("%s: %s" % (driver, outcome))
            print("ok   %s: %s" % (driver, outcome))
    except (e2e.Failure, subprocess.TimeoutExpired) as e:
        print("FAIL %s" % e, file=sys.stderr)
        return 1
    finally:
        display.stop()
    print("no video driver of SDL crashes the window system (%s)" % ", ".join(drivers))
    return 0


if __name__ == "__main__":
    sys.exit(main())
