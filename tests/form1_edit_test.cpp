// Editing in the settings window: the interval rule, OK, Enter and putting the window away.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "case_name.h"
#include "form1_fixture.h"

namespace vx {
namespace {

using test::FakePlatform;
using test::Form1Test;
using ::testing::ElementsAre;

// Only the exact text "1" makes the label singular: "01" and "1 " stand for one minute but still
// give "minutes", and the last case checks that the label turns singular again after a plural.
TEST_F(Form1Test, UnitLabelFollowsTheExactText) {
  Start("x\r\n5\r\n");
  struct Case {
    const wchar_t* text;
    const wchar_t* label;
  };
  for (Case c : {Case{L"1", L"minute"}, Case{L"01", L"minutes"}, Case{L"1 ", L"minutes"},
                 Case{L"10", L"minutes"}, Case{L"2", L"minutes"}, Case{L"1", L"minute"}}) {
    Type(Field::Text2, c.text);
    EXPECT_EQ(fake.label3, c.label) << test::Narrow(c.text);
  }
}

struct ValidateCase {
  const wchar_t* text;
  bool accepted;
};

class Validate : public Form1Test, public ::testing::WithParamInterface<ValidateCase> {};

// An accepted text logs nothing. A rejected one drops the window from topmost (-2) before the box
// so the box is not hidden behind it, puts topmost (-1) back after the box, and resets the field
// to 15 with a plural label.
TEST_P(Validate, RejectedTextIsReplacedByFifteenBehindABox) {
  Start("x\r\n5\r\n");
  Type(Field::Text2, GetParam().text);
  fake.log.clear();
  FocusLeavesText2();
  if (GetParam().accepted) {
    EXPECT_TRUE(fake.log.empty());
    EXPECT_EQ(fake.texts[Field::Text2], GetParam().text);
    return;
  }
  EXPECT_THAT(fake.log, ElementsAre("SetWindowPos(-2,0,0,0,0,3)", "MessageBox(48,Invalid Interval)",
                                    "SetWindowPos(-1,0,0,0,0,3)"));
  EXPECT_EQ(fake.boxes[0].prompt, L"Value for interval must be between 1 and 1440");
  EXPECT_EQ(fake.texts[Field::Text2], L"15");
  EXPECT_EQ(fake.label3, L"minutes");
}

// "2.5" and " 30 " pass while "1,44", the empty text, 0 and 1441 fail; CaseName turns the texts
// into names such as "2Dot5", "_30_", "1Comma44" and "Empty".
INSTANTIATE_TEST_SUITE_P(Table, Validate,
                         ::testing::Values(ValidateCase{L"1", true}, ValidateCase{L"1440", true},
                                           ValidateCase{L"2.5", true}, ValidateCase{L" 30 ", true},
                                           ValidateCase{L"abc", false}, ValidateCase{L"0", false},
                                           ValidateCase{L"1441", false}, ValidateCase{L"", false},
                                           ValidateCase{L"1,44", false}),
                         [](const auto& c) { return test::CaseName(c.param.text); });

// The focus left the interval field for OK, and the click came before the check ran: the check
// runs first, and a rejected interval stops OK.
TEST_F(Form1Test, OkRunsAPendingIntervalCheckFirst) {
  Start("x\r\n5\r\n");
  TrayNotify(kWmLButtonDown);
  Type(Field::Text2, L"abc");
  // Text2FocusLeaving leaves a check pending; Command1Click runs it before anything else, and the
  // rejection stops OK from hiding the window and saving.
  form.Text2FocusLeaving();
  form.Command1Click();
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(fake.boxes[0].title, L"Invalid Interval");
  EXPECT_TRUE(fake.visible) << "OK went ahead";
  EXPECT_EQ(fake.texts[Field::Text2], L"15");
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "x\r\n5\r\n");
  // The pending check was used up by OK, so this later focus move shows no second box.
  form.Text2FocusMoved(true);
  EXPECT_EQ(fake.boxes.size(), 1u) << "checked twice";
}

// A box or another program took the focus: nothing moved inside the window, nothing is checked.
TEST_F(Form1Test, FocusLeavingTheWindowChecksNothing) {
  Start("x\r\n5\r\n");
  TrayNotify(kWmLButtonDown);
  Type(Field::Text2, L"abc");
  form.Text2FocusLeaving();
  // A focus move reported as leaving the window cancels the pending check, so OK saves "abc" as
  // typed.
  form.Text2FocusMoved(false);
  form.Command1Click();
  EXPECT_TRUE(fake.boxes.empty());
  EXPECT_EQ(fake.texts[Field::Text2], L"abc");
  // OK then takes the text as it stands: the file keeps it, the launcher runs on the default.
  EXPECT_FALSE(fake.visible);
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "x\r\nabc\r\n");
  EXPECT_EQ(form.launcherState().IntervalMinutes, 15);
}

