"""A screen of its own beside the suite's shared one, with a private session bus and, when a
test asks, Xfce's panel (its Status Tray is both a StatusNotifierWatcher and an XEmbed tray)
and Xfce's window manager: the real programs a desktop user has, instead of ours."""

import os
import re
import shutil
import subprocess
import tempfile

from .. import session
from .. import xsession
from .harness import ARTIFACTS, RUNTIME, wait_until

# One panel at the bottom right holding only the Status Tray, given through xfconf's own file
# so the panel asks nothing at its first start.
PANEL_XML = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=10;x=0;y=0"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="length" type="uint" value="20"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
"""


class Desktop:
    def __init__(self):
        self.display = None
        self.folder = tempfile.mkdtemp(prefix="vextorin-desktop-")
        self.procs = []
        self.address = None
        channel = os.path.join(self.folder, "config", "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(channel)
        with open(os.path.join(channel, "xfce4-panel.xml"), "w") as f:
            f.write(PANEL_XML)
        try:
            self.display = session.xvfb(self.spawn, number=os.environ.get("VEXTORIN_E2E_DISPLAY_2"))[1]
            self.address = session.session_bus(self.spawn, os.path.join(self.folder, "bus"))[1]
        except Exception:
            self.stop()
            raise

    def env(self, **extra):
        e = dict(os.environ)
        e.update(DISPLAY=self.display or "", DBUS_SESSION_BUS_ADDRESS=self.address or "",
                 XDG_RUNTIME_DIR=RUNTIME,
                 XDG_CONFIG_HOME=os.path.join(self.folder, "config"),
                 XDG_CACHE_HOME=os.path.join(self.folder, "cache"))
        e.update(extra)
        return e

    def run(self, *args):
        return subprocess.run(list(args), env=self.env(), capture_output=True, text=True)

    def spawn(self, name, args, pass_fds=()):
        with open(os.path.join(ARTIFACTS, "desktop-%s.log" % name), "wb") as log:
            proc = subprocess.Popen(args, env=self.env(), stdout=log, stderr=subprocess.STDOUT,
                                    pass_fds=pass_fds)
        self.procs.append(proc)
        return proc

    def has_bus_name(self, name):
        r = self.run("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                     "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name)
        return "boolean true" in r.stdout

    def start_panel(self):
        panel = self.spawn("panel", ["xfce4-panel", "--disable-wm-check"])
        up = wait_until(lambda: panel.poll() is not None or (
            self.has_bus_name("org.kde.StatusNotifierWatcher") and self.panel_rect()), 20)
        if not up or panel.poll() is not None:
            raise RuntimeError("xfce4-panel did not bring up its Status Tray; see desktop-panel.log")

    def start_window_manager(self):
        wm = self.spawn("xfwm4", ["xfwm4", "--compositor=off"])
        up = wait_until(lambda: wm.poll() is not None or "_NET_SUPPORTING_WM_CHECK(WINDOW)" in
                        self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK").stdout, 20)
        if not up or wm.poll() is not None:
            raise RuntimeError("xfwm4 did not come up; see desktop-xfwm4.log")

    def send(self, service, path, interface, method, *args):
        return self.run("dbus-send", "--session", "--print-reply", "--dest=" + service, path,
                        interface + "." + method, *args)

    def registered_items(self):
        """The items the panel's StatusNotifierWatcher holds."""
        r = self.send("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                      "org.freedesktop.DBus.Properties", "Get", "string:org.kde.StatusNotifierWatcher",
                      "string:RegisteredStatusNotifierItems")
        return re.findall(r'string "([^"]+)"', r.stdout)

    def tooltip_title(self, item):
        service, path = item.split("/", 1)
        r = self.send(service, "/" + path, "org.freedesktop.DBus.Properties", "Get",
                      "string:org.kde.StatusNotifierItem", "string:ToolTip")
        strings = re.findall(r'string "([^"]*)"', r.stdout)
        return strings[1] if len(strings) >= 2 else None

    def panel_rect(self):
        """(left, top, width, height) of the panel's window once X shows it."""
        found = self.run("xdotool", "search", "--onlyvisible", "--class", "xfce4-panel").stdout
        for wid in found.split():
            out = self.run("xwininfo", "-id", wid).stdout
            values = dict(re.findall(r"(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)", out))
            if values and int(values["Width"]) > 1 and int(values["Height"]) > 1:
                return tuple(int(values[k]) for k in ("Absolute upper-left X",
                                                      "Absolute upper-left Y", "Width", "Height"))
        return None

    def docked_icons(self):
        """Screen rectangles of our icons docked in the panel over XEmbed."""
        icons = []
        for m in re.finditer(r'\(("vextorin[^"]*") "Vextorin"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)',
                             self.run("xwininfo", "-root", "-tree").stdout):
            w, h, x, y = map(int, m.groups()[1:])
            if 1 < w <= 64 and 1 < h <= 64:
                icons.append((x, y, w, h))
        return icons

    def window_rect(self, title):
        return xsession.window_rect(self.env(), title)

    def screenshot(self, name):
        return xsession.screenshot(self.env(), ARTIFACTS, name)

    def xdotool(self, *args):
        xsession.xdotool(self.env(), *args)

    def stop(self):
        session.end_all(self.procs)
        self.procs = []
        shutil.rmtree(self.folder, ignore_errors=True)
