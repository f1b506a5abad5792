#pragma once

#include <QTimer>
#include <QWidget>

#include "platform/qt/desktop_qt.h"
#include "platform/services.h"
#include "windows/layout.h"
#include "windows/splash.h"

namespace vx::qt {

// The start-up announcement: the rocket, the name and one line, on the desktop's colour.
class SplashWindowQt final : public QWidget, public SplashWindow, private TwipsScale {
 public:
  explicit SplashWindowQt(int dpi);
  // Shows the window and returns once it is gone; events keep flowing meanwhile.
  void RunModal();
  void Destroy() override;
  Splash& splash() { return splash_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  Splash splash_{*this};
  QTimer timer1_;
};

}  // namespace vx::qt
