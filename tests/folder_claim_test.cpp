// What a start meets in its settings folder, and what follows.
#include "app/folder_claim.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "form1_fixture.h"

namespace vx {
namespace {

using test::Form1Test;
using ::testing::ElementsAre;

// The other copies of the folder, as a start sees them: each Claim and each ask answered in
// turn, the last answer repeating.
class FakeInstance final : public InstanceService {
 public:
  FakeInstance(std::deque<bool> claims, std::deque<bool> answers)
      : claims_(std::move(claims)), answers_(std::move(answers)) {}

  bool Claim() override { return Next(claims_); }
  bool AskToShow(int waitMs) override {
    ++asks;
    waitedMs += waitMs;
    return Next(answers_);
  }
  void Listen(ShowRequests&) override {}

  int asks = 0;
  int waitedMs = 0;

 private:
  static bool Next(std::deque<bool>& answers) {
    bool answer = answers.empty() ? false : answers.front();
    if (answers.size() > 1) answers.pop_front();
    return answer;
  }
  std::deque<bool> claims_, answers_;
};

struct ClaimCase {
  const char* name;
  std::deque<bool> claims, answers;
  FolderClaim expected;
  int asks;
  std::optional<int> exitCode;  // how the start ends; none when it runs
};

class Claiming : public ::testing::TestWithParam<ClaimCase> {};

TEST_P(Claiming, RunsHandsOverOrSaysTheOtherCopyIsHung) {
  const ClaimCase& c = GetParam();
  test::FakePlatform fake;
  FakeInstance instance(c.claims, c.answers);
  FolderClaim claim = ClaimFolder(instance, fake);
  EXPECT_EQ(claim, c.expected);
  EXPECT_EQ(EndingCode(claim), c.exitCode);
  EXPECT_EQ(instance.asks, c.asks);
  if (c.expected == FolderClaim::NoAnswer) {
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
        ClaimCase{"NoOtherCopy", {true}, {}, FolderClaim::Ours, 0, std::nullopt},
        ClaimCase{"AnotherThatAnswers", {false}, {true}, FolderClaim::HandedOver, 1, 0},
        ClaimCase{
            "AnotherNotListeningYet", {false}, {false, false, true}, FolderClaim::HandedOver, 3, 0},
        ClaimCase{"AnotherThatDiedWhileAsked",
                  {false, false, true},
                  {false},
                  FolderClaim::Ours,
                  2,
                  std::nullopt},
        ClaimCase{"AnotherThatNeverAnswers",
                  {false},
                  {false},
                  FolderClaim::NoAnswer,
                  kHandOverAttempts,
                  1}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(Claiming, AHungCopyIsGivenACoupleOfSecondsNoMore) {
  test::FakePlatform fake;
  FakeInstance instance({false}, {false});
  ClaimFolder(instance, fake);
  EXPECT_GE(instance.waitedMs, 1500);
  EXPECT_LE(instance.waitedMs, 3000);
}

TEST(FolderKeys, SameNameSameKeyAndOneCharacterChangesIt) {
  EXPECT_EQ(FolderKey(L"/home/ann/tools"), FolderKey(L"/home/ann/tools"));
  EXPECT_EQ(FolderKey(L"/home/ann/tools").size(), 16u);
  EXPECT_NE(FolderKey(L"/home/ann/tools"), FolderKey(L"/home/ann/tooLs"));
  EXPECT_NE(FolderKey(L"/home/ann/tools"), FolderKey(L"/home/ann/tools/"));
  // Beyond the first byte of a character too: these differ only above the low byte.
  EXPECT_NE(FolderKey(L"\u0141"), FolderKey(L"\u0241"));
  EXPECT_EQ(FolderKey(L"").find_first_not_of("0123456789abcdef"), std::string::npos);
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
