#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/decimal.h"

namespace vx {

// Texts live as Unicode in memory; the shell calls and the settings file speak the ANSI code page.
class AnsiCodec {
 public:
  virtual ~AnsiCodec() = default;
  virtual std::string ToAnsi(std::wstring_view text) = 0;
  virtual std::wstring FromAnsi(std::string_view bytes) = 0;
  // The characters of `text` the code page has no byte for, each once, in order of first use.
  virtual std::wstring Unrepresentable(std::wstring_view text) = 0;
  // Whether the bytes are text in the code page: only then can they be written back unchanged.
  virtual bool Decodes(std::string_view bytes) = 0;
};

enum class FileKind { Missing, Ordinary, HiddenOrSystem, Folder };

struct IoResult {
  bool ok = true;
  std::wstring reason;  // the system's own wording when !ok
  static IoResult Ok() { return {}; }
  static IoResult Fail(std::wstring why) { return {false, std::move(why)}; }
  // A write the system cut short without an error of its own.
  static IoResult ShortWrite(size_t written, size_t wanted) {
    return Fail(L"Only " + DecimalText(static_cast<long>(written)) + L" of " +
                DecimalText(static_cast<long>(wanted)) +
                L" bytes could be written; the disk may be full.");
  }
};

// Names are relative to the current directory.
class FileService {
 public:
  virtual ~FileService() = default;
  virtual FileKind Kind(std::string_view name) = 0;
  // Reads the file's first `limit` bytes, or all of it when it is shorter.
  virtual IoResult Read(std::string_view name, std::string& bytes, size_t limit) = 0;
  // Makes a file beside `name` under a fresh name of this process's own, set in `temporary`,
  // writes the bytes and flushes them to the disk. What already stands under a name is never
  // touched: a link is neither written through nor removed (Wine removes a link's target).
  virtual IoResult WriteNew(std::string_view name, std::string_view bytes,
                            std::string& temporary) = 0;
  // Replaces `to` by `from` in one step; `from` takes on `to`'s permissions. Fails on a
  // read-only `to`.
  virtual IoResult Replace(std::string_view from, std::string_view to) = 0;
  // Gives `from` the name `to`, which must be free: fails rather than replace anything.
  virtual IoResult Rename(std::string_view from, std::string_view to) = 0;
  virtual void Remove(std::string_view name) = 0;
  virtual std::wstring FullPath(std::string_view name) = 0;
  // What a save of `name` replaces: the file a link of that name leads to, or the name itself.
  virtual std::string SaveTarget(std::string_view name) { return std::string(name); }
};

// The names WriteNew tries, in order: "vextorin.cfg.<process>.tmp", then "...<process>-1.tmp".
inline std::string TemporaryName(std::string_view beside, unsigned long process, int attempt) {
  std::string name(beside);
  name += '.';
  name += DecimalText<char>(static_cast<long>(process));
  if (attempt > 0) {
    name += '-';
    name += DecimalText<char>(attempt);
  }
  name += ".tmp";
  return name;
}
inline constexpr int kTemporaryNameAttempts = 100;

class ShellService {
 public:
  virtual ~ShellService() = default;
  // ShellExecuteA; the result is > 32 on success, an error code otherwise. parameters may be
  // null.
  virtual intptr_t Execute(uint32_t window, const char* operation, const std::string& file,
                           const char* parameters, const std::string& directory, int show) = 0;
};

class ProcessService {
 public:
  virtual ~ProcessService() = default;
  // Starts the program the command line names, the rest of the line being its arguments,
  // minimised and without the keyboard.
  virtual bool StartCommandLine(const std::string& commandLine) = 0;
  virtual std::wstring ProgramFolder() = 0;
};

inline constexpr size_t kTrayRecordSize = 152;
using TrayRecord = std::array<uint8_t, kTrayRecordSize>;

class TrayShell {
 public:
  virtual ~TrayShell() = default;
  // Shell_NotifyIconA: 0 add, 1 modify, 2 delete.
  virtual bool NotifyIcon(uint32_t message, const TrayRecord& record) = 0;
  // The interval as a line of the icon's menu, on desktops where the icon has one.
  virtual void SetIntervalLine(std::wstring_view) {}
};

enum class Field { Text1, Text2 };

struct GradientBand {
  int x1, y1, x2, y2;  // pixels across, scale units (255 to the inner height) down
  uint32_t color;      // 0x00BBGGRR
};

// A message box's style is MessageBox's: an icon, a set of buttons and the preselected one,
// each in its own bits.
inline constexpr int kBoxButtonsMask = 0x00F;
inline constexpr int kBoxButtonsOk = 0x000;
inline constexpr int kBoxButtonsYesNo = 0x004;
inline constexpr int kBoxIconMask = 0x0F0;
inline constexpr int kBoxIconQuestion = 0x020;
inline constexpr int kBoxIconWarning = 0x030;
inline constexpr int kBoxIconInformation = 0x040;
inline constexpr int kBoxDefaultMask = 0xF00;
inline constexpr int kBoxDefaultSecond = 0x100;

inline constexpr int kBoxWarning = kBoxIconWarning | kBoxButtonsOk;          // 48
inline constexpr int kBoxInformation = kBoxIconInformation | kBoxButtonsOk;  // 64
inline constexpr int kBoxQuestionYesNoDefaultNo =
    kBoxIconQuestion | kBoxButtonsYesNo | kBoxDefaultSecond;  // 292
static_assert(kBoxWarning == 48 && kBoxInformation == 64 && kBoxQuestionYesNoDefaultNo == 292);
inline constexpr int kBoxOk = 1;
inline constexpr int kBoxYes = 6;
inline constexpr int kBoxNo = 7;

// How soon an icon the shell refused (no taskbar or tray yet) is offered again: a tray that
// comes later has it within five seconds.
inline constexpr unsigned kTrayRetryMs = 4000;

inline constexpr int kHwndTopmost = -1;
inline constexpr int kHwndNotopmost = -2;
inline constexpr int kSwpNosizeNomove = 3;

// The window engine as the settings window and the splash use it.
class WindowServices {
 public:
  virtual ~WindowServices() = default;
  virtual uint32_t NativeHandle() = 0;
  virtual uint32_t IconHandle() = 0;
  virtual int TwipsPerPixelX() = 0;
  virtual int ScreenWidthTwips() = 0;

