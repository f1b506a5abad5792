#include <QDBusConnection>

#include "platform/qt/desktop_qt.h"
#include "platform/qt/services_qt.h"
#include "tray/module1.h"

namespace vx::qt {

TrayShellQt::TrayShellQt(QIcon icon, TrayActions actions)
    : picture_(std::move(icon)),
      actions_(std::move(actions)),
      watcher_(kWatcherService, QDBusConnection::sessionBus(),
               QDBusServiceWatcher::WatchForRegistration) {
  QObject::connect(menu_.addAction(QStringLiteral("Settings\u2026")), &QAction::triggered,
                   [this] { actions_.reveal(); });
  // Enabled, so that the keyboard, and with it a screen reader, stops on it (both pass over a
  // greyed line); chosen, it opens the window where the interval is changed.
  interval_ = menu_.addAction(QString());
  QObject::connect(interval_, &QAction::triggered, [this] { actions_.reveal(); });
  menu_.addSeparator();
  QObject::connect(menu_.addAction(QStringLiteral("Quit Vextorin\u2026")), &QAction::triggered,
                   [this] { actions_.quit(); });
  // A panel that starts, or starts again, after us: the icon goes to it at once.
  QObject::connect(&watcher_, &QDBusServiceWatcher::serviceRegistered,
                   [this] { actions_.hostAppeared(); });
}

TrayShellQt::~TrayShellQt() = default;

bool TrayShellQt::NotifyIcon(uint32_t message, const TrayRecord& record) {
  QString tip = QString::fromStdString(TipOf(record));
  switch (message) {
    case kNimAdd:
      if (!icon_) {
        if (!TrayHostPresent()) return false;
        icon_ = std::make_unique<QSystemTrayIcon>(picture_);
        icon_->setContextMenu(&menu_);
        // A left click, or a desktop's activation of the item, which may come without a point.
        QObject::connect(icon_.get(), &QSystemTrayIcon::activated,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                           if (reason == QSystemTrayIcon::Trigger) actions_.reveal();
                         });
      }
      icon_->setToolTip(tip);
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

void TrayShellQt::SetIntervalLine(std::wstring_view line) {
  interval_->setText(QString::fromStdWString(std::wstring(line)));
}

}  // namespace vx::qt
