import os
import subprocess
import time

from .geometry import centred
from .harness import E2ETest, env, screenshot, wait_until, x_viewable, xdotool


class SplashTest(E2ETest):
    def test_splash_shows_centred_then_closes_by_itself_before_the_file_is_made(self):
        p = self.program()
        started = time.monotonic()
        p.start(wait_for_icon=False, close_splash=False)
        self.assertTrue(wait_until(lambda: x_viewable("Form2"), 20, 0.02), "no splash")
        on_screen = time.monotonic() - started
        print("\nsplash on screen %.2f s after the start" % on_screen)
        self.assertLess(on_screen, 2.0)
        rect = p.splash_rect()
        self.assertTrue(rect, "no splash")
        screenshot("splash")
        left, top, right, bottom, _ = rect
        self.assertEqual((right - left, bottom - top), (338, 59))  # 5070 x 885 twips at 96 dpi
        self.assertTrue(centred((left, top, right - left, bottom - top)), (left, top, right, bottom))
        self.assertFalse(os.path.exists(p.cfg), "settings touched while the splash is up")
        self.assertTrue(wait_until(lambda: p.splash_rect() is None, 10))
        shown_for = time.monotonic() - started
        self.assertTrue(wait_until(lambda: os.path.exists(p.cfg), 5))
        self.assertGreater(shown_for, 2.0)
        self.assertLess(shown_for, 5.5)

    def test_a_click_anywhere_closes_it_at_once(self):
        # Surface, left icon, title, line, right icon: offsets in the 338 x 59 window.
        for spot, (dx, dy) in {"title": (169, 20), "left icon": (16, 30),
                               "right icon": (322, 30), "line": (169, 50),
                               "surface": (60, 5)}.items():
            with self.subTest(spot=spot):
                p = self.program()
                p.start(wait_for_icon=False, close_splash=False)
                rect = wait_until(p.splash_rect, 20)
                self.assertTrue(rect)
                self.assertTrue(wait_until(lambda: x_viewable("Form2"), 5))
                self.assertFalse(os.path.exists(p.cfg))
                xdotool("mousemove", rect[0] + dx, rect[1] + dy, "click", 1)
                clicked = time.monotonic()
                self.assertTrue(wait_until(lambda: os.path.exists(p.cfg), 5))
                self.assertLess(time.monotonic() - clicked, 1.5)
                p.stop()

    def test_it_leaves_the_keyboard_with_the_program_in_use(self):
        # Notepad has the keyboard when Vextorin starts, as at log-on.
        notepad = subprocess.Popen(["wine", "notepad"], env=env(), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: notepad.poll() is None and notepad.kill())
        p = self.program()
        self.assertTrue(wait_until(lambda: p.probe_out("foreground") == "Notepad", 20),
                        "notepad did not take the keyboard")
        p.start(wait_for_icon=False, close_splash=False)
        self.assertTrue(wait_until(lambda: x_viewable("Form2"), 20), "no splash")
        screenshot("splash-over-notepad")
        xdotool("type", "--delay", "20", "typed")
        self.assertTrue(wait_until(lambda: p.probe_out("childtext", "Notepad", "Edit") == "typed", 5),
                        "the typing did not reach notepad")
        self.assertTrue(p.splash_rect(), "the splash went before the typing could be seen")
        self.assertEqual(p.probe_out("foreground"), "Notepad")
        # Its click still closes it.
        left, top, right, bottom, _ = p.splash_rect()
        xdotool("mousemove", (left + right) // 2, (top + bottom) // 2, "click", 1)
        self.assertTrue(wait_until(lambda: os.path.exists(p.cfg), 5))
