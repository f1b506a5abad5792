"""Each script installs what its own job uses: the list `setup.sh --list JOB` gives for a
machine that has nothing is the job's in job_uses.txt; as another user the script prints the
apt-get line of that list; and a real run of the job, traced (strace), uses no program or file
from a package its list would not bring onto a new machine, and uses every package on it.

    python3 tests/setup/test_install_lists.py              # the lists (seconds)
    VEXTORIN_TRACE_JOBS=1 python3 tests/setup/test_install_lists.py   # and the traced runs
"""

import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SETUP = os.path.join(ROOT, "scripts", "setup.sh")
NATIVE_ARCH = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                             text=True).stdout.strip()


def fixture(path=os.path.join(HERE, "job_uses.txt")):
    """{"job" or "job headless": {package, ...}} from job_uses.txt, its "+ other" lines taken in."""
    raw, job = {}, None
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0].rstrip()
            heading = re.match(r"^\[(.+)\]$", line)
            if heading:
                job = heading.group(1)
                raw[job] = []
            elif line.strip():
                raw[job].append(line.split()[0] if not line.startswith("+") else line)

    def resolve(name):
        packages = set()
        for entry in raw[name]:
            packages |= resolve(entry[1:].strip()) if entry.startswith("+") else {entry}
        return packages
    return {name: resolve(name) for name in raw}


