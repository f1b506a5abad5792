"""What both benchmarks do alike: start a tray program and time it to its docked icon, count its
idle work, keep the figures of alternating runs, and write their medians as a table into
docs/performance.md. Every wait goes through xsession.must: a step that did not happen stops
the run with Stopped, and nothing is written."""

import os
import platform
import random
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
from e2e.procstat import cpu_ns, wakeups
from e2e.xsession import Stopped, must, wait_until

from .xpoll import XServer

PERFORMANCE = os.path.join(HERE, "..", "docs", "performance.md")
TICKS = 500
FAST_MINUTE_MS = 20
# Starts of each program a run: one start moves by tens of per cent on a two-core machine, so
# the start-up figures take the median of many.
STARTS = int(os.environ.get("BENCH_STARTS", "3"))
# Starts of the product and its splashed yardstick taken in turn, pair by pair, for the start-up
# ratio and its interval.
PAIRS = int(os.environ.get("BENCH_PAIRS", "40"))
# Idle runs of the product and the bare program taken in turn, for the idle CPU ratio and its
# interval: one idle figure moves by more than the target's margin between runs (0.96x to 1.22x).
IDLE_PAIRS = int(os.environ.get("BENCH_IDLE_PAIRS", "12"))
# The start-up target: the product to its icon against the bare program with the same splash.
STARTUP_TARGET = 1.15
# The idle target: the product's CPU over the ticks against the bare program's.
IDLE_TARGET = 1.10
# The benchmark's own connection to its display, open while main() runs.
server = None


def icon_docked():
    return server.panel_holds_icon()


