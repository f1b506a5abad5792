"""The native program in LXQt on Openbox: its panel's status notifier area and taskbar."""

from .desktop_cases import desktop_test
from .lxqt_desktop import LxqtDesktop

LxqtTest = desktop_test(LxqtDesktop, "LxqtTest", rocket_sizes=(22,))
