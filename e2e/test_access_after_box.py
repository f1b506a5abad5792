"""The Windows program as a screen reader and a keyboard-only user meet it under Wine: the
window is read as a dialog named for what it is, the interval field says its unit, and after
each of the window's boxes the keyboard is back in the window on the right control
(GetGUIThreadInfo through probe.exe), where what is typed next lands."""

from . import xsession
from .harness import COMMAND1, E2ETest, TEXT1, TEXT2, FORM_TITLE, env, wait_until, xdotool
from .test_keyboard_access import SAVED, SAVED_COMMAND, msaa


class ReadAsADialogTest(E2ETest):
    def test_window_is_a_dialog_and_the_interval_says_minutes(self):
        p = self.program(settings=SAVED).start()
        p.reveal()
        self.assertEqual(msaa("form"), (0, "dialog\tVextorin settings\n"))
        # The caption, by which scripts find the window, is as it was.
        self.assertTrue(xsession.window_rect(env(), FORM_TITLE))
        code, out = msaa("read")
        self.assertEqual(code, 0)
        rows = {int(r[0]): r[1:] for r in (line.split("\t") for line in out.splitlines())}
        # role, name, default action, tab stop, description
        self.assertEqual((rows[TEXT2][1], rows[TEXT2][4]), ("Time interval :", "in minutes"))
        self.assertEqual(rows[TEXT1][4], "")


class KeyboardAfterBoxTest(E2ETest):
    def focus_is(self, p, control, when):
        self.assertTrue(wait_until(lambda: p.probe_out("focus") == str(control), 5),
                        "%s the keyboard is with %s, not %d" % (when, p.probe_out("focus"), control))

    def answer(self, p, title, *keys):
        self.assertTrue(wait_until(lambda: p.box_text(title), 10), "no %s box" % title)
        xdotool("key", *keys)
        self.assertTrue(wait_until(lambda: p.box_count(title) == 0, 5), "%s stayed" % title)

    def test_each_box_gives_the_keyboard_back_to_the_right_control(self):
        p = self.program(settings=SAVED).start()
        p.reveal()
        left, top = map(int, p.probe_out("formrect").split()[:2])
        # The interval box: the focus was moving on to OK, and OK has it after.
        p.enter_text(TEXT2, "0")
        xdotool("key", "Tab")
        self.answer(p, "Invalid Interval", "Return")
        self.focus_is(p, COMMAND1, "after the Invalid Interval box")
        self.assertEqual(p.field_text(TEXT2), "15")
        # About, from the command field: back there, and typing lands in it.
        p.click_control(TEXT1)
        self.focus_is(p, TEXT1, "before About")
        xdotool("key", "End")
        self.assertEqual(msaa("press", "About Vextorin")[0], 0)
        self.answer(p, "Vextorin v1.1", "Return")
        self.focus_is(p, TEXT1, "after the About box")
        xdotool("type", "x")
        self.assertTrue(wait_until(lambda: p.field_text(TEXT1) == SAVED_COMMAND + "x", 5),
                        p.field_text(TEXT1))
        # The quit box answered No, from the interval field: back there.
        for keys in [("Return",), ("Escape",)]:
            with self.subTest(keys=keys):
                p.click_control(TEXT2)
                self.focus_is(p, TEXT2, "before the quit box")
                xdotool("mousemove", left + 406, top + 11, "click", 1)  # the close glyph
                self.answer(p, "Quit Vextorin ?", *keys)
                self.assertTrue(p.running())
                self.focus_is(p, TEXT2, "after the quit box answered with %s" % keys[0])
        # Enter in the interval field still does nothing; the window is still up.
        xdotool("key", "Return")
        self.assertTrue(p.visible())
        self.assertEqual(p.read(), SAVED)
