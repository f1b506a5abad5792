/*
 * Builds the tray icon's notification record as raw bytes, with little-endian 32-bit fields at
 * fixed offsets and a fixed-width tip field from byte 24, and hands the whole record to the shell
 * to add, modify or delete the icon. Adding and retitling both go through SetTip, and TipOf reads
 * the field back.
 */
#include "tray/module1.h"

#include <algorithm>

#include "platform/decimal.h"
#include "platform/minutes.h"

namespace vx {
namespace {

void PutU32(TrayRecord& record, size_t offset, uint32_t value) {
  // Low byte first: 512 is written as 00 02 00 00.
  for (size_t i = 0; i < 4; ++i) record[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

constexpr size_t kTipOffset = 24;

}  // namespace

std::wstring TrayTip(int16_t intervalMinutes) {
  return L"Vextorin (Interval: " + DecimalText(intervalMinutes) + L" " +
         std::wstring(MinuteWord(intervalMinutes)) + L")";
}

std::wstring IntervalLine(int16_t intervalMinutes) {
  if (intervalMinutes == 1) return L"Every " + std::wstring(MinuteWord(1));
  return L"Every " + DecimalText(intervalMinutes) + L" " +
         std::wstring(MinuteWord(intervalMinutes));
}

std::string TipOf(const TrayRecord& record) {
  auto begin = record.begin() + kTipOffset;
  return std::string(begin,
                     std::find(begin, begin + static_cast<ptrdiff_t>(kTipChars), uint8_t{0}));
}

void Module1::SetTip(std::wstring_view tip) {
  // One NUL after the text, then spaces to the end; the shell reads up to the NUL.
  std::wstring field(tip.substr(0, kTipChars));
  field += L'\0';
  field.resize(std::max(field.size(), kTipChars), L' ');
  // A character may take more than one byte in the code page, so the result is forced back to 128
  // bytes afterwards.
  std::string ansi = ansi_.ToAnsi(std::wstring_view(field).substr(0, kTipChars));
  ansi.resize(kTipChars, ' ');
  // A cut text keeps its terminator so the shell never reads past the field.
  if (ansi.find('\0') == std::string::npos) ansi[kTipChars - 1] = '\0';
  std::copy(ansi.begin(), ansi.end(), record_.begin() + kTipOffset);
}

bool Module1::AddTrayIcon(uint32_t window, uint32_t icon, std::wstring_view tip) {
  PutU32(record_, 8, kTrayIconId);
  PutU32(record_, 0, kTrayRecordSize);
  PutU32(record_, 12, 7);
  PutU32(record_, 16, kTrayCallbackMessage);
  PutU32(record_, 4, window);
  SetTip(tip);
  PutU32(record_, 20, icon);
  // Deleting first clears an icon with this id left by an earlier add; only the add's result is
  // returned.
  shell_.NotifyIcon(kNimDelete, record_);
  return shell_.NotifyIcon(kNimAdd, record_);
}

void Module1::RemoveTrayIcon() { shell_.NotifyIcon(kNimDelete, record_); }

void Module1::ChangeTip(std::wstring_view tip) {
  SetTip(tip);
  shell_.NotifyIcon(kNimModify, record_);
}

}  // namespace vx
