#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <cstdint>

#include "windows/layout.h"

namespace vx::qt {

// The pictures and the faces both windows draw with.

// A Windows face by name, with the stand-ins Linux has for it.
QFont Font(const layout::Face& face, QFont::StyleHint hint);
// A colour written 0x00BBGGRR.
QColor ColorOf(uint32_t bbggrr);

// The rocket in the sizes the tray and the windows ask for.
QIcon RocketIcon();
// The splash's upright rocket with two side boosters.
QPixmap BoosterPicture();
// The settings window's close glyph, a black x on a raised grey button face.
QPixmap ClosePicture();

}  // namespace vx::qt
