"""What the windows show, read from screenshots: every text ends before the control beside it.

The layout is fixed in twips while the labels size to their text, so a face wider than the one
named would run under the next control and hide the end of the text (the colon of
"Time interval :" under the interval field). Each case sets the screen resolution, and where
asked a wider face for "MS Sans Serif", in the prefix for the programs it starts.
"""

import subprocess
from contextlib import contextmanager

from .harness import (COMMAND1, TEXT1, TEXT2, E2ETest, env, screenshot, settled_screenshot,
                     tray_icons, wait_until, x_viewable, xdotool)
from .picture_files import differs

DESKTOP = "HKCU\\Control Panel\\Desktop"
SUBSTITUTES = "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes"

CASES = {
    "96 dpi": (96, None),
    "144 dpi": (144, None),
    # Much wider than the face Windows has: the labels must shrink to fit.
    "96 dpi, a wide face for MS Sans Serif": (96, "DejaVu Sans"),
}


# The interval field at 100 %, 125 % and 150 %, with the faces the test prefix maps, and with a
# much wider face for the one it names.
INTERVAL_CASES = {
    "96 dpi": (96, None),
    "120 dpi": (120, None),
    "144 dpi": (144, None),
    "96 dpi, a wide face for MS Sans Serif": (96, "DejaVu Sans"),
}


def reg(*args):
    subprocess.run(["wine", "reg", *args, "/f"], env=env(), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


@contextmanager
def looks(dpi, face):
    """The prefix at this resolution and face, put back as it was afterwards."""
    reg("add", DESKTOP, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi))
    if face:
        reg("add", SUBSTITUTES, "/v", "MS Sans Serif", "/d", face)
    try:
        yield
    finally:
        if face:
            reg("delete", SUBSTITUTES, "/v", "MS Sans Serif")
        reg("add", DESKTOP, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "96")


