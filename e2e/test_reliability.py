import os
import subprocess

from .harness import COMMAND1, E2ETest, IDOK, PROBE, TEXT1, env, wait_until, wine_path


class HeldFileTest(E2ETest):
    def hold(self, p, milliseconds):
        """Another program opens vextorin.cfg without delete sharing for a while."""
        holder = subprocess.Popen(["wine", PROBE, "hold", wine_path(p.cfg), str(milliseconds)],
                                  cwd=p.folder, env=env(), stdout=subprocess.PIPE, text=True)
        self.assertEqual(holder.stdout.readline().strip(), "held")
        return holder

    def change_command(self, p, text):
        p.reveal()
        p.enter_text(TEXT1, text)

    def test_save_waits_out_a_short_hold(self):
        p = self.program(settings=b"\r\n15\r\n").start()
        self.change_command(p, "after_hold.exe")
        holder = self.hold(p, 500)
        p.click_control(COMMAND1)
        holder.wait(20)
        self.assertTrue(wait_until(lambda: p.read() == b"after_hold.exe\r\n15\r\n", 10),
                        p.read())
        self.assertEqual(p.box_count("Vextorin"), 0)

    def test_save_against_a_long_hold_is_reported_and_the_old_file_kept(self):
        p = self.program(settings=b"\r\n15\r\n").start()
        self.change_command(p, "blocked.exe")
        holder = self.hold(p, 6000)
        p.click_control(COMMAND1)
        text = wait_until(lambda: p.box_text("Vextorin"), 10)
        self.assertIsNotNone(text, "the failed save was not reported")
        self.assertIn("vextorin.cfg", text)
        self.assertEqual(p.read(), b"\r\n15\r\n")
        p.press("Vextorin", IDOK)
        holder.wait(20)
        self.assertFalse(os.path.exists(p.path("vextorin.cfg.tmp")))
        self.assertTrue(p.running())
