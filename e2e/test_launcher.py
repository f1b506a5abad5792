import os

from .harness import E2ETest, IDOK, PROBE, wait_until, wine_path


class LauncherTest(E2ETest):
    def test_first_start_in_empty_folder_writes_the_defaults(self):
        p = self.program().start()
        self.assertEqual(wait_until(p.read, 10), b"\r\n15\r\n")
        self.assertTrue(p.running())
        self.assertEqual(p.box_count("Vextorin Error"), 0)

    def test_command_line_with_arguments_runs_at_start_and_every_interval(self):
        p = self.program(exe="vextorin_200ms.exe")
        marks = p.path("marks.txt")
        command = "%s mark %s hello" % (wine_path(PROBE), wine_path(marks))
        with open(p.cfg, "wb") as f:
            f.write(command.encode() + b"\r\n1\r\n")
        p.start()
        self.assertTrue(wait_until(lambda: os.path.exists(marks), 10), "never launched")
        lines = wait_until(lambda: open(marks, "rb").read().splitlines()[2:], 10)
        self.assertTrue(lines, "not launched again after the interval")
        first = open(marks, "rb").read().splitlines()[0].decode()
        # A command line starts in the current folder, not the program's.
        self.assertIn(wine_path(p.folder).upper(), first.upper())
        self.assertTrue(first.endswith(" hello"))
        self.assertEqual(p.box_count("Vextorin Error"), 0)

    def test_document_opens_through_the_shell_in_the_program_folder(self):
        p = self.program()
        batch = p.path("job.bat")
        out = p.path("job-ran.txt")
        with open(batch, "wb") as f:
            f.write(b"@echo %%CD%%> \"%s\"\r\n" % wine_path(out).encode())
        with open(p.cfg, "wb") as f:
            f.write(wine_path(batch).encode() + b"\r\n15\r\n")
        p.start()
        self.assertTrue(wait_until(lambda: os.path.exists(out) and os.path.getsize(out), 20))
        with open(out, "rb") as f:
            folder = f.read().strip().decode()
        self.assertEqual(folder.upper(), wine_path(os.path.dirname(p.exe_path)).upper())

    def test_missing_program_is_reported_once(self):
        p = self.program(exe="vextorin_200ms.exe",
                         settings=b"no_such_program_here.exe\r\n1\r\n")
        p.start(count_minutes=True)
        text = wait_until(lambda: p.box_text("Vextorin Error"), 20)
        self.assertEqual(text, 'Could not run : "no_such_program_here.exe"')
        self.assertTrue(p.minutes_later(10), "no failing minutes while the box was open")
        self.assertEqual(p.box_count("Vextorin Error"), 1)
        self.assertTrue(p.press("Vextorin Error", IDOK))
        self.assertTrue(wait_until(lambda: p.box_count("Vextorin Error") == 0, 5))
        self.assertTrue(p.minutes_later(10), "no failing minutes after the box")
        self.assertEqual(p.box_count("Vextorin Error"), 0, "reported again for the same command")
        self.assertTrue(p.running())

    def test_settings_that_cannot_be_written_run_on_defaults_and_say_so_once(self):
        p = self.program(exe="vextorin_200ms.exe")
        os.mkdir(p.cfg)
        p.start(count_minutes=True)
        text = wait_until(lambda: p.box_text("Vextorin"), 20)
        self.assertIsNotNone(text)
        self.assertIn("vextorin.cfg", text)
        self.assertIn("default settings", text)
        self.assertTrue(p.press("Vextorin", IDOK))
        self.assertTrue(wait_until(lambda: p.box_count("Vextorin") == 0, 5))
        # A whole interval of the defaults (15 minutes) later, still no second box.
        self.assertTrue(p.minutes_later(16), "no minutes after the box")
        self.assertEqual(p.box_count("Vextorin"), 0)
        self.assertTrue(p.running())
        self.assertTrue(os.path.isdir(p.cfg))
