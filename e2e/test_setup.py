"""The Windows setup that `cmake --build build/win --target setup` makes, run under Wine in a
fresh prefix as a new user runs it: silently and through its pages."""

import getpass
import os
import shutil
import struct
import subprocess
import tempfile

from . import harness
from . import xsession
from .harness import BUILD, ROOT, wait_until
from .test_zip import (commit_time, fixed_file_version, licence_copyright, project_version,
                      version_strings, windows_text)

PREFIX = os.path.join(ROOT, "build", "setup-prefix")
USER = getpass.getuser()
INSTALL = "C:\\users\\%s\\AppData\\Local\\Programs\\Vextorin" % USER
PROGRAMS = "C:\\users\\%s\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs" % USER
MENU_LINK = PROGRAMS + "\\Vextorin.lnk"
STARTUP_LINK = PROGRAMS + "\\StartUp\\Vextorin.lnk"
UNINSTALL_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vextorin"
ICON = os.path.join(BUILD, "src", "platform", "win32", "art", "rocket.ico")
# Offsets in the setup's 503 x 358 window of its Next/Install/Finish button.
NEXT_BUTTON = (363, 334)


def env():
    e = harness.env()
    e["WINEPREFIX"] = PREFIX
    return e


def unix(path):
    """Where a C: path of the prefix is on this side."""
    return os.path.join(PREFIX, "drive_c", *path[3:].split("\\"))


def wine(*args, cwd=None, timeout=120):
    return subprocess.run(["wine", *map(str, args)], env=env(), cwd=cwd or tempfile.gettempdir(),
                          capture_output=True, text=True, timeout=timeout)


def probe(*args):
    return wine(harness.PROBE, *args)


def registry(key):
    """Values of a registry key as {name: text}, or None when the key is missing."""
    r = wine("reg", "query", key)
    if r.returncode != 0:
        return None
    values = {}
    for line in r.stdout.splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[1].startswith("REG_"):
            values[parts[0]] = parts[2] if len(parts) == 3 else ""
    return values


def icon_frames(path):
    """The image data of each frame of an .ico, as Windows stores them in a program."""
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack_from("<H", data, 4)[0]
    frames = []
    for i in range(count):
        width, _, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        frames.append((width or 256, data[offset:offset + size]))
    return frames


