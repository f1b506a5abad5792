"""sway 1.7 on its headless backend, as an unprivileged user (sway refuses root), with swaybar
as the tray (it is the session's StatusNotifierWatcher as well as its host), with or without
XWayland. Its tree (swaymsg -t get_tree) tells the windows, their places and which has the
keyboard; grim takes the screen; wl_input is the mouse and keeps a keyboard plugged in, wtype
types."""

import json
import os
import re
import subprocess

from ..geometry import DRAWINGS, drawing
from .driver import SETTINGS, Driver, Window
from .harness import ARTIFACTS, wait_until
from .user_session import UserSession

WIDTH, HEIGHT = 1024, 768
TERMINAL = "Wayland Terminal"
# The terminal floats in a corner, clear of the program's windows in the middle.
TERMINAL_RULE = ('for_window [app_id="^org.freedesktop.weston.wayland-terminal$"] '
                 'floating enable, resize set 360 200, move position 0 0')
WATCHER = "org.kde.StatusNotifierWatcher"
BUTTON1 = 1 << 8
# Prints which buttons X holds down (XQueryPointer's mask), run as the session's user.
X_BUTTONS = """
import ctypes
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
display = x.XOpenDisplay(None)
held = [ctypes.c_ulong(), ctypes.c_ulong()] + [ctypes.c_int() for _ in range(4)] + [ctypes.c_uint()]
x.XQueryPointer(display, x.XDefaultRootWindow(display), *[ctypes.byref(v) for v in held])
print(held[-1].value)
"""


def pixels(shot, rect):
    """The RGB triples of a part of a screenshot, row by row."""
    x, y, w, h = rect
    raw = subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                          "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return [[tuple(raw[(r * w + c) * 3:(r * w + c) * 3 + 3]) for c in range(w)] for r in range(h)]


def changed_box(before, after):
    """(x, y, w, h) within two pictures of the same part of the screen where they differ."""
    points = [(c, r) for r in range(len(before)) for c in range(len(before[0]))
              if before[r][c] != after[r][c]]
    if not points:
        return None
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def drawn_at(seen, ground, box, size):
    """(x, y) where the program's drawing of this size stands pixel for pixel in a picture,
    its clear pixels showing the ground, holding the box of what changed; None if nowhere."""
    art = drawing(size)
    colours = [[art.colour_of(ch) for ch in row] for row in art.rows]
    x, y, w, h = box
    for top in range(max(0, y + h - size), y + 1):
        for left in range(max(0, x + w - size), x + 1):
            if top + size <= len(seen) and left + size <= len(seen[0]) and all(
                    seen[top + r][left + c] == (colours[r][c] or ground[top + r][left + c])
                    for r in range(size) for c in range(size)):
                return left, top
    return None


