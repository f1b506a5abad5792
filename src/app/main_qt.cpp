#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <cstring>

#include "app/folder_claim.h"
#include "app/launcher.h"
#include "platform/qt/form1_window_qt.h"
#include "platform/qt/instance_qt.h"
#include "platform/qt/services_qt.h"
#include "windows/form1.h"

#ifndef VEXTORIN_MINUTE_MS
#define VEXTORIN_MINUTE_MS 60000
#endif

namespace {

// The menu entry and the log-on entry start the program with this option. A desktop starts
// them in a folder of its own choosing (the home folder, or /), so the settings then live in
// the user's configuration folder; started by hand, the program keeps the current folder.
constexpr char kFromDesktop[] = "--from-desktop";

bool StartedFromDesktop(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], kFromDesktop) == 0) return true;
  }
  return false;
}

bool EnterSettingsFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QStringLiteral("/vextorin");
  if (QDir().mkpath(folder) && QDir::setCurrent(folder)) return true;
  QMessageBox::warning(nullptr, QStringLiteral("Vextorin"),
                       QStringLiteral("Could not use the settings folder %1.").arg(folder));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Message boxes are the only windows while the settings window is hidden; closing one must
  // not end the program.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationName(QStringLiteral("Vextorin"));
  if (StartedFromDesktop(argc, argv) && !EnterSettingsFolder()) return 1;

  vx::qt::AnsiCodecQt ansi;
  vx::qt::FileServiceQt files(ansi);
  vx::qt::ShellServiceQt shell;
  vx::qt::ProcessServiceQt process;
  vx::qt::Form1Window window(VEXTORIN_MINUTE_MS);
  vx::qt::TrayShellQt tray(vx::qt::RocketIcon(), [&window] { window.TrayActivated(); });
  vx::Platform platform{window, files, shell, process, tray, ansi};
  vx::Form1 form(platform);
  vx::Launcher launcher(platform, form.launcher());
  form.SetRunner(launcher);

  // A copy already running in this folder shows its window instead of a second copy starting.
  vx::qt::InstanceQt oneCopy;
  switch (vx::ClaimFolder(oneCopy, window)) {
    case vx::FolderClaim::Ours:
      break;
    case vx::FolderClaim::HandedOver:
      return 0;
    case vx::FolderClaim::NoAnswer:
      return 1;
  }
  window.Create(form);
  oneCopy.Listen(form);

  form.Load();
  // No tray to click (a bare X session, GNOME without its extension): the window shows as a
  // click would show it, so the program can be set and quit. A tray that comes later still
  // gets the icon.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) window.TrayActivated();
  int code = QApplication::exec();
  form.Unload();
  return code;
}
