#!/usr/bin/env python3
"""Turn a text pixel map into a Windows .ico or .bmp file.

Usage:
    python3 make_art.py <input.txt> [<extra.txt> ...] <output.ico|output.bmp|output.png>
                        [--bg RRGGBB] [--canvas WxH]

Map format:
    # comment lines and blank lines are ignored in the header
    size = 32x32
    K = 000000
    . = transparent
    <exactly <height> lines of exactly <width> characters>

An input written "name.txt@N" is the map with every pixel made an N x N block:
the larger icon sizes are the small drawings pixel-multiplied, never smoothed.

For .ico every input becomes one 4-bit image, except a 256-pixel one, stored as
PNG as Windows expects of that size; with a single input "name.txt", a sibling
"name16.txt" is picked up automatically as the small icon.
For .bmp (24-bit) only one input is allowed; transparent pixels are filled
with the --bg colour (default C0C0C0), and --canvas WxH sets the picture on a
larger ground, centred across and a third of the way down.
For .png (32-bit with alpha) only one input is allowed.
"""

import os
import re
import struct
import sys
import zlib

HEADER_RE = re.compile(r"^(\S)\s*=\s*(\S+)\s*$")
SIZE_RE = re.compile(r"^size\s*=\s*(\d+)\s*x\s*(\d+)\s*$", re.IGNORECASE)
HEX_RE = re.compile(r"^[0-9A-Fa-f]{6}$")
TRANSPARENT = None


class ArtError(Exception):
    pass


class Image:
    def __init__(self, path, width, height, palette, rows):
        self.path = path
        self.width = width
        self.height = height
        self.palette = palette  # list of (char, (r, g, b) or TRANSPARENT)
        self.rows = rows

    def colour_of(self, ch):
        for c, rgb in self.palette:
            if c == ch:
                return rgb
        raise AssertionError(ch)


def parse_map(path):
    try:
        with open(path, "r", encoding="ascii") as f:
            lines = f.read().splitlines()
    except (OSError, UnicodeDecodeError) as e:
        raise ArtError("%s: cannot read: %s" % (path, e))

    size = None
    palette = []
    seen = {}
    i = 0
    while i < len(lines):
        line = lines[i].rstrip()
        where = "%s:%d" % (path, i + 1)
        if not line or line.startswith("#"):
            i += 1
            continue
        m = SIZE_RE.match(line)
        if m:
            if size is not None:
                raise ArtError("%s: size declared twice" % where)
            size = (int(m.group(1)), int(m.group(2)))
            i += 1
            continue
        m = HEADER_RE.match(line)
        if not m:
            break
        ch, value = m.group(1), m.group(2)
        if ch == "#":
            raise ArtError("%s: '#' cannot be a palette character" % where)
        if ch in seen:
            raise ArtError("%s: palette character %r declared twice (first on line %d)"
                           % (where, ch, seen[ch]))
        if value.lower() == "transparent":
            rgb = TRANSPARENT
        elif HEX_RE.match(value):
            rgb = (int(value[0:2], 16), int(value[2:4], 16), int(value[4:6], 16))
        else:
            raise ArtError("%s: colour for %r must be RRGGBB hex or 'transparent', got %r"
                           % (where, ch, value))
        seen[ch] = i + 1
        palette.append((ch, rgb))
        i += 1

    if size is None:
        raise ArtError("%s: missing 'size = WxH' header line" % path)
    width, height = size
    if not (1 <= width <= 256 and 1 <= height <= 256):
        raise ArtError("%s: size %dx%d out of range 1..256" % (path, width, height))
    if not palette:
        raise ArtError("%s: no palette entries declared" % path)
    if len(palette) > 16:
        raise ArtError("%s: palette has %d entries, at most 16 allowed"
                       % (path, len(palette)))
    if sum(1 for _, rgb in palette if rgb is TRANSPARENT) > 1:
        raise ArtError("%s: more than one transparent palette entry" % path)

    body = lines[i:]
    while body and not body[-1].strip():
        body.pop()
    if len(body) != height:
        raise ArtError("%s: expected %d pixel rows after the header, found %d"
                       % (path, height, len(body)))
    for n, row in enumerate(body):
        lineno = i + n + 1
        if len(row) != width:
            raise ArtError("%s:%d: row is %d characters long, expected %d"
                           % (path, lineno, len(row), width))
        for col, ch in enumerate(row):
            if ch not in seen:
                raise ArtError("%s:%d:%d: unknown palette character %r"
                               % (path, lineno, col + 1, ch))
    return Image(path, width, height, palette, body)


def load(spec):
    """A map, or with "@N" after its path, the map with each pixel an N x N block."""
    path, _, factor = spec.partition("@")
    img = parse_map(path)
    if not factor:
        return img
    if not factor.isdigit() or not 1 <= int(factor) <= 16:
        raise ArtError("%s: scale must be a whole number from 1 to 16" % spec)
    n = int(factor)
    if img.width * n > 256 or img.height * n > 256:
        raise ArtError("%s: larger than 256 pixels" % spec)
    rows = [("".join(ch * n for ch in row)) for row in img.rows for _ in range(n)]
    return Image(spec, img.width * n, img.height * n, img.palette, rows)


def write_png(img):
    raw = b""
    for row in img.rows:
        raw += b"\0"  # no filter
        for ch in row:
            rgb = img.colour_of(ch)
            raw += b"\0\0\0\0" if rgb is TRANSPARENT else bytes(rgb) + b"\xff"

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", img.width, img.height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def bmp_info_header(width, height, bit_count, image_size, colours_used):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bit_count, 0,
                       image_size, 0, 0, colours_used, 0)


