#pragma once

#include <cstdint>
#include <string_view>

namespace vx {

// The interval every part of the program starts from, and falls back to.
inline constexpr int16_t kDefaultIntervalMinutes = 15;
inline constexpr wchar_t kDefaultIntervalText[] = L"15";

// The unit after a number of minutes: "minute" for one, "minutes" for any other.
inline constexpr std::wstring_view MinuteWord(long minutes) {
  return minutes == 1 ? L"minute" : L"minutes";
}
// The longer of the two, for sizing what may show either.
inline constexpr std::wstring_view kLongerMinuteWord = MinuteWord(2);

}  // namespace vx
