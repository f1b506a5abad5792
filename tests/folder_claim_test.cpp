// What a start meets in its settings folder, and what follows.
#include "app/folder_claim.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>

#include "form1_fixture.h"

namespace vx {
namespace {

using test::Form1Test;
using ::testing::ElementsAre;

// The hand-over's own clock, moved only by the fake's asks.
InstanceService::Clock::time_point fakeNow;
InstanceService::Clock::time_point FakeNow() { return fakeNow; }

// The other copies of the folder, as a start sees them: each Claim and each ask answered in
// turn, the last answer repeating. An ask that is not answered takes `pause` (nobody listens,
// or the holder went away), or, with none, all the time left (a holder that never answers).
class FakeInstance final : public InstanceService {
 public:
  FakeInstance(std::deque<bool> claims, std::deque<bool> answers,
               std::optional<std::chrono::milliseconds> pause = std::nullopt)
      : claims_(std::move(claims)), answers_(std::move(answers)), pause_(pause) {}

  bool Claim() override { return Next(claims_); }
  bool AskToShow(Clock::time_point deadline) override {
    ++asks;
    EXPECT_LT(fakeNow, deadline) << "asked with no time left";
    bool answer = Next(answers_);
    if (!answer) fakeNow = pause_ ? std::min(deadline, fakeNow + *pause_) : deadline;
    return answer;
  }
  void Listen(ShowRequests&) override {}

  int asks = 0;

 private:
  static bool Next(std::deque<bool>& answers) {
    bool answer = answers.empty() ? false : answers.front();
    if (answers.size() > 1) answers.pop_front();
    return answer;
  }
  std::deque<bool> claims_, answers_;
  std::optional<std::chrono::milliseconds> pause_;
};

using std::chrono::milliseconds;

struct ClaimCase {
  const char* name;
  std::deque<bool> claims, answers;
  std::optional<milliseconds> pause;
  FolderClaim expected;
  int asks;
  std::optional<int> exitCode;  // how the start ends; none when it runs
};

class Claiming : public ::testing::TestWithParam<ClaimCase> {};

TEST_P(Claiming, RunsHandsOverOrSaysTheOtherCopyIsHung) {
  const ClaimCase& c = GetParam();
  test::FakePlatform fake;
  FakeInstance instance(c.claims, c.answers, c.pause);
  const auto start = fakeNow;
  FolderClaim claim = ClaimFolder(instance, fake, &FakeNow);
  EXPECT_EQ(claim, c.expected);
  EXPECT_EQ(EndingCode(claim), c.exitCode);
  EXPECT_EQ(instance.asks, c.asks);
  // However the asks went, the start is over by the one deadline.
  EXPECT_LE(fakeNow - start, kHandOverTime);
  if (c.expected == FolderClaim::NoAnswer) {
    EXPECT_EQ(fakeNow - start, kHandOverTime);
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].prompt,
              L"Vextorin is already running in this folder but does not answer.");
    EXPECT_EQ(fake.boxes[0].style, kBoxWarning);
    EXPECT_EQ(fake.boxes[0].title, L"Vextorin");
  } else {
    EXPECT_TRUE(fake.boxes.empty());
  }
  // Nothing of the window or the disk is touched by a start that does not run.
  EXPECT_TRUE(fake.writes.empty());
  EXPECT_FALSE(fake.visible);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Claiming,
    ::testing::Values(
        ClaimCase{"NoOtherCopy", {true}, {}, {}, FolderClaim::Ours, 0, std::nullopt},
        ClaimCase{"AnotherThatAnswers", {false}, {true}, {}, FolderClaim::HandedOver, 1, 0},
        ClaimCase{"AnotherNotListeningYet",
                  {false},
                  {false, false, true},
                  milliseconds(50),
                  FolderClaim::HandedOver,
                  3,
                  0},
        ClaimCase{"AnotherThatDiedWhileAsked",
                  {false, false, true},
                  {false},
                  milliseconds(50),
                  FolderClaim::Ours,
                  2,
                  std::nullopt},
        // Asked again and again while the time lasts, then told, and never later than it.
        ClaimCase{"AnotherNeverListening",
                  {false},
                  {false},
                  milliseconds(300),
                  FolderClaim::NoAnswer,
                  7,
                  1},
        ClaimCase{"AnotherThatNeverAnswers", {false}, {false}, {}, FolderClaim::NoAnswer, 1, 1},
        // The holder ended as the time ran out: its folder is this start's.
        ClaimCase{"AnotherThatEndedAtTheDeadline",
                  {false, true},
                  {false},
                  {},
                  FolderClaim::Ours,
                  1,
                  std::nullopt}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(FolderKeys, TellVolumeAndFileApart) {
  EXPECT_EQ(FolderKey(8, 1234), FolderKey(8, 1234));
  EXPECT_EQ(FolderKey(0x10, 0xabc), "0000000000000010-0000000000000abc");
  EXPECT_NE(FolderKey(8, 1234), FolderKey(9, 1234));
  EXPECT_NE(FolderKey(8, 1234), FolderKey(8, 1235));
  EXPECT_NE(FolderKey(1, 2), FolderKey(2, 1));
  EXPECT_EQ(FolderKey(~0ull, ~0ull), "ffffffffffffffff-ffffffffffffffff");
}

// The running copy's side: a request shows the window as a click does.
TEST_F(Form1Test, ShowRequestRevealsTheHiddenWindowOnTop) {
  Start("x\r\n1\r\n");
  fake.label3 = L"minutes";
  form.ShowRequested();
  EXPECT_TRUE(fake.visible);
  EXPECT_EQ(fake.label3, L"minute");
  EXPECT_THAT(fake.log, ElementsAre("Show", "Paint", "SetWindowPos(-1,0,0,0,0,3)"));
}

TEST_F(Form1Test, ShowRequestBringsAShownWindowForwardAndKeepsWhatIsTyped) {
  Start("x\r\n5\r\n");
  TrayNotify(kWmLButtonDown);
  Type(Field::Text2, L"1");
  fake.log.clear();
  form.ShowRequested();
  EXPECT_THAT(fake.log, ElementsAre("ToFront"));
  EXPECT_EQ(fake.texts[Field::Text2], L"1");
  EXPECT_EQ(fake.label3, L"minute");
}

TEST_F(Form1Test, ShowRequestDuringStartUpWaitsForItsEnd) {
  fake.files["vextorin.cfg"].bytes = "x\r\n5\r\n";
  fake.onSplash = [&] {
    form.ShowRequested();
    EXPECT_FALSE(fake.visible) << "shown over the splash, before the settings were read";
  };
  form.Load();
  EXPECT_TRUE(fake.visible);
  // Shown last: after the icon and the start-up run.
  auto show = std::find(fake.log.begin(), fake.log.end(), "Show");
  auto launch = std::find(fake.log.begin(), fake.log.end(), "ShellExecute(x)");
  ASSERT_NE(launch, fake.log.end());
  EXPECT_GT(show, launch);
  EXPECT_EQ(fake.texts[Field::Text1], L"x");
}

TEST_F(Form1Test, ShowRequestAfterUnloadDoesNothing) {
  Start("x\r\n5\r\n");
  form.Unload();
  fake.log.clear();
  form.ShowRequested();
  EXPECT_FALSE(fake.visible);
  EXPECT_TRUE(fake.log.empty());
}

}  // namespace
}  // namespace vx
