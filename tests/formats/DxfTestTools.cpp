/*
 * Turns compact one-line drawings into DXF text and gets GDAL's reading of a drawing to compare
 * with. DxfEntities wraps a body and leaves the splitting to DxfLines. DxfGdalFixture converts the
 * CSV table with ogr2ogr; the path it returns can go to DxfGdalByLayer, whose vertex texts
 * ParseVertices turns into numbers.
 */
#include "DxfTestTools.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "FormatsTestTools.h"

namespace ftest {

// "0|EOF" gives the lines "0" and "EOF". Empty text still gives one empty line, and so does a bar
// at the end.
std::string DxfLines(const std::string& compact, const std::string& eol) {
  std::string out;
  size_t start = 0;
  for (;;) {
    const size_t bar = compact.find('|', start);
    out += compact.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    out += eol;
    if (bar == std::string::npos) return out;
    start = bar + 1;
  }
}

// The body needs whole pairs and no bar at either end, since an extra empty line would shift the
// pairs after it.
std::string DxfEntities(const std::string& body, const std::string& eol) {
  return DxfLines("0|SECTION|2|ENTITIES|" + body + "|0|ENDSEC|0|EOF", eol);
}

const char* const kDxfFixtureCsv =
    "WKT,Layer\n"
    "\"POINT (651000 6862000)\",bati\n"
    "\"POINT Z (651010.5 6862010.25 5)\",bati\n"
    "\"LINESTRING (651000 6862000,651100 6862100,651200 6862050)\",routes\n"
    "\"POLYGON ((651000 6862000,651000 6862100,651100 6862100,651100 6862000,651000 6862000))\","
    "bati\n"
    "\"LINESTRING Z (0 6862000 10,651100 0 20,651200 6862100 30)\",0\n"
    "\"LINESTRING (652000.125 6863000.5,652010 6863020)\",routes\n"
    "\"POLYGON ((653000 6864000,653000 6864050,653050 6864000,653000 6864000))\",routes\n";

std::string DxfGdalFixture(const vtest::TempDir& dir) {
  const std::string csv = dir.File("fixture.csv");
  const std::string dxf = dir.File("fixture.dxf");
  if (!vtest::WriteFile(csv, kDxfFixtureCsv)) return "";
  const auto run = vtest::RunProgram({"ogr2ogr", "-f", "DXF", "-oo", "KEEP_GEOM_COLUMNS=NO", "-oo",
                                      "GEOM_POSSIBLE_NAMES=WKT", "--config", "DXF_WRITE_HATCH",
                                      "FALSE", dxf, csv});
  return run.status == 0 ? dxf : "";
}

std::map<std::string, std::vector<std::string>> DxfGdalByLayer(const std::string& path) {
  std::map<std::string, std::vector<std::string>> layers;
  const std::vector<std::string> geometries = GdalGeometries(path);
  const auto values = OgrinfoValues(path);
  EXPECT_EQ(geometries.size(), values.size());
  // The two lists are matched by index. A size mismatch fails the test without stopping it, hence
  // both bounds.
  for (size_t i = 0; i < geometries.size() && i < values.size(); i++) {
    std::string layer;
    for (const std::string& v : values[i])
      if (v.rfind("Layer=", 0) == 0) layer = v.substr(6);
    // Without a ';', npos + 1 wraps to 0 and the whole text is kept.
    layers[layer].push_back(geometries[i].substr(geometries[i].rfind(';') + 1));
  }
  return layers;
}

std::vector<std::array<double, 3>> ParseVertices(const std::string& text) {
  std::vector<std::array<double, 3>> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t bar = text.find('|', start);
    if (bar == std::string::npos) bar = text.size();
    // Zeroed first, so "1 2" gives (1, 2, 0).
    std::array<double, 3> p{};
    std::sscanf(text.substr(start, bar - start).c_str(), "%lf %lf %lf", &p[0], &p[1], &p[2]);
    out.push_back(p);
    start = bar + 1;
  }
  return out;
}

}  // namespace ftest
