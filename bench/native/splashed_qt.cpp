// The fair yardstick for the native program's start-up: the bare Qt tray program, but opening
// with a splash like the product's (the same size and place, the same two pictures and two
// texts in the same faces), closed by a click or after three seconds, before its tray icon is
// shown.
#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "bare_tray_qt.h"
#include "look_qt.h"
#include "qt_art.h"

namespace {

namespace look = vx::layout::splash;

class Splash : public QWidget {
 public:
  explicit Splash(QEventLoop& loop)
      : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), loop_(loop) {
    setWindowTitle(QString::fromWCharArray(look::kCaption));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(Px(look::kWidth), Px(look::kHeight));
    QRect screen = QGuiApplication::primaryScreen()->geometry();
    move(screen.x() + (screen.width() - width()) / 2,
         screen.y() + (screen.height() - height()) / 2);
    QTimer::singleShot(3000, this, [this] { loop_.quit(); });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x3A, 0x6E, 0xA5));
    QPixmap rocket = QPixmap::fromImage(
        BarePicture(vx::qt::kBooster, vx::qt::kBoosterWidth, vx::qt::kBoosterHeight));
    painter.drawPixmap(PxRect(look::kPicIcon), rocket);
    painter.drawPixmap(PxRect(look::kPicture1), rocket);
    painter.setPen(YardstickColor(look::kTextColor));
    painter.setFont(YardstickFont(look::kTitleFace, QStringLiteral("Comic Neue")));
    painter.drawText(PxRect(look::kLblTitle), Qt::AlignHCenter | Qt::AlignTop,
                     QString::fromWCharArray(look::kTitle));
    painter.setFont(YardstickFont(look::kLineFace, QStringLiteral("Liberation Sans")));
    painter.drawText(PxRect(look::kLabel1), Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
                     QString::fromWCharArray(look::kLine));
  }
  void mousePressEvent(QMouseEvent*) override { loop_.quit(); }

 private:
  QEventLoop& loop_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  {
    QEventLoop loop;
    Splash splash(loop);
    splash.show();
    loop.exec();
  }

  return RunBareTray(QStringLiteral("Splashed (Interval: 1 minute)"));
}
