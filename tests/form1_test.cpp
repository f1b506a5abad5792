/*
 * Tests a settings window running on a fake platform, calling its event handlers directly and
 * checking what the fake records: the log of platform calls, the files, the field texts, the
 * message boxes and the tray calls. The fixture links the fake back to the form, so the fake's
 * user helpers (TrayNotify, Type, Tick, FocusLeavesText2, PressKey) reach the form's handlers as
 * the window engine would. Most tests call Start first, which seeds the settings file and runs
 * Load, and then check only what happens after start-up. The rest build the file themselves and
 * call Load so that start-up itself is checked.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "case_name.h"
#include "fake_platform.h"

namespace vx {
namespace {

using test::FakePlatform;
using ::testing::ElementsAre;

class Form1Test : public ::testing::Test {
 protected:
  // The fake is declared before the form, so it is built first and its platform exists when the
  // form is built; the back pointer lets the fake's helpers call the form's handlers.
  Form1Test() : form(fake.platform) { fake.form = &form; }

  // The settings are raw file bytes: the command line, then the interval text, each ended by CRLF.
  // Clearing the log afterwards leaves only what the test itself causes.
  void Start(std::string settings) {
    fake.files["vextorin.cfg"].bytes = std::move(settings);
    form.Load();
    fake.log.clear();
  }
  // rfind with position 0 only matches at the start, so this keeps the log entries that begin with
  // the prefix, in their logged order.
  std::vector<std::string> LogOf(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const auto& e : fake.log) {
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    }
    return out;
  }

  FakePlatform fake;
  Form1 form;
};

// With no settings file, the splash hook checks that nothing has been written yet. The defaults
// are then written through a temporary file and a replace, read back, and the tray icon is deleted
// (2) and added (0), as Shell_NotifyIcon numbers them.
TEST_F(Form1Test, StartUpRunsSplashSettingsTrayThenLaunch) {
  fake.onSplash = [&] {
    EXPECT_FALSE(fake.HasFile("vextorin.cfg")) << "read before the splash closed";
  };
  fake.files.clear();
  form.Load();
  EXPECT_THAT(fake.log,
              ElementsAre("ShowSplashModal", "UnloadSplash", "Write(vextorin.cfg.4242.tmp)",
                          "Replace(vextorin.cfg.4242.tmp,vextorin.cfg)", "Read(vextorin.cfg)",
                          "NotifyIcon(2)", "NotifyIcon(0)"));
  // The defaults are an empty command line and an interval of 15.
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "\r\n15\r\n");
  EXPECT_TRUE(fake.shellCalls.empty()) << "an empty command launches nothing";
  EXPECT_EQ(TipOf(form.module1().TrayIconData()), "Vextorin (Interval: 15 minutes)");
  EXPECT_FALSE(fake.visible);
  EXPECT_TRUE(fake.boxes.empty());
}

// ShellExecute gets the command line exactly as stored, spaces included, while the field shows it
// trimmed. An interval of exactly 1 gives the singular label and tip, and the launch comes only
// after the icon is added.
TEST_F(Form1Test, StartUpLaunchesTheCommandOnceAndFillsTheFields) {
  fake.files["vextorin.cfg"].bytes = "  notepad.exe \r\n1\r\n";
  form.Load();
  EXPECT_THAT(LogOf("ShellExecute"), ElementsAre("ShellExecute(  notepad.exe )"));
  EXPECT_EQ(fake.texts[Field::Text1], L"notepad.exe");
  EXPECT_EQ(fake.texts[Field::Text2], L"1");
  EXPECT_EQ(fake.label3, L"minute");
  EXPECT_EQ(TipOf(form.module1().TrayIconData()), "Vextorin (Interval: 1 minute)");
  auto notify = std::find(fake.log.begin(), fake.log.end(), "NotifyIcon(0)");
  auto launch = std::find(fake.log.begin(), fake.log.end(), "ShellExecute(  notepad.exe )");
  EXPECT_LT(notify, launch);
}

// A folder in place of the settings file makes the write fail. Exactly one box with style 48
// (exclamation) names the full path, the system reason and the failure, and it is the last logged
// call, after the icon is up. The interval falls back to 15.
TEST_F(Form1Test, StartUpThatCannotWriteSaysSoOnceAfterTheIconIsUp) {
  fake.files["vextorin.cfg"].kind = FileKind::Folder;
  form.Load();
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(fake.boxes[0].style, 48);
  EXPECT_NE(fake.boxes[0].prompt.find(L"C:\\work\\vextorin.cfg"), std::wstring::npos);
  EXPECT_NE(fake.boxes[0].prompt.find(L"Access is denied."), std::wstring::npos);
  EXPECT_NE(fake.boxes[0].prompt.find(L"Could not write"), std::wstring::npos);
  EXPECT_EQ(fake.log.back(), "MessageBox(48,Vextorin)");
  EXPECT_EQ(form.launcher().IntervalMinutes, 15);
}

// With the file locked, the box says it was left as it is, and its bytes are unchanged.
TEST_F(Form1Test, StartUpWithALockedFileSaysItWasLeftAlone) {
  fake.files["vextorin.cfg"] = {"mine\r\n5\r\n", FileKind::Ordinary, true};
  form.Load();
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_NE(fake.boxes[0].prompt.find(L"left as it is"), std::wstring::npos);
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "mine\r\n5\r\n");
}

// A taskbar broadcast and a retry tick that arrive while the splash is up add no icon of their
// own: only one delete/add pair is logged, and the tip carries the interval read afterwards (5).
TEST_F(Form1Test, TaskbarBroadcastDuringTheSplashWaitsForTheSettings) {
  fake.files["vextorin.cfg"].bytes = "x\r\n5\r\n";
  fake.onSplash = [&] {
    form.TaskbarCreated();
    form.TrayRetryTimer();
  };
  form.Load();
  EXPECT_THAT(LogOf("NotifyIcon"), ElementsAre("NotifyIcon(2)", "NotifyIcon(0)"));
  EXPECT_EQ(TipOf(form.module1().TrayIconData()), "Vextorin (Interval: 5 minutes)");
}

struct RevealCase {
  bool activatedBefore;
  int mouseMessage;
  bool reveals;
};

class Reveal : public Form1Test, public ::testing::WithParamInterface<RevealCase> {};

// Activate switches the form to pixels, and the fake's TrayNotify then delivers the message at the
// scale in force. The reveal shows the window, makes it topmost (-1, flags 3 keeping size and
// position) and paints once. The paints from the extra Activate are cleared so only the reveal's
// paint is counted.
TEST_P(Reveal, OnlyALeftButtonDownShowsTheHiddenWindow) {
  Start("x\r\n5\r\n");
  if (GetParam().activatedBefore) {
    form.Activate();
    fake.paints.clear();
  }
  fake.TrayNotify(GetParam().mouseMessage);
  EXPECT_EQ(fake.visible, GetParam().reveals);
  if (GetParam().reveals) {
    EXPECT_THAT(LogOf("S"), ElementsAre("Show", "SetWindowPos(-1,0,0,0,0,3)"));
    EXPECT_EQ(fake.paints.size(), 1u);
  }
}

// Only 513 (left button down) reveals; 512 move, 514 left up, 515 left double click, 516 right
// down and 517 right up do nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, Reveal,
    ::testing::Values(RevealCase{false, 513, true}, RevealCase{true, 513, true},
                      RevealCase{false, 512, false}, RevealCase{true, 514, false},
                      RevealCase{false, 515, false}, RevealCase{true, 516, false},
                      RevealCase{true, 517, false}),
    [](const auto& c) {
      // The name tells which scale the coordinate was sent in.
      return std::string(c.param.activatedBefore ? "InPixels" : "InTwips") + "_Message" +
             std::to_string(c.param.mouseMessage);
    });

// Before the first Activate, the X coordinate is in twips at 15 per pixel. A raw 513 therefore
// reads as about 34 pixels and does nothing, while 513 * 15 reads as 513 and reveals. Once the
// reveal has activated the form, the reverse holds. Setting fake.visible to false hides the window
// without a Hide call, so the next click can reveal it again.
TEST_F(Form1Test, RevealUsesTheScaleOfTheMoment) {
  Start("x\r\n5\r\n");
  form.MouseMove(513);  // twips before the first Activate: this is not a left click
  EXPECT_FALSE(fake.visible);
  form.MouseMove(513 * 15);
  EXPECT_TRUE(fake.visible);
  fake.visible = false;
  form.MouseMove(513 * 15);  // pixels from now on
  EXPECT_FALSE(fake.visible);
  form.MouseMove(513);
  EXPECT_TRUE(fake.visible);
}

// A second left click on the shown window logs nothing and does not refresh the unit label, so the
// label keeps the value the test planted.
TEST_F(Form1Test, VisibleWindowIgnoresTheTray) {
  Start("x\r\n1\r\n");
  fake.TrayNotify(513);
  fake.label3 = L"changed";
  fake.log.clear();
  fake.TrayNotify(513);
  EXPECT_TRUE(fake.log.empty());
  EXPECT_EQ(fake.label3, L"changed");
}

// The singular label follows the exact text "1" only. "01" and "1 " would convert to 1, yet they
// show the plural. Going back to "1" shows that the label follows each change.
TEST_F(Form1Test, UnitLabelFollowsTheExactText) {
  Start("x\r\n5\r\n");
  struct Case {
    const wchar_t* text;
    const wchar_t* label;
  };
  for (Case c : {Case{L"1", L"minute"}, Case{L"01", L"minutes"}, Case{L"1 ", L"minutes"},
                 Case{L"10", L"minutes"}, Case{L"2", L"minutes"}, Case{L"1", L"minute"}}) {
    fake.Type(Field::Text2, c.text);
    EXPECT_EQ(fake.label3, c.label) << test::Narrow(c.text);
  }
}

struct ValidateCase {
  const wchar_t* text;
  bool accepted;
};

class Validate : public Form1Test, public ::testing::WithParamInterface<ValidateCase> {};

// On leaving the field, a rejected text shows the box with the topmost flag dropped (-2) around it
// and restored afterwards. The field is then set to 15, and the label follows that change. An
// accepted text logs nothing and stays as typed, so " 30 " keeps its spaces.
TEST_P(Validate, RejectedTextIsReplacedByFifteenBehindABox) {
  Start("x\r\n5\r\n");
  fake.Type(Field::Text2, GetParam().text);
  fake.log.clear();
  fake.FocusLeavesText2();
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

// "2.5" is accepted here. "1,44" is refused, because a comma is never a decimal point.
INSTANTIATE_TEST_SUITE_P(Table, Validate,
                         ::testing::Values(ValidateCase{L"1", true}, ValidateCase{L"1440", true},
                                           ValidateCase{L"2.5", true}, ValidateCase{L" 30 ", true},
                                           ValidateCase{L"abc", false}, ValidateCase{L"0", false},
                                           ValidateCase{L"1441", false}, ValidateCase{L"", false},
                                           ValidateCase{L"1,44", false}),
                         [](const auto& c) { return test::CaseName(c.param.text); });

// Three ticks at interval 5 launch nothing. ErrorShown is set again after the command is typed, so
// the test can show that Ok leaves it as it is. Ok hides the window, saves, restarts the minute
// timer and updates the tip. The launcher keeps the trimmed command, the interval rounded half to
// even (2.5 becomes 2) and the minute count of 3. The file keeps the interval text as typed. The
// next tick launches, because the count of 3 is already past the new interval of 2.
TEST_F(Form1Test, OkHidesSavesAndRestartsTheTimerWithoutLaunching) {
  Start("old\r\n5\r\n");
  fake.TrayNotify(513);
  for (int i = 0; i < 3; ++i) fake.Tick();  // interval 5: no launch yet
  form.launcher().ErrorShown = true;
  fake.Type(Field::Text1, L"  new.exe  ");
  form.launcher().ErrorShown = true;
  fake.Type(Field::Text2, L"2.5");
  fake.shellCalls.clear();
  fake.log.clear();
  form.Command1Click();
  EXPECT_THAT(fake.log, ElementsAre("Hide", "Write(vextorin.cfg.4242.tmp)",
                                    "Replace(vextorin.cfg.4242.tmp,vextorin.cfg)", "Timer1(off)",
                                    "Timer1(on)", "NotifyIcon(1)"));
  EXPECT_EQ(form.launcher().CommandLine, L"new.exe");
  EXPECT_EQ(form.launcher().IntervalMinutes, 2);
  EXPECT_EQ(form.launcher().MinuteCount, 3);
  EXPECT_TRUE(form.launcher().ErrorShown);
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "new.exe\r\n2.5\r\n");
  EXPECT_TRUE(fake.shellCalls.empty());
  EXPECT_EQ(TipOf(fake.trayCalls.back().second), "Vextorin (Interval: 2 minutes)");
  fake.Tick();  // the count already passed the new interval
  EXPECT_EQ(fake.shellCalls.size(), 1u);
}

// The tip is only changed when the interval differs from the one in use.
TEST_F(Form1Test, OkWithTheSameIntervalLeavesTheTipAlone) {
  Start("old\r\n5\r\n");
  fake.TrayNotify(513);
  form.Command1Click();
  EXPECT_TRUE(LogOf("NotifyIcon").empty());
}

// Key 13 (Enter) in the command field acts as Ok; other keys, such as 'a', leave the window shown.
TEST_F(Form1Test, EnterInTheCommandFieldIsOk) {
  Start("old\r\n5\r\n");
  fake.TrayNotify(513);
  fake.Type(Field::Text1, L"other.exe");
  fake.PressKey(Field::Text1, 'a');
  EXPECT_TRUE(fake.visible);
  fake.PressKey(Field::Text1, 13);
  EXPECT_FALSE(fake.visible);
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "other.exe\r\n5\r\n");
}

struct PutAwayCase {
  const char* name;
  void (*act)(Form1&);
};

class PutAway : public Form1Test, public ::testing::WithParamInterface<PutAwayCase> {};

// The field shows the stored command trimmed, while the launcher keeps it as stored. Putting the
// window away hides it first and shows no box. It saves nothing and leaves the minute timer
// running. The fields and label go back to the settings in use, and ErrorShown is cleared.
TEST_P(PutAway, HidesWithoutSavingAndPutsTheFieldsBackToTheSettingsInUse) {
  Start("  old.exe \r\n5\r\n");
  fake.TrayNotify(513);
  fake.Type(Field::Text1, L"other.exe");
  fake.Type(Field::Text2, L"1");
  ASSERT_EQ(fake.label3, L"minute");
  form.launcher().ErrorShown = true;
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
  EXPECT_FALSE(form.launcher().ErrorShown) << "the command field changed back";
  EXPECT_EQ(form.launcher().CommandLine, L"  old.exe ");
  EXPECT_EQ(form.launcher().IntervalMinutes, 5);
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "  old.exe \r\n5\r\n");

  // Shown again, the window holds what is in use; the process never ended.
  fake.TrayNotify(513);
  EXPECT_TRUE(fake.visible);
  EXPECT_EQ(fake.texts[Field::Text1], L"old.exe");
}

// Escape through KeyDown and the window manager's close through QueryUnload must behave the same.
INSTANTIATE_TEST_SUITE_P(
    Table, PutAway,
    ::testing::Values(PutAwayCase{"Escape", [](Form1& f) { f.KeyDown(kKeyEscape); }},
                      PutAwayCase{"WindowManagersClose", [](Form1& f) { f.QueryUnload(); }}),
    [](const auto& c) { return std::string(c.param.name); });

// Escape puts an invalid interval back to the one in use without a box. A validation that runs
// afterwards sees "5" and passes silently.
TEST_F(Form1Test, EscapeThrowsAnInvalidIntervalAwayWithoutABox) {
  Start("old\r\n5\r\n");
  fake.TrayNotify(513);
  fake.Type(Field::Text2, L"abc");
  form.KeyDown(kKeyEscape);
  EXPECT_TRUE(fake.boxes.empty());
  EXPECT_EQ(fake.texts[Field::Text2], L"5");
  // A check still on its way when the window went finds the text in use, and says nothing.
  EXPECT_TRUE(form.Text2Validate());
  EXPECT_TRUE(fake.boxes.empty());
}

// Putting the window away after an Ok restores the fields as they were typed at that Ok, untrimmed
// " new.exe " included, while the file holds the trimmed command.
TEST_F(Form1Test, PutAwayAfterOkGoesBackToWhatOkSaved) {
  Start("old\r\n5\r\n");
  fake.TrayNotify(513);
  fake.Type(Field::Text1, L" new.exe ");
  fake.Type(Field::Text2, L"2.5");
  form.Command1Click();
  fake.TrayNotify(513);
  fake.Type(Field::Text1, L"third.exe");
  fake.Type(Field::Text2, L"9");
  form.QueryUnload();
  EXPECT_EQ(fake.texts[Field::Text1], L" new.exe ");
  EXPECT_EQ(fake.texts[Field::Text2], L"2.5");
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "new.exe\r\n2.5\r\n");
}

// With the window hidden, Escape and close log nothing. With it shown, Tab, Enter, Space, 'a' and
// F4 (0x73) through KeyDown neither hide it nor restore the fields.
TEST_F(Form1Test, OtherKeysAndAHiddenWindowAreLeftAlone) {
  Start("old\r\n5\r\n");
  form.KeyDown(kKeyEscape);  // hidden: nothing to put away
  form.QueryUnload();
  EXPECT_TRUE(fake.log.empty());
  fake.TrayNotify(513);
  fake.Type(Field::Text1, L"typed");
  for (int key : {9, 13, 32, int{'a'}, 0x73 /* F4 */}) form.KeyDown(key);
  EXPECT_TRUE(fake.visible);
  EXPECT_EQ(fake.texts[Field::Text1], L"typed");
}

