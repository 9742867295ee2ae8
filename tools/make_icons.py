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


VALID = (30, 150, 40, 255)
INVALID = (200, 40, 30, 255)
MERGE = (40, 90, 170, 255)


def valid_icon():
    """A green tick, two pixels thick: the result has been seen to."""
    c = Canvas(16, 16)
    for d in (0, 1):
        c.line(2, 8 + d, 6, 12 + d, VALID)
        c.line(6, 12 + d, 13, 3 + d, VALID)
    return c


def invalid_icon():
    """A red ring: the result is still to be seen to."""
    c = Canvas(16, 16)
    for y in range(16):
        for x in range(16):
            r = math.hypot(x - 7.5, y - 7.5)
            if 4.0 <= r <= 6.0:
                c.set(x, y, INVALID)
    return c


def merge_icon():
    """Two branches joining into one arrow pointing down."""
    c = Canvas(16, 16)
    for d in (0, 1):
        c.line(3 + d, 1, 7 + d, 7, MERGE)
        c.line(12 - d, 1, 8 - d, 7, MERGE)
        c.line(7 + d, 7, 7 + d, 12, MERGE)
    c.line(4, 10, 7, 14, MERGE)
    c.line(11, 10, 8, 14, MERGE)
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


# The main window's commands: 24 x 24 glyphs of the menus, tool bars and status bar.
INK = (40, 40, 48, 255)
BLUE = (50, 110, 200, 255)
LIGHT_BLUE = (170, 205, 245, 255)
GREEN = (60, 150, 70, 255)
LIGHT_GREEN = (170, 220, 160, 255)
ORANGE = (230, 140, 30, 255)
RED = (200, 40, 40, 255)
YELLOW = (245, 210, 60, 255)
DIM = (160, 160, 170, 255)
FAINT = (215, 215, 222, 255)

# A 3 x 5 pixel font for the few letters and digits the glyphs show.
FONT = {
    "1": ["010", "110", "010", "010", "111"],
    "2": ["110", "001", "010", "100", "111"],
    "3": ["110", "001", "010", "001", "110"],
    "A": ["010", "101", "111", "101", "101"],
    "B": ["110", "101", "110", "101", "110"],
    "D": ["110", "101", "101", "101", "110"],
    "F": ["111", "100", "110", "100", "100"],
    "G": ["011", "100", "101", "101", "011"],
    "M": ["101", "111", "111", "101", "101"],
    "P": ["110", "101", "110", "100", "100"],
    "S": ["011", "100", "010", "001", "110"],
    "T": ["111", "010", "010", "010", "010"],
    "V": ["101", "101", "101", "101", "010"],
}


