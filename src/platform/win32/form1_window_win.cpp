#include "platform/win32/form1_window_win.h"

#include <commctrl.h>
#include <windowsx.h>

#include "platform/win32/accessible_win.h"
#include "platform/win32/services_win.h"
#include "resource.h"

namespace vx::win {

namespace {

constexpr UINT_PTR kTimer1 = 1;
constexpr UINT_PTR kTrayRetryTimer = 2;
constexpr UINT kTrayRetryMs = 5000;
constexpr UINT kValidateMessage = WM_APP + 1;
constexpr UINT kPressMessage = WM_APP + 2;
constexpr COLORREF kNavy = RGB(0, 0, 0x80);
constexpr COLORREF kGrey = RGB(0x80, 0x80, 0x80);

}  // namespace

Form1Window::Form1Window(HINSTANCE instance, unsigned minuteMs)
    : instance_(instance), minuteMs_(minuteMs) {
  WindowDc screen(nullptr);
  dpi_ = GetDeviceCaps(screen.get(), LOGPIXELSX);
  if (dpi_ <= 0) dpi_ = 96;
}

Form1Window::~Form1Window() {
  form_ = nullptr;  // gone before us; the last messages go to the default handling
  if (hwnd_) ::DestroyWindow(hwnd_);
}

bool Form1Window::Create(Form1& form) {
  form_ = &form;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance_;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = kForm1Class;
  bigIcon_ = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDI_ROCKET), IMAGE_ICON,
                                           GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                                           LR_SHARED));
  smallIcon_ = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(IDI_ROCKET), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  wc.hIcon = bigIcon_;
  wc.hIconSm = smallIcon_;
  if (!RegisterClassExW(&wc)) return false;

  taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");

  int width = Px(kFormWidth), height = Px(kFormHeight);
  int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  // A tool window keeps it off the taskbar; a popup has no border, caption or system menu.
  hwnd_ = CreateWindowExW(WS_EX_TOOLWINDOW, kForm1Class, L"Vextorin v1.0 - \u00a9 Vextorin project",
                          WS_POPUP, x, y, width, height, nullptr, nullptr, instance_, this);
  if (!hwnd_) return false;
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));

  label1_ = {L"Command to run :", 165, 120, nullptr, kNavy, {}, nullptr};
  label2_ = {L"Time interval :", 165, 840, nullptr, kNavy, {}, nullptr};
  label3_ = {L"minutes", 2880, 840, nullptr, kNavy, {}, nullptr};
  label7_ = {kCredit, 4620, 90, nullptr, kGrey, {}, nullptr};
  image1_ = {Px(kImage1Left), Px(60), Px(kImage1Left + 240), Px(60 + 210)};

  // Creation order is the focus order, and the order a screen reader reads: each label comes
  // right before its field, so the field takes the label's text as its name.
  MakeLabel(label1_, kLabel1Id, 2520, 360);
  text1_ = MakeChild(L"EDIT", L"", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, kText1Id, 165,
                     kText1Top, 5925, 285);
  MakeLabel(label2_, kLabel2Id, 1995, 360);
  text2_ = MakeChild(L"EDIT", L"15", WS_TABSTOP | WS_BORDER | ES_CENTER | ES_AUTOHSCROLL, kText2Id,
                     kText2Left, 885, 495, 285);
  SendMessageW(text2_, EM_SETLIMITTEXT, 4, 0);
  MakeLabel(label3_, kLabel3Id, 1110, 360);
  command1_ = MakeChild(L"BUTTON", L"OK", WS_TABSTOP | BS_PUSHBUTTON, kCommand1Id, kCommand1Left,
                        863, 555, 315);
  for (HWND field : {text1_, text2_}) {
    SetWindowLongPtrW(field, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    editProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FieldProc)));
  }
  // The credit and the glyph answer clicks and a reader's press, and take no Tab stop.
  MakeLabel(label7_, kLabel7Id, 1245, 150);
  SetWindowTextW(label7_.window, L"About Vextorin");
  image1Window_ =
      MakeChild(L"STATIC", L"Quit Vextorin", SS_OWNERDRAW, kImage1Id, kImage1Left, 60, 240, 210);
  for (HWND pressable : {label7_.window, image1Window_}) {
    SetWindowLongPtrW(pressable, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    staticProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(pressable, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PressableProc)));
  }

  SetTimer(hwnd_, kTimer1, minuteMs_, nullptr);
  return true;
}

HWND Form1Window::MakeChild(const wchar_t* cls, const wchar_t* text, DWORD style, int id, int left,
                            int top, int width, int height) {
  HWND child = CreateWindowExW(
      0, cls, text, WS_CHILD | WS_VISIBLE | style, Px(left), Px(top), Px(width), Px(height), hwnd_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
  return child;
}

// The form draws the label; its window, owner-drawn with nothing, carries the caption for
// assistive technology and lets the gradient show through.
HWND Form1Window::MakeLabel(Label& label, int id, int width, int height) {
  label.window = MakeChild(L"STATIC", label.caption.c_str(), SS_OWNERDRAW, id, label.left,
                           label.top, width, height);
  return label.window;
}

bool Form1Window::PreTranslate(MSG& msg) {
  if (!hwnd_ || !IsWindowVisible(hwnd_)) return false;
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE &&
      (msg.hwnd == hwnd_ || IsChild(hwnd_, msg.hwnd))) {
    form_->KeyDown(kKeyEscape);
    return true;
  }
  return IsDialogMessageW(hwnd_, &msg);
}

