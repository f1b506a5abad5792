"""Measures the native vextorin against the bare Qt tray program, side by side, in a virtual
display with trayer; writes the table into docs/performance.md."""

import datetime
import os
import platform
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "e2e", "native"))
import harness  # noqa: E402
import xsession  # noqa: E402
from procstat import cpu_ns, rss_kib, wakeups  # noqa: E402
from harness import BUILD, FORM_TITLE, env, run, wait_until, window_rect, xdotool  # noqa: E402
from xsession import Stopped, must  # noqa: E402

RUNS = int(os.environ.get("BENCH_RUNS", "3"))
TICKS = 500
FAST_MINUTE_MS = 20
PERFORMANCE = os.path.join(harness.ROOT, "docs", "performance.md")

PRODUCT = ("vextorin", "vextorin", "vextorin_20ms")
REFERENCE = ("reference", "bench_reference_qt", "bench_reference_qt_20ms")
# The bare program with a splash like the product's: the fair yardstick for start-up.
SPLASHED = ("splashed", "bench_splashed_qt", None)
WITH_SPLASH = ("vextorin", "splashed")

icon_docked = xsession.Panel(env()).holds_icon


class Run:
    def __init__(self, kind, exe):
        self.kind = kind
        self.folder = tempfile.mkdtemp(prefix="vextorin-bench-")
        with open(os.path.join(self.folder, "vextorin.cfg"), "wb") as f:
            f.write(b"\r\n15\r\n")
        self.started = time.monotonic()
        self.proc = subprocess.Popen([os.path.join(BUILD, exe)], cwd=self.folder, env=env(),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.splash_phase = 0.0
        if kind in WITH_SPLASH:
            must(wait_until(lambda: window_rect("Form2"), 10, 0.002), "%s: no splash" % exe)
            shown = time.monotonic()
            xdotool("mousemove", 512, 384, "click", 1)
            self.splash_phase = time.monotonic() - shown
        must(wait_until(icon_docked, 10, 0.002), "%s: no icon docked" % exe)
        self.startup = time.monotonic() - self.started - self.splash_phase
        self.pid = self.proc.pid

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)
        must(wait_until(lambda: not icon_docked(), 10), "an icon stayed behind")


def measure_once(kind, exe, fast_exe, figures):
    r = Run(kind, exe)
    figures["startup"].append(r.startup * 1000)
    time.sleep(3)
    figures["rss"].append(must(rss_kib(r.pid), "no resident memory for %s" % exe))
    if kind == "vextorin":
        x, y, w, h = must(harness.tray_icons(), "no icon to click")[-1]
        xdotool("mousemove", x + w // 2, y + h // 2, "click", 1)
        must(wait_until(lambda: window_rect(FORM_TITLE), 10), "the click showed no window")
        xdotool("key", "Return")  # OK from the command field
        must(wait_until(lambda: not window_rect(FORM_TITLE), 10), "Enter did not hide the window")
        time.sleep(2)
        figures["rss_shown"].append(must(rss_kib(r.pid), "no resident memory for %s" % exe))
    r.close()
    if fast_exe is None:  # the splashed yardstick is for start-up only
        return

    r = Run(kind, fast_exe)
    time.sleep(2)
    c0, w0 = cpu_ns(r.pid), wakeups(r.pid)
    time.sleep(TICKS * FAST_MINUTE_MS / 1000)
    figures["cpu"].append((cpu_ns(r.pid) - c0) / 1e6)
    figures["wakeups"].append((wakeups(r.pid) - w0) / TICKS)
    r.close()


def main():
    harness.Display.start()
    names = ("startup", "rss", "rss_shown", "cpu", "wakeups")
    figures = {kind: {n: [] for n in names} for kind in ("vextorin", "reference", "splashed")}
    try:
        for i in range(RUNS):
            # Alternating, so neither program always runs on a warmer machine.
            order = (PRODUCT, REFERENCE, SPLASHED) if i % 2 == 0 else (SPLASHED, REFERENCE, PRODUCT)
            for kind, exe, fast in order:
                measure_once(kind, exe, fast, figures[kind])
                print("run %d %s: %s" % (i + 1, kind, {n: v[-1] for n, v in figures[kind].items() if v}))
    except Stopped as stopped:
        print("benchmark stopped, nothing written: %s" % stopped, file=sys.stderr)
        sys.exit(1)
    finally:
        harness.Display.stop()

    def med(kind, name):
        values = figures[kind][name]
        return statistics.median(values) if values else None

    def row(label, name, unit, digits, other="rss"):
        a, b = med("vextorin", name), med("reference", other if name == "rss_shown" else name)
        fmt = "%%.%df%s" % (digits, unit)
        return "| %s | %s | %s | %.2f |" % (label, fmt % a, fmt % b, a / b if b else float("nan"))

    size = os.path.getsize(os.path.join(BUILD, "vextorin")) / 1024
    ref_size = os.path.getsize(os.path.join(BUILD, "bench_reference_qt")) / 1024
    qt = run("dpkg-query", "-W", "-f=${Version}", "libqt6core6").stdout.strip()
    cpu = re.search(r"model name\s*:\s*(.*)", open("/proc/cpuinfo").read())
    lines = [
        "| figure | vextorin (Linux) | bare Qt tray | ratio |",
        "|---|---|---|---|",
        "| executable on disk (Qt shared) | %.1f KiB | %.1f KiB | %.2f |" % (size, ref_size, size / ref_size),
        row("resident memory after start-up", "rss", " KiB", 0),
        row("resident memory after the window was shown and hidden", "rss_shown", " KiB", 0),
        row("start-up to tray icon (splash excluded)", "startup", " ms", 0),
        "| the same, against the bare program with the same splash (`bench/native/splashed_qt.cpp`) "
        "| %.0f ms | %.0f ms | %.2f |" % (med("vextorin", "startup"), med("splashed", "startup"),
                                          med("vextorin", "startup") / med("splashed", "startup")),
        row("CPU over 500 ticks, idle (empty command)", "cpu", " ms", 1),
        row("wake-ups per tick", "wakeups", "", 2),
        "",
        "Measured %s on %s (%d cores), Qt %s, Linux %s, in a 1024x768 Xvfb display with trayer "
        "(XEmbed); medians of %d runs." % (datetime.date.today(), cpu.group(1) if cpu else "?",
                                           os.cpu_count(), qt, platform.release(), RUNS),
    ]
    table = "\n".join(lines)
    print(table)
    text = open(PERFORMANCE).read()
    start, end = "<!-- bench-native:start -->", "<!-- bench-native:end -->"
    if start in text and end in text:
        text = text[:text.index(start) + len(start)] + "\n" + table + "\n" + text[text.index(end):]
        open(PERFORMANCE, "w").write(text)
        print("docs/performance.md updated")


if __name__ == "__main__":
    main()
