#include "platform/win32/form1_window_win.h"

#include <commctrl.h>
#include <windowsx.h>

#include <cmath>

#include "platform/win32/fonts_win.h"
#include "platform/win32/services_win.h"
#include "resource.h"

namespace vx::win {

namespace {

constexpr UINT_PTR kTimer1 = 1;
constexpr UINT_PTR kTrayRetryTimer = 2;
constexpr UINT kTrayRetryMs = 5000;
constexpr UINT kValidateMessage = WM_APP + 1;
constexpr COLORREF kNavy = RGB(0, 0, 0x80);
constexpr COLORREF kGrey = RGB(0x80, 0x80, 0x80);
constexpr int kFormWidth = 6255;
constexpr int kFormHeight = 1335;
constexpr int kText1Top = 480;
constexpr int kText2Left = 2272;
constexpr int kCommand1Left = 5535;
constexpr int kImage1Left = 5970;
// What stays between a label's last letter and the control after it.
constexpr int kLabelGapTwips = 30;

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

  // Creation order is the focus order.
  text1_ = MakeChild(L"EDIT", L"", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, kText1Id, 165,
                     kText1Top, 5925, 285);
  text2_ = MakeChild(L"EDIT", L"15", WS_TABSTOP | WS_BORDER | ES_CENTER | ES_AUTOHSCROLL, kText2Id,
                     kText2Left, 885, 495, 285);
  SendMessageW(text2_, EM_SETLIMITTEXT, 4, 0);
  command1_ = MakeChild(L"BUTTON", L"OK", WS_TABSTOP | BS_PUSHBUTTON, kCommand1Id, kCommand1Left,
                        863, 555, 315);
  for (HWND field : {text1_, text2_}) {
    SetWindowLongPtrW(field, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    editProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FieldProc)));
  }

  label1_ = {L"Command to run :", 165, 120, nullptr, kNavy, {}};
  label2_ = {L"Time interval :", 165, 840, nullptr, kNavy, {}};
  label3_ = {L"minutes", 2880, 840, nullptr, kNavy, {}};
  label7_ = {kCredit, 4620, 90, nullptr, kGrey, {}};
  image1_ = {Px(kImage1Left), Px(60), Px(kImage1Left + 240), Px(60 + 210)};

  SetTimer(hwnd_, kTimer1, minuteMs_, nullptr);
  return true;
}

// Fonts, label sizes and the close glyph wait for the first reveal: a program that is never
// shown starts faster and smaller without them.
void Form1Window::PrepareLook() {
  if (labelFont_.get()) return;
  // Each label has to end before the control to its right and above the one below it; a
  // face substituted for the named one may be wider, and is then made smaller.
  int gap = Px(kLabelGapTwips);
  auto room = [&](const Label& label, int right, int bottom) {
    return TextRoom{label.caption.c_str(), Px(right) - Px(label.left) - gap,
                    Px(bottom) - Px(label.top)};
  };
  // "minutes" is the longer of the two captions the unit label can show.
  Label unit = label3_;
  unit.caption = L"minutes";
  WindowDc dc(hwnd_);
  labelFont_.Reset(MakeFittingFont(
      dc.get(), L"MS Sans Serif", 13.5, true, dpi_,
      {room(label1_, label7_.left, kText1Top), room(label2_, kText2Left, kFormHeight),
       room(unit, kCommand1Left, kFormHeight)}));
  creditFont_.Reset(MakeFittingFont(dc.get(), L"MS Serif", 6, false, dpi_,
                                    {room(label7_, kImage1Left, kText1Top)}));
  fieldFont_.Reset(MakeFont(L"MS Sans Serif", 8.25, false, dpi_));
  for (HWND child : {text1_, text2_, command1_}) {
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fieldFont_.get()), FALSE);
  }
  label1_.font = label2_.font = label3_.font = labelFont_.get();
  label7_.font = creditFont_.get();
  for (Label* label : {&label1_, &label2_, &label3_, &label7_}) SizeLabel(*label);
  closeGlyph_.Reset(static_cast<HBITMAP>(
      LoadImageW(instance_, MAKEINTRESOURCEW(IDB_CLOSE), IMAGE_BITMAP, 0, 0, 0)));
}

