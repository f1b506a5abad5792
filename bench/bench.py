"""Measures vextorin.exe against the bare reference tray program under Wine, side by side."""

import datetime
import os
import platform
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402
import xsession  # noqa: E402
from procstat import cpu_ns, rss_kib, wakeups  # noqa: E402
from harness import BUILD, PROBE, env, tray_icons, wait_until, wine_path, x_viewable, xdotool  # noqa: E402
from xsession import Stopped, must  # noqa: E402

RUNS = int(os.environ.get("BENCH_RUNS", "5"))
TICKS = 500
FAST_MINUTE_MS = 20
PERFORMANCE = os.path.join(harness.ROOT, "docs", "performance.md")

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
    return int(pid[0]) if pid else None


def wineserver_pid():
    """The wineserver of our prefix: it works in a folder named after the prefix's device and
    inode, and other prefixes on the machine have their own servers."""
    st = os.stat(harness.PREFIX)
    name = "server-%x-%x" % (st.st_dev, st.st_ino)
    for pid in subprocess.run(["pgrep", "wineserver"], capture_output=True,
                              text=True).stdout.split():
        try:
            if os.readlink("/proc/%s/cwd" % pid).endswith(name):
                return int(pid)
        except OSError:
            pass
    return None


icon_docked = xsession.Panel(env()).holds_icon


def probe(folder, *args):
    r = subprocess.run(["wine", PROBE, *map(str, args)], cwd=folder, env=env(),
                       capture_output=True, text=True, timeout=120)
    must(r.returncode == 0, "the probe failed: %s" % " ".join(map(str, args)))
    return r


