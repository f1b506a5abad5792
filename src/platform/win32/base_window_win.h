#pragma once

#include <windows.h>

namespace vx::win {

// A window whose messages go to an object of T: CreateWindowExW is given the object, which the
// window keeps in GWLP_USERDATA from WM_NCCREATE to WM_NCDESTROY. T handles messages in
// Handle(); until Ready() (when T has one) they get the default handling.
template <typename T>
class BaseWindow {
 public:
  HWND hwnd() const { return hwnd_; }

 protected:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      T* made = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      made->hwnd_ = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made));
    }
    T* self = reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NCDESTROY) {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      if (self && self->hwnd_ == hwnd) self->hwnd_ = nullptr;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    if (!self || !self->Ready()) return DefWindowProcW(hwnd, message, wParam, lParam);
    return self->Handle(hwnd, message, wParam, lParam);
  }

  bool Ready() const { return true; }

  HWND hwnd_ = nullptr;
};

}  // namespace vx::win
