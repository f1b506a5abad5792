/*
 * Each Tick advances MinuteCount in a LauncherState, and once the count reaches IntervalMinutes
 * the launcher runs CommandLine. A run asks the shell to open the command. On a shell result of 2
 * it hands the same text to a process start, and when both fail it shows one error box per
 * command. The fixture's form and runner share that state, so tests set it through Use and read
 * MinuteCount and ErrorShown back from it. The fake platform records shell calls, starts, boxes
 * and a call log for the checks.
 */
#include <gtest/gtest.h>

#include "form1_fixture.h"

namespace vx {
namespace {

using test::FakePlatform;

class LauncherTest : public test::Form1Test {
 protected:
  // Returns the form's state by reference, so writes here are what the runner reads on its next
  // tick.
  LauncherState& state() { return form.launcherState(); }
  // Sets command and interval together; the command is moved in, so the caller's string is
  // consumed.
  void Use(std::wstring command, int16_t interval) {
    state().CommandLine = std::move(command);
    state().IntervalMinutes = interval;
  }
};

// An empty command still counts minutes: with interval 2, the second tick brings the count back to
// 0 with nothing started and no box.
TEST_F(LauncherTest, EmptyCommandOnlyResetsTheCount) {
  Use(L"", 2);
  Tick();
  Tick();
  EXPECT_EQ(state().MinuteCount, 0);
  EXPECT_TRUE(fake.shellCalls.empty());
  EXPECT_TRUE(fake.starts.empty());
  EXPECT_TRUE(fake.boxes.empty());
}

// Only the empty string is skipped; two spaces reach the shell on the first tick of a one-minute
// interval.
TEST_F(LauncherTest, SpacesAreACommand) {
  Use(L"  ", 1);
  Tick();
  EXPECT_EQ(fake.shellCalls.size(), 1u);
}

// RunCommand is called directly, bypassing the count, and a success clears an ErrorShown left set.
TEST_F(LauncherTest, ShellOpensTheCommandMinimizedInTheProgramFolder) {
  Use(L"C:\\docs\\r\u00e9sum\u00e9.txt", 1);
  state().ErrorShown = true;
  runner.RunCommand();
  ASSERT_EQ(fake.shellCalls.size(), 1u);
  const test::ShellCall& call = fake.shellCalls[0];
  EXPECT_EQ(call.window, 0x1234u);
  EXPECT_EQ(call.operation, "open");
  // The wide command reaches the shell narrowed, the accented letter as a single byte.
  EXPECT_EQ(call.file, "C:\\docs\\r\xe9sum\xe9.txt");
  // No parameters: the whole command line goes as the file to open.
  EXPECT_FALSE(call.parameters);
  EXPECT_EQ(call.directory, "C:\\Program Files\\Vextorin");
  EXPECT_EQ(call.show, 6);
  EXPECT_TRUE(fake.starts.empty());
  EXPECT_FALSE(state().ErrorShown);
}

// A shell result of 2 sends the same text to a process start; a start that succeeds also clears
// ErrorShown and shows no box.
TEST_F(LauncherTest, NotFoundFallsBackToTheCommandLine) {
  Use(L"ping -n 1 localhost", 1);
  state().ErrorShown = true;
  fake.shellResults = {2};
  runner.RunCommand();
  EXPECT_EQ(fake.starts, std::vector<std::string>{"ping -n 1 localhost"});
  EXPECT_TRUE(fake.boxes.empty());
  EXPECT_FALSE(state().ErrorShown);
}

// name labels the instance, command is the input and shown is what BoxedCommand must return for
// it.
struct BoxedCase {
  const char* name;
  std::wstring command;
  std::wstring shown;
};

class BoxedCommandTest : public ::testing::TestWithParam<BoxedCase> {};

// The box wraps at spaces; a run without one stays on a line of its own width.
TEST_P(BoxedCommandTest, NamesWhatTheBoxCanShow) {
  EXPECT_EQ(BoxedCommand(GetParam().command), GetParam().shown);
}

// Spaces let the box wrap this, so it comes back unchanged though longer than 120 characters.
const std::wstring kProgramFiles =
    L"\"C:\\Program Files\\Some Vendor\\Some Tool\\tool.exe\" --input "
    L"\"C:\\Users\\someone\\Documents\\Monthly reports\\a long file name.txt\" --verbose --retry 3";
// Appends "word" plus the current length until 3000 characters are reached, e.g. "word0 " then
// "word6 ".
const std::wstring kWords = [] {
  std::wstring words;
  while (words.size() < 3000) words += L"word" + std::to_wstring(words.size()) + L" ";
  return words;
}();

// In the last case the rocket sits at index 119. With a two-unit wchar_t it fills indexes 119 and
// 120, so the cut at 120 drops it whole rather than keep half; with a four-byte wchar_t it is the
// 120th character and stays.
INSTANTIATE_TEST_SUITE_P(
    Table, BoxedCommandTest,
    ::testing::Values(BoxedCase{"QuotedPathWithArgumentsWhole", kProgramFiles, kProgramFiles},
                      BoxedCase{"RunOf120Whole", std::wstring(120, L'b'), std::wstring(120, L'b')},
                      BoxedCase{"LongRunCutAt120", L"cmd /c echo " + std::wstring(3000, L'a'),
                                L"cmd /c echo " + std::wstring(120, L'a') + L"..."},
                      BoxedCase{"ManyWordsCutAt1500", kWords, kWords.substr(0, 1500) + L"..."},
                      BoxedCase{"CharacterBeyondTheBasicPlaneNeverHalved",
                                std::wstring(119, L'c') + L"\U0001F680d",
                                std::wstring(119, L'c') +
                                    (sizeof(wchar_t) == 2 ? L"" : L"\U0001F680") + L"..."}),
    [](const auto& param_info) { return param_info.param.name; });

// The start gets the whole 3000-character line, while the box quotes only BoxedCommand's version,
// keeping the prompt under 200 characters.
TEST_F(LauncherTest, FailureBoxNamesTheCommandAsTheBoxCanShowIt) {
  std::wstring line = L"cmd /c echo " + std::wstring(3000, L'a') + L" > out.txt";
  Use(line, 1);
  fake.shellResults = {2};
  fake.startResults = {false};
  runner.RunCommand();
  EXPECT_EQ(fake.starts, std::vector<std::string>{test::Narrow(line)}) << "started whole";
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(fake.boxes[0].prompt, L"Could not run : \"" + BoxedCommand(line) + L"\"");
  EXPECT_LT(fake.boxes[0].prompt.size(), 200u);
}

// "Not found" alone may be a command line; any other failure (no association, access denied,
// a script the system cannot start) is told as that one's is, once per command.
TEST_F(LauncherTest, OtherShellErrorsAreToldOnceWithoutACommandLineStart) {
  // ErrorShown is cleared for each code, so each gets its own single box; the second run finds it
  // set and adds none.
  for (intptr_t code : {3, 31, 0, 5, 32}) {
    SCOPED_TRACE(code);
    fake.boxes.clear();
    Use(L"x", 1);
    state().ErrorShown = false;
    fake.shellResults = {code, code};
    runner.RunCommand();
    runner.RunCommand();
    EXPECT_TRUE(fake.starts.empty());
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].prompt, L"Could not run : \"x\"");
    EXPECT_TRUE(state().ErrorShown);
  }
}

