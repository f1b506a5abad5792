// The fair yardstick for start-up: the bare reference program, but opening with a splash like
// the product's (the same size and place, the same two pictures and two texts in the same
// faces), closed by a click or after three seconds, before its tray icon is added. Not part of
// the product.
#include <windows.h>

#include <shellapi.h>

#include <initializer_list>

#include "bare_tray.h"
#include "resource.h"
#include "windows/layout.h"

namespace look = vx::layout::splash;

// Shared by wWinMain and SplashProc; g_splashUp keeps the first message loop running until the
// splash ends.
static HICON g_rocket;
static HFONT g_titleFont, g_lineFont;
static bool g_splashUp = true;

// MulDiv rounds to the nearest pixel at 96 dpi: 1440 twips are 96 px, 4500 twips are 300 px.
static int Px(int twips) { return MulDiv(twips, 96, 1440); }

static RECT PxRect(const vx::layout::Box& box) {
  return RECT{Px(box.left), Px(box.top), Px(box.right()), Px(box.bottom())};
}

static HFONT Font(const vx::layout::Face& face) {
  // A negative height asks for the character height in pixels: 12 pt gives 12 * 96 / 72 = 16 px,
  // 10 pt gives 13.33 + 0.5, so 13.
  return CreateFontW(-static_cast<int>(face.points * 96 / 72.0 + 0.5), 0, 0, 0,
                     face.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, face.name);
}

static LRESULT CALLBACK SplashProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      // One 32x32 rocket icon is drawn in both boxes, stretched to each box's pixel size.
      for (const vx::layout::Box& icon : {look::kPicIcon, look::kPicture1}) {
        DrawIconEx(dc, Px(icon.left), Px(icon.top), g_rocket, Px(icon.width), Px(icon.height), 0,
                   nullptr, DI_NORMAL);
      }
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, look::kTextColor);
      HGDIOBJ old = SelectObject(dc, g_titleFont);
      RECT title = PxRect(look::kLblTitle);
      DrawTextW(dc, look::kTitle, -1, &title, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
      SelectObject(dc, g_lineFont);
      RECT line = PxRect(look::kLabel1);
      DrawTextW(dc, look::kLine, -1, &line,
                DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
      // The original font goes back before EndPaint, so neither created font is left selected when
      // both are deleted after the loop.
      SelectObject(dc, old);
      EndPaint(hwnd, &ps);
      return 0;
    }
    // The three-second timer and a click both close the splash; the flag is cleared first so the
    // loop stops after this message.
    case WM_TIMER:
    case WM_LBUTTONDOWN:
      g_splashUp = false;
      DestroyWindow(hwnd);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR args, int) {
  HWND hwnd = MakeBareWindow(instance, L"VextorinSplashed", args);

  // The splash, as the product shows it before anything else.
  g_rocket = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(IDI_BOOSTER), IMAGE_ICON, 32, 32, LR_SHARED));
  g_titleFont = Font(look::kTitleFace);
  g_lineFont = Font(look::kLineFace);
  WNDCLASSW sc = {};
  sc.lpfnWndProc = SplashProc;
  sc.hInstance = instance;
  sc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  sc.hbrBackground = GetSysColorBrush(COLOR_BACKGROUND);
  sc.lpszClassName = L"VextorinSplashedSplash";
  RegisterClassW(&sc);
  int width = Px(look::kWidth), height = Px(look::kHeight);
  HWND splash = CreateWindowExW(WS_EX_TOOLWINDOW, sc.lpszClassName, look::kCaption, WS_POPUP,
                                (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                                (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height,
                                nullptr, nullptr, instance, nullptr);
  SetTimer(splash, 1, 3000, nullptr);
  ShowWindow(splash, SW_SHOW);
  UpdateWindow(splash);
  MSG msg;
  while (g_splashUp && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  // The splash is destroyed by now, so its fonts are no longer in use.
  DeleteObject(g_titleFont);
  DeleteObject(g_lineFont);

  // The tray icon, the first launch and the minute timer start only after the splash closes, as in
  // the product.
  g_tray.Start(hwnd, WM_APP, L"Splashed");
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