TEST_F(Form1Test, OkHidesSavesAndRestartsTheTimerWithoutLaunching) {
  Start("old\r\n5\r\n");
  TrayNotify(513);
  // With MinuteCount at 3 and an interval of 5, no tick has launched yet.
  for (int i = 0; i < 3; ++i) Tick();  // interval 5: no launch yet
  form.launcherState().ErrorShown = true;
  Type(Field::Text1, L"  new.exe  ");
  form.launcherState().ErrorShown = true;
  Type(Field::Text2, L"2.5");
  fake.shellCalls.clear();
  fake.log.clear();
  form.Command1Click();
  // The window hides before the save; the file is written under a temporary name and then
  // replaced. The timer is switched off and on, and the tip is updated last.
  EXPECT_THAT(fake.log, ElementsAre("Hide", "Write(vextorin.cfg.4242.tmp)",
                                    "Replace(vextorin.cfg.4242.tmp,vextorin.cfg)", "Timer1(off)",
                                    "Timer1(on)", "NotifyIcon(1)"));
  EXPECT_EQ(form.launcherState().CommandLine, L"new.exe");
  // The saved file keeps "2.5" as typed while the launcher takes 2; the command is saved trimmed.
  // MinuteCount stays at 3, so the next tick launches at once.
  EXPECT_EQ(form.launcherState().IntervalMinutes, 2);
  EXPECT_EQ(form.launcherState().MinuteCount, 3);
  EXPECT_TRUE(form.launcherState().ErrorShown);
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "new.exe\r\n2.5\r\n");
  EXPECT_TRUE(fake.shellCalls.empty());
  EXPECT_EQ(TipOf(fake.trayCalls.back().second), "Vextorin (Interval: 2 minutes)");
  EXPECT_EQ(fake.intervalLine, L"Every 2 minutes");
  Tick();  // the count already passed the new interval
  EXPECT_EQ(fake.shellCalls.size(), 1u);
}

TEST_F(Form1Test, OkWithTheSameIntervalLeavesTheTipAlone) {
  Start("old\r\n5\r\n");
  TrayNotify(513);
  form.Command1Click();
  // The interval did not change from 5, so the tray icon is not updated.
  EXPECT_TRUE(LogOf("NotifyIcon").empty());
}

TEST_F(Form1Test, EnterInTheCommandFieldIsOk) {
  Start("old\r\n5\r\n");
  TrayNotify(513);
  Type(Field::Text1, L"other.exe");
  // Any key other than Enter leaves the window up.
  PressKey(Field::Text1, 'a');
  EXPECT_TRUE(fake.visible);
  PressKey(Field::Text1, 13);
  EXPECT_FALSE(fake.visible);
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "other.exe\r\n5\r\n");
}

struct PutAwayCase {
  const char* name;
  void (*act)(Form1&);
};

class PutAway : public Form1Test, public ::testing::WithParamInterface<PutAwayCase> {};

// Both ways of putting the window away restore the fields from the settings in use. The field
// shows the command trimmed, while the launcher and the file keep "  old.exe " with its spaces.
// The label returns to plural because the field holds "5" again.
TEST_P(PutAway, HidesWithoutSavingAndPutsTheFieldsBackToTheSettingsInUse) {
  Start("  old.exe \r\n5\r\n");
  TrayNotify(513);
  Type(Field::Text1, L"other.exe");
  Type(Field::Text2, L"1");
  ASSERT_EQ(fake.label3, L"minute");
  form.launcherState().ErrorShown = true;
  fake.log.clear();
  GetParam().act(form);
  EXPECT_FALSE(fake.visible);
  EXPECT_EQ(fake.log.front(), "Hide");
  EXPECT_TRUE(fake.boxes.empty());
  EXPECT_TRUE(fake.writes.empty()) << "nothing is saved";
  EXPECT_TRUE(fake.timer1Enabled);
  EXPECT_TRUE(LogOf("Timer1").empty()) << "the minute goes on";
  EXPECT_TRUE(LogOf("NotifyIcon").empty());
  EXPECT_EQ(fake.texts[Field::Text1], L"old.exe");
  EXPECT_EQ(fake.texts[Field::Text2], L"5");
  EXPECT_EQ(fake.label3, L"minutes");
  EXPECT_FALSE(form.launcherState().ErrorShown) << "the command field changed back";
  EXPECT_EQ(form.launcherState().CommandLine, L"  old.exe ");
  EXPECT_EQ(form.launcherState().IntervalMinutes, 5);
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "  old.exe \r\n5\r\n");

  // Shown again, the window holds what is in use; the process never ended.
  TrayNotify(513);
  EXPECT_TRUE(fake.visible);
  EXPECT_EQ(fake.texts[Field::Text1], L"old.exe");
}

