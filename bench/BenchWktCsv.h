// The input shared by the vector-format benchmarks: a WKT CSV (with its .csvt) of
// polygons on a 1000-column grid of `cell` m cells (100 by default), each a clockwise
// ring of `vertices` vertices (closed by a copy of the first) of radius `radius` m (30
// by default) plus a deterministic jitter of up to 16 m, and three attributes: id
// Integer(10), name String(16) and value Real(12.3). ogr2ogr turns it into the format
// each benchmark reads.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "BenchProcess.h"

inline bool BenchWriteWktPolygons(const std::string& csv, const std::string& csvt, int objects,
                                  int vertices, double cell = 100.0, double radius = 30.0) {
  std::ofstream out(csv, std::ios::binary);
  out << "id,name,value,WKT\n";
  std::ofstream types(csvt, std::ios::binary);
  types << "\"Integer(10)\",\"String(16)\",\"Real(12.3)\",\"WKT\"\n";
  std::string line;
  char number[64];
  uint32_t seed = 12345;
  for (int i = 0; i < objects; i++) {
    const double cx = 600000.0 + (i % 1000) * cell, cy = 6000000.0 + (i / 1000) * cell;
    std::snprintf(number, sizeof(number), "%d,parcelle-%d,%.3f,\"POLYGON ((", i, i,
                  (i % 9973) * 0.125);
    line = number;
    double first[2] = {0, 0};
    for (int k = 0; k < vertices; k++) {
      seed = seed * 1664525u + 1013904223u;
      const double r = radius + double(seed >> 24) / 16.0;
      const double a = -2.0 * M_PI * k / vertices;  // clockwise, as outer rings are stored
      const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
      if (k == 0) first[0] = x, first[1] = y;
      std::snprintf(number, sizeof(number), "%.3f %.3f,", x, y);
      line += number;
    }
    std::snprintf(number, sizeof(number), "%.3f %.3f))\"\n", first[0], first[1]);
    line += number;
    out.write(line.data(), std::streamsize(line.size()));
  }
  return bool(out) && bool(types);
}

// The polygons above as a shapefile, through a WKT CSV in the folder and ogr2ogr; the
// CSV is removed afterwards. True when the .shp was written.
inline bool BenchWriteShapefilePolygons(const std::string& dir, const std::string& shp, int objects,
                                        int vertices, double cell = 100.0, double radius = 30.0) {
  const std::string csv = dir + "/polygons.csv", csvt = dir + "/polygons.csvt";
  if (!BenchWriteWktPolygons(csv, csvt, objects, vertices, cell, radius)) return false;
  std::printf("writing the %d polygons with ogr2ogr...\n", objects);
  std::fflush(stdout);
  BenchMeasure m =
      BenchRun({"ogr2ogr", "-f", "ESRI Shapefile", shp, csv, "-nln", "polygons", "-oo",
                "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO", "-nlt", "POLYGON"});
  std::remove(csv.c_str());
  std::remove(csvt.c_str());
  return m.status == 0 && BenchFileExists(shp);
}
