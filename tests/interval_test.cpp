/*
 * Checks the interval rule against a table: IsIntervalText and ConvertIntervalText must agree on
 * which texts are valid, and each valid text must convert to the given minute count. The range 1
 * to 1440 applies to the exact decimal value before rounding, and only the space character counts
 * as blank. TrimSpaces is checked separately to strip that character alone.
 */
#include "settings/interval.h"

#include <gtest/gtest.h>

#include "case_name.h"

namespace vx {
namespace {

// value is only compared when valid is true.
struct IntervalCase {
  const wchar_t* text;
  bool valid;
  int16_t value;
};

class IntervalRule : public ::testing::TestWithParam<IntervalCase> {};

// An invalid text must give an empty optional, so no stray value leaks out of the conversion.
TEST_P(IntervalRule, AcceptsAndConverts) {
  const IntervalCase& c = GetParam();
  EXPECT_EQ(IsIntervalText(c.text), c.valid);
  auto converted = ConvertIntervalText(c.text);
  ASSERT_EQ(converted.has_value(), c.valid);
  if (c.valid) {
    EXPECT_EQ(*converted, c.value);
  }
}

// The range is checked before rounding: "0.9", "0.5" and "1440.5" are refused even though they
// would round into range, while "1439.5" is accepted and rounds to the even 1440. e, E, d and D
// all mark an exponent. Huge exponents are refused rather than overflowing. Long digit strings are
// judged on their exact value, so "2.5000…1" is just above a half and rounds up to 3. "-0" is
// refused.
INSTANTIATE_TEST_SUITE_P(Table, IntervalRule,
                         ::testing::Values(
                             // Plain decimal range and its edges.
                             IntervalCase{L"1", true, 1}, IntervalCase{L"15", true, 15},
                             IntervalCase{L"1440", true, 1440}, IntervalCase{L"0", false, 0},
                             IntervalCase{L"1441", false, 0}, IntervalCase{L"-5", false, 0},
                             IntervalCase{L"0.9", false, 0}, IntervalCase{L"1440.5", false, 0},
                             IntervalCase{L"1440.0", true, 1440}, IntervalCase{L"0001", true, 1},
                             // Halves go to the even neighbour, other fractions to the nearest.
                             IntervalCase{L"2.5", true, 2}, IntervalCase{L"3.5", true, 4},
                             IntervalCase{L"1.5", true, 2}, IntervalCase{L"2.51", true, 3},
                             IntervalCase{L"1439.5", true, 1440}, IntervalCase{L"7.49", true, 7},
                             // Spaces (the space character only), signs, points and exponents.
                             IntervalCase{L"  7 ", true, 7}, IntervalCase{L"+30", true, 30},
                             IntervalCase{L"5.", true, 5}, IntervalCase{L".5e1", true, 5},
                             IntervalCase{L"1e3", true, 1000}, IntervalCase{L"1E+3", true, 1000},
                             IntervalCase{L"1d2", true, 100}, IntervalCase{L"144D1", true, 1440},
                             IntervalCase{L"14400e-1", true, 1440}, IntervalCase{L"1e4", false, 0},
                             IntervalCase{L"\t15", false, 0}, IntervalCase{L"15\u00a0", false, 0},
                             IntervalCase{L"1 5", false, 0}, IntervalCase{L"- 5", false, 0},
                             // Not numbers here, whatever a locale would say.
                             IntervalCase{L"", false, 0}, IntervalCase{L"   ", false, 0},
                             IntervalCase{L"abc", false, 0}, IntervalCase{L"1,440", false, 0},
                             IntervalCase{L"2,5", false, 0}, IntervalCase{L"&H10", false, 0},
                             IntervalCase{L"0x10", false, 0}, IntervalCase{L"$15", false, 0},
                             IntervalCase{L".", false, 0}, IntervalCase{L"1e", false, 0},
                             IntervalCase{L"e5", false, 0}, IntervalCase{L"1e+", false, 0},
                             IntervalCase{L"1e999999999999", false, 0},
                             IntervalCase{L"1e-999999999", false, 0},
                             IntervalCase{L"inf", false, 0}, IntervalCase{L"nan", false, 0},
                             IntervalCase{L"15abc", false, 0}, IntervalCase{L"++5", false, 0},
                             // The exact decimal value decides, however many digits it takes.
                             IntervalCase{L"2.5000000000000000000001", true, 3},
                             IntervalCase{L"3.4999999999999999999999", true, 3},
                             IntervalCase{L"1440.0000000000000000001", false, 0},
                             IntervalCase{L"0.99999999999999999999999", false, 0},
                             IntervalCase{L"0.0000000000000000000001e22", true, 1},
                             IntervalCase{L"00000000000000000000000000007", true, 7},
                             IntervalCase{L"14400000000000000000000000e-22", true, 1440},
                             IntervalCase{L"-0", false, 0}, IntervalCase{L"0.5", false, 0}),
                         [](const auto& c) { return test::CaseName(c.param.text); });

// Tabs and inner spaces stay, and a text of spaces only becomes empty.
TEST(TrimSpaces, RemovesOnlyTheSpaceCharacter) {
  EXPECT_EQ(TrimSpaces(L"  calc.exe  "), L"calc.exe");
  EXPECT_EQ(TrimSpaces(L"\tcalc.exe\t"), L"\tcalc.exe\t");
  EXPECT_EQ(TrimSpaces(L"   "), L"");
  EXPECT_EQ(TrimSpaces(L" a b "), L"a b");
}

}  // namespace
}  // namespace vx