// Steps: a failure is boxed once, and a repeat adds none. Typing into Text1 re-arms the report. A
// tick with nothing queued succeeds and clears ErrorShown.
TEST_F(LauncherTest, FailureIsReportedOncePerCommand) {
  Use(L"nosuch.exe", 1);
  // Queues one failed shell call and one failed start, which is what a single failing launch
  // consumes.
  auto failAgain = [&] {
    fake.shellResults.push_back(2);
    fake.startResults.push_back(false);
  };
  failAgain();
  Tick();
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(fake.boxes[0].prompt, L"Could not run : \"nosuch.exe\"");
  EXPECT_EQ(fake.boxes[0].style, 48);
  EXPECT_EQ(fake.boxes[0].title, L"Vextorin Error");
  EXPECT_TRUE(state().ErrorShown);
  failAgain();
  Tick();
  EXPECT_EQ(fake.boxes.size(), 1u);

  // Editing the command reports the next failure again.
  Type(Field::Text1, L"nosuch2.exe");
  failAgain();
  Tick();
  EXPECT_EQ(fake.boxes.size(), 2u);

  // So does one success in between.
  Tick();
  EXPECT_FALSE(state().ErrorShown);
  failAgain();
  Tick();
  EXPECT_EQ(fake.boxes.size(), 3u);
  // The box does not touch the topmost state.
  for (const std::string& entry : fake.log)
    EXPECT_EQ(entry.find("SetWindowPos"), std::string::npos);
}

