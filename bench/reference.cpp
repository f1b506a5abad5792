// The yardstick: the least a tray program can do for the same job. A hidden window, one tray
// icon, one timer, and one CreateProcess a tick for the command given on its command line.
// Not part of the product.
#include <windows.h>

#include <shellapi.h>

#ifndef REFERENCE_MINUTE_MS
#define REFERENCE_MINUTE_MS 60000
#endif

static wchar_t g_command[4096];

static void Launch() {
  if (!g_command[0]) return;
  wchar_t line[4096];
  lstrcpynW(line, g_command, 4096);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOWMINNOACTIVE;
  PROCESS_INFORMATION pi = {};
  if (CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
}

static NOTIFYICONDATAW g_icon;

static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_TIMER:
      Launch();
      return 0;
    case WM_CLOSE:
      Shell_NotifyIconW(NIM_DELETE, &g_icon);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR args, int) {
  lstrcpynW(g_command, args, 4096);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = L"VextorinReference";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"Reference", WS_POPUP, 0, 0, 0,
                              0, nullptr, nullptr, instance, nullptr);
  g_icon.cbSize = sizeof g_icon;
  g_icon.hWnd = hwnd;
  g_icon.uID = 1;
  g_icon.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
  g_icon.uCallbackMessage = WM_APP;
  g_icon.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
  lstrcpyW(g_icon.szTip, L"Reference");
  Shell_NotifyIconW(NIM_ADD, &g_icon);
  Launch();
  SetTimer(hwnd, 1, REFERENCE_MINUTE_MS, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
