"""Pictures for the README, cropped from screenshots: shared by the Windows and the native run.

A picture is written to docs/ only when its pixels differ from the one already there, so an
unchanged picture leaves git quiet.
"""

import os
import subprocess
import tempfile

from .session import wait_until

DOCS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "docs")


def crop(shot, left, top, right, bottom):
    """The part of a screenshot as a PNG without time stamps, in a temporary file."""
    out = tempfile.NamedTemporaryFile(suffix=".png", delete=False).name
    subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (right - left, bottom - top, left, top),
                    "+repage", "-strip", out], check=True)
    return out


def settled(screenshot, left, top, right, bottom, ready=lambda picture: True):
    """The part of the screen once two screenshots in a row agree on it, so that a picture
    taken while the tray host or a window is still redrawing does not pass for a change."""
    last = []

    def same_twice():
        picture = crop(screenshot("pictures"), left, top, right, bottom)
        if not ready(picture):
            os.remove(picture)
            return None
        if last and not differs(picture, last[-1]):
            return picture
        if last:
            os.remove(last.pop())
        last.append(picture)
        return None

    return wait_until(same_twice, 10)


def colours(path):
    out = subprocess.run(["identify", "-format", "%k", path], capture_output=True, text=True)
    return int(out.stdout or 0)


def differs(a, b):
    if not os.path.exists(b):
        return True
    r = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
    # compare exits 1 for different pixels and 2 for images it cannot compare (another size).
    return r.returncode != 0


def keep(picture, name, changed):
    target = os.path.join(DOCS, name)
    if differs(picture, target):
        os.chmod(picture, 0o644)
        os.replace(picture, target)
        changed.append(name)
        print("changed:   docs/%s" % name)
    else:
        os.remove(picture)
        print("unchanged: docs/%s" % name)
