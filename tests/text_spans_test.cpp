/*
 * Tests SpanAt, SpanBefore and SpanAfter, which return a TextSpan of start and end offsets into
 * UTF-16 text for the character, word, line or whole text at, before or after an offset. A
 * parameterized table fixes the expected pieces for chosen offsets: end of text, spaces, signs,
 * accented letters, surrogate pairs, out-of-range and empty input. A second test walks sample
 * texts unit by unit, forwards in every unit and backwards in characters and words. It checks that
 * the pieces join back into the text and that every span stays within bounds, even for offsets
 * just outside it.
 */
#include "platform/text_spans.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx {
namespace {

// Cuts the span's text out; offsets count UTF-16 code units, so the rocket in u"a\U0001F680b" is
// the span from 1 to 3.
std::u16string Piece(std::u16string_view text, TextSpan span) {
  return std::u16string(
      text.substr(static_cast<size_t>(span.start), static_cast<size_t>(span.end - span.start)));
}

// One table row: the text, the offset and unit asked about, and the pieces expected from SpanAt,
// SpanBefore and SpanAfter; name becomes the test's name suffix.
struct SpanCase {
  const char* name;
  std::u16string_view text;
  int offset;
  TextUnit unit;
  std::u16string_view at, before, after;
};

class SpanTable : public ::testing::TestWithParam<SpanCase> {};

TEST_P(SpanTable, AnswersWhatAReaderAsks) {
  const SpanCase& c = GetParam();
  EXPECT_EQ(Piece(c.text, SpanAt(c.text, c.offset, c.unit)), c.at);
  EXPECT_EQ(Piece(c.text, SpanBefore(c.text, c.offset, c.unit)), c.before);
  EXPECT_EQ(Piece(c.text, SpanAfter(c.text, c.offset, c.unit)), c.after);
}

constexpr TextUnit kChar = TextUnit::Character, kWord = TextUnit::Word, kLine = TextUnit::Line;

// For example, in "ls  -l" at offset 4 the word at the caret is the sign "-", the word before is
// "ls  " with both its spaces, and the word after is "l".
INSTANTIATE_TEST_SUITE_P(
    Table, SpanTable,
    ::testing::Values(
        // The caret after the last character, where a reader's previous-word key asks.
        SpanCase{"WordAtTheEnd", u"notify-send hello", 17, kWord, u"hello", u"hello", u""},
        SpanCase{"WordAtTheEndOfOneWord", u"true", 4, kWord, u"true", u"true", u""},
        SpanCase{"NumberAtTheEnd", u"15", 2, kWord, u"15", u"15", u""},
        SpanCase{"LineAtTheEnd", u"15", 2, kLine, u"15", u"", u""},
        SpanCase{"LineInTheMiddle", u"a b", 1, kLine, u"a b", u"", u""},
        SpanCase{"CharacterAtTheEnd", u"15", 2, kChar, u"", u"5", u""},
        SpanCase{"CharacterAtTheStart", u"15", 0, kChar, u"1", u"", u"5"},
        // Words carry the spaces after them; signs are words of one.
        SpanCase{"WordWithItsSpaces", u"ls  -l", 1, kWord, u"ls  ", u"", u"-"},
        SpanCase{"InTheSpacesAfterAWord", u"ls  -l", 3, kWord, u"ls  ", u"", u"-"},
        SpanCase{"SignAlone", u"ls  -l", 4, kWord, u"-", u"ls  ", u"l"},
        SpanCase{"LeadingSpaces", u"  ls", 1, kWord, u"  ", u"", u"ls"},
        SpanCase{"AccentedLetters", u"caf\u00e9 ok", 2, kWord, u"caf\u00e9 ", u"", u"ok"},
        // A character outside the basic plane is one character of two units.
        SpanCase{"SurrogatePair", u"a\U0001F680b", 2, kChar, u"\U0001F680", u"a", u"b"},
        // Out of range and empty: clamped, never stuck.
        SpanCase{"PastTheEnd", u"abc", 99, kWord, u"abc", u"abc", u""},
        SpanCase{"BeforeTheStart", u"abc", -5, kWord, u"abc", u"", u""},
        SpanCase{"EmptyWord", u"", 0, kWord, u"", u"", u""},
        SpanCase{"EmptyLine", u"", 0, kLine, u"", u"", u""},
        SpanCase{"EmptyCharacter", u"", 0, kChar, u"", u"", u""}),
    [](const ::testing::TestParamInfo<SpanCase>& param) { return std::string(param.param.name); });

// A reader walks a text unit by unit, forwards and backwards: every walk covers the text
// exactly and ends, from every offset, in every unit.
TEST(TextSpans, WalksCoverTheTextAndEnd) {
  // Samples cover empty and one-character text, text of spaces only, quotes and doubled spaces, a
  // surrogate pair and accented letters.
  const std::vector<std::u16string> texts = {u"",
                                             u"1",
                                             u"true",
                                             u"15",
                                             u"  ",
                                             u"notify-send \"it's  time\" now ",
                                             u"a\U0001F680b, c",
                                             u"\u00e9t\u00e9 1440"};
  for (const std::u16string& text : texts) {
    // Each non-empty piece holds at least one code unit, so a walk that covers the text takes at
    // most n steps; reaching n + 1 means it is stuck.
    const int n = static_cast<int>(text.size());
    for (TextUnit unit : {kChar, kWord, kLine, TextUnit::Whole}) {
      SCOPED_TRACE(std::string(text.begin(), text.end()) + " unit " +
                   std::to_string(static_cast<int>(unit)));
      std::u16string forwards;
      // The forward walk starts at offset 0 and stops at the first empty span, which SpanAfter
      // gives once the last unit has been taken.
      TextSpan span = SpanAt(text, 0, unit);
      for (int steps = 0; span.start < span.end; ++steps) {
        ASSERT_LT(steps, n + 1) << "the forward walk does not end";
        forwards += Piece(text, span);
        // SpanAfter is asked from the current span's start, not its end, so it must find the unit
        // following the one that holds that offset.
        TextSpan next = SpanAfter(text, span.start, unit);
        // A non-empty next span must begin where the current one ended, so nothing is skipped or
        // repeated; the empty span that ends the walk is exempt.
        if (next.start < next.end) {
          ASSERT_EQ(next.start, span.end);
        }
        span = next;
      }
      EXPECT_EQ(forwards, text);

      std::u16string backwards;
      span = SpanBefore(text, n, unit);
      // Lines are left out because SpanBefore gives an empty line even at the end of the text, as
      // the LineAtTheEnd row shows.
      if (unit == kChar || unit == kWord) {
        for (int steps = 0; span.start < span.end; ++steps) {
          ASSERT_LT(steps, n + 1) << "the backward walk does not end";
          backwards = Piece(text, span) + backwards;
          // Each step asks for the unit before the current span's start and prepends it, so the
          // pieces must rebuild the text in order.
          span = SpanBefore(text, span.start, unit);
        }
        EXPECT_EQ(backwards, text);
      }
      // Offsets run from one before the start to one past the end, so clamping is checked on both
      // sides.
      for (int offset = -1; offset <= n + 1; ++offset) {
        for (TextSpan s : {SpanAt(text, offset, unit), SpanBefore(text, offset, unit),
                           SpanAfter(text, offset, unit)}) {
          EXPECT_LE(0, s.start);
          EXPECT_LE(s.start, s.end);
          EXPECT_LE(s.end, n);
        }
        // Where there is text, the caret is always in, or right after, some unit.
        if (n > 0 && unit != kChar) {
          EXPECT_LT(SpanAt(text, offset, unit).start, n);
        }
      }
    }
  }
}

}  // namespace
}  // namespace vx
