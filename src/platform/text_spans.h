#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vx {

// How assistive technology asks a one-line field for a piece of its text. A field holds one
// line, so a sentence, a paragraph and a line are all of it.
enum class TextUnit { Character, Word, Line, Whole };

// Offsets in UTF-16 units, end excluded.
struct TextSpan {
  int start = 0, end = 0;
  bool operator==(const TextSpan&) const = default;
};

namespace text_spans_detail {

inline char16_t UnitAt(std::u16string_view text, int i) {
  return text[static_cast<std::size_t>(i)];
}

// Letters and digits of any script join into words; marks and joiners stay with theirs.
inline bool IsWordUnit(char16_t c) {
  if (c >= u'0' && c <= u'9') return true;
  if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_') return true;
  return c >= 0x00C0 && c != 0x00D7 && c != 0x00F7 && !(c >= 0x2000 && c <= 0x206F) &&
         c != 0x3000 && c != 0xFEFF;
}

inline bool IsSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == 0x00A0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200A);
}

// The word the unit at `at` belongs to, with the spaces after it: a run of letters and digits,
// or one other sign, or the spaces at the very start.
inline TextSpan WordAround(std::u16string_view text, int at) {
  const int n = static_cast<int>(text.size());
  auto kind = [&](int i) {
    return IsSpace(text_spans_detail::UnitAt(text, i))      ? 0
           : IsWordUnit(text_spans_detail::UnitAt(text, i)) ? 1
                                                            : 2;
  };
  int start = at;
  // Spaces belong to the word before them.
  while (start > 0 && kind(start) == 0) --start;
  if (kind(start) == 1) {
    while (start > 0 && kind(start - 1) == 1) --start;
  }
  int end = start + 1;
  if (kind(start) == 1) {
    while (end < n && kind(end) == 1) ++end;
  } else if (kind(start) == 0) {
    // Spaces at the start of the text are a word of their own.
    while (end < n && kind(end) == 0) ++end;
    return {start, end};
  }
  while (end < n && kind(end) == 0) ++end;
  return {start, end};
}

}  // namespace text_spans_detail

// The unit of `text` that `offset` lies in. An offset at the end, where the caret rests after
// the last character, means the last unit; any other offset out of range is clamped. An empty
// text has only the empty span at 0.
inline TextSpan SpanAt(std::u16string_view text, int offset, TextUnit unit) {
  const int n = static_cast<int>(text.size());
  if (n == 0) return {};
  offset = std::clamp(offset, 0, n);
  switch (unit) {
    case TextUnit::Character: {
      if (offset == n) return {n, n};
      // A character outside the basic plane is two units and one character.
      if (text_spans_detail::UnitAt(text, offset) >= 0xDC00 &&
          text_spans_detail::UnitAt(text, offset) <= 0xDFFF && offset > 0 &&
          text_spans_detail::UnitAt(text, offset - 1) >= 0xD800 &&
          text_spans_detail::UnitAt(text, offset - 1) <= 0xDBFF)
        --offset;
      int end = offset + 1;
      if (text_spans_detail::UnitAt(text, offset) >= 0xD800 &&
          text_spans_detail::UnitAt(text, offset) <= 0xDBFF && end < n &&
          text_spans_detail::UnitAt(text, end) >= 0xDC00 &&
          text_spans_detail::UnitAt(text, end) <= 0xDFFF)
        ++end;
      return {offset, end};
    }
    case TextUnit::Word:
      return text_spans_detail::WordAround(text, offset == n ? n - 1 : offset);
    case TextUnit::Line:
    case TextUnit::Whole:
      return {0, n};
  }
  return {};
}

// The unit that ends where the one at `offset` starts; empty (at 0) when there is none.
inline TextSpan SpanBefore(std::u16string_view text, int offset, TextUnit unit) {
  const int n = static_cast<int>(text.size());
  offset = std::clamp(offset, 0, n);
  // At the end the character before is the last; a word or line there is the one it ends.
  TextSpan at =
      unit == TextUnit::Character && offset == n ? TextSpan{n, n} : SpanAt(text, offset, unit);
  if (unit == TextUnit::Word && offset == n && at.end == n && at.start < n) {
    // The caret after the last word: the word before it is that last word.
    return at;
  }
  if (at.start == 0) return {};
  return SpanAt(text, at.start - 1, unit);
}

// The unit that starts where the one at `offset` ends; empty (at the end) when there is none.
inline TextSpan SpanAfter(std::u16string_view text, int offset, TextUnit unit) {
  const int n = static_cast<int>(text.size());
  offset = std::clamp(offset, 0, n);
  if (offset == n) return {n, n};
  TextSpan at = SpanAt(text, offset, unit);
  if (at.end >= n) return {n, n};
  return SpanAt(text, at.end, unit);
}

}  // namespace vx
