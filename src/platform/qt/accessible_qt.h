#pragma once

#include <QLabel>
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

}  // namespace vx::qt
