// The interval rule against a reference written another way: a regular expression for the
// syntax, strtod for the value, the C library's round-to-nearest-even for the minutes.
// A double cannot settle texts within a hair of 1, 1440 or a half minute; those are left to
// the table tests, which check the exact decimal value.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

#include "settings/interval.h"

namespace {

struct Reference {
  bool valid = false;
  int16_t minutes = 0;
  bool undecided = false;
};

bool NearBoundary(double value) {
  const double margin = 1e-9 * std::fmax(1.0, std::fabs(value));
  double half = std::floor(value) + 0.5;
  return std::fabs(value - 1.0) < margin || std::fabs(value - 1440.0) < margin ||
         std::fabs(value - half) < margin;
}

Reference Expected(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) {
    if (c <= 0 || c >= 128) return {};
    narrow += static_cast<char>(c);
  }
  static const std::regex syntax(R"(^ *[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eEdD][+-]?[0-9]+)? *$)");
  if (!std::regex_match(narrow, syntax)) return {};
  for (char& c : narrow) {
    if (c == 'd' || c == 'D') c = 'e';
  }
  double value = std::strtod(narrow.c_str(), nullptr);
  if (NearBoundary(value)) return {false, 0, true};
  if (!(value >= 1.0 && value <= 1440.0)) return {};
  std::fesetround(FE_TONEAREST);
  return {true, static_cast<int16_t>(std::nearbyint(value))};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Two bytes a character, so non-ASCII and wide characters are reached too.
  std::wstring text;
  for (size_t i = 0; i + 1 < size; i += 2) {
    text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
  }
  Reference expected = Expected(text);
  auto minutes = vx::ConvertIntervalText(text);
  if (minutes.has_value() != vx::IsIntervalText(text)) std::abort();
  if (minutes && (*minutes < 1 || *minutes > 1440)) std::abort();
  if (expected.undecided) return 0;
  if (vx::IsIntervalText(text) != expected.valid) std::abort();
  if (minutes.has_value() != expected.valid) std::abort();
  if (minutes && *minutes != expected.minutes) std::abort();
  return 0;
}
