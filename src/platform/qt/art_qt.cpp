// The pictures, drawn from the same pixel maps as the Windows program's, and the faces.
#include "platform/qt/art_qt.h"

#include <QImage>

#include "qt_art.h"

namespace vx::qt {

namespace {

QImage Picture(const uint32_t* pixels, int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] = pixels[y * width + x];
  }
  return image;
}

}  // namespace

QColor ColorOf(uint32_t bbggrr) {
  return QColor(static_cast<int>(bbggrr & 0xFF), static_cast<int>((bbggrr >> 8) & 0xFF),
                static_cast<int>((bbggrr >> 16) & 0xFF));
}

QFont Font(const layout::Face& face, QFont::StyleHint hint) {
  QFont font;
  // The Windows faces are seldom on Linux: a face of the same widths stands in, so the labels
  // keep to the room the layout gives them, and the desktop's own face of that kind after it.
  QStringList faces{QString::fromWCharArray(face.name)};
  if (hint == QFont::SansSerif)
    faces << QStringLiteral("Liberation Sans") << QStringLiteral("Arial");
  if (hint == QFont::Serif)
    faces << QStringLiteral("Liberation Serif") << QStringLiteral("Times New Roman");
  if (hint == QFont::Cursive) faces << QStringLiteral("Comic Neue");
  font.setFamilies(faces);
  font.setStyleHint(hint);
  font.setPointSizeF(face.points);
  font.setBold(face.bold);
  return font;
}

QIcon RocketIcon() {
  // A drawing for every size panels and window lists ask for, so none is scaled smooth; the
  // large ones are small drawings with every pixel doubled.
  QImage rocket16 = Picture(kRocket16, kRocket16Width, kRocket16Height);
  QImage rocket20 = Picture(kRocket20, kRocket20Width, kRocket20Height);
  QImage rocket22 = Picture(kRocket22, kRocket22Width, kRocket22Height);
  QImage rocket24 = Picture(kRocket24, kRocket24Width, kRocket24Height);
  QImage rocket32 = Picture(kRocket, kRocketWidth, kRocketHeight);
  QIcon icon;
  for (const QImage& drawing :
       {rocket16, rocket20, rocket22, rocket24, rocket32,
        rocket24.scaled(48, 48, Qt::IgnoreAspectRatio, Qt::FastTransformation),
        rocket32.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::FastTransformation)}) {
    icon.addPixmap(QPixmap::fromImage(drawing));
  }
  return icon;
}

QPixmap BoosterPicture() {
  return QPixmap::fromImage(Picture(kBooster, kBoosterWidth, kBoosterHeight));
}

QPixmap ClosePicture() { return QPixmap::fromImage(Picture(kClose, kCloseWidth, kCloseHeight)); }

}  // namespace vx::qt
