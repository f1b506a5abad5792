// A tray host for the adapter's tests: owns the screen's XEmbed tray selection, as a panel
// does, so that the adapter sees a tray to put its icon in. Nothing is docked in it.
#pragma once

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

namespace vx::qt {

class TrayHost {
 public:
  TrayHost() : c_(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection()) {
    const char name[] = "_NET_SYSTEM_TRAY_S0";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, sizeof name - 1, name), nullptr),
        &std::free);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(c_, window_, atom->atom, XCB_CURRENT_TIME);
    xcb_flush(c_);
  }
  TrayHost(const TrayHost&) = delete;
  TrayHost& operator=(const TrayHost&) = delete;
  // The panel quits: the selection goes with its window.
  ~TrayHost() {
    xcb_destroy_window(c_, window_);
    xcb_flush(c_);
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t window_ = 0;
};

}  // namespace vx::qt
