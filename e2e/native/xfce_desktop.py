"""Xfce as its users have it: xfwm4, and Xfce's panel holding its Status Tray, which takes the
program's icon as a StatusNotifierItem (it is also an XEmbed tray)."""

import re
import time

from .desktop import PANEL_XML
from .harness import wait_until
from .x11_desktop import X11Desktop


class XfceDesktop(X11Desktop):
    """xfwm4 with Xfce's panel, whose Status Tray takes the icon."""

    name = "xfce"

    def start_session(self):
        self.write_config(PANEL_XML, "xfce4", "xfconf", "xfce-perchannel-xml", "xfce4-panel.xml")
        wm = self.spawn("xfwm4", ["xfwm4", "--compositor=off"])
        if not wait_until(lambda: wm.poll() is not None or "window id #" in
                          self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK").stdout, 20) \
                or wm.poll() is not None:
            raise RuntimeError("xfwm4 did not come up; see %s" % self.log("xfwm4"))
        self.start_panel()
        # The panel as drawn with no icon: the rocket is what differs from it later.
        self.empty = wait_until(self.settled_tray, 10)

    def tray_picture(self):
        left, top, width, height = self.tray_area()
        return self.run_bytes("import", "-window", "root", "-crop", "%dx%d+%d+%d" % (
            width, height, left, top), "-depth", "8", "rgb:-")

    def settled_tray(self):
        first = self.tray_picture()
        time.sleep(0.3)
        return first if first == self.tray_picture() else None

    def rocket(self):
        """(left, top, size, size) of the icon the panel drew since it came up empty, or None. Xfce's
        panel scales the icon, so it is found by what changed, not by its drawing."""
        area = self.tray_area()
        if not area or not self.empty:
            return None
        now = self.tray_picture()
        if len(now) != len(self.empty):
            return None
        xs, ys = [], []
        for i in range(0, len(now), 3):
            if now[i:i + 3] != self.empty[i:i + 3]:
                xs.append((i // 3) % area[2])
                ys.append((i // 3) // area[2])
        if not xs:
            return None
        size = max(max(xs) - min(xs), max(ys) - min(ys)) + 1
        return area[0] + min(xs), area[1] + min(ys), size, size

    def start_panel(self):
        self.panel = self.spawn("xfce4-panel", ["xfce4-panel", "--disable-wm-check"])
        if not wait_until(lambda: self.panel.poll() is not None or (
                self.has_bus_name("org.kde.StatusNotifierWatcher") and self.tray_area()), 20) or \
                self.panel.poll() is not None:
            raise RuntimeError("xfce4-panel did not come up; see %s" % self.log("xfce4-panel"))
        return time.monotonic()

    def tray_area(self):
        for wid in self.run("xdotool", "search", "--onlyvisible", "--class", "xfce4-panel").stdout.split():
            out = self.run("xwininfo", "-id", wid).stdout
            values = dict(re.findall(r"(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", out))
            if values and int(values["Width"]) > 1 and int(values["Height"]) > 1:
                return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                                      "Width", "Height"))
        return None
