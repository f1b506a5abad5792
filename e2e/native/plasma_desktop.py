"""KDE Plasma 5.27 on X11, as its users start it: startplasma-x11, with KWin, kded (whose
status notifier watcher takes the items) and plasmashell (whose panel shows them, with its task
manager). The screen locker is told never to lock. plasmashell tells a screen reader what its
panel holds: the task manager's entries and the system tray's items, with where they are."""

import re
import time

from .harness import wait_until
from .x11_desktop import X11Desktop

LOCKER = "[Daemon]\nAutolock=false\nLockOnResume=false\nTimeout=0\n"


class PlasmaDesktop(X11Desktop):
    name = "plasma"
    # kded's watcher outlives the panel.
    watcher_stays = True

    def start_session(self):
        self.write_config(LOCKER, "kscreenlockerrc")
        session = self.spawn("startplasma-x11", ["startplasma-x11"])
        if not wait_until(lambda: session.poll() is not None or self.panel_ready(), 90) or \
                session.poll() is not None:
            raise RuntimeError("Plasma did not bring up its panel; see %s" % self.log("startplasma-x11"))
        self.shell_env = self.environ(self.pid_of("plasmashell"))

    def our_item_registered(self):
        """Whether kded's watcher holds an item of the program under test."""
        r = self.run("dbus-send", "--session", "--print-reply",
                     "--dest=org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                     "org.freedesktop.DBus.Properties.Get", "string:org.kde.StatusNotifierWatcher",
                     "string:RegisteredStatusNotifierItems")
        program = self.pid_of("vextorin")
        for item in re.findall(r'string "([^"]+)"', r.stdout):
            service = item.split("/", 1)[0]
            owner = self.run("dbus-send", "--session", "--print-reply",
                             "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus.GetConnectionUnixProcessID",
                             "string:" + service)
            found = re.search(r"uint32 (\d+)", owner.stdout)
            if found and int(found.group(1)) == program:
                return True
        return False

    def host_registered(self):
        return any(n.startswith("org.kde.StatusNotifierHost-") for n in self.bus_names())

    def bus_names(self):
        r = self.run("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                     "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames")
        return re.findall(r'string "([^"]+)"', r.stdout)

    def panel_ready(self):
        names = self.bus_names()
        return ("org.kde.StatusNotifierWatcher" in names and "org.kde.KWin" in names and
                self.host_registered() and self.panel_rect() is not None)

    @staticmethod
    def environ(pid):
        with open("/proc/%d/environ" % pid, "rb") as f:
            return dict(item.decode().split("=", 1) for item in f.read().split(b"\0") if b"=" in item)

    def program_env(self):
        """The environment plasmashell gives what it starts from its menu."""
        return dict(self.shell_env)

    def shell(self):
        return self.atspi("plasmashell")

    def panel_rows(self, rows=None):
        """The objects of the panel: those under the window at the bottom of the screen."""
        rows = self.shell() if rows is None else rows
        for i, row in enumerate(rows):
            x, y, w, h = row["rect"]
            if row["depth"] == 1 and row["role"] == "frame" and w > 500 and 0 < h < 100 and y > 600:
                inside = []
                for child in rows[i + 1:]:
                    if child["depth"] <= 1:
                        break
                    inside.append(child)
                return row, inside
        return None, []

    def panel_rect(self):
        panel, _ = self.panel_rows()
        return panel["rect"] if panel else None

    def taskbar_entries(self):
        # The task manager's buttons of windows say what they do: "Activate <title>"; its
        # launchers say "Launch <program>".
        _, inside = self.panel_rows()
        return [row["name"] for row in inside
                if row["role"] == "push button" and row["description"].startswith("Activate ")]

    def tray_area(self):
        """Where the system tray shows our item: its button, named by the item's title."""
        _, inside = self.panel_rows()
        for row in inside:
            if row["role"] == "push button" and row["name"] == "Vextorin":
                x, y, w, h = row["rect"]
                # A pixel or two around it: the button's box and the drawing's may not agree.
                return (x - 2, y - 2, w + 4, h + 4) if w > 0 and h > 0 else None
        return None

    def stop_panel(self):
        pid = self.pid_of("plasmashell")
        self.end([pid])
        if not wait_until(lambda: not self.host_registered(), 10):
            raise RuntimeError("plasmashell's tray stayed")

    def start_panel(self):
        # As a user starts it again from a terminal or KRunner.
        shell = self.spawn("plasmashell", ["plasmashell"], env=self.shell_env)
        if not wait_until(lambda: shell.poll() is not None or self.host_registered(), 60) or \
                shell.poll() is not None:
            raise RuntimeError("plasmashell did not come back; see %s" % self.log("plasmashell"))
        return time.monotonic()
