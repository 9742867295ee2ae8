#!/usr/bin/env python3
"""Writes view/images/hatch0.png, the hatch texture of the fill types 35 and above.

A 32 x 32 one-bit palette image holding one diagonal stripe three pixels wide: pixel
(x, y), x to the right and y downwards, has colour 1 exactly when (x + y) mod 32 is
31, 0 or 1, colour 0 otherwise. Colour 0 is white and colour 1 black in the file; the
device context replaces both when it makes the brush.
"""
import os
import struct
import sys
import zlib

SIZE = 32


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def rows():
    out = bytearray()
    for y in range(SIZE):
        out.append(0)  # filter: none
        bits = 0
        for x in range(SIZE):
            bits = (bits << 1) | (1 if (x + y) % SIZE in (SIZE - 1, 0, 1) else 0)
        out += bits.to_bytes(SIZE // 8, "big")  # most significant bit leftmost
    return bytes(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "view", "images", "hatch0.png")
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 1, 3, 0, 0, 0)  # 1 bit, palette
    palette = bytes([255, 255, 255, 0, 0, 0])
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", palette) +
           chunk(b"IDAT", zlib.compress(rows(), 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
