"""A real X11 desktop, brought up as its users start it, on an Xvfb screen of its own with a
private session bus and a private, empty system bus (shells ask logind there). The desktops
(tint2_desktop.py, lxqt_desktop.py, plasma_desktop.py) say how they start and how their panel
is read; what they share is here: the screen, the buses, the programs started in it, the
rocket found by its pixels, and an end that leaves nothing of the desktop running."""

import os
import re
import shutil
import subprocess
import tempfile
import time
import uuid

from .. import session, xsession
from ..geometry import DRAWINGS, SCREEN, drawing
from .driver import Driver, Run, Window, exit_code
from .harness import ARTIFACTS, BUILD, wait_until


HERE = os.path.dirname(os.path.abspath(__file__))
# Debian's own Python: it has pyatspi and GTK's bindings, which the suite's Python may lack.
SYSTEM_PYTHON = "/usr/bin/python3"
MARK = "VEXTORIN_DESKTOP_MARK"

def drawings():
    """{size: [(x, y, (r, g, b)) for every opaque pixel]} of each drawing of the rocket."""
    found = {}
    for size in DRAWINGS:
        img = drawing(size)
        found[size] = [(x, y, img.colour_of(ch)) for y, row in enumerate(img.rows)
                       for x, ch in enumerate(row) if img.colour_of(ch) is not None]
    return found


def rgb(shot, rect):
    left, top, w, h = rect
    return subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (w, h, left, top), "+repage",
                           "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout


def find_drawing(shot, rect):
    """(size, left, top) of a drawing of the rocket that stands in rect pixel for pixel, every
    opaque pixel of it in its own colour; None if no drawing does."""
    left, top, w, h = rect
    left, top = max(left, 0), max(top, 0)
    w, h = min(w, SCREEN[0] - left), min(h, SCREEN[1] - top)
    rect = left, top, w, h
    data = rgb(shot, rect)
    if len(data) != 3 * w * h:
        return None
    for size, pixels in drawings().items():
        x0, y0, first = pixels[0]
        for oy in range(h - size + 1):
            for ox in range(w - size + 1):
                at = 3 * ((oy + y0) * w + ox + x0)
                if tuple(data[at:at + 3]) != first:
                    continue
                if all(tuple(data[3 * ((oy + y) * w + ox + x):3 * ((oy + y) * w + ox + x) + 3]) == c
                       for x, y, c in pixels):
                    return size, left + ox, top + oy
    return None


class Probe:
    """A program the user types into (typing_probe.py), to see where the keys go."""

    TITLE = "Typing probe"

    def __init__(self, desktop):
        self.proc = desktop.spawn("typing-probe", [SYSTEM_PYTHON, os.path.join(HERE, "typing_probe.py")],
                                  stdout=subprocess.PIPE)
        os.set_blocking(self.proc.stdout.fileno(), False)
        self.lines = []
        said = wait_until(lambda: [line for line in self.read() if line.startswith("window ")], 20)
        if not said:
            raise RuntimeError("the typing probe did not show its window")
        self.window = int(said[0].split()[1])

    def read(self):
        while True:
            line = self.proc.stdout.readline()
            if not line:
                return self.lines
            self.lines.append(line.decode().rstrip("\n"))

    def text(self):
        texts = [line[5:] for line in self.read() if line.startswith("text ")]
        return texts[-1] if texts else ""


