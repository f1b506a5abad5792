#include "platform/qt/accessible_qt.h"

#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QTimer>

namespace vx::qt {

namespace {

class PressableAccessible final : public QAccessibleWidget {
 public:
  explicit PressableAccessible(PressableLabel* label)
      : QAccessibleWidget(label, QAccessible::Button) {}

  QStringList actionNames() const override { return {pressAction()}; }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
  void doAction(const QString& name) override {
    if (name != pressAction()) return;
    // Later, from the event loop: the press may open a box, and the reader must not wait on it.
    auto* label = static_cast<PressableLabel*>(widget());
    QTimer::singleShot(0, label, [label] { label->Press(); });
  }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (auto* label = dynamic_cast<PressableLabel*>(object)) return new PressableAccessible(label);
  return nullptr;
}

}  // namespace

PressableLabel::PressableLabel(const QString& accessibleName, std::function<void()> press,
                               QWidget* parent)
    : QLabel(parent), press_(std::move(press)) {
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)installed;
  setAccessibleName(accessibleName);
  setFocusPolicy(Qt::NoFocus);
}

void PressableLabel::Press() {
  // Only what the user can see can be pressed.
  if (window()->isVisible()) press_();
}

void PressableLabel::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    Press();
    return;
  }
  QLabel::mousePressEvent(e);
}

}  // namespace vx::qt