HWND Form1Window::MakeChild(const wchar_t* cls, const wchar_t* text, DWORD style, int id, int left,
                            int top, int width, int height) {
  HWND child = CreateWindowExW(
      0, cls, text, WS_CHILD | WS_VISIBLE | style, Px(left), Px(top), Px(width), Px(height), hwnd_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
  return child;
}

void Form1Window::SizeLabel(Label& label) {
  WindowDc dc(hwnd_);
  SIZE size = TextExtent(dc.get(), label.font, label.caption.c_str());
  label.rect = {Px(label.left), Px(label.top), Px(label.left) + size.cx, Px(label.top) + size.cy};
}

// The tooltips live only while the window is shown, so a hidden program keeps no tooltip
// timers. The common controls are loaded at the first reveal and stay: the classes they
// register would outlive an unloaded library.
void Form1Window::ShowTooltips(bool shown) {
  if (!shown) {
    if (tooltip_) ::DestroyWindow(tooltip_);
    tooltip_ = nullptr;
    return;
  }
  if (tooltip_) return;
  if (!commonControls_) {
    commonControls_ = LoadSystemLibrary(L"comctl32.dll");
    using InitControls = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    auto init = FindFunction<InitControls>(commonControls_, "InitCommonControlsEx");
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    if (init) init(&controls);
  }
  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, instance_, nullptr);
  if (!tooltip_) return;
  AddTooltip(command1_, nullptr, L"Update & Save");
  AddTooltip(hwnd_, &label7_.rect, L"About");
  AddTooltip(hwnd_, &image1_, L"Exit");
}

void Form1Window::AddTooltip(HWND tool, const RECT* rect, const wchar_t* text) {
  TTTOOLINFOW info{};
  info.cbSize = TTTOOLINFOW_V2_SIZE;  // the size every version of the control accepts
  info.uFlags = TTF_SUBCLASS | (rect ? 0u : static_cast<UINT>(TTF_IDISHWND));
  info.hwnd = hwnd_;
  info.uId = rect ? reinterpret_cast<UINT_PTR>(rect) : reinterpret_cast<UINT_PTR>(tool);
  if (rect) info.rect = *rect;
  info.lpszText = const_cast<wchar_t*>(text);
  SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

bool Form1Window::PreTranslate(MSG& msg) {
  return hwnd_ && IsWindowVisible(hwnd_) && IsDialogMessageW(hwnd_, &msg);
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

void Form1Window::SetLabel3(std::wstring_view caption) {
  if (label3_.caption == caption) return;
  RECT old = label3_.rect;
  label3_.caption = caption;
  if (!label3_.font) return;  // sized at the first reveal
  SizeLabel(label3_);
  RECT both;
  UnionRect(&both, &old, &label3_.rect);
  InvalidateRect(hwnd_, &both, FALSE);
}

void Form1Window::PaintBackground(const std::vector<GradientBand>& bands) {
  RECT client;
  GetClientRect(hwnd_, &client);
  int width = client.right, height = client.bottom;
  WindowDc screen(hwnd_);
  if (!surface_.get()) surface_.Reset(CreateCompatibleBitmap(screen.get(), width, height));
  MemoryDc memory(screen.get());
  SelectGuard bitmap(memory.get(), surface_.get());
  // Scale height 255: one unit down is 1/255 of the inner height; the 2-pixel pen drawn
  // inside each box makes neighbouring bands overlap.
  auto rowOf = [height](int unit) {
    return static_cast<int>(std::lround(unit * static_cast<double>(height) / 255.0));
  };
  for (const GradientBand& band : bands) {
    int top = rowOf(std::min(band.y1, band.y2));
    int bottom = std::max(top + 2, rowOf(std::max(band.y1, band.y2)) + 1);
    RECT box{std::min(band.x1, band.x2), top, std::min(std::max(band.x1, band.x2), width), bottom};
    GdiObject<HBRUSH> brush(CreateSolidBrush(band.color));
    FillRect(memory.get(), &box, brush.get());
  }
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void Form1Window::DrawLabels(HDC dc) {
  SetBkMode(dc, TRANSPARENT);
  for (Label* label : {&label1_, &label2_, &label3_, &label7_}) {
    SelectGuard font(dc, label->font);
    SetTextColor(dc, label->color);
    RECT rect = label->rect;
    DrawTextW(dc, label->caption.c_str(), -1, &rect,
              DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  }
  if (closeGlyph_.get()) {
    MemoryDc glyph(dc);
    SelectGuard bitmap(glyph.get(), closeGlyph_.get());
    StretchBlt(dc, image1_.left, image1_.top, image1_.right - image1_.left,
               image1_.bottom - image1_.top, glyph.get(), 0, 0, 16, 14, SRCCOPY);
  }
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
    case WM_LBUTTONDOWN: {
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (PtInRect(&label7_.rect, at)) {
        form_->Label7Click();
      } else if (PtInRect(&image1_, at)) {
        form_->Image1Click();
      }
      return 0;
    }
    case WM_SETCURSOR: {
      POINT at;
      GetCursorPos(&at);
      ScreenToClient(hwnd, &at);
      if (reinterpret_cast<HWND>(wParam) == hwnd && PtInRect(&label7_.rect, at)) {
        SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32651)));  // IDC_HELP
        return TRUE;
      }
      break;
    }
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
      // No close, move or size from the keyboard: the close glyph is the way out.
      if ((wParam & 0xFFF0) == SC_CLOSE || (wParam & 0xFFF0) == SC_MOVE ||
          (wParam & 0xFFF0) == SC_SIZE) {
        return 0;
      }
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