class Started:
    """One run of a tray program in a fresh folder, timed from its start to its docked icon.
    A program that opens with a splash (a window of the given title) has it clicked away as
    soon as X shows it; the time the splash was up is left out of the start-up."""

    def __init__(self, argv, env, settings=None, splash=None, click=None, timeout=30):
        self.folder = tempfile.mkdtemp(prefix="vextorin-bench-")
        if settings is not None:
            with open(os.path.join(self.folder, "vextorin.cfg"), "wb") as f:
                f.write(settings)
        self.started = time.monotonic()
        self.proc = subprocess.Popen(argv, cwd=self.folder, env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.splash_phase = 0.0
        if splash is not None:
            must(wait_until(lambda: server.viewable(splash), timeout, 0.002),
                 "%s: no splash" % argv[-1])
            shown = time.monotonic()
            click()
            self.splash_phase = time.monotonic() - shown
        must(wait_until(icon_docked, timeout, 0.002), "%s: no icon docked" % argv[-1])
        self.startup_ms = (time.monotonic() - self.started - self.splash_phase) * 1000


def record_start(figures, kind, run):
    """The time to the icon, and the CPU the process spent to get there: the work, which the
    load of other programs on the machine does not lengthen as it does the time."""
    figures.add(kind, "startup", run.startup_ms)
    figures.add(kind, "startup_cpu", cpu_ns(run.pid) / 1e6)


def idle(pid, others=()):
    """The CPU time (ms) of the process, and of each of the others, and its wake-ups per tick,
    over TICKS ticks of a fast minute."""
    c0, w0, o0 = cpu_ns(pid), wakeups(pid), [cpu_ns(o) for o in others]
    time.sleep(TICKS * FAST_MINUTE_MS / 1000)
    return ((cpu_ns(pid) - c0) / 1e6, (wakeups(pid) - w0) / TICKS,
            [(cpu_ns(o) - c) / 1e6 for o, c in zip(others, o0)])


class Figures:
    """Each program's figures, run after run, and their medians."""

    def __init__(self, kinds):
        self.values = {kind: {} for kind in kinds}

    def add(self, kind, name, value):
        self.values[kind].setdefault(name, []).append(value)

    def series(self, kind, name):
        return self.values[kind].get(name, [])

    def median(self, kind, name):
        values = self.series(kind, name)
        return statistics.median(values) if values else None

    def ratios(self, name, kind, other):
        """Run by run, the one program's figure against the other's."""
        return [a / b for a, b in zip(self.series(kind, name), self.series(other, name))]


def paired_starts(figures, start):
    """The product and its splashed yardstick started in turn, PAIRS times, the one first in
    one pair and second in the next: what the machine's load does at a moment falls on both of
    a pair. start(kind) starts one, waits for its icon, and returns it to be closed."""
    for i in range(PAIRS):
        for kind in ("vextorin", "splashed") if i % 2 == 0 else ("splashed", "vextorin"):
            run = start(kind)
            figures.add(kind, "paired_startup", run.startup_ms)
            figures.add(kind, "paired_startup_cpu", cpu_ns(run.pid) / 1e6)
            run.close()


def paired_idle(figures, start, others=lambda: []):
    """The product and the bare program, each in its fast-minute build, left idle in turn
    IDLE_PAIRS times, the one first in one pair and second in the next. start(kind) starts one
    and returns it (with pid and close()); others() are processes whose CPU is counted beside it."""
    for i in range(IDLE_PAIRS):
        for kind in ("vextorin", "reference") if i % 2 == 0 else ("reference", "vextorin"):
            run = start(kind)
            time.sleep(2)
            cpu, _, _ = idle(run.pid, others())
            figures.add(kind, "paired_cpu", cpu)
            run.close()


def median_ratio_interval(ratios, rounds=4000, seed=12):
    """The median of the pairs' ratios and its 95 % interval: the pairs resampled with
    replacement (percentile bootstrap), with a fixed seed, so the same figures give the same
    interval."""
    rng = random.Random(seed)
    medians = sorted(statistics.median(rng.choices(ratios, k=len(ratios)))
                     for _ in range(rounds))
    return statistics.median(ratios), medians[int(0.025 * rounds)], medians[int(0.975 * rounds) - 1]


def interval_row(label, f, name, target=STARTUP_TARGET, other="splashed"):
    """The product against a yardstick (its splashed one unless told), pair by pair: the median
    ratio, its interval and what the interval says of the target."""
    ratios = f.ratios(name, "vextorin", other)
    median, low, high = median_ratio_interval(ratios)
    if high <= target:
        verdict = "within %.2f×" % target
    elif low > target:
        verdict = "over %.2f×" % target
    else:
        verdict = "not settled against %.2f×" % target
    return "| %s | median ratio %.2f, 95 %% interval %.2f to %.2f, %d pairs | | %s |" % (
        label, median, low, high, len(ratios), verdict)


def row(label, a, b, unit="", fmt="%.0f"):
    """One line of a table: the product's figure, the yardstick's and their ratio."""
    def shown(v):
        return (fmt % v) + (" " + unit if unit else "") if v is not None else "–"
    ratio = "%.2f" % (a / b) if a is not None and b else "–"
    return "| %s | %s | %s | %s |" % (label, shown(a), shown(b), ratio)


def shared_rows(f, windowed_source, splashed_source):
    """The rows both tables have: the product's memory, start-up and idle work against the bare
    program and against the yardsticks with the same window and the same splash."""
    def med(kind, name):
        return f.median(kind, name)

    return [
        row("resident memory after start-up", med("vextorin", "rss"), med("reference", "rss"),
            "KiB"),
        row("resident memory after the window was shown and hidden",
            med("vextorin", "rss_shown"), med("reference", "rss"), "KiB"),
        row("the same, against the bare program with the same window, shown and hidden (`%s`)" %
            windowed_source, med("vextorin", "rss_shown"), med("windowed", "rss_shown"), "KiB"),
        row("start-up to tray icon (splash excluded)", med("vextorin", "startup"),
            med("reference", "startup"), "ms"),
        row("the same, against the bare program with the same splash (`%s`)" % splashed_source,
            med("vextorin", "startup"), med("splashed", "startup"), "ms"),
        row("CPU time of the process from its start to the tray icon",
            med("vextorin", "startup_cpu"), med("reference", "startup_cpu"), "ms", "%.1f"),
        row("the same, against the bare program with the same splash",
            med("vextorin", "startup_cpu"), med("splashed", "startup_cpu"), "ms", "%.1f"),
        row("CPU over %d ticks, idle (empty command)" % TICKS, med("vextorin", "cpu"),
            med("reference", "cpu"), "ms", "%.1f"),
        row("wake-ups per tick", med("vextorin", "wakeups"), med("reference", "wakeups"), "",
            "%.2f"),
    ]


def paired_rows(f):
    return [
        interval_row("start-up to tray icon against the bare program with the same splash, "
                     "started in turn", f, "paired_startup"),
        interval_row("CPU time to the tray icon, the same pairs", f, "paired_startup_cpu"),
        interval_row("CPU over %d ticks, idle, against the bare program, left idle in turn" % TICKS,
                     f, "paired_cpu", IDLE_TARGET, "reference"),
    ]


def series_row(label, ratios):
    return "| %s | %s | | worst %.2f |" % (label, ", ".join("%.2f" % r for r in ratios),
                                           max(ratios))


def machine():
    cpu = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo")
                if line.startswith("model name")), platform.machine())
    return "%s (%d cores), Linux %s" % (cpu, os.cpu_count(), platform.release())


def write_section(name, text):
    """Puts the text between the <!-- NAME:start --> and <!-- NAME:end --> marks of
    docs/performance.md."""
    start, end = "<!-- %s:start -->" % name, "<!-- %s:end -->" % name
    document = open(PERFORMANCE).read()
    must(start in document and end in document, "docs/performance.md lacks the %s marks" % name)
    head, rest = document.split(start, 1)
    tail = rest.split(end, 1)[1]
    with open(PERFORMANCE, "w") as f:
        f.write(head + start + "\n" + text + "\n" + end + tail)
    print("docs/performance.md updated")


def main(measure, display):
    """Runs a benchmark in its display; a step that did not happen ends it with exit code 1."""
    global server
    display.start()
    try:
        server = XServer(display.display)
        text = measure()
    except Stopped as stopped:
        print("benchmark stopped, nothing written: %s" % stopped, file=sys.stderr)
        sys.exit(1)
    finally:
        display.stop()
    print(text)
    return text

