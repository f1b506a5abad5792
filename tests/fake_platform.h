#pragma once

#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/services.h"

namespace vx::test {

struct ProcessEnded : std::runtime_error {
  ProcessEnded() : std::runtime_error("process ended") {}
};

// The process dying at a chosen point of a save.
struct Killed : std::runtime_error {
  Killed() : std::runtime_error("killed") {}
};

struct Box {
  std::wstring prompt;
  int style;
  std::wstring title;
};

struct ShellCall {
  uint32_t window;
  std::string operation, file;
  std::optional<std::string> parameters;
  std::string directory;
  int show;
};

// The window engine, the disk and the shell, recorded. Calls are also written to `log`
// in order so tests can check sequences.
class FakePlatform : public WindowServices,
                     public FileService,
                     public ShellService,
                     public ProcessService,
                     public TrayShell,
                     public AnsiCodec {
 public:
  FakePlatform() : platform{*this, *this, *this, *this, *this, *this} {}

  Platform platform;
  // The window's Activate, raised when it is shown.
  std::function<void()> onActivate;
  std::vector<std::string> log;

  // Window state.
  bool visible = false;
  std::map<Field, std::wstring> texts{{Field::Text1, L""}, {Field::Text2, L"15"}};
  std::wstring label3 = L"minutes";
  int twipsPerPixel = 15;
  int screenWidthTwips = 1024 * 15;
  bool timer1Enabled = true;
  bool trayRetryEnabled = false;
  std::vector<std::vector<GradientBand>> paints;
  std::function<void()> onSplash;  // what happens while the splash is up

  // Boxes: answered from `answers` (OK = 1 when empty); `duringBox` runs inside the nested loop.
  std::vector<Box> boxes;
  std::deque<int> answers;
  std::function<void()> duringBox;
  int openBoxes = 0;
  int maxOpenBoxes = 0;

  // Disk: files by name, and failures to inject per operation and name
  // ("write:vextorin.cfg.4242.tmp").
  struct File {
    std::string bytes;
    FileKind kind = FileKind::Ordinary;
    bool locked = false;    // cannot be read or replaced
    bool readOnly = false;  // can be read, not replaced
  };
  std::map<std::string, File> files;
  std::map<std::string, std::wstring> failures;
  std::vector<std::string> writes;  // names written, in order
  size_t largestRead = 0;           // the most bytes any one read asked for
  // "write-partial", "after-write" or "after-replace": where the next save is killed.
  std::string killAt;

  // Shell and processes.
  std::deque<intptr_t> shellResults;  // 33 when empty
  std::deque<bool> startResults;      // true when empty
  std::vector<ShellCall> shellCalls;
  std::vector<std::string> starts;
  int programFolderCalls = 0;

  // Tray.
  std::vector<std::pair<uint32_t, TrayRecord>> trayCalls;
  std::deque<bool> trayAddResults;  // true when empty

  // WindowServices
  uint32_t NativeHandle() override { return 0x1234; }
  uint32_t IconHandle() override { return 0x5678; }
  int TwipsPerPixelX() override { return twipsPerPixel; }
  int ScreenWidthTwips() override { return screenWidthTwips; }
  bool Visible() override { return visible; }
  void Show() override;
  void Hide() override;
  void ToFront() override { log.push_back("ToFront"); }
  void SetWindowPos(int insertAfter, int x, int y, int cx, int cy, int flags) override;
  std::wstring Text(Field field) override { return texts[field]; }
  void SetText(Field field, std::wstring_view text) override;
  void SetLabel3(std::wstring_view caption) override { label3 = caption; }
  void PaintBackground(const std::vector<GradientBand>& bands) override;
  void EnableTimer1(bool enabled) override;
  void EnableTrayRetry(bool enabled) override { trayRetryEnabled = enabled; }
  int ShowMessageBox(std::wstring_view prompt, int style, std::wstring_view title) override;
  void ShowSplashModal() override;
  void UnloadSplash() override { log.push_back("UnloadSplash"); }
  void DestroyWindow() override { log.push_back("DestroyWindow"); }
  [[noreturn]] void EndProcess() override;

  // FileService
  FileKind Kind(std::string_view name) override;
  IoResult Read(std::string_view name, std::string& bytes, size_t limit) override;
  IoResult WriteNew(std::string_view name, std::string_view bytes, std::string& temporary) override;
  IoResult Replace(std::string_view from, std::string_view to) override;
  IoResult Rename(std::string_view from, std::string_view to) override;
  void Remove(std::string_view name) override;
  std::wstring FullPath(std::string_view name) override { return L"C:\\work\\" + FromAnsi(name); }
  unsigned long processId = 4242;

  // ShellService, ProcessService
  intptr_t Execute(uint32_t window, const char* operation, const std::string& file,
                   const char* parameters, const std::string& directory, int show) override;
  bool StartCommandLine(const std::string& commandLine) override;
  std::wstring ProgramFolder() override {
    ++programFolderCalls;
    return L"C:\\Program Files\\Vextorin";
  }

  // TrayShell
  bool NotifyIcon(uint32_t message, const TrayRecord& record) override;
  void SetIntervalLine(std::wstring_view line) override { intervalLine = line; }
  std::wstring intervalLine;  // the icon menu's line

  // AnsiCodec: Latin-1, '?' for the rest, as a western code page would; the byte 0x81, which
  // that code page leaves undefined, is no text.
  std::string ToAnsi(std::wstring_view text) override;
  std::wstring FromAnsi(std::string_view bytes) override;
  std::wstring Unrepresentable(std::wstring_view text) override;
  bool Decodes(std::string_view bytes) override {
    return bytes.find('\x81') == std::string_view::npos;
  }

  // Helpers for tests.
  std::string FileBytes(const std::string& name) const;
  bool HasFile(const std::string& name) const { return files.count(name) != 0; }

 private:
  IoResult Failure(const char* op, std::string_view name);
};

std::string Narrow(std::wstring_view text);

}  // namespace vx::test
