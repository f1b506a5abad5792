"""The native program as a StatusNotifierItem on a private session bus with our own watcher,
read and activated as a desktop's panel does."""

from ..geometry import WINDOW
from .harness import (IMAGE1, TEXT2, BusTest, box_count, pixel, screenshot, tray_icons,
                     wait_until, xdotool)


class StatusNotifierItemTest(BusTest):
    def test_item_tip_activation_and_quit(self):
        p = self.program(settings=b"\r\n1\r\n").start(bus=self.bus)
        items = wait_until(self.bus.registered, 10)
        self.assertEqual(len(items or []), 1, "the item did not register with the watcher")
        item = items[0]
        # The icon goes to the watcher's host, not into the XEmbed tray.
        self.assertEqual(tray_icons(), [])
        self.assertEqual(self.bus.tooltip_title(item), "Vextorin (Interval: 1 minute)")

        self.assertEqual(self.bus.activate(item).returncode, 0)
        self.assertTrue(wait_until(p.visible, 5), "activation did not show the window")
        shot = screenshot("native-sni-activated")
        left, top, w, h = p.rect()
        self.assertEqual((w, h), WINDOW)
        self.assertEqual(pixel(shot, left + 200, top + 2), (0, 50, 255))

        p.enter_text(TEXT2, "30")
        xdotool("key", "shift+Tab", "Return")  # back to the command field: Enter is OK
        self.assertTrue(wait_until(lambda: not p.visible(), 5))
        self.assertTrue(wait_until(
            lambda: self.bus.tooltip_title(item) == "Vextorin (Interval: 30 minutes)", 5),
            self.bus.tooltip_title(item))

        self.bus.activate(item)
        self.assertTrue(wait_until(p.visible, 5))
        p.click(IMAGE1)
        self.assertTrue(wait_until(lambda: box_count("Quit Vextorin ?") == 1, 5))
        xdotool("key", "alt+y")
        self.assertTrue(wait_until(lambda: not p.running(), 5))
        self.assertTrue(wait_until(lambda: item in self.bus.unregistered(), 5),
                        "the item stayed with the watcher")
