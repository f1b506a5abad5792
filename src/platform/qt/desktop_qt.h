#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include "windows/layout.h"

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

// Keeps a window that takes no focus (the splash) off the keyboard on X11. Qt marks it as
// taking no input but still offers WM_TAKE_FOCUS, which makes it "globally active" to the
// window manager, and sway (XWayland) then gives it the keyboard of the program in use. Call
// before the window is first shown.
void KeepOffKeyboard(QWidget& window);

// Whether the desktop can show a tray icon now: a StatusNotifierWatcher on the session bus, or
// an XEmbed tray on the X screen.
bool TrayHostPresent();

inline const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// The layout's twips in the pixels of a screen of `dpi` logical dots per inch.
class TwipsScale {
 public:
  explicit TwipsScale(int dpi) : dpi_(dpi) {}
  int Px(int twips) const { return (twips * dpi_ + 720) / 1440; }
  QRect PxRect(const layout::Box& box) const {
    return QRect(Px(box.left), Px(box.top), Px(box.width), Px(box.height));
  }
  // The primary screen's logical dots per inch, 96 where there is no screen.
  static int ScreenDpi();

 protected:
  int dpi_;
};

// Where a window of this size stands centred on the primary screen.
QPoint Centred(QSize size);

}  // namespace vx::qt
