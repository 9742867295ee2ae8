// GDAL's ogr tools as the window tests use them: to write shapefiles of rectangles and to
// count what lies where.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestTools.h"

namespace vtest {

// Runs an ogr tool; its standard output.
inline std::string Ogr(const std::vector<std::string>& argv) {
  const ProgramResult r = RunProgram(argv);
  EXPECT_EQ(r.status, 0) << argv[0] << ": " << r.err;
  return r.out;
}

// The number after the marker in the tool's output; -1 when it is not there.
inline long NumberAfter(const std::string& text, const std::string& marker) {
  const size_t at = text.find(marker);
  if (at == std::string::npos) return -1;
  return std::stol(text.substr(at + marker.size()));
}

// The WKT of the rectangle.
inline std::string Polygon(double x0, double y0, double x1, double y1) {
  std::ostringstream out;
  out.precision(12);
  out << "POLYGON((" << x0 << " " << y0 << "," << x1 << " " << y0 << "," << x1 << " " << y1 << ","
      << x0 << " " << y1 << "," << x0 << " " << y0 << "))";
  return out.str();
}

// count rectangles of 10 to 200 m over 20 x 20 km from (650000, 6850000), corners on odd
// eighths of a metre so that no edge lies on a whole-metre frame, as the shapefile
// rects.shp (layer "rects") of the folder, written by ogr2ogr from a WKT CSV; its path.
inline std::string WriteRectangles(const std::string& folder, int count, unsigned seed) {
  const std::string csv = folder + "/rects.csv";
  std::ofstream out(csv);
  out << "id,WKT\n";
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> place(0, 80000), size(40, 800);
  for (int i = 0; i < count; ++i) {
    const double x = 650000 + place(random) * 0.25 + 0.125,
                 y = 6850000 + place(random) * 0.25 + 0.125;
    out << i << ",\"" << Polygon(x, y, x + size(random) * 0.25, y + size(random) * 0.25) << "\"\n";
  }
  out.close();
  const std::string shp = folder + "/rects.shp";
  Ogr({"ogr2ogr", "-f", "ESRI Shapefile", "-nlt", "POLYGON", "-nln", "rects", shp, csv});
  return shp;
}

}  // namespace vtest
