// The WKB decoder on geometries that GDAL encodes (ISO WKB, little-endian), checked
// against GDAL's own reading of the same geometries; then the refused codes and byte
// orders, damaged counts and every geometry cut short.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "DatabasesTestTools.h"
#include "MutationHarness.h"
#include "XWKBGeom.h"

namespace {

// For each WKT: its ISO WKB in hexadecimal (little-endian unless the second argument
// says "big"), the part starts of GDAL's leaf rings and lines ("-" for the kinds
// without parts), and every point as "x y z".
const char* const kEncodeScript = R"(
import sys
from osgeo import ogr
order = ogr.wkbXDR if sys.argv[1] == "big" else ogr.wkbNDR
for wkt in sys.argv[2:]:
    g = ogr.CreateGeometryFromWkt(wkt)
    leaves = []
    def walk(h):
        if h.GetGeometryName() in ("POINT", "LINESTRING", "LINEARRING"):
            leaves.append(h)
        else:
            for i in range(h.GetGeometryCount()):
                walk(h.GetGeometryRef(i))
    walk(g)
    starts, pts = [], []
    for leaf in leaves:
        starts.append(str(len(pts)))
        for i in range(leaf.GetPointCount()):
            p = leaf.GetPoint(i)
            pts.append("%r %r %r" % (p[0], p[1], p[2]))
    flat = ogr.GT_Flatten(g.GetGeometryType())
    parted = flat in (ogr.wkbPolygon, ogr.wkbMultiLineString, ogr.wkbMultiPolygon)
    print("%s;%s;%s" % (g.ExportToIsoWkb(order).hex(), ",".join(starts) if parted else "-",
                        "|".join(pts)))
)";

struct Encoded {
  std::string wkb;
  std::string parts;   // "-" without parts
  std::string points;  // "x y z|..."
};

std::string Unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += char(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
  return out;
}

