"""Where things stand on the suite's screens, in one place: the screen, the settings window's
size and where it goes, and the drawings the program gives the rocket at each size."""

import importlib.util
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCREEN = (1024, 768)
# The settings window: 6255 x 1335 twips at 96 dpi.
WINDOW = (417, 89)
# The drawings of the rocket, by the size they stand at on the screen: the large ones are
# small drawings with every pixel doubled.
DRAWINGS = {16: "rocket16.txt", 20: "rocket20.txt", 22: "rocket22.txt", 24: "rocket24.txt",
            32: "rocket.txt", 48: "rocket24.txt@2", 64: "rocket.txt@2"}


def off_centre(rect, area=(0, 0) + SCREEN):
    """(dx, dy) of the middle of rect (left, top, width, height) from the middle of area."""
    left, top, w, h = rect
    return (left + w / 2 - (area[0] + area[2] / 2), top + h / 2 - (area[1] + area[3] / 2))


def centred(rect, area=(0, 0) + SCREEN):
    """True where rect stands in the middle of area, to a pixel (odd sizes round either way)."""
    return all(abs(d) <= 1 for d in off_centre(rect, area))


def _make_art():
    # The build's own tool for the drawings, loaded from its file: res/ is no package.
    spec = importlib.util.spec_from_file_location("make_art", os.path.join(ROOT, "res", "make_art.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


make_art = _make_art()


def drawing(size):
    """The rocket's drawing for this size (rows, colour_of), as the build makes the icon."""
    return make_art.load(os.path.join(ROOT, "res", DRAWINGS[size]))
