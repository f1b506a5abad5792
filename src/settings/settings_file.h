#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/minutes.h"
#include "platform/services.h"

namespace vx {

inline constexpr std::string_view kSettingsFile = "vextorin.cfg";
// The first backup; later ones are numbered (vextorin.cfg.bak1, ...), so none replaces another.
inline constexpr std::string_view kSettingsBackup = "vextorin.cfg.bak";
inline constexpr int kMaxBackups = 1000;
// Longer lines, and NUL bytes in the two lines, make a file unreadable.
inline constexpr size_t kMaxLineLength = 32767;
// Two of the longest lines at four bytes a character, with their endings: a file is never read
// further, whatever its size.
inline constexpr size_t kSettingsReadLimit = 2 * (4 * kMaxLineLength + 2);

// The values shown by the two fields of the settings window, written as two CR LF lines.
IoResult SaveSettings(FileService& files, AnsiCodec& ansi, std::wstring_view text1,
                      std::wstring_view text2);

struct LoadedSettings {
  std::wstring commandLine;  // line 1 as read, spaces kept
  std::wstring text1;
  std::wstring text2;
  int16_t intervalMinutes = kDefaultIntervalMinutes;
  // Set, with the system's reason, when the program runs on the defaults without having
  // written them: the file could not be written, or it was left alone because its bytes
  // could not be kept.
  std::optional<std::wstring> failure;
  bool fileLeftAlone = false;
};

// Reads the file, creating it from the fields' current texts when it is missing and
// rewriting the defaults when it cannot be read; an unreadable file is first renamed to the
// first free backup name.
LoadedSettings LoadSettings(FileService& files, AnsiCodec& ansi, std::wstring_view text1,
                            std::wstring_view text2);

}  // namespace vx