// The command holds characters the single-byte code page lacks: two CJK ideographs (one of them
// twice) and an emoji that takes a surrogate pair, and é, which the code page has. The box names
// each missing character once, in the order first seen, with its code point, and leaves é out.
// Nothing is applied, saved or hidden, and the timer keeps running.
TEST_F(Form1Test, OkRefusesACommandTheCodePageCannotHold) {
  Start("old\r\n5\r\n");
  fake.TrayNotify(513);
  std::wstring typed = L" run \u65e5\u672c \u00e9 \u65e5\U0001F600.exe ";
  fake.Type(Field::Text1, typed);
  fake.Type(Field::Text2, L"7");
  fake.log.clear();
  fake.PressKey(Field::Text1, 13);
  EXPECT_THAT(fake.log, ElementsAre("SetWindowPos(-2,0,0,0,0,3)", "MessageBox(48,Vextorin)",
                                    "SetWindowPos(-1,0,0,0,0,3)"));
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_NE(
      fake.boxes[0].prompt.find(L": \u65e5 (U+65E5), \u672c (U+672C), \U0001F600 (U+1F600)\n"),
      std::wstring::npos)
      << "each missing character named once, and only those";
  EXPECT_TRUE(fake.visible);
  EXPECT_EQ(fake.texts[Field::Text1], typed);
  EXPECT_EQ(form.launcher().CommandLine, L"old");
  EXPECT_EQ(form.launcher().IntervalMinutes, 5);
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "old\r\n5\r\n");
  EXPECT_TRUE(fake.timer1Enabled);

  // é is saved as the single byte 0xE9.
  fake.Type(Field::Text1, L"run \u00e9.exe");  // what the code page has is saved as usual
  form.Command1Click();
  EXPECT_FALSE(fake.visible);
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "run \xe9.exe\r\n7\r\n");
}

