#!/usr/bin/env python3
"""Turn the text pixel maps into a C++ header of ARGB pixels for the Qt program.

Usage:
    python3 make_qt_art.py <output.h> <name>=<input.txt> [<name>=<input.txt> ...]

Each map becomes `k<name>Width` and `k<name>Height` and the array `k<name>` of its pixels,
row by row, as 0xAARRGGBB with transparent ones 0. The maps are the same as for the Windows
resources: one artwork.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_art  # noqa: E402


def pixels(img):
    out = []
    for row in img.rows:
        for ch in row:
            rgb = img.colour_of(ch)
            out.append(0 if rgb is make_art.TRANSPARENT
                       else 0xFF000000 | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2])
    return out


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    lines = ["// Made by res/make_qt_art.py from the pixel maps; do not edit.", "#pragma once",
             "#include <cstdint>", "namespace vx::qt {"]
    for arg in argv[2:]:
        name, path = arg.split("=", 1)
        img = make_art.parse_map(path)
        values = ",".join("0x%08x" % p for p in pixels(img))
        lines.append("inline constexpr int k%sWidth = %d, k%sHeight = %d;"
                     % (name, img.width, name, img.height))
        lines.append("inline constexpr uint32_t k%s[] = {%s};" % (name, values))
    lines.append("}  // namespace vx::qt")
    with open(argv[1], "w") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except make_art.ArtError as e:
        sys.stderr.write("make_qt_art: %s\n" % e)
        sys.exit(1)
