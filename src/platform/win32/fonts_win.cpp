#include "platform/win32/fonts_win.h"

#include <cwchar>

#include "platform/win32/handles_win.h"
#include "platform/win32/services_win.h"

namespace vx::win {

namespace {

HFONT FontOfHeight(const wchar_t* face, int pixels, bool bold) {
  return CreateFontW(-pixels, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, face);
}

// Below this the text is no longer worth reading; the smallest size is kept whatever it measures.
constexpr int kSmallestPixels = 7;

}  // namespace

SIZE TextExtent(HDC dc, HFONT font, const wchar_t* text) {
  SelectGuard selected(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text, static_cast<int>(std::wcslen(text)), &size);
  // A bold or italic face synthesised by the system may reach past the advance widths.
  TEXTMETRICW metrics{};
  if (GetTextMetricsW(dc, &metrics)) size.cx += metrics.tmOverhang;
  return size;
}

HFONT MakeFittingFont(HDC dc, const wchar_t* face, double points, bool bold, int dpi,
                      std::initializer_list<TextRoom> texts) {
  HFONT font = MakeFont(face, points, bold, dpi);
  int pixels = static_cast<int>(points * dpi / 72.0 + 0.5);
  while (font) {
    bool fits = true;
    for (const TextRoom& room : texts) {
      SIZE size = TextExtent(dc, font, room.text);
      if (size.cx > room.width || size.cy > room.height) fits = false;
    }
    if (fits || pixels <= kSmallestPixels) return font;
    DeleteObject(font);
    font = FontOfHeight(face, --pixels, bold);
  }
  return font;
}

}  // namespace vx::win
