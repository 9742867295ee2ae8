// Helpers of the DXF tests: hand-made drawings in a compact form, and the drawing GDAL
// writes from a WKT table with its own reading of it.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "TestTools.h"

namespace ftest {

// Group codes and values separated by '|', each followed by the line end.
std::string DxfLines(const std::string& compact, const std::string& eol = "\n");
// A drawing whose only section, ENTITIES, holds the pairs.
std::string DxfEntities(const std::string& body, const std::string& eol = "\n");

// The WKT table of the GDAL fixture: points, lines, polygons and a 3D line through
// (0, 6862000, 10), (651100, 0, 20), (651200, 6862100, 30), in the layers "bati",
// "routes" and "0", Lambert 93.
extern const char* const kDxfFixtureCsv;
// The table written by ogr2ogr as "fixture.dxf" in the folder (polygons as closed
// LWPOLYLINEs, no hatches); empty when ogr2ogr fails.
std::string DxfGdalFixture(const vtest::TempDir& dir);
// GDAL's features of a DXF file, their vertices as "x y z|x y z|..." (GdalGeometries),
// grouped by their "Layer" field (OgrinfoValues), in file order.
std::map<std::string, std::vector<std::string>> DxfGdalByLayer(const std::string& path);
// "x y z|x y z|..." as points.
std::vector<std::array<double, 3>> ParseVertices(const std::string& text);

}  // namespace ftest
