// The settings window shown: the reveal from the tray, its background and the About box.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "case_name.h"
#include "form1_fixture.h"

namespace vx {
namespace {

using test::FakePlatform;
using test::Form1Test;
using ::testing::ElementsAre;

struct RevealCase {
  bool activatedBefore;
  int mouseMessage;
  bool reveals;
};

class Reveal : public Form1Test, public ::testing::WithParamInterface<RevealCase> {};

TEST_P(Reveal, OnlyALeftButtonDownShowsTheHiddenWindow) {
  Start("x\r\n5\r\n");
  if (GetParam().activatedBefore) {
    form.Activate();
    fake.paints.clear();
  }
  TrayNotify(GetParam().mouseMessage);
  EXPECT_EQ(fake.visible, GetParam().reveals);
  if (GetParam().reveals) {
    EXPECT_THAT(LogOf("S"), ElementsAre("Show", "SetWindowPos(-1,0,0,0,0,3)"));
    EXPECT_EQ(fake.paints.size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Reveal,
    ::testing::Values(RevealCase{false, 513, true}, RevealCase{true, 513, true},
                      RevealCase{false, 512, false}, RevealCase{true, 514, false},
                      RevealCase{false, 515, false}, RevealCase{true, 516, false},
                      RevealCase{true, 517, false}),
    [](const auto& c) {
      return std::string(c.param.activatedBefore ? "InPixels" : "InTwips") + "_Message" +
             std::to_string(c.param.mouseMessage);
    });

// A shown window behind another program comes forward; its fields and label stay as typed.
TEST_F(Form1Test, ClickOnAShownWindowBringsItToTheFrontAndChangesNothingElse) {
  Start("x\r\n1\r\n");
  TrayNotify(513);
  fake.label3 = L"changed";
  fake.log.clear();
  TrayNotify(512);
  TrayNotify(513);
  EXPECT_THAT(fake.log, ElementsAre("ToFront"));
  EXPECT_EQ(fake.label3, L"changed");
}

struct BandCase {
  int band;
  uint32_t color;  // 0x00BBGGRR
};

// Blue 255 over the top hundred bands, then darker to blue 100 at the bottom, green 50 all
// along; every band reaches past the right edge and overlaps the one above.
TEST(Gradient, BandsFromBlueToDarkBlue) {
  std::vector<GradientBand> bands = GradientBands(15360);
  ASSERT_EQ(bands.size(), 256u);
  for (BandCase c : {BandCase{0, 0xFF3200}, BandCase{1, 0xFF3200}, BandCase{100, 0xFF3200},
                     BandCase{101, 0xFE3200}, BandCase{200, 0x9B3200}, BandCase{255, 0x643200}}) {
    SCOPED_TRACE(c.band);
    const GradientBand& b = bands[static_cast<size_t>(c.band)];
    EXPECT_EQ(b.color, c.color);
    EXPECT_EQ(b.x1, 0);
    EXPECT_EQ(b.x2, 15360);
    EXPECT_EQ(b.y1, c.band);
    EXPECT_EQ(b.y2, c.band - 1);
  }
}

struct ClientCase {
  const char* name;
  int width, height;
  int bottomBlue;  // the last row shows the last band that reaches it
};

class BandsInPixels : public ::testing::TestWithParam<ClientCase> {};

// Painted in order, the boxes cover every row from edge to edge, and the last one painted
// over a row gives its colour: bright blue at the top, dark blue at the bottom.
TEST_P(BandsInPixels, CoverTheWindowEdgeToEdgeWithoutAGap) {
  const ClientCase& c = GetParam();
  std::vector<PixelBox> boxes = BandBoxes(GradientBands(1024 * 15), c.width, c.height);
  ASSERT_FALSE(boxes.empty());
  std::vector<uint32_t> rowColour(static_cast<size_t>(c.height), 0xFFFFFFFF);
  for (const PixelBox& b : boxes) {
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.right, c.width) << "clipped at the right edge";
    ASSERT_GE(b.top, 0);
    ASSERT_LE(b.bottom, c.height);
    ASSERT_LT(b.top, b.bottom);
    for (int row = b.top; row < b.bottom; ++row) rowColour[static_cast<size_t>(row)] = b.color;
  }
  for (size_t row = 0; row < rowColour.size(); ++row) {
    EXPECT_NE(rowColour[row], 0xFFFFFFFFu) << "row " << row << " shows the ground";
  }
  EXPECT_EQ(rowColour.front(), 0xFF3200u);
  EXPECT_EQ(rowColour.back(), 0x003200u | static_cast<uint32_t>(c.bottomBlue) << 16);
}

INSTANTIATE_TEST_SUITE_P(Table, BandsInPixels,
                         ::testing::Values(ClientCase{"At96Dpi", 417, 89, 101},
                                           ClientCase{"At120Dpi", 521, 111, 101},
                                           ClientCase{"At144Dpi", 625, 134, 100},
                                           ClientCase{"ARowABand", 417, 255, 100},
                                           ClientCase{"TallerThanTheBands", 40, 600, 100}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(Form1Test, EveryActivatePaintsAgain) {
  Start("x\r\n5\r\n");
  form.Activate();
  form.Activate();
  ASSERT_EQ(fake.paints.size(), 2u);
  EXPECT_EQ(fake.paints[1].front().x2, fake.screenWidthTwips);
}

TEST_F(Form1Test, OkOnAReadOnlyFileIsReported) {
  fake.files["vextorin.cfg"] = {"old\r\n5\r\n", FileKind::Ordinary, false, true};
  form.Load();
  EXPECT_TRUE(fake.boxes.empty()) << "a read-only file is read as usual";
  TrayNotify(513);
  Type(Field::Text2, L"7");
  form.Command1Click();
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_NE(fake.boxes[0].prompt.find(L"Access is denied."), std::wstring::npos);
  EXPECT_EQ(form.launcherState().IntervalMinutes, 7);
  EXPECT_EQ(fake.FileBytes("vextorin.cfg"), "old\r\n5\r\n");
  EXPECT_FALSE(fake.HasFile("vextorin.cfg.4242.tmp"));
}

}  // namespace
}  // namespace vx
