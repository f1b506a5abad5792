"""The native program in tint2's panel on Openbox: its XEmbed tray and its taskbar."""

from ..geometry import DRAWINGS
from .desktop_cases import desktop_test
from .tint2_desktop import Tint2Desktop

Tint2Test = desktop_test(Tint2Desktop, "Tint2Test", rocket_sizes=tuple(DRAWINGS))
