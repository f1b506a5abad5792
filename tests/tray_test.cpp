/*
 * Tests the tray icon record that Module1 builds and passes to the platform, with FakePlatform
 * keeping each tray call as a code paired with the record's bytes. The byte test reads
 * little-endian fields at fixed offsets and a 128-byte tip field from byte 24, padded with spaces
 * after its NUL. Other tests cover the menu's interval wording, cutting long tips, reading a tip
 * back with TipOf, and removing the icon.
 */
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "tray/module1.h"

namespace vx {
namespace {

using test::FakePlatform;

// Reads four bytes as a little-endian 32-bit value, lowest byte first; bytes 98 00 00 00 give 152.
uint32_t U32(const TrayRecord& r, size_t offset) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(r[offset + i]) << (8 * i);
  return value;
}

std::string Tip(const TrayRecord& r) { return std::string(r.begin() + 24, r.end()); }

struct TipCase {
  int16_t interval;
  std::string text;
};

class TrayRecordBytes : public ::testing::TestWithParam<TipCase> {};

TEST_P(TrayRecordBytes, LayoutAndTip) {
  FakePlatform fake;
  Module1 tray(fake, fake);
  EXPECT_TRUE(tray.AddTrayIcon(0xABCD1234, 0x00C0FFEE, TrayTip(GetParam().interval)));
  const TrayRecord& r = tray.TrayIconData();
  // The record begins with its own size, 152, which is 24 header bytes plus the 128-byte tip
  // field.
  EXPECT_EQ(U32(r, 0), 152u);
  EXPECT_EQ(U32(r, 4), 0xABCD1234u);
  EXPECT_EQ(U32(r, 8), 1u);
  EXPECT_EQ(U32(r, 12), 7u);
  EXPECT_EQ(U32(r, 16), 512u);
  EXPECT_EQ(U32(r, 20), 0x00C0FFEEu);
  // The expected tip is the text, a NUL, then spaces up to the field's 128 bytes.
  std::string expected = GetParam().text + '\0';
  expected.resize(128, ' ');
  EXPECT_EQ(Tip(r), expected);
  // Delete first, then add, with the same bytes.
  ASSERT_EQ(fake.trayCalls.size(), 2u);
  EXPECT_EQ(fake.trayCalls[0].first, 2u);
  EXPECT_EQ(fake.trayCalls[1].first, 0u);
  EXPECT_EQ(fake.trayCalls[1].second, r);
}

INSTANTIATE_TEST_SUITE_P(Table, TrayRecordBytes,
                         ::testing::Values(TipCase{1, "Vextorin (Interval: 1 minute)"},
                                           TipCase{15, "Vextorin (Interval: 15 minutes)"},
                                           TipCase{1440, "Vextorin (Interval: 1440 minutes)"}),
                         [](const auto& c) {
                           return "Interval" + std::to_string(c.param.interval);
                         });

TEST(TrayMenu, IntervalLineSaysMinuteOnlyForOne) {
  EXPECT_EQ(IntervalLine(1), L"Every minute");
  EXPECT_EQ(IntervalLine(2), L"Every 2 minutes");
  EXPECT_EQ(IntervalLine(15), L"Every 15 minutes");
  EXPECT_EQ(IntervalLine(1440), L"Every 1440 minutes");
}

TEST(TrayRecord, LongTipIsCutAndStillTerminated) {
  FakePlatform fake;
  Module1 tray(fake, fake);
  // 127 characters fit exactly before the NUL; 128 and 300 must be cut to the same 127.
  for (size_t length : {127u, 128u, 300u}) {
    SCOPED_TRACE(length);
    tray.AddTrayIcon(1, 2, std::wstring(length, L'a'));
    std::string tip = Tip(tray.TrayIconData());
    EXPECT_EQ(tip.substr(0, 127), std::string(127, 'a'));
    EXPECT_EQ(tip[127], '\0');
  }
}

TEST(TrayRecord, TipOfReadsUpToTheNulOrTheFieldsEnd) {
  TrayRecord record{};
  std::string tip = "Vextorin (Interval: 5 minutes)";
  std::copy(tip.begin(), tip.end(), record.begin() + 24);
  // The record starts all zero and filling begins one byte past the tip, so the byte at 24 plus
  // the tip's size stays the terminating NUL.
  std::fill(record.begin() + 24 + static_cast<ptrdiff_t>(tip.size()) + 1, record.end(), ' ');
  EXPECT_EQ(TipOf(record), tip);
  std::fill(record.begin() + 24, record.end(), 'x');  // no NUL: the field's 128 bytes
  EXPECT_EQ(TipOf(record), std::string(128, 'x'));
}

TEST(TrayRecord, RemoveDeletesWithTheRecordAsLeft) {
  FakePlatform fake;
  Module1 tray(fake, fake);
  tray.AddTrayIcon(7, 8, L"tip");
  tray.RemoveTrayIcon();
  // One add makes a delete and an add call, so removal is the third call, a delete that carries
  // the bytes the record still holds.
  ASSERT_EQ(fake.trayCalls.size(), 3u);
  EXPECT_EQ(fake.trayCalls[2].first, 2u);
  EXPECT_EQ(fake.trayCalls[2].second, tray.TrayIconData());
}

}  // namespace
}  // namespace vx
