import time

from .harness import E2ETest, wait_until


def stamps(path):
    try:
        with open(path, "rb") as f:
            return [int(line.split()[0]) for line in f.read().splitlines() if line.strip()]
    except OSError:
        return []


class LongRunTest(E2ETest):
    """A thousand real minutes of half a second: one launch a tick, no more, no less."""

    def test_thousand_ticks_launch_exactly_once_each(self):
        p, marks = self.marking_program("vextorin_500ms.exe")
        started = time.monotonic()
        p.start()
        self.assertTrue(wait_until(lambda: len(stamps(marks)) >= 995, 900, 1.0))
        p.reveal()  # still answers the tray while it works
        self.assertTrue(wait_until(lambda: len(stamps(marks)) >= 1001, 60, 0.02))
        p.probe("close")
        self.assertTrue(wait_until(lambda: not p.running(), 10))
        got = stamps(marks)
        self.assertEqual(len(got), 1001, "the start-up launch and one a tick")
        gaps = [b - a for a, b in zip(got[1:], got[2:])]
        self.assertGreater(min(gaps), 250, "two launches for one tick")
        self.assertLess(max(gaps), 750, "a tick without a launch")
        self.assertEqual(p.box_count("Vextorin Error"), 0)
        print("\nsoak: 1001 launches in %.0f s, gaps %d..%d ms"
              % (time.monotonic() - started, min(gaps), max(gaps)))
