#include "settings/settings_file.h"

#include "platform/decimal.h"
#include "settings/interval.h"

namespace vx {
namespace {

// Writes beside the file (beside a link's target, so the link stays a link) under a name of this
// process's own, then swaps it in: a crash never leaves half a file, and a second copy of the
// program never renames this one's half-written file into place.
IoResult WriteWhole(FileService& files, std::string_view name, std::string_view bytes) {
  std::string target = files.SaveTarget(name);
  std::string temp;
  IoResult written = files.WriteNew(target, bytes, temp);
  if (!written.ok) return written;
  written = files.Replace(temp, target);
  if (!written.ok) files.Remove(temp);
  return written;
}

// Moves the file to the first backup name that is free; fails only when the move itself does.
IoResult KeepAsBackup(FileService& files) {
  IoResult moved = IoResult::Fail(L"Every backup name is taken.");
  for (int n = 0; n < kMaxBackups; ++n) {
    std::string name(kSettingsBackup);
    if (n > 0) name += DecimalText<char>(n);
    if (files.Kind(name) != FileKind::Missing) continue;
    moved = files.Rename(kSettingsFile, name);
    // Taken meanwhile by someone else: try the next name.
    if (moved.ok || files.Kind(name) == FileKind::Missing) return moved;
  }
  return moved;
}

// A line ends at CR, LF or CR LF (editors on Linux write LF alone); a last line without an
// ending counts, reading past the end fails.
bool ReadLine(std::string_view bytes, size_t& pos, std::string& line) {
  if (pos >= bytes.size()) return false;
  size_t end = bytes.find_first_of("\r\n", pos);
  if (end == std::string_view::npos) end = bytes.size();
  line.assign(bytes.substr(pos, end - pos));
  pos = end;
  if (pos < bytes.size()) ++pos;
  if (pos < bytes.size() && bytes[pos] == '\n' && end < bytes.size() && bytes[end] == '\r') ++pos;
  return true;
}

struct FileLines {
  std::string first, second;
};

// `cut` says the bytes stop at the read limit rather than at the end of the file: a second line
// that does not end within them is longer than any accepted line.
std::optional<FileLines> ParseLines(std::string_view bytes, bool cut) {
  FileLines lines;
  size_t pos = 0;
  if (!ReadLine(bytes, pos, lines.first)) return std::nullopt;
  size_t second = pos;
  if (!ReadLine(bytes, pos, lines.second)) return std::nullopt;
  bool secondEnded = second + lines.second.size() < bytes.size();
  if (cut && !secondEnded) return std::nullopt;
  if (lines.first.find('\0') != std::string::npos || lines.second.find('\0') != std::string::npos) {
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
  return WriteWhole(files, kSettingsFile, bytes);
}

LoadedSettings LoadSettings(FileService& files, AnsiCodec& ansi, std::wstring_view text1,
                            std::wstring_view text2) {
  LoadedSettings result;
  IoResult problem = IoResult::Ok();
  // Set when a file is there that could not be kept: it is never overwritten then.
  bool leaveAlone = false;
  // A rename, so a file of any size is kept without being read.
  auto keepAsBackup = [&] {
    problem = KeepAsBackup(files);
    leaveAlone = !problem.ok;
  };

  FileKind kind = files.Kind(kSettingsFile);
  if (kind == FileKind::HiddenOrSystem) keepAsBackup();
  if (kind != FileKind::Ordinary && problem.ok) problem = SaveSettings(files, ansi, text1, text2);

  if (problem.ok) {
    std::string bytes;
    IoResult read = files.Read(kSettingsFile, bytes, kSettingsReadLimit);
    if (read.ok) {
      auto lines = ParseLines(bytes, bytes.size() >= kSettingsReadLimit);
      // Bytes that are no text here would come back changed at the next save: kept aside.
      if (lines && ansi.Decodes(lines->first) && ansi.Decodes(lines->second)) {
        std::wstring command = ansi.FromAnsi(lines->first);
        std::wstring intervalText = ansi.FromAnsi(lines->second);
        if (command.size() <= kMaxLineLength && intervalText.size() <= kMaxLineLength) {
          result.commandLine = std::move(command);
          result.text1 = TrimSpaces(result.commandLine);
          result.intervalMinutes =
              ConvertIntervalText(intervalText).value_or(kDefaultIntervalMinutes);
          result.text2 = DecimalText(result.intervalMinutes);
          return result;
        }
      }
      keepAsBackup();
    } else if (files.Kind(kSettingsFile) != FileKind::Missing) {
      // Present but unreadable (locked, no access): it cannot be kept either.
      problem = read;
      leaveAlone = true;
    }
  }

  result.text2 = kDefaultIntervalText;
  // A save that has failed once is not tried again.
  if (problem.ok) problem = SaveSettings(files, ansi, result.text1, result.text2);
  if (!problem.ok) {
    result.failure = problem.reason;
    result.fileLeftAlone = leaveAlone;
  }
  return result;
}

}  // namespace vx