def pad4(data):
    return data + b"\0" * (-len(data) % 4)


def ico_image(img):
    # Index 0 must be black because transparent pixels are stored as index 0
    # in the XOR bitmap; a real black shares that slot, the AND mask tells
    # them apart.
    colours = [(0, 0, 0)]
    index = {}
    for ch, rgb in img.palette:
        if rgb is TRANSPARENT:
            index[ch] = 0
        elif rgb in colours:
            index[ch] = colours.index(rgb)
        else:
            colours.append(rgb)
            index[ch] = len(colours) - 1
    if len(colours) > 16:
        raise ArtError("%s: needs %d distinct palette slots for a 16-colour icon"
                       % (img.path, len(colours)))
    colours += [(0, 0, 0)] * (16 - len(colours))
    transparent = {ch for ch, rgb in img.palette if rgb is TRANSPARENT}

    xor = b""
    mask = b""
    for row in reversed(img.rows):
        nibbles = [index[ch] for ch in row]
        if len(nibbles) % 2:
            nibbles.append(0)
        xor += pad4(bytes((nibbles[j] << 4) | nibbles[j + 1]
                          for j in range(0, len(nibbles), 2)))
        bits = [1 if ch in transparent else 0 for ch in row]
        bits += [0] * (-len(bits) % 8)
        mask += pad4(bytes(int("".join(map(str, bits[j:j + 8])), 2)
                           for j in range(0, len(bits), 8)))

    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in colours)
    header = bmp_info_header(img.width, img.height * 2, 4, len(xor) + len(mask), 0)
    return header + palette + xor + mask


def write_ico(images):
    blobs = [write_png(img) if img.width == 256 else ico_image(img) for img in images]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for img, blob in zip(images, blobs):
        png = img.width == 256
        out += struct.pack("<BBBBHHII", img.width % 256, img.height % 256, 0 if png else 16, 0,
                           1, 32 if png else 4, len(blob), offset)
        offset += len(blob)
    return out + b"".join(blobs)


def on_canvas(img, width, height):
    if img.width > width or img.height > height:
        raise ArtError("%s: larger than the canvas %dx%d" % (img.path, width, height))
    blank = next((ch for ch, rgb in img.palette if rgb is TRANSPARENT), None)
    palette = img.palette
    if blank is None:
        blank = next(ch for ch in "._-~" if all(ch != c for c, _ in palette))
        palette = palette + [(blank, TRANSPARENT)]
    left = (width - img.width) // 2
    top = (height - img.height) // 3
    rows = [blank * width] * top
    rows += [blank * left + row + blank * (width - left - img.width) for row in img.rows]
    rows += [blank * width] * (height - len(rows))
    return Image(img.path, width, height, palette, rows)


def write_bmp(img, background):
    pixels = b""
    for row in reversed(img.rows):
        line = b""
        for ch in row:
            rgb = img.colour_of(ch)
            if rgb is TRANSPARENT:
                rgb = background
            line += bytes((rgb[2], rgb[1], rgb[0]))
        pixels += pad4(line)
    offset = 14 + 40
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return file_header + bmp_info_header(img.width, img.height, 24, len(pixels), 0) + pixels


def main(argv):
    args = list(argv[1:])
    background = (0xC0, 0xC0, 0xC0)
    if "--bg" in args:
        j = args.index("--bg")
        if j + 1 >= len(args) or not HEX_RE.match(args[j + 1]):
            raise ArtError("--bg needs an RRGGBB hex colour")
        v = args[j + 1]
        background = (int(v[0:2], 16), int(v[2:4], 16), int(v[4:6], 16))
        del args[j:j + 2]
    canvas = None
    if "--canvas" in args:
        j = args.index("--canvas")
        m = re.match(r"^(\d+)x(\d+)$", args[j + 1]) if j + 1 < len(args) else None
        if not m:
            raise ArtError("--canvas needs a size such as 164x314")
        canvas = (int(m.group(1)), int(m.group(2)))
        del args[j:j + 2]
    if len(args) < 2:
        raise ArtError("usage: make_art.py <input.txt>[@N] [<extra.txt>[@N] ...] "
                       "<output.ico|output.bmp|output.png> [--bg RRGGBB]")
    inputs, output = args[:-1], args[-1]
    ext = os.path.splitext(output)[1].lower()

    if ext == ".ico":
        if len(inputs) == 1:
            stem, suffix = os.path.splitext(inputs[0])
            small = stem + "16" + suffix
            if os.path.exists(small):
                inputs.append(small)
        images = [load(p) for p in inputs]
        sizes = [(im.width, im.height) for im in images]
        if len(set(sizes)) != len(sizes):
            raise ArtError("two icon images have the same size %r" % (sizes,))
        data = write_ico(images)
    elif ext == ".bmp":
        if len(inputs) != 1:
            raise ArtError("a .bmp takes exactly one input map")
        img = load(inputs[0])
        data = write_bmp(on_canvas(img, *canvas) if canvas else img, background)
    elif ext == ".png":
        if len(inputs) != 1:
            raise ArtError("a .png takes exactly one input map")
        data = write_png(load(inputs[0]))
    else:
        raise ArtError("output must end in .ico, .bmp or .png, got %r" % output)

    try:
        with open(output, "wb") as f:
            f.write(data)
    except OSError as e:
        raise ArtError("cannot write %s: %s" % (output, e))


if __name__ == "__main__":
    try:
        main(sys.argv)
    except ArtError as e:
        sys.stderr.write("make_art: error: %s\n" % e)
        sys.exit(1)
