/*
 * Shows a small topmost popup with two rocket icons and two centred lines of text, and hands its
 * timer ticks and clicks to a Splash object that decides when it closes. Create must come first:
 * it registers the window class, loads the icon, fits both fonts to the gap between the rockets
 * and shows the window without activating it. RunModal then pumps the thread's messages until the
 * Splash reports it is no longer loaded. Destroy, or the destructor, takes the window down once.
 */
#include "platform/win32/splash_window_win.h"

#include "platform/win32/fonts_win.h"
#include "platform/win32/services_win.h"
#include "resource.h"
#include "windows/layout.h"

namespace vx::win {

namespace {
constexpr UINT_PTR kSplashTimer = 1;
constexpr int kTextGapTwips = 30;
namespace look = layout::splash;
}  // namespace

SplashWindowWin::SplashWindowWin(HINSTANCE instance, int dpi)
    : TwipsScale(dpi), instance_(instance) {}

SplashWindowWin::~SplashWindowWin() {
  // Skipped when Destroy has already run, since Destroy clears hwnd_ first.
  if (hwnd_) ::DestroyWindow(hwnd_);
}

bool SplashWindowWin::Create() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  // The class is registered only once per process; a second Create finds it and reuses it.
  if (!GetClassInfoExW(instance_, kSplashClass, &wc)) {
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance_;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.hbrBackground = GetSysColorBrush(COLOR_BACKGROUND);
    wc.lpszClassName = kSplashClass;
    if (!RegisterClassExW(&wc)) return false;
  }
  // LR_SHARED leaves the icon to the system, so nothing here destroys it; Paint stretches it to
  // each box's size.
  rocket_ = static_cast<HICON>(
      LoadImageW(instance_, MAKEINTRESOURCEW(IDI_BOOSTER), IMAGE_ICON, 32, 32, LR_SHARED));
  // Both texts are centred between the two rockets and must not reach them, whatever face
  // the system gives for the named one.
  int between = Px(look::kPicture1.left) - Px(look::kPicIcon.right()) - 2 * Px(kTextGapTwips);
  WindowDc screen(nullptr);
  titleFont_.Reset(MakeFittingFont(screen.get(), look::kTitleFace, dpi_,
                                   {{look::kTitle, between, Px(look::kLblTitle.height)}}));
  lineFont_.Reset(
      MakeFittingFont(screen.get(), look::kLineFace, dpi_,
                      {{look::kLine, between, Px(look::kHeight) - Px(look::kLabel1.top)}}));

  int width = Px(look::kWidth), height = Px(look::kHeight);
  POINT at = Centred(width, height);
  // Never activated, not even by its click: what the user types at log-on goes on to the
  // program in use.
  CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TOPMOST, kSplashClass, look::kCaption,
                  WS_POPUP, at.x, at.y, width, height, nullptr, nullptr, instance_, this);
  if (!hwnd_) return false;
  SetTimer(hwnd_, kSplashTimer, kSplashMilliseconds, nullptr);
  ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  UpdateWindow(hwnd_);
  return true;
}

void SplashWindowWin::RunModal() {
  MSG msg;
  while (splash_.Loaded()) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    // GetMessageW returns 0 only for WM_QUIT, which it has already taken off the queue, so its
    // exit code in wParam has to be posted again.
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // leave it for the main loop
      break;
    }
    if (got == -1) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void SplashWindowWin::Destroy() {
  if (!hwnd_) return;
  // Cleared before the call so the destructor never destroys the same handle a second time.
  HWND window = hwnd_;
  hwnd_ = nullptr;
  ::DestroyWindow(window);
}

LRESULT SplashWindowWin::Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kSplashTimer) splash_.Timer1Timer();
      return 0;
    case WM_LBUTTONDOWN:
      // The icons and the labels are painted on the surface, so one click handler serves all.
      splash_.Click();
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void SplashWindowWin::Paint(HDC dc) {
  for (const layout::Box& icon : {look::kPicIcon, look::kPicture1}) {
    DrawIconEx(dc, Px(icon.left), Px(icon.top), rocket_, Px(icon.width), Px(icon.height), 0,
               nullptr, DI_NORMAL);
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, look::kTextColor);
  {
    SelectGuard font(dc, titleFont_.get());
    RECT title = PxRect(look::kLblTitle);
    DrawTextW(dc, look::kTitle, -1, &title, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  }
  SelectGuard font(dc, lineFont_.get());
  RECT line = PxRect(look::kLabel1);
  DrawTextW(dc, look::kLine, -1, &line,
            DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
}

}  // namespace vx::win
