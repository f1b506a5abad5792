import time

from harness import E2ETest, pixel, screenshot, tray_icons, wait_until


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

        shown, activated = map(int, p.probe_out("cycle", 400).split())
        self.assertEqual(shown, 400)
        self.assertEqual(activated, 400, "the window did not come to the front every time")

        self.assertEqual(p.probe("taskbarcreated", 100).returncode, 0)
        self.assertTrue(wait_until(lambda: lines(marks) >= 1001, 150, 0.5),
                        "only %d launches" % lines(marks))
        elapsed = time.monotonic() - started

        # The tray host re-docks the icon for a few seconds after the broadcasts, and the launches
        # can be done before that settles: one icon must be docked and stay so for two seconds.
        samples = []

        def one_icon_for_two_seconds():
            samples.append(len(tray_icons()))
            return samples[-10:] == [1] * 10

        self.assertTrue(wait_until(one_icon_for_two_seconds, 30, 0.2),
                        "not exactly one icon docked: the last counts were %s" % samples[-10:])
        p.reveal()
        time.sleep(0.5)
        shot = screenshot("after-stress")
        left, top = map(int, p.probe_out("formrect").split()[:2])
        self.assertEqual(pixel(shot, left + 100, top + 1), (0, 50, 255))
        self.assertEqual(p.box_count("Vextorin Error"), 0)
        self.assertEqual(p.box_count("Vextorin"), 0)
        self.assertTrue(p.running())
        print("\nstress: 400 reveals, 100 taskbar restarts, %d launches in %.0f s; icon counts "
              "before it settled: %s" % (lines(marks), elapsed, samples[:-10]))