// The fake fails the write to the temporary file with the given message. The box names the file
// and the reason. The launcher already holds the new command, while the file on disk stays as
// before and the timer keeps running.
TEST_F(Form1Test, FailedSaveAfterOkIsReportedAndTheValuesStay) {
  Start("old\r\n5\r\n");
  fake.TrayNotify(513);
  fake.Type(Field::Text1, L"new.exe");
  fake.failures["write:vextorin.cfg.4242.tmp"] = L"The disk is full.";
  form.Command1Click();
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(fake.boxes[0].style, 48);
  EXPECT_NE(fake.boxes[0].prompt.find(L"vextorin.cfg"), std::wstring::npos);
  EXPECT_NE(fake.boxes[0].prompt.find(L"The disk is full."), std::wstring::npos);
  EXPECT_EQ(form.launcher().CommandLine, L"new.exe");
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "old\r\n5\r\n");
  EXPECT_TRUE(fake.timer1Enabled);
}

// The fourth member marks the file read-only. Load reads it without a box, but Ok fails with
// access denied: the new interval stays in memory, the file is unchanged and no temporary file is
// left behind.
TEST_F(Form1Test, OkOnAReadOnlyFileIsReported) {
  fake.files["vextorin.cfg"] = {"old\r\n5\r\n", FileKind::Ordinary, false, true};
  form.Load();
  EXPECT_TRUE(fake.boxes.empty()) << "a read-only file is read as usual";
  fake.TrayNotify(513);
  fake.Type(Field::Text2, L"7");
  form.Command1Click();
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_NE(fake.boxes[0].prompt.find(L"Access is denied."), std::wstring::npos);
  EXPECT_EQ(form.launcher().IntervalMinutes, 7);
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "old\r\n5\r\n");
  EXPECT_FALSE(fake.HasFile("vextorin.cfg.4242.tmp"));
}

