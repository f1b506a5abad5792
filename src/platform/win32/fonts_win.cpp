/*
 * Turns layout faces and twip boxes into GDI fonts, pixel rectangles and text measurements. A
 * face's points become a pixel height through FacePixels, MakeFont builds the font at that height,
 * and MakeFittingFont hands MakeFontThatFits a test that measures each text with TextExtent
 * against its room.
 */
#include "platform/win32/fonts_win.h"

#include <cwchar>

#include "platform/win32/handles_win.h"
#include "platform/win32/services_win.h"

namespace vx::win {

HFONT MakeFontOfPixels(const layout::Face& face, int pixels) {
  // A negative height asks GDI for that character height in pixels, not the cell height.
  return CreateFontW(-pixels, 0, 0, 0, face.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, face.name);
}

int FacePixels(const layout::Face& face, int dpi) {
  // Points to pixels, rounded to nearest: 10 points at 96 dpi is 10*96/72 = 13.33, plus 0.5,
  // truncated to 13.
  return static_cast<int>(face.points * dpi / 72.0 + 0.5);
}

SIZE TextExtent(HDC dc, HFONT font, const wchar_t* text) {
  SelectGuard selected(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text, static_cast<int>(std::wcslen(text)), &size);
  // A bold or italic face synthesised by the system may reach past the advance widths.
  TEXTMETRICW metrics{};
  if (GetTextMetricsW(dc, &metrics)) size.cx += metrics.tmOverhang;
  return size;
}

HFONT MakeFont(const layout::Face& face, int dpi) {
  return MakeFontOfPixels(face, FacePixels(face, dpi));
}

int TwipsScale::Px(int twips) const { return ScaleTwips(twips, dpi_); }

POINT TwipsScale::Centred(int width, int height) {
  return {(GetSystemMetrics(SM_CXSCREEN) - width) / 2,
          (GetSystemMetrics(SM_CYSCREEN) - height) / 2};
}

int TwipsScale::ScreenDpi() {
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  // A screen that gives no device context, or reads zero, falls back to 96.
  return dpi > 0 ? dpi : 96;
}

RECT PixelRect(const layout::Box& box, int dpi) {
  return {ScaleTwips(box.left, dpi), ScaleTwips(box.top, dpi), ScaleTwips(box.right(), dpi),
          ScaleTwips(box.bottom(), dpi)};
}

HFONT MakeFittingFont(HDC dc, const layout::Face& face, int dpi,
                      std::initializer_list<TextRoom> texts) {
  return MakeFontThatFits(face, dpi, [&](HFONT font) {
    for (const TextRoom& room : texts) {
      SIZE size = TextExtent(dc, font, room.text);
      // Any one text too wide or too tall rejects this font, so the next smaller size is tried.
      if (size.cx > room.width || size.cy > room.height) return false;
    }
    return true;
  });
}

}  // namespace vx::win