std::vector<Encoded> Encode(const std::vector<std::string>& wkts, bool big = false) {
  std::vector<std::string> args = {big ? "big" : "little"};
  args.insert(args.end(), wkts.begin(), wkts.end());
  std::istringstream in(dtest::PythonGdal(kEncodeScript, args));
  std::vector<Encoded> out;
  for (std::string line; std::getline(in, line);) {
    const size_t a = line.find(';'), b = line.find(';', a + 1);
    out.push_back({Unhex(line.substr(0, a)), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
  }
  EXPECT_EQ(out.size(), wkts.size());
  return out;
}

const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// What the decoder holds, in the oracle's form.
std::string PartsText(const XWKBGeom& g, bool parted) {
  if (!parted) return g.Parts == nullptr && g.NbPart == 0 ? "-" : "parts without a part kind";
  std::string out;
  for (uint32_t i = 0; i < g.NbPart; i++) out += (i ? "," : "") + std::to_string(g.Parts[i]);
  return out;
}

// The decoded points as x, y, z triples (z 0 without a Z array, as GDAL gives it).
std::vector<double> Points(const XWKBGeom& g) {
  std::vector<double> out;
  for (uint32_t i = 0; i < g.NbPoint; i++) {
    out.push_back(g.XY[2 * i]);
    out.push_back(g.XY[2 * i + 1]);
    out.push_back(g.Z ? g.Z[i] : 0.0);
  }
  return out;
}

// The oracle's "x y z|x y z" as the same triples.
std::vector<double> Points(std::string text) {
  for (char& ch : text)
    if (ch == '|') ch = ' ';
  std::istringstream in(text);
  std::vector<double> out;
  for (double v; in >> v;) out.push_back(v);
  return out;
}

bool RefusedClean(const XWKBGeom& g) {
  return g.NbPoint == 0 && g.NbPart == 0 && g.XY == nullptr && g.Z == nullptr && g.Parts == nullptr;
}

struct Case {
  const char* wkt;
  int32_t code;
  bool z;       // a Z array is expected
  bool parted;  // part starts are expected
};

// The accepted kinds, the edge cases of each among them.
const Case kAccepted[] = {
    {"POINT (1 2)", 1, false, false},
    {"POINT Z (1 2 3)", 1001, true, false},
    {"LINESTRING (700000 6600000,700100.5 6600050.25,700200 6600000)", 2, false, false},
    {"LINESTRING Z (0 0 1,1 1 2,2 0 -3.5)", 1002, true, false},
    {"LINESTRING ZM (0 0 1 10,1 1 2 20)", 3002, true, false},
    {"POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 2))", 3, false, true},
    {"POLYGON Z ((0 0 1,0 10 2,10 10 3,0 0 1))", 1003, true, true},
    {"POLYGON ZM ((0 0 1 5,0 10 2 6,10 10 3 7,0 0 1 5))", 3003, true, true},
    {"MULTIPOINT ((1 2),(3 4),(5 6))", 4, false, false},
    {"MULTIPOINT Z ((1 2 3),(4 5 6))", 1004, true, false},
    {"MULTIPOINT ZM ((1 2 3 4))", 3004, true, false},
    {"MULTILINESTRING ((0 0,1 1))", 5, false, true},
    {"MULTILINESTRING ((0 0,1 1),(2 2,3 3,4 4))", 5, false, true},
    {"MULTILINESTRING Z ((0 0 1,1 1 2),(5 5 3,6 6 4),(7 7 5,8 8 6))", 1005, true, true},
    {"MULTILINESTRING ZM ((0 0 1 9,1 1 2 9),(5 5 3 9,6 6 4 9))", 3005, true, true},
    {"MULTIPOLYGON (((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 2)))", 6, false, true},
    {"MULTIPOLYGON (((0 0,0 1,1 1,1 0,0 0)),((5 5,5 6,6 6,5 5),(5.1 5.2,5.3 5.2,5.3 5.4,5.1 "
     "5.2)))",
     6, false, true},
    {"MULTIPOLYGON Z (((0 0 1,0 1 2,1 1 3,0 0 1)),((5 5 4,5 6 5,6 6 6,5 5 4)))", 1006, true, true},
    {"MULTIPOLYGON ZM (((0 0 1 0,0 1 2 0,1 1 3 0,0 0 1 0)))", 3006, true, true},
    {"LINESTRING EMPTY", 2, false, false},
    {"POLYGON EMPTY", 3, false, true},
    {"MULTIPOINT EMPTY", 4, false, false},
    {"MULTILINESTRING EMPTY", 5, false, true},
    {"MULTIPOLYGON EMPTY", 6, false, true},
};

std::vector<std::string> Wkts() {
  std::vector<std::string> wkts;
  for (const Case& c : kAccepted) wkts.push_back(c.wkt);
  return wkts;
}

TEST(XWKBGeom, DecodesWhatGdalEncodesAsGdalReadsIt) {
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  const std::vector<Encoded> encoded = Encode(Wkts());
  ASSERT_EQ(encoded.size(), std::size(kAccepted));
  for (size_t i = 0; i < encoded.size(); i++) {
    const Case& c = kAccepted[i];
    SCOPED_TRACE(c.wkt);
    XWKBGeom g(true);
    ASSERT_TRUE(g.Read(Bytes(encoded[i].wkb), encoded[i].wkb.size()));
    EXPECT_EQ(g.TypeCode, c.code);
    ASSERT_NE(g.XY, nullptr);
    EXPECT_EQ(g.Z != nullptr, c.z);
    EXPECT_EQ(PartsText(g, c.parted), encoded[i].parts);
    EXPECT_EQ(Points(g), Points(encoded[i].points));
  }
}

TEST(XWKBGeom, PartStartsAndFramesOfTheNamedCases) {
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  const std::vector<Encoded> e =
      Encode({"POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 2))",
              "MULTIPOLYGON (((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 2)))",
              "MULTIPOLYGON (((0 0,0 1,1 1,1 0,0 0)),((5 5,5 6,6 6,5 5),(7 7,7 8,8 8,7 7)))",
              "POINT (3 4)", "LINESTRING EMPTY", "MULTILINESTRING ((0 0,1 1),(2 2,3 3,4 4))"});
  ASSERT_EQ(e.size(), 6u);

  XWKBGeom polygon(true), single(true);
  ASSERT_TRUE(polygon.Read(Bytes(e[0].wkb), e[0].wkb.size()));
  EXPECT_EQ(polygon.NbPoint, 9u);
  ASSERT_EQ(polygon.NbPart, 2u);
  EXPECT_EQ(polygon.Parts[1], 5);
  // A MultiPolygon of one polygon is that polygon.
  ASSERT_TRUE(single.Read(Bytes(e[1].wkb), e[1].wkb.size()));
  ASSERT_EQ(single.NbPoint, polygon.NbPoint);
  ASSERT_EQ(single.NbPart, polygon.NbPart);
  EXPECT_EQ(std::memcmp(single.XY, polygon.XY, 16 * polygon.NbPoint), 0);
  EXPECT_EQ(std::memcmp(single.Parts, polygon.Parts, 4 * polygon.NbPart), 0);

  XWKBGeom two(true);
  ASSERT_TRUE(two.Read(Bytes(e[2].wkb), e[2].wkb.size()));
  EXPECT_EQ(two.NbPoint, 13u);
  ASSERT_EQ(two.NbPart, 3u);
  EXPECT_EQ(std::vector<int32_t>(two.Parts, two.Parts + 3), (std::vector<int32_t>{0, 5, 9}));
  XFrame frame;
  ASSERT_TRUE(two.Frame(frame));
  EXPECT_TRUE(frame.Equal(XFrame(0, 0, 8, 8)));

  XWKBGeom point(true);
  ASSERT_TRUE(point.Read(Bytes(e[3].wkb), e[3].wkb.size()));
  ASSERT_TRUE(point.Frame(frame));
  EXPECT_TRUE(frame.Equal(XFrame(3, 4, 3, 4)));
  double zmin = 7, zmax = 8;
  EXPECT_FALSE(point.ZRange(zmin, zmax));
  EXPECT_EQ(zmin, 7);

  XWKBGeom empty(true);
  ASSERT_TRUE(empty.Read(Bytes(e[4].wkb), e[4].wkb.size()));
  EXPECT_EQ(empty.NbPoint, 0u);
  XFrame untouched(1, 2, 3, 4);
  EXPECT_FALSE(empty.Frame(untouched));
  EXPECT_TRUE(untouched.Equal(XFrame(1, 2, 3, 4)));

  XWKBGeom lines(true);
  ASSERT_TRUE(lines.Read(Bytes(e[5].wkb), e[5].wkb.size()));
  EXPECT_EQ(lines.NbPoint, 5u);
  ASSERT_EQ(lines.NbPart, 2u);
  EXPECT_EQ(lines.Parts[1], 2);
}

TEST(XWKBGeom, NonOwningDecoderHandsItsArraysOver) {
  std::string wkb("\x01\x02\x00\x00\x00\x01\x00\x00\x00", 9);
  for (double v : {1.5, -2.5}) {
    char b[8];
    std::memcpy(b, &v, 8);
    wkb.append(b, 8);
  }
  double* xy = nullptr;
  {
    XWKBGeom g(false);
    ASSERT_TRUE(g.Read(Bytes(wkb), wkb.size()));
    xy = g.XY;
  }
  // The arrays outlive the decoder; the sanitizer build sees a leak or a freed read.
  EXPECT_EQ(xy[0], 1.5);
  EXPECT_EQ(xy[1], -2.5);
  delete[] xy;
}

TEST(XWKBGeom, MembersAreReadByTheContainersCode) {
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  const std::vector<Encoded> e = Encode({"MULTIPOINT ((1 2),(3 4))"});
  ASSERT_EQ(e.size(), 1u);
  std::string wkb = e[0].wkb;
  // Each member's type code says LineString and its byte-order byte 1 is set to 0.
  for (size_t member = 9; member < wkb.size(); member += 21) {
    wkb[member] = 0;
    wkb[member + 1] = 2;
  }
  XWKBGeom g(true);
  ASSERT_TRUE(g.Read(Bytes(wkb), wkb.size()));
  EXPECT_EQ(Points(g), Points(e[0].points));
}

TEST(XWKBGeom, RefusesWhatItDoesNotRead) {
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  // The M-only codes 2001 to 2006, the point with Z and M (3001), collections, curves.
  const std::vector<std::string> refused = {
      "POINT M (1 2 3)",
      "LINESTRING M (0 0 1,1 1 2)",
      "POLYGON M ((0 0 1,0 1 1,1 1 1,0 0 1))",
      "MULTIPOINT M ((1 2 3))",
      "MULTILINESTRING M ((0 0 1,1 1 2))",
      "MULTIPOLYGON M (((0 0 1,0 1 1,1 1 1,0 0 1)))",
      "POINT ZM (1 2 3 4)",
      "GEOMETRYCOLLECTION (POINT (1 2))",
      "CIRCULARSTRING (0 0,1 1,2 0)",
  };
  const std::vector<Encoded> e = Encode(refused);
  ASSERT_EQ(e.size(), refused.size());
  for (size_t i = 0; i < e.size(); i++) {
    SCOPED_TRACE(refused[i]);
    XWKBGeom g(true);
    EXPECT_FALSE(g.Read(Bytes(e[i].wkb), e[i].wkb.size()));
    EXPECT_TRUE(RefusedClean(g));
  }

  // Big-endian data shows a code that is not read; a byte-order byte of 2 is refused.
  const std::vector<Encoded> big = Encode({"LINESTRING (0 0,1 1)"}, true);
  ASSERT_EQ(big.size(), 1u);
  XWKBGeom b(true);
  EXPECT_FALSE(b.Read(Bytes(big[0].wkb), big[0].wkb.size()));
  EXPECT_TRUE(RefusedClean(b));
  std::string two = Encode({"POINT (1 2)"})[0].wkb;
  two[0] = 2;
  XWKBGeom t(true);
  EXPECT_FALSE(t.Read(Bytes(two), two.size()));
  EXPECT_FALSE(t.Read(nullptr, 0));
}

// Every geometry one byte short, and every count field raised to extremes: refused,
// and nothing allocated (the allocation watch of the sanitizer build sees every block).
TEST(XWKBGeom, ShortBytesAndImpossibleCountsAllocateNothing) {
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  const std::vector<Encoded> encoded = Encode(Wkts());
  const bool watched = vtest::AllocationWatch::Available();
  vtest::AllocationWatch watch;
  for (size_t i = 0; i < encoded.size(); i++) {
    SCOPED_TRACE(kAccepted[i].wkt);
    const std::string& wkb = encoded[i].wkb;
    XWKBGeom g(true);
    if (watched) watch.Start();
    const bool read = g.Read(Bytes(wkb), wkb.size() - 1);
    if (watched) {
      EXPECT_EQ(watch.Stop(), 0u);
    }
    EXPECT_FALSE(read);
    EXPECT_TRUE(RefusedClean(g));
  }
  // A LineString, a Polygon and a MultiPolygon whose first count is raised.
  for (const char* wkt : {"LINESTRING (0 0,1 1)", "POLYGON ((0 0,0 1,1 1,0 0))",
                          "MULTIPOLYGON (((0 0,0 1,1 1,0 0)))", "MULTIPOINT ((1 2))"}) {
    std::string wkb = Encode({wkt})[0].wkb;
    for (uint32_t count : {0xFFFFFFFFu, 0x80000000u, 0x10000000u, 3u}) {
      SCOPED_TRACE(std::string(wkt) + " count " + std::to_string(count));
      std::memcpy(&wkb[5], &count, 4);
      XWKBGeom g(true);
      if (watched) watch.Start();
      const bool read = g.Read(Bytes(wkb), wkb.size());
      if (watched) {
        EXPECT_EQ(watch.Stop(), 0u);
      }
      EXPECT_FALSE(read);
      EXPECT_TRUE(RefusedClean(g));
    }
  }
}

}  // namespace
