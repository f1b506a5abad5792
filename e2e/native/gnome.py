"""GNOME Shell 43 brought up headless for the native suite: on an Xvfb screen (X11) or as a
headless Wayland compositor, with a private session bus, a private empty system bus and its own
settings, and with or without the AppIndicator extension (Ubuntu's desktop, or plain GNOME with
no tray at all).

The shell is read and driven through its own D-Bus interface: Shell.Eval for what it shows
(windows, the panel, the window tracker's answer) and for input (Clutter's virtual pointer and
keyboard, the only input a headless Wayland compositor takes), and org.gnome.Shell.Screenshot for
pictures. Both are refused outside the shell's unsafe mode, which a test-only extension in the
session's own data folder switches on; nothing of the machine's is changed."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

from .. import session
from .driver import SETTINGS, Driver, Run, Window, exit_code
from .harness import ARTIFACTS, BUILD, ROOT, wait_until

APPINDICATOR = "ubuntu-appindicators@ubuntu.com"
UNSAFE = "vextorin-unsafe-mode@tests.vextorin.org"
DESKTOP_ID = "org.vextorin.Vextorin"

UNSAFE_JS = """// Test only: lets the suite use Shell.Eval and the screenshot interface.
function init() {}
function enable() { global.context.unsafe_mode = true; }
function disable() { global.context.unsafe_mode = false; }
"""

# What a window of the program is, as the shell sees it: its place, whether it has the keyboard,
# and which application the window tracker matched it to (name, menu entry, icon).
WINDOWS_JS = """
const Shell = imports.gi.Shell;
const tracker = Shell.WindowTracker.get_default();
return global.get_window_actors().filter(a => !a.meta_window.is_override_redirect())
  .map(a => {
    const w = a.meta_window;
    const r = w.get_frame_rect();
    const app = tracker.get_window_app(w);
    const icon = app ? app.get_icon() : null;
    return {title: w.get_title(), x: r.x, y: r.y, width: r.width, height: r.height,
            pid: w.get_pid(), focus: w.has_focus(), minimized: w.minimized,
            drawn: a.visible && a.is_mapped() && r.width > 0 && r.height > 0,
            above: w.is_above(), skipTaskbar: w.skip_taskbar, x11: w.get_client_type() === 1,
            wmClass: w.get_wm_class(), appName: app ? app.get_name() : null,
            appId: app ? app.get_id() : null, icon: icon ? icon.to_string() : null};
  });
"""

# The panel's items that the AppIndicator extension made, each with its place and its menu.
TRAY_JS = """
const Main = imports.ui.main;
return Object.keys(Main.panel.statusArea).filter(k => k.startsWith('appindicator-'))
  .map(k => Main.panel.statusArea[k]).filter(b => b && b.visible && b.get_stage())
  .map(b => {
    const [x, y] = b.get_transformed_position();
    const [width, height] = b.get_transformed_size();
    const items = b.menu._getMenuItems().map(i => {
      const [ix, iy] = i.get_transformed_position();
      const [iw, ih] = i.get_transformed_size();
      return {label: i.label ? i.label.text : null, sensitive: i.sensitive, x: ix, y: iy,
              width: iw, height: ih, visible: i.visible && i.is_mapped()};
    });
    const ind = b._indicator;
    const icon = b._icon;
    const [iconX, iconY] = icon ? icon.get_transformed_position() : [null, null];
    const [iconWidth, iconHeight] = icon ? icon.get_transformed_size() : [null, null];
    return {id: ind ? ind.id : null, title: ind ? ind.title : null, x, y, width, height,
            icon: {x: iconX, y: iconY, width: iconWidth, height: iconHeight},
            menuOpen: b.menu.isOpen, items};
  });
