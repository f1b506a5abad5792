"""Orca 43 itself reads the native program on Xfce (xfwm4 and Xfce's panel), as a blind user
hears it: speech-dispatcher with espeak-ng, an accessibility bus with the screen reader's flags
set, and Orca's own debug log, whose SPEECH OUTPUT lines are what is said. Keys go in as the
user presses them; the rocket in the panel is the one click (and the About text and the close
glyph, which no key reaches, are clicked as a sighted helper or a reader's mouse review would)."""

import os
import pty
import re
import select
import shutil
import threading
import time
import unittest

from .harness import ARTIFACTS, FORM_TITLE, IMAGE1, LABEL7, wait_until
from .xfce_desktop import XfceDesktop

SETTINGS = b"true\r\n15\r\n"
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)' ?\{'established'", re.S)
# Orca's settings: speech on, key echo off (so that what is said is what the program says).
ORCA_SETTINGS = """{
    "general": {"enableKeyEcho": false, "enableEchoByWord": false, "enableEchoByCharacter": false,
                "enableSpeech": true, "enableBraille": false, "speechServerFactory":
                "orca.speechdispatcherfactory", "firstStart": false},
    "keybindings": {}, "pronunciations": {}, "profiles": {"default": {"profile":
        ["Default", "default"], "enableKeyEcho": false, "enableEchoByWord": false,
        "enableEchoByCharacter": false, "enableBraille": false}}
}
"""


