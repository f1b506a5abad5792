// The least a Qt tray program can do for this job: one icon with a tip, one timer, and on each
// tick a detached start of the command when there is one. The native program is measured
// against it, built by the same compiler with the same flags and the same Qt.
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTimer>

#include "qt_art.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QStringList command = QApplication::arguments().mid(1);

  QImage image(vx::qt::kRocketWidth, vx::qt::kRocketHeight, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      image.setPixel(x, y, vx::qt::kRocket[y * image.width() + x]);
    }
  }
  QSystemTrayIcon icon(QIcon(QPixmap::fromImage(image)));
  icon.setToolTip(QStringLiteral("Reference (Interval: 1 minute)"));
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
