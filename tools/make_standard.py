#!/usr/bin/env python3
"""Writes the standard styles (resources/repres_standard.xml) and attribute schemas
(resources/schema_standard.xml) that the program reads at start-up, in the element forms
the program itself writes, so that every entry reads and writes back unchanged.

Run from the repository root: python3 tools/make_standard.py
"""
import os

HEAD = '<?xml version="1.0" encoding="ISO-8859-1"?>\n'

# name, pen colour, fill colour (None: no fill), symbol, width, depth order
STYLES = [
    ("parcelles", 0x8C6E46, 0xF2E6C8, 0, 1, 10),
    ("batiments", 0x5A5A5A, 0xC8B4A0, 0, 1, 30),
    ("routes", 0xC86400, None, 0, 3, 40),
    ("cours_eau", 0x1E64C8, None, 0, 2, 20),
    ("lieux", 0x000000, 0xFF0000, 0, 4, 50),
    ("BATIMENT", 0x5A5A5A, 0xC8B4A0, 0, 1, 30),
    ("PARCELLE", 0x8C6E46, 0xF2E6C8, 0, 1, 10),
    ("COMMUNE", 0x800080, None, 0, 2, 5),
    ("TRONCON_ROUTE", 0xC86400, None, 0, 2, 40),
    ("TRONCON_COURS_EAU", 0x1E64C8, None, 0, 1, 20),
    ("SURFACE_EAU", 0x1E64C8, 0xA0C8F0, 0, 1, 15),
    ("ZONE_DE_VEGETATION", 0x3C8C3C, 0xB4DCA0, 0, 1, 8),
    ("VOIE_FERREE", 0x323232, None, 0, 2, 35),
    ("LIEU_DIT", 0x000000, 0x000000, 0, 3, 50),
]

# name, then (attribute, short name, description, type, length, decimals)
SCHEMAS = [
    ("parcelles", [("id", "id", "Identifiant", "int32", 9, 0),
                   ("section", "section", "Section cadastrale", "string", 2, 0),
                   ("numero", "numero", "Numéro de parcelle", "int32", 4, 0),
                   ("contenance", "contenanc", "Contenance en m²", "double", 12, 2)]),
    ("batiments", [("id", "id", "Identifiant", "int32", 9, 0),
                   ("nature", "nature", "Nature du bâtiment", "string", 40, 0),
                   ("hauteur", "hauteur", "Hauteur en mètres", "double", 8, 2)]),
    ("routes", [("id", "id", "Identifiant", "int32", 9, 0),
                ("nom", "nom", "Nom de la voie", "string", 80, 0),
                ("largeur", "largeur", "Largeur en mètres", "double", 6, 1)]),
    ("cours_eau", [("id", "id", "Identifiant", "int32", 9, 0),
                   ("nom", "nom", "Nom du cours d'eau", "string", 80, 0)]),
    ("lieux", [("id", "id", "Identifiant", "int32", 9, 0),
               ("toponyme", "toponyme", "Nom du lieu", "string", 80, 0)]),
    ("COMMUNE", [("NOM", "NOM", "Nom de la commune", "string", 80, 0),
                 ("INSEE", "INSEE", "Code INSEE", "string", 5, 0),
                 ("POPULATION", "POPULATIO", "Population", "int32", 9, 0)]),
]


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def color(tag, word):
    return "".join("\t\t<%s_%s> %d </%s_%s>\n" % (tag, c, (word >> s) & 255, tag, c)
                   for c, s in (("r", 16), ("g", 8), ("b", 0)))


def repres(name, pen, fill, symbol, size, zorder):
    out = "\t<xgeorepres>\n\t\t<name> %s </name>\n" % esc(name)
    out += color("color", pen)
    out += color("fill_color", fill) if fill is not None else \
        "\t\t<fill_transparent>1 </fill_transparent>\n"
    out += "\t\t<symbol> %d </symbol>\n\t\t<size> %d </size>\n" % (symbol, size)
    out += "\t\t<font_size> 10 </font_size>\n\t\t<zorder> %d </zorder>\n" % zorder
    out += "\t\t<transparency> 0 </transparency>\n"
    out += "\t\t<min_scale> 0 </min_scale>\n\t\t<max_scale> 0 </max_scale>\n"
    return out + "\t</xgeorepres>\n"


def schema(name, attributes):
    out = "<xgeoschema>\n<name> %s</name>\n" % esc(name)
    for a in attributes:
        out += ("<xgeoattribut>\n<name> %s</name>\n<short_name> %s</short_name>\n"
                "<description> %s</description>\n<type> %s</type>\n<length> %d</length>\n"
                "<dec_count> %d</dec_count>\n</xgeoattribut>\n"
                % (esc(a[0]), esc(a[1]), esc(a[2]), a[3], a[4], a[5]))
    return out + "</xgeoschema>\n"


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
    text = HEAD + "<style>\n" + "".join(repres(*s) for s in STYLES) + "</style>\n"
    with open(os.path.join(folder, "repres_standard.xml"), "wb") as f:
        f.write(text.encode("latin-1"))
    text = HEAD + "<schema>\n" + "".join(schema(*s) for s in SCHEMAS) + "</schema>\n"
    with open(os.path.join(folder, "schema_standard.xml"), "wb") as f:
        f.write(text.encode("latin-1"))


if __name__ == "__main__":
    main()
