#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/services.h"

namespace vx {

inline constexpr uint32_t kNimAdd = 0;
inline constexpr uint32_t kNimModify = 1;
inline constexpr uint32_t kNimDelete = 2;
inline constexpr uint32_t kTrayCallbackMessage = 512;
inline constexpr uint32_t kTrayIconId = 1;
inline constexpr size_t kTipChars = 128;

std::wstring TrayTip(int16_t intervalMinutes);
// The interval as the icon's menu says it: "Every minute", "Every 15 minutes".
std::wstring IntervalLine(int16_t intervalMinutes);
// The tip a record holds, in the code page's bytes: up to the first NUL of its field.
std::string TipOf(const TrayRecord& record);

// The notification-area icon and its record.
class Module1 {
 public:
  Module1(TrayShell& shell, AnsiCodec& ansi) : shell_(shell), ansi_(ansi) {}

  // Returns whether the shell took the icon; a start before the taskbar is up fails.
  bool AddTrayIcon(uint32_t window, uint32_t icon, std::wstring_view tip);
  void RemoveTrayIcon();
  void ChangeTip(std::wstring_view tip);
  void ShowInterval(int16_t intervalMinutes) {
    shell_.SetIntervalLine(IntervalLine(intervalMinutes));
  }

  const TrayRecord& TrayIconData() const { return record_; }

 private:
  void SetTip(std::wstring_view tip);

  TrayShell& shell_;
  AnsiCodec& ansi_;
  TrayRecord record_{};
};

}  // namespace vx
