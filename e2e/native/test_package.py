"""The Debian package that `bash scripts/package.sh` makes (build/linux), as Debian's tools and
a desktop see it, and the native program started as the menu and the log-on start it."""

import io
import os
import re
import shutil
import signal
import struct
import subprocess
import tarfile
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

from . import harness
from .harness import ROOT, run, wait_until

DEB_DIR = os.environ.get("VEXTORIN_DEB_DIR", os.path.join(ROOT, "build", "linux"))
DESKTOP_ID = "org.vextorin.Vextorin"
ICON_SIZES = (16, 24, 32, 48, 64, 256)


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        return re.search(r"project\(\s*vextorin\s+VERSION\s+([0-9.]+)", f.read()).group(1)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


def changelog_releases():
    """CHANGELOG.md's releases, newest first: [(version, date, [change, ...])]."""
    releases = []
    with open(os.path.join(ROOT, "CHANGELOG.md"), encoding="utf-8") as f:
        for line in f:
            heading = re.match(r"^## (\S+) - (\d{4}-\d{2}-\d{2})$", line.rstrip("\n"))
            if heading:
                releases.append((heading.group(1), heading.group(2), []))
            elif line.startswith("- ") and releases:
                releases[-1][2].append(line[2:].strip().replace("`", ""))
    return releases


