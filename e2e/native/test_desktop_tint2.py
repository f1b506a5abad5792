"""The native program in tint2's panel on Openbox: its XEmbed tray and its taskbar."""

from .desktop_cases import desktop_test
from .tint2_desktop import Tint2Desktop
from ..geometry import DRAWINGS

Tint2Test = desktop_test(Tint2Desktop, rocket_sizes=tuple(DRAWINGS))
