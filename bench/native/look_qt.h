// The window layout's boxes, faces and colours in Qt's terms, for the yardsticks that must look
// like the product's windows at the display's 96 dpi.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <cstdint>

#include "windows/layout.h"

inline QFont YardstickFont(const vx::layout::Face& face, const QString& standIn) {
  QFont font;
  font.setFamilies({QString::fromWCharArray(face.name), standIn});
  font.setPointSizeF(face.points);
  font.setBold(face.bold);
  return font;
}

inline QColor YardstickColor(uint32_t bbggrr) {
  return QColor(static_cast<int>(bbggrr & 0xFF), static_cast<int>((bbggrr >> 8) & 0xFF),
                static_cast<int>((bbggrr >> 16) & 0xFF));
}

inline int Px(int twips) { return (twips * 96 + 720) / 1440; }

inline QRect PxRect(const vx::layout::Box& box) {
  return QRect(Px(box.left), Px(box.top), Px(box.width), Px(box.height));
}
