"""The processes a run of the suite starts around the program: X screens, D-Bus buses, and an
end that ends every one of them and waits for each.

A screen is Xvfb's first free display, which Xvfb picks and tells (-displayfd): other suites on
this machine take displays too, and a number picked by looking for lock files could be taken
meanwhile. The callers keep their own way of starting a process (a log, another user) and hand
it in as spawn(name, args, pass_fds=()) -> Popen."""

import os
import signal
import subprocess
import time

from .geometry import SCREEN
# How long a process asked to end may take before it is killed.
GRACE = 10

SYSTEM_BUS = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
"""


def wait_until(predicate, timeout, interval=0.1):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > end:
            return value
        time.sleep(interval)


def popen_spawn(log_path, env=None):
    """A spawn that starts processes as ourselves, what they say appended to log_path(name)."""
    def spawn(name, args, pass_fds=()):
        with open(log_path(name), "ab") as log:
            return subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                    stderr=subprocess.STDOUT, pass_fds=pass_fds)
    return spawn


def xvfb(spawn, size=SCREEN, number=None):
    """(process, ':N') of a new Xvfb screen, once it takes clients. number: that display (one a
    caller was given), else the first free one, as Xvfb tells it."""
    screen = ["-screen", "0", "%dx%dx24" % size, "-nolisten", "tcp"]
    if number is not None:
        proc = spawn("xvfb", ["Xvfb", number] + screen)
        env = dict(os.environ, DISPLAY=number)
        if not wait_until(lambda: proc.poll() is not None or subprocess.run(
                ["xdpyinfo"], env=env, capture_output=True).returncode == 0, 10) or \
                proc.poll() is not None:
            end_all([proc])
            raise RuntimeError("Xvfb did not come up on %s" % number)
        return proc, number
    read, write = os.pipe()
    try:
        proc = spawn("xvfb", ["Xvfb", "-displayfd", str(write)] + screen, pass_fds=(write,))
    except Exception:
        os.close(read)
        raise
    finally:
        os.close(write)
    with os.fdopen(read) as said:
        told = said.readline().strip()
    if not told.isdigit():
        end_all([proc])
        raise RuntimeError("Xvfb did not come up (exit code %s)" % proc.poll())
    return proc, ":" + told


def session_bus(spawn, socket):
    """A private session bus listening at the path socket; its process and its address."""
    address = "unix:path=" + socket
    proc = spawn("session-bus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                 "--address=" + address])
    _wait_for_socket(proc, socket, "the session bus")
    return proc, address


def system_bus(spawn, socket, config):
    """A private, empty system bus at the path socket (desktops ask logind and others there:
    nobody answers), its configuration written to config; its process and its address."""
    with open(config, "w") as f:
        f.write(SYSTEM_BUS % socket)
    os.chmod(config, 0o644)
    proc = spawn("system-bus", ["dbus-daemon", "--config-file=" + config, "--nofork",
                                "--nopidfile"])
    _wait_for_socket(proc, socket, "the system bus")
    return proc, "unix:path=" + socket


def _wait_for_socket(proc, socket, what):
    if not wait_until(lambda: proc.poll() is not None or os.path.exists(socket), 10) or \
            proc.poll() is not None:
        end_all([proc])
        raise RuntimeError("%s did not come up (exit code %s)" % (what, proc.poll()))


def end_all(procs, grace=GRACE):
    """Ends the processes we started, the last first: each asked to end, killed after the
    grace, and waited for, so that none is left behind and none a zombie."""
    for p in reversed(procs):
        if p.poll() is None:
            p.terminate()
        try:
            p.wait(grace)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
        for stream in (p.stdin, p.stdout, p.stderr):
            if stream:
                try:
                    stream.close()
                except OSError:
                    pass


def zombie(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


def marked(entry):
    """Every live process whose environment holds this entry (b'NAME=value'), however far from
    us it was started: what a desktop's programs started of their own."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/environ" % pid, "rb") as f:
                if entry in f.read().split(b"\0") and not zombie(int(pid)):
                    found.append(int(pid))
        except OSError:
            continue
    return found


def end_pids(pids, children=(), grace=GRACE):
    """Asks these processes (not all ours to wait for) to end, kills those left after the
    grace, and waits until none is alive; reaps the ones among children (Popens)."""
    def alive():
        for p in children:
            p.poll()
        return [pid for pid in pids if not zombie(pid)]

    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    if not wait_until(lambda: not alive(), grace):
        for pid in alive():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        wait_until(lambda: not alive(), grace)
