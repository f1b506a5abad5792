#include "settings/settings_file.h"

#include "settings/interval.h"

namespace vx {
namespace {

constexpr std::string_view kBackupTemp = "vextorin.cfg.bak.tmp";

// Writes next to the target, then swaps it in, so a crash never leaves half a file.
IoResult WriteWhole(FileService& files, std::string_view name, std::string_view tempName,
                    std::string_view bytes) {
  IoResult written = files.WriteFlushed(tempName, bytes);
  if (written.ok) written = files.Replace(tempName, name);
  if (!written.ok) files.Remove(tempName);
  return written;
}

// A line ends at CR or CR LF; a last line without an ending counts, reading past the end fails.
bool ReadLine(std::string_view bytes, size_t& pos, std::string& line) {
  if (pos >= bytes.size()) return false;
  size_t end = bytes.find('\r', pos);
  if (end == std::string_view::npos) end = bytes.size();
  line.assign(bytes.substr(pos, end - pos));
  pos = end;
  if (pos < bytes.size()) ++pos;
  if (pos < bytes.size() && bytes[pos] == '\n' && end < bytes.size()) ++pos;
  return true;
}

struct FileLines {
  std::string first, second;
};

std::optional<FileLines> ParseLines(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  FileLines lines;
  size_t pos = 0;
  if (!ReadLine(bytes, pos, lines.first) || !ReadLine(bytes, pos, lines.second)) {
    return std::nullopt;
  }
  if (lines.first.size() > kMaxLineLength || lines.second.size() > kMaxLineLength) {
    return std::nullopt;
  }
  return lines;
}

}  // namespace

IoResult SaveSettings(FileService& files, AnsiCodec& ansi, std::wstring_view text1,
                      std::wstring_view text2) {
  std::string bytes = ansi.ToAnsi(TrimSpaces(text1));
  bytes += "\r\n";
  bytes += ansi.ToAnsi(TrimSpaces(text2));
  bytes += "\r\n";
  return WriteWhole(files, kSettingsFile, kSettingsTemp, bytes);
}

LoadedSettings LoadSettings(FileService& files, AnsiCodec& ansi, std::wstring_view text1,
                            std::wstring_view text2) {
  LoadedSettings result;
  std::optional<std::string> unreadBytes;  // what a rewrite would destroy
  bool mayRewrite = true;

  FileKind kind = files.Kind(kSettingsFile);
  IoResult step = IoResult::Ok();
  if (kind == FileKind::HiddenOrSystem) {
    std::string hidden;
    step = files.Read(kSettingsFile, hidden);
    if (step.ok) {
      unreadBytes = std::move(hidden);
    } else {
      mayRewrite = false;
    }
  }
  if (kind != FileKind::Ordinary && mayRewrite) {
    if (unreadBytes) step = WriteWhole(files, kSettingsBackup, kBackupTemp, *unreadBytes);
    if (step.ok) step = SaveSettings(files, ansi, text1, text2);
    unreadBytes.reset();
  }

  std::optional<FileLines> lines;
  if (step.ok && mayRewrite) {
    std::string bytes;
    IoResult read = files.Read(kSettingsFile, bytes);
    if (read.ok) {
      lines = ParseLines(bytes);
      if (!lines) unreadBytes = std::move(bytes);
    } else if (files.Kind(kSettingsFile) != FileKind::Missing) {
      // Present but unreadable (locked, no access): its bytes cannot be kept, so leave it be.
      mayRewrite = false;
      step = read;
    }
  }

  if (lines) {
    result.commandLine = ansi.FromAnsi(lines->first);
    result.text1 = TrimSpaces(result.commandLine);
    std::wstring intervalText = ansi.FromAnsi(lines->second);
    result.intervalMinutes = ConvertIntervalText(intervalText).value_or(15);
    result.text2 = std::to_wstring(result.intervalMinutes);
    return result;
  }

  result.recovered = true;
  result.text2 = L"15";
  if (mayRewrite && unreadBytes) {
    step = WriteWhole(files, kSettingsBackup, kBackupTemp, *unreadBytes);
    if (!step.ok) mayRewrite = false;
  }
  if (mayRewrite) step = SaveSettings(files, ansi, result.text1, result.text2);
  if (!step.ok || !mayRewrite) result.writeFailure = step.reason;
  return result;
}

}  // namespace vx
