#!/usr/bin/env python3
"""Writes the compiled-in icons of the view folder into view/images/.

Each icon is drawn here from a few filled rectangles and pixel lines on a transparent
RGBA canvas, so that the committed PNG files can be made again and reviewed as code.
Run without arguments to write every icon, or with icon names to write only those:

    python3 tools/make_icons.py [open.png ...]
"""
import math
import os
import struct
import sys
import zlib

TRANSPARENT = (0, 0, 0, 0)


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[TRANSPARENT] * width for _ in range(height)]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        """Fills the rectangle whose corners (inclusive) are (x0, y0) and (x1, y1)."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        """Outlines the rectangle, one pixel wide, corners inclusive."""
        self.line(x0, y0, x1, y0, colour)
        self.line(x0, y1, x1, y1, colour)
        self.line(x0, y0, x0, y1, colour)
        self.line(x1, y0, x1, y1, colour)

    def line(self, x0, y0, x1, y1, colour):
        """A one-pixel line from (x0, y0) to (x1, y1), both ends included."""
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, colour)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def png(self):
        raw = bytearray()
        for row in self.pixels:
            raw.append(0)  # filter: none
            for pixel in row:
                raw += bytes(pixel)
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)  # RGBA
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


OUTLINE = (96, 64, 0, 255)
FOLDER = (240, 200, 80, 255)
FOLDER_FRONT = (250, 220, 120, 255)


def open_icon():
    """An open folder: the back with its tab, and the front flap tilted forward."""
    c = Canvas(16, 16)
    c.rect(1, 3, 6, 4, FOLDER)            # tab
    c.rect(1, 4, 13, 13, FOLDER)          # back
    c.frame(1, 4, 13, 13, OUTLINE)
    c.line(1, 3, 6, 3, OUTLINE)
    c.line(6, 3, 7, 4, OUTLINE)
    for y in range(7, 14):                # front flap, slanted to the right
        c.line(3 + (13 - y) // 3, y, 15 - (13 - y) // 3, y, FOLDER_FRONT)
    c.line(5, 7, 15, 7, OUTLINE)
    c.line(5, 7, 1, 13, OUTLINE)
    c.line(15, 7, 13, 13, OUTLINE)
    c.line(1, 13, 13, 13, OUTLINE)
    return c


FAN = (70, 80, 96)


def fan_icon():
    """The busy icon of the map view, shown while an image is being rendered: four blades
    that widen and lean outwards around a hub, grey; edges sampled 4 x 4 for their alpha."""
    c = Canvas(64, 64)
    for y in range(64):
        for x in range(64):
            hits = 0
            for sy in range(4):
                for sx in range(4):
                    px, py = x + (sx + 0.5) / 4 - 32, y + (sy + 0.5) / 4 - 32
                    r, a = math.hypot(px, py), math.atan2(py, px)
                    if r <= 6 or (r <= 29 and (a - r * 0.035) % (math.pi / 2) < 0.35 + 0.012 * r):
                        hits += 1
            if hits:
                c.set(x, y, FAN + (hits * 255 // 16,))
    return c


ICONS = {
    "fan.png": fan_icon,
    "open.png": open_icon,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = os.path.join(here, "..", "view", "images")
    names = sys.argv[1:] or sorted(ICONS)
    for name in names:
        if name not in ICONS:
            sys.exit("unknown icon: " + name)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(ICONS[name]().png())


if __name__ == "__main__":
    main()
