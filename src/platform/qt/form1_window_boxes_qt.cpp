// The settings window's message boxes: owned by the window, and the keyboard given back to it.
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <functional>
#include <utility>

#include "platform/qt/form1_window_qt.h"

namespace vx::qt {
namespace {

// Acts when the box is asked to close (Alt+F4, the title bar's close) while it is still up.
class OnClose : public QObject {
 public:
  explicit OnClose(std::function<void()> action) : action_(std::move(action)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Close) action_();
    return false;
  }

 private:
  std::function<void()> action_;
};

}  // namespace

int Form1Window::ShowMessageBox(std::wstring_view prompt, int style, std::wstring_view title) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (style & kBoxIconMask) {
    case kBoxIconWarning:
      icon = QMessageBox::Warning;
      break;
    case kBoxIconInformation:
      icon = QMessageBox::Information;
      break;
    case kBoxIconQuestion:
      icon = QMessageBox::Question;
      break;
    default:
      break;
  }
  bool yesNo = (style & kBoxButtonsMask) == kBoxButtonsYesNo;
  QMessageBox::StandardButtons buttons =
      yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
  // The box belongs to the shown window, and the keyboard goes back to the control that had it
  // (or that it was moving to) once the box is answered.
  bool shown = isVisible();
  QPointer<QWidget> control = QApplication::focusWidget();
  if (!control || !isAncestorOf(control)) control = focusWidget();
  QMessageBox box(icon, ToQ(title), ToQ(prompt), buttons, shown ? this : nullptr);
  box.setTextFormat(Qt::PlainText);
  if (yesNo) {
    box.setDefaultButton((style & kBoxDefaultMask) == kBoxDefaultSecond ? QMessageBox::No
                                                                        : QMessageBox::Yes);
  }
  // Asked while the box still has the keyboard, the window manager grants it to its window; asked
  // once the box is gone, it has already handed it on and takes the ask for a theft.
  auto giveBack = [this, shown, control] {
    if (shown && isVisible()) GiveKeyboardBack(control);
  };
  // Both a pressed button and the window manager's close: for a button, the close event alone
  // came too late on xfwm4.
  QObject::connect(&box, &QMessageBox::buttonClicked, this, giveBack);
  OnClose closing(giveBack);
  box.installEventFilter(&closing);
  int answer = box.exec();
  if (shown && isVisible() && !isActiveWindow()) GiveKeyboardBack(control);
  switch (answer) {
    case QMessageBox::Yes:
      return kBoxYes;
    case QMessageBox::No:
      return kBoxNo;
    default:
      return kBoxOk;
  }
}

void Form1Window::GiveKeyboardBack(QWidget* control) {
  // A window manager hands the keyboard of a closed box to whatever window it likes (xfwm4 and
  // Openbox pick another program's), not always to the window the box belonged to.
  if (control) control->setFocus(Qt::ActiveWindowFocusReason);
  raise();
  activateWindow();
}

}  // namespace vx::qt
