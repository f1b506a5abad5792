#pragma once

#include <QString>
#include <QWidget>

namespace vx::qt {

// What a desktop needs told that Qt has no call for.

inline const QString kDesktopId = QStringLiteral("org.vextorin.Vextorin");

// Keeps a window of ours out of the taskbar and the pager on an EWMH desktop (Openbox's
// taskbars, tint2, LXQt): the settings window and the splash are reached from the tray. And
// names the menu entry it belongs to, as GNOME and Plasma look for it on X11.
void KeepOffTaskbar(QWidget& window);

// Keeps a window of ours above the others, or lets it go, through the window manager on X11;
// false elsewhere. Qt's own flag, changed, makes a new native window at the next show, one
// without what KeepOffTaskbar gave the old.
bool KeepAbove(QWidget& window, bool above);

// Whether the desktop can show a tray icon now: a StatusNotifierWatcher on the session bus, or
// an XEmbed tray on the X screen.
bool TrayHostPresent();

inline const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

}  // namespace vx::qt
