#!/usr/bin/env python3
"""Input methods and the wheel on our Wayland window system, end to end: a form with a focused
edit (e2e_input_form) under a headless sway at output scales 1 and 2, with kalot_wayland_input
as the seat's pointer and keyboard and as an input method. The compositor relays the edit's text
input to the input method: its composition must show in the edit, and its commit must become the
edit's text; the wheel turned over the form must reach the form's OnMouseWheel in 120ths of a
notch, at the pointer's place in the form's pixels.

Usage: input_method_e2e.py --program PATH/e2e_input_form --input PATH/kalot_wayland_input
Without the tools of a Wayland run (scripts/deps wayland) it is skipped: status 77.
"""
import argparse
import os
import queue
import shutil
import signal
import subprocess
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tester_e2e as e2e  # noqa: E402  (the displays of the end-to-end test)

WAIT = 10  # seconds for the program to show what it was sent


class Program:
    """The form's program, its lines read as they come."""

    def __init__(self, path, env):
        self.process = subprocess.Popen([path], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        preexec_fn=e2e.die_with_parent)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.decode(errors="replace").rstrip("\n"))
        self.lines.put(None)

    def expect(self, *wanted):
        """Reads lines until each one wanted came, in any order; a Failure naming what came
        instead."""
        missing, seen = set(wanted), []
        while missing:
            try:
                line = self.lines.get(timeout=WAIT)
            except queue.Empty:
                raise e2e.Failure("waited for %r, got %r" % (sorted(missing), seen))
            if line is None:
                err = self.process.stderr.read().decode(errors="replace").strip()
                raise e2e.Failure("the program ended waiting for %r, after %r: %s" % (sorted(missing), seen, err))
            missing.discard(line)
            seen.append(line)

    def stop(self):
        e2e.stop_process(self.process)


def send(display, action, argument):
    display.input.stdin.write(("%s %s\n" % (action, argument)).encode())
    display.input.stdin.flush()
    answer = display.input.stdout.readline().strip().decode()
    if answer != "ok":
        raise e2e.Failure("the input method could not %s %r: %s" % (action, argument, answer or "no answer"))


def run_at(scale, program_path, input_path):
    display = e2e.SwayDisplay(scale, input_path)
    program = None
    try:
        display.start({k: v for k, v in os.environ.items() if k not in e2e.SESSION_VARIABLES})
        program = Program(program_path, dict(display.env, KALOT_WINDOW_SYSTEM="wayland"))
        program.expect("ready")
        window = e2e.poll_until("no window", lambda: (display.windows("Input form") or [None])[0])
        display.focus(window)
        send(display, "preedit", "nihon")
        program.expect("composition nihon")
        send(display, "commit", "\u65e5\u672c")
        program.expect("composition ", "text \u65e5\u672c")
        send(display, "preedit", "ka")
        program.expect("composition ka")
        s = display.scale
        display.move_pointer(window, 50 * s, 40 * s)
        send(display, "scroll", "1")
        program.expect("wheel -120 %d %d" % (50 * s, 40 * s))
        send(display, "scroll", "-2")
        program.expect("wheel 240 %d %d" % (50 * s, 40 * s))
        print("ok   scale %s: composition shown, commit inserted, wheel at the pointer" % scale)
    finally:
        if program:
            program.stop()
        display.stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True, help="e2e_input_form")
    parser.add_argument("--input", required=True, help="kalot_wayland_input")
    args = parser.parse_args()
    missing = [t for t in e2e.SwayDisplay.TOOLS if not shutil.which(t)]
    if missing:
        print("skipped: missing tools: %s (%s installs them)" % (", ".join(missing), e2e.SwayDisplay.PACKAGES))
        return 77
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        for scale in ("1", "2"):
            run_at(scale, os.path.abspath(args.program), os.path.abspath(args.input))
    except (e2e.Failure, subprocess.TimeoutExpired) as e:
        print("FAIL %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
