#pragma once

#include <string>

namespace vx {

// A number in decimal. Small and allocation-light: the standard conversions pull a whole printf
// into the Windows program.
inline std::wstring DecimalText(int value) {
  wchar_t buffer[16];
  wchar_t* end = buffer + 16;
  wchar_t* p = end;
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    *--p = static_cast<wchar_t>(L'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = L'-';
  return std::wstring(p, end);
}

}  // namespace vx
