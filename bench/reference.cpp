// The yardstick: the least a tray program can do for the same job. A hidden window, one tray
// icon, one timer, and one CreateProcess a tick for the command given on its command line.
// Not part of the product.
#include <windows.h>

#include <shellapi.h>

#include "bare_tray.h"

static BareTray g_tray;

static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_TIMER:
      g_tray.Launch();
      return 0;
    case WM_CLOSE:
      g_tray.Stop();
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR args, int) {
  lstrcpynW(g_tray.command, args, 4096);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = L"VextorinReference";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"Reference", WS_POPUP, 0, 0, 0,
                              0, nullptr, nullptr, instance, nullptr);
  g_tray.Start(hwnd, WM_APP, L"Reference");
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
