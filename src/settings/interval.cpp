#include "settings/interval.h"

#include <cmath>
#include <cstdlib>

namespace vx {
namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The number without its surrounding spaces, rewritten for strtod (exponent letter 'e'),
// or nullopt when the text is not a number of the accepted syntax.
std::optional<std::string> NumberForStrtod(std::wstring_view text) {
  std::wstring_view t = text;
  while (!t.empty() && t.front() == L' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == L' ') t.remove_suffix(1);
  std::string out;
  size_t i = 0;
  if (i < t.size() && (t[i] == L'+' || t[i] == L'-')) out += static_cast<char>(t[i++]);
  size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) out += static_cast<char>(t[i++]), ++digits;
  if (i < t.size() && t[i] == L'.') {
    out += static_cast<char>(t[i++]);
    while (i < t.size() && IsDigit(t[i])) out += static_cast<char>(t[i++]), ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < t.size() && (t[i] == L'e' || t[i] == L'E' || t[i] == L'd' || t[i] == L'D')) {
    out += 'e';
    ++i;
    if (i < t.size() && (t[i] == L'+' || t[i] == L'-')) out += static_cast<char>(t[i++]);
    size_t expDigits = 0;
    while (i < t.size() && IsDigit(t[i])) out += static_cast<char>(t[i++]), ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  return out;
}

std::optional<double> IntervalValue(std::wstring_view text) {
  auto number = NumberForStrtod(text);
  if (!number) return std::nullopt;
  // strtod saturates huge exponents to infinity and tiny ones to zero: both fall outside.
  double value = std::strtod(number->c_str(), nullptr);
  if (!(value >= 1.0 && value <= 1440.0)) return std::nullopt;
  return value;
}

}  // namespace

std::wstring TrimSpaces(std::wstring_view text) {
  size_t first = text.find_first_not_of(L' ');
  if (first == std::wstring_view::npos) return {};
  size_t last = text.find_last_not_of(L' ');
  return std::wstring(text.substr(first, last - first + 1));
}

bool IsIntervalText(std::wstring_view text) { return IntervalValue(text).has_value(); }

std::optional<int16_t> ConvertIntervalText(std::wstring_view text) {
  auto value = IntervalValue(text);
  if (!value) return std::nullopt;
  double whole = std::floor(*value);
  double fraction = *value - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return static_cast<int16_t>(whole);
}

}  // namespace vx
