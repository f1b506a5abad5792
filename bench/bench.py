"""Measures vextorin.exe against the bare reference tray program under Wine, side by side."""

import datetime
import os
import re
import subprocess
import tempfile
import time

from e2e import harness
from e2e.harness import BUILD, PROBE, env, wait_until, wine_path, xdotool
from e2e.procstat import rss_kib

from . import benchlib
from .benchlib import (IDLE_PAIRS, PAIRS, STARTS, Figures, Started, Stopped, icon_docked, idle,
                       machine, must, paired_idle, paired_rows, paired_starts, record_start, row,
                       series_row, shared_rows, write_section)

RUNS = int(os.environ.get("BENCH_RUNS", "5"))

PRODUCT = ("vextorin", "vextorin.exe", "vextorin_20ms.exe", "VextorinForm1")
REFERENCE = ("reference", "bench_reference.exe", "bench_reference_20ms.exe", "VextorinReference")
# The reference plus a window like the product's: the fair yardstick for the window's cost.
WINDOWED = ("windowed", "bench_windowed.exe", None, "VextorinWindowed")
# The reference plus a splash like the product's: the fair yardstick for start-up.
SPLASHED = ("splashed", "bench_splashed.exe", None, "VextorinSplashed")
# Programs that open with a splash, which the benchmark clicks away as soon as X shows it.
WITH_SPLASH = ("vextorin", "splashed")


def process_of(exe):
    path = os.path.join(BUILD, exe)
    pid = wait_until(lambda: subprocess.run(["pgrep", "-f", "^" + re.escape(path)], capture_output=True,
                                            text=True).stdout.split(), 20, 0.02)
    return int(must(pid, "no process for %s" % exe)[0])


def wineserver_pid():
    """The wineserver of our prefix: it works in a folder named after the prefix's device and
    inode, and other prefixes on the machine have their own servers."""
    st = os.stat(harness.PREFIX)
    name = "server-%x-%x" % (st.st_dev, st.st_ino)
    seen = []
    for pid in subprocess.run(["pgrep", "wineserver"], capture_output=True,
                              text=True).stdout.split():
        try:
            folder = os.readlink("/proc/%s/cwd" % pid)
        except OSError as e:
            folder = str(e)
        if folder.endswith(name):
            return int(pid)
        seen.append("%s in %s" % (pid, folder))
    raise Stopped("no wineserver working in %s; seen: %s" % (name, ", ".join(seen) or "none"))


def probe(folder, *args):
    r = subprocess.run(["wine", PROBE, *map(str, args)], cwd=folder, env=env(),
                       capture_output=True, text=True, timeout=120)
    must(r.returncode == 0, "the probe failed: %s" % " ".join(map(str, args)))
    return r