class Run:
    def __init__(self, kind, exe, settings=b"\r\n15\r\n", args=()):
        self.kind, self.exe = kind, exe
        self.folder = tempfile.mkdtemp(prefix="vextorin-bench-")
        if kind == "vextorin":
            with open(os.path.join(self.folder, "vextorin.cfg"), "wb") as f:
                f.write(settings)
        self.started = time.monotonic()
        self.proc = subprocess.Popen(["wine", os.path.join(BUILD, exe), *args], cwd=self.folder,
                                     env=env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.splash_phase = 0.0
        if kind in WITH_SPLASH:
            must(wait_until(lambda: x_viewable("Form2"), 30, 0.002), "%s: no splash" % exe)
            shown = time.monotonic()
            xdotool("mousemove", 512, 384, "click", 1)
            self.splash_phase = time.monotonic() - shown
        must(wait_until(icon_docked, 30, 0.002), "%s: no icon docked" % exe)
        self.startup = time.monotonic() - self.started - self.splash_phase
        self.pid = process_of(exe)

    def close(self, window_class):
        probe(self.folder, "close", window_class)
        try:
            self.proc.wait(20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise Stopped("%s did not end when asked" % self.exe)
        must(wait_until(lambda: not tray_icons(), 10), "%s left its icon behind" % self.exe)


def measure_once(kind, exe, fast_exe, window_class, figures):
    r = Run(kind, exe)
    figures["startup"].append(r.startup * 1000)
    # The work done to get there, which the load of other programs on the machine does not
    # lengthen as it does the time.
    figures["startup_cpu"].append(cpu_ns(r.pid) / 1e6)
    time.sleep(3)
    figures["rss"].append(must(rss_kib(r.pid), "no resident memory for %s" % exe))
    if kind in ("vextorin", "windowed"):
        probe(r.folder, "cycle", 1, window_class)
        time.sleep(2)
        figures["rss_shown"].append(must(rss_kib(r.pid), "no resident memory for %s" % exe))
    r.close(window_class)
    if fast_exe is None:  # the windowed yardstick is for memory only
        return

    r = Run(kind, fast_exe)
    time.sleep(2)
    server = wineserver_pid()
    c0, w0, s0 = cpu_ns(r.pid), wakeups(r.pid), cpu_ns(server)
    time.sleep(TICKS * FAST_MINUTE_MS / 1000)
    figures["cpu"].append((cpu_ns(r.pid) - c0) / 1e6)
    figures["wineserver"].append((cpu_ns(server) - s0) / 1e6)
    figures["wakeups"].append((wakeups(r.pid) - w0) / TICKS)
    r.close(window_class)

    figures["latency"].extend(latency(kind, exe, window_class))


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


def table(product, reference, windowed, splashed, startup_ratios, splashed_ratios, noise_ratios):
    def row(name, a, b, unit, fmt="%.0f"):
        ratio = "%.2f" % (a / b) if a is not None and b else "–"
        fa = (fmt % a) if a is not None else "–"
        fb = (fmt % b) if b is not None else "–"
        return "| %s | %s %s | %s %s | %s |" % (name, fa, unit, fb, unit, ratio)

    lines = ["| figure | vextorin | reference | ratio |", "|---|---|---|---|"]
    lines.append(row("executable on disk", product["size"] / 1024, reference["size"] / 1024, "KiB",
                     "%.1f"))
    lines.append("| imported DLLs | %s | %s | |" % (", ".join(product["imports"]),
                                                    ", ".join(reference["imports"])))
    lines.append(row("resident memory after start-up", product["rss"], reference["rss"], "KiB"))
    lines.append(row("resident memory after the window was shown and hidden",
                     product["rss_shown"], reference["rss"], "KiB"))
    lines.append(row("the same, against the reference with the same window, shown and hidden "
                     "(`bench/windowed.cpp`)", product["rss_shown"], windowed["rss_shown"], "KiB"))
    lines.append(row("start-up to tray icon (splash excluded)", product["startup"],
                     reference["startup"], "ms"))
    lines.append(row("the same, against the reference with the same splash "
                     "(`bench/splashed.cpp`)", product["startup"], splashed["startup"], "ms"))
    lines.append("| start-up ratio to the splashed reference in each run, in turn | %s | | worst %.2f |" % (
        ", ".join("%.2f" % r for r in splashed_ratios), max(splashed_ratios)))
    lines.append("| start-up ratio in each run, in turn | %s | | worst %.2f |" % (
        ", ".join("%.2f" % r for r in startup_ratios), max(startup_ratios)))
    lines.append("| the reference's start-up against its own in the same run | %s | | worst %.2f |" % (
        ", ".join("%.2f" % r for r in noise_ratios), max(max(noise_ratios), 1 / min(noise_ratios))))
    lines.append(row("CPU time of the process from its start to the tray icon",
                     product["startup_cpu"], reference["startup_cpu"], "ms", "%.1f"))
    lines.append(row("the same, against the reference with the same splash",
                     product["startup_cpu"], splashed["startup_cpu"], "ms", "%.1f"))
    lines.append(row("CPU over %d ticks, idle (empty command)" % TICKS, product["cpu"],
                     reference["cpu"], "ms", "%.1f"))
    lines.append(row("wineserver CPU over the same ticks", product["wineserver"],
                     reference["wineserver"], "ms", "%.1f"))
    lines.append(row("wake-ups per tick", product["wakeups"], reference["wakeups"], "", "%.2f"))
    lines.append(row("tick to launched process running", product["latency"],
                     reference["latency"], "ms", "%.1f"))
    return "\n".join(lines)


def main():
    try:
        measure()
    except Stopped as stopped:
        print("benchmark stopped, nothing written: %s" % stopped, file=sys.stderr)
        sys.exit(1)


def measure():
    harness.Display.start()
    try:
        # Runs alternate between the two programs, so that drift in the machine's load falls
        # on both alike.
        names = ("startup", "startup_cpu", "rss", "rss_shown", "cpu", "wineserver", "wakeups", "latency")
        programs = (PRODUCT, REFERENCE, WINDOWED, SPLASHED)
        figures = {kind: {n: [] for n in names} for kind, *_ in programs}
        again = []  # the reference started once more in each run: how far one start moves alone
        for _ in range(RUNS):
            for kind, exe, fast, cls in programs:
                measure_once(kind, exe, fast, cls, figures[kind])
            r = Run(REFERENCE[0], REFERENCE[1])
            again.append(r.startup * 1000)
            r.close(REFERENCE[3])
        # Each run's product start-up against the reference's right after it.
        startup_ratios = [a / b for a, b in zip(figures["vextorin"]["startup"],
                                                figures["reference"]["startup"])]
        noise_ratios = [a / b for a, b in zip(again, figures["reference"]["startup"])]
        splashed_ratios = [a / b for a, b in zip(figures["vextorin"]["startup"],
                                                 figures["splashed"]["startup"])]
        results = {}
        for kind, exe, _, _ in programs:
            results[kind] = {k: statistics.median(v) if v else None
                             for k, v in figures[kind].items()}
            results[kind]["size"], results[kind]["imports"] = size_and_imports(exe)
    finally:
        harness.Display.stop()
    cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo")
                if l.startswith("model name")), platform.machine())
    wine = subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()
    note = ("Measured %s on %s (%d cores), %s, Linux %s, in a 1024x768 Xvfb display with trayer; "
            "medians of %d runs (latency: of %d ticks); load average %.1f at the end." %
            (datetime.date.today().isoformat(), cpu, os.cpu_count(), wine, platform.release(),
             RUNS, RUNS * 10, os.getloadavg()[0]))
    text = table(results["vextorin"], results["reference"], results["windowed"],
                 results["splashed"], startup_ratios, splashed_ratios, noise_ratios)
    print(text)
    print(note)
    readme = open(PERFORMANCE).read()
    start, end = "<!-- bench:start -->", "<!-- bench:end -->"
    if start in readme and end in readme:
        head, rest = readme.split(start, 1)
        tail = rest.split(end, 1)[1]
        open(PERFORMANCE, "w").write(head + start + "\n" + text + "\n\n" + note + "\n" + end + tail)
        print("docs/performance.md updated")


if __name__ == "__main__":
    main()
