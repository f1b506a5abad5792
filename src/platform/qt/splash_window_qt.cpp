#include "platform/qt/splash_window_qt.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "platform/qt/form1_window_qt.h"

namespace vx::qt {

namespace {
const QColor kDarkGrey(0x40, 0x40, 0x40);
// The classic desktop colour the Windows program stands on.
const QColor kDesktop(0x3A, 0x6E, 0xA5);
}  // namespace

SplashWindowQt::SplashWindowQt(int dpi)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), dpi_(dpi) {
  setWindowTitle(QStringLiteral("Form2"));
  // Its texts are painted; a screen reader reads them here.
  setAccessibleName(QStringLiteral("Vextorin"));
  setAccessibleDescription(QStringLiteral("- Starting Minimized to Taskbar Icon -"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedSize(Px(5070), Px(885));
  QRect screen = QGuiApplication::primaryScreen()->geometry();
  move(screen.x() + (screen.width() - width()) / 2, screen.y() + (screen.height() - height()) / 2);
  timer1_.setSingleShot(true);
  // A coarse timer may fire up to 5% early; the splash stays its full three seconds.
  timer1_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer1_, &QTimer::timeout, [this] { splash_.Timer1Timer(); });
}

void SplashWindowQt::RunModal() {
  timer1_.start(kSplashMilliseconds);
  show();
  while (splash_.Loaded()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void SplashWindowQt::Destroy() {
  timer1_.stop();
  hide();
}

void SplashWindowQt::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kDesktop);
  QPixmap rocket = BoosterPicture();
  painter.drawPixmap(QRect(Px(0), Px(202), Px(480), Px(480)), rocket);
  painter.drawPixmap(QRect(Px(4590), Px(202), Px(480), Px(480)), rocket);
  painter.setPen(kDarkGrey);
  painter.setFont(Font("Comic Sans MS", 20.25, true, QFont::Cursive));
  painter.drawText(QRect(Px(600), Px(60), Px(3870), Px(720)), Qt::AlignHCenter | Qt::AlignTop,
                   QStringLiteral("Vextorin"));
  painter.setFont(Font("MS Sans Serif", 9.75, false, QFont::SansSerif));
  painter.drawText(QRect(Px(893), Px(630), Px(3285), Px(240)),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
                   QStringLiteral("- Starting Minimized to Taskbar Icon -"));
}

// The icons and the labels are painted on the surface, so one click handler serves all.
void SplashWindowQt::mousePressEvent(QMouseEvent*) { splash_.Click(); }

}  // namespace vx::qt
