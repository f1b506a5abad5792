#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/folder_claim.h"
#include "app/launcher.h"
#include "platform/qt/art_qt.h"
#include "platform/qt/desktop_qt.h"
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
  std::filesystem::path path(QFile::encodeName(folder).toStdString());
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (!error) std::filesystem::current_path(path, error);
  if (!error) return true;
  QMessageBox::warning(nullptr, QStringLiteral("Vextorin"),
                       QStringLiteral("Could not use the settings folder %1: %2.")
                           .arg(folder, QString::fromLocal8Bit(error.message())));
  return false;
}

// In a Wayland session with XWayland the program runs as an X11 client: there it can centre
// its windows and give the clicked window the keyboard, which Qt's Wayland platform cannot.
void PreferX11OnWayland() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x11 = std::getenv("DISPLAY");
  if (wayland && *wayland && x11 && *x11) setenv("QT_QPA_PLATFORM", "xcb", 0);
}

}  // namespace

int main(int argc, char** argv) {
  PreferX11OnWayland();
  QApplication app(argc, argv);
  // Message boxes are the only windows while the settings window is hidden; closing one must
  // not end the program.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationName(QStringLiteral("Vextorin"));
  // The desktops name the windows after the menu entry, with its rocket.
  QGuiApplication::setDesktopFileName(vx::qt::kDesktopId);
  if (StartedFromDesktop(argc, argv) && !EnterSettingsFolder()) return 1;

  vx::qt::AnsiCodecQt ansi;
  vx::qt::FileServiceQt files(ansi);
  vx::qt::ShellServiceQt shell;
  vx::qt::ProcessServiceQt process;
  vx::qt::Form1Window window(VEXTORIN_MINUTE_MS);
  vx::qt::TrayShellQt tray(vx::qt::RocketIcon(), {[&window] { window.TrayActivated(); },
                                                  [&window] { window.QuitAsked(); },
                                                  [&window] { window.TrayHostAppeared(); }});
  vx::Platform platform{window, files, shell, process, tray, ansi};
  vx::Form1 form(platform);
  vx::Launcher launcher(platform, form.launcherState());
  form.SetRunner(launcher);

  // A copy already running in this folder shows its window instead of a second copy starting.
  vx::qt::InstanceQt oneCopy;
  if (auto code = vx::EndingCode(vx::ClaimFolder(oneCopy, window))) return *code;
  // Listening first: a start at the same moment is answered as soon as the loop runs.
  oneCopy.Listen(form);
  window.Create(form);

  form.Load();
  // No tray to click (a bare X session, GNOME without its extension): the window shows as a
  // click would show it, so the program can be set and quit. A tray that comes later still
  // gets the icon.
  if (!tray.icon()) window.TrayActivated();
  int code = QApplication::exec();
  form.Unload();
  return code;
}
