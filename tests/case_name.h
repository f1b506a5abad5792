#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace vx::test {

// A readable test-case name from a case's text: letters and digits as they are, the rest
// spelt out, so ctest lists and filters cases by what they hold.
inline std::string CaseName(std::wstring_view text) {
  static const char* const kHex = "0123456789ABCDEF";
  if (text.empty()) return "Empty";
  std::string name;
  for (wchar_t c : text) {
    if (c < 128 && std::isalnum(static_cast<int>(c))) {
      name += static_cast<char>(c);
      continue;
    }
    switch (c) {
      case L' ':
        name += "_";
        break;
      case L'.':
        name += "Dot";
        break;
      case L'+':
        name += "Plus";
        break;
      case L'-':
        name += "Minus";
        break;
      case L',':
        name += "Comma";
        break;
      case L'\t':
        name += "Tab";
        break;
      case L'&':
        name += "Amp";
        break;
      case L'$':
        name += "Dollar";
        break;
      default:
        name += "U";
        for (int shift = 12; shift >= 0; shift -= 4) name += kHex[(c >> shift) & 0xF];
    }
  }
  return name;
}

}  // namespace vx::test
