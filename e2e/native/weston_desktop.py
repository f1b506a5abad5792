"""weston 10 with its desktop shell, as an unprivileged user, in a window of a private Xvfb: its
x11 backend takes the keys xdotool gives that screen (the headless backend takes none). It has
no tray. Its scene graph (weston-debug, with weston started --debug) tells the windows and
their places."""

import os
import re

from .harness import ARTIFACTS, wait_until
from .. import session
from .. import xsession
from .driver import SETTINGS, Driver, Window
from .user_session import UserSession

WIDTH, HEIGHT = 1024, 768
# No panel (its clock would change the screen), and windows that come and go at once.
CONFIG = """[core]
idle-time=0

[shell]
panel-position=none
locking=false
background-color=0xff204060
animation=none
close-animation=none
startup-animation=none
focus-animation=none
"""
VIEW = re.compile(r"top-level window '([^']*)' of ([^,]*), 0x[0-9a-f]+\):\s*\n"
                  r"\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)")


class Weston(Driver):
    """weston has no tray, and places a new window where it likes."""

    has_tray = False
    centres = False
    tells_keyboard = False

    def __init__(self, name="weston"):
        self.name = name
        self.session = UserSession(name)
        self.display = None
        self.xvfb = None
        try:
            # Ours, not the session user's: weston's x11 backend is its client.
            self.xvfb, self.display = session.xvfb(session.popen_spawn(self.session.log_path),
                                                   (WIDTH, HEIGHT))
            self.session.start_bus()
            config = os.path.join(self.session.folder, "weston.ini")
            with open(config, "w") as f:
                f.write(CONFIG)
            os.chmod(config, 0o644)
            weston = self.session.spawn("weston", [
                "weston", "--debug", "--backend=x11-backend.so", "--use-pixman",
                "--width=%d" % WIDTH, "--height=%d" % HEIGHT, "--socket=wayland-1",
                "--config=" + config], env=self.session.env(DISPLAY=self.display))
            if not wait_until(lambda: weston.poll() is not None or
                              self.session.socket("wayland-1"), 10) or weston.poll() is not None:
                raise RuntimeError("weston did not come up; see %s" %
                                   self.session.log_path("weston"))
            # The session's programs know only weston: no DISPLAY, so no XWayland.
            self.session.variables.update(WAYLAND_DISPLAY="wayland-1", XDG_SESSION_TYPE="wayland",
                                          XDG_CURRENT_DESKTOP="weston")
            if not wait_until(lambda: "background for output" in self.scene(), 10):
                raise RuntimeError("weston's shell did not come up; see %s" %
                                   self.session.log_path("weston"))
            # The pointer rests in a corner, off the windows in the screenshots.
            xsession.xdotool(self.x_env(), "mousemove", WIDTH - 1, HEIGHT - 1)
        except Exception:
            self.stop()
            raise

    def x_env(self):
        e = dict(os.environ)
        e["DISPLAY"] = self.display
        return e

    def scene(self):
        r = self.session.run("weston-debug", "scene-graph", text=True)
        return r.stdout

    def windows(self):
        """{title: (app_id, x, y, w, h)} of the top-level windows weston shows."""
        return {m.group(1): (m.group(2), int(m.group(3)), int(m.group(4)),
                             int(m.group(5)) - int(m.group(3)), int(m.group(6)) - int(m.group(4)))
                for m in VIEW.finditer(self.scene())}

    def view(self, title):
        """(app_id, x, y, w, h) of the top-level window with this title, or None."""
        return self.windows().get(title)

    # The driver's words.

    def start_program(self, settings=SETTINGS, exe="vextorin"):
        return self.session.start_program(settings, exe)

    def window(self, title):
        view = self.view(title)
        return view and Window(title, *view[1:], None)

    def keyboard_owner(self):
        # weston tells nobody (its scene graph has no keyboard focus): the keys typed tell.
        return None

    def click(self, x, y):
        # weston's x11 backend takes the pointer of its Xvfb screen, where its output fills it.
        xsession.xdotool(self.x_env(), "mousemove", x, y, "click", 1)

    def rocket(self):
        return None

    def set_tray(self, on):
        if on:
            raise RuntimeError("weston has no tray to bring")
        return True

    def key(self, *names):
        xsession.xdotool(self.x_env(), "key", *names)

    def type(self, text):
        xsession.xdotool(self.x_env(), "type", "--delay", "20", text)

    def screenshot(self, name):
        return xsession.screenshot(self.x_env(), ARTIFACTS, "%s-%s" % (self.name, name))

    def stop(self):
        self.session.stop()
        if self.xvfb:
            session.end_all([self.xvfb])
