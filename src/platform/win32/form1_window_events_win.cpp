// What reaches the settings window: its messages, its fields' and its pressable labels'.
#include <windows.h>

#include <windowsx.h>

#include "platform/win32/accessible_win.h"
#include "platform/win32/form1_window_win.h"

namespace vx::win {

LRESULT Form1Window::Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == taskbarCreated_ && taskbarCreated_ != 0) {
    form_->TaskbarCreated();
    return 0;
  }
  switch (message) {
    case WM_MOUSEMOVE: {
      // Also the tray icon's callback: the mouse message arrives as the X coordinate.
      form_->MouseMove(GET_X_LPARAM(lParam));
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd, focus)) lastFocus_ = focus;
      } else {
        form_->Activate();
        if (lastFocus_ && IsWindow(lastFocus_)) SetFocus(lastFocus_);
      }
      return 0;
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wParam) == label7_.window) {
        SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32651)));  // IDC_HELP
        return TRUE;
      }
      break;
    case WM_DRAWITEM:
      return TRUE;  // the labels' windows: the form has drawn them already
    case kPressMessage:
      Press(static_cast<int>(wParam));
      return 0;
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == kCommand1Id && code == BN_CLICKED) {
        form_->Command1Click();
      } else if (id == kText1Id && code == EN_CHANGE && !settingText_) {
        form_->Text1Change();
      } else if (id == kText2Id && code == EN_CHANGE && !settingText_) {
        form_->Text2Change();
      }
      return 0;
    }
    case kValidateMessage:
      form_->Text2FocusMoved(true);
      return 0;
    case WM_TIMER:
      if (wParam == kTimer1) form_->Timer1Timer();
      if (wParam == kTrayRetryTimer) form_->TrayRetryTimer();
      return 0;
    case WM_ERASEBKGND:
      if (surface_.get()) return 1;
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (surface_.get()) {
        MemoryDc memory(dc);
        SelectGuard bitmap(memory.get(), surface_.get());
        RECT client;
        GetClientRect(hwnd, &client);
        BitBlt(dc, 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
      }
      DrawLabels(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SYSCOMMAND:
      // Alt+F4 puts the window away, as Escape does; quitting is the close glyph's.
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        form_->QueryUnload();
        return 0;
      }
      // No move or size from the keyboard.
      if ((wParam & 0xFFF0) == SC_MOVE || (wParam & 0xFFF0) == SC_SIZE) return 0;
      break;
    case WM_GETOBJECT:
      if (LRESULT object = DialogObject(hwnd, wParam, lParam, layout::form1::kReadName))
        return object;
      break;
    case WM_ENDSESSION:
      // Windows ends the process after this; the icon goes first.
      if (wParam) form_->Unload();
      return 0;
    case WM_CLOSE:
      // Asked from outside (task manager, an installer): quit as the close glyph does.
      form_->Quit();
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void Form1Window::Press(int id) {
  // Only what the user can see can be pressed.
  if (!IsWindowVisible(hwnd_)) return;
  if (id == kLabel7Id) form_->Label7Click();
  if (id == kImage1Id) form_->Image1Click();
}

LRESULT CALLBACK Form1Window::PressableProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<Form1Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return self->HandlePressable(hwnd, message, wParam, lParam);
}

LRESULT Form1Window::HandlePressable(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCHITTEST:
      return HTCLIENT;  // a plain label lets the clicks through to the form
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:  // labels take double clicks; each is a click here
      // A click, as on the label it stands for: the focus stays where it is.
      if (form_) Press(GetDlgCtrlID(control));
      return 0;
    case WM_GETOBJECT:
      if (LRESULT object = PushButtonObject(control, wParam, lParam, kPressMessage)) return object;
      break;
    default:
      break;
  }
  return CallWindowProcW(staticProc_, control, message, wParam, lParam);
}

LRESULT CALLBACK Form1Window::FieldProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<Form1Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return self->HandleField(hwnd, message, wParam, lParam);
}

LRESULT Form1Window::HandleField(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR && wParam == 1) {
    // Ctrl+A selects all, as in every other text field the user knows.
    SendMessageW(field, EM_SETSEL, 0, -1);
    return 0;
  }
  if (field == text1_) {
    if (message == WM_GETDLGCODE && lParam) {
      auto* msg = reinterpret_cast<MSG*>(lParam);
      // Enter belongs to the command field, not to the dialog navigation.
      if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        return CallWindowProcW(editProc_, field, message, wParam, lParam) | DLGC_WANTALLKEYS;
      }
    }
    if (message == WM_CHAR && wParam == VK_RETURN) form_->Text1KeyPress(static_cast<int>(wParam));
  }
  if (field == text2_ && message == WM_GETOBJECT) {
    if (LRESULT object = DescribedObject(field, wParam, lParam, layout::form1::kText2Description))
      return object;
  }
  if (field == text2_ && message == WM_KILLFOCUS) {
    HWND next = reinterpret_cast<HWND>(wParam);
    // Validate only when the focus goes to another control of this window.
    if (next && IsChild(hwnd_, next)) {
      form_->Text2FocusLeaving();
      PostMessageW(hwnd_, kValidateMessage, 0, 0);
    }
  }
  return CallWindowProcW(editProc_, field, message, wParam, lParam);
}

}  // namespace vx::win