class Sway(Driver):
    def __init__(self, name, xwayland=False, bar_settings=()):
        self.name = name
        self.session = UserSession(name)
        self.xwayland = xwayland
        self.bar_settings = list(bar_settings)
        self.rules = [TERMINAL_RULE]
        self.config = os.path.join(self.session.folder, "config")
        self.pointer = None
        try:
            self.session.start_bus()
            self.write_config(bar=True)
            self.sway = self.session.spawn("sway", ["sway", "-c", self.config], env=self.session.env(
                WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman",
                WLR_HEADLESS_OUTPUTS="1", XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="sway"))
            up = wait_until(lambda: self.sway.poll() is not None or (
                self.session.socket("sway-ipc.*.sock") and self.session.socket("wayland-*")), 10)
            if not up or self.sway.poll() is not None:
                raise RuntimeError("sway did not come up; see %s" % self.session.log_path("sway"))
            self.session.variables.update(
                WAYLAND_DISPLAY=os.path.basename(self.session.socket("wayland-*")),
                SWAYSOCK=self.session.socket("sway-ipc.*.sock"), XDG_SESSION_TYPE="wayland",
                XDG_CURRENT_DESKTOP="sway")
            if xwayland:
                self.session.variables["DISPLAY"] = self.x_display()
            if not wait_until(self.bar_up, 10):
                raise RuntimeError("swaybar did not come up; see %s" % self.session.log_path("sway"))
            self.pointer = self.session.spawn(
                "wl_input", [self.session.program("wl_input"), str(WIDTH), str(HEIGHT)],
                stdin=subprocess.PIPE, stdout=subprocess.PIPE)
            if self.pointer.stdout.readline().strip() != b"ready":
                raise RuntimeError("wl_input did not start; see %s" %
                                   self.session.log_path("wl_input"))
            # The pointer rests on the bar, away from the windows (sway's focus follows the
            # mouse) and from the tray.
            self.rest = (WIDTH // 5, HEIGHT - 4)
            self.rest_pointer()
            # The bar with nothing in its tray: what the rocket is told from.
            self.empty_bar = self.screenshot("empty")
            # A terminal as the program in use: what is typed into it runs.
            self.terminal_folder = self.session.made("terminal")
            self.session.spawn("terminal", ["weston-terminal"], cwd=self.terminal_folder)
            if not wait_until(lambda: self.node(TERMINAL), 10):
                raise RuntimeError("weston-terminal did not come up")
        except Exception:
            self.stop()
            raise

    def write_config(self, bar):
        lines = ["output HEADLESS-1 mode %dx%d position 0 0" % (WIDTH, HEIGHT),
                 "xwayland %s" % ("enable" if self.xwayland else "disable")] + self.rules
        self.bar_on = bar
        if bar:
            lines += ["bar {", "    position bottom", "    tray_output *"]
            lines += ["    " + s for s in self.bar_settings] + ["}"]
        with open(self.config, "w") as f:
            f.write("\n".join(lines) + "\n")
        os.chmod(self.config, 0o644)

    def x_display(self):
        """The DISPLAY sway gives its own children: XWayland starts at the first X client."""
        where = os.path.join(self.session.home, "display")
        self.msg("exec", "printenv DISPLAY > %s" % where)
        shown = wait_until(lambda: os.path.exists(where) and open(where).read().strip(), 10)
        if not shown:
            raise RuntimeError("sway told no DISPLAY")
        return shown

    def msg(self, *args):
        r = self.session.run("swaymsg", *args, text=True)
        if r.returncode != 0:
            raise RuntimeError("swaymsg %s: %s%s" % (" ".join(args), r.stdout, r.stderr))
        return r.stdout

    def tree(self):
        return json.loads(self.msg("-t", "get_tree"))

    def windows(self):
        """The views of the tree: name, app_id, shell, pid, focused, rect and so on."""
        found = []

        def walk(node):
            if node.get("pid"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self.tree())
        return found

    def node(self, title):
        """The view of the tree with this title, as sway gives it, or None."""
        return next((w for w in self.windows() if w["name"] == title), None)

    def focused(self):
        return next((w["name"] for w in self.windows() if w["focused"]), None)

    def workspace(self):
        """(x, y, w, h) of the area the bar leaves to the windows."""
        found = []

        def walk(node):
            if node.get("type") == "workspace" and node["name"] == "1":
                found.append(node["rect"])
            for child in node.get("nodes", []):
                walk(child)
        walk(self.tree())
        r = found[0]
        return r["x"], r["y"], r["width"], r["height"]

    def bar_up(self):
        return self.session.has_bus_name(WATCHER) and self.workspace()[3] < HEIGHT

    def bar_rect(self):
        top = self.workspace()[3]
        return 0, top, WIDTH, HEIGHT - top

    def tray_padding(self):
        bars = json.loads(self.msg("-t", "get_bar_config"))
        return json.loads(self.msg("-t", "get_bar_config", bars[0]))["tray_padding"]

    def set_bar(self, on):
        """The bar as a user adds or takes it: the configuration, then a reload."""
        if on == self.bar_on:
            return True
        self.write_config(bar=on)
        self.msg("reload")
        if on:
            return wait_until(self.bar_up, 10)
        return wait_until(lambda: not self.session.has_bus_name(WATCHER) and
                          self.workspace()[3] == HEIGHT, 10)

    def items(self):
        """The items swaybar's watcher holds."""
        r = self.session.run("dbus-send", "--session", "--print-reply", "--dest=" + WATCHER,
                             "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
                             "string:" + WATCHER, "string:RegisteredStatusNotifierItems", text=True)
        return re.findall(r'string "([^"]+)"', r.stdout)

    def pointer_command(self, verb, x, y):
        self.pointer.stdin.write(b"%s %d %d\n" % (verb.encode(), x, y))
        self.pointer.stdin.flush()
        answer = self.pointer.stdout.readline().strip()
        if answer != b"ok":
            raise RuntimeError("wl_input answered %r to %s %d %d" % (answer, verb, x, y))

    def move(self, x, y):
        self.pointer_command("move", x, y)

    def click(self, x, y):
        """A click on a Wayland surface (the bar, a window of Qt's Wayland platform)."""
        self.pointer_command("click", x, y)

    def click_x11(self, x, y, released=True):
        """A click on a window of XWayland, let go only once X holds the button down, and
        done once X has let it go: XWayland gave its clients neither press nor release of a
        click whose events came to it at once (as they do after wtype, while it takes the new
        keymap). A window that goes on the press (the splash) never gets the release: sway
        drops it, and X holds the button until the pointer next comes onto one of its
        windows, as the move here does."""
        self.move(x, y)
        if not wait_until(lambda: not self.x_buttons() & BUTTON1, 5):
            raise RuntimeError("X still holds the button at %d, %d" % (x, y))
        self.pointer_command("press", x, y)
        if not wait_until(lambda: self.x_buttons() & BUTTON1, 5):
            raise RuntimeError("X did not take the press at %d, %d" % (x, y))
        self.pointer_command("release", x, y)
        if released and not wait_until(lambda: not self.x_buttons() & BUTTON1, 5):
            raise RuntimeError("X did not take the release at %d, %d" % (x, y))

    def x_buttons(self):
        r = self.session.run("/usr/bin/python3", "-c", X_BUTTONS, text=True)
        if r.returncode != 0:
            raise RuntimeError("could not ask X for its buttons: %s" % r.stderr)
        return int(r.stdout)

    def rest_pointer(self):
        self.move(*self.rest)

    def type(self, text):
        self.wtype(text)

    def key(self, *names):
        args = []
        for name in names:
            *mods, key = name.split("+")
            for m in mods:
                args += ["-M", m]
            args += ["-k", key]
            for m in reversed(mods):
                args += ["-m", m]
        self.wtype(*args)

    def wtype(self, *args):
        r = self.session.run("wtype", *args, text=True)
        if r.returncode != 0:
            raise RuntimeError("wtype %s: %s" % (" ".join(args), r.stderr))

    def screenshot(self, name):
        path = os.path.join(ARTIFACTS, "%s-%s.png" % (self.name, name))
        with open(path, "wb") as f:
            shot = self.session.run("grim", "-")
            if shot.returncode != 0:
                raise RuntimeError("grim: %s" % shot.stderr.decode(errors="replace"))
            f.write(shot.stdout)
        return path

    # The driver's words.

    def start_program(self, settings=SETTINGS, exe="vextorin"):
        return self.session.start_program(settings, exe)

    def window(self, title):
        """The window's own pixels on the screen (sway's rect less its border)."""
        node = self.node(title)
        if not node:
            return None
        r, inner = node["rect"], node["window_rect"]
        return Window(title, r["x"] + inner["x"], r["y"] + inner["y"], inner["width"],
                      inner["height"], node["pid"])

    def keyboard_owner(self):
        return self.focused()

    def click_in(self, window, offset, goes=False):
        x, y = window.x + offset[0], window.y + offset[1]
        node = self.node(window.title)
        if node and node["shell"] == "xwayland":
            self.click_x11(x, y, released=not goes)
        else:
            self.click(x, y)

    other = TERMINAL

    def set_tray(self, on):
        return self.set_bar(on)

    def use_other(self):
        self.click(60, 120)
        return wait_until(lambda: self.focused() == TERMINAL, 5)

    def typed_into_other(self, text):
        """A command typed into the terminal that touches a file named after text: true once
        it has run."""
        name = text.replace(" ", "-")
        self.type("touch %s\n" % name)
        return wait_until(lambda: os.path.exists(os.path.join(self.terminal_folder, name)), 5)

    def centre_area(self):
        """sway floats the fixed-size window and centres it on the area the bar leaves."""
        return self.workspace()

    def tray_size(self):
        """The size swaybar asks of the items' pictures: the bar's height less its padding."""
        return self.bar_rect()[3] - 2 * self.tray_padding()

    def rocket(self, name="tray"):
        """(x, y, w, h) of the rocket in the bar. Where the program has a drawing of the size
        swaybar asks, the rocket is that drawing pixel for pixel; otherwise swaybar scales the
        nearest, and the rocket is known by its white body (until the item's pictures come,
        swaybar shows a red face)."""
        if not self.bar_on:
            return None
        self.rest_pointer()
        bar = self.bar_rect()
        size = self.tray_size()
        ground = pixels(self.empty_bar, bar)
        seen = pixels(self.screenshot(name), bar)
        box = changed_box(ground, seen)
        if not box:
            return None
        if size in DRAWINGS:
            at = drawn_at(seen, ground, box, size)
            return at and (bar[0] + at[0], bar[1] + at[1], size, size)
        x, y, w, h = box
        white = any(seen[r][c] == (255, 255, 255) for r in range(y, y + h) for c in range(x, x + w))
        return (bar[0] + x, bar[1] + y, w, h) if white and max(w, h) <= size else None

    def stop(self):
        if self.pointer and self.pointer.poll() is None:
            self.pointer.stdin.close()
        self.session.stop()

