#include <windows.h>

#include "app/folder_claim.h"
#include "app/launcher.h"
#include "platform/win32/form1_window_win.h"
#include "platform/win32/instance_win.h"
#include "platform/win32/services_win.h"
#include "windows/form1.h"

#ifndef VEXTORIN_MINUTE_MS
#define VEXTORIN_MINUTE_MS 60000
#endif

namespace {

// Only System32 is searched for DLLs, so a DLL planted beside the program is never loaded.
void RestrictDllSearch() {
  using SetDirs = BOOL(WINAPI*)(DWORD);
  auto setDirs =
      vx::win::FindFunction<SetDirs>(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories");
  if (setDirs) setDirs(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  RestrictDllSearch();

  vx::win::AnsiCodecWin ansi;
  vx::win::FileServiceWin files(ansi);
  vx::win::ShellServiceWin shell;
  vx::win::ProcessServiceWin process;
  vx::win::TrayShellWin tray;
  vx::win::Form1Window window(instance, VEXTORIN_MINUTE_MS);
  vx::Platform platform{window, files, shell, process, tray, ansi};
  vx::Form1 form(platform);
  vx::Launcher launcher(platform, form.launcherState());
  form.SetRunner(launcher);

  // A copy already running in this folder shows its window instead of a second copy starting.
  vx::win::InstanceWin oneCopy(instance);
  if (auto code = vx::EndingCode(vx::ClaimFolder(oneCopy, window, &vx::win::TickNow))) return *code;
  // Listening first: a start at the same moment is answered as soon as the loop runs.
  oneCopy.Listen(form);
  if (!window.Create(form)) return 1;

  form.Load();

  // The loop has no end of its own: quitting ends the process from inside Form1.
  for (;;) {
    MSG msg;
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) form.Quit();
    if (window.PreTranslate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}
