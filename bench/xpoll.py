"""The two questions a start-up is timed by, asked of the X server over one connection of our
own (libX11 through ctypes): is a window of this title up, and does trayer's panel hold an icon.
Polled every few milliseconds, a helper program per question (xwininfo, xdotool) would take a
core of this two-core machine from the programs being timed; a round trip here costs almost
nothing."""

import ctypes
import ctypes.util

_x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
_Window = ctypes.c_ulong
_x.XOpenDisplay.restype = ctypes.c_void_p
_x.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x.XDefaultRootWindow.restype = _Window
_x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x.XQueryTree.argtypes = [ctypes.c_void_p, _Window, ctypes.POINTER(_Window),
                          ctypes.POINTER(_Window), ctypes.POINTER(ctypes.POINTER(_Window)),
                          ctypes.POINTER(ctypes.c_uint)]
_x.XFetchName.argtypes = [ctypes.c_void_p, _Window, ctypes.POINTER(ctypes.c_void_p)]
_x.XFree.argtypes = [ctypes.c_void_p]
_x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

IS_VIEWABLE = 2


class _Attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", _Window), ("class_", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


_x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, _Window, ctypes.POINTER(_Attributes)]

# A window may go between two questions about it; the default handler would end this process.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ignore_errors = _ERROR_HANDLER(lambda display, event: 0)
_x.XSetErrorHandler(_ignore_errors)


class XServer:
    def __init__(self, display):
        self.display = _x.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open X display %s" % display)
        self.root = _x.XDefaultRootWindow(self.display)
        self.panel = None

    def close(self):
        _x.XCloseDisplay(self.display)

    def children(self, window):
        root, parent = _Window(), _Window()
        kids, count = ctypes.POINTER(_Window)(), ctypes.c_uint()
        if not _x.XQueryTree(self.display, window, ctypes.byref(root), ctypes.byref(parent),
                             ctypes.byref(kids), ctypes.byref(count)):
            return []
        found = [kids[i] for i in range(count.value)]
        if kids:
            _x.XFree(kids)
        return found

    def name(self, window):
        text = ctypes.c_void_p()
        if not _x.XFetchName(self.display, window, ctypes.byref(text)) or not text.value:
            return None
        value = ctypes.string_at(text.value).decode("latin-1")
        _x.XFree(text)
        return value

    def attributes(self, window):
        attributes = _Attributes()
        if not _x.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)):
            return None
        return attributes

    def viewable(self, title):
        """Whether a top-level window of this title is mapped and viewable."""
        for window in self.children(self.root):
            if self.name(window) == title:
                attributes = self.attributes(window)
                if attributes and attributes.map_state == IS_VIEWABLE:
                    return True
        return False

    def panel_holds_icon(self):
        """Whether trayer's panel holds a docked icon (a child bigger than its 1x1 spare)."""
        if self.panel is None:
            self.panel = next((w for w in self.children(self.root) if self.name(w) == "panel"),
                              None)
            if self.panel is None:
                return False
        for window in self.children(self.panel):
            attributes = self.attributes(window)
            if attributes and attributes.width > 1 and attributes.height > 1:
                return True
        return False
