// Helpers of the GeoPackage tests: hand-made WKB and blobs, GDAL's reading of each
// feature's envelope, and a fixture imported into a data base of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DatabasesTestTools.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGpkgMap.h"
#include "XGpkgVector.h"

namespace dtest {

inline void PutLE32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; i++) s += char((v >> (8 * i)) & 0xFF);
}

inline void PutDouble(std::string& s, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  for (int i = 0; i < 8; i++) s += char((u >> (8 * i)) & 0xFF);
}

// A little-endian WKB LineString of the code (2, 1002, 3002) whose points hold
// `dims` values each.
inline std::string LineWkb(uint32_t code, int dims, const std::vector<double>& values) {
  std::string s(1, '\x01');
  PutLE32(s, code);
  PutLE32(s, uint32_t(values.size() / size_t(dims)));
  for (double v : values) PutDouble(s, v);
  return s;
}

// A blob: "GP", version 0, the flags of the envelope indicator (little-endian),
// SRS 2154, the envelope values, then the WKB.
inline std::string Blob(int indicator, const std::vector<double>& envelope,
                        const std::string& wkb) {
  std::string s = "GP";
  s += '\0';
  s += char((indicator << 1) | 1);
  PutLE32(s, 2154);
  for (double v : envelope) PutDouble(s, v);
  return s + wkb;
}

inline std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

inline const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// GDAL's envelope of each feature of the layer: "fid;xmin ymin xmax ymax;zmin zmax",
// the Z part "-" for a 2D geometry, "fid;-" without geometry or for an empty one.
inline std::vector<std::string> GdalEnvelopes(const std::string& path, const std::string& layer) {
  static const char* script = R"(
import sys
from osgeo import ogr
ds = ogr.Open(sys.argv[1])
for f in ds.GetLayerByName(sys.argv[2]):
    g = f.GetGeometryRef()
    if g is None or g.IsEmpty():
        print("%d;-" % f.GetFID())
        continue
    e = g.GetEnvelope()
    z = "-"
    if g.Is3D():
        e3 = g.GetEnvelope3D()
        z = "%r %r" % (e3[4], e3[5])
    print("%d;%r %r %r %r;%s" % (f.GetFID(), e[0], e[2], e[1], e[3], z))
)";
  std::vector<std::string> lines;
  std::istringstream in(PythonGdal(script, {path, layer}));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// The numbers of a text, whatever separates them (" ", "|", ",").
inline std::vector<double> Numbers(std::string text) {
  for (char& c : text)
    if (c == '|' || c == ',' || c == ';') c = ' ';
  std::istringstream in(text);
  std::vector<double> out;
  for (double v; in >> v;) out.push_back(v);
  return out;
}

// A file imported into a base of its own; the source is the base's only one.
struct Imported {
  XGeoBase base;
  XGpkgMap* source = nullptr;
  bool ok = false;

  explicit Imported(const std::string& path) {
    ok = ImportGpkg(&base, path.c_str(), nullptr);
    if (ok && base.Maps.size() == 1) source = dynamic_cast<XGpkgMap*>(base.Maps[0]);
  }
  XGeoClass* Class(const std::string& layer, const std::string& name) const {
    return base.FindClass(layer, name);
  }
};

}  // namespace dtest