class OrcaDesktop(XfceDesktop):
    """Xfce with Orca running: its speech and its debug log, read from a pseudo-terminal (to a
    plain file Orca writes in blocks, and the end of a quiet moment stays in its memory)."""

    name = "orca"

    def start_session(self):
        self.spawn("a11y-bus", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        if not wait_until(lambda: self.run("gdbus", "call", "--session", "-d", "org.a11y.Bus", "-o",
                                           "/org/a11y/bus", "-m", "org.a11y.Bus.GetAddress").returncode == 0, 10):
            raise RuntimeError("the accessibility bus did not come up")
        for flag in ("IsEnabled", "ScreenReaderEnabled"):
            self.run("gdbus", "call", "--session", "-d", "org.a11y.Bus", "-o", "/org/a11y/bus", "-m",
                     "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", flag, "<true>")
        super().start_session()
        conf = os.path.join(self.folder, "speechd")
        shutil.copytree("/etc/speech-dispatcher", conf)
        with open(os.path.join(conf, "speechd.conf"), "a") as f:
            # No sound card: espeak-ng speaks into nothing, and the log says what was said.
            f.write('\nAddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\nDefaultModule espeak-ng\n'
                    'AudioOutputMethod "libao"\nLogDir "%s"\n' % self.folder)
        self.spawn("speech-dispatcher", ["speech-dispatcher", "-s", "-t", "0", "-C", conf])
        if not wait_until(lambda: os.path.exists(os.path.join(self.runtime, "speech-dispatcher",
                                                              "speechd.sock")), 10):
            raise RuntimeError("speech-dispatcher did not come up")
        prefs = os.path.join(self.folder, "orca")
        os.makedirs(prefs)
        with open(os.path.join(prefs, "user-settings.conf"), "w") as f:
            f.write(ORCA_SETTINGS)
        self.master, slave = pty.openpty()
        self.log_text = []
        self.lock = threading.Lock()
        threading.Thread(target=self.pump, daemon=True).start()
        self.orca = self.spawn("orca", ["orca", "-u", prefs, "--debug-file", os.ttyname(slave)])
        if not wait_until(lambda: "Screen reader on" in " ".join(self.said()), 30):
            raise RuntimeError("Orca did not come up; see %s" % self.log("orca"))

    def pump(self):
        while True:
            ready, _, _ = select.select([self.master], [], [], 0.2)
            if ready:
                try:
                    data = os.read(self.master, 65536)
                except OSError:
                    return
                with self.lock:
                    self.log_text.append(data.decode(errors="replace"))

    def debug_log(self):
        with self.lock:
            return "".join(self.log_text)

    def said(self):
        """Every utterance so far, without the full stop Orca ends some with."""
        return [u.strip().rstrip(".").strip() for u in SPEECH.findall(self.debug_log())]


def heard_in_order(utterances, expected):
    """Whether each pattern matches a whole utterance, in this order, others between."""
    k = 0
    for u in utterances:
        if k < len(expected) and re.fullmatch(expected[k], u, re.S):
            k += 1
    return k == len(expected)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class OrcaTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.d = OrcaDesktop()

    @classmethod
    def tearDownClass(cls):
        with open(os.path.join(ARTIFACTS, "orca-debug.log"), "w") as f:
            f.write(cls.d.debug_log())
        cls.d.stop()

    def rocket_click(self, button):
        left, top, width, height = self.rocket
        self.d.xdotool("mousemove", left + width // 2, top + height // 2, "click", button)

    def click(self, offset):
        rect = self.d.window_rect(FORM_TITLE)
        self.d.click(rect[0] + offset[0], rect[1] + offset[1])

    def keys(self, *keys):
        return lambda: self.d.xdotool("key", "--delay", "80", *keys)

    def word_key(self, key, *before):
        """Ctrl+arrow as a hand presses it: Ctrl is held until the move has been spoken. Orca
        reads the move by the keys down when the caret's event reaches it, and on a busy machine
        that event can come after a quick hand has let go of Ctrl (it then reads a character)."""
        def press():
            if before:
                self.d.xdotool("key", "--delay", "80", *before)
            # What the keys before are still saying is said first.
            said = -1
            for _ in range(20):
                time.sleep(0.4)
                if len(self.d.said()) == said:
                    break
                said = len(self.d.said())
            self.d.xdotool("keydown", "ctrl", "key", key)
            wait_until(lambda: len(self.d.said()) > said, 5)
            self.d.xdotool("keyup", "ctrl")
        return press

    def assert_responsive(self, pid, what):
        """The program is not spinning: under a fifth of a second of CPU in a second."""
        before = cpu_seconds(pid)
        time.sleep(1.0)
        self.assertLess(cpu_seconds(pid) - before, 0.2, "%s: the program spins" % what)

    def test_what_is_heard_at_each_moment(self):
        d = self.d
        run = d.start_program(settings=SETTINGS)
        self.addCleanup(run.stop)
        splash = wait_until(lambda: d.window_rect("Form2"), 10)
        self.assertTrue(splash, "no splash")
        d.click(splash[0] + splash[2] // 2, splash[1] + splash[3] // 2)
        d.xdotool("mousemove", 1000, 10)
        self.rocket = wait_until(d.rocket, 10)
        self.assertTrue(self.rocket, "no rocket in the panel")
        pid = run.proc.pid
        heard_log = open(os.path.join(ARTIFACTS, "orca-heard.txt"), "w")
        self.addCleanup(heard_log.close)
        moments = [
            # moment, what the user does, what must be heard (whole utterances, in order)
            ("the window opens", lambda: self.rocket_click(1),
             ["Vextorin settings dialog", "Command to run : text", "true"]),
            ("previous word in the command (at its end)", self.word_key("Left", "End"), ["true"]),
            ("next word in the command", self.word_key("Right"), ["true"]),
            ("the interval field", self.keys("Tab"),
             ["Time interval : text", "15 selected", "in minutes"]),
            ("previous word in the interval (at its end)", self.word_key("Left", "End"), ["15"]),
            ("next word in the interval", self.word_key("Right"), ["15"]),
            ("OK", self.keys("Tab"), ["OK push button", "Update & Save"]),
            ("the invalid interval box", self.keys("shift+Tab", "ctrl+a", "0", "Tab"),
             ["alert Invalid Interval", "Value for interval must be between 1 and 1440",
              "OK push button"]),
            # The focus was moving on to OK, and the keyboard is back there.
            ("the invalid interval box answered", self.keys("Return"),
             ["Vextorin settings dialog", "OK push button"]),
            ("the interval, put back", self.keys("shift+Tab"),
             ["Time interval : text", "15 selected", "in minutes"]),
            ("the About box", lambda: self.click(LABEL7),
             ["alert Vextorin v1\\.1", "\u00a9 Vextorin project\\s+Contact: the Vextorin project",
              "OK push button"]),
            ("the About box answered", self.keys("Return"),
             ["Vextorin settings dialog", "Time interval : text", "15( selected)?"]),
            ("the quit box", lambda: self.click(IMAGE1),
             ["alert Quit Vextorin \\?", "Are you sure you want to quit Vextorin \\?",
              "No push button"]),
            ("the quit box answered No", self.keys("Escape"),
             ["Vextorin settings dialog", "Time interval : text", "15( selected)?"]),
            ("the tray menu", lambda: (self.d.xdotool("key", "Escape"), self.rocket_click(3),
                                       time.sleep(1), self.d.xdotool("key", "--delay", "300", "Down", "Down")),
             ["Settings\u2026", "Every 15 minutes"]),
        ]
        for moment, act, expected in moments:
            with self.subTest(moment):
                start = len(d.said())
                act()
                heard = wait_until(lambda: heard_in_order(d.said()[start:], expected) and d.said()[start:], 8)
                print("%s: %r" % (moment, d.said()[start:]), file=heard_log, flush=True)
                self.assertTrue(heard, "%s: heard %r, not %r" % (moment, d.said()[start:], expected))
                # A word or a value is never heard cut short.
                self.assertNotIn("tru", heard, moment)
                self.assertNotIn("1 selected", heard, moment)
                if "word" in moment:
                    self.assert_responsive(pid, moment)
                time.sleep(0.5)
        d.xdotool("key", "Escape")
        self.assertTrue(run.running())
        self.assertEqual(run.read(), SETTINGS)