def listed(job, headless):
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    if not headless:
        env["DISPLAY"] = ":0"
    r = subprocess.run(["bash", SETUP, "--list", *job.split()], env=env, capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    return r.stdout.split()


def package_name(name):
    """dpkg's name for a package of the machine's own architecture has no ":arch"."""
    return name[:-len(":" + NATIVE_ARCH)] if name.endswith(":" + NATIVE_ARCH) else name


def status_entries(path="/var/lib/dpkg/status"):
    """{package: [(fields, text)]} of the installed packages (one per architecture)."""
    found = {}
    with open(path) as f:
        for text in f.read().strip().split("\n\n"):
            fields = dict(re.findall(r"^([A-Za-z-]+): (.*)$", text, re.M))
            if "install ok installed" in fields.get("Status", ""):
                arch = fields.get("Architecture")
                name = fields["Package"] + (":" + arch if arch not in (NATIVE_ARCH, "all") else "")
                found.setdefault(name, []).append((fields, text))
    return found


def dependencies(fields):
    """Each Depends and Pre-Depends as its alternatives' names."""
    for field in ("Pre-Depends", "Depends"):
        for dep in fields.get(field, "").split(","):
            if dep.strip():
                yield [a.strip().split()[0] for a in dep.split("|")]


def base_system(installed):
    """A new Debian machine, as debootstrap's minbase lays it: the required and essential
    packages and apt, with what they depend on, taken from those installed here."""
    provides = {}
    for name, entries in installed.items():
        for fields, _ in entries:
            for p in fields.get("Provides", "").split(","):
                if p.strip():
                    provides.setdefault(p.strip().split()[0], name)
    # Of the machine's own architecture: a foreign one is added for Wine alone.
    base = {n for n, e in installed.items() if ":" not in n and
            any(f.get("Priority") == "required" or f.get("Essential") == "yes" for f, _ in e)}
    base.add("apt")
    todo = list(base)
    while todo:
        for fields, _ in installed[todo.pop()]:
            for alternatives in dependencies(fields):
                names = [a.split(":")[0] for a in alternatives]
                if any(n in base for n in names):
                    continue
                chosen = next((n for n in names if n in installed),
                              next((provides[n] for n in names if n in provides), None))
                if chosen:
                    base.add(chosen)
                    todo.append(chosen)
    return base


def new_machine_install(packages, folder):
    """What apt would install for these on the base system: (the packages, apt's summary)."""
    installed = status_entries()
    base = base_system(installed)
    status = os.path.join(folder, "status")
    with open(status, "w") as f:
        f.write("\n\n".join(t for n in sorted(base) for _, t in installed[n]) + "\n\n")
    archives = os.path.join(folder, "archives")
    os.makedirs(os.path.join(archives, "partial"), exist_ok=True)
    apt = ["apt-get", "-o", "Dir::State::status=" + status, "-o", "Debug::NoLocking=1",
           "-o", "Dir::Cache::archives=" + archives, "--no-install-recommends", "install"]
    r = subprocess.run(apt + ["-s"] + list(packages), capture_output=True, text=True)
    assert r.returncode == 0, r.stdout + r.stderr
    brought = set()
    for m in re.finditer(r"^Inst (\S+) ", r.stdout, re.M):
        brought.add(package_name(m.group(1)))
    r = subprocess.run(apt + ["--assume-no"] + list(packages), capture_output=True, text=True)
    summary = " ".join(re.findall(r"^(?:Need to get|After this operation).*$", r.stdout, re.M))
    return base, brought, summary


class ListTest(unittest.TestCase):
    def test_each_job_lists_what_it_uses_once(self):
        expected = fixture()
        for variant, packages in expected.items():
            job, headless = variant.split()[0], variant.endswith(" headless")
            with self.subTest(variant):
                got = listed(job, headless)
                self.assertEqual(len(got), len(set(got)), "listed twice: %s" % got)
                self.assertEqual(set(got) - packages, set(), "listed, but the job uses none")
                self.assertEqual(packages - set(got), set(), "used, but not listed")

    def test_several_jobs_get_every_package_of_each_once(self):
        got = listed("run package", True)
        self.assertEqual(len(got), len(set(got)), got)
        self.assertEqual(set(got), set(listed("run", True)) | set(listed("package", True)))

    def test_an_unknown_job_is_refused(self):
        r = subprocess.run(["bash", SETUP, "--list", "runn"], capture_output=True, text=True)
        self.assertEqual(r.returncode, 2)
        self.assertIn("no job named 'runn'", r.stderr)

    @unittest.skipUnless(os.geteuid() == 0, "another user is made with runuser, as root")
    def test_as_another_user_on_a_bare_machine_it_prints_the_apt_get_line_of_its_job(self):
        # A machine with nothing: no program on PATH but the shell's few, and dpkg knows no
        # package.
        bare = tempfile.mkdtemp(prefix="vextorin-bare-")
        self.addCleanup(shutil.rmtree, bare, True)
        os.chmod(bare, 0o755)
        for tool in ("bash", "grep", "id", "dpkg"):
            os.symlink(shutil.which(tool), os.path.join(bare, tool))
        with open(os.path.join(bare, "dpkg-query"), "w") as f:
            f.write("#!/bin/sh\nexit 1\n")
        os.chmod(os.path.join(bare, "dpkg-query"), 0o755)
        for job in ("run", "run-native", "package"):
            with self.subTest(job):
                r = subprocess.run([shutil.which("runuser"), "-u", "nobody", "--", os.path.join(bare, "bash"),
                                    SETUP, job], env={"PATH": bare}, capture_output=True,
                                   text=True, cwd=bare)
                self.assertEqual(r.returncode, 1, r.stderr)
                lines = [line for line in r.stderr.splitlines() if "apt-get install" in line]
                self.assertEqual(len(lines), 1, r.stderr)
                named = lines[0].split("--no-install-recommends", 1)[1].strip(" '").split()
                self.assertEqual(named, listed(job, True))


def owners():
    """{path: package} from dpkg's file lists."""
    owned = {}
    for path in glob.glob("/var/lib/dpkg/info/*.list"):
        name = package_name(os.path.basename(path)[:-5])
        with open(path) as f:
            for line in f:
                owned.setdefault(line.rstrip("\n"), name)
    return owned


def owner_of(path, owned):
    for candidate in (path, os.path.realpath(path)):
        for form in (candidate, re.sub(r"^/usr(?=/(bin|sbin|lib\w*)/)", "", candidate),
                     re.sub(r"^/(?=(bin|sbin|lib\w*)/)", "/usr/", candidate)):
            if form in owned:
                return owned[form]
    return None


def touched(log):
    """What a traced run used: {"run": programs executed, "open": files opened}."""
    used = {"run": set(), "open": set()}
    # strace -y names the file a descriptor is: the one an open gave, whichever folder it
    # started from (Wine opens its files relative to one).
    execs = re.compile(r'execve\("(/[^"]+)"')
    opens = re.compile(r'open(?:at)?\(.*\) = \d+<(/[^>]+)>$')
    for name in glob.glob(log + "*"):
        with open(name, errors="replace") as f:
            for line in f:
                m = execs.search(line)
                kind = "run"
                if not m:
                    m = opens.search(line.rstrip("\n"))
                    kind = "open"
                if m and not os.path.isdir(m.group(1)):
                    used[kind].add(m.group(1))
    return used


def copy_of_source(folder):
    files = subprocess.run(["git", "-C", ROOT, "ls-files", "-z", "-co", "--exclude-standard"],
                           capture_output=True, check=True).stdout
    subprocess.run(["tar", "--null", "-T", "-", "-cf", os.path.join(folder, "src.tar")],
                   input=files, cwd=ROOT, check=True)
    source = os.path.join(folder, "vextorin")
    os.makedirs(source)
    subprocess.run(["tar", "-xf", os.path.join(folder, "src.tar")], cwd=source, check=True)
    return source


@unittest.skipUnless(os.environ.get("VEXTORIN_TRACE_JOBS"), "set VEXTORIN_TRACE_JOBS=1: each "
                     "traced run builds from nothing, minutes each")
class TracedRunTest(unittest.TestCase):
    maxDiff = None
    """run.sh without a display, from a fresh copy of the source and an empty build folder, as
    a newcomer's first run: traced to its screenshot, then the click it prints is made."""

    def trace(self, *args):
        work = tempfile.mkdtemp(prefix="vextorin-trace-")
        self.addCleanup(shutil.rmtree, work, True)
        source = copy_of_source(work)
        log = os.path.join(work, "trace")
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        # As on a new machine: the system's Python and nothing in /usr/local.
        env["PATH"] = "/usr/sbin:/usr/bin:/sbin:/bin"
        env["VEXTORIN_FOLDER"] = os.path.join(work, "run")
        proc = subprocess.Popen(["strace", "-f", "-qq", "-z", "-y", "-e", "trace=execve,open,openat",
                                 "-e", "signal=none", "-o", log, "bash",
                                 os.path.join(source, "scripts", "run.sh"), *args],
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True)
        self.addCleanup(proc.stdout.close)
        said = []
        click = None
        try:
            for line in proc.stdout:
                said.append(line)
                if line.startswith("Click the icon"):
                    click = line.split(":  ", 1)[1].split()
                    break
            self.assertIsNotNone(click, "no icon in the tray: " + "".join(said[-30:]))
            # The user's next step, as printed, traced too.
            r = subprocess.run(["strace", "-f", "-qq", "-z", "-y", "-e", "trace=execve,open,openat",
                                "-o", log + ".click", "env", *click], capture_output=True,
                               text=True, timeout=60)
            self.assertEqual(r.returncode, 0, r.stderr)
            time.sleep(5)  # the window drawn, its faces opened
        finally:
            # run.sh is strace's child: asked to stop as Ctrl+C would, it ends what it started.
            children = subprocess.run(["ps", "-o", "pid=", "--ppid", str(proc.pid)],
                                      capture_output=True, text=True).stdout.split()
            for pid in children:
                os.kill(int(pid), signal.SIGINT)
            try:
                proc.wait(60)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
            prefix = os.path.join(source, "build", "wineprefix")
            if os.path.isdir(prefix):
                subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix),
                               stderr=subprocess.DEVNULL)
        used = touched(log)
        keep = os.environ.get("VEXTORIN_TRACE_PATHS")
        if keep:  # to look at after a failure
            for kind, paths in used.items():
                with open(os.path.join(keep, "-".join(("run",) + args + (kind,)) + ".txt"),
                          "w") as f:
                    f.write("\n".join(sorted(paths)) + "\n")
        return used

    def check(self, variant, used):
        uses = fixture()[variant]
        owned = owners()
        base, brought, summary = new_machine_install(uses, tempfile.mkdtemp(prefix="vextorin-apt-"))
        packages = {owner_of(p, owned) for paths in used.values() for p in paths} - {None}
        print("%s: files of %d packages used; a new machine gets %d packages for it (%s)"
              % (variant, len(packages), len(brought), summary), file=sys.stderr)
        # What the job asks for by name: the programs it runs, the headers and CMake packages
        # its build names. (Files found by looking through a folder, as the linker's plugins,
        # pkg-config's .pc files or fontconfig's faces are, are used when there and skipped
        # when not.) Three programs are taken when there: git, for the commit's time (a clone
        # has it; an archive says it took the CHANGELOG's); pkg-config, which CMake's Qt
        # package asks when it finds one; and the host's ld (binutils), whose version CMake's
        # Windows-GNU module asks, going on without one.
        named = used["run"] | {p for p in used["open"] if re.search(r"/include/|/cmake/", p)}
        optional = {"git", "pkgconf", "binutils"}
        # dpkg names a package of another architecture with ":arch" only where two can be
        # installed side by side (wine32 is wine32, libc6:i386 is libc6:i386): names compared
        # without it.
        bare = {n.split(":")[0] for n in base | brought | optional}
        missing = {}
        for p in sorted(named):
            package = owner_of(p, owned)
            if package and package.split(":")[0] not in bare:
                missing.setdefault(package, p)
        self.assertEqual(missing, {}, "used, but its list does not bring it")
        installed = status_entries()
        unused = []
        # A package counts as used when a file of its own or of one of the packages it depends
        # on directly (outside the base system) was: imagemagick is a name for
        # imagemagick-6.q16.
        used_names = {p.split(":")[0] for p in packages}
        for package in sorted(uses):
            direct = {package} | {a[0] for f, _ in installed.get(package, [])
                                  for a in dependencies(f)}
            if not {d.split(":")[0] for d in direct} - base & used_names:
                unused.append(package)
        self.assertEqual(unused, [], "listed, but nothing of it (or of what it depends on) used")

    def test_the_windows_program_from_nothing(self):
        self.check("run headless", self.trace())

    def test_the_native_program_from_nothing(self):
        self.check("run-native headless", self.trace("--native"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
