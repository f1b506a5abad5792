// A mouse and a keyboard for a wlroots compositor that has none (sway on its headless
// backend): clicks where the suite says, through wlroots' virtual pointer, and keeps a virtual
// keyboard plugged in.
//
//   wl_input WIDTH HEIGHT      the size of the output layout, in pixels
//
// then one command a line on standard input, each answered "ok" once the compositor has
// taken it:
//   move X Y        puts the pointer at that point of the layout
//   click X Y       moves there and clicks the left button
//   press X Y       moves there and presses the left button
//   release X Y     moves there and lets it go
//
// Each device lives as long as the run. A seat without a pointer or a keyboard gives its
// clients none: a device made for one click (or wtype's keyboard, made for one text) would
// bring the seat's with it, and a client would bind its own only after the first event had
// gone by, and lose it. With a keyboard plugged in, wtype's own is just another keyboard.

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>

#include "virtual-keyboard-client-protocol.h"
#include "virtual-pointer-client-protocol.h"

namespace {

struct Globals {
  wl_seat* seat = nullptr;
  zwlr_virtual_pointer_manager_v1* pointers = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
};

void Announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* globals = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat) {
    globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    globals->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    globals->keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  }
}

void Removed(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistry{Announced, Removed};

uint32_t Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s WIDTH HEIGHT\n", argv[0]);
    return 2;
  }
  auto width = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
  auto height = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "no Wayland display\n");
    return 1;
  }
  Globals globals;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, &globals);
  wl_display_roundtrip(display);
  if (!globals.seat || !globals.pointers || !globals.keyboards) {
    std::fprintf(stderr, "the compositor offers no seat, virtual pointer or virtual keyboard\n");
    return 1;
  }
  zwlr_virtual_pointer_v1* pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.pointers, globals.seat);
  zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.keyboards, globals.seat);
  if (wl_display_roundtrip(display) < 0) return 1;
  std::puts("ready");
  std::fflush(stdout);

  std::string line;
  while (std::getline(std::cin, line)) {
    char verb[16] = {};
    unsigned x = 0, y = 0;
    bool press = false, release = false;
    if (std::sscanf(line.c_str(), "%15s %u %u", verb, &x, &y) == 3 && x < width && y < height) {
      press = std::strcmp(verb, "press") == 0 || std::strcmp(verb, "click") == 0;
      release = std::strcmp(verb, "release") == 0 || std::strcmp(verb, "click") == 0;
    }
    if (!press && !release && std::strcmp(verb, "move") != 0) {
      std::puts("bad");
      std::fflush(stdout);
      continue;
    }
    zwlr_virtual_pointer_v1_motion_absolute(pointer, Now(), x, y, width, height);
    zwlr_virtual_pointer_v1_frame(pointer);
    if (press) {
      zwlr_virtual_pointer_v1_button(pointer, Now(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
      zwlr_virtual_pointer_v1_frame(pointer);
    }
    if (release) {
      zwlr_virtual_pointer_v1_button(pointer, Now(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
      zwlr_virtual_pointer_v1_frame(pointer);
    }
    if (wl_display_roundtrip(display) < 0) return 1;
    std::puts("ok");
    std::fflush(stdout);
  }
  wl_display_disconnect(display);
  return 0;
}
