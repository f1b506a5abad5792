#pragma once

#include <string>

namespace vx {

// A number in decimal, in the character type asked for. Small and allocation-light: the
// standard conversions pull a whole printf into the Windows program.
template <typename Char = wchar_t>
std::basic_string<Char> DecimalText(long value) {
  Char buffer[24];
  Char* end = buffer + 24;
  Char* p = end;
  unsigned long magnitude =
      value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  do {
    *--p = static_cast<Char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = static_cast<Char>('-');
  return std::basic_string<Char>(p, end);
}

}  // namespace vx
