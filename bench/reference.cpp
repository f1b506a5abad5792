// The yardstick: the least a tray program can do for the same job. A hidden window, one tray
// icon, one timer, and one CreateProcess a tick for the command given on its command line.
// Not part of the product.
#include <windows.h>

#include "bare_tray.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR args, int) {
  HWND hwnd = MakeBareWindow(instance, L"VextorinReference", args);
  g_tray.Start(hwnd, WM_APP, L"Reference");
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
