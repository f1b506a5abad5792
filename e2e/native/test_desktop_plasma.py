"""The native program in KDE Plasma on X11: its system tray, task manager and KWin."""

from .desktop_cases import desktop_test
from .plasma_desktop import PlasmaDesktop

PlasmaTest = desktop_test(PlasmaDesktop, "PlasmaTest", rocket_sizes=(22,),
                          click_brings_forward=False)