// The About box uses style 64 (information) and the version in its title. Its prompt is the
// credit, a blank line, eight spaces and the contact line, framed by the topmost drop and restore.
TEST_F(Form1Test, AboutBoxIsFramedByTheTopmostRule) {
  Start("x\r\n5\r\n");
  form.Label7Click();
  EXPECT_THAT(fake.log, ElementsAre("SetWindowPos(-2,0,0,0,0,3)", "MessageBox(64,Vextorin v1.1)",
                                    "SetWindowPos(-1,0,0,0,0,3)"));
  EXPECT_EQ(fake.boxes[0].prompt, std::wstring(kCredit) + L"\n\n        " + kContact);
}

// The fake answers the next box from this queue; 7 is No. Style 292 is Yes/No with a question icon
// and No as the default button. A No changes nothing beyond the box.
TEST_F(Form1Test, QuitAnsweredNoKeepsEverything) {
  Start("x\r\n5\r\n");
  fake.answers = {7};
  form.Image1Click();
  EXPECT_THAT(fake.log, ElementsAre("SetWindowPos(-2,0,0,0,0,3)", "MessageBox(292,Quit Vextorin ?)",
                                    "SetWindowPos(-1,0,0,0,0,3)"));
  EXPECT_EQ(fake.boxes[0].prompt, L"Are you sure you want to quit Vextorin ?");
}

