/*
 * Gives windows the X11 hints Qt has no call for, speaking xcb on the connection Qt already holds;
 * every X call here does nothing, or reports false, when X11() finds no connection. Atoms come
 * from one cache that Atom fills in a single batch on first use. ChangeState picks between asking
 * the window manager and rewriting the window's own _NET_WM_STATE, by whether the window is shown.
 * TrayHostPresent asks the session bus before the X server, and TwipsScale and Centred read the
 * primary screen.
 */
#include "platform/qt/desktop_qt.h"

#include <xcb/xcb.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace vx::qt {

namespace {

// Null without a QGuiApplication or off the xcb platform, which the callers take as not being on
// X11.
xcb_connection_t* X11() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// The reply is freed with std::free, as xcb allocates replies; a failed reply gives XCB_ATOM_NONE.
xcb_atom_t AskAtom(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// only_if_exists is 0, so the server makes the atom if it has none of that name.
xcb_intern_atom_cookie_t AtomCookie(xcb_connection_t* c, const char* name) {
  return xcb_intern_atom(c, 0, static_cast<uint16_t>(std::char_traits<char>::length(name)), name);
}

// The atoms used here, asked of the X server together the first time one is wanted: one round
// trip on the way to the icon instead of one for each, and none after.
constexpr const char* kAtomNames[] = {"UTF8_STRING",
                                      "WM_PROTOCOLS",
                                      "WM_TAKE_FOCUS",
                                      "_NET_WM_STATE",
                                      "_NET_SYSTEM_TRAY_S0",
                                      "_NET_WM_STATE_SKIP_TASKBAR",
                                      "_NET_WM_STATE_SKIP_PAGER",
                                      "_NET_WM_STATE_ABOVE",
                                      "_GTK_APPLICATION_ID",
                                      "_KDE_NET_WM_DESKTOP_FILE"};

// All the requests go out before any reply is waited on, and the cache's order matches kAtomNames.
// A name outside the list costs its own round trip every time and is not kept.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  static std::vector<xcb_atom_t> known;  // the program has one X connection for its life
  if (known.empty()) {
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const char* each : kAtomNames) cookies.push_back(AtomCookie(c, each));
    for (xcb_intern_atom_cookie_t cookie : cookies) known.push_back(AskAtom(c, cookie));
  }
  for (size_t i = 0; i < std::size(kAtomNames); ++i) {
    if (std::strcmp(kAtomNames[i], name) == 0) return known[i];
  }
  return AskAtom(c, AtomCookie(c, name));
}

xcb_window_t RootOf(xcb_connection_t* c) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  return screens.rem ? screens.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

}  // namespace

namespace {

// Adds the named states to a window of ours, or takes them away. Mapped, the window manager
// owns the state and is asked; not mapped yet, it reads the state when it maps the window, and
// whatever else the state holds stays.
void ChangeState(xcb_connection_t* c, QWidget& window, bool add,
                 std::initializer_list<const char*> names) {
  auto id = static_cast<xcb_window_t>(window.winId());
  xcb_atom_t state = Atom(c, "_NET_WM_STATE");
  std::vector<xcb_atom_t> wanted;
  for (const char* name : names) wanted.push_back(Atom(c, name));
  if (window.isVisible()) {
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = id;
    ask.type = state;
    // The data words follow the EWMH client message: the action, the first and second state, and
    // who asks; so one message carries at most two of the names.
    ask.data.data32[0] = add ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
    ask.data.data32[1] = wanted[0];
    ask.data.data32[2] = wanted.size() > 1 ? wanted[1] : 0;
    ask.data.data32[3] = 1;  // from an application
    xcb_send_event(c, 0, RootOf(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&ask));
  } else {
    // Reads at most 32 four-byte units of the current state; the length comes back in bytes, hence
    // the division by 4 below.
    xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 32);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, cookie, nullptr), &std::free);
    std::vector<xcb_atom_t> atoms;
    if (reply && reply->format == 32) {
      auto* held = static_cast<xcb_atom_t*>(xcb_get_property_value(reply.get()));
      atoms.assign(held, held + xcb_get_property_value_length(reply.get()) / 4);
    }
    // Adding skips a state already held; removing takes out its first occurrence.
    for (xcb_atom_t atom : wanted) {
      auto at = std::find(atoms.begin(), atoms.end(), atom);
      if (add && at == atoms.end()) atoms.push_back(atom);
      if (!add && at != atoms.end()) atoms.erase(at);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
  }
  // Flushed so the request reaches the server now, not whenever Qt next flushes.
  xcb_flush(c);
}

}  // namespace

