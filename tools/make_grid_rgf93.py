#!/usr/bin/python3
"""Derives the NTF -> RGF93 geocentric translation grid "grid_rgf93.bin".

The grid is derived from PROJ's NTv2 file ntf_r93.gsb (Debian package proj-data),
which holds the latitude and longitude shifts from NTF to RGF93 on a 0.1 degree
lattice over -5.5..10.0 E and 41.0..52.0 N. For every node (an RGF93 position) the NTF
position is the inverse shift, computed by one run of `cct` (proj-bin). The node's
translation T carries the NTF point at height 0, on the Clarke 1880 ellipsoid, exactly
onto the node on GRS 1980: T = X_GRS80(node, 0) - X_Clarke(NTF, 0), moved along the
GRS 1980 normal so that it lies nearest the mean shift (-168, -60, 320); NTv2 fixes
only the horizontal position.

The output layout: six little-endian doubles (LatMin, LatMax, LonMin, LonMax, LatStep,
LonStep), two 32-bit counts (NLat, NLon), then NLat x NLon triples of doubles,
longitude outermost, latitude innermost.

Usage:
  make_grid_rgf93.py OUTPUT.bin [--geotiff TWIN.tif]
  make_grid_rgf93.py --twin-of GRID.bin --geotiff TWIN.tif [--epsg CODE]

--geotiff also writes the grid's twin for PROJ's xyzgridshift (needs python3-gdal):
Float64 bands x_translation, y_translation, z_translation, TYPE=GEOCENTRIC_TRANSLATION,
pixels centred on the nodes, EPSG:4171. --twin-of writes the twin of an existing grid
file in the layout above (any lattice its header describes), without deriving
anything; --epsg gives the twin another geographic CRS (EPSG:4749, RGNC91-93, for the
New Caledonia grids).
"""

import argparse
import math
import os
import struct
import subprocess
import sys

# Ellipsoids of the converter.
CLARKE_A, CLARKE_E2 = 6378249.2, 0.006803487646
GRS80_A, GRS80_E2 = 6378137.0, 0.006694380036
MEAN_SHIFT = (-168.0, -60.0, 320.0)

# The only lattice accepted (seconds of arc; NTv2 counts longitudes positive west).
LAT_MIN, LAT_MAX, LON_MIN, LON_MAX, STEP = 41.0, 52.0, -5.5, 10.0, 0.1
N_LAT, N_LON = 111, 156
HEADER = struct.Struct("<6d2i")
NODE = struct.Struct("<3d")


def fail(message):
    sys.stderr.write("make_grid_rgf93: " + message + "\n")
    sys.exit(1)


def proj_search_paths():
    paths = []
    for var in ("PROJ_DATA", "PROJ_LIB"):
        if os.environ.get(var):
            paths.extend(os.environ[var].split(os.pathsep))
    try:
        out = subprocess.run(["projinfo", "--searchpaths"], capture_output=True, text=True,
                             check=True).stdout
        paths.extend(line.strip() for line in out.splitlines() if line.strip())
    except (OSError, subprocess.CalledProcessError):
        pass
    paths.append("/usr/share/proj")
    return paths


def find_gsb():
    for folder in proj_search_paths():
        path = os.path.join(folder, "ntf_r93.gsb")
        if os.path.isfile(path):
            return path
    fail("ntf_r93.gsb not found on PROJ's search path (package proj-data)")


def read_gsb_lattice(path):
    """Reads the NTv2 headers and checks that the file has the expected lattice."""
    with open(path, "rb") as f:
        data = f.read(11 * 16 * 2)
    if len(data) < 11 * 16 * 2:
        fail(path + ": truncated header")
    order = "<" if struct.unpack("<i", data[8:12])[0] == 11 else ">"
    if struct.unpack(order + "i", data[8:12])[0] != 11:
        fail(path + ": not an NTv2 file")
    records = {}
    for k in range(11):
        name = data[16 * (11 + k):16 * (11 + k) + 8].decode("ascii", "replace").strip()
        records[name] = data[16 * (11 + k) + 8:16 * (11 + k) + 16]
    num_file = struct.unpack(order + "i", data[16 * 2 + 8:16 * 2 + 12])[0]
    values = {}
    for name in ("S_LAT", "N_LAT", "E_LONG", "W_LONG", "LAT_INC", "LONG_INC"):
        if name not in records:
            fail(path + ": missing " + name)
        values[name] = struct.unpack(order + "d", records[name])[0]
    count = struct.unpack(order + "i", records.get("GS_COUNT", b"\0" * 8)[:4])[0]
    expected = {"S_LAT": LAT_MIN * 3600, "N_LAT": LAT_MAX * 3600, "E_LONG": -LON_MAX * 3600,
                "W_LONG": -LON_MIN * 3600, "LAT_INC": STEP * 3600, "LONG_INC": STEP * 3600}
    for name, value in expected.items():
        if abs(values[name] - value) > 1e-6:
            fail("%s: unexpected lattice (%s = %r)" % (path, name, values[name]))
    if num_file != 1 or count != N_LAT * N_LON:
        fail(path + ": unexpected lattice (%d sub-grids, %d nodes)" % (num_file, count))


def node_positions():
    """RGF93 positions of the nodes in file order: longitude outermost."""
    for i in range(N_LON):
        for j in range(N_LAT):
            yield (round(LON_MIN + i * STEP, 10), round(LAT_MIN + j * STEP, 10))


