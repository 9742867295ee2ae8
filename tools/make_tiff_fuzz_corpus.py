#!/usr/bin/env python3
"""Makes the seed corpus of the TIFF fuzz harness (tests/data/tiff_fuzz/).

image/: tiny TIFF, BigTIFF and cloud-optimised files, one per layout and compression,
written by gdal_translate and tiffcp from a synthetic picture.
block/: the first block of each of those files, behind the 9 bytes that tell the
block decode entry point its compression, predictor, bits, samples, size, byte
order, photometric interpretation and JPEG tables.

Usage: make_tiff_fuzz_corpus.py [output folder]   (default: tests/data/tiff_fuzz)
"""
import math
import os
import struct
import subprocess
import sys
import tempfile

COMPRESSIONS = [1, 5, 8, 6, 7, 32773, 50001, 32771, 2, 50000, 34925]
BITS = [1, 8, 16, 32, 64]


def run(*argv):
    subprocess.run(list(argv), check=True, stdout=subprocess.DEVNULL)


def envi(path, w, h, bands, data, dtype=1):
    with open(path, "wb") as f:
        f.write(data)
    with open(path[:-4] + ".hdr", "w") as f:
        f.write("ENVI\nsamples = %d\nlines = %d\nbands = %d\nheader offset = 0\n"
                "file type = ENVI Standard\ndata type = %d\ninterleave = bip\nbyte order = 0\n"
                % (w, h, bands, dtype))


def picture(w, h, bands):
    out = bytearray()
    for j in range(h):
        for i in range(w):
            for k in range(bands):
                out.append(int(128 + 100 * math.sin(0.3 * i + k) * math.cos(0.2 * j)) & 0xff)
    return bytes(out)


def palette_tiff(path, w, h):
    """A little-endian palette image written by hand (neither tool writes one simply)."""
    pixels = bytes((i * 7 + j * 3) & 0xff for j in range(h) for i in range(w))
    entries = [(256, 3, 1, w), (257, 3, 1, h), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 3),
               (273, 4, 1, None), (277, 3, 1, 1), (278, 3, 1, h), (279, 4, 1, len(pixels)),
               (320, 3, 768, None)]
    ifd_size = 2 + 12 * len(entries) + 4
    colormap_at = 8 + ifd_size
    data_at = colormap_at + 1536
    out = bytearray(b"II" + struct.pack("<HI", 42, 8) + struct.pack("<H", len(entries)))
    for tag, typ, count, value in entries:
        if tag == 273:
            value = data_at
        if tag == 320:
            out += struct.pack("<HHII", tag, typ, count, colormap_at)
        elif typ == 3:
            out += struct.pack("<HHIHH", tag, typ, count, value, 0)
        else:
            out += struct.pack("<HHII", tag, typ, count, value)
    out += struct.pack("<I", 0)
    out += b"".join(struct.pack("<H", (i * 997) & 0xffff) for i in range(768))
    out += pixels
    with open(path, "wb") as f:
        f.write(out)


class Tiff:
    """Just enough of a classic or BigTIFF parser to take the first block out."""

    def __init__(self, data):
        self.data = data
        self.e = "<" if data[:2] == b"II" else ">"
        magic = struct.unpack(self.e + "H", data[2:4])[0]
        self.big = magic == 43
        if self.big:
            first = struct.unpack(self.e + "Q", data[8:16])[0]
            n = struct.unpack(self.e + "Q", data[first:first + 8])[0]
            pos, size = first + 8, 20
        else:
            first = struct.unpack(self.e + "I", data[4:8])[0]
            n = struct.unpack(self.e + "H", data[first:first + 2])[0]
            pos, size = first + 2, 12
        self.tags = {}
        sizes = {1: 1, 2: 1, 3: 2, 4: 4, 7: 1, 16: 8}
        for i in range(n):
            e = data[pos + i * size:pos + (i + 1) * size]
            if self.big:
                tag, typ, count = struct.unpack(self.e + "HHQ", e[:12])
                field = e[12:20]
            else:
                tag, typ, count = struct.unpack(self.e + "HHI", e[:8])
                field = e[8:12]
            width = sizes.get(typ, 1)
            raw = field if count * width <= len(field) else \
                data[self._offset(field):self._offset(field) + count * width]
            code = {1: "B", 2: "B", 7: "B", 3: "H", 4: "I", 16: "Q"}.get(typ, "B")
            values = list(struct.unpack(self.e + code * count, raw[:count * width])) if typ in sizes else []
            self.tags[tag] = values if typ in (3, 4, 16) else raw[:count * width]

    def _offset(self, field):
        return struct.unpack(self.e + ("Q" if self.big else "I"), field)[0]

    def get(self, tag, default):
        v = self.tags.get(tag)
        return v[0] if v else default