int TwipsScale::ScreenDpi() {
  QScreen* screen = QGuiApplication::primaryScreen();
  // Rounded to whole dots and kept at least 1, so TwipsScale never multiplies by 0.
  return screen ? std::max(1, static_cast<int>(std::lround(screen->logicalDotsPerInchX()))) : 96;
}

QPoint Centred(QSize size) {
  QScreen* screen = QGuiApplication::primaryScreen();
  // Example: a 200 by 100 window on a 1920 by 1080 screen at the origin stands at (860, 490).
  QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  return {area.x() + (area.width() - size.width()) / 2,
          area.y() + (area.height() - size.height()) / 2};
}

void KeepOffTaskbar(QWidget& window) {
  xcb_connection_t* c = X11();
  if (!c) return;
  // winId() makes the native window if there is none yet, so this works before the first show.
  auto id = static_cast<xcb_window_t>(window.winId());
  QByteArray entry = kDesktopId.toUtf8();
  // The desktop id goes as UTF-8 text under both property names, in 8-bit format, replacing what
  // was there.
  for (const char* name : {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"}) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, Atom(c, name), Atom(c, "UTF8_STRING"), 8,
                        static_cast<uint32_t>(entry.size()), entry.constData());
  }
  ChangeState(c, window, true, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
}

bool KeepAbove(QWidget& window, bool above) {
  xcb_connection_t* c = X11();
  if (!c) return false;
  ChangeState(c, window, above, {"_NET_WM_STATE_ABOVE"});
  return true;
}

void KeepOffKeyboard(QWidget& window) {
  xcb_connection_t* c = X11();
  if (!c) return;
  auto id = static_cast<xcb_window_t>(window.winId());
  xcb_atom_t protocols = Atom(c, "WM_PROTOCOLS");
  xcb_atom_t takeFocus = Atom(c, "WM_TAKE_FOCUS");
  // Nothing changes if WM_PROTOCOLS is missing or not 32-bit; otherwise every WM_TAKE_FOCUS is
  // taken out and the rest written back in order.
  xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, id, protocols, XCB_ATOM_ATOM, 0, 32);
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(c, cookie, nullptr), &std::free);
  if (!reply || reply->format != 32) return;
  auto* held = static_cast<xcb_atom_t*>(xcb_get_property_value(reply.get()));
  std::vector<xcb_atom_t> kept(held, held + xcb_get_property_value_length(reply.get()) / 4);
  kept.erase(std::remove(kept.begin(), kept.end(), takeFocus), kept.end());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, protocols, XCB_ATOM_ATOM, 32,
                      static_cast<uint32_t>(kept.size()), kept.data());
  xcb_flush(c);
}

bool TrayHostPresent() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // A StatusNotifierWatcher answers first; only without one is the X server asked, and without X
  // the answer is false.
  if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(kWatcherService))
    return true;
  xcb_connection_t* c = X11();
  if (!c) return false;
  // The XEmbed tray of the first screen, as Qt docks in it.
  xcb_atom_t tray = Atom(c, "_NET_SYSTEM_TRAY_S0");
  std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, tray), nullptr), &std::free);
  return owner && owner->owner != XCB_WINDOW_NONE;
}

}  // namespace vx::qt
