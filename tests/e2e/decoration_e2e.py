#!/usr/bin/env python3
"""KalotTester on a compositor that draws no window frames: weston's headless backend offers no
xdg-decoration, so the Wayland window system frames the form itself (libdecor and its plugin).

Checks that the form shows on the screen pixel for pixel as its own screenshot, under a title
bar drawn above it, and that the program ends cleanly on SIGTERM. Exits 77 (skipped) when
weston, its screenshooter or libdecor's plugin is missing (scripts/deps wayland installs them).
"""
import argparse
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
TITLE_BAR = 24  # the plugin's title bar, in pixels at scale 1
WAIT = 20


class Failure(Exception):
    pass


def rgb_of(png):
    """The pixels of a PNG file as rows of RGB bytes, with its width and height."""
    size = subprocess.run(["identify", "-format", "%w %h", png], check=True, capture_output=True, text=True).stdout
    width, height = map(int, size.split())
    data = subprocess.run(["convert", png, "-alpha", "off", "-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout
    return [data[y * width * 3:(y + 1) * width * 3] for y in range(height)], width, height


def find(screen, form):
    """The top-left corner where the form's rows are on the screen, or None."""
    rows, width = form[0], form[1]
    for y in range(len(screen) - len(rows) + 1):
        start = screen[y].find(rows[0])
        while start >= 0:
            if start % 3 == 0 and all(screen[y + i][start:start + width * 3] == rows[i] for i in range(len(rows))):
                return start // 3, y
            start = screen[y].find(rows[0], start + 1)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    args = parser.parse_args()
    tools = ["weston", "weston-screenshooter", "identify", "convert"]
    missing = [t for t in tools if not shutil.which(t)]
    if not glob.glob("/usr/lib/*/libdecor/plugins-1/libdecor-cairo.so"):
        missing.append("libdecor's cairo plugin")
    if missing:
        print("skipped: missing " + ", ".join(missing) + " (scripts/deps wayland)")
        return SKIP

    work = tempfile.mkdtemp(prefix="kalot-decoration-")
    os.chmod(work, 0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=work, WAYLAND_DISPLAY="kalot-decoration",
               KALOT_WINDOW_SYSTEM="wayland")
    for name in ("KALOT_SCALE", "GDK_SCALE", "QT_SCALE_FACTOR", "SDL_VIDEODRIVER", "WAYLAND_SOCKET"):
        env.pop(name, None)
    log = open(os.path.join(work, "weston.log"), "w")
    weston = subprocess.Popen(["weston", "--backend=headless-backend.so", "--use-pixman", "--no-config", "--debug",
                               "--idle-time=0", "--socket=kalot-decoration", "--width=640", "--height=480"],
                              env=env, stdout=log, stderr=subprocess.STDOUT, cwd=work)
    app = None
    try:
        deadline = time.time() + WAIT
        while not os.path.exists(os.path.join(work, "kalot-decoration")):
            if time.time() > deadline or weston.poll() is not None:
                raise Failure("weston did not start: " + open(log.name).read()[-2000:])
            time.sleep(0.05)

        expected_png = os.path.join(work, "expected.png")
        subprocess.run([args.app, "--screenshot", expected_png], check=True, env=env)
        form = rgb_of(expected_png)
        app = subprocess.Popen([args.app], env=env, cwd=work)

        place = None
        deadline = time.time() + WAIT
        while place is None:
            if time.time() > deadline:
                raise Failure("the form did not show as its screenshot within %d s" % WAIT)
            if app.poll() is not None:
                raise Failure("KalotTester ended with status %d" % app.returncode)
            for old in glob.glob(os.path.join(work, "wayland-screenshot-*.png")):
                os.remove(old)
            subprocess.run(["weston-screenshooter"], env=env, cwd=work, check=True)
            shots = glob.glob(os.path.join(work, "wayland-screenshot-*.png"))
            if shots:
                screen = rgb_of(shots[0])[0]
                place = find(screen, form)
            if place is None:
                time.sleep(0.2)
        x, y = place
        print("the form shows at %d,%d" % (x, y))

        # The title bar: dark rows above the form, across its width.
        if y < TITLE_BAR:
            raise Failure("no room for a title bar above the form at %d,%d" % (x, y))
        dark = total = 0
        for row in screen[y - TITLE_BAR:y]:
            for i in range(x * 3, (x + form[1]) * 3, 3):
                total += 1
                dark += max(row[i:i + 3]) < 80
        if dark < total * 0.6:
            raise Failure("no title bar above the form: %d of %d pixels are dark" % (dark, total))
        print("title bar above it: %d of %d pixels dark" % (dark, total))

        app.send_signal(signal.SIGTERM)
        status = app.wait(timeout=WAIT)
        app = None
        if status != 0:
            raise Failure("KalotTester ended with status %d on SIGTERM" % status)
        print("decoration_e2e: passed")
        return 0
    except Failure as error:
        print("decoration_e2e: FAILED: %s" % error)
        return 1
    finally:
        if app:
            app.kill()
            app.wait()
        weston.terminate()
        try:
            weston.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            weston.kill()
            weston.wait()
        log.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