uint32_t Form1Window::NativeHandle() {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd_));
}

uint32_t Form1Window::IconHandle() {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(smallIcon_));
}

int Form1Window::ScreenWidthTwips() { return GetSystemMetrics(SM_CXSCREEN) * TwipsPerPixelX(); }

bool Form1Window::Visible() { return IsWindowVisible(hwnd_) != FALSE; }

void Form1Window::Show() {
  PrepareLook();
  ShowTooltips(true);
  ShowWindow(hwnd_, SW_SHOW);
  // The tray click gives us the right to come to the front.
  SetForegroundWindow(hwnd_);
  if (!shownOnce_) {
    shownOnce_ = true;
    SetFocus(text1_);
  }
}

void Form1Window::Hide() {
  ShowWindow(hwnd_, SW_HIDE);
  ShowTooltips(false);
  // Every activation paints the background afresh, so a hidden window needs no surface.
  surface_.Reset();
}

void Form1Window::SetWindowPos(int insertAfter, int x, int y, int cx, int cy, int flags) {
  ::SetWindowPos(hwnd_, reinterpret_cast<HWND>(static_cast<INT_PTR>(insertAfter)), x, y, cx, cy,
                 static_cast<UINT>(flags));
}

std::wstring Form1Window::Text(Field field) {
  HWND edit = FieldWindow(field);
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
  int length = GetWindowTextW(edit, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(length));
  return text;
}

void Form1Window::SetText(Field field, std::wstring_view text) {
  if (Text(field) == text) return;
  settingText_ = true;
  SetWindowTextW(FieldWindow(field), std::wstring(text).c_str());
  settingText_ = false;
  // Change is raised here, once, for changes made by code.
  if (field == Field::Text1) form_->Text1Change();
  if (field == Field::Text2) form_->Text2Change();
}

void Form1Window::EnableTimer1(bool enabled) {
  if (enabled) {
    SetTimer(hwnd_, kTimer1, minuteMs_, nullptr);
  } else {
    KillTimer(hwnd_, kTimer1);
  }
}

void Form1Window::EnableTrayRetry(bool enabled) {
  if (enabled) {
    SetTimer(hwnd_, kTrayRetryTimer, kTrayRetryMs, nullptr);
  } else {
    KillTimer(hwnd_, kTrayRetryTimer);
  }
}

int Form1Window::ShowMessageBox(std::wstring_view prompt, int style, std::wstring_view title) {
  return MessageBoxW(hwnd_, std::wstring(prompt).c_str(), std::wstring(title).c_str(),
                     static_cast<UINT>(style));
}

void Form1Window::ShowSplashModal() {
  splash_ = std::make_unique<SplashWindowWin>(instance_, dpi_);
  if (splash_->Create()) splash_->RunModal();
}

void Form1Window::UnloadSplash() {
  if (splash_) splash_->splash().Unload();
  splash_.reset();
}

void Form1Window::DestroyWindow() {
  HWND window = hwnd_;
  hwnd_ = nullptr;
  if (window) ::DestroyWindow(window);
}

void Form1Window::EndProcess() { ExitProcess(0); }

bool Form1Window::RunPendingValidate() {
  if (!validatePending_) return true;
  validatePending_ = false;
  return form_->Text2Validate();
}

LRESULT CALLBACK Form1Window::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    static_cast<Form1Window*>(create->lpCreateParams)->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<Form1Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self || !self->form_ || message == WM_NCDESTROY) {
    if (message == WM_NCDESTROY) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  return self->Handle(hwnd, message, wParam, lParam);
}

LRESULT Form1Window::Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == taskbarCreated_ && taskbarCreated_ != 0) {
    form_->TaskbarCreated();
    return 0;
  }
  switch (message) {
    case WM_MOUSEMOVE: {
      // Also the tray icon's callback: the mouse message arrives as the X coordinate.
      int x = GET_X_LPARAM(lParam);
      form_->MouseMove(form_->ScaleIsPixels() ? x : x * TwipsPerPixelX());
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
        // The interval is checked before OK acts on it; a rejected value is shown first.
        if (RunPendingValidate()) form_->Command1Click();
      } else if (id == kText1Id && code == EN_CHANGE && !settingText_) {
        form_->Text1Change();
      } else if (id == kText2Id && code == EN_CHANGE && !settingText_) {
        form_->Text2Change();
      }
      return 0;
    }
    case kValidateMessage:
      RunPendingValidate();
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
    if (message == WM_CHAR && wParam == VK_RETURN) {
      if (!RunPendingValidate()) return 0;
      form_->Text1KeyPress(static_cast<int>(wParam));
    }
  }
  if (field == text2_ && message == WM_KILLFOCUS) {
    HWND next = reinterpret_cast<HWND>(wParam);
    // Validate only when the focus goes to another control of this window.
    if (next && IsChild(hwnd_, next)) {
      validatePending_ = true;
      PostMessageW(hwnd_, kValidateMessage, 0, 0);
    }
  }
  return CallWindowProcW(editProc_, field, message, wParam, lParam);
}

}  // namespace vx::win