def commit_time():
    """The time the package is stamped with: SOURCE_DATE_EPOCH when set, else the commit's."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    r = run("git", "-C", ROOT, "log", "-1", "--format=%ct")
    if r.returncode != 0:
        raise unittest.SkipTest("no git history to take the commit's time from")
    return int(r.stdout)


def toolchain_marks_cet():
    """Whether this compiler and C library can make a program marked for control-flow
    protection (x86's IBT and shadow stack) at all."""
    if run("dpkg", "--print-architecture").stdout.strip() not in ("amd64", "i386"):
        return False
    folder = tempfile.mkdtemp(prefix="vextorin-cet-")
    try:
        with open(os.path.join(folder, "m.c"), "w") as f:
            f.write("int main(void) { return 0; }\n")
        made = run("gcc", "-fcf-protection", "-o", os.path.join(folder, "m"),
                   os.path.join(folder, "m.c"))
        notes = run("readelf", "-n", os.path.join(folder, "m")).stdout
        return made.returncode == 0 and "x86 feature: IBT, SHSTK" in notes
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def desktop_entry(path):
    with open(path) as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.version = project_version()
        arch = run("dpkg", "--print-architecture").stdout.strip()
        cls.deb = os.path.join(DEB_DIR, "vextorin_%s_%s.deb" % (cls.version, arch))
        if not os.path.exists(cls.deb):
            raise RuntimeError("no %s: bash scripts/package.sh" % cls.deb)
        cls.tree = tempfile.mkdtemp(prefix="vextorin-deb-")
        if run("dpkg-deb", "-x", cls.deb, cls.tree).returncode != 0:
            raise RuntimeError("dpkg-deb cannot unpack " + cls.deb)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tree, ignore_errors=True)

    def test_holds_the_program_its_menu_entry_icons_and_documents(self):
        listing = run("dpkg-deb", "-c", self.deb).stdout.splitlines()
        files = {}
        for line in listing:
            mode, owner, _, _, _, name = line.split(None, 5)
            self.assertEqual(owner, "root/root", name)
            if not mode.startswith("d"):
                files[name[1:]] = mode
        expected = {
            "/usr/bin/vextorin": "-rwxr-xr-x",
            "/usr/share/applications/%s.desktop" % DESKTOP_ID: "-rw-r--r--",
            "/usr/share/metainfo/%s.metainfo.xml" % DESKTOP_ID: "-rw-r--r--",
            "/usr/share/man/man1/vextorin.1.gz": "-rw-r--r--",
            "/usr/share/doc/vextorin/copyright": "-rw-r--r--",
            "/usr/share/doc/vextorin/changelog.gz": "-rw-r--r--",
        }
        for size in ICON_SIZES:
            expected["/usr/share/icons/hicolor/%dx%d/apps/vextorin.png" % (size, size)] = "-rw-r--r--"
        self.assertEqual(files, expected)
        for size in ICON_SIZES:
            with self.subTest(icon=size):
                path = os.path.join(self.tree, "usr/share/icons/hicolor/%dx%d/apps/vextorin.png"
                                    % (size, size))
                self.assertEqual(png_size(path), (size, size))
        with open(os.path.join(self.tree, "usr/share/doc/vextorin/copyright")) as f:
            copyright = f.read()
        self.assertTrue(copyright.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"))
        self.assertIn("License: Expat", copyright)
        man = run("man", "-l", "-P", "cat", os.path.join(self.tree, "usr/share/man/man1/vextorin.1.gz"),
                  env=dict(os.environ, MANWIDTH="200")).stdout
        for said in ("vextorin.cfg", "--from-desktop", "XDG_CONFIG_HOME", "~/.config/autostart"):
            self.assertIn(said, man)

    def test_control_names_the_version_and_the_libraries_the_program_needs(self):
        fields = dict(line.split(": ", 1) for line in
                      run("dpkg-deb", "-f", self.deb).stdout.splitlines() if ": " in line)
        self.assertEqual(fields["Package"], "vextorin")
        self.assertEqual(fields["Version"], self.version)
        depends = {d.split()[0] for d in fields["Depends"].split(", ")}
        needed = re.findall(r"NEEDED\s+(\S+)",
                            run("objdump", "-p", os.path.join(self.tree, "usr/bin/vextorin")).stdout)
        self.assertIn("libQt6Widgets.so.6", needed)
        triplet = run("gcc", "-print-multiarch").stdout.strip()
        for library in needed:
            with self.subTest(library=library):
                owners = [run("dpkg", "-S", "%s/%s/%s" % (folder, triplet, library)).stdout
                          for folder in ("/lib", "/usr/lib")]
                owner = next((o.split(":")[0] for o in owners if o), None)
                self.assertIsNotNone(owner, "no package holds " + library)
                self.assertIn(owner, depends)
        # Without XWayland the program runs on Qt's Wayland platform, a package of its own.
        self.assertEqual(fields.get("Recommends"), "qt6-wayland")

    def test_changelog_and_release_notes_come_from_changelog_md(self):
        releases = changelog_releases()
        self.assertEqual(releases[0][0], self.version, "CHANGELOG.md's newest release")
        # Read back by Debian's own parser, one entry per release, newest first.
        changelog = os.path.join(self.tree, "usr/share/doc/vextorin/changelog.gz")
        r = run("dpkg-parsechangelog", "-l", changelog, "--all", "-S", "Version")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.split(), [version for version, _, _ in releases])
        for version, date, changes in releases:
            with self.subTest(debian=version):
                entry = run("dpkg-parsechangelog", "-l", changelog, "--from", version, "--to",
                            version).stdout
                # Noon UTC of the release's day.
                stamp = int(re.search(r"^Timestamp: (\d+)$", entry, re.M).group(1))
                self.assertEqual(stamp % 86400, 12 * 3600)
                self.assertEqual(time.strftime("%Y-%m-%d", time.gmtime(stamp)), date)
                # One "  * " item per change, wrapped, in the file's order.
                text = " ".join(entry.split("\nChanges:\n", 1)[1].split())
                items = [item.split() for item in text.split(" * ")[1:]]
                self.assertEqual(items, [change.split() for change in changes])
        metainfo = ElementTree.parse(os.path.join(
            self.tree, "usr/share/metainfo/%s.metainfo.xml" % DESKTOP_ID))
        shown = [(r.get("version"), r.get("date"), [li.text for li in r.iter("li")])
                 for r in metainfo.iter("release")]
        self.assertEqual(shown, releases)

    def test_every_time_in_it_is_the_commits(self):
        epoch = commit_time()
        with open(self.deb, "rb") as f:
            data = f.read()
        # The outer ar archive: a 60-byte header per member, its time the 12 bytes after the name.
        self.assertEqual(data[:8], b"!<arch>\n")
        at, members = 8, {}
        while at < len(data):
            header = data[at:at + 60]
            name, size = header[:16].decode().strip().rstrip("/"), int(header[48:58])
            members[name] = int(header[16:28])
            at += 60 + size + size % 2
        self.assertEqual(list(members), ["debian-binary", "control.tar.gz", "data.tar.gz"])
        self.assertEqual(set(members.values()), {epoch}, members)
        for part in ("--ctrl-tarfile", "--fsys-tarfile"):
            tar = subprocess.run(["dpkg-deb", part, self.deb], capture_output=True, check=True)
            with tarfile.open(fileobj=io.BytesIO(tar.stdout)) as t:
                times = {m.name: m.mtime for m in t.getmembers()}
            with self.subTest(part):
                self.assertEqual({n for n, when in times.items() if when != epoch}, set())

    def test_lintian_finds_no_error_or_warning(self):
        r = run("lintian", "--tag-display-limit", "0", self.deb, timeout=300)
        tags = [line for line in r.stdout.splitlines() if re.match(r"^[EW]: ", line)]
        self.assertEqual(tags, [], r.stdout)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_hardening_check_finds_every_protection_debian_asks_for(self):
        r = run("hardening-check", os.path.join(self.tree, "usr/bin/vextorin"))
        # A line per protection: "yes", "no", or "unknown, <why>": stack clash protection shows
        # only in a function whose frame is large enough to probe, and the program has none.
        found = dict(line.strip().split(": ", 1) for line in r.stdout.splitlines()[1:]
                     if ": " in line)
        missing = [name for name, said in found.items() if said.startswith("no")]
        if "Control flow integrity" in missing and not toolchain_marks_cet():
            # The linker marks a program for control-flow protection only when every object
            # in it is: Debian 12's C start files (Scrt1.o, crti.o) are not, so no program
            # linked here is, whatever it is compiled with.
            missing.remove("Control flow integrity")
        self.assertEqual(missing, [], r.stdout)
        for name in ("Position Independent Executable", "Stack protected", "Read-only relocations",
                     "Immediate binding"):
            with self.subTest(name):
                self.assertTrue(found.get(name, "").startswith("yes"), r.stdout)
        # What the binary cannot show, the build that made it says: both flags reached the
        # program's compile.
        flags = os.path.join(DEB_DIR, "src", "platform", "qt", "CMakeFiles", "vextorin.dir",
                             "flags.make")
        if os.path.exists(flags):
            with open(flags) as f:
                compile_flags = f.read().split()
            for flag in ("-fstack-clash-protection", "-fcf-protection"):
                with self.subTest(flag):
                    self.assertIn(flag, compile_flags)

    def test_menu_entry_and_metadata_validate(self):
        desktop = os.path.join(self.tree, "usr/share/applications/%s.desktop" % DESKTOP_ID)
        r = run("desktop-file-validate", desktop)
        self.assertEqual((r.returncode, r.stdout + r.stderr), (0, ""))
        entry = desktop_entry(desktop)
        self.assertEqual(entry["Exec"], "vextorin --from-desktop")
        self.assertEqual(entry["Icon"], "vextorin")
        self.assertEqual(entry["Categories"], "Utility;")
        self.assertTrue(entry["Name"] and entry["Comment"])
        r = run("appstreamcli", "validate", "--no-net",
                os.path.join(self.tree, "usr/share/metainfo/%s.metainfo.xml" % DESKTOP_ID))
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)


