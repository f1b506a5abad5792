// A StatusNotifierWatcher and host of our own, as a desktop's panel has one: items register
// with it, and it tells Qt's tray icon that a host is there to show them. The tests read the
// items' properties and activate them over the same private bus.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QStringList>
#include <cstdio>

// Exported at /StatusNotifierWatcher; items_ holds each item as bus name plus object path, and
// owners_ watches each registering bus name so its items are dropped when that name leaves the
// bus.
class Watcher : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)

 public:
  Watcher() {
    owners_.setConnection(QDBusConnection::sessionBus());
    owners_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&owners_, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& gone) {
      // Walking backwards keeps takeAt from skipping entries; an item matches the exact name or
      // the prefix name plus a slash.
      for (qsizetype i = items_.size() - 1; i >= 0; --i) {
        if (items_[i].startsWith(gone + '/') || items_[i] == gone) {
          QString item = items_.takeAt(i);
          std::printf("unregistered %s\n", qPrintable(item));
          std::fflush(stdout);
          emit StatusNotifierItemUnregistered(item);
        }
      }
      owners_.removeWatchedService(gone);
    });
  }
  QStringList items() const { return items_; }
  // A host is always reported, so Qt's tray icon believes a panel is there to show it.
  bool hostRegistered() const { return true; }
  int protocolVersion() const { return 0; }

 public slots:
  void RegisterStatusNotifierItem(const QString& serviceOrPath) {
    // Items name either their bus name (object /StatusNotifierItem) or their object path.
    QString owner = message().service();
    // E.g. ":1.42" registering "/org/x" gives ":1.42/org/x", while "org.foo" gives
    // "org.foo/StatusNotifierItem".
    QString item = serviceOrPath.startsWith('/') ? owner + serviceOrPath
                                                 : serviceOrPath + "/StatusNotifierItem";
    QString watched = serviceOrPath.startsWith('/') ? owner : serviceOrPath;
    // A repeated registration is ignored, with no second signal or line.
    if (items_.contains(item)) return;
    items_ << item;
    owners_.addWatchedService(watched);
    std::printf("registered %s\n", qPrintable(item));
    std::fflush(stdout);
    emit StatusNotifierItemRegistered(item);
  }
  // Hosts are accepted but not recorded.
  void RegisterStatusNotifierHost(const QString&) {}

 signals:
  void StatusNotifierItemRegistered(const QString& item);
  void StatusNotifierItemUnregistered(const QString& item);
  void StatusNotifierHostRegistered();

 private:
  QStringList items_;
  QDBusServiceWatcher owners_;
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  Watcher watcher;
  // The object is registered before the name is owned, so a call arriving once the name is taken
  // finds it; if either step fails the program ends with 1.
  if (!bus.registerObject("/StatusNotifierWatcher", &watcher,
                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                              QDBusConnection::ExportAllProperties) ||
      !bus.registerService("org.kde.StatusNotifierWatcher")) {
    std::fprintf(stderr, "sni_watcher: cannot own org.kde.StatusNotifierWatcher: %s\n",
                 qPrintable(bus.lastError().message()));
    return 1;
  }
  // "ready" tells the tests the watcher's name is owned and items can register.
  std::printf("ready\n");
  std::fflush(stdout);
  return QCoreApplication::exec();
}

#include "sni_watcher.moc"
