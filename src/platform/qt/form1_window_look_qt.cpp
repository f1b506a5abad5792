// How the settings window looks: the gradient behind its controls.
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/qt/form1_window_qt.h"

namespace vx::qt {

void Form1Window::PaintBackground(const std::vector<GradientBand>& bands) {
  int w = width(), h = height();
  if (surface_.size() != size()) surface_ = QPixmap(size());
  QPainter painter(&surface_);
  for (const PixelBox& band : BandBoxes(bands, w, h)) {
    painter.fillRect(QRect(band.left, band.top, band.right - band.left, band.bottom - band.top),
                     ColorOf(band.color));
  }
  update();
}

void Form1Window::paintEvent(QPaintEvent*) {
  // A desktop that does not activate the window still gets the background.
  if (surface_.isNull() && form_ && !painting_) {
    painting_ = true;
    form_->Activate();
    painting_ = false;
  }
  QPainter painter(this);
  if (surface_.isNull()) {
    painter.fillRect(rect(), palette().window());
  } else {
    painter.drawPixmap(0, 0, surface_);
  }
}

}  // namespace vx::qt
