"""One copy per settings folder for vextorin.exe under Wine: the cases of one_copy_cases."""

import subprocess

from harness import (E2ETest, IDOK, PROBE, TEXT1, env, tray_icons, wait_until, wine_path)
from one_copy_cases import NO_ANSWER, OneCopyCases


class OneCopyTest(OneCopyCases, E2ETest):
    SIMULTANEOUS = 6
    # Wine brings a process up in about a second; the box's probe takes a moment more.
    START_SECONDS = 2.5

    def marked(self):
        p = self.program()
        p.marks = p.path("marks.txt")
        with open(p.cfg, "wb") as f:
            f.write(("%s mark %s\r\n15\r\n" % (wine_path(PROBE), wine_path(p.marks))).encode())
        return p

    def runs(self, p):
        return (p.read("marks.txt") or b"").count(b"\r\n")

    def launch(self, p, folder=None):
        return subprocess.Popen(["wine", p.exe_path], cwd=folder or p.folder, env=env(),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def copies(self, *ps):
        # The settings windows in the session, which runs only this test's programs.
        return int(ps[0].probe_out("forms") or 0)

    def icons(self):
        return tray_icons()

    def shown(self, p):
        return p.visible()

    def check_shown(self, p):
        self.assertTrue(wait_until(lambda: p.probe_out("focus") == str(TEXT1), 10),
                        "the window did not take the keyboard")
        self.assertEqual(p.field_text(TEXT1), "%s mark %s" % (wine_path(PROBE), wine_path(p.marks)))

    def box_shown(self):
        return self.programs[-1].box_text("Vextorin") == NO_ANSWER

    def close_box(self):
        self.assertTrue(self.programs[-1].press("Vextorin", IDOK))
