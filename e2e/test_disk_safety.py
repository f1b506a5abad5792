"""What lies in the program's folder cannot turn it against the user or lose a setting."""

import os
import subprocess
import shutil
import tempfile

from .harness import BUILD, COMMAND1, TEXT2, E2ETest, IDOK, PROBE, env, wait_until, wine_path

ADAPTER_CHECK = os.path.join(BUILD, "adapter_check.exe")


class PlantedLinkTest(E2ETest):
    def setUp(self):
        super().setUp()
        self.folder = tempfile.mkdtemp(prefix="vextorin-links-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def test_write_goes_past_links_planted_at_its_names_and_leaves_them(self):
        victim = os.path.join(self.folder, "victim.txt")
        with open(victim, "wb") as f:
            f.write(b"the user's own file")
        check = subprocess.Popen(["wine", ADAPTER_CHECK, "write", "vextorin.cfg", "settings"],
                                 cwd=self.folder, env=env(), stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        pid = check.stdout.readline().strip()
        self.assertTrue(pid.isdigit(), "no process id from the check: %r" % pid)
        symbolic = os.path.join(self.folder, "vextorin.cfg.%s.tmp" % pid)
        hard = os.path.join(self.folder, "vextorin.cfg.%s-1.tmp" % pid)
        os.symlink(victim, symbolic)
        os.link(victim, hard)
        out, _ = check.communicate("go\n", timeout=60)
        self.assertEqual(out.strip(), "vextorin.cfg.%s-2.tmp" % pid)
        with open(os.path.join(self.folder, out.strip()), "rb") as f:
            self.assertEqual(f.read(), b"settings")
        with open(victim, "rb") as f:
            self.assertEqual(f.read(), b"the user's own file")
        self.assertEqual(os.readlink(symbolic), victim)
        self.assertEqual(os.stat(hard).st_ino, os.stat(victim).st_ino)

    def test_program_saves_past_a_link_planted_at_its_temporary_name(self):
        p = self.program(settings=b"\r\n5\r\n")
        victim = p.path("victim.txt")
        with open(victim, "wb") as f:
            f.write(b"the user's own file")
        p.start()
        pid = p.probe_out("pid")
        self.assertTrue(pid, "no process id for the program's window")
        # The name this process writes first, and the one name every copy once shared.
        planted = p.path("vextorin.cfg.%s.tmp" % pid)
        os.symlink(victim, planted)
        os.symlink(victim, p.path("vextorin.cfg.tmp"))
        p.reveal()
        p.enter_text(TEXT2, "7")
        p.click_control(COMMAND1)
        self.assertTrue(wait_until(lambda: p.read() == b"\r\n7\r\n", 10), "OK saved nothing")
        self.assertFalse(os.path.islink(p.cfg))
        with open(victim, "rb") as f:
            self.assertEqual(f.read(), b"the user's own file")
        self.assertEqual(os.readlink(planted), victim)
        self.assertEqual(p.box_count("Vextorin"), 0)

    def test_system_library_is_never_taken_from_beside_the_program(self):
        shutil.copy(ADAPTER_CHECK, self.folder)
        shutil.copy(os.path.join(BUILD, "vx_planted.dll"), self.folder)
        check = os.path.join(self.folder, "adapter_check.exe")
        run = lambda name: subprocess.run(["wine", check, "library", name], cwd=self.folder,
                                          env=env(), capture_output=True, text=True,
                                          timeout=60).stdout.strip()
        self.assertEqual(run("comctl32.dll"), "loaded")
        self.assertEqual(run("vx_planted.dll"), "refused")


class SettingsFileTest(E2ETest):
    def test_file_with_lf_endings_is_read_and_left_as_it_is(self):
        p = self.program()
        marks = p.path("marks.txt")
        settings = ("%s mark %s\n30\n" % (wine_path(PROBE), wine_path(marks))).encode()
        with open(p.cfg, "wb") as f:
            f.write(settings)
        p.start()
        self.assertTrue(wait_until(lambda: os.path.exists(marks), 20), "the command did not run")
        self.assertEqual(p.read(), settings)
        self.assertFalse(os.path.exists(p.path("vextorin.cfg.bak")))
        p.reveal()
        self.assertEqual(p.field_text(TEXT2), "30")

    def test_unusable_file_is_kept_beside_older_backups_even_a_read_only_one(self):
        p = self.program(settings=b"one line only")
        for name, older in (("vextorin.cfg.bak", b"oldest"), ("vextorin.cfg.bak1", b"older")):
            with open(p.path(name), "wb") as f:
                f.write(older)
        os.chmod(p.path("vextorin.cfg.bak"), 0o444)
        p.start()
        self.assertTrue(wait_until(lambda: p.read() == b"\r\n15\r\n", 10),
                        "the defaults were not written")
        self.assertEqual(p.read("vextorin.cfg.bak"), b"oldest")
        self.assertEqual(p.read("vextorin.cfg.bak1"), b"older")
        self.assertEqual(p.read("vextorin.cfg.bak2"), b"one line only")


class CouldNotRunTest(E2ETest):
    def test_document_without_an_application_is_reported(self):
        p = self.program(settings=b"notes.vxnone\r\n15\r\n")
        with open(p.path("notes.vxnone"), "wb") as f:
            f.write(b"no program opens this")
        p.start()
        text = wait_until(lambda: p.box_text("Vextorin Error"), 20)
        self.assertEqual(text, 'Could not run : "notes.vxnone"')
        self.assertTrue(p.press("Vextorin Error", IDOK))
        self.assertTrue(wait_until(lambda: p.box_count("Vextorin Error") == 0, 5))
        self.assertTrue(p.running())
