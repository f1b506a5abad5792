"""tint2 on Openbox, as its users start it: openbox, then tint2 with its default configuration
(a launcher, a taskbar, an XEmbed system tray and a clock in a panel at the bottom).

tint2 draws its taskbar itself and tells nobody what it holds, so its entries are read from
its pixels: the buttons of two known windows (the typing probe and the marker) are learnt once
the desktop is up, and every later picture of the taskbar is read slot by slot against them."""

import re
import time

from .harness import wait_until
from .x11_desktop import X11Desktop

# The part of the panel the taskbar's first slots take: tint2's default panel keeps its
# tray and clock in the last two hundred pixels or so of the 1024.
TASKBAR_WIDTH = 700


def bbox(a, b, width):
    """(left, top, width, height) of the pixels that differ between two pictures of one size."""
    xs, ys = [], []
    for i in range(0, min(len(a), len(b)), 3):
        if a[i:i + 3] != b[i:i + 3]:
            xs.append((i // 3) % width)
            ys.append((i // 3) // width)
    if not xs:
        return None
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


class Tint2Desktop(X11Desktop):
    name = "tint2"

    def start_session(self):
        wm = self.spawn("openbox", ["openbox"])
        if not wait_until(lambda: wm.poll() is not None or "window id #" in
                          self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK").stdout, 20) \
                or wm.poll() is not None:
            raise RuntimeError("openbox did not come up; see %s" % self.log("openbox"))
        self.start_panel()
        # The taskbar with no window, once drawn.
        self.empty = self.settled_taskbar(lambda picture: True)

    def start_panel(self):
        self.panel = self.spawn("tint2", ["tint2"])
        if not wait_until(lambda: self.panel.poll() is not None or self.panel_rect(), 20) or \
                self.panel.poll() is not None:
            raise RuntimeError("tint2 did not come up; see %s" % self.log("tint2"))
        return time.monotonic()

    def stop_panel(self):
        self.end_process(self.panel)
        if not wait_until(lambda: not self.panel_rect(), 10):
            raise RuntimeError("tint2's panel stayed")

    def panel_rect(self):
        """(left, top, width, height) of tint2's panel window while X shows it."""
        for wid in self.run("xdotool", "search", "--onlyvisible", "--class", "tint2").stdout.split():
            out = self.run("xwininfo", "-id", wid).stdout
            values = dict(re.findall(r"(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", out))
            if values and int(values["Width"]) > 100:
                return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                                      "Width", "Height"))
        return None

    def tray_area(self):
        """Where tint2 embedded our icon: the panel's window tree lists its window."""
        for m in re.finditer(r'\("vextorin[^"]*" "Vextorin"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)',
                             self.run("xwininfo", "-root", "-tree").stdout):
            w, h, x, y = map(int, m.groups())
            if 1 < w <= 64 and 1 < h <= 64:
                return x, y, w, h
        return None

    # -- the taskbar, read from its pixels ------------------------------------------------------

    def taskbar_picture(self):
        left, top, _, height = self.panel_rect()
        return self.run_bytes("import", "-window", "root", "-crop", "%dx%d+%d+%d" % (
            TASKBAR_WIDTH, height, left, top), "-depth", "8", "rgb:-")

    def settled_taskbar(self, ready):
        """The taskbar's picture once it is ready and two pictures in a row agree."""
        last = []

        def settled():
            picture = self.taskbar_picture()
            if not ready(picture):
                last.clear()
                return None
            if last and last[-1] == picture:
                return picture
            last[:] = [picture]
            return None
        picture = wait_until(settled, 10)
        if not picture:
            raise RuntimeError("tint2's taskbar did not settle")
        return picture

    def slot(self, picture, k):
        """The picture of the k-th button's place (from 0)."""
        left, top, w, h = self.first
        x = left + k * self.pitch
        if x + w > TASKBAR_WIDTH:
            return None
        return b"".join(picture[3 * (row * TASKBAR_WIDTH + x):3 * (row * TASKBAR_WIDTH + x + w)]
                        for row in range(top, top + h))

    def learn(self, probe):
        """Learns where the buttons go and what the probe's and the marker's look like."""
        with_probe = self.settled_taskbar(lambda picture: picture != self.empty)
        self.first = bbox(self.empty, with_probe, TASKBAR_WIDTH)
        marker = self.start_marker()
        both = self.settled_taskbar(lambda picture: bbox(with_probe, picture, TASKBAR_WIDTH) and
                                    bbox(self.empty, picture, TASKBAR_WIDTH)[2] > self.first[2])
        left, _, width, _ = bbox(self.empty, both, TASKBAR_WIDTH)
        self.pitch = left + width - (self.first[0] + self.first[2])
        # The probe's button with the keyboard and without, the marker's with it.
        self.buttons = [(probe, self.slot(with_probe, 0)), (probe, self.slot(both, 0)),
                        (self.MARKER, self.slot(both, 1))]
        self.end_process(marker)
        self.settled_taskbar(lambda picture: self.slot(picture, 1) == self.slot(self.empty, 1))

    def taskbar_entries(self):
        picture = self.taskbar_picture()
        entries = []
        for k in range(20):
            here = self.slot(picture, k)
            if here is None or here == self.slot(self.empty, k):
                break
            entries.append(next((name for name, button in self.buttons if button == here), "?"))
        return entries
