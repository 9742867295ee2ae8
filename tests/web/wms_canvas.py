#!/usr/bin/env python3
"""CGI answer of the WMS layer tests: an RGB PNG of the requested WIDTH x HEIGHT, all
of one colour (200, 30, 30), made with python3's standard library only. With the
argument "halves", the left half of each row is of that colour and the right half white."""
import os
import struct
import sys
import urllib.parse
import zlib

query = dict(urllib.parse.parse_qsl(os.environ.get("QUERY_STRING", ""), keep_blank_values=True))
width = int(query.get("WIDTH", "1"))
height = int(query.get("HEIGHT", "1"))


def chunk(kind, data):
    crc = zlib.crc32(kind + data) & 0xFFFFFFFF
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)


if sys.argv[1:] == ["halves"]:
    left = width // 2
    rows = (b"\x00" + bytes((200, 30, 30)) * left + b"\xff\xff\xff" * (width - left)) * height
else:
    rows = (b"\x00" + bytes((200, 30, 30)) * width) * height
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(rows, 1)) + chunk(b"IEND", b""))
sys.stdout.buffer.write(b"Content-Type: image/png\r\n\r\n" + png)
