// The Windows claim and channel alone, under Wine, for the hand-over's tests: "hold" claims the
// current folder and says "ready", then "shown" for each request it shows its window for;
// "start" makes a start's hand-over and says how it ended and how long it took; "copy" starts
// as the program does; "channels" names the process of each channel in the session.
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/folder_claim.h"
#include "platform/win32/instance_win.h"

namespace {

// Says each request shown for, with the handles and the memory the holder has by then.
struct Shown final : vx::ShowRequests {
  void ShowRequested() override {
    PROCESS_MEMORY_COUNTERS memory{};
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    DWORD handles = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handles);
    std::printf("shown %lu %lu\n", static_cast<unsigned long>(handles),
                static_cast<unsigned long>(memory.PagefileUsage / 1024));
    std::fflush(stdout);
  }
};

// A start's window as far as the hand-over uses it: the box, said rather than shown.
class BoxOnly final : public vx::WindowServices {
 public:
  uint32_t NativeHandle() override { return 0; }
  uint32_t IconHandle() override { return 0; }
  int TwipsPerPixelX() override { return 15; }
  int ScreenWidthTwips() override { return 0; }
  bool Visible() override { return false; }
  void Show() override {}
  void Hide() override {}
  void ToFront() override {}
  void SetWindowPos(int, int, int, int, int, int) override {}
  std::wstring Text(vx::Field) override { return {}; }
  void SetText(vx::Field, std::wstring_view) override {}
  void SetLabel3(std::wstring_view) override {}
  void PaintBackground(const std::vector<vx::GradientBand>&) override {}
  void EnableTimer1(bool) override {}
  void EnableTrayRetry(bool) override {}
  int ShowMessageBox(std::wstring_view, int, std::wstring_view) override { return 1; }
  void ShowSplashModal() override {}
  void UnloadSplash() override {}
  void DestroyWindow() override {}
  [[noreturn]] void EndProcess() override { std::exit(0); }
};

}  // namespace

int main(int argc, char** argv) {
  std::string cmd = argc > 1 ? argv[1] : "";
  HINSTANCE self = GetModuleHandleW(nullptr);
  if (cmd == "hold") {
    vx::win::InstanceWin instance(self);
    if (!instance.Claim()) {
      std::printf("held\n");
      return 3;
    }
    Shown shown;
    instance.Listen(shown);
    std::printf("%s\n", instance.hwnd() ? "ready" : "unreachable");
    std::fflush(stdout);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
  }
  if (cmd == "start") {
    vx::win::InstanceWin instance(self);
    BoxOnly window;
    auto begun = std::chrono::steady_clock::now();
    vx::FolderClaim claim = vx::ClaimFolder(instance, window, &vx::win::TickNow);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - begun);
    const char* said = claim == vx::FolderClaim::Ours         ? "ours"
                       : claim == vx::FolderClaim::HandedOver ? "handed-over"
                                                              : "no-answer";
    std::printf("%s %lld\n", said, static_cast<long long>(took.count()));
    return 0;
  }
  if (cmd == "flood" && argc == 3) {  // as many requests as asked, each given up at once
    vx::win::InstanceWin instance(self);
    int count = std::atoi(argv[2]), answered = 0;
    for (int i = 0; i < count; ++i)
      answered += instance.AskToShow(vx::win::TickNow() + std::chrono::milliseconds(1));
    std::printf("%d\n", answered);
    return 0;
  }
  if (cmd == "copy") {  // a start as the program makes it: ends handed over (0), told (1), or holds
    vx::win::InstanceWin instance(self);
    BoxOnly window;
    vx::FolderClaim claim = vx::ClaimFolder(instance, window, &vx::win::TickNow);
    if (claim != vx::FolderClaim::Ours) return claim == vx::FolderClaim::HandedOver ? 0 : 1;
    Shown shown;
    instance.Listen(shown);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
  }
  if (cmd == "channels") {  // the channels of every copy in the session, by their process
    for (HWND w = nullptr; (w = FindWindowExW(HWND_MESSAGE, w, L"VextorinHandOver", nullptr));) {
      DWORD process = 0;
      GetWindowThreadProcessId(w, &process);
      std::printf("%lu\n", static_cast<unsigned long>(process));
    }
    return 0;
  }
  std::fprintf(stderr, "usage: instance_check hold | start | copy | channels\n");
  return 2;
}
