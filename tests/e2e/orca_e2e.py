#!/usr/bin/python3
"""KalotTester heard and worked by a screen reader: Debian's Orca, with speech-dispatcher and
espeak-ng speaking into libao's null output, on a private Xvfb display and a private session bus
with the AT-SPI2 bus launcher. Keys are real X key presses (xdotool through XTEST); what Orca
said and did is read from its debug log:

- Tab moves through the keypad and Orca speaks each key's name with its role (at least 12
  distinct keys), and its log shows it processed the key events our program handed the registry;
- Space on a focused colour button, and an arrow to the next, make it speak the new state;
- "?" (Space on it) makes it speak the alert and its lines, and Return gives the focus back to "?";
- after another window had the keyboard, coming back makes it speak our frame again;
- KalotTester keeps answering throughout.

Usage: dbus-run-session -- orca_e2e.py --tester PATH [--keep DIR]
Skipped (status 77) when Orca, speech-dispatcher, espeak-ng or the X tools are missing.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import access_e2e as access  # noqa: E402  (the accessibility bus)
import tester_e2e as e2e  # noqa: E402  (the private X display)

WAIT = 30.0  # seconds any single thing Orca must say may take (it is slow on a loaded machine)
SKIPPED = 77
TOOLS = ("orca", "speech-dispatcher", "espeak-ng", "xdotool", "Xvfb", "xclock", "/usr/libexec/at-spi-bus-launcher")
Failure = e2e.Failure


class Orca:
    """Orca with a home of its own, its debug log followed from where the last check read."""

    def __init__(self, home):
        self.home = home
        self.log = os.path.join(home, "orca-debug.out")
        self.read_to = 0
        prefs = os.path.join(home, "orca")
        os.makedirs(prefs)
        config = os.path.join(home, ".config")
        os.makedirs(os.path.join(config, "speech-dispatcher"))
        # speech-dispatcher spawned by Orca reads its settings from here: espeak-ng into libao,
        # whose default driver is the null one (nothing reaches a sound card).
        with open(os.path.join(config, "speech-dispatcher", "speechd.conf"), "w") as f:
            f.write('AudioOutputMethod "libao"\nAddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n'
                    'DefaultModule espeak-ng\nLogLevel 3\n')
        with open(os.path.join(home, ".libao"), "w") as f:
            f.write("default_driver=null\n")
        runtime = os.path.join(home, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=config, XDG_DATA_HOME=os.path.join(home, ".local"),
                        XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_RUNTIME_DIR=runtime,
                        GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="0")
        # Orca writes its log through a buffer of its own; line by line, the log says what Orca
        # said when it said it. Orca also refuses to start while any other Orca of the same user
        # runs, though another test's Orca serves another display and bus: that check is left out.
        launch = ("import builtins, runpy, sys\n"
                  "real_open = builtins.open\n"
                  "def line_buffered(file, mode='r', buffering=-1, *args, **kwargs):\n"
                  "    if file == sys.argv[-1] and 'w' in mode:\n"
                  "        buffering = 1\n"
                  "    return real_open(file, mode, buffering, *args, **kwargs)\n"
                  "builtins.open = line_buffered\n"
                  "sys.argv[0] = 'orca'\n"
                  "orca = runpy.run_path(shutil_which_orca, run_name='orca_launcher')\n"
                  "orca['main'].__globals__['otherOrcas'] = lambda: []\n"
                  "sys.exit(orca['main']())\n").replace(
                      "shutil_which_orca", repr(shutil.which("orca")))
        with open(shutil.which("orca")) as f:
            interpreter = f.readline()[2:].split()  # Orca's own Python, from its first line
        self.proc = subprocess.Popen(interpreter + ["-c", launch, "--user-prefs", prefs, "--debug-file", self.log],
                                     env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     preexec_fn=e2e.die_with_parent)

    def text(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def new_text(self):
        return self.text()[self.read_to:]

    def mark(self):
        """What Orca says from now on is what the next wait reads."""
        self.read_to = len(self.text())

    @staticmethod
    def spoken(text):
        return re.findall(r"SPEECH OUTPUT: '([^']*)'", text)

    def wait(self, what, condition, timeout=WAIT):
        """Waits until condition(the log from the reading point on) gives something."""
        deadline = time.monotonic() + timeout
        while True:
            text = self.new_text()
            found = condition(text)
            if found:
                return found
            if self.proc.poll() is not None:
                raise Failure("Orca ended (status %s) while waiting for %s" % (self.proc.returncode, what))
            if time.monotonic() > deadline:
                said = self.spoken(text)
                raise Failure("Orca did not say %s within %d s; it said %r" % (what, timeout, said[-15:]))
            time.sleep(0.05)

    def wait_speech(self, what, pattern, timeout=WAIT):
        """The first thing said from the reading point on that matches; reading goes on after it."""
        regex = re.compile(pattern)

        def said(text):
            for spoken in re.finditer(r"SPEECH OUTPUT: '([^']*)'", text):
                m = regex.search(spoken.group(1))
                if m:
                    return m, spoken.end()
            return None
        found, end = self.wait(what, said, timeout)
        self.read_to += end
        return found


def key(name, window=None):
    """A real key press and release through XTEST, to the window with the keyboard."""
    subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True, timeout=20)


def focus_window(window):
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=20)


def find_window(title):
    out = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^%s$" % re.escape(title)],
                         capture_output=True, timeout=60).stdout.split()
    if not out:
        raise Failure("no window titled %r" % title)
    return out[0].decode()


def switch_away_and_back(orca, window, other):
    """As Alt+Tab does: Alt goes to KalotTester (and through the registry to Orca), then the
    other window takes the keyboard, then ours again. Orca forgets the window it had only when
    the deactivation comes within a second of the user's last key (its sign of a switch the
    user made); on a loaded machine it may come later, and the switch is made again."""
    for _ in range(5):
        orca.mark()
        key("alt")
        orca.wait("Alt handed to Orca", lambda text: re.search(
            r"KEYBOARD_EVENT:\s+type=(?:ATSPI_)?KEY_RELEASED_EVENT\s+id=65513", text))
        focus_window(other)
        done = orca.wait("KalotTester's frame deactivated", lambda text: re.search(
            r"OBJECT EVENT: window:deactivate .*?\^\^\^\^\^ PROCESS OBJECT EVENT window:deactivate", text, re.S))
        late = "Not clearing state" in done.group(0)
        orca.mark()
        focus_window(window)
        if not late:
            orca.wait_speech("KalotTester's frame on return", r"KalotTester\b.*frame")
            return
        orca.wait("KalotTester's frame activated again", lambda text: "PROCESS OBJECT EVENT window:activate ^^^^^" in text)
    raise Failure("the switch to another window never came within a second of the user's key")


def check(orca, tester, message):
    proc = access.start([tester])
    try:
        window = find_window("KalotTester")
        focus_window(window)
        orca.wait_speech("KalotTester's frame", r"KalotTester\b.*frame")

        # Tab through the keypad: each key's name with its role, until a colour button that is
        # not pressed has the focus.
        heard = set()
        for _ in range(40):
            key("Tab")
            m = orca.wait_speech("a control after Tab", r"^(.+) (push button|toggle button)( not pressed)?")
            if m.group(2) == "push button":
                heard.add(m.group(1))
            elif m.group(3) and len(heard) >= 12:
                break
        else:
            raise Failure("Tab never reached a colour button that is not pressed; keys heard: %s" % sorted(heard))
        if len(heard) < 12:
            raise Failure("Orca spoke %d keypad keys after Tab (%s), not 12" % (len(heard), sorted(heard)))
        colour = m.group(1)
        log = orca.text()
        # Handed over by our bridge through the registry: Tab's keysym, its keycode and name.
        tabs = re.findall(r"KEYBOARD_EVENT:\s+type=(?:ATSPI_)?KEY_PRESSED_EVENT\s+id=65289\s+hw_code=23\s+modifiers=\d+\s+"
                          r"event_string=\(Tab\)", log)
        if len(tabs) < 12:
            raise Failure("Orca's log shows %d presses of Tab it processed, not at least 12" % len(tabs))

        # Space presses the focused colour button: Orca says its new state.
        orca.mark()
        key("space")
        orca.wait_speech(colour + " pressed", r"(^|\s)(?<!not )pressed")
        # An arrow moves to the next colour button and presses it: Orca names it, pressed.
        orca.mark()
        key("Right")
        orca.wait_speech("the next colour pressed", r"^(?!%s\b)\S+ toggle button pressed" % re.escape(colour))

        # "?" gives the alert with its lines; Return closes it and the focus is on "?" again.
        for _ in range(25):
            key("Tab")
            m = orca.wait_speech("a control after Tab", r"^(.+) (push button|toggle button)")
            if m.group(1) == "?":
                break
        else:
            raise Failure("Tab never reached '?'")
        key("space")
        lines = [line for line in message.split("\n") if line]
        orca.wait("the alert with its lines %r" % lines,
                  lambda text: all(line in " ".join(orca.spoken(text)) for line in lines) and
                  "alert" in " ".join(orca.spoken(text)))
        key("Return")
        orca.wait_speech("'?' focused again", r"^\? push button")
        # Xvfb has no window manager to give the keyboard back to the window the alert belonged to.
        focus_window(window)

        # Another window takes the keyboard, then KalotTester again: Orca speaks our frame.
        other = subprocess.Popen(["xclock", "-name", "other", "-title", "Other"], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, preexec_fn=e2e.die_with_parent)
        try:
            switch_away_and_back(orca, window, find_window("Other"))
        finally:
            access.stop(other)
        if proc.poll() is not None:
            raise Failure("KalotTester ended: " + proc.stderr.read().decode(errors="replace"))
        # Still answering: one more Tab is heard.
        orca.mark()
        key("Tab")
        orca.wait_speech("a control after the return", r"(push button|toggle button)")
        print("orca: %d keypad keys heard with their role, the colour state, the alert and its return, the frame"
              % len(heard))
    finally:
        access.stop(proc)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tester", required=True)
    parser.add_argument("--message-source", required=True)
    parser.add_argument("--keep", help="copy Orca's debug log here")
    args = parser.parse_args()
    missing = [t for t in TOOLS if not shutil.which(t) and not os.access(t, os.X_OK)]
    if missing:
        print("SKIPPED: missing %s (scripts/deps access)" % ", ".join(missing))
        sys.exit(SKIPPED)
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        raise Failure("run inside a private session bus: dbus-run-session -- " + sys.argv[0])
    os.environ.pop("AT_SPI_BUS_ADDRESS", None)
    os.environ.pop("NO_AT_BRIDGE", None)
    home = tempfile.mkdtemp(prefix="kalot-orca-")
    display = access.start_display()
    launcher = orca = None
    try:
        launcher = access.start_accessibility_bus()
        subprocess.run(["dbus-send", "--session", "--dest=org.a11y.Bus", "/org/a11y/bus",
                        "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                        "string:ScreenReaderEnabled", "variant:boolean:true"], check=True, timeout=20)
        orca = Orca(home)
        orca.wait("Orca to start", lambda text: "Screen reader on" in "".join(orca.spoken(text)) or None, 60)
        orca.mark()
        check(orca, args.tester, access.author_message(args.message_source))
    finally:
        try:
            if orca:
                access.stop(orca.proc)
                if args.keep and os.path.exists(orca.log):
                    shutil.copy(orca.log, args.keep)
            # speech-dispatcher, spawned by Orca, ends by itself once no client is left.
            access.stop(launcher)
            display.stop()
        finally:
            shutil.rmtree(home, ignore_errors=True)
    print("orca: all checks passed")


if __name__ == "__main__":
    try:
        main()
    except Failure as e:
        print("FAILED: %s" % e, file=sys.stderr)
        sys.exit(1)
