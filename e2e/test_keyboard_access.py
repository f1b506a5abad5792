"""The settings window from the keyboard and through a screen reader's eyes: Windows'
accessibility interface (Wine's oleacc) read by msaa_probe.exe, and real keys."""

import os
import subprocess

from .harness import (BUILD, COMMAND1, E2ETest, IDNO, IDOK, PROBE, TEXT1, TEXT2, env, screenshot,
                     wait_until, wine_path, xdotool)

MSAA = os.path.join(BUILD, "msaa_probe.exe")
# A command that runs at start and ends at once, without a box.
SAVED_COMMAND = "%s form" % wine_path(PROBE)
SAVED = SAVED_COMMAND.encode() + b"\r\n7\r\n"


def msaa(*args):
    r = subprocess.run(["wine", MSAA, *args], env=env(), capture_output=True, text=True, timeout=60)
    return r.returncode, r.stdout


class ScreenReaderTest(E2ETest):
    def test_fields_are_named_by_their_labels_and_the_glyph_and_credit_are_buttons(self):
        p = self.program(settings=SAVED).start()
        p.reveal()
        code, out = msaa("read")
        self.assertEqual(code, 0, "the probe found no window")
        rows = [line.split("\t") for line in out.splitlines()]
        objects = {int(r[0]): r[1:] for r in rows}
        # role, name, default action, tab stop
        self.assertEqual(objects[TEXT1][1], "Command to run :")
        self.assertEqual(objects[TEXT2][1], "Time interval :")
        self.assertEqual(objects[COMMAND1][1], "OK")
        buttons = {r[2]: r for r in rows if r[1] == "push button"}
        self.assertEqual(sorted(buttons), ["About Vextorin", "Quit Vextorin"])
        for name, row in buttons.items():
            self.assertEqual((row[3], row[4]), ("Press", ""), name)
        # The reader's order, and Tab's: the command, the interval, OK.
        self.assertEqual([int(r[0]) for r in rows if r[4] == "tab"], [TEXT1, TEXT2, COMMAND1])

        self.assertEqual(msaa("press", "Quit Vextorin")[0], 0)
        self.assertEqual(wait_until(lambda: p.box_text("Quit Vextorin ?"), 10),
                         "Are you sure you want to quit Vextorin ?")
        screenshot("msaa-quit-box")
        self.assertTrue(p.press("Quit Vextorin ?", IDNO))
        self.assertTrue(wait_until(lambda: p.box_count("Quit Vextorin ?") == 0, 5))
        self.assertEqual(msaa("press", "About Vextorin")[0], 0)
        self.assertTrue(wait_until(lambda: p.box_text("Vextorin v1.1"), 10), "no About box")
        self.assertTrue(p.press("Vextorin v1.1", IDOK))
        self.assertTrue(wait_until(lambda: p.box_count("Vextorin v1.1") == 0, 5))
        self.assertTrue(p.running())
        self.assertTrue(p.visible())


class KeysTest(E2ETest):
    def edit_both(self, p, interval):
        p.enter_text(TEXT1, "typed.exe")
        p.enter_text(TEXT2, interval)

    def assert_put_away(self, p, how):
        self.assertTrue(wait_until(lambda: not p.visible(), 5), "%s did not hide the window" % how)
        self.assertTrue(p.running(), "%s ended the program" % how)
        self.assertEqual(p.box_count("Invalid Interval"), 0)
        self.assertEqual(p.read(), SAVED, "%s saved" % how)
        self.assertEqual((p.field_text(TEXT1), p.field_text(TEXT2)), (SAVED_COMMAND, "7"))

    def test_escape_and_alt_f4_put_the_window_away_without_saving(self):
        p = self.program(settings=SAVED).start()
        for key, field in [("Escape", TEXT2), ("alt+F4", TEXT2), ("Escape", TEXT1),
                           ("alt+F4", TEXT1)]:
            with self.subTest(key=key, field=field):
                p.reveal()
                # An interval that OK would refuse: thrown away without a word.
                self.edit_both(p, "abc")
                if field == TEXT1:
                    p.click_control(TEXT1)
                    self.assertTrue(wait_until(lambda: p.box_text("Invalid Interval"), 10))
                    xdotool("key", "Return")
                    self.assertTrue(wait_until(lambda: p.box_count("Invalid Interval") == 0, 5))
                    self.assertTrue(wait_until(lambda: p.probe_out("focus") == str(TEXT1), 5))
                xdotool("key", key)
                self.assert_put_away(p, key)

    def test_keys_while_a_box_is_up_leave_one_box_and_a_whole_window(self):
        p = self.program(settings=SAVED).start()
        p.reveal()
        p.enter_text(TEXT2, "0")
        xdotool("key", "Tab")
        self.assertTrue(wait_until(lambda: p.box_text("Invalid Interval"), 10), "no box")
        # Tab and Alt+F4 on the box, then Escape: the box goes, and only the box.
        xdotool("key", "Tab", "alt+F4")
        self.assertTrue(wait_until(lambda: p.box_count("Invalid Interval") == 0, 5))
        self.assertTrue(p.visible(), "a key meant for the box reached the window")
        self.assertEqual(p.field_text(TEXT2), "15")
        xdotool("key", "Escape")
        self.assertTrue(wait_until(lambda: not p.visible(), 5))
        self.assertEqual(p.read(), SAVED)

        p.reveal()
        left, top = map(int, p.probe_out("formrect").split()[:2])
        # Each closes the question as No, never Yes, and goes no further than the box.
        for keys in [("Escape",), ("alt+F4",), ("Tab", "Tab", "Return")]:
            with self.subTest(keys=keys):
                xdotool("mousemove", left + 406, top + 11, "click", 1)  # the close glyph
                self.assertTrue(wait_until(lambda: p.box_text("Quit Vextorin ?"), 10))
                self.assertEqual(p.box_count("Quit Vextorin ?"), 1)
                xdotool("key", *keys)
                self.assertTrue(wait_until(lambda: p.box_count("Quit Vextorin ?") == 0, 5))
                self.assertTrue(p.running())
                self.assertTrue(p.visible(), "a key meant for the box reached the window")
        screenshot("keys-after-quit-box")
        self.assertEqual(p.read(), SAVED)

    def test_the_keyboard_goes_to_the_command_at_first_and_then_where_it_was_left(self):
        p = self.program(settings=SAVED).start()
        p.reveal()
        self.assertTrue(wait_until(lambda: p.probe_out("focus") == str(TEXT1), 5),
                        "the first reveal did not give the command field the keyboard")
        # Each way of leaving the window, and the control that has the keyboard at the next
        # reveal: the one used last, as a dialog box gives it back.
        steps = [
            ("the interval field, Escape", TEXT2, ["Escape"], TEXT2),
            ("Tab to OK, Space", TEXT2, ["Tab", "space"], COMMAND1),
            ("the command field, Enter", TEXT1, ["Return"], TEXT1),
        ]
        for what, field, keys, expected in steps:
            with self.subTest(what):
                p.click_control(field)
                self.assertTrue(wait_until(lambda: p.probe_out("focus") == str(field), 5))
                xdotool("key", *keys)
                self.assertTrue(wait_until(lambda: not p.visible(), 5), "%s left it up" % what)
                p.reveal()
                self.assertTrue(wait_until(lambda: p.probe_out("focus") == str(expected), 5),
                                "after %s the keyboard is with %s" % (what, p.probe_out("focus")))
        self.assertEqual(p.box_count("Invalid Interval"), 0)
