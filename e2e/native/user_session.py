"""A desktop session of an unprivileged user, as sway insists on and as people run their
desktops: its own runtime folder, home and session bus, and the programs of the session started
as that user. Run as root (as CI does), the session is nobody's; run as anyone else, it is
theirs."""

import glob
import os
import shutil
import subprocess
import tempfile

from .harness import ARTIFACTS, BUILD
from .. import session
from .driver import SETTINGS, Run

NOBODY = 65534
# What the suite's own environment may hold that a desktop session sets for itself.
SESSION_VARIABLES = ("DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "QT_QPA_PLATFORM",
                     "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE",
                     "XDG_CURRENT_DESKTOP", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "HOME")


class UserSession:
    def __init__(self, name):
        self.name = name
        self.root = os.geteuid() == 0
        self.uid, self.gid = (NOBODY, NOBODY) if self.root else (os.getuid(), os.getgid())
        self.procs = []
        self.folder = tempfile.mkdtemp(prefix="vextorin-%s-" % name)
        os.chmod(self.folder, 0o755)
        self.runtime = self.made("run", 0o700)
        self.home = self.made("home", 0o700)
        self.address = "unix:path=" + os.path.join(self.runtime, "bus")
        self.variables = {}
        os.makedirs(ARTIFACTS, exist_ok=True)
        self.bin = self.made("bin")
        # Starts of the program, each with a log of its own.
        self.started = 0

    def made(self, name, mode=0o755):
        path = os.path.join(self.folder, name)
        os.makedirs(path)
        os.chmod(path, mode)
        self.give(path)
        return path

    def program(self, name):
        """The build's program of this name, copied where the user may run it: the build
        folder may be closed to other users (a clone in a private folder)."""
        path = os.path.join(self.bin, name)
        if not os.path.exists(path):
            shutil.copy(os.path.join(BUILD, name), path)
            os.chmod(path, 0o755)
        return path

    def give(self, path):
        """Hands a folder and what it holds to the user."""
        if not self.root:
            return
        os.chown(path, self.uid, self.gid)
        for top, folders, files in os.walk(path):
            for name in folders + files:
                os.chown(os.path.join(top, name), self.uid, self.gid)

    def as_user(self, args):
        if not self.root:
            return list(args)
        return ["setpriv", "--reuid=%d" % self.uid, "--regid=%d" % self.gid, "--clear-groups",
                "--"] + list(args)

    def env(self, **extra):
        e = {k: v for k, v in os.environ.items() if k not in SESSION_VARIABLES}
        e.update(XDG_RUNTIME_DIR=self.runtime, HOME=self.home, DBUS_SESSION_BUS_ADDRESS=self.address,
                 SHELL="/bin/sh")
        e.update(self.variables)
        e.update(extra)
        return {k: v for k, v in e.items() if v is not None}

    def run(self, *args, timeout=30, **kwargs):
        env = kwargs.pop("env", None) or self.env()
        return subprocess.run(self.as_user(map(str, args)), env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=timeout, **kwargs)

    def spawn(self, name, args, env=None, cwd=None, stdin=None, stdout=None, pass_fds=()):
        """A program of the session, ended by stop(); what it says goes to the artifacts."""
        with open(self.log_path(name), "wb") as log:
            proc = subprocess.Popen(self.as_user(args), env=env or self.env(), cwd=cwd,
                                    stdin=stdin or subprocess.DEVNULL, stdout=stdout or log,
                                    stderr=log, pass_fds=pass_fds)
        self.procs.append(proc)
        return proc

    def log_path(self, name):
        return os.path.join(ARTIFACTS, "%s-%s.log" % (self.name, name))

    def start_bus(self):
        session.session_bus(self.spawn, os.path.join(self.runtime, "bus"))

    def has_bus_name(self, name):
        r = self.run("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                     "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                     "string:" + name, text=True)
        return "boolean true" in r.stdout

    def socket(self, pattern):
        """The one socket of this name in the runtime folder, once there."""
        found = [p for p in glob.glob(os.path.join(self.runtime, pattern))
                 if not p.endswith(".lock")]
        return found[0] if len(found) == 1 else None

    def start_program(self, settings=SETTINGS, exe="vextorin"):
        """The program started in the session, in a folder of the user's own (driver.Run)."""
        folder = tempfile.mkdtemp(prefix="run-", dir=self.folder)
        if settings is not None:
            with open(os.path.join(folder, "vextorin.cfg"), "wb") as f:
                f.write(settings)
        self.give(folder)
        path = self.program(exe)
        self.started += 1
        proc = self.spawn("vextorin-%d" % self.started, [path], cwd=folder)
        return Run(proc, folder, lambda folder: self.run(path, cwd=folder).returncode)

    def stop(self):
        session.end_all(self.procs)
        self.procs = []
        shutil.rmtree(self.folder, ignore_errors=True)