// 6 is Yes. The fake throws ProcessEnded when the process ends. Before that, the icon is deleted
// with the form's own tray data and the window is destroyed.
TEST_F(Form1Test, QuitAnsweredYesRemovesTheIconAndEnds) {
  Start("x\r\n5\r\n");
  fake.answers = {6};
  EXPECT_THROW(form.Image1Click(), test::ProcessEnded);
  EXPECT_THAT(fake.log, ElementsAre("SetWindowPos(-2,0,0,0,0,3)", "MessageBox(292,Quit Vextorin ?)",
                                    "SetWindowPos(-1,0,0,0,0,3)", "NotifyIcon(2)", "DestroyWindow",
                                    "EndProcess"));
  EXPECT_EQ(fake.trayCalls.back().second, form.module1().TrayIconData());
}

// Band i runs from y = i to y = i - 1 across the given width. Its colour is 0x00BBGGRR with green
// 50 and blue min(255, 355 - i): band 100 gives 255, band 101 gives 254 and band 255 gives 100.
TEST(Gradient, TwoHundredFiftySixBandsFromBlueToDarkBlue) {
  std::vector<GradientBand> bands = GradientBands(15360);
  ASSERT_EQ(bands.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    const GradientBand& b = bands[static_cast<size_t>(i)];
    EXPECT_EQ(b.x1, 0);
    EXPECT_EQ(b.y1, i);
    EXPECT_EQ(b.x2, 15360);
    EXPECT_EQ(b.y2, i - 1);
    uint32_t blue = static_cast<uint32_t>(std::min(255, 355 - i));
    EXPECT_EQ(b.color, (blue << 16) | (50u << 8));
  }
  EXPECT_EQ(bands[100].color, 0xFF3200u);
  EXPECT_EQ(bands[101].color, 0xFE3200u);
  EXPECT_EQ(bands[255].color, 0x643200u);
}

