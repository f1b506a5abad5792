// Start-up, the tray icon's life and the way out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "case_name.h"
#include "form1_fixture.h"

namespace vx {
namespace {

using test::FakePlatform;
using test::Form1Test;
using ::testing::ElementsAre;

// The log fixes the order: splash shown and unloaded before any file work. A missing file is
// written as a temporary file and renamed into place, then read back. The icon's call pair comes
// after the read.
TEST_F(Form1Test, StartUpRunsSplashSettingsTrayThenLaunch) {
  fake.onSplash = [&] {
    EXPECT_FALSE(fake.HasFile("vextorin.cfg")) << "read before the splash closed";
  };
  // No settings file, so the defaults are written.
  fake.files.clear();
  form.Load();
  EXPECT_THAT(fake.log,
              ElementsAre("ShowSplashModal", "UnloadSplash", "Write(vextorin.cfg.4242.tmp)",
                          "Replace(vextorin.cfg.4242.tmp,vextorin.cfg)", "Read(vextorin.cfg)",
                          "NotifyIcon(2)", "NotifyIcon(0)"));
  // Defaults: an empty command line, then 15, each ending in CR LF.
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "\r\n15\r\n");
  EXPECT_TRUE(fake.shellCalls.empty()) << "an empty command launches nothing";
  EXPECT_EQ(TipOf(form.module1().TrayIconData()), "Vextorin (Interval: 15 minutes)");
  EXPECT_FALSE(fake.visible);
  EXPECT_TRUE(fake.boxes.empty());
}

// The launch gets the command text as read, spaces and all, while Text1 shows it trimmed.
TEST_F(Form1Test, StartUpLaunchesTheCommandOnceAndFillsTheFields) {
  fake.files["vextorin.cfg"].bytes = "  notepad.exe \r\n1\r\n";
  form.Load();
  EXPECT_THAT(LogOf("ShellExecute"), ElementsAre("ShellExecute(  notepad.exe )"));
  EXPECT_EQ(fake.texts[Field::Text1], L"notepad.exe");
  EXPECT_EQ(fake.texts[Field::Text2], L"1");
  EXPECT_EQ(fake.label3, L"minute");
  EXPECT_EQ(TipOf(form.module1().TrayIconData()), "Vextorin (Interval: 1 minute)");
  // Log iterators compare by position: the icon is added before the start-up launch.
  auto notify = std::find(fake.log.begin(), fake.log.end(), "NotifyIcon(0)");
  auto launch = std::find(fake.log.begin(), fake.log.end(), "ShellExecute(  notepad.exe )");
  EXPECT_LT(notify, launch);
}

// A folder at the settings name makes the write fail. The box comes last, after the icon is up,
// and the interval keeps its default of 15.
TEST_F(Form1Test, StartUpThatCannotWriteSaysSoOnceAfterTheIconIsUp) {
  fake.files["vextorin.cfg"].kind = FileKind::Folder;
  form.Load();
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(fake.boxes[0].style, 48);
  EXPECT_NE(fake.boxes[0].prompt.find(L"C:\\work\\vextorin.cfg"), std::wstring::npos);
  EXPECT_NE(fake.boxes[0].prompt.find(L"Access is denied."), std::wstring::npos);
  EXPECT_NE(fake.boxes[0].prompt.find(L"Could not write"), std::wstring::npos);
  EXPECT_EQ(fake.log.back(), "MessageBox(48,Vextorin)");
  EXPECT_EQ(form.launcherState().IntervalMinutes, 15);
}

TEST_F(Form1Test, StartUpWithALockedFileSaysItWasLeftAlone) {
  // The third field marks the file locked; its bytes must come out unchanged.
  fake.files["vextorin.cfg"] = {"mine\r\n5\r\n", FileKind::Ordinary, true};
  form.Load();
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_NE(fake.boxes[0].prompt.find(L"left as it is"), std::wstring::npos);
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "mine\r\n5\r\n");
}

// Both tray calls made during the splash leave a single remove-and-add pair, and the tip carries
// the 5 read from the file, not the default.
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

// The box sits between two SetWindowPos calls; its text is kCredit, a blank line, eight spaces and
// kContact.
TEST_F(Form1Test, AboutBoxIsFramedByTheTopmostRule) {
  Start("x\r\n5\r\n");
  form.Label7Click();
  EXPECT_THAT(fake.log, ElementsAre("SetWindowPos(-2,0,0,0,0,3)", "MessageBox(64,Vextorin v1.1)",
                                    "SetWindowPos(-1,0,0,0,0,3)"));
  EXPECT_EQ(fake.boxes[0].prompt, std::wstring(kCredit) + L"\n\n        " + kContact);
}

// With answers queued as {7}, the window's place is restored and no icon or process call follows.
TEST_F(Form1Test, QuitAnsweredNoKeepsEverything) {
  Start("x\r\n5\r\n");
  fake.answers = {7};
  form.Image1Click();
  EXPECT_THAT(fake.log, ElementsAre("SetWindowPos(-2,0,0,0,0,3)", "MessageBox(292,Quit Vextorin ?)",
                                    "SetWindowPos(-1,0,0,0,0,3)"));
  EXPECT_EQ(fake.boxes[0].prompt, L"Are you sure you want to quit Vextorin ?");
}

// The fake surfaces the end of the process as ProcessEnded; before it the icon is removed and the
// window destroyed, with the module's icon data.
TEST_F(Form1Test, QuitAnsweredYesRemovesTheIconAndEnds) {
  Start("x\r\n5\r\n");
  fake.answers = {6};
  EXPECT_THROW(form.Image1Click(), test::ProcessEnded);
  EXPECT_THAT(fake.log, ElementsAre("SetWindowPos(-2,0,0,0,0,3)", "MessageBox(292,Quit Vextorin ?)",
                                    "SetWindowPos(-1,0,0,0,0,3)", "NotifyIcon(2)", "DestroyWindow",
                                    "EndProcess"));
  EXPECT_EQ(fake.trayCalls.back().second, form.module1().TrayIconData());
}

TEST_F(Form1Test, IconComesBackWhenTheTaskbarIsRecreated) {
  Start("x\r\n5\r\n");
  form.TaskbarCreated();
  EXPECT_THAT(fake.log, ElementsAre("NotifyIcon(2)", "NotifyIcon(0)"));
}

TEST_F(Form1Test, IconThatCannotBeAddedIsRetriedUntilItIs) {
  // Two failed adds, then one that succeeds: the retry timer stays on until the third try, and the
  // interval menu line is set only then.
  fake.trayAddResults = {false, false, true};
  Start("x\r\n5\r\n");
  EXPECT_TRUE(fake.trayRetryEnabled);
  EXPECT_EQ(fake.intervalLine, L"") << "a menu line for an icon that is not there";
  form.TrayRetryTimer();
  EXPECT_TRUE(fake.trayRetryEnabled);
  form.TrayRetryTimer();
  EXPECT_FALSE(fake.trayRetryEnabled);
  EXPECT_EQ(fake.intervalLine, L"Every 5 minutes");
  EXPECT_THAT(LogOf("NotifyIcon(0)").size(), 2u);
}

// A second Unload removes nothing more, and a later taskbar broadcast no longer re-adds the icon.
TEST_F(Form1Test, UnloadRemovesTheIconOnce) {
  Start("x\r\n5\r\n");
  form.Unload();
  form.Unload();
  form.TaskbarCreated();
  EXPECT_THAT(fake.log, ElementsAre("NotifyIcon(2)"));
}

}  // namespace
}  // namespace vx