class X11Desktop(Driver):
    """A desktop on its own screen and buses. Subclasses start the desktop (start_session),
    stop and start its panel (stop_panel, start_panel), say where the tray is (tray_area) and
    list the taskbar's entries (taskbar_entries)."""

    name = "x11"
    # A window of another program whose entry in the taskbar shows that the taskbar has taken
    # in the windows shown before it.
    MARKER = "Marker"

    def __init__(self):
        self.mark = uuid.uuid4().hex
        self.folder = tempfile.mkdtemp(prefix="vextorin-%s-" % self.name)
        self.home = os.path.join(self.folder, "home")
        self.runtime = os.path.join(self.folder, "runtime")
        for folder in (self.config_path(), self.runtime):
            os.makedirs(folder)
        os.chmod(self.runtime, 0o700)
        self.address = "unix:path=" + os.path.join(self.folder, "bus")
        self.system_address = "unix:path=" + os.path.join(self.folder, "system_bus")
        self.procs = []
        self.display = None
        self.xvfb = None
        os.makedirs(ARTIFACTS, exist_ok=True)
        started = time.monotonic()
        try:
            self.start_screen()
            self.start_buses()
            self.start_session()
            # The program the user works in, open for the whole run.
            self.probe = Probe(self)
            self.learn(Probe.TITLE)
        except Exception:
            self.stop()
            raise
        self.took = time.monotonic() - started

    # -- the screen, the buses, the processes ---------------------------------------------------

    def config_path(self, *parts):
        return os.path.join(self.home, ".config", *parts)

    def write_config(self, text, *parts):
        path = self.config_path(*parts)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def env(self, **extra):
        e = {k: v for k, v in os.environ.items()
             if k not in ("WAYLAND_DISPLAY", "XAUTHORITY", "SESSION_MANAGER", "DESKTOP_SESSION",
                          "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "KDE_FULL_SESSION",
                          "QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "XDG_DATA_HOME",
                          "XDG_CONFIG_HOME", "XDG_CACHE_HOME")}
        e.update({"DISPLAY": self.display or "", "DBUS_SESSION_BUS_ADDRESS": self.address,
                  "DBUS_SYSTEM_BUS_ADDRESS": self.system_address, "HOME": self.home,
                  "XDG_RUNTIME_DIR": self.runtime, "XDG_SESSION_TYPE": "x11",
                  "LIBGL_ALWAYS_SOFTWARE": "1", MARK: self.mark})
        e.update(extra)
        return e

    def log(self, name):
        return os.path.join(ARTIFACTS, "%s-%s.log" % (self.name, name))

    def spawn(self, name, args, env=None, cwd=None, stdout=None, pass_fds=()):
        with open(self.log(name), "ab") as log:
            proc = subprocess.Popen(args, env=env or self.env(), cwd=cwd, stdin=subprocess.DEVNULL,
                                    stdout=stdout or log, stderr=log, pass_fds=pass_fds)
        self.procs.append(proc)
        return proc

    def run(self, *args, **kwargs):
        return subprocess.run([str(a) for a in args], env=self.env(), capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, **kwargs)

    def run_bytes(self, *args):
        return subprocess.run([str(a) for a in args], env=self.env(), capture_output=True,
                              stdin=subprocess.DEVNULL, check=True).stdout

    def start_screen(self):
        self.xvfb, self.display = session.xvfb(self.spawn, SCREEN)

    def start_buses(self):
        session.system_bus(self.spawn, os.path.join(self.folder, "system_bus"),
                           os.path.join(self.folder, "system-bus.conf"))
        session.session_bus(self.spawn, os.path.join(self.folder, "bus"))

    def ours(self):
        """Every process started in this desktop, however far from us: each carries our mark."""
        return session.marked(("%s=%s" % (MARK, self.mark)).encode())

    def pid_of(self, program):
        """The process of ours that runs this program, or None."""
        for pid in self.ours():
            try:
                with open("/proc/%d/cmdline" % pid, "rb") as f:
                    if os.path.basename(f.read().split(b"\0")[0]) == program.encode():
                        return pid
            except OSError:
                continue
        return None

    def end(self, pids, timeout=10):
        """Asks these processes to end, then makes them; reaps those we started ourselves."""
        session.end_pids(pids, self.procs, timeout)

    def stop(self):
        servers = {p.pid for p in self.procs if p.args[0] in ("Xvfb", "dbus-daemon")}
        # The desktop first, as at a log-out; then its buses; its screen last.
        self.end([p for p in self.ours() if p not in servers])
        self.end([p for p in self.ours() if p != self.xvfb_pid()])
        self.end(self.ours())
        session.end_all(self.procs)
        self.procs = []
        shutil.rmtree(self.folder, ignore_errors=True)

    def xvfb_pid(self):
        return self.xvfb.pid if self.xvfb else None

    # -- what X and the window manager say --------------------------------------------------------

    def xdotool(self, *args):
        xsession.xdotool(self.env(), *args)

    def click(self, x, y):
        self.xdotool("mousemove", x, y, "click", 1)

    def active_window(self):
        """The window the window manager says has the keyboard (_NET_ACTIVE_WINDOW)."""
        m = re.search(r"window id # (0x[0-9a-f]+)", self.run("xprop", "-root", "_NET_ACTIVE_WINDOW").stdout)
        return int(m.group(1), 16) if m else None

    def focus(self):
        """The window that has the X input focus."""
        out = self.run("xdotool", "getwindowfocus").stdout.strip()
        return int(out) if out.isdigit() else None

    def window_id(self, title):
        """The viewable top-level window with this exact title."""
        found = self.run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title))
        ids = [int(w) for w in found.stdout.split()]
        return ids[0] if ids else None

    def window_rect(self, title):
        return xsession.window_rect(self.env(), title)

    def net_wm_state(self, window):
        return re.findall(r"_NET_WM_STATE_\w+", self.run("xprop", "-id", window, "_NET_WM_STATE").stdout)

    def wm_state(self, window):
        """Normal, Iconic or Withdrawn, as the window manager keeps it in WM_STATE."""
        m = re.search(r"window state: (\w+)", self.run("xprop", "-id", window, "WM_STATE").stdout)
        return m.group(1) if m else None

    def has_bus_name(self, name):
        r = self.run("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                     "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name)
        return "boolean true" in r.stdout

    def screenshot(self, name):
        return xsession.screenshot(self.env(), ARTIFACTS, "%s-%s" % (self.name, name))

    def atspi(self, application):
        """What this application shows a screen reader (atspi_tree.py), one dict an object."""
        out = subprocess.run([SYSTEM_PYTHON, os.path.join(HERE, "atspi_tree.py"), application],
                             env=self.env(), capture_output=True, text=True, timeout=60).stdout
        rows = []
        for line in out.splitlines():
            depth, role, name, description, x, y, w, h, states = line.split("\t")
            rows.append({"depth": int(depth), "role": role, "name": name,
                         "description": description, "rect": (int(x), int(y), int(w), int(h)),
                         "states": states.split(",") if states else []})
        return rows

    # -- the program and the windows around it ----------------------------------------------------

    def start_program(self, folder=None, settings=b"\r\n15\r\n", exe="vextorin", args=()):
        if folder is None:
            folder = tempfile.mkdtemp(prefix="run-", dir=self.folder)
            if settings is not None:
                with open(os.path.join(folder, "vextorin.cfg"), "wb") as f:
                    f.write(settings)
        path = os.path.join(BUILD, exe)
        proc = self.spawn("vextorin", [path, *args], env=self.program_env(), cwd=folder)
        return Run(proc, folder, lambda folder: exit_code([path], cwd=folder, env=self.program_env()))

    def program_env(self):
        """The program's environment: the session's, as a menu or autostart entry has it."""
        return self.env()

    def start_marker(self):
        return self.spawn("marker", ["xmessage", "-title", self.MARKER, "-name", "marker",
                                     "-geometry", "+40+160", "This window marks the taskbar."])

    def end_process(self, proc):
        session.end_all([proc])

    def rocket(self):
        """(left, top, size, size) of the rocket drawn one to one where the panel shows its
        tray, or None."""
        # Away from the tray: a panel draws the icon under the pointer lit up.
        self.xdotool("mousemove", 1000, 10)
        area = self.tray_area()
        found = area and find_drawing(self.screenshot("tray"), area)
        return found and (found[1], found[2], found[0], found[0])

    # -- the driver's words -------------------------------------------------------------------------

    def window(self, title):
        wid = self.window_id(title)
        rect = wid and self.window_rect(title)
        if not rect:
            return None
        pid = self.run("xdotool", "getwindowpid", wid).stdout.strip()
        return Window(title, *rect, int(pid) if pid.isdigit() else None)

    def keyboard_owner(self):
        """The window the window manager says is active, once X has the focus there too."""
        active = self.active_window()
        if active is None or active != self.focus():
            return None
        return self.run("xdotool", "getwindowname", active).stdout.rstrip("\n") or None

    other = Probe.TITLE
    taskbar = True

    def set_tray(self, on):
        """The panel stopped, or started again: then the moment its tray was there."""
        if on:
            return self.start_panel()
        self.stop_panel()
        return True

    def use_other(self):
        left, top, w, h = self.window_rect(Probe.TITLE)
        self.click(left + w // 2, top + h // 2)
        if not wait_until(lambda: self.keyboard_owner() == Probe.TITLE, 5):
            return False
        self.key("ctrl+a", "BackSpace")
        return wait_until(lambda: self.probe.text() == "", 5)

    def typed_into_other(self, text):
        self.type(text)
        return wait_until(lambda: self.probe.text() == text, 5)

    def key(self, *names):
        self.xdotool("key", *names)

    def type(self, text):
        self.xdotool("type", "--delay", "20", text)

    # -- what each desktop says -------------------------------------------------------------------

    def start_session(self):
        raise NotImplementedError

    def tray_area(self):
        """(left, top, width, height) of the screen where the tray shows our icon."""
        raise NotImplementedError

    def stop_panel(self):
        raise NotImplementedError

    def start_panel(self):
        """Starts the panel again; returns the moment its tray was there to take an icon."""
        raise NotImplementedError

    def learn(self, probe):
        """What the desktop needs to know before its taskbar can be read, once the probe is up."""

    def taskbar_entries(self):
        """The taskbar's entries, as the taskbar itself lists them: a name for each."""
        raise NotImplementedError
