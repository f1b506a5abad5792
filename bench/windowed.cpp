// The fair yardstick for the settings window: the bare reference program plus a hidden window
// of the same size with two edit fields, a button and three common-controls tooltips, shown on
// the tray's left click and hidden by its button, as the product's window is. No background,
// labels or fonts of its own: what any program with such a window pays. Not part of the product.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include "bare_tray.h"
#include "windows/layout.h"

namespace look = vx::layout::form1;

static HWND g_tooltip;

static int Px(int twips) { return MulDiv(twips, 96, 1440); }

static void AddTip(HWND owner, HWND tool, RECT rect, const wchar_t* text) {
  TTTOOLINFOW info = {};
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  info.uFlags = TTF_SUBCLASS | (tool ? static_cast<UINT>(TTF_IDISHWND) : 0u);
  info.hwnd = owner;
  info.uId = tool ? reinterpret_cast<UINT_PTR>(tool) : static_cast<UINT_PTR>(rect.left);
  info.rect = rect;
  info.lpszText = const_cast<wchar_t*>(text);
  SendMessageW(g_tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_MOUSEMOVE:  // also the tray icon's callback, as in the product
      if (lp == WM_LBUTTONDOWN && !IsWindowVisible(hwnd)) {
        ShowWindow(hwnd, SW_SHOW);
        SetForegroundWindow(hwnd);
        SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
      }
      return 0;
    case WM_COMMAND:
      if (LOWORD(wp) == 103) ShowWindow(hwnd, SW_HIDE);
      return 0;
  }
  return g_tray.Handle(hwnd, msg, wp, lp);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR args, int) {
  lstrcpynW(g_tray.command, args, 4096);
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = L"VextorinWindowed";
  RegisterClassW(&wc);
  int width = Px(look::kWidth), height = Px(look::kHeight);
  HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"Windowed", WS_POPUP,
                              (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                              (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, nullptr,
                              nullptr, instance, nullptr);
  auto child = [&](const wchar_t* cls, const wchar_t* text, DWORD style, int id,
                   const vx::layout::Box& box) {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, Px(box.left),
                           Px(box.top), Px(box.width), Px(box.height), hwnd,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  };
  child(L"EDIT", L"", WS_BORDER | ES_AUTOHSCROLL, 101, look::kText1);
  child(L"EDIT", L"15", WS_BORDER | ES_CENTER, 102, look::kText2);
  HWND ok = child(L"BUTTON", look::kCommand1Caption, BS_PUSHBUTTON, 103, look::kCommand1);
  auto rect = [](const vx::layout::Box& box) {
    return RECT{Px(box.left), Px(box.top), Px(box.right()), Px(box.bottom())};
  };
  g_tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd,
                              nullptr, instance, nullptr);
  AddTip(hwnd, ok, RECT{}, look::kCommand1Tip);
  AddTip(hwnd, nullptr, rect(look::kLabel7), look::kLabel7Tip);
  AddTip(hwnd, nullptr, rect(look::kImage1), look::kImage1Tip);

  g_tray.Start(hwnd, WM_MOUSEMOVE, L"Windowed");
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageW(hwnd, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return 0;
}
