/*
 * Checks and converts the interval text by first parsing it into an exact decimal, digits with a
 * power of ten, and only then testing the range and rounding, so huge exponents or long fractions
 * never overflow. IsIntervalText is simply whether ConvertIntervalText gives a value.
 */
#include "settings/interval.h"

#include <cstdint>

namespace vx {
namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The exact decimal value of the text, kept as digits with a power of ten, so that no
// conversion can overflow or round: value = digits x 10^exponent.
struct Decimal {
  bool negative = false;
  std::string digits;  // no leading zeros; empty for zero
  int64_t exponent = 0;
};

std::optional<Decimal> Parse(std::wstring_view text) {
  std::wstring_view t = text;
  while (!t.empty() && t.front() == L' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == L' ') t.remove_suffix(1);
  Decimal d;
  size_t i = 0, mantissaDigits = 0;
  if (i < t.size() && (t[i] == L'+' || t[i] == L'-')) d.negative = t[i++] == L'-';
  auto takeDigit = [&](wchar_t c) {
    ++mantissaDigits;
    // Leading zeros are counted but not stored, so "0.050" keeps digits "50" with exponent -3, and
    // "000" parses with empty digits.
    if (c != L'0' || !d.digits.empty()) d.digits += static_cast<char>(c);
  };
  while (i < t.size() && IsDigit(t[i])) takeDigit(t[i++]);
  if (i < t.size() && t[i] == L'.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) {
      takeDigit(t[i++]);
      --d.exponent;
    }
  }
  if (mantissaDigits == 0) return std::nullopt;
  // 'd' and 'D' mark an exponent just as 'e' and 'E' do.
  if (i < t.size() && (t[i] == L'e' || t[i] == L'E' || t[i] == L'd' || t[i] == L'D')) {
    ++i;
    bool negativeExponent = false;
    if (i < t.size() && (t[i] == L'+' || t[i] == L'-')) negativeExponent = t[i++] == L'-';
    int64_t exponent = 0;
    size_t exponentDigits = 0;
    for (; i < t.size() && IsDigit(t[i]); ++i, ++exponentDigits) {
      // Saturates far beyond any text's length, where the answer no longer changes.
      if (exponent < 1'000'000'000'000) exponent = exponent * 10 + (t[i] - L'0');
    }
    if (exponentDigits == 0) return std::nullopt;
    d.exponent += negativeExponent ? -exponent : exponent;
  }
  // Inner spaces, a second point or any other trailing character reject the whole text.
  if (i != t.size()) return std::nullopt;
  return d;
}

}  // namespace

std::optional<int16_t> ConvertIntervalText(std::wstring_view text) {
  auto d = Parse(text);
  if (!d || d->digits.empty() || d->negative) return std::nullopt;
  // Digits before the decimal point: outside 1..4 the value is below 1 or above 9999.
  int64_t wholeDigits = static_cast<int64_t>(d->digits.size()) + d->exponent;
  if (wholeDigits < 1 || wholeDigits > 4) return std::nullopt;
  int whole = 0;
  for (int64_t k = 0; k < wholeDigits; ++k) {
    size_t at = static_cast<size_t>(k);
    whole = whole * 10 + (at < d->digits.size() ? d->digits[at] - '0' : 0);
  }
  std::string_view fraction;
  if (static_cast<size_t>(wholeDigits) < d->digits.size()) {
    fraction = std::string_view(d->digits).substr(static_cast<size_t>(wholeDigits));
  }
  bool fractionZero = fraction.find_first_not_of('0') == std::string_view::npos;
  // 1440.5 is rejected here, so the rounding below can never step past 1440, while 1439.5 still
  // rounds up to exactly 1440.
  if (whole > 1440 || (whole == 1440 && !fractionZero)) return std::nullopt;
  if (!fraction.empty()) {
    bool pastHalf =
        fraction[0] > '5' ||
        (fraction[0] == '5' && fraction.find_first_not_of('0', 1) != std::string_view::npos);
    bool half = fraction[0] == '5' && !pastHalf;
    // Halves go to the even neighbour: 2.5 becomes 2, 3.5 becomes 4, and "1.50" counts as a half
    // because only zeros follow its 5.
    if (pastHalf || (half && whole % 2 == 1)) ++whole;
  }
  return static_cast<int16_t>(whole);
}

std::wstring TrimSpaces(std::wstring_view text) {
  size_t first = text.find_first_not_of(L' ');
  if (first == std::wstring_view::npos) return {};
  size_t last = text.find_last_not_of(L' ');
  return std::wstring(text.substr(first, last - first + 1));
}

bool IsIntervalText(std::wstring_view text) { return ConvertIntervalText(text).has_value(); }

}  // namespace vx
