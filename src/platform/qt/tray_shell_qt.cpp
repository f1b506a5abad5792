#include "platform/qt/services_qt.h"
#include "tray/module1.h"

namespace vx::qt {

TrayShellQt::TrayShellQt(QIcon icon, std::function<void()> onTrigger)
    : picture_(std::move(icon)), onTrigger_(std::move(onTrigger)) {}

TrayShellQt::~TrayShellQt() = default;

bool TrayShellQt::NotifyIcon(uint32_t message, const TrayRecord& record) {
  QString tip = QString::fromStdString(TipOf(record));
  switch (message) {
    case kNimAdd:
      if (!icon_) {
        icon_ = std::make_unique<QSystemTrayIcon>(picture_);
        // A left click, or a desktop's activation of the item, which may come without a point.
        QObject::connect(icon_.get(), &QSystemTrayIcon::activated,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                           if (reason == QSystemTrayIcon::Trigger) onTrigger_();
                         });
      }
      icon_->setToolTip(tip);
      // Qt docks the icon itself once a tray host comes up later.
      icon_->show();
      return true;
    case kNimModify:
      if (!icon_) return false;
      icon_->setToolTip(tip);
      return true;
    case kNimDelete:
      if (!icon_) return false;
      icon_->hide();
      icon_.reset();
      return true;
    default:
      return false;
  }
}

}  // namespace vx::qt
