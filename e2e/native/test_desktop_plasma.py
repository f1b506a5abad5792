"""The native program in KDE Plasma on X11: its system tray, task manager and KWin."""

from .desktop_cases import desktop_test
from .plasma_desktop import PlasmaDesktop

PlasmaTest = desktop_test(PlasmaDesktop, no_tray_without_panel=False)
