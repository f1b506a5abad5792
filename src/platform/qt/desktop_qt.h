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

// Keeps a window that takes no focus (the splash) off the keyboard on X11. Qt marks it as
// taking no input but still offers WM_TAKE_FOCUS, which makes it "globally active" to the
// window manager, and sway (XWayland) then gives it the keyboard of the program in use. Call
// before the window is first shown.
void KeepOffKeyboard(QWidget& window);

// Whether the desktop can show a tray icon now: a StatusNotifierWatcher on the session bus, or
// an XEmbed tray on the X screen.
bool TrayHostPresent();

inline const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

}  // namespace vx::qt