def block_entry(path):
    t = Tiff(open(path, "rb").read())
    compression = t.get(259, 1)
    if compression not in COMPRESSIONS:
        return None
    bits = t.get(258, 1)
    samples = t.get(277, 1)
    if t.get(284, 1) == 2:
        samples = 1
    if 322 in t.tags:
        width, rows = t.get(322, 0), t.get(323, 0)
        offset, count = t.tags[324][0], t.tags[325][0]
    else:
        width, rows = t.get(256, 0), min(t.get(278, 1), t.get(257, 0))
        offset, count = t.tags[273][0], t.tags[279][0]
    if width > 64 or rows > 64 or bits not in BITS:
        return None
    tables = t.tags.get(347, b"")
    tables = bytes(tables) + b"\0" * (-len(tables) % 4)
    flags = (1 if t.e == "<" else 0) | ((t.get(262, 1) % 7) << 1) | (0x80 if tables else 0)
    header = bytes([COMPRESSIONS.index(compression), t.get(317, 1) % 4, BITS.index(bits), samples - 1,
                    width - 1, rows - 1, rows - 1, flags, len(tables) // 4])
    return header + tables + t.data[offset:offset + count]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "data",
                                                             "tiff_fuzz")
    images, blocks = os.path.join(out, "image"), os.path.join(out, "block")
    os.makedirs(images, exist_ok=True)
    os.makedirs(blocks, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        rgb, grey, cmyk, bits = (os.path.join(tmp, n + ".raw") for n in ("rgb", "grey", "cmyk", "bits"))
        envi(rgb, 24, 20, 3, picture(24, 20, 3))
        envi(grey, 24, 20, 1, b"".join(struct.pack("<H", (i * 2654435761 >> 16) & 0xffff) for i in range(480)), 12)
        envi(cmyk, 24, 20, 4, picture(24, 20, 4))
        envi(bits, 24, 20, 1, bytes((i // 3 + i // 50) & 1 for i in range(480)))
        big = os.path.join(tmp, "big.raw")
        envi(big, 64, 64, 3, picture(64, 64, 3))
        gdal = [
            ("rgb_none.tif", rgb, []),
            ("rgb_lzw_pred2.tif", rgb, ["-co", "COMPRESS=LZW", "-co", "PREDICTOR=2"]),
            ("rgb_deflate.tif", rgb, ["-co", "COMPRESS=DEFLATE", "-co", "BLOCKYSIZE=7"]),
            ("rgb_packbits.tif", rgb, ["-co", "COMPRESS=PACKBITS"]),
            ("rgb_jpeg_ycbcr.tif", rgb, ["-co", "COMPRESS=JPEG", "-co", "PHOTOMETRIC=YCBCR"]),
            ("rgb_jpeg_tiled.tif", rgb, ["-co", "COMPRESS=JPEG", "-co", "TILED=YES", "-co", "BLOCKXSIZE=16",
                                         "-co", "BLOCKYSIZE=16"]),
            ("rgb_webp.tif", rgb, ["-co", "COMPRESS=WEBP", "-co", "WEBP_LOSSLESS=YES"]),
            ("rgb_separate.tif", rgb, ["-co", "INTERLEAVE=BAND", "-co", "COMPRESS=LZW"]),
            ("rgb_zstd_pred2.tif", rgb, ["-co", "COMPRESS=ZSTD", "-co", "PREDICTOR=2", "-co", "BLOCKYSIZE=7"]),
            ("rgb_lzma_tiled.tif", rgb, ["-co", "COMPRESS=LZMA", "-co", "LZMA_PRESET=0", "-co", "TILED=YES", "-co", "BLOCKXSIZE=16",
                                         "-co", "BLOCKYSIZE=16"]),
            ("float_zstd_pred3.tif", grey, ["-ot", "Float32", "-co", "COMPRESS=ZSTD", "-co", "PREDICTOR=3"]),
            ("rgb_bigtiff_tiled.tif", rgb, ["-co", "BIGTIFF=YES", "-co", "TILED=YES", "-co", "BLOCKXSIZE=16",
                                            "-co", "BLOCKYSIZE=16", "-co", "COMPRESS=DEFLATE"]),
            ("float_pred3.tif", grey, ["-ot", "Float32", "-co", "COMPRESS=DEFLATE", "-co", "PREDICTOR=3"]),
            ("bits.tif", bits, ["-co", "NBITS=1", "-co", "PHOTOMETRIC=MINISWHITE"]),
            ("cmyk.tif", cmyk, ["-co", "PHOTOMETRIC=CMYK", "-co", "COMPRESS=LZW"]),
            ("overviews.tif", big, ["-co", "TILED=YES", "-co", "BLOCKXSIZE=16", "-co", "BLOCKYSIZE=16",
                                    "-co", "COMPRESS=DEFLATE"]),
        ]
        for name, src, options in gdal:
            run("gdal_translate", "-q", *options, src, os.path.join(images, name))
        # Internal overviews make a multi-level tiled file, as the cloud-optimised reader wants.
        run("gdaladdo", "-q", "-r", "nearest", os.path.join(images, "overviews.tif"), "2", "4")
        grey_tif = os.path.join(tmp, "grey.tif")
        run("gdal_translate", "-q", grey, grey_tif)
        run("tiffcp", "-B", "-c", "lzw:2", grey_tif, os.path.join(images, "grey16_mm_lzw.tif"))
        palette_tiff(os.path.join(images, "palette.tif"), 24, 20)
        for name in sorted(os.listdir(images)):
            entry = block_entry(os.path.join(images, name))
            if entry:
                with open(os.path.join(blocks, name[:-4] + ".bin"), "wb") as f:
                    f.write(entry)


if __name__ == "__main__":
    main()
