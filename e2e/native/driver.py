"""The words the desktop cases drive a desktop with, one implementation per kind of desktop:
X11 window managers (x11_desktop.X11Desktop: tint2 on Openbox, LXQt, Plasma), GNOME Shell
(gnome.GnomeShell), sway (sway_desktop.Sway) and weston (weston_desktop.Weston).

A test class brings its desktop up once, d = SomeDesktop(...), and a case says only:

    run = d.start_program()     # vextorin in a fresh folder of its own (settings=b"..."):
                                # run.read() its settings file, run.running(), run.pid,
                                # run.start_again() a second start there (its exit code),
                                # run.stop()
    w = d.window(title)         # Window(title, x, y, width, height, pid) of the shown window
                                # with that title (its own pixels), or None
    d.keyboard_owner()          # the title of the window that has the keyboard, or None
    d.click(x, y)               # a real click of the pointer, on the screen
    d.click_in(w, (dx, dy))     # a click at that offset in a window (goes=True: the click
                                # takes the window away, as on the splash)
    d.key("Escape", "ctrl+a")   # keys by their X names; '+' holds those before the last
    d.type("text")              # typed into whatever has the keyboard
    d.screenshot(name)          # the whole screen as a PNG in the artifacts, named after the
                                # desktop and name: its path
    d.rocket()                  # (x, y, width, height) of the rocket in the tray, or None
    d.set_tray(on)              # takes the tray away, or brings it back, as a user does
    d.use_other()               # gives the keyboard to the program in use by a click (d.other:
                                # its title; None where the desktop has none); true once done
    d.typed_into_other(text)    # types there; true once that program got it
    d.centre_area()             # (x, y, w, h) the program's window is centred on
    d.stop()                    # ends everything the desktop started, and waits for it

What a desktop is, where the cases differ: d.has_tray (a tray the program docks in),
d.centres (the window shows where the program puts it: in the middle), d.menu_on_click (a
click on the rocket opens the program's menu, not its window), d.tells_keyboard
(keyboard_owner() answers; where not, what is typed tells), d.watcher_stays (the tray's
StatusNotifierWatcher outlives its panel: the item registers, no window shows by itself),
d.taskbar (an X11 window manager: its taskbar and the windows' states can be read).

Waiting is the case's: wait_until(lambda: d.window(title), 5). A new desktop is one class with
these words; the cases in desktop_cases.py run there without another line. A new file of cases
for some desktops: a unittest.TestCase with setUpClass making cls.d = LxqtDesktop() (any of the
classes above) and tearDownClass calling cls.d.stop(), or a subclass of
desktop_cases.DesktopCases with desktop = LxqtDesktop, whose start() and
assert_shown_with_the_keyboard() it may use."""

import collections
import subprocess

from .. import session
from ..geometry import SCREEN

Window = collections.namedtuple("Window", "title x y width height pid")
Window.rect = property(lambda w: (w.x, w.y, w.width, w.height))

SETTINGS = b"\r\n15\r\n"


class Run:
    """One start of the program in a folder of its own: again(folder) makes a second start
    there, as the desktop makes it, and returns its exit code."""

    def __init__(self, proc, folder, again):
        self.proc, self.folder, self._again = proc, folder, again

    @property
    def pid(self):
        return self.proc.pid

    @property
    def cfg(self):
        return self.folder + "/vextorin.cfg"

    def read(self):
        try:
            with open(self.cfg, "rb") as f:
                return f.read()
        except OSError:
            return None

    def running(self):
        return self.proc.poll() is None

    def start_again(self):
        return self._again(self.folder)

    def stop(self):
        session.end_all([self.proc])


class Driver:
    """The words (see the module's text); each desktop implements them."""

    name = None
    has_tray = True
    centres = True
    menu_on_click = False
    tells_keyboard = True
    watcher_stays = False
    taskbar = False
    other = None

    def start_program(self, settings=SETTINGS, exe="vextorin"):
        raise NotImplementedError

    def window(self, title):
        raise NotImplementedError

    def keyboard_owner(self):
        raise NotImplementedError

    def click(self, x, y):
        raise NotImplementedError

    def click_in(self, window, offset, goes=False):
        self.click(window.x + offset[0], window.y + offset[1])

    def key(self, *names):
        raise NotImplementedError

    def type(self, text):
        raise NotImplementedError

    def screenshot(self, name):
        raise NotImplementedError

    def rocket(self):
        raise NotImplementedError

    def set_tray(self, on):
        raise NotImplementedError

    def use_other(self):
        raise NotImplementedError

    def typed_into_other(self, text):
        raise NotImplementedError

    def centre_area(self):
        return (0, 0) + SCREEN

    def stop(self):
        raise NotImplementedError


def exit_code(argv, **kwargs):
    """A start expected to end by itself (a second copy hands over and ends): its exit code."""
    return subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=30, **kwargs).returncode
