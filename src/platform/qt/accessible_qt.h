#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <functional>

namespace vx::qt {

// A picture or a text that answers a click, read by assistive technology as a push button with
// the given name, whose press action does what the click does. It takes no focus.
class PressableLabel final : public QLabel {
 public:
  PressableLabel(const QString& accessibleName, std::function<void()> press, QWidget* parent);
  void Press();

 protected:
  void mousePressEvent(QMouseEvent* e) override;

 private:
  std::function<void()> press_;
};

// Assistive technology reads this field through our own text interface, which answers every
// request at every offset: Qt 6.4's own never answers a word asked for at the end of the text
// (the reader waits, the program spins) and gives the value one character short on landing.
void ReadFieldOurselves(QLineEdit& field);

// Assistive technology reads this window as a dialog of that name; its caption stays as it is.
void ReadAsDialog(QWidget& window, const QString& name);

}  // namespace vx::qt
