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
