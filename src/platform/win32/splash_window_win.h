#pragma once

#include <windows.h>

#include "platform/services.h"
#include "platform/win32/base_window_win.h"
#include "platform/win32/fonts_win.h"
#include "platform/win32/handles_win.h"
#include "platform/win32/services_win.h"
#include "windows/splash.h"

namespace vx::win {

inline constexpr wchar_t kSplashClass[] = L"VextorinSplash";

// The start-up splash; any click on it, or its timer, closes it.
class SplashWindowWin final : public SplashWindow,
                              public BaseWindow<SplashWindowWin>,
                              private TwipsScale {
 public:
  SplashWindowWin(HINSTANCE instance, int dpi);
  SplashWindowWin(const SplashWindowWin&) = delete;
  SplashWindowWin& operator=(const SplashWindowWin&) = delete;
  ~SplashWindowWin() override;

  bool Create();
  // Runs the window's messages, and everyone else's, until the splash is unloaded.
  void RunModal();
  Splash& splash() { return splash_; }
  void Destroy() override;

 private:
  friend class BaseWindow<SplashWindowWin>;
  LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void Paint(HDC dc);

  HINSTANCE instance_;
  HICON rocket_ = nullptr;
  GdiObject<HFONT> titleFont_, lineFont_;
  Splash splash_{*this};
};

}  // namespace vx::win