class Run(Started):
    def __init__(self, kind, exe, settings=b"\r\n15\r\n", args=()):
        self.kind, self.exe = kind, exe
        splash = kind in WITH_SPLASH
        super().__init__(["wine", os.path.join(BUILD, exe), *args], env(),
                         settings=settings if kind == "vextorin" else None,
                         splash="Form2" if splash else None,
                         click=lambda: xdotool("mousemove", 512, 384, "click", 1))
        self.pid = process_of(exe)

    def close(self, window_class):
        probe(self.folder, "close", window_class)
        try:
            self.proc.wait(20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise Stopped("%s did not end when asked" % self.exe)
        must(wait_until(lambda: not icon_docked(), 10), "%s left its icon behind" % self.exe)


def measure_once(kind, exe, fast_exe, window_class, figures):
    r = Run(kind, exe)
    record_start(figures, kind, r)
    time.sleep(3)
    figures.add(kind, "rss", must(rss_kib(r.pid), "no resident memory for %s" % exe))
    if kind in ("vextorin", "windowed"):
        probe(r.folder, "cycle", 1, window_class)
        time.sleep(2)
        figures.add(kind, "rss_shown", must(rss_kib(r.pid), "no resident memory for %s" % exe))
    r.close(window_class)
    for _ in range(STARTS - 1):
        r = Run(kind, exe)
        record_start(figures, kind, r)
        r.close(window_class)
    if fast_exe is None:  # the windowed and splashed yardsticks are for memory and start-up
        return

    r = Run(kind, fast_exe)
    time.sleep(2)
    cpu, wakeups, (server,) = idle(r.pid, [wineserver_pid()])
    figures.add(kind, "cpu", cpu)
    figures.add(kind, "wakeups", wakeups)
    figures.add(kind, "wineserver", server)
    r.close(window_class)

    for value in latency(kind, exe, window_class):
        figures.add(kind, "latency", value)


def latency(kind, exe, window_class):
    folder = tempfile.mkdtemp(prefix="vextorin-latency-")
    marks, posts = os.path.join(folder, "marks.txt"), os.path.join(folder, "posts.txt")
    command = "%s markq %s" % (wine_path(PROBE), wine_path(marks))
    if kind == "vextorin":
        r = Run(kind, exe, settings=command.encode() + b"\r\n1\r\n")
    else:
        r = Run(kind, exe, args=(wine_path(PROBE), "markq", wine_path(marks)))
    must(wait_until(lambda: os.path.exists(marks), 20), "%s: the command never ran" % exe)
    time.sleep(1)
    probe(folder, "ticks", window_class, 10, wine_path(posts))
    must(wait_until(lambda: len(open(marks).read().split()) >= 11, 20),
         "%s: fewer than ten launches for ten ticks" % exe)
    r.close(window_class)
    lines = open(posts).read().split("\n")
    frequency = int(lines[0].split()[1])
    sent = [int(v) for v in lines[1:] if v.strip()]
    started = [int(v) for v in open(marks).read().split()][1:]
    return [(b - a) * 1000 / frequency for a, b in zip(sent, started)]


def size_and_imports(exe):
    path = os.path.join(BUILD, exe)
    out = subprocess.run(["i686-w64-mingw32-objdump", "-p", path], capture_output=True,
                         text=True).stdout
    return os.path.getsize(path), sorted({d.lower() for d in re.findall(r"DLL Name: (\S+)", out)})


def table(f, again):
    def med(kind, name):
        return f.median(kind, name)

    product, reference = size_and_imports(PRODUCT[1]), size_and_imports(REFERENCE[1])
    lines = ["| figure | vextorin | reference | ratio |", "|---|---|---|---|",
             row("executable on disk", product[0] / 1024, reference[0] / 1024, "KiB", "%.1f"),
             "| imported DLLs | %s | %s | |" % (", ".join(product[1]), ", ".join(reference[1])),
             *shared_rows(f, "bench/windowed.cpp", "bench/splashed.cpp"),
             *paired_rows(f),
             row("wineserver CPU over the same ticks", med("vextorin", "wineserver"),
                 med("reference", "wineserver"), "ms", "%.1f"),
             series_row("start-up ratio to the splashed reference, start by start",
                        f.ratios("startup", "vextorin", "splashed")),
             series_row("start-up ratio to the reference, start by start",
                        f.ratios("startup", "vextorin", "reference")),
             series_row("the reference's start-up against its own last start in the same run",
                        again),
             row("tick to launched process running", med("vextorin", "latency"),
                 med("reference", "latency"), "ms", "%.1f")]
    wine = subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()
    lines += ["", "Measured %s on %s, %s, in a 1024x768 Xvfb display with trayer; medians of %d "
              "runs (start-up: of %d starts; latency: of %d ticks; the paired rows: %d starts of each in "
              "turn, %d idle runs of each in turn); load average %.1f at the end." %
              (datetime.date.today().isoformat(), machine(), wine, RUNS, RUNS * STARTS, RUNS * 10,
               PAIRS, IDLE_PAIRS, os.getloadavg()[0])]
    return "\n".join(lines)


def measure():
    # Runs alternate between the programs, so that drift in the machine's load falls on all.
    programs = (PRODUCT, REFERENCE, WINDOWED, SPLASHED)
    figures = Figures([kind for kind, *_ in programs])
    again = []  # the reference started once more in each run: how far one start moves alone
    for _ in range(RUNS):
        for kind, exe, fast, cls in programs:
            measure_once(kind, exe, fast, cls, figures)
        r = Run(REFERENCE[0], REFERENCE[1])
        again.append(r.startup_ms / figures.series("reference", "startup")[-1])
        r.close(REFERENCE[3])
    classes = {PRODUCT[0]: PRODUCT[3], SPLASHED[0]: SPLASHED[3], REFERENCE[0]: REFERENCE[3]}

    def starter(exes):
        def start(kind):
            r = Run(kind, exes[kind])
            r.close = lambda close=r.close: close(classes[kind])
            return r
        return start

    paired_starts(figures, starter({PRODUCT[0]: PRODUCT[1], SPLASHED[0]: SPLASHED[1]}))
    paired_idle(figures, starter({PRODUCT[0]: PRODUCT[2], REFERENCE[0]: REFERENCE[2]}))
    return table(figures, again)


if __name__ == "__main__":
    write_section("bench", benchlib.main(measure, harness.Display))
