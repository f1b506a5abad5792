"""LXQt 1.2, as its users start it: startlxqt with Openbox as its window manager, its panel in
its default layout (a taskbar, a status notifier area that is the StatusNotifierWatcher, and
an XEmbed tray). The panel tells a screen reader what it holds: its taskbar's buttons and the
status notifier's items, with where they are."""

import re
import time

from .harness import wait_until
from .x11_desktop import X11Desktop

SESSION = ("--dest=org.lxqt.session", "/LXQtSession")
PANEL_MODULE = "lxqt-panel.desktop"


class LxqtDesktop(X11Desktop):
    name = "lxqt"

    def start_session(self):
        self.write_config("[General]\nwindow_manager=openbox\n", "lxqt", "session.conf")
        session = self.spawn("startlxqt", ["startlxqt"])
        if not wait_until(lambda: session.poll() is not None or self.panel_ready(), 60) or \
                session.poll() is not None:
            raise RuntimeError("LXQt did not bring up its panel; see %s" % self.log("startlxqt"))

    def panel_ready(self):
        return self.has_bus_name("org.kde.StatusNotifierWatcher") and self.taskbar() is not None

    def program_env(self):
        """The environment the session gives what it starts, as the panel has it."""
        pid = self.pid_of("lxqt-panel") or self.pid_of("lxqt-session")
        with open("/proc/%d/environ" % pid, "rb") as f:
            return dict(item.decode().split("=", 1) for item in f.read().split(b"\0") if b"=" in item)

    def panel(self):
        return self.atspi("lxqt-panel")

    def taskbar(self, rows=None):
        """The taskbar's buttons: the one part of the panel that holds check boxes (its
        buttons) beside a filler (shown while it has none); the desktop switcher's check boxes
        have no filler."""
        rows = self.panel() if rows is None else rows
        for i, row in enumerate(rows):
            children = []
            for child in rows[i + 1:]:
                if child["depth"] <= row["depth"]:
                    break
                if child["depth"] == row["depth"] + 1:
                    children.append(child)
            roles = {c["role"] for c in children}
            if "filler" in roles and roles <= {"filler", "check box"}:
                return [c for c in children if c["role"] == "check box"]
        return None

    def taskbar_entries(self):
        return [button["name"] for button in self.taskbar() or []]

    def tray_area(self):
        """Where the status notifier shows our item: its button, named by our tip."""
        for row in self.panel():
            if row["role"] == "push button" and row["description"].startswith("Vextorin ("):
                x, y, w, h = row["rect"]
                # A pixel or two around it: the button's box and the drawing's may not agree.
                return (x - 2, y - 2, w + 4, h + 4) if w > 0 and h > 0 else None
        return None

    def session_call(self, method, *args):
        return self.run("dbus-send", "--session", "--print-reply", *SESSION, "org.lxqt.session." + method,
                        *args)

    def stop_panel(self):
        # As the session's settings stop a module.
        r = self.session_call("stopModule", "string:" + PANEL_MODULE)
        if r.returncode != 0:
            raise RuntimeError("lxqt-session did not stop its panel: %s" % r.stderr)
        if not wait_until(lambda: not self.has_bus_name("org.kde.StatusNotifierWatcher") and
                          not self.pid_of("lxqt-panel"), 10):
            raise RuntimeError("the panel stayed")

    def start_panel(self):
        r = self.session_call("startModule", "string:" + PANEL_MODULE)
        if r.returncode != 0:
            raise RuntimeError("lxqt-session did not start its panel: %s" % r.stderr)
        if not wait_until(lambda: self.has_bus_name("org.kde.StatusNotifierWatcher"), 20):
            raise RuntimeError("the panel's status notifier did not come up")
        return time.monotonic()

    def modules(self):
        return re.findall(r'string "([^"]+)"', self.session_call("listModules").stdout)
