"""A program the user is typing into: one window titled "Typing probe" with a text field. It
prints "window <X id>" once shown, then the field's text after every change, so a test can
see where the keys went. Runs under Debian's own Python, which has GTK's bindings."""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import GdkX11, Gtk  # noqa: E402


def say(text):
    print(text, flush=True)


def main():
    window = Gtk.Window(title="Typing probe")
    window.set_default_size(300, 60)
    window.move(20, 20)
    entry = Gtk.Entry()
    window.add(entry)
    entry.connect("changed", lambda e: say("text " + e.get_text()))
    window.connect("map-event", lambda w, e: say("window %d" % GdkX11.X11Window.get_xid(w.get_window())))
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()
    return 0


if __name__ == "__main__":
    sys.exit(main())
