#include "platform/qt/splash_window_qt.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "platform/qt/art_qt.h"
#include "platform/qt/desktop_qt.h"

namespace vx::qt {

namespace {
// The classic desktop colour the Windows program stands on.
const QColor kDesktop(0x3A, 0x6E, 0xA5);
namespace look = layout::splash;
}  // namespace

// Typed as a splash, and never given the keyboard: what the user types at log-on goes on to
// the program in use. A click, which is all the splash takes, still reaches it.
SplashWindowQt::SplashWindowQt(int dpi)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      TwipsScale(dpi) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowTitle(QString::fromWCharArray(look::kCaption));
  // Its texts are painted; a screen reader reads them here.
  setAccessibleName(QString::fromWCharArray(look::kTitle));
  setAccessibleDescription(QString::fromWCharArray(look::kLine));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedSize(Px(look::kWidth), Px(look::kHeight));
  move(Centred(size()));
  timer1_.setSingleShot(true);
  // A coarse timer may fire up to 5% early; the splash stays its full three seconds.
  timer1_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer1_, &QTimer::timeout, [this] { splash_.Timer1Timer(); });
}

void SplashWindowQt::RunModal() {
  timer1_.start(kSplashMilliseconds);
  KeepOffTaskbar(*this);
  KeepOffKeyboard(*this);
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
  painter.drawPixmap(PxRect(look::kPicIcon), rocket);
  painter.drawPixmap(PxRect(look::kPicture1), rocket);
  painter.setPen(ColorOf(look::kTextColor));
  painter.setFont(Font(look::kTitleFace, QFont::Cursive));
  painter.drawText(PxRect(look::kLblTitle), Qt::AlignHCenter | Qt::AlignTop,
                   QString::fromWCharArray(look::kTitle));
  painter.setFont(Font(look::kLineFace, QFont::SansSerif));
  painter.drawText(PxRect(look::kLabel1), Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
                   QString::fromWCharArray(look::kLine));
}

// The icons and the labels are painted on the surface, so one click handler serves all.
void SplashWindowQt::mousePressEvent(QMouseEvent*) { splash_.Click(); }

}  // namespace vx::qt
