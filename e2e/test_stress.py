import time

from .harness import (FORM_TITLE, E2ETest, pixel, settled_screenshot, tray_icons, wait_until,
                     x_viewable)


def lines(path):
    try:
        with open(path, "rb") as f:
            return f.read().count(b"\n")
    except OSError:
        return 0


class StressTest(E2ETest):
    """Reveals, taskbar restarts and launches by the hundred: nothing may run out or pile up."""

    def test_reveals_taskbar_restarts_and_launches(self):
        p, marks = self.marking_program("vextorin_40ms.exe")
        started = time.monotonic()
        p.start()

        shown, activated, slowest = map(int, p.probe_out("cycle", 400).split())
        self.assertEqual(shown, 400)
        self.assertEqual(activated, 400, "the window did not come to the front every time")

        self.assertEqual(p.probe("taskbarcreated", 100).returncode, 0)
        self.assertTrue(wait_until(lambda: lines(marks) >= 1001, 150, 0.5),
                        "only %d launches" % lines(marks))
        elapsed = time.monotonic() - started

        # Each Wine process that starts or ends can make the tray host drop and re-dock the icons
        # for a moment (the bare reference program's icon blinks alike under such launches), and
        # a click in that moment lands on the bare panel. So the launches are stopped first, as a
        # user would: the shell's left click, then a day's interval typed and saved.
        self.assertEqual(p.probe("post", 512, 1, 513).returncode, 0)
        self.assertTrue(wait_until(lambda: x_viewable(FORM_TITLE), 10), "the window did not show")
        p.enter_text(102, "1440")
        p.click_control(103)
        self.assertTrue(wait_until(lambda: not p.visible(), 10), "OK did not put the window away")
        self.assertTrue(p.read().endswith(b"\r\n1440\r\n"), "the day's interval was not saved")

        # The tray host re-docks the icon for a few seconds after the broadcasts, and the launches
        # can be done before that settles: one icon must be docked and stay so for two seconds.
        samples = []

        def one_icon_for_two_seconds():
            samples.append(len(tray_icons()))
            return samples[-10:] == [1] * 10

        self.assertTrue(wait_until(one_icon_for_two_seconds, 30, 0.2),
                        "not exactly one icon docked: the last counts were %s" % samples[-10:])
        launched = lines(marks)
        p.reveal()
        left, top, right, bottom = map(int, p.probe_out("formrect").split()[:4])
        window = settled_screenshot("after-stress", left, top, right, bottom)
        self.assertTrue(window, "the window did not settle")
        self.assertEqual(pixel(window, 100, 1), (0, 50, 255))
        self.assertEqual(p.box_count("Vextorin Error"), 0)
        self.assertEqual(p.box_count("Vextorin"), 0)
        self.assertTrue(p.running())
        self.assertEqual(lines(marks), launched, "a launch came after the day's interval was saved")
        print("\nstress: 400 reveals (the slowest to come to the front: %d ms), 100 taskbar "
              "restarts, %d launches in %.0f s; icon counts before it settled: %s" %
              (slowest, lines(marks), elapsed, samples[:-10]))
