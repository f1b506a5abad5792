// What every bare yardstick program does, and only that: one tray icon, one timer, and one
// CreateProcess a tick for the command given on its command line. Not part of the product.
#pragma once

#include <windows.h>

#include <shellapi.h>

#ifndef REFERENCE_MINUTE_MS
#define REFERENCE_MINUTE_MS 60000
#endif

struct BareTray {
  wchar_t command[4096] = {};
  NOTIFYICONDATAW icon = {};

  void Launch() const {
    if (!command[0]) return;
    wchar_t line[4096];
    lstrcpynW(line, command, 4096);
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

  // The icon, the first launch and the minute timer, as the product's start-up ends.
  void Start(HWND window, UINT callbackMessage, const wchar_t* tip) {
    icon.cbSize = sizeof icon;
    icon.hWnd = window;
    icon.uID = 1;
    icon.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    icon.uCallbackMessage = callbackMessage;
    icon.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
    lstrcpynW(icon.szTip, tip, 128);
    Shell_NotifyIconW(NIM_ADD, &icon);
    Launch();
    SetTimer(window, 1, REFERENCE_MINUTE_MS, nullptr);
  }

  void Stop() { Shell_NotifyIconW(NIM_DELETE, &icon); }

  // What the hidden window of a bare program does: a launch a tick, and its icon away on close.
  LRESULT Handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
      case WM_TIMER:
        Launch();
        return 0;
      case WM_CLOSE:
        Stop();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
};

// The one instance of a yardstick program.
inline BareTray g_tray;

inline LRESULT CALLBACK BareWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return g_tray.Handle(hwnd, msg, wp, lp);
}

// The hidden window the icon's messages and the timer go to; `args` is the command to launch.
inline HWND MakeBareWindow(HINSTANCE instance, const wchar_t* className, PWSTR args,
                           WNDPROC proc = BareWindowProc) {
  lstrcpynW(g_tray.command, args, 4096);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.lpszClassName = className;
  RegisterClassW(&wc);
  return CreateWindowExW(WS_EX_TOOLWINDOW, className, className, WS_POPUP, 0, 0, 0, 0, nullptr,
                         nullptr, instance, nullptr);
}
