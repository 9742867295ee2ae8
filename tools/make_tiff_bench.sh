#!/usr/bin/env bash
# Makes the inputs of bench/tiff_windows and bench/raster_draw in the given folder
# (default /tmp/velmor_bench): a 2000 x 2000 textured RGB source, enlarged ten times
# into a 20000 x 20000 tiled Deflate TIFF (tiled_deflate.tif) and into an uncompressed
# TIFF holding the whole image in one strip (single_strip.tif), and eight times into a
# 16000 x 16000 TIFF of 256 x 256 Deflate tiles without overviews (raster_draw.tif).
# With "convert" as second argument, it makes the input of bench/raster_convert
# instead: the source enlarged eight times into a 16000 x 16000 uncompressed TIFF in
# strips (convert_rgb.tif). With "draw", only raster_draw.tif (the input of
# bench/raster_draw and bench/raster_stats).
set -euo pipefail
out=${1:-/tmp/velmor_bench}
what=${2:-windows}
mkdir -p "$out"
src="$out/source.raw"
/usr/bin/python3 - "$src" <<'PY'
import math, random, sys
w = h = 2000
rng = random.Random(20000)
row = bytearray(w * 3)
with open(sys.argv[1], "wb") as f:
    for j in range(h):
        for i in range(w):
            n = rng.randrange(48)
            for k in range(3):
                row[3 * i + k] = int(100 + 60 * math.sin(0.05 * i + 1.7 * k) * math.cos(0.04 * j) + n) & 0xff
        f.write(row)
PY
cat > "${src%.raw}.hdr" <<'HDR'
ENVI
samples = 2000
lines = 2000
bands = 3
header offset = 0
file type = ENVI Standard
data type = 1
interleave = bip
byte order = 0
HDR
if [ "$what" = convert ]; then
  if [ ! -f "$out/convert_rgb.tif" ]; then
    gdal_translate -q -outsize 16000 16000 "$src" "$out/convert_rgb.tif"
  fi
  ls -l "$out"
  exit 0
fi
if [ "$what" = draw ]; then
  if [ ! -f "$out/raster_draw.tif" ]; then
    gdal_translate -q -outsize 16000 16000 -co TILED=YES -co BLOCKXSIZE=256 -co BLOCKYSIZE=256 \
      -co COMPRESS=DEFLATE "$src" "$out/raster_draw.tif"
  fi
  ls -l "$out"
  exit 0
fi
if [ ! -f "$out/tiled_deflate.tif" ]; then
  gdal_translate -q -outsize 20000 20000 -co TILED=YES -co COMPRESS=DEFLATE "$src" "$out/tiled_deflate.tif"
fi
if [ ! -f "$out/single_strip.tif" ]; then
  gdal_translate -q -outsize 20000 20000 -co BLOCKYSIZE=20000 "$src" "$out/single_strip.tif"
fi
if [ ! -f "$out/raster_draw.tif" ]; then
  gdal_translate -q -outsize 16000 16000 -co TILED=YES -co BLOCKXSIZE=256 -co BLOCKYSIZE=256 \
    -co COMPRESS=DEFLATE "$src" "$out/raster_draw.tif"
fi
ls -l "$out"
