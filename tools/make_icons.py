#!/usr/bin/env python3
"""Writes the compiled-in icons into the images/ folder of their subsystem (view/ unless
FOLDERS names another).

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


# The annotation panel: visibility and selectability marks of its first two columns,
# drawn 32 x 15 (the list's icon size), and the 16 x 16 icons of its context menu.
EYE = (40, 40, 40, 255)
IRIS = (40, 110, 200, 255)
GREY = (150, 150, 150, 255)
STRIKE = (200, 30, 30, 255)
PAPER = (255, 255, 255, 255)
SHEET = (120, 160, 220, 255)
MOVED = (230, 150, 30, 255)


def almond(c, colour, cx=16, cy=7, rx=9, ry=5):
    """The outline of an eye: two arcs meeting at the corners (cx - rx, cy), (cx + rx, cy)."""
    for x in range(cx - rx, cx + rx + 1):
        t = (x - cx) / rx
        h = round(ry * (1 - t * t))
        c.set(x, cy - h, colour)
        c.set(x, cy + h, colour)
    return c


def vector_view_icon():
    """An open eye: the outline, a blue iris and a dark pupil."""
    c = almond(Canvas(32, 15), EYE)
    for y in range(15):
        for x in range(32):
            d = math.hypot(x - 16, y - 7)
            if d <= 1.5:
                c.set(x, y, EYE)
            elif d <= 3.2:
                c.set(x, y, IRIS)
    return c


def vector_noview_icon():
    """A closed eye, grey: the lower lid with its lashes."""
    c = Canvas(32, 15)
    for x in range(7, 26):
        t = (x - 16) / 9
        c.set(x, 7 + round(3 * (1 - t * t)), GREY)
    for x0 in (10, 14, 18, 22):
        t = (x0 - 16) / 9
        y0 = 7 + round(3 * (1 - t * t))
        c.line(x0, y0 + 1, x0 - 1 + (x0 > 16) * 2, y0 + 3, GREY)
    return c


CURSOR = [(0, 0), (0, 11), (3, 8), (5, 13), (7, 12), (5, 7), (9, 7), (0, 0)]


def inside(points, x, y):
    """Even-odd test of the point (x, y) against the closed polygon."""
    hit = False
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
            hit = not hit
    return hit


def cursor(c, colour, x0=12, y0=1):
    """The outline of an arrow cursor whose tip is (x0, y0)."""
    points = CURSOR
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        c.line(x0 + ax, y0 + ay, x0 + bx, y0 + by, colour)
    return c


def vector_sel_icon():
    """An arrow cursor: the object can be selected."""
    c = Canvas(32, 15)
    for y in range(15):                   # white body, then the outline over it
        for x in range(32):
            if inside(CURSOR, x - 12 + 0.5, y - 1 + 0.5):
                c.set(x, y, PAPER)
    return cursor(c, EYE)


def vector_nosel_icon():
    """A grey arrow cursor struck through in red: the object cannot be selected."""
    c = cursor(Canvas(32, 15), GREY)
    c.line(8, 13, 24, 1, STRIKE)
    c.line(9, 13, 25, 1, STRIKE)
    return c


def stack(moved_on_top, arrow_up, shaft):
    """Two sheets, the moved one (orange) on top of or under the other, and an arrow of
    that shaft length pointing up (towards the front) or down (towards the back)."""
    c = Canvas(16, 16)
    sheets = [((1, 1, 8, 8), SHEET), ((4, 4, 11, 11), MOVED)]
    if not moved_on_top:
        sheets.reverse()
    for (x0, y0, x1, y1), colour in sheets:
        c.rect(x0, y0, x1, y1, colour)
        c.frame(x0, y0, x1, y1, EYE)
    step = -1 if arrow_up else 1
    tip = 15 - shaft if arrow_up else 15
    tail = tip - step * shaft
    c.line(13, tail, 13, tip, EYE)
    c.line(11, tip - 2 * step, 13, tip, EYE)
    c.line(15, tip - 2 * step, 13, tip, EYE)
    return c


def back_icon():
    return stack(False, False, 6)


def backward_icon():
    return stack(False, False, 3)


def forward_icon():
    return stack(True, True, 3)


def front_icon():
    return stack(True, True, 6)


def delete_icon():
    """A red cross, two pixels thick."""
    c = Canvas(16, 16)
    for d in (0, 1):
        c.line(2 + d, 2, 13, 13 - d, STRIKE)
        c.line(2, 2 + d, 13 - d, 13, STRIKE)
        c.line(13 - d, 2, 2, 13 - d, STRIKE)
        c.line(13, 2 + d, 2 + d, 13, STRIKE)
    return c


DISK = (40, 70, 140, 255)
DISK_EDGE = (20, 36, 80, 255)
SHUTTER = (190, 196, 204, 255)
LABEL = (250, 250, 250, 255)


def save_icon():
    """A diskette: the body with a cut corner, the metal shutter at the top and the label
    below."""
    c = Canvas(16, 16)
    c.rect(1, 1, 14, 14, DISK)
    c.frame(1, 1, 14, 14, DISK_EDGE)
    c.set(14, 1, TRANSPARENT)
    c.set(13, 1, DISK_EDGE)
    c.set(14, 2, DISK_EDGE)
    c.rect(4, 2, 11, 6, SHUTTER)
    c.rect(8, 3, 9, 5, DISK_EDGE)
    c.rect(3, 9, 12, 13, LABEL)
    c.line(4, 11, 11, 11, SHUTTER)
    return c


ICONS = {
    "back.png": back_icon,
    "backward.png": backward_icon,
    "delete.png": delete_icon,
    "fan.png": fan_icon,
    "forward.png": forward_icon,
    "front.png": front_icon,
    "open.png": open_icon,
    "save.png": save_icon,
    "vector_nosel.png": vector_nosel_icon,
    "vector_sel.png": vector_sel_icon,
    "vector_noview.png": vector_noview_icon,
    "vector_view.png": vector_view_icon,
}

# Icons compiled into another subsystem than the view.
FOLDERS = {
    "save.png": "raster",
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    names = sys.argv[1:] or sorted(ICONS)
    for name in names:
        if name not in ICONS:
            sys.exit("unknown icon: " + name)
        folder = os.path.join(here, "..", FOLDERS.get(name, "view"), "images")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(ICONS[name]().png())


if __name__ == "__main__":
    main()
