#include "platform/win32/form1_window_win.h"

#include <commctrl.h>

#include "platform/win32/services_win.h"
#include "resource.h"

namespace vx::win {

namespace {

namespace look = layout::form1;

}  // namespace

Form1Window::Form1Window(HINSTANCE instance, unsigned minuteMs)
    : TwipsScale(ScreenDpi()), instance_(instance), minuteMs_(minuteMs) {}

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

  int width = Px(look::kWidth), height = Px(look::kHeight);
  POINT at = Centred(width, height);
  // A tool window keeps it off the taskbar; a popup has no border, caption or system menu.
  CreateWindowExW(WS_EX_TOOLWINDOW, kForm1Class, look::kCaption, WS_POPUP, at.x, at.y, width,
                  height, nullptr, nullptr, instance_, this);
  if (!hwnd_) return false;
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));

  label1_ = {look::kLabel1Caption, look::kLabel1, nullptr, look::kLabelColor, {}, nullptr};
  label2_ = {look::kLabel2Caption, look::kLabel2, nullptr, look::kLabelColor, {}, nullptr};
  label3_ = {
      UnitLabel(kDefaultIntervalText), look::kLabel3, nullptr, look::kLabelColor, {}, nullptr};
  label7_ = {kCredit, look::kLabel7, nullptr, look::kCreditColor, {}, nullptr};
  image1_ = PxRect(look::kImage1);

  // Creation order is the focus order, and the order a screen reader reads: each label comes
  // right before its field, so the field takes the label's text as its name.
  MakeLabel(label1_, kLabel1Id);
  text1_ = MakeChild(L"EDIT", L"", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, kText1Id, look::kText1);
  MakeLabel(label2_, kLabel2Id);
  text2_ = MakeChild(L"EDIT", kDefaultIntervalText,
                     WS_TABSTOP | WS_BORDER | ES_CENTER | ES_AUTOHSCROLL, kText2Id, look::kText2);
  SendMessageW(text2_, EM_SETLIMITTEXT, look::kText2MaxLength, 0);
  MakeLabel(label3_, kLabel3Id);
  command1_ = MakeChild(L"BUTTON", look::kCommand1Caption, WS_TABSTOP | BS_PUSHBUTTON, kCommand1Id,
                        look::kCommand1);
  for (HWND field : {text1_, text2_}) {
    SetWindowLongPtrW(field, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    editProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FieldProc)));
  }
  // The credit and the glyph answer clicks and a reader's press, and take no Tab stop.
  MakeLabel(label7_, kLabel7Id);
  SetWindowTextW(label7_.window, look::kLabel7Name);
  image1Window_ = MakeChild(L"STATIC", look::kImage1Name, SS_OWNERDRAW, kImage1Id, look::kImage1);
  for (HWND pressable : {label7_.window, image1Window_}) {
    SetWindowLongPtrW(pressable, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    staticProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(pressable, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PressableProc)));
  }

  SetTimer(hwnd_, kTimer1, minuteMs_, nullptr);
  return true;
}

HWND Form1Window::MakeChild(const wchar_t* cls, const wchar_t* text, DWORD style, int id,
                            const layout::Box& box) {
  return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, Px(box.left), Px(box.top),
                         Px(box.width), Px(box.height), hwnd_,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
}

// The form draws the label; its window, owner-drawn with nothing, carries the caption for
// assistive technology and lets the gradient show through.
HWND Form1Window::MakeLabel(Label& label, int id) {
  label.window = MakeChild(L"STATIC", label.caption.c_str(), SS_OWNERDRAW, id, label.box);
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

void Form1Window::ToFront() {
  // Also reached by a real mouse move that looks like the tray's click: then it is in front.
  if (GetForegroundWindow() == hwnd_) return;
  // Shown afresh, as at a reveal: Wine without a window manager moves the X keyboard focus to
  // a frameless window only when it is mapped.
  ShowWindow(hwnd_, SW_HIDE);
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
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
  // The field's own notice of the change is not passed on: Form1 raises Change for its writes.
  settingText_ = true;
  SetWindowTextW(FieldWindow(field), std::wstring(text).c_str());
  settingText_ = false;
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

}  // namespace vx::win