"""


# Clutter's names of the keys for the characters that are not their own name.
KEY_NAMES = {" ": "space", "/": "slash", ".": "period", "-": "minus", "_": "underscore",
             "\n": "Return", ":": "colon", "'": "apostrophe", '"': "quotedbl"}


class ShellError(RuntimeError):
    pass


class GnomeShell(Driver):
    """One GNOME Shell session. backend: 'x11' (on Xvfb), 'wayland' (headless, no Xwayland)
    or 'xwayland' (headless, with the Xwayland a GNOME session has: X11 programs run there).
    The AppIndicator extension is off at start; set_tray() turns it on and off."""

    # The AppIndicator extension is the tray, turned on and off (set_tray); it opens the item's
    # menu on a click.
    menu_on_click = True

    def __init__(self, backend):
        self.backend = backend
        self.name = "gnome-" + backend
        # Wayland leaves a window's place to the compositor; X11 clients place their own.
        self.centres = backend != "wayland"
        self.procs = []
        self.folder = tempfile.mkdtemp(prefix="vextorin-gnome-")
        self.pointer_ready = False
        for name in ("home", "config", "cache", "run", "share/applications"):
            os.makedirs(self.path(name))
        os.chmod(self.path("run"), 0o700)
        self.log_path = os.path.join(ARTIFACTS, "gnome-%s.log" % backend)
        os.makedirs(ARTIFACTS, exist_ok=True)
        self._write_extension()
        self._write_menu_entry()
        base = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "XDG_SESSION_TYPE",
                             "QT_QPA_PLATFORM", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                             "GNOME_SETUP_DISPLAY")}
        base.update(HOME=self.path("home"), XDG_CONFIG_HOME=self.path("config"),
                    XDG_CACHE_HOME=self.path("cache"), XDG_DATA_HOME=self.path("data"),
                    XDG_RUNTIME_DIR=self.path("run"),
                    XDG_DATA_DIRS=self.path("share") + ":/usr/local/share:/usr/share",
                    XDG_CURRENT_DESKTOP="GNOME",
                    DBUS_SESSION_BUS_ADDRESS="unix:path=" + self.path("bus"),
                    DBUS_SYSTEM_BUS_ADDRESS="unix:path=" + self.path("system-bus"),
                    LIBGL_ALWAYS_SOFTWARE="1")
        self.base_env = base
        try:
            self._start()
        except Exception:
            self.stop()
            raise

    def path(self, name):
        return os.path.join(self.folder, name)

    # --- Bringing it up

    def _write_extension(self):
        folder = self.path("data/gnome-shell/extensions/" + UNSAFE)
        os.makedirs(folder)
        with open(os.path.join(folder, "metadata.json"), "w") as f:
            json.dump({"uuid": UNSAFE, "name": "Vextorin tests: unsafe mode",
                       "description": "Lets the test suite use Shell.Eval and screenshots.",
                       "shell-version": ["43"]}, f)
        with open(os.path.join(folder, "extension.js"), "w") as f:
            f.write(UNSAFE_JS)

    def _write_menu_entry(self):
        """The package's menu entry and the rocket in the icon theme, as installed, in a folder
        of XDG_DATA_DIRS: the window tracker matches the windows to it."""
        with open(os.path.join(ROOT, "packaging", "linux", DESKTOP_ID + ".desktop")) as f:
            entry = f.read()
        entry = entry.replace("Exec=vextorin ", "Exec=%s " % os.path.join(BUILD, "vextorin"))
        with open(self.path("share/applications/%s.desktop" % DESKTOP_ID), "w") as f:
            f.write(entry)
        for size, drawing in ((16, "rocket16.txt"), (24, "rocket24.txt"), (32, "rocket.txt")):
            folder = self.path("share/icons/hicolor/%dx%d/apps" % (size, size))
            os.makedirs(folder)
            subprocess.run([sys.executable, os.path.join(ROOT, "res", "make_art.py"),
                            os.path.join(ROOT, "res", drawing),
                            os.path.join(folder, "vextorin.png")],
                           check=True, capture_output=True)
        self.rocket_files = [self.path("share/icons/hicolor/%dx%d/apps/vextorin.png" % (s, s))
                             for s in (16, 24, 32)]

    def _spawn(self, args, env, log, pass_fds=()):
        proc = subprocess.Popen(args, env=env, stdout=log, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, pass_fds=pass_fds)
        self.procs.append(proc)
        return proc

    def _start(self):
        log = open(self.log_path, "wb")
        self.log = log
        # The buses get the session's environment: what they start (dconf, the accessibility
        # bus) keeps to the session's folders.
        env = dict(self.base_env)

        def spawn(name, args, pass_fds=()):
            return self._spawn(args, env, log, pass_fds)
        session.system_bus(spawn, self.path("system-bus"), self.path("system.conf"))
        session.session_bus(spawn, self.path("bus"))
        for schema, key, value in (
                ("org.gnome.shell", "welcome-dialog-last-shown-version", "'99.0'"),
                ("org.gnome.shell", "enabled-extensions", "['%s']" % UNSAFE),
                ("org.gnome.desktop.session", "idle-delay", "uint32 0"),
                ("org.gnome.desktop.screensaver", "lock-enabled", "false"),
                # No banners over the screen ("Logged in as a privileged user"), no animations
                # to wait for.
                ("org.gnome.desktop.notifications", "show-banners", "false"),
                ("org.gnome.desktop.interface", "enable-animations", "false")):
            self.gsettings("set", schema, key, value)

        if self.backend == "x11":
            self.display = session.xvfb(spawn)[1]
            env["DISPLAY"] = self.display
            env["XDG_SESSION_TYPE"] = "x11"
            args = ["gnome-shell", "--x11", "--replace", "--sm-disable"]
            self.client_env = dict(env)
        else:
            name = "vextorin-gnome-%d" % os.getpid()
            env["XDG_SESSION_TYPE"] = "wayland"
            args = ["gnome-shell", "--headless", "--wayland", "--virtual-monitor", "1024x768",
                    "--wayland-display=" + name, "--sm-disable"]
            if self.backend == "wayland":
                args.append("--no-x11")
            self.client_env = dict(env, WAYLAND_DISPLAY=name)
        self.shell = self._spawn(args, env, log)
        started = time.monotonic()
        up = wait_until(lambda: self.shell.poll() is not None or self._ready(), 60, 0.25)
        if not up or self.shell.poll() is not None:
            self.log.flush()
            with open(self.log_path, "rb") as f:
                said = f.read()[-1500:].decode(errors="replace")
            raise ShellError("GNOME Shell (%s) did not come up (%s); it said: %s" % (
                self.backend, "exit code %s" % self.shell.poll() if self.shell.poll() is not None
                else "Shell.Eval did not answer within 60 s", said))
        if self.backend == "xwayland":
            # Mutter's Xwayland: the display the session gives its programs.
            self.display, auth = self.eval(
                "const G = imports.gi.GLib; return [G.getenv('DISPLAY'), G.getenv('XAUTHORITY')];")
            self.client_env.update(DISPLAY=self.display, XAUTHORITY=auth)
        self.startup_seconds = time.monotonic() - started
        # The shell opens the overview once it has started, a moment after it says so: leave
        # it, as the Escape a user presses, until it stays closed.
        leave = "const o = imports.ui.main.overview; if (o.visible) o.hide(); return !o.visible;"
        if not wait_until(lambda: self.eval(leave) and (time.sleep(0.3) or self.eval(leave)),
                          20, 0.3):
            raise ShellError("the overview stayed open")

    def _ready(self):
        try:
            return self.eval("return !imports.ui.main.layoutManager._startingUp;")
        except ShellError:
            return False

    def gsettings(self, *args):
        return subprocess.run(["gsettings", *args], env=self.base_env, capture_output=True,
                              text=True, check=True).stdout.strip()

    def env(self, **extra):
        """What a program started in this session has."""
        e = dict(self.client_env)
        e.update(extra)
        return e

    # --- Reading and driving it

    def eval(self, body):
        """Runs a JavaScript function body in the shell; its return value, through JSON."""
        code = ("encodeURIComponent(JSON.stringify((() => {%s})())).replace(/'/g, '%%27')" % body)
        r = subprocess.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell",
                            "--object-path", "/org/gnome/Shell", "--method",
                            "org.gnome.Shell.Eval", code], env=self.base_env,
                           capture_output=True, text=True, timeout=30)
        out = r.stdout.strip()
        if r.returncode != 0 or not out.startswith("(true, '"):
            raise ShellError("Shell.Eval failed: %s%s" % (out, r.stderr.strip()))
        # Eval answers with JSON of the value: here a string of URI-encoded JSON, which no
        # quoting of gdbus's output can touch.
        text = urllib.parse.unquote(json.loads(out[len("(true, '"):-len("')")]))
        return json.loads(text) if text and text != "undefined" else None

    def windows(self, pid=None):
        found = self.eval(WINDOWS_JS)
        return [w for w in found if pid is None or w["pid"] == pid]

    def window_info(self, title, pid=None):
        """The shown window with this title, once it is drawn; or None."""
        for w in self.windows(pid):
            if w["title"] == title and w["drawn"] and not w["minimized"]:
                return w
        return None

    def app_icon_differences(self, pid, size=32):
        """How many pixels of the icon GNOME draws for the application of pid's window differ
        from the rocket of that size: the icon is drawn by the shell on a white square on the
        screen, taken from a screenshot and compared with the theme's file over white."""
        left, top = 600, 400
        placed = self.eval("""
const Shell = imports.gi.Shell;
const St = imports.gi.St;
const win = global.get_window_actors().map(a => a.meta_window).find(w => w.get_pid() === %d);
const app = win ? Shell.WindowTracker.get_default().get_window_app(win) : null;
if (!app) return false;
const box = new St.Bin({style: 'background-color: #ffffff;', x: %d, y: %d, width: %d, height: %d});
box.set_child(app.create_icon_texture(%d));
imports.ui.main.layoutManager.uiGroup.add_child(box);
global._vextorinIconProbe = box;
return true;""" % (pid, left, top, size, size, size))
        if not placed:
            return None
        try:
            rocket = self.path("share/icons/hicolor/%dx%d/apps/vextorin.png" % (size, size))
            expected = os.path.join(ARTIFACTS, "gnome-%s-app-icon-expected.png" % self.backend)
            subprocess.run(["convert", "-size", "%dx%d" % (size, size), "xc:white", rocket,
                            "-composite", expected], check=True)

            def differences():
                shot = self.screenshot("app-icon")
                got = os.path.join(ARTIFACTS, "gnome-%s-app-icon-got.png" % self.backend)
                subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (size, size, left, top),
                                "+repage", got], check=True)
                r = subprocess.run(["compare", "-metric", "AE", got, expected, "null:"],
                                   capture_output=True, text=True)
                return int(float(r.stderr.split()[0]))
            # The shell loads the icon in the background: a few frames may show the square alone.
            wait_until(lambda: differences() == 0, 5, 0.3)
            return differences()
        finally:
            self.eval("if (global._vextorinIconProbe) global._vextorinIconProbe.destroy(); "
                      "global._vextorinIconProbe = null; return true;")

    def tray_icon_differences(self, item_id, size=16):
        """How many pixels of the icon the AppIndicator extension draws for the item in the top
        bar differ from the rocket drawn for that size, over the bar's black at the opacity the
        extension gives icons: compared from a screenshot."""
        drawing = {16: "rocket16.txt", 24: "rocket24.txt", 32: "rocket.txt"}[size]
        rocket = self.path("tray-rocket.png")
        subprocess.run([sys.executable, os.path.join(ROOT, "res", "make_art.py"),
                        os.path.join(ROOT, "res", drawing), rocket], check=True,
                       capture_output=True)
        opacity = int(self.gsettings("get", "org.gnome.shell.extensions.appindicator",
                                     "icon-opacity")) / 255
        expected = os.path.join(ARTIFACTS, "gnome-%s-tray-icon-expected.png" % self.backend)
        subprocess.run(["convert", "-size", "%dx%d" % (size, size), "xc:black", "(", rocket,
                        "-channel", "A", "-evaluate", "multiply", "%.4f" % opacity, "+channel",
                        ")", "-composite", expected], check=True)
        got = os.path.join(ARTIFACTS, "gnome-%s-tray-icon-got.png" % self.backend)

        def differences():
            items = [i for i in self.tray_items()
                     if i["id"] == item_id and i["icon"]["x"] is not None]
            if not items:
                return size * size
            icon = items[0]["icon"]
            # St draws the icon in the middle of its actor.
            left = round(icon["x"] + (icon["width"] - size) / 2)
            top = round(icon["y"] + (icon["height"] - size) / 2)
            shot = self.screenshot("tray-icon")
            subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (size, size, left, top),
                            "+repage", got], check=True)
            # 2 %: the shell's blending rounds a little differently from ImageMagick's.
            r = subprocess.run(["compare", "-fuzz", "2%", "-metric", "AE", got, expected,
                                "null:"], capture_output=True, text=True)
            return int(float(r.stderr.split()[0]))
        # The icon may still be fading in or loading when the item first shows.
        wait_until(lambda: differences() == 0, 5, 0.3)
        return differences()

    def keyboard_window(self):
        """[title, pid] of the window that has the keyboard, or None."""
        return self.eval("const w = global.display.focus_window; "
                         "return w ? [w.get_title(), w.get_pid()] : null;")

    def under_pointer(self):
        """Where the pointer is and the shell's actor there, for a failure's message."""
        return self.eval("const [x, y] = global.get_pointer(); "
                         "return [x, y, String(global.stage.get_actor_at_pos(0, x, y))];")

    def tray_items(self):
        return self.eval(TRAY_JS)

    def has_bus_name(self, name):
        r = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                            "--object-path", "/org/freedesktop/DBus", "--method",
                            "org.freedesktop.DBus.NameHasOwner", name], env=self.base_env,
                           capture_output=True, text=True)
        return "true" in r.stdout

    def set_tray(self, on):
        """Turns the AppIndicator extension on or off, as the Extensions application does;
        returns once its StatusNotifierWatcher is on the bus, or gone."""
        wanted = [UNSAFE] + ([APPINDICATOR] if on else [])
        self.gsettings("set", "org.gnome.shell", "enabled-extensions", repr(wanted))
        if not wait_until(lambda: self.has_bus_name("org.kde.StatusNotifierWatcher") == on, 10):
            raise ShellError("the AppIndicator extension did not %s" % ("start" if on else "stop"))
        return True

    def _pointer(self):
        if not self.pointer_ready:
            self.eval("""
const Clutter = imports.gi.Clutter;
const seat = Clutter.get_default_backend().get_default_seat();
if (!global._vextorinPointer) {
  global._vextorinPointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
  global._vextorinKeyboard = seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
}
return true;""")
            self.pointer_ready = True

    def move(self, x, y):
        self._pointer()
        self.eval("""const t = imports.gi.GLib.get_monotonic_time();
global._vextorinPointer.notify_absolute_motion(t, %f, %f); return true;""" % (x, y))

    def button(self, button, pressed):
        self.eval("""const Clutter = imports.gi.Clutter;
global._vextorinPointer.notify_button(imports.gi.GLib.get_monotonic_time(), %d,
    Clutter.ButtonState.%s); return true;""" % (button, "PRESSED" if pressed else "RELEASED"))

    def click(self, x, y, count=1, button=1):
        """Moves there and clicks as a hand does, the button held a moment. A double click
        (count 2) goes in one piece, its events 60 ms apart by their time stamps, so that a
        busy machine cannot stretch it past the double-click time."""
        self.move(x, y)
        time.sleep(0.05)
        if count == 1:
            self.button(button, True)
            time.sleep(0.05)
            self.button(button, False)
            return
        self.eval("""
const Clutter = imports.gi.Clutter;
const p = global._vextorinPointer;
const t = imports.gi.GLib.get_monotonic_time();
for (let i = 0; i < %d; i++) {
  p.notify_button(t + 120000 * i, %d, Clutter.ButtonState.PRESSED);
  p.notify_button(t + 120000 * i + 60000, %d, Clutter.ButtonState.RELEASED);
}
return true;""" % (count, button, button))

    def click_center(self, rect, count=1):
        self.click(rect["x"] + rect["width"] / 2, rect["y"] + rect["height"] / 2, count)

    def key(self, *names):
        """Presses and lets go of each key, by its X key name (Escape, Return, a, ...); a name
        with '+' holds the keys before the last (ctrl+a)."""
        self._pointer()
        for name in names:
            parts = name.split("+")
            self.eval("""
const Clutter = imports.gi.Clutter;
const GLib = imports.gi.GLib;
const k = global._vextorinKeyboard;
const keys = %s.map(n => Clutter['KEY_' + n]);
if (keys.some(v => v === undefined)) throw new Error('no such key: ' + %s);
for (const v of keys) k.notify_keyval(GLib.get_monotonic_time(), v, Clutter.KeyState.PRESSED);
for (const v of keys.reverse())
  k.notify_keyval(GLib.get_monotonic_time(), v, Clutter.KeyState.RELEASED);
return true;""" % (json.dumps([{"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L"}
                                .get(p, p) for p in parts]), json.dumps(name)))
            time.sleep(0.05)

    def screenshot(self, name):
        """The whole screen as the shell draws it."""
        path = os.path.join(ARTIFACTS, "%s-%s.png" % (self.name, name))
        r = subprocess.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell.Screenshot",
                            "--object-path", "/org/gnome/Shell/Screenshot", "--method",
                            "org.gnome.Shell.Screenshot.Screenshot", "false", "false", path],
                           env=self.base_env, capture_output=True, text=True, timeout=30)
        if r.returncode != 0 or not os.path.exists(path):
            raise ShellError("no screenshot: %s%s" % (r.stdout, r.stderr))
        return path

    # --- The driver's words

    def start_program(self, settings=SETTINGS, exe="vextorin"):
        folder = tempfile.mkdtemp(prefix="run-", dir=self.folder)
        if settings is not None:
            with open(os.path.join(folder, "vextorin.cfg"), "wb") as f:
                f.write(settings)
        path = os.path.join(BUILD, exe)
        proc = subprocess.Popen([path], cwd=folder, env=self.env(), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.procs.append(proc)
        return Run(proc, folder, lambda folder: exit_code([path], cwd=folder, env=self.env()))

    def window(self, title):
        w = self.window_info(title)
        return w and Window(title, w["x"], w["y"], w["width"], w["height"], w["pid"])

    def keyboard_owner(self):
        owner = self.keyboard_window()
        return owner[0] if owner else None

    def type(self, text):
        self.key(*[KEY_NAMES.get(c, c) for c in text])

    def rocket(self):
        """The rocket's place in the top bar: the AppIndicator extension's icon of our item."""
        items = [i for i in self.tray_items() if i["id"] == "Vextorin" and i["icon"]["x"] is not None]
        if not items:
            return None
        icon = items[0]["icon"]
        return tuple(round(icon[k]) for k in ("x", "y", "width", "height"))

    # --- Taking it down

    def _ours(self):
        """Processes this session's buses started (dconf, the accessibility bus), by their
        environment: they end with the bus, and are ended here if they have not."""
        return session.marked(("XDG_RUNTIME_DIR=" + self.path("run")).encode())

    def stop(self):
        session.end_all(self.procs)
        self.procs = []
        session.end_pids(self._ours())
        if getattr(self, "log", None):
            self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)