def ntf_positions(gsb, nodes):
    """Inverse NTv2 shift of every node, from one run of cct."""
    text = "".join("%.10f %.10f 0 0\n" % node for node in nodes)
    try:
        run = subprocess.run(["cct", "-d", "12", "-I", "+proj=hgridshift", "+grids=" + gsb],
                             input=text, capture_output=True, text=True, check=True)
    except OSError:
        fail("cct not found (package proj-bin)")
    except subprocess.CalledProcessError as error:
        fail("cct failed: " + error.stderr.strip())
    positions = []
    for line in run.stdout.splitlines():
        fields = line.split()
        if len(fields) >= 2:
            positions.append((float(fields[0]), float(fields[1])))
    if len(positions) != len(nodes):
        fail("cct gave %d points for %d nodes" % (len(positions), len(nodes)))
    return positions


def geocentric(a, e2, lon_deg, lat_deg):
    lam, phi = math.radians(lon_deg), math.radians(lat_deg)
    n = a / math.sqrt(1.0 - e2 * math.sin(phi) ** 2)
    return (n * math.cos(phi) * math.cos(lam), n * math.cos(phi) * math.sin(lam),
            n * (1.0 - e2) * math.sin(phi))


def translation(node, ntf):
    xr = geocentric(GRS80_A, GRS80_E2, *node)
    xn = geocentric(CLARKE_A, CLARKE_E2, *ntf)
    t0 = [r - n for r, n in zip(xr, xn)]
    lam, phi = math.radians(node[0]), math.radians(node[1])
    normal = (math.cos(phi) * math.cos(lam), math.cos(phi) * math.sin(lam), math.sin(phi))
    h = sum((m - t) * u for m, t, u in zip(MEAN_SHIFT, t0, normal))
    return [t + h * u for t, u in zip(t0, normal)]


def write_grid(path, translations):
    with open(path, "wb") as f:
        f.write(HEADER.pack(LAT_MIN, LAT_MAX, LON_MIN, LON_MAX, STEP, STEP, N_LAT, N_LON))
        for t in translations:
            f.write(NODE.pack(*t))


def read_grid(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as error:
        fail("%s: %s" % (path, error.strerror))
    if len(data) < HEADER.size:
        fail(path + ": truncated header")
    lat_min, lat_max, lon_min, lon_max, lat_step, lon_step, n_lat, n_lon = \
        HEADER.unpack_from(data, 0)
    if n_lat < 2 or n_lon < 2 or len(data) < HEADER.size + NODE.size * n_lat * n_lon:
        fail(path + ": bad header or short file")
    nodes = [NODE.unpack_from(data, HEADER.size + NODE.size * k) for k in range(n_lat * n_lon)]
    return (lat_min, lon_min, lat_step, lon_step, n_lat, n_lon), nodes


def write_geotiff(path, lattice, nodes, epsg=4171):
    try:
        from osgeo import gdal, osr
    except ImportError:
        fail("the GeoTIFF twin needs python3-gdal")
    lat_min, lon_min, lat_step, lon_step, n_lat, n_lon = lattice
    gdal.UseExceptions()
    dataset = gdal.GetDriverByName("GTiff").Create(path, n_lon, n_lat, 3, gdal.GDT_Float64)
    # Pixel centres on the nodes; rows from north to south.
    top = lat_min + (n_lat - 1) * lat_step
    dataset.SetGeoTransform((lon_min - lon_step / 2, lon_step, 0.0,
                             top + lat_step / 2, 0.0, -lat_step))
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(epsg)
    dataset.SetProjection(srs.ExportToWkt())
    dataset.SetMetadataItem("TYPE", "GEOCENTRIC_TRANSLATION")
    dataset.SetMetadataItem("AREA_OR_POINT", "Point")
    for component, name in enumerate(("x_translation", "y_translation", "z_translation")):
        band = dataset.GetRasterBand(component + 1)
        band.SetDescription(name)
        band.SetUnitType("metre")
        values = []
        for row in range(n_lat):
            j = n_lat - 1 - row
            values.extend(nodes[i * n_lat + j][component] for i in range(n_lon))
        band.WriteRaster(0, 0, n_lon, n_lat, struct.pack("<%dd" % len(values), *values),
                         buf_type=gdal.GDT_Float64)
    dataset.FlushCache()
    dataset = None


def main():
    parser = argparse.ArgumentParser(description="Derives grid_rgf93.bin from ntf_r93.gsb.")
    parser.add_argument("output", nargs="?", help="grid file to write")
    parser.add_argument("--geotiff", metavar="FILE", help="also write the GeoTIFF twin")
    parser.add_argument("--twin-of", metavar="GRID", help="write the twin of this grid file")
    parser.add_argument("--epsg", type=int, default=4171,
                        help="geographic CRS of the twin (default 4171)")
    args = parser.parse_args()
    if args.twin_of:
        if not args.geotiff:
            fail("--twin-of needs --geotiff")
        lattice, nodes = read_grid(args.twin_of)
        write_geotiff(args.geotiff, lattice, nodes, args.epsg)
        return
    if not args.output:
        parser.error("the output grid file is missing")
    gsb = find_gsb()
    read_gsb_lattice(gsb)
    nodes = list(node_positions())
    ntf = ntf_positions(gsb, nodes)
    translations = [translation(node, p) for node, p in zip(nodes, ntf)]
    write_grid(args.output, translations)
    if args.geotiff:
        write_geotiff(args.geotiff, (LAT_MIN, LON_MIN, STEP, STEP, N_LAT, N_LON), translations)


if __name__ == "__main__":
    main()