class SetupTest(harness.E2ETest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.version = project_version()
        cls.setup = os.path.join(BUILD, "vextorin-%s-setup.exe" % cls.version)
        if not os.path.exists(cls.setup):
            raise RuntimeError("no %s: cmake --build build/win --target setup" % cls.setup)
        subprocess.run(["wineserver", "-k"], env=env(), stderr=subprocess.DEVNULL)
        shutil.rmtree(PREFIX, ignore_errors=True)
        quiet = dict(env=env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        if subprocess.run(["wineboot", "-i"], **quiet).returncode != 0:
            raise RuntimeError("wineboot could not make a fresh prefix in " + PREFIX)
        # No window manager here: Wine draws the frames itself.
        subprocess.run(["wine", "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed",
                        "/d", "N", "/f"], **quiet)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=env(), stderr=subprocess.DEVNULL)
        # The shared prefix's wineserver ended while this class ran in its own; bring it and its
        # shell back up as the suite's start does, so the next test's first call is not the slow
        # one (seen taking over a minute under load).
        subprocess.run(["wine", harness.PROBE, "form"], env=harness.env(),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)

    def setUp(self):
        super().setUp()
        self.addCleanup(self.quit_program)
        shutil.rmtree(unix(INSTALL), ignore_errors=True)
        for link in (MENU_LINK, STARTUP_LINK):
            if os.path.exists(unix(link)):
                os.remove(unix(link))
        wine("reg", "delete", UNINSTALL_KEY, "/f")

    def install(self, setup=None):
        return wine(setup or self.setup, "/S", timeout=120).returncode

    def installed(self):
        return sorted(os.listdir(unix(INSTALL))) if os.path.isdir(unix(INSTALL)) else None

    def program_running(self):
        return probe("form").returncode == 0

    def quit_program(self):
        if not self.program_running():
            return
        probe("close")
        # The close asks first; the answer is Yes.
        self.assertTrue(wait_until(lambda: not self.program_running() or probe(
            "press", "Quit Vextorin ?", harness.IDYES).returncode == 0, 10), "no quit question")
        self.assertTrue(wait_until(lambda: not self.program_running(), 10), "it did not quit")

    def start_from_startup_folder(self):
        """Starts the program as the shell starts the Startup folder's items at log-on, from
        a current folder that is not the program's."""
        icons = len(harness.tray_icons())
        elsewhere = tempfile.mkdtemp(prefix="vextorin-setup-")
        self.addCleanup(shutil.rmtree, elsewhere, True)
        # The program inherits the probe's output: none, so nothing waits for it to end.
        opened = subprocess.run(["wine", harness.PROBE, "open", STARTUP_LINK], env=env(),
                                cwd=elsewhere, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, timeout=60)
        self.assertEqual(opened.returncode, 0)
        self.assertTrue(wait_until(lambda: len(harness.tray_icons()) > icons, 60),
                        "no icon was docked")
        self.assertTrue(wait_until(lambda: os.path.exists(unix(INSTALL + "\\vextorin.cfg")), 10),
                        "no settings file in the install folder")
        self.assertEqual(os.listdir(elsewhere), [])

    def test_silent_install_lays_out_the_program_its_shortcuts_and_its_entry(self):
        self.assertEqual(self.install(), 0)
        self.assertEqual(self.installed(),
                         ["LICENSE.txt", "README.txt", "uninstall.exe", "vextorin.exe"])
        with open(os.path.join(BUILD, "vextorin.exe"), "rb") as a, \
                open(unix(INSTALL + "\\vextorin.exe"), "rb") as b:
            self.assertEqual(a.read(), b.read(), "not the program just built")
        for name, source in (("LICENSE.txt", "LICENSE"), ("README.txt", "docs/README.txt")):
            with self.subTest(name), open(os.path.join(ROOT, source), "rb") as a, \
                    open(unix(INSTALL + "\\" + name), "rb") as b:
                self.assertEqual(b.read(), windows_text(a.read()), "not the text with CR LF")
        # The setup keeps each file's time: the commit's, the same in every build. makensis
        # keeps file times to two seconds, as DOS did: an odd second comes out one less.
        for name in ("LICENSE.txt", "README.txt", "vextorin.exe"):
            with self.subTest(time=name):
                self.assertEqual(int(os.path.getmtime(unix(INSTALL + "\\" + name))),
                                 commit_time() - commit_time() % 2)
        for link in (MENU_LINK, STARTUP_LINK):
            with self.subTest(link=link):
                r = probe("link", link)
                self.assertEqual(r.returncode, 0, "the shell cannot read %s" % link)
                self.assertEqual(r.stdout.splitlines(), [INSTALL + "\\vextorin.exe", INSTALL])
        entry = registry(UNINSTALL_KEY)
        self.assertIsNotNone(entry, "no Apps & features entry")
        expected = {
            "DisplayName": "Vextorin",
            "DisplayVersion": self.version,
            "Publisher": "Vextorin project",
            "DisplayIcon": INSTALL + "\\vextorin.exe,0",
            "UninstallString": '"%s\\uninstall.exe"' % INSTALL,
            "QuietUninstallString": '"%s\\uninstall.exe" /S' % INSTALL,
            "NoModify": "0x1",
            "NoRepair": "0x1",
        }
        for name, value in expected.items():
            with self.subTest(value=name):
                self.assertEqual(entry.get(name), value)
        size = int(entry["EstimatedSize"], 16)  # KiB
        self.assertTrue(100 <= size <= 2048, "EstimatedSize %d KiB" % size)

    def test_setup_and_uninstaller_carry_the_version_the_copyright_and_the_rocket(self):
        self.assertEqual(self.install(), 0)
        numbers = tuple(int(n) for n in self.version.split("."))
        numbers += (0,) * (4 - len(numbers))
        frames = icon_frames(ICON)
        self.assertEqual(sorted(w for w, _ in frames), [16, 20, 24, 32, 40, 48, 64, 256])
        for name, path in (("setup", self.setup), ("uninstaller", unix(INSTALL + "\\uninstall.exe"))):
            with self.subTest(name), open(path, "rb") as f:
                data = f.read()
                self.assertEqual(fixed_file_version(data), numbers)
                self.assertEqual(version_strings(data).get("LegalCopyright"), licence_copyright())
                missing = [w for w, frame in frames if frame not in data]
                self.assertEqual(missing, [], "icon frames not in the %s" % name)

    def test_setup_and_uninstaller_keep_dep_and_are_not_relocatable_as_the_readme_says(self):
        self.assertEqual(self.install(), 0)
        for name, path in (("setup", self.setup), ("uninstaller", unix(INSTALL + "\\uninstall.exe"))):
            with self.subTest(name):
                headers = subprocess.run(["i686-w64-mingw32-objdump", "-p", path],
                                         capture_output=True, text=True, check=True).stdout
                self.assertIn("NX_COMPAT", headers)
                # NSIS's stubs are linked without relocations: should a later NSIS keep them,
                # the README's release section must say it.
                self.assertIn("relocations stripped", headers)

    def test_started_from_the_startup_folder_it_docks_and_keeps_its_settings_in_its_folder(self):
        self.assertEqual(self.install(), 0)
        self.start_from_startup_folder()
        with open(unix(INSTALL + "\\vextorin.cfg"), "rb") as f:
            self.assertEqual(f.read(), b"\r\n15\r\n")

    def test_a_running_copy_is_neither_replaced_nor_uninstalled(self):
        self.assertEqual(self.install(), 0)
        self.start_from_startup_folder()
        before = self.installed()
        self.assertEqual(self.install(), 2, "the setup went ahead over a running copy")
        self.assertEqual(self.installed(), before)
        # The uninstaller works from a copy of itself; its exit says nothing, its effect does.
        self.assertEqual(wine(unix(INSTALL + "\\uninstall.exe"), "/S").returncode, 0)
        self.assertTrue(self.program_running())
        self.quit_program()
        self.assertEqual(self.installed(), before, "the uninstaller removed a running program")
        self.assertIsNotNone(registry(UNINSTALL_KEY))
        self.assertEqual(self.install(), 0, "once it has quit, the setup goes ahead")

    def test_an_update_keeps_the_settings_and_the_uninstall_keeps_only_them(self):
        older = os.path.join(tempfile.mkdtemp(prefix="vextorin-older-"), "setup-1.0.exe")
        self.addCleanup(shutil.rmtree, os.path.dirname(older), True)
        made = subprocess.run(
            ["makensis", "-V2", "-DVERSION=1.0", "-DVERSION4=1.0.0.0",
             "-DCOPYRIGHT=" + licence_copyright(),
             "-DEXE=" + os.path.join(BUILD, "vextorin.exe"), "-DICON=" + ICON,
             "-DSIDE=" + os.path.join(BUILD, "setup-side.bmp"),
             "-DREADME=" + os.path.join(ROOT, "docs", "README.txt"),
             "-DLICENSE=" + os.path.join(ROOT, "LICENSE"), "-DOUTFILE=" + older,
             os.path.join(ROOT, "packaging", "windows", "vextorin.nsi")], capture_output=True)
        self.assertEqual(made.returncode, 0, made.stdout + made.stderr)
        self.assertEqual(self.install(older), 0)
        self.assertEqual(registry(UNINSTALL_KEY)["DisplayVersion"], "1.0")
        settings = {"vextorin.cfg": b"notepad.exe\r\n30\r\n", "vextorin.cfg.bak": b"x\r\n"}
        for name, data in settings.items():
            with open(unix(INSTALL + "\\" + name), "wb") as f:
                f.write(data)

        self.assertEqual(self.install(), 0)
        self.assertEqual(registry(UNINSTALL_KEY)["DisplayVersion"], self.version)
        for name, data in settings.items():
            with open(unix(INSTALL + "\\" + name), "rb") as f:
                self.assertEqual(f.read(), data, name)

        # As Apps & features does a quiet removal.
        program, arguments = registry(UNINSTALL_KEY)["QuietUninstallString"].rsplit('" ', 1)
        self.assertEqual(wine(program.strip('"'), *arguments.split()).returncode, 0)
        self.assertTrue(wait_until(lambda: self.installed() == sorted(settings), 60),
                        "left behind: %s" % self.installed())
        for name, data in settings.items():
            with open(unix(INSTALL + "\\" + name), "rb") as f:
                self.assertEqual(f.read(), data, name)
        self.assertFalse(os.path.exists(unix(MENU_LINK)))
        self.assertFalse(os.path.exists(unix(STARTUP_LINK)))
        self.assertTrue(wait_until(lambda: registry(UNINSTALL_KEY) is None, 10), "entry left")

    def test_the_pages_install_without_the_log_on_start_and_start_it_at_the_end(self):
        title = "Vextorin %s Setup" % self.version
        proc = subprocess.Popen(["wine", self.setup], env=env(), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())

        def page_with(text):
            r = probe("controls", title)
            return r.returncode == 0 and text in r.stdout and r.stdout

        self.assertTrue(wait_until(lambda: page_with("Welcome to Vextorin Setup"), 60))
        # The window stays where it first shows; its title gains the step's name later.
        rect = wait_until(lambda: xsession.window_rect(env(), title), 10)
        self.assertTrue(rect, "X did not show the setup")

        def page_picture(name):
            # The window alone, as the README shows it.
            path = harness.screenshot(name)
            subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (rect[2], rect[3], rect[0],
                                                                        rect[1]), "+repage", path],
                           check=True)

        def click_next():
            harness.xdotool("mousemove", rect[0] + NEXT_BUTTON[0], rect[1] + NEXT_BUTTON[1],
                            "click", 1)

        page_picture("setup-welcome")
        click_next()
        # The licence, whole, on a page of its own, passed with Next: nothing to agree to.
        controls = wait_until(lambda: page_with("Permission is hereby granted"), 10)
        self.assertTrue(controls, "no licence page")
        with open(os.path.join(ROOT, "LICENSE")) as f:
            licence = f.read().split()
        shown = controls.split("RichEdit20W|0|", 1)[-1].split("\nStatic|", 1)[0]
        self.assertEqual(shown.split(), licence, "not the whole licence")
        self.assertIn("Button|0|&Next >", controls)
        self.assertNotIn("I &Agree", controls)
        self.assertFalse(os.path.exists(unix(INSTALL)), "installed before the licence was shown")
        page_picture("setup-licence")
        click_next()
        controls = wait_until(lambda: page_with("Start Vextorin when I &log on"), 10)
        self.assertTrue(controls, "no options page")
        self.assertIn("Button|1|Start Vextorin when I &log on", controls, "not on by default")
        self.assertIn(INSTALL, controls)
        page_picture("setup-options")
        harness.xdotool("key", "alt+l")
        self.assertTrue(wait_until(lambda: page_with("Button|0|Start Vextorin when I &log on"), 10),
                        "the box did not clear")
        click_next()
        controls = wait_until(lambda: page_with("Start Vextorin now"), 60)
        self.assertTrue(controls, "no finish page")
        self.assertIn("Button|1|Start Vextorin now", controls)
        page_picture("setup-finish")
        icons = len(harness.tray_icons())
        click_next()
        self.assertEqual(proc.wait(30), 0)
        self.assertTrue(wait_until(lambda: len(harness.tray_icons()) > icons, 60),
                        "Finish did not start it")
        self.assertTrue(wait_until(lambda: os.path.exists(unix(INSTALL + "\\vextorin.cfg")), 10),
                        "it was not started in its folder")
        self.assertTrue(os.path.exists(unix(MENU_LINK)))
        self.assertFalse(os.path.exists(unix(STARTUP_LINK)), "started at log-on though unticked")
