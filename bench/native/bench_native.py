"""Measures the native vextorin against the bare Qt tray program and its yardsticks, side by
side, in a virtual display with trayer; writes the table into docs/performance.md."""

import datetime
import os
import time

from e2e import xsession
from e2e.native import harness
from e2e.native.harness import BUILD, FORM_TITLE, env, run, wait_until, window_rect, xdotool
from e2e.procstat import rss_kib

from .. import benchlib
from ..benchlib import (IDLE_PAIRS, PAIRS, STARTS, Figures, Started, icon_docked, idle, machine,
                        must, paired_idle, paired_rows, paired_starts, record_start, row,
                        shared_rows, write_section)

RUNS = int(os.environ.get("BENCH_RUNS", "5"))

# kind, program, its fast-minute build for the idle figures, the title of its settings window
PRODUCT = ("vextorin", "vextorin", "vextorin_20ms", FORM_TITLE)
REFERENCE = ("reference", "bench_reference_qt", "bench_reference_qt_20ms", None)
# The bare program with a splash like the product's: the fair yardstick for start-up.
SPLASHED = ("splashed", "bench_splashed_qt", None, None)
# The bare program with a window like the product's: the fair yardstick for its memory.
WINDOWED = ("windowed", "bench_windowed_qt", None, "Windowed")
WITH_SPLASH = ("vextorin", "splashed")

class Run(Started):
    def __init__(self, kind, exe):
        super().__init__([os.path.join(BUILD, exe)], env(), settings=b"\r\n15\r\n",
                         splash="Form2" if kind in WITH_SPLASH else None,
                         click=lambda: xdotool("mousemove", 512, 384, "click", 1), timeout=10)
        self.pid = self.proc.pid

    def use_window(self, title):
        """A real click on the icon, then Enter in the first field, as a user saves."""
        # Whichever program's icon it is: one runs at a time.
        x, y, w, h = must(xsession.docked_icons(env(), r'"[^"]+" "[^"]+"'), "no icon to click")[-1]
        xdotool("mousemove", x + w // 2, y + h // 2, "click", 1)
        must(wait_until(lambda: window_rect(title), 10), "the click showed no window")
        xdotool("key", "Return")
        must(wait_until(lambda: not window_rect(title), 10), "Enter did not hide the window")

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)
        must(wait_until(lambda: not icon_docked(), 10), "an icon stayed behind")


def measure_once(kind, exe, fast_exe, title, figures):
    r = Run(kind, exe)
    record_start(figures, kind, r)
    time.sleep(3)
    figures.add(kind, "rss", must(rss_kib(r.pid), "no resident memory for %s" % exe))
    if title is not None:
        r.use_window(title)
        time.sleep(2)
        figures.add(kind, "rss_shown", must(rss_kib(r.pid), "no resident memory for %s" % exe))
    r.close()
    for _ in range(STARTS - 1):
        r = Run(kind, exe)
        record_start(figures, kind, r)
        r.close()
    if fast_exe is None:  # the yardsticks are for start-up and memory only
        return

    r = Run(kind, fast_exe)
    time.sleep(2)
    cpu, wakeups, _ = idle(r.pid)
    figures.add(kind, "cpu", cpu)
    figures.add(kind, "wakeups", wakeups)
    r.close()


def table(f):
    size = os.path.getsize(os.path.join(BUILD, "vextorin")) / 1024
    ref_size = os.path.getsize(os.path.join(BUILD, "bench_reference_qt")) / 1024
    qt = run("dpkg-query", "-W", "-f=${Version}", "libqt6core6").stdout.strip()
    lines = [
        "| figure | vextorin (Linux) | bare Qt tray | ratio |",
        "|---|---|---|---|",
        row("executable on disk (Qt shared)", size, ref_size, "KiB", "%.1f"),
        *shared_rows(f, "bench/native/windowed_qt.cpp", "bench/native/splashed_qt.cpp"),
        *paired_rows(f),
        "",
        "Measured %s on %s, Qt %s, in a 1024x768 Xvfb display with trayer (XEmbed); medians of "
        "%d runs (start-up: of %d starts; the paired rows: %d starts of each in turn, %d idle runs of "
        "each in turn)." % (datetime.date.today(), machine(), qt, RUNS, RUNS * STARTS, PAIRS,
                            IDLE_PAIRS),
    ]
    return "\n".join(lines)


def measure():
    programs = (PRODUCT, REFERENCE, SPLASHED, WINDOWED)
    figures = Figures([kind for kind, *_ in programs])
    for i in range(RUNS):
        # Alternating, so no program always runs on a warmer machine.
        for kind, exe, fast, title in programs if i % 2 == 0 else reversed(programs):
            measure_once(kind, exe, fast, title, figures)
            print("run %d %s: %s" % (i + 1, kind, {n: v[-1] for n, v in
                                                   figures.values[kind].items()}), flush=True)
    exes = {PRODUCT[0]: PRODUCT[1], SPLASHED[0]: SPLASHED[1]}
    paired_starts(figures, lambda kind: Run(kind, exes[kind]))
    fast = {PRODUCT[0]: PRODUCT[2], REFERENCE[0]: REFERENCE[2]}
    paired_idle(figures, lambda kind: Run(kind, fast[kind]))
    return table(figures)


if __name__ == "__main__":
    write_section("bench-native", benchlib.main(measure, harness.Display))
