// What every bare Qt yardstick does, and only that: one icon with a tip, one timer, and on each
// tick a detached start of the command given on its command line; a left click on the icon
// calls what the yardstick gives for it.
#pragma once

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "qt_art.h"

inline QImage BarePicture(const uint32_t* pixels, int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixel(x, y, pixels[y * width + x]);
  }
  return image;
}

// Shows the icon, starts the command once and then every minute, and runs the event loop.
inline int RunBareTray(const QString& tip, const std::function<void()>& clicked = {}) {
  QStringList command = QApplication::arguments().mid(1);
  QSystemTrayIcon icon(QIcon(QPixmap::fromImage(
      BarePicture(vx::qt::kRocket, vx::qt::kRocketWidth, vx::qt::kRocketHeight))));
  icon.setToolTip(tip);
  QObject::connect(&icon, &QSystemTrayIcon::activated,
                   [&clicked](QSystemTrayIcon::ActivationReason reason) {
                     if (reason == QSystemTrayIcon::Trigger && clicked) clicked();
                   });
  icon.show();
  auto tick = [&command] {
    if (!command.isEmpty()) QProcess::startDetached(command.front(), command.mid(1));
  };
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, tick);
  timer.start(REFERENCE_MINUTE_MS);
  tick();
  return QApplication::exec();
}