class DesktopStartTest(harness.NativeTest):
    """The program started as a desktop starts its entries: the settings go to the XDG folder."""

    def setUp(self):
        super().setUp()
        self.home = tempfile.mkdtemp(prefix="vextorin-desktop-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.config = os.path.join(self.home, "config")
        self.elsewhere = os.path.join(self.home, "elsewhere")
        self.no_system = os.path.join(self.home, "xdg")
        for folder in (self.config, self.elsewhere, self.no_system):
            os.makedirs(folder)
        self.env = harness.env(HOME=self.home, XDG_CONFIG_HOME=self.config,
                               XDG_CONFIG_DIRS=self.no_system)

    def end_by_window(self, title):
        """Ends the program that owns the window, by its process id."""
        pids = run("xdotool", "search", "--name", "^%s$" % title, "getwindowpid").stdout.split()
        self.assertTrue(pids, "no window %s" % title)
        pid = int(pids[0])
        self.addCleanup(lambda: os.path.exists("/proc/%d" % pid) and os.kill(pid, signal.SIGTERM))
        return pid

    def test_started_at_log_on_it_keeps_its_settings_in_the_xdg_folder_and_docks(self):
        version = project_version()
        arch = run("dpkg", "--print-architecture").stdout.strip()
        deb = os.path.join(DEB_DIR, "vextorin_%s_%s.deb" % (version, arch))
        self.assertTrue(os.path.exists(deb), "no %s: bash scripts/package.sh" % deb)
        apt = ["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=600"]
        installing = os.geteuid() == 0
        if installing:
            # Installed as a user installs it; removed afterwards.
            r = run(*apt, "install", "--no-install-recommends", deb, timeout=900,
                    env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            self.addCleanup(run, *apt, "remove", "vextorin", timeout=900)
            entry = "/usr/share/applications/%s.desktop" % DESKTOP_ID
        else:
            tree = os.path.join(self.home, "tree")
            self.assertEqual(run("dpkg-deb", "-x", deb, tree).returncode, 0)
            entry = os.path.join(tree, "usr/share/applications/%s.desktop" % DESKTOP_ID)
        autostart = os.path.join(self.config, "autostart")
        os.makedirs(autostart)
        shutil.copy(entry, autostart)
        if not installing:
            copied = os.path.join(autostart, os.path.basename(entry))
            with open(copied) as f:
                text = f.read().replace("Exec=vextorin", "Exec=" + os.path.join(tree, "usr/bin/vextorin"))
            with open(copied, "w") as f:
                f.write(text)

        icons = len(harness.tray_icons())
        # What dex says goes to a file: the program it starts would hold a pipe open.
        said = os.path.join(self.home, "dex.log")
        with open(said, "w") as log:
            r = subprocess.run(["dex", "--autostart", "--verbose"], env=self.env,
                               cwd=self.elsewhere, stdout=log, stderr=log,
                               stdin=subprocess.DEVNULL, timeout=60)
        with open(said) as f:
            said = f.read()
        os.remove(os.path.join(self.home, "dex.log"))
        self.assertEqual(r.returncode, 0, said)
        splash = wait_until(lambda: harness.window_rect("Form2"), 20)
        self.assertTrue(splash, "the autostart entry did not start it: %s" % said)
        pid = self.end_by_window("Form2")
        harness.xdotool("mousemove", splash[0] + splash[2] // 2, splash[1] + splash[3] // 2, "click", 1)
        self.assertTrue(wait_until(lambda: len(harness.tray_icons()) > icons, 10), "no icon was docked")
        cfg = os.path.join(self.config, "vextorin", "vextorin.cfg")
        self.assertTrue(wait_until(lambda: os.path.exists(cfg), 10), "no settings in the XDG folder")
        with open(cfg, "rb") as f:
            self.assertEqual(f.read(), b"\r\n15\r\n")
        self.assertEqual(os.listdir(self.elsewhere), [])
        self.assertEqual(sorted(os.listdir(self.home)), sorted(
            ["config", "elsewhere", "xdg"] + ([] if installing else ["tree"])))

        if installing:
            os.kill(pid, signal.SIGTERM)
            self.assertTrue(wait_until(lambda: not os.path.exists("/proc/%d" % pid), 10))
            r = run(*apt, "remove", "vextorin", timeout=900)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            self.assertFalse(os.path.exists("/usr/bin/vextorin"))
            self.assertFalse(os.path.exists(entry))
            with open(cfg, "rb") as f:
                self.assertEqual(f.read(), b"\r\n15\r\n", "the removal touched the settings")

    def test_a_settings_folder_that_cannot_be_made_is_reported_and_nothing_starts(self):
        blocked = os.path.join(self.home, "file")
        with open(blocked, "w") as f:
            f.write("in the way")
        proc = subprocess.Popen([os.path.join(harness.BUILD, "vextorin"), "--from-desktop"],
                                env=dict(self.env, XDG_CONFIG_HOME=blocked), cwd=self.elsewhere,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        self.assertTrue(wait_until(lambda: harness.box_count("Vextorin") == 1, 10), "no box")
        harness.screenshot("settings-folder-box")
        harness.xdotool("key", "Return")
        self.assertEqual(proc.wait(10), 1)
        self.assertEqual(os.listdir(self.elsewhere), [])
        self.assertEqual(harness.tray_icons(), [])
