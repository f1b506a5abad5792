// What reaches the settings window: the tray's clicks and quit, the window's own events.
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>

#include "platform/qt/form1_window_qt.h"

namespace vx::qt {

void Form1Window::TrayActivated() {
  if (!form_) return;
  // As the shell's callback reports it: the button's message as an X coordinate.
  form_->MouseMove(kWmLButtonDown);
}

void Form1Window::QuitAsked() {
  if (form_) form_->Image1Click();
}

void Form1Window::TrayHostAppeared() {
  if (form_) form_->TaskbarCreated();
}

bool Form1Window::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate && form_) form_->Activate();
  return QWidget::event(e);
}

bool Form1Window::eventFilter(QObject* watched, QEvent* e) {
  if (watched == text2_ && e->type() == QEvent::FocusOut) {
    Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
    // Only a move to another control of this window validates, not a box or another window.
    if (form_ && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      form_->Text2FocusLeaving();
      QTimer::singleShot(0, this, [this] {
        QWidget* now = QApplication::focusWidget();
        if (form_) form_->Text2FocusMoved(now && now != text2_ && isAncestorOf(now));
      });
    }
  }
  return QWidget::eventFilter(watched, e);
}

void Form1Window::closeEvent(QCloseEvent* e) {
  // The window manager's close (Alt+F4) puts the window away; quitting is the close glyph's,
  // with its question. A session's end takes the X and bus connections, and the icon with them.
  e->ignore();
  if (form_) form_->QueryUnload();
}

void Form1Window::keyPressEvent(QKeyEvent* e) {
  // The fields and OK leave Escape to their window.
  if (e->key() == Qt::Key_Escape && form_) {
    form_->KeyDown(kKeyEscape);
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace vx::qt
