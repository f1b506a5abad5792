#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

// Leading and trailing spaces: the space character only, never tabs or other blanks.
std::wstring TrimSpaces(std::wstring_view text);

// Accepts " [+-]digits[.digits][(e|E|d|D)[+-]digits] " whose exact decimal value lies in
// 1..1440. '.' is the only decimal separator whatever the locale.
bool IsIntervalText(std::wstring_view text);

// Rounds an accepted text to the nearest minute, halves to the even neighbour;
// nullopt when IsIntervalText rejects it.
std::optional<int16_t> ConvertIntervalText(std::wstring_view text);

}  // namespace vx