// Each Activate paints the bands again, as wide as the screen in twips.
TEST_F(Form1Test, EveryActivatePaintsAgain) {
  Start("x\r\n5\r\n");
  form.Activate();
  form.Activate();
  ASSERT_EQ(fake.paints.size(), 2u);
  EXPECT_EQ(fake.paints[1].front().x2, fake.screenWidthTwips);
}

// A recreated taskbar gets the icon deleted and added again.
TEST_F(Form1Test, IconComesBackWhenTheTaskbarIsRecreated) {
  Start("x\r\n5\r\n");
  form.TaskbarCreated();
  EXPECT_THAT(fake.log, ElementsAre("NotifyIcon(2)", "NotifyIcon(0)"));
}

// The first add, during Start, fails and starts the retry timer. The first retry fails and the
// timer stays on; the second succeeds and stops it. Start cleared its own add from the log, so two
// adds remain.
TEST_F(Form1Test, IconThatCannotBeAddedIsRetriedUntilItIs) {
  fake.trayAddResults = {false, false, true};
  Start("x\r\n5\r\n");
  EXPECT_TRUE(fake.trayRetryEnabled);
  form.TrayRetryTimer();
  EXPECT_TRUE(fake.trayRetryEnabled);
  form.TrayRetryTimer();
  EXPECT_FALSE(fake.trayRetryEnabled);
  EXPECT_THAT(LogOf("NotifyIcon(0)").size(), 2u);
}

// A second Unload deletes nothing more, and a taskbar broadcast after Unload adds no icon.
TEST_F(Form1Test, UnloadRemovesTheIconOnce) {
  Start("x\r\n5\r\n");
  form.Unload();
  form.Unload();
  form.TaskbarCreated();
  EXPECT_THAT(fake.log, ElementsAre("NotifyIcon(2)"));
}

}  // namespace
}  // namespace vx