// The hook runs while the first box is open and ticks 30 more times; 31 queued failures cover the
// outer tick and those 30.
TEST_F(LauncherTest, FailingTicksWhileTheBoxIsOpenAddNoSecondBox) {
  Use(L"nosuch.exe", 1);
  fake.shellResults.assign(31, 2);
  fake.startResults.assign(31, false);
  fake.duringBox = [&] {
    // Cleared before ticking, so the hook runs at most once.
    fake.duringBox = nullptr;
    for (int i = 0; i < 30; ++i) Tick();
  };
  Tick();
  EXPECT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(fake.maxOpenBoxes, 1);
  EXPECT_EQ(fake.starts.size(), 31u) << "launches go on while the box is open";
  EXPECT_TRUE(state().ErrorShown);
}

// The launcher alone, on a state of its own: no window in between.
TEST(Launcher, LaunchesEveryIntervalTicks) {
  // With interval 3, eight ticks launch at the third and sixth, giving 2; fourteen ticks never
  // reach 15.
  struct Case {
    int16_t interval;
    int ticks;
    size_t launches;
  };
  for (Case c : {Case{1, 5, 5}, Case{3, 9, 3}, Case{3, 8, 2}, Case{15, 14, 0}}) {
    SCOPED_TRACE(c.interval);
    FakePlatform f;
    LauncherState state;
    state.CommandLine = L"x";
    state.IntervalMinutes = c.interval;
    Launcher local(f.platform, state);
    for (int i = 0; i < c.ticks; ++i) local.Tick();
    EXPECT_EQ(f.shellCalls.size(), c.launches);
  }
}

TEST_F(LauncherTest, TicksAskTheSystemNothingBeyondTheLaunch) {
  Use(L"x", 1);
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_EQ(fake.shellCalls.size(), 5u);
  // Five launches but one lookup of the program folder.
  EXPECT_EQ(fake.programFolderCalls, 1) << "the program's folder is looked up once";
  for (const std::string& entry : fake.log) {
    // rfind at position 0 tests that the entry starts with "ShellExecute".
    EXPECT_TRUE(entry.rfind("ShellExecute", 0) == 0) << entry << ": the tick touched more";
  }
}

// After five ticks the count is 5; with the interval lowered to 3, the next tick's count passes
// it, so the comparison launches and resets to 0 rather than waiting for an exact match.
TEST_F(LauncherTest, LoweringTheIntervalBelowTheCountLaunchesOnTheNextTick) {
  Use(L"x", 10);
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_TRUE(fake.shellCalls.empty());
  state().IntervalMinutes = 3;
  Tick();
  EXPECT_EQ(fake.shellCalls.size(), 1u);
  EXPECT_EQ(state().MinuteCount, 0);
}

}  // namespace
}  // namespace vx
