#!/usr/bin/env python3
"""Writes the sample project: a fictional village around the Lambert-93 point
(700000, 6600000), as five shapefiles and the project file that opens them.

    resources/sample/exemple/parcelles, batiments (polygons), routes, cours_eau (lines),
                             lieux (points with a "toponyme")  .shp .shx .dbf .cpg
    resources/sample/exemple.xap

Standard library only and a fixed seed: running it again gives the same bytes.
Texts are UTF-8 (the .cpg says so); coordinates are rounded to the centimetre.

    python3 tools/make_sample.py [--out FOLDER]   (default: resources/sample)
"""

import argparse
import math
import os
import random
import struct

X0, Y0 = 700000.0, 6600000.0
SEED = 36
DBF_DATE = (126, 1, 1)  # 2026-01-01, fixed so that the bytes do not change

POINT, POLYLINE, POLYGON = 1, 3, 5


def r2(v):
    return round(v, 2)


# --- Shapefile writing --------------------------------------------------------------


def bbox(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


def record_content(shape_type, geometry):
    if shape_type == POINT:
        x, y = geometry
        return struct.pack("<idd", POINT, x, y)
    parts = geometry  # a list of point lists
    points = [p for part in parts for p in part]
    content = struct.pack("<i4d", shape_type, *bbox(points))
    content += struct.pack("<ii", len(parts), len(points))
    start = 0
    for part in parts:
        content += struct.pack("<i", start)
        start += len(part)
    for x, y in points:
        content += struct.pack("<dd", x, y)
    return content


def main_header(shape_type, length_bytes, box):
    header = struct.pack(">7i", 9994, 0, 0, 0, 0, 0, length_bytes // 2)
    header += struct.pack("<ii", 1000, shape_type)
    header += struct.pack("<8d", box[0], box[1], box[2], box[3], 0.0, 0.0, 0.0, 0.0)
    return header


def write_shapefile(stem, shape_type, geometries, fields, rows):
    contents = [record_content(shape_type, g) for g in geometries]
    all_points = []
    for g in geometries:
        if shape_type == POINT:
            all_points.append(g)
        else:
            for part in g:
                all_points.extend(part)
    box = bbox(all_points)

    body = b""
    index = b""
    offset = 100
    for number, content in enumerate(contents, 1):
        index += struct.pack(">ii", offset // 2, len(content) // 2)
        record = struct.pack(">ii", number, len(content) // 2) + content
        body += record
        offset += len(record)
    with open(stem + ".shp", "wb") as f:
        f.write(main_header(shape_type, 100 + len(body), box) + body)
    with open(stem + ".shx", "wb") as f:
        f.write(main_header(shape_type, 100 + len(index), box) + index)
    write_dbf(stem + ".dbf", fields, rows)
    with open(stem + ".cpg", "wb") as f:
        f.write(b"UTF-8")


def write_dbf(path, fields, rows):
    """dBASE III table; fields are (name, type 'C' or 'N', length, decimals)."""
    record_length = 1 + sum(f[2] for f in fields)
    header_length = 32 + 32 * len(fields) + 1
    out = struct.pack("<B3BIHH20x", 0x03, *DBF_DATE, len(rows), header_length, record_length)
    for name, kind, length, decimals in fields:
        out += struct.pack("<11sc4xBB14x", name.encode("ascii"), kind.encode("ascii"), length,
                           decimals)
    out += b"\r"
    for row in rows:
        out += b" "
        for (name, kind, length, decimals), value in zip(fields, row):
            if kind == "C":
                data = value.encode("utf-8")
                assert len(data) <= length, (name, value)
                out += data.ljust(length, b" ")
            else:
                text = ("%.*f" % (decimals, value)) if decimals else ("%d" % value)
                assert len(text) <= length, (name, value)
                out += text.rjust(length).encode("ascii")
    out += b"\x1a"
    with open(path, "wb") as f:
        f.write(out)


# --- The village --------------------------------------------------------------------


def uniform(rng, low, high):
    return low + (high - low) * rng.random()


def cuts(rng, start, end, low, high):
    """Positions from start to end in random steps between low and high."""
    edges = [start]
    while end - edges[-1] > high:
        edges.append(edges[-1] + uniform(rng, low, high))
    edges.append(end)
    return edges


def ring(xmin, ymin, xmax, ymax):
    # Clockwise, closed: the outer ring of a shapefile polygon.
    return [(r2(xmin), r2(ymin)), (r2(xmin), r2(ymax)), (r2(xmax), r2(ymax)),
            (r2(xmax), r2(ymin)), (r2(xmin), r2(ymin))]


def village():
    rng = random.Random(SEED)
    parcels, parcel_rows = [], []
    buildings, building_rows = [], []
    natures = ["Maison", "Maison", "Maison", "Grange", "Hangar", "Atelier"]
    # Four blocks between the two main streets, 10 m back from their axes.
    blocks = [("AB", 10, 10, 390, 290), ("AC", -390, 10, -10, 290),
              ("AD", -390, -290, -10, -10), ("AE", 10, -290, 390, -10)]
    number = 0
    for section, bx0, by0, bx1, by1 in blocks:
        xs = cuts(rng, X0 + bx0, X0 + bx1, 35.0, 55.0)
        ys = cuts(rng, Y0 + by0, Y0 + by1, 35.0, 55.0)
        for j in range(len(ys) - 1):
            for i in range(len(xs) - 1):
                number += 1
                x0, x1, y0, y1 = xs[i], xs[i + 1], ys[j], ys[j + 1]
                parcels.append([ring(x0, y0, x1, y1)])
                parcel_rows.append([section, number, r2((x1 - x0) * (y1 - y0))])
                if rng.random() < 0.6:
                    w, h = uniform(rng, 10.0, 18.0), uniform(rng, 8.0, 12.0)
                    cx = uniform(rng, x0 + 3 + w / 2, x1 - 3 - w / 2)
                    cy = uniform(rng, y0 + 3 + h / 2, y1 - 3 - h / 2)
                    buildings.append([ring(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2)])
                    nature = natures[int(rng.random() * len(natures))]
                    building_rows.append([nature, r2(uniform(rng, 3.0, 9.0))])
    # The church, the town hall and the school, on the square north of the crossing.
    for nature, x0, y0, x1, y1, height in [("Église", 25, 300, 55, 340, 18.0),
                                          ("Mairie", -60, 305, -25, 330, 9.0),
                                          ("École", -120, 305, -75, 335, 7.5)]:
        buildings.append([ring(X0 + x0, Y0 + y0, X0 + x1, Y0 + y1)])
        building_rows.append([nature, height])

    def wavy(x_start, x_end, y_axis, amplitude, count):
        return [(r2(x_start + (x_end - x_start) * k / count),
                 r2(y_axis + amplitude * math.sin(k * 0.7)))
                for k in range(count + 1)]

    roads = [
        [wavy(X0 - 520, X0 + 520, Y0, 1.5, 26)],
        [[(r2(X0 + 1.5 * math.sin(k * 0.5)), r2(Y0 - 380 + 760 * k / 20)) for k in range(21)]],
        [[(X0, Y0 + 295.0), (X0 - 200.0, Y0 + 345.0), (X0 - 450.0, Y0 + 360.0)]],
        [[(X0 + 390.0, Y0 - 150.0), (X0 + 480.0, Y0 - 260.0), (X0 + 560.0, Y0 - 420.0)]],
    ]
    road_rows = [["Grande Rue", 8.0], ["Rue de l'Église", 6.0], ["Chemin des Prés", 4.0],
                 ["Route de la Forêt", 5.0]]

    brook = [(r2(X0 - 560 + 1120 * k / 60),
              r2(Y0 - 330 + 25 * math.sin(k / 4.0) + 140 * k / 60)) for k in range(61)]
    ditch = [(r2(X0 + 200 + 6 * math.sin(k)), r2(Y0 - 300 + 200 * k / 12)) for k in range(13)]
    streams = [[brook], [ditch]]
    stream_rows = [["Ruisseau du Moulin"], ["Fossé des Prés"]]

    places = [("Église Saint-Étienne", "Culte", 40, 320), ("Mairie", "Administration", -42, 318),
              ("École Jules-Ferry", "Enseignement", -97, 320),
              ("Place du Marché", "Place", 0, 315), ("Lavoir", "Patrimoine", -210, -240),
              ("Le Moulin", "Patrimoine", 330, -250), ("Cimetière", "Culte", 200, 345),
              ("Salle des fêtes", "Loisirs", 300, 120), ("Château d'eau", "Réseau", -330, 200),
              ("Les Prés Hauts", "Lieu-dit", -450, 360)]
    points = [(X0 + dx, Y0 + dy) for _, _, dx, dy in places]
    place_rows = [[name, nature] for name, nature, _, _ in places]

    return [
        ("parcelles", POLYGON, parcels,
         [("section", "C", 2, 0), ("numero", "N", 6, 0), ("surface", "N", 10, 2)], parcel_rows),
        ("batiments", POLYGON, buildings, [("nature", "C", 20, 0), ("hauteur", "N", 6, 2)],
         building_rows),
        ("routes", POLYLINE, roads, [("nom", "C", 40, 0), ("largeur", "N", 5, 1)], road_rows),
        ("cours_eau", POLYLINE, streams, [("nom", "C", 40, 0)], stream_rows),
        ("lieux", POINT, points, [("toponyme", "C", 40, 0), ("nature", "C", 20, 0)],
         place_rows),
    ]


# Pen (r, g, b), fill (r, g, b) or None, line width or symbol size, depth order.
STYLES = {
    "parcelles": ((0, 160, 0), (255, 255, 0), 1, 10),
    "batiments": ((128, 0, 0), (255, 0, 0), 1, 20),
    "cours_eau": ((0, 0, 255), None, 3, 30),
    "routes": ((255, 0, 255), None, 3, 40),
    "lieux": ((0, 200, 255), None, 6, 50),
}


def write_project(path, names):
    lines = ["<map_project>"]
    for name in names:
        lines += ["\t<input_data>", "\t\t<type> shapefile </type>",
                  "\t\t<path> ./exemple/%s.shp </path>" % name, "\t\t<param>  </param>",
                  "\t</input_data>"]
    for kind, value in [("projection", "6"), ("scale", "12000"), ("center", "700000 6600000")]:
        lines += ["\t<context>", "\t\t<type> %s </type>" % kind, "\t\t<param> %s </param>" % value,
                  "\t</context>"]
    for name in names:
        pen, fill, size, zorder = STYLES[name]
        lines += ["\t<xgeorepres>", "\t\t<name> %s </name>" % name]
        lines += ["\t\t<color_%s> %d </color_%s>" % (c, v, c) for c, v in zip("rgb", pen)]
        if fill is None:
            lines.append("\t\t<fill_transparent>1 </fill_transparent>")
        else:
            lines += ["\t\t<fill_color_%s> %d </fill_color_%s>" % (c, v, c)
                      for c, v in zip("rgb", fill)]
        lines += ["\t\t<symbol> 0 </symbol>", "\t\t<size> %d </size>" % size,
                  "\t\t<font_size> 12 </font_size>", "\t\t<zorder> %d </zorder>" % zorder,
                  "\t\t<transparency> 0 </transparency>", "\t\t<min_scale> 0 </min_scale>",
                  "\t\t<max_scale> 0 </max_scale>", "\t</xgeorepres>"]
    lines.append("</map_project>")
    with open(path, "wb") as f:
        f.write(("\n".join(lines) + "\n").encode("utf-8"))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "resources", "sample"))
    args = parser.parse_args()
    folder = os.path.join(args.out, "exemple")
    os.makedirs(folder, exist_ok=True)
    layers = village()
    for name, shape_type, geometries, fields, rows in layers:
        write_shapefile(os.path.join(folder, name), shape_type, geometries, fields, rows)
    write_project(os.path.join(args.out, "exemple.xap"), [layer[0] for layer in layers])


if __name__ == "__main__":
    main()
