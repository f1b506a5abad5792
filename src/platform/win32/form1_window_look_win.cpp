// How the settings window looks: fonts, labels, tooltips, the gradient and the close glyph.
#include <windows.h>

#include <commctrl.h>

#include <cmath>

#include "platform/win32/fonts_win.h"
#include "platform/win32/form1_window_win.h"
#include "platform/win32/services_win.h"
#include "resource.h"

namespace vx::win {

namespace {

// What stays between a label's last letter and the control after it.
constexpr int kLabelGapTwips = 30;
// What stays between the interval's digits and the field's border, each side.
constexpr int kIntervalMarginTwips = 15;
namespace look = layout::form1;

}  // namespace

// Fonts, label sizes and the close glyph wait for the first reveal: a program that is never
// shown starts faster and smaller without them.
void Form1Window::PrepareLook() {
  if (labelFont_.get()) return;
  // Each label has to end before the control to its right and above the one below it; a
  // face substituted for the named one may be wider, and is then made smaller.
  int gap = Px(kLabelGapTwips);
  auto room = [&](const Label& label, int right, int bottom) {
    return TextRoom{label.caption.c_str(), Px(right) - Px(label.box.left) - gap,
                    Px(bottom) - Px(label.box.top)};
  };
  Label unit = label3_;
  unit.caption = kLongerMinuteWord;
  WindowDc dc(hwnd_);
  labelFont_.Reset(MakeFittingFont(dc.get(), look::kLabelFace, dpi_,
                                   {room(label1_, look::kLabel7.left, look::kText1.top),
                                    room(label2_, look::kText2.left, look::kHeight),
                                    room(unit, look::kCommand1.left, look::kHeight)}));
  creditFont_.Reset(MakeFittingFont(dc.get(), look::kCreditFace, dpi_,
                                    {room(label7_, look::kImage1.left, look::kText1.top)}));
  fieldFont_.Reset(MakeFont(look::kFieldFace, dpi_));
  for (HWND child : {text1_, command1_}) {
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(fieldFont_.get()), FALSE);
  }
  FitIntervalField(dc.get());
  label1_.font = label2_.font = label3_.font = labelFont_.get();
  label7_.font = creditFont_.get();
  for (Label* label : {&label1_, &label2_, &label3_, &label7_}) SizeLabel(*label);
  closeGlyph_.Reset(static_cast<HBITMAP>(
      LoadImageW(instance_, MAKEINTRESOURCEW(IDB_CLOSE), IMAGE_BITMAP, 0, 0, 0)));
}

// Every number the interval field can hold shows whole, with the caret after it as typing
// leaves it. The field keeps a pixel of margin each side, not the half character a TrueType face
// standing in for the layout's bitmap one is given (Wine's, which scrolled the first digit of
// 1440 out of sight), and its face steps down in size where four digits still do not fit.
void Form1Window::FitIntervalField(HDC dc) {
  int margin = Px(kIntervalMarginTwips);
  UINT caret = 1;
  if (!SystemParametersInfoW(SPI_GETCARETWIDTH, 0, &caret, 0)) caret = 1;
  intervalFont_.Reset(MakeFontThatFits(look::kFieldFace, dpi_, [&](HFONT font) {
    // The font and the margins first: the field's text room follows from them.
    SendMessageW(text2_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(text2_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(margin, margin));
    RECT room{};
    SendMessageW(text2_, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&room));
    // The widest digit as many times as the field takes digits.
    wchar_t widestDigit = L'0';
    int widestWidth = 0;
    for (wchar_t digit = L'0'; digit <= L'9'; ++digit) {
      wchar_t text[] = {digit, L'\0'};
      int width = TextExtent(dc, font, text).cx;
      if (width > widestWidth) {
        widestDigit = digit;
        widestWidth = width;
      }
    }
    std::wstring widest(static_cast<size_t>(look::kText2MaxLength), widestDigit);
    return TextExtent(dc, font, widest.c_str()).cx + static_cast<int>(caret) <=
           room.right - room.left;
  }));
}

void Form1Window::SizeLabel(Label& label) {
  WindowDc dc(hwnd_);
  SIZE size = TextExtent(dc.get(), label.font, label.caption.c_str());
  label.rect = {Px(label.box.left), Px(label.box.top), Px(label.box.left) + size.cx,
                Px(label.box.top) + size.cy};
  // The label's window covers its text, so a reader that points finds it there.
  MoveWindow(label.window, label.rect.left, label.rect.top, size.cx, size.cy, FALSE);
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
  AddTooltip(command1_, look::kCommand1Tip);
  AddTooltip(label7_.window, look::kLabel7Tip);
  AddTooltip(image1Window_, look::kImage1Tip);
}

void Form1Window::AddTooltip(HWND tool, const wchar_t* text) {
  TTTOOLINFOW info{};
  info.cbSize = TTTOOLINFOW_V2_SIZE;  // the size every version of the control accepts
  info.uFlags = TTF_SUBCLASS | TTF_IDISHWND;
  info.hwnd = hwnd_;
  info.uId = reinterpret_cast<UINT_PTR>(tool);
  info.lpszText = const_cast<wchar_t*>(text);
  SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void Form1Window::SetLabel3(std::wstring_view caption) {
  if (label3_.caption == caption) return;
  RECT old = label3_.rect;
  label3_.caption = caption;
  SetWindowTextW(label3_.window, label3_.caption.c_str());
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
  for (const PixelBox& band : BandBoxes(bands, width, height)) {
    RECT box{band.left, band.top, band.right, band.bottom};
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

}  // namespace vx::win
