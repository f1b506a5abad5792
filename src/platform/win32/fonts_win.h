#pragma once

#include <windows.h>

#include <initializer_list>

#include "windows/layout.h"

namespace vx::win {

// A text and the box it has to end inside, in pixels.
struct TextRoom {
  const wchar_t* text;
  int width;
  int height;
};

// The face at a height in pixels, and the height its points make at the given dots per inch.
HFONT MakeFontOfPixels(const layout::Face& face, int pixels);
int FacePixels(const layout::Face& face, int dpi);

// Below this a text is no longer worth reading: the smallest size is kept whatever it measures.
inline constexpr int kSmallestFontPixels = 7;

// The named face at the given size, or, where fits(font) says the face the system actually
// gives is too large, at the largest smaller size for which it holds. The font fits was last
// asked about is the one returned, and the larger ones are deleted after it was asked about,
// so fits may hand each to a control.
template <typename Fits>
HFONT MakeFontThatFits(const layout::Face& face, int dpi, Fits fits) {
  int pixels = FacePixels(face, dpi);
  HFONT font = MakeFontOfPixels(face, pixels), larger = nullptr;
  while (font) {
    bool fitted = fits(font);
    if (larger) DeleteObject(larger);
    if (fitted || pixels <= kSmallestFontPixels) return font;
    larger = font;
    font = MakeFontOfPixels(face, --pixels);
  }
  return larger;
}

// The named face at the given size, or, where the face the system actually gives measures
// wider or taller than the room of any of the texts, at the largest smaller size that fits.
// The layout is fixed in twips, so a substituted face must not run into the next control.
HFONT MakeFittingFont(HDC dc, const layout::Face& face, int dpi,
                      std::initializer_list<TextRoom> texts);

HFONT MakeFont(const layout::Face& face, int dpi);

// A box of the layout in pixels at the given dots per inch.
RECT PixelRect(const layout::Box& box, int dpi);

// The layout's twips in the pixels of a screen of `dpi` dots per inch, for the windows.
class TwipsScale {
 public:
  explicit TwipsScale(int dpi) : dpi_(dpi) {}
  int Px(int twips) const;
  RECT PxRect(const layout::Box& box) const { return PixelRect(box, dpi_); }
  // The top left corner of a window of the given size centred on the primary screen.
  static POINT Centred(int width, int height);
  // The dots per inch of the screen, 96 where it cannot be read.
  static int ScreenDpi();

 protected:
  int dpi_;
};

// The extent of a text in a font, as drawn on one line.
SIZE TextExtent(HDC dc, HFONT font, const wchar_t* text);

}  // namespace vx::win