INSTANTIATE_TEST_SUITE_P(
    Table, PutAway,
    ::testing::Values(PutAwayCase{"Escape", [](Form1& f) { f.KeyDown(kKeyEscape); }},
                      PutAwayCase{"WindowManagersClose", [](Form1& f) { f.QueryUnload(); }}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(Form1Test, EscapeThrowsAnInvalidIntervalAwayWithoutABox) {
  Start("old\r\n5\r\n");
  TrayNotify(513);
  Type(Field::Text2, L"abc");
  form.KeyDown(kKeyEscape);
  EXPECT_TRUE(fake.boxes.empty());
  EXPECT_EQ(fake.texts[Field::Text2], L"5");
  // A check still on its way when the window went finds the text in use, and says nothing.
  EXPECT_TRUE(form.Text2Validate());
  EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(Form1Test, PutAwayAfterOkGoesBackToWhatOkSaved) {
  Start("old\r\n5\r\n");
  TrayNotify(513);
  Type(Field::Text1, L" new.exe ");
  Type(Field::Text2, L"2.5");
  form.Command1Click();
  TrayNotify(513);
  Type(Field::Text1, L"third.exe");
  Type(Field::Text2, L"9");
  form.QueryUnload();
  // The fields go back to what OK left in them, " new.exe " with its spaces, while the file holds
  // the trimmed command.
  EXPECT_EQ(fake.texts[Field::Text1], L" new.exe ");
  EXPECT_EQ(fake.texts[Field::Text2], L"2.5");
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "new.exe\r\n2.5\r\n");
}

TEST_F(Form1Test, OtherKeysAndAHiddenWindowAreLeftAlone) {
  Start("old\r\n5\r\n");
  // On a hidden window Escape and QueryUnload log nothing.
  form.KeyDown(kKeyEscape);  // hidden: nothing to put away
  form.QueryUnload();
  EXPECT_TRUE(fake.log.empty());
  TrayNotify(513);
  Type(Field::Text1, L"typed");
  // KeyDown with Enter (13) does not count as OK; Enter acts only through a keypress in the
  // command field.
  for (int key : {9, 13, 32, int{'a'}, 0x73 /* F4 */}) form.KeyDown(key);
  EXPECT_TRUE(fake.visible);
  EXPECT_EQ(fake.texts[Field::Text1], L"typed");
}

TEST_F(Form1Test, OkRefusesACommandTheCodePageCannotHold) {
  Start("old\r\n5\r\n");
  TrayNotify(513);
  std::wstring typed = L" run \u65e5\u672c \u00e9 \u65e5\U0001F600.exe ";
  Type(Field::Text1, typed);
  Type(Field::Text2, L"7");
  fake.log.clear();
  // Enter with a command the code page cannot hold shows a warning titled Vextorin, wrapped in the
  // same topmost drop and restore as the interval box.
  PressKey(Field::Text1, 13);
  EXPECT_THAT(fake.log, ElementsAre("SetWindowPos(-2,0,0,0,0,3)", "MessageBox(48,Vextorin)",
                                    "SetWindowPos(-1,0,0,0,0,3)"));
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_NE(
      fake.boxes[0].prompt.find(L": \u65e5 (U+65E5), \u672c (U+672C), \U0001F600 (U+1F600)\n"),
      std::wstring::npos)
      << "each missing character named once, and only those";
  EXPECT_TRUE(fake.visible);
  EXPECT_EQ(fake.texts[Field::Text1], typed);
  // The refusal changes nothing: the launcher, the file and the timer keep the old settings, and
  // the window stays up with the typed text.
  EXPECT_EQ(form.launcherState().CommandLine, L"old");
  EXPECT_EQ(form.launcherState().IntervalMinutes, 5);
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "old\r\n5\r\n");
  EXPECT_TRUE(fake.timer1Enabled);

  Type(Field::Text1, L"run \u00e9.exe");  // what the code page has is saved as usual
  form.Command1Click();
  EXPECT_FALSE(fake.visible);
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "run \xe9.exe\r\n7\r\n");
}

TEST_F(Form1Test, FailedSaveAfterOkIsReportedAndTheValuesStay) {
  Start("old\r\n5\r\n");
  TrayNotify(513);
  Type(Field::Text1, L"new.exe");
  // Fails the temporary write, so the replace never runs and the old file stays.
  fake.failures["write:vextorin.cfg.4242.tmp"] = L"The disk is full.";
  form.Command1Click();
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(fake.boxes[0].style, 48);
  EXPECT_NE(fake.boxes[0].prompt.find(L"vextorin.cfg"), std::wstring::npos);
  EXPECT_NE(fake.boxes[0].prompt.find(L"The disk is full."), std::wstring::npos);
  // The launcher already runs the new command even though the file still holds the old one, and
  // the timer is left running.
  EXPECT_EQ(form.launcherState().CommandLine, L"new.exe");
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "old\r\n5\r\n");
  EXPECT_TRUE(fake.timer1Enabled);
}

}  // namespace
}  // namespace vx
