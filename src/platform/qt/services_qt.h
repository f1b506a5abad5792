#pragma once

#include <QAction>
#include <QDBusServiceWatcher>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services.h"

namespace vx::qt {

// Shell results, as the launcher reads them.
inline constexpr intptr_t kShellOk = 42;
inline constexpr intptr_t kShellNotFound = 2;
inline constexpr intptr_t kShellAccessDenied = 5;
inline constexpr intptr_t kShellNoAssociation = 31;

// Splits a command line as a POSIX shell reads its words: blanks separate, 'single' quotes
// keep everything, "double" quotes keep all but \" \\ \$ \` escapes, a backslash outside quotes
// keeps the next character. Nothing is expanded. nullopt for an unclosed quote.
std::optional<std::vector<std::string>> SplitCommandLine(std::string_view line);

// Linux speaks UTF-8: every code point has bytes, lone surrogates and values past U+10FFFF
// have none.
class AnsiCodecQt final : public AnsiCodec {
 public:
  std::string ToAnsi(std::wstring_view text) override;
  std::wstring FromAnsi(std::string_view bytes) override;
  std::wstring Unrepresentable(std::wstring_view text) override;
  // Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
  bool Decodes(std::string_view bytes) override;
};

class FileServiceQt : public FileService {
 public:
  explicit FileServiceQt(AnsiCodec& ansi) : ansi_(ansi) {}
  FileKind Kind(std::string_view name) override;
  IoResult Read(std::string_view name, std::string& bytes, size_t limit) override;
  IoResult WriteNew(std::string_view name, std::string_view bytes, std::string& temporary) override;
  IoResult Replace(std::string_view from, std::string_view to) override;
  IoResult Rename(std::string_view from, std::string_view to) override;
  void Remove(std::string_view name) override;
  std::wstring FullPath(std::string_view name) override;
  std::string SaveTarget(std::string_view name) override;

 private:
  AnsiCodec& ansi_;
};

// The shell's open: an existing executable file is started, another existing file, a folder
// or a URL goes to the desktop's default application, anything else is "file not found". A
// bare word that PATH finds is a program, whatever lies in the current folder: "not found"
// hands it to the command-line start.
class ShellServiceQt final : public ShellService {
 public:
  intptr_t Execute(uint32_t window, const char* operation, const std::string& file,
                   const char* parameters, const std::string& directory, int show) override;
};

class ProcessServiceQt final : public ProcessService {
 public:
  bool StartCommandLine(const std::string& commandLine) override;
  std::wstring ProgramFolder() override;
};

// What the tray icon and its menu ask of the program.
struct TrayActions {
  std::function<void()> reveal;        // a click, the desktop's activation, "Settings..."
  std::function<void()> quit;          // "Quit Vextorin...": the close glyph's question
  std::function<void()> hostAppeared;  // a tray came, or came back: the icon goes to it
};

// One QSystemTrayIcon, driven by the records the tray module hands the shell. Qt picks the
// StatusNotifierItem protocol where a watcher is on the session bus, the XEmbed tray otherwise,
// and decides that once for the process: so the icon is made only once a tray is there, and
// until then an add fails and is retried.
class TrayShellQt final : public TrayShell {
 public:
  TrayShellQt(QIcon icon, TrayActions actions);
  ~TrayShellQt() override;
  bool NotifyIcon(uint32_t message, const TrayRecord& record) override;
  void SetIntervalLine(std::wstring_view line) override;
  QSystemTrayIcon* icon() { return icon_.get(); }
  QMenu& menu() { return menu_; }

 private:
  QIcon picture_;
  TrayActions actions_;
  // Hosts that open the item's menu on a click (GNOME's AppIndicator extension) reach the
  // window through it.
  QMenu menu_;
  QAction* interval_ = nullptr;
  QDBusServiceWatcher watcher_;
  std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace vx::qt