  virtual bool Visible() = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // A shown window comes to the front and takes the keyboard, where the desktop allows it.
  virtual void ToFront() = 0;
  virtual void SetWindowPos(int insertAfter, int x, int y, int cx, int cy, int flags) = 0;

  virtual std::wstring Text(Field field) = 0;
  // Sets the text without raising the field's Change: Form1 raises its own for changes it makes.
  virtual void SetText(Field field, std::wstring_view text) = 0;
  virtual void SetLabel3(std::wstring_view caption) = 0;
  virtual void PaintBackground(const std::vector<GradientBand>& bands) = 0;

  virtual void EnableTimer1(bool enabled) = 0;
  // While enabled, TrayRetryTimer comes every kTrayRetryMs.
  virtual void EnableTrayRetry(bool enabled) = 0;

  virtual int ShowMessageBox(std::wstring_view prompt, int style, std::wstring_view title) = 0;

  // Returns once the splash has been unloaded; events keep flowing meanwhile.
  virtual void ShowSplashModal() = 0;
  virtual void UnloadSplash() = 0;

  virtual void DestroyWindow() = 0;
  [[noreturn]] virtual void EndProcess() = 0;
};

// The splash window as its own logic sees it.
class SplashWindow {
 public:
  virtual ~SplashWindow() = default;
  virtual void Destroy() = 0;
};

// What a later start in the same settings folder may ask of the running copy: only this.
class ShowRequests {
 public:
  virtual void ShowRequested() = 0;

 protected:
  ~ShowRequests() = default;
};

// One running copy per settings folder: the first start claims the folder, a later one hands
// its start over to the copy that holds it. The system drops a claim when its process ends.
class InstanceService {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~InstanceService() = default;
  // Makes this process the folder's one copy until it ends; false only while another holds it.
  virtual bool Claim() = 0;
  // Asks the copy that holds the folder to show its settings window; true once it answers.
  // Returns by `deadline` at the latest, and early, after a short pause, when nobody listens
  // or the holder has gone, so that the claim can be tried again.
  virtual bool AskToShow(Clock::time_point deadline) = 0;
  // The holder's side: from now on each request reaches `requests`. A copy that cannot be
  // reached gives its claim up rather than keep every later start waiting on it.
  virtual void Listen(ShowRequests& requests) = 0;
};

// The name a settings folder's claim and channel go by: the folder itself as the system
// tells it apart (its volume and its number there), whatever path reached it.
inline std::string FolderKey(uint64_t volume, uint64_t file) {
  std::string key(33, '-');
  for (int i = 15; i >= 0; --i, volume >>= 4, file >>= 4) {
    key[static_cast<size_t>(i)] = "0123456789abcdef"[volume & 0xF];
    key[static_cast<size_t>(17 + i)] = "0123456789abcdef"[file & 0xF];
  }
  return key;
}

struct Platform {
  WindowServices& window;
  FileService& files;
  ShellService& shell;
  ProcessService& process;
  TrayShell& tray;
  AnsiCodec& ansi;
};

}  // namespace vx