class Shot:
    """The pixels of one screenshot."""

    def __init__(self, path):
        self.path = path
        size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True,
                              text=True, check=True).stdout
        self.width, self.height = map(int, size.split())
        self.data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"],
                                   capture_output=True, check=True).stdout

    def at(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def columns(self, is_text, left, right, top, bottom):
        """The columns in [left, right) with a text pixel in rows [top, bottom)."""
        return [x for x in range(left, right)
                if any(is_text(self.at(x, y)) for y in range(top, bottom))]

    def rows(self, is_text, left, right, top, bottom):
        return [y for y in range(top, bottom)
                if any(is_text(self.at(x, y)) for x in range(left, right))]


def runs(values):
    """Consecutive runs in a sorted list of numbers, as (first, last) pairs."""
    out = []
    for v in values:
        if out and v == out[-1][1] + 1:
            out[-1] = (out[-1][0], v)
        else:
            out.append((v, v))
    return out


def navy(rgb):  # the labels on the blue gradient, whose green is always 50
    return rgb[1] < 35 and rgb[2] < 200


def grey(rgb):  # the credit; the gradient has no red
    return rgb[0] > 40


class LookTest(E2ETest):
    def px(self, twips):
        return (twips * self.dpi + 720) // 1440

    def rect(self, p, control):
        return tuple(map(int, p.probe_out("rect", control).split()))

    def assert_ends_before(self, shot, is_text, what, left, limit, top, bottom):
        """The text in rows [top, bottom) from left shows and ends a clear column before limit."""
        cols = shot.columns(is_text, left, limit, top, bottom)
        self.assertTrue(cols, "%s: no text to see" % what)
        self.assertLessEqual(cols[-1], limit - 2,
                             "%s touches the control at x=%d (text reaches x=%d)"
                             % (what, limit, cols[-1]))
        return cols

    def assert_colon_last(self, shot, cols, what, top, bottom):
        """The last glyph is a colon: narrow, two dots one above the other."""
        last = runs(cols)[-1]
        dots = runs(shot.rows(navy, last[0], last[1] + 1, top, bottom))
        self.assertEqual(len(dots), 2, "%s: the last glyph seen is not a colon (columns %r, "
                                       "rows %r)" % (what, last, dots))
        self.assertLessEqual(last[1] - last[0] + 1, self.px(90), "%s: last glyph too wide" % what)

    def check_splash(self, p, name):
        p.start(wait_for_icon=False, close_splash=False)
        rect = wait_until(p.splash_rect, 30)
        self.assertTrue(rect, "no splash")
        self.assertTrue(wait_until(lambda: x_viewable("Form2"), 5))
        left, top, right, bottom, _ = rect
        self.assertEqual(right - left, self.px(5070))
        between = (left + self.px(480), left + self.px(4590))
        bands = {"title": (top + self.px(60), top + self.px(630)),
                 "line": (top + self.px(630), bottom)}
        background = None

        def text(rgb):
            return sum(abs(a - b) for a, b in zip(rgb, background)) > 90

        def painted():  # X shows the window a moment before its texts are on it
            nonlocal background
            shot = Shot(screenshot("splash-" + name))
            background = shot.at(left + 2, top + 2)
            return shot if all(shot.columns(text, *between, *band) for band in bands.values()) \
                else None

        shot = wait_until(painted, 2)
        self.assertTrue(shot, "the splash's title or line is missing")
        for what, band in bands.items():
            cols = shot.columns(text, between[0], between[1], *band)
            self.assertGreaterEqual(cols[0], between[0] + 2,
                                    "splash %s touches the left rocket" % what)
            self.assertLessEqual(cols[-1], between[1] - 3,
                                 "splash %s touches the right rocket" % what)
        # The line starts and ends with a dash: both are there, whole.
        line = runs(shot.columns(text, between[0], between[1], top + self.px(630), bottom))
        for end in (line[0], line[-1]):
            height = shot.rows(text, end[0], end[1] + 1, top + self.px(630), bottom)
            self.assertLessEqual(len(height), self.px(45), "splash line: no dash at its end")
        xdotool("mousemove", (left + right) // 2, (top + bottom) // 2, "click", 1)

    def check_window(self, p, name):
        self.assertTrue(wait_until(tray_icons, 30), "no icon")
        p.reveal()
        form = tuple(map(int, p.probe_out("formrect").split()[:4]))
        self.assertEqual(form[2] - form[0], self.px(6255))
        x0, y0 = form[0], form[1]

        def painted():  # the labels stand on the gradient, painted after the window shows
            shot = Shot(screenshot("window-" + name))
            return shot if shot.columns(navy, x0, form[2], y0, y0 + self.px(480)) else None

        shot = wait_until(painted, 5)
        self.assertTrue(shot, "the labels were not painted")
        text1, text2, ok = (self.rect(p, c) for c in (TEXT1, TEXT2, COMMAND1))
        glyph_left = x0 + self.px(5970)

        cols = self.assert_ends_before(shot, navy, "Command to run :", x0 + self.px(165),
                                       x0 + self.px(4620), y0 + self.px(120), text1[1])
        self.assert_colon_last(shot, cols, "Command to run :", y0 + self.px(120), text1[1])
        label_rows = shot.rows(navy, x0 + self.px(165), x0 + self.px(4620), y0, text1[1])
        self.assertLessEqual(label_rows[-1], text1[1] - 2, "Command to run : touches its field")

        cols = self.assert_ends_before(shot, navy, "Time interval :", x0 + self.px(165), text2[0],
                                       y0 + self.px(840), form[3])
        self.assert_colon_last(shot, cols, "Time interval :", y0 + self.px(840), form[3])

        cols = self.assert_ends_before(shot, navy, "minutes", text2[2], ok[0], y0 + self.px(840),
                                       form[3])
        self.assertGreaterEqual(cols[0], text2[2] + 1, "minutes touches the interval field")

        self.assert_ends_before(shot, grey, "the credit", x0 + self.px(4620), glyph_left,
                                y0 + self.px(60), text1[1] - 1)
        # The close glyph: its black cross in the middle, its light raised edge on the left.
        self.assertEqual(shot.at(glyph_left + self.px(120), y0 + self.px(60 + 105)), (0, 0, 0))
        self.assertEqual(shot.at(glyph_left, y0 + self.px(60 + 105)), (255, 255, 255))

    def test_every_text_ends_before_the_control_beside_it(self):
        for name, (dpi, face) in CASES.items():
            with self.subTest(name), looks(dpi, face):
                self.dpi = dpi
                p = self.program(settings=b"\r\n15\r\n")
                slug = name.replace(" ", "-").replace(",", "")
                try:
                    self.check_splash(p, slug)
                    self.check_window(p, slug)
                finally:
                    p.stop()

    def check_interval_field(self, p, slug):
        p.reveal()
        left, top, right, bottom = self.rect(p, TEXT2)

        def field(name):
            return settled_screenshot(name, left, top, right, bottom)

        # The day's interval as the settings file brings it: shown from its first digit.
        self.assertEqual(p.field_text(TEXT2), "1440")
        loaded = field("interval-loaded-" + slug)
        self.assertTrue(loaded, "the field did not settle")
        # Typed, the caret after it: still every digit, where they were.
        p.enter_text(TEXT2, "1440")
        cut = p.probe_out("whole", TEXT2, 1, 1440).splitlines()
        self.assertEqual(cut[:-1], [], "shown in part (value, caret from, caret to; %s)" % cut[-1])
        p.enter_text(TEXT2, "1440")
        xdotool("key", "Tab")  # no caret in the picture
        self.assertTrue(wait_until(lambda: p.probe_out("focus") == str(COMMAND1), 5),
                        "Tab did not move on to OK")
        typed = field("interval-typed-" + slug)
        self.assertTrue(typed, "the field did not settle")
        self.assertFalse(differs(typed, loaded), "1440 typed shows otherwise than 1440 loaded")

    def test_the_interval_field_shows_every_interval_whole(self):
        for name, (dpi, face) in INTERVAL_CASES.items():
            with self.subTest(name), looks(dpi, face):
                p = self.program(settings=b"\r\n1440\r\n")
                # Ended whatever this case found, so that the next case's probe finds its own.
                try:
                    p.start()
                    self.check_interval_field(p, name.replace(" ", "-").replace(",", ""))
                finally:
                    p.stop()