def text(c, x, y, letters, colour, scale=1):
    """Writes the letters with their top-left corner at (x, y), one blank column apart."""
    for letter in letters:
        for row, bits in enumerate(FONT[letter]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    c.rect(x + col * scale, y + row * scale, x + col * scale + scale - 1,
                           y + row * scale + scale - 1, colour)
        x += 4 * scale


def disc(c, cx, cy, r, colour, ring=None):
    """A filled disc of radius r around (cx, cy), optionally outlined."""
    for y in range(c.height):
        for x in range(c.width):
            d = math.hypot(x - cx, y - cy)
            if d <= r:
                c.set(x, y, ring if ring is not None and d > r - 1 else colour)


def ellipse(c, cx, cy, rx, ry, colour):
    """The outline of an ellipse, sampled densely."""
    for i in range(360):
        a = math.radians(i)
        c.set(round(cx + rx * math.cos(a)), round(cy + ry * math.sin(a)), colour)


def polyline(c, points, colour, width=1):
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        for d in range(width):
            c.line(ax, ay + d, bx, by + d, colour)


def arrow(c, x0, y0, x1, y1, colour):
    """A line from (x0, y0) to (x1, y1) with a head of two strokes at the second end."""
    c.line(x0, y0, x1, y1, colour)
    a = math.atan2(y1 - y0, x1 - x0)
    for da in (2.6, -2.6):
        c.line(x1, y1, round(x1 + 5 * math.cos(a + da)), round(y1 + 5 * math.sin(a + da)), colour)


def sheet(c, x0=4, y0=2, x1=17, y1=21, fold=4):
    """A page with its top-right corner folded."""
    c.rect(x0, y0, x1, y1, PAPER)
    c.frame(x0, y0, x1, y1, INK)
    for i in range(fold + 1):
        c.line(x1 - fold + i, y0, x1, y0 + fold - i, TRANSPARENT)
    c.line(x1 - fold, y0, x1, y0 + fold, INK)
    c.line(x1 - fold, y0, x1 - fold, y0 + fold, INK)
    c.line(x1 - fold, y0 + fold, x1, y0 + fold, INK)
    return c


def new_icon():
    """A blank page with a yellow star of creation."""
    c = sheet(Canvas(24, 24))
    for dx, dy in ((0, 1), (1, 0), (1, 1), (-1, 1)):
        c.line(18 - 3 * dx, 18 - 3 * dy, 18 + 3 * dx, 18 + 3 * dy, ORANGE)
    return c


def printer(c):
    c.rect(6, 2, 17, 9, PAPER)
    c.frame(6, 2, 17, 9, INK)
    c.rect(2, 9, 21, 17, DIM)
    c.frame(2, 9, 21, 17, INK)
    c.rect(6, 14, 17, 21, PAPER)
    c.frame(6, 14, 17, 21, INK)
    c.line(8, 17, 15, 17, DIM)
    c.set(19, 11, GREEN)
    return c


def fileprint_icon():
    return printer(Canvas(24, 24))


def exportpdf_icon():
    """A page carrying the letters of a printable document and an arrow leaving it."""
    c = sheet(Canvas(24, 24), 2, 2, 15, 21)
    text(c, 4, 9, "PDF", RED)
    arrow(c, 13, 17, 22, 17, BLUE)
    return c


def undo_icon():
    """A curved arrow turning back to the left."""
    c = Canvas(24, 24)
    for i in range(0, 181, 2):
        a = math.radians(i)
        for r in (7, 8):
            c.set(round(12 + r * math.cos(a - math.pi / 2)), round(13 + r * math.sin(a - math.pi / 2)),
                  BLUE)
    c.line(12, 5, 4, 5, BLUE)
    c.line(12, 6, 4, 6, BLUE)
    c.line(4, 5, 8, 1, BLUE)
    c.line(4, 6, 8, 10, BLUE)
    return c


def cut_icon():
    """Scissors: two crossed blades and two rings."""
    c = Canvas(24, 24)
    c.line(6, 2, 15, 15, INK)
    c.line(17, 2, 8, 15, INK)
    c.line(7, 2, 16, 15, INK)
    c.line(16, 2, 7, 15, INK)
    for cx in (6, 17):
        ellipse(c, cx, 18, 3, 3, RED)
    return c


def copy_icon():
    """Two overlapping pages."""
    c = sheet(Canvas(24, 24), 2, 2, 13, 16, 3)
    return sheet(c, 9, 7, 20, 21, 3)


def paste_icon():
    """A clipboard with a page on it."""
    c = Canvas(24, 24)
    c.rect(3, 3, 18, 21, ORANGE)
    c.frame(3, 3, 18, 21, INK)
    c.rect(7, 1, 14, 5, DIM)
    c.frame(7, 1, 14, 5, INK)
    return sheet(c, 10, 9, 21, 22, 3)


def shapes(c, colour):
    """Three small objects: a square, a triangle and a disc."""
    c.rect(2, 4, 8, 10, colour)
    for y in range(13, 21):
        c.line(12 - (y - 13) // 2, y, 12 + (y - 13) // 2, y, colour)
    disc(c, 18, 7, 3.5, colour)
    return c


def show_all_icon():
    """Every object drawn: all three in colour."""
    c = shapes(Canvas(24, 24), GREEN)
    disc(c, 18, 18, 3, BLUE)
    return c


def hide_out_icon():
    """A dashed selection frame with the object inside kept and those outside greyed."""
    c = Canvas(24, 24)
    disc(c, 4, 4, 2.5, FAINT)
    disc(c, 20, 20, 2.5, FAINT)
    for x in range(7, 18, 2):
        c.set(x, 7, INK)
        c.set(x, 17, INK)
    for y in range(7, 18, 2):
        c.set(7, y, INK)
        c.set(17, y, INK)
    c.rect(10, 10, 14, 14, GREEN)
    return c


def hide_strict_icon():
    """Only the selected object kept, the others greyed, one straddling the frame."""
    c = hide_out_icon()
    c.rect(15, 2, 20, 6, FAINT)
    c.frame(10, 10, 14, 14, RED)
    return c


def layer_mask_icon():
    """Two layers, the upper one greyed out under a mask."""
    c = Canvas(24, 24)
    for dy, colour in ((9, BLUE), (3, FAINT)):
        for y in range(6):
            c.line(12 - 9 + y, dy + y, 12 + 9 - y, dy + y, colour)
            c.line(12 - 9 + y, dy + 11 - y, 12 + 9 - y, dy + 11 - y, colour)
    c.line(3, 21, 21, 3, RED)
    return c


def settings_icon():
    """A cog wheel."""
    c = Canvas(24, 24)
    for y in range(24):
        for x in range(24):
            r = math.hypot(x - 11.5, y - 11.5)
            a = math.atan2(y - 11.5, x - 11.5)
            tooth = (a * 8 / (2 * math.pi)) % 1 < 0.5
            if 3.5 <= r <= (10.5 if tooth else 8):
                c.set(x, y, DIM if r < 7 else INK)
    return c


def full_resolution_icon():
    """A grid of pixels under a one-to-one mark."""
    c = Canvas(24, 24)
    for i in range(4):
        for j in range(4):
            c.rect(2 + 5 * i, 2 + 5 * j, 5 + 5 * i, 5 + 5 * j, BLUE if (i + j) % 2 else LIGHT_BLUE)
    text(c, 8, 8, "1", PAPER)
    return c


def earth_icon():
    """A globe with its meridian and parallels."""
    c = Canvas(24, 24)
    disc(c, 11.5, 11.5, 10, LIGHT_BLUE, BLUE)
    ellipse(c, 11.5, 11.5, 4, 10, BLUE)
    c.line(2, 11, 21, 11, BLUE)
    c.line(4, 6, 19, 6, BLUE)
    c.line(4, 17, 19, 17, BLUE)
    c.rect(6, 8, 9, 10, GREEN)
    c.rect(13, 13, 16, 15, GREEN)
    return c


def sync(letter, colour):
    """A map sheet with two arrows chasing each other and a letter of the outside map."""
    c = Canvas(24, 24)
    c.rect(2, 2, 21, 21, FAINT)
    c.frame(2, 2, 21, 21, DIM)
    text(c, 7, 5, letter, colour, 2)
    arrow(c, 4, 18, 12, 18, colour)
    arrow(c, 20, 20, 13, 20, INK)
    return c


def google_icon():
    return sync("G", BLUE)


def bing_icon():
    return sync("B", ORANGE)


def sylvane_icon():
    return sync("S", GREEN)


def osm_icon():
    return sync("M", GREEN)


def edit_find_icon():
    """A magnifying glass."""
    c = Canvas(24, 24)
    disc(c, 9.5, 9.5, 7, LIGHT_BLUE, INK)
    for d in (0, 1, 2):
        c.line(14 + d, 15, 21, 21 - d, INK)
    return c


def move_icon():
    """Four arrows out of the centre."""
    c = Canvas(24, 24)
    for x1, y1 in ((12, 2), (12, 21), (2, 12), (21, 12)):
        arrow(c, 12, 12, x1, y1, INK)
    return c


def select_icon():
    """An arrow cursor inside a dashed frame."""
    c = Canvas(24, 24)
    for x in range(1, 23, 3):
        c.set(x, 1, DIM)
        c.set(x, 22, DIM)
    for y in range(1, 23, 3):
        c.set(1, y, DIM)
        c.set(22, y, DIM)
    for y in range(24):
        for x in range(24):
            if inside(CURSOR, x - 6 + 0.5, y - 4 + 0.5):
                c.set(x, y, PAPER)
    return cursor(c, INK, 6, 4)


def zoom_icon():
    """A magnifying glass with a plus."""
    c = edit_find_icon()
    c.line(6, 9, 13, 9, INK)
    c.line(9, 6, 9, 13, INK)
    return c


def transform_icon():
    """A shape with its handles."""
    c = Canvas(24, 24)
    c.frame(4, 4, 19, 19, BLUE)
    for x, y in ((4, 4), (19, 4), (4, 19), (19, 19), (11, 4), (4, 11), (19, 11), (11, 19)):
        c.rect(x - 1, y - 1, x + 1, y + 1, INK)
    return c


def pen(c):
    """A pencil in the lower right corner."""
    for d in (0, 1, 2):
        c.line(14 + d, 22, 22, 14 + d, ORANGE)
    c.set(13, 23, INK)
    return c


def draw_polyline_icon():
    c = Canvas(24, 24)
    polyline(c, [(2, 18), (7, 6), (12, 14), (19, 3)], BLUE, 2)
    return pen(c)


def draw_polygon_icon():
    c = Canvas(24, 24)
    pts = [(3, 8), (11, 2), (19, 8), (16, 17), (6, 17)]
    for y in range(24):
        for x in range(24):
            if inside(pts + [pts[0]], x + 0.5, y + 0.5):
                c.set(x, y, LIGHT_BLUE)
    polyline(c, pts + [pts[0]], BLUE)
    return pen(c)


def draw_ellipse_icon():
    c = Canvas(24, 24)
    ellipse(c, 11, 9, 9, 6, BLUE)
    ellipse(c, 11, 9, 8, 5, BLUE)
    return pen(c)


def draw_rectangle_icon():
    c = Canvas(24, 24)
    c.frame(2, 3, 18, 15, BLUE)
    c.frame(3, 4, 17, 14, BLUE)
    return pen(c)


def draw_text_icon():
    c = Canvas(24, 24)
    text(c, 2, 2, "A", INK, 3)
    return pen(c)


def draw_arrow_icon():
    c = Canvas(24, 24)
    arrow(c, 2, 15, 15, 2, BLUE)
    arrow(c, 3, 15, 16, 2, BLUE)
    return pen(c)


def draw_curve_icon():
    c = Canvas(24, 24)
    for i in range(0, 200):
        t = i / 199
        x = 2 + 18 * t
        y = 10 - 7 * math.sin(t * 2 * math.pi)
        c.set(round(x), round(y), BLUE)
        c.set(round(x), round(y) + 1, BLUE)
    return pen(c)


def contrast_icon():
    """A disc half dark and half light."""
    c = Canvas(24, 24)
    disc(c, 11.5, 11.5, 10, PAPER, INK)
    for y in range(24):
        for x in range(12, 24):
            if math.hypot(x - 11.5, y - 11.5) <= 10:
                c.set(x, y, INK)
    return c


def window(c):
    c.rect(1, 3, 22, 20, PAPER)
    c.frame(1, 3, 22, 20, INK)
    c.rect(1, 3, 22, 6, BLUE)
    return c


def sidebar_icon():
    """A window whose side panel opens with an arrow."""
    c = window(Canvas(24, 24))
    c.rect(15, 7, 21, 19, FAINT)
    c.line(14, 7, 14, 19, INK)
    arrow(c, 12, 13, 5, 13, INK)
    return c


def resize_full_icon():
    """A window with four arrows towards its corners."""
    c = window(Canvas(24, 24))
    for x1, y1 in ((3, 8), (20, 8), (3, 18), (20, 18)):
        arrow(c, 11 + (x1 > 11), 13, x1, y1, INK)
    return c


def view_number(digit):
    def icon():
        """An eye above the number of a saved set of visible classes."""
        c = Canvas(24, 24)
        almond(c, INK, 11, 7, 9, 5)
        disc(c, 11, 7, 2.5, BLUE)
        text(c, 8, 14, digit, INK, 2)
        return c
    return icon


def velmor_icon():
    """The program: a map sheet with a contour line, a road and a pin."""
    c = Canvas(24, 24)
    c.rect(1, 1, 22, 22, LIGHT_GREEN)
    c.frame(1, 1, 22, 22, INK)
    ellipse(c, 9, 14, 6, 4, GREEN)
    polyline(c, [(1, 6), (8, 8), (15, 4), (22, 7)], ORANGE, 2)
    disc(c, 16, 14, 3, RED)
    c.line(16, 17, 16, 21, INK)
    return c


RULER = (230, 190, 60, 255)
RULER_EDGE = (110, 80, 10, 255)
GRID_LINE = (60, 60, 60, 255)


def km_icon():
    """A ruler whose graduations snap to a coarser grid: whole kilometres."""
    c = Canvas(16, 16)
    c.rect(0, 9, 15, 14, RULER)
    c.frame(0, 9, 15, 14, RULER_EDGE)
    for x in range(2, 15, 2):             # graduations, every fourth a long one
        c.line(x, 10, x, 11 if x % 4 else 12, RULER_EDGE)
    for x in (1, 8, 14):                  # the kilometre grid above the ruler
        c.line(x, 1, x, 7, GRID_LINE)
    c.line(1, 4, 14, 4, GRID_LINE)
    return c


def inspire_logo():
    """The logo of the INSPIRE dialog: a blue globe with its meridians and parallels."""
    c = Canvas(48, 48)
    disc(c, 23.5, 23.5, 20, LIGHT_BLUE, BLUE)
    for y in (13, 23, 34):                # parallels
        c.line(8, y, 39, y, BLUE)
    c.line(23, 4, 23, 43, BLUE)           # the central meridian
    for dx in (9, 15):                    # two meridians either side, as arcs of ellipses
        for y in range(5, 43):
            t = (y - 23.5) / 19.5
            w = dx * (1 - t * t) ** 0.5
            c.set(int(round(23.5 - w)), y, BLUE)
            c.set(int(round(23.5 + w)), y, BLUE)
    return c


LENS = (150, 200, 240, 255)
LENS_RIM = (40, 50, 70, 255)
HANDLE = (110, 70, 30, 255)


def view_icon():
    """A magnifying glass: the frame shown in the map view."""
    c = Canvas(16, 16)
    for y in range(16):
        for x in range(16):
            d = math.hypot(x - 6, y - 6)
            if d <= 3.6:
                c.set(x, y, LENS)
            elif d <= 5.0:
                c.set(x, y, LENS_RIM)
    for i in range(5):                    # the handle, two pixels thick
        c.set(10 + i, 10 + i, HANDLE)
        c.set(11 + i, 10 + i, HANDLE)
        c.set(10 + i, 11 + i, HANDLE)
    return c


def move_arrow(direction):
    """A filled arrow pointing one way: the selection frame moved by a tenth."""
    def draw():
        c = Canvas(16, 16)
        for y in range(16):
            for x in range(16):
                # The arrow pointing right: a shaft, then a head narrowing to the tip.
                shaft = 1 <= x <= 8 and 6 <= y <= 9
                head = 8 <= x <= 15 and abs(y - 7.5) <= 15.5 - x
                if not (shaft or head):
                    continue
                px, py = {"right": (x, y), "left": (15 - x, y),
                          "down": (y, x), "up": (y, 15 - x)}[direction]
                c.set(px, py, BLUE)
        return c
    return draw


ICONS = {
    "application-resize-full.png": resize_full_icon,
    "arrow-down.png": move_arrow("down"),
    "arrow-left.png": move_arrow("left"),
    "arrow-right.png": move_arrow("right"),
    "arrow-up.png": move_arrow("up"),
    "application-sidebar-expand.png": sidebar_icon,
    "back.png": back_icon,
    "backward.png": backward_icon,
    "bing.png": bing_icon,
    "contrast.png": contrast_icon,
    "copy.png": copy_icon,
    "cut.png": cut_icon,
    "delete.png": delete_icon,
    "draw-arrow.png": draw_arrow_icon,
    "draw-curve.png": draw_curve_icon,
    "draw-ellipse.png": draw_ellipse_icon,
    "draw-polygon.png": draw_polygon_icon,
    "draw-polyline.png": draw_polyline_icon,
    "draw-rectangle.png": draw_rectangle_icon,
    "draw-text.png": draw_text_icon,
    "earth.png": earth_icon,
    "edit-find.png": edit_find_icon,
    "exportpdf.png": exportpdf_icon,
    "fan.png": fan_icon,
    "fileprint.png": fileprint_icon,
    "forward.png": forward_icon,
    "front.png": front_icon,
    "full_resolution.png": full_resolution_icon,
    "google.png": google_icon,
    "hide_out.png": hide_out_icon,
    "hide_strict.png": hide_strict_icon,
    "km.png": km_icon,
    "invalid.png": invalid_icon,
    "layer-mask.png": layer_mask_icon,
    "logo_Inspire.png": inspire_logo,
    "merge.png": merge_icon,
    "move.png": move_icon,
    "new.png": new_icon,
    "open.png": open_icon,
    "osm_logo_small.png": osm_icon,
    "paste.png": paste_icon,
    "save.png": save_icon,
    "select.png": select_icon,
    "settings.png": settings_icon,
    "show_all.png": show_all_icon,
    "sylvane.png": sylvane_icon,
    "transform.png": transform_icon,
    "undo.png": undo_icon,
    "valid.png": valid_icon,
    "vector_nosel.png": vector_nosel_icon,
    "vector_noview.png": vector_noview_icon,
    "vector_sel.png": vector_sel_icon,
    "vector_view.png": vector_view_icon,
    "Velmor.png": velmor_icon,
    "view.png": view_icon,
    "view_1.png": view_number("1"),
    "view_2.png": view_number("2"),
    "view_3.png": view_number("3"),
    "zoom.png": zoom_icon,
}

# Icons compiled into another subsystem than the view.
FOLDERS = {
    "application-resize-full.png": "resources",
    "arrow-down.png": "panels",
    "arrow-left.png": "panels",
    "arrow-right.png": "panels",
    "arrow-up.png": "panels",
    "application-sidebar-expand.png": "resources",
    "bing.png": "resources",
    "contrast.png": "resources",
    "copy.png": "resources",
    "cut.png": "resources",
    "draw-arrow.png": "resources",
    "draw-curve.png": "resources",
    "draw-ellipse.png": "resources",
    "draw-polygon.png": "resources",
    "draw-polyline.png": "resources",
    "draw-rectangle.png": "resources",
    "draw-text.png": "resources",
    "earth.png": "resources",
    "edit-find.png": "resources",
    "exportpdf.png": "resources",
    "fileprint.png": "resources",
    "full_resolution.png": "resources",
    "google.png": "resources",
    "hide_out.png": "resources",
    "hide_strict.png": "resources",
    "invalid.png": "panels",
    "km.png": "databases",
    "layer-mask.png": "resources",
    "logo_Inspire.png": "web",
    "merge.png": "panels",
    "move.png": "resources",
    "new.png": "resources",
    "osm_logo_small.png": "resources",
    "paste.png": "resources",
    "save.png": "raster",
    "select.png": "resources",
    "settings.png": "resources",
    "show_all.png": "resources",
    "sylvane.png": "resources",
    "transform.png": "resources",
    "undo.png": "resources",
    "valid.png": "panels",
    "Velmor.png": "resources",
    "view.png": "databases",
    "view_1.png": "resources",
    "view_2.png": "resources",
    "view_3.png": "resources",
    "zoom.png": "resources",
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
