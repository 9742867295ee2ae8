// The GeoPackage objects at work: attributes against ogrinfo, the blob header and its
// envelopes, rows whose blob gives no object, and two threads sharing one source.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "GpkgTestTools.h"
#include "XWKBGeom.h"

namespace {

using dtest::Blob;
using dtest::Bytes;
using dtest::Gpkg;
using dtest::Imported;

class XGpkgObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (dtest::GpkgFixtures().empty()) {
      VTEST_REQUIRE_TOOL("ogr2ogr");
      FAIL() << "the GeoPackage fixtures could not be written";
    }
  }
  // roads with a blob column, a second features table "towns" with its own columns,
  // and a table "bare" of key and geometry only.
  std::string TwoTables() {
    return dtest::EditedCopy(
        Gpkg("roads"), dir_.File("towns.gpkg"),
        "ALTER TABLE roads ADD COLUMN data BLOB; UPDATE roads SET data = X'00FF01' WHERE fid = 1;"
        "CREATE TABLE towns (fid INTEGER PRIMARY KEY, geom BLOB, town TEXT, pop INTEGER);"
        "INSERT INTO towns SELECT fid, geom, name || '-ville', fid * 1000 FROM roads;"
        "CREATE TABLE bare (fid INTEGER PRIMARY KEY, geom BLOB);"
        "INSERT INTO bare SELECT fid, geom FROM roads;"
        "INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) VALUES "
        "('towns', 'features', 'towns', 2154), ('bare', 'features', 'bare', 2154);"
        "INSERT INTO gpkg_geometry_columns VALUES ('towns', 'geom', 'LINESTRING', 2154, 0, 0),"
        "('bare', 'geom', 'LINESTRING', 2154, 0, 0);");
  }
  vtest::TempDir dir_;
};

std::vector<std::string> Attributes(XGeoVector* o) {
  std::vector<std::string> list;
  EXPECT_TRUE(o->ReadAttributes(list));
  return list;
}

// Every attribute as ogrinfo shows it ("Null" where ogrinfo says "(null)"), in table
// order, neither the key nor the geometry among them; the values the issue names
// spelled out: UTF-8 bytes, reals that read back exactly, 64-bit integers.
TEST_F(XGpkgObjectsTest, AttributesAsOgrinfoShowsThem) {
  VTEST_REQUIRE_TOOL("ogrinfo");
  const std::string path = Gpkg("roads");
  const auto expected = vtest::OgrinfoValues(path);
  Imported imp(path);
  XGeoClass* cls = imp.Class("roads", "roads");
  ASSERT_NE(cls, nullptr);
  ASSERT_EQ(cls->Objects.size(), expected.size());
  for (size_t k = 0; k < expected.size(); k++) {
    const std::vector<std::string> list = Attributes(cls->Objects[k]);
    std::vector<std::string> ours;
    for (size_t i = 0; i + 1 < list.size(); i += 2)
      ours.push_back(list[i] + "=" + (list[i + 1] == "Null" ? "(null)" : list[i + 1]));
    EXPECT_EQ(ours, expected[k]) << k;
  }
  const std::vector<std::string> first = Attributes(cls->Objects[0]);
  EXPECT_EQ(first, (std::vector<std::string>{"name", "\xC3\x89pinal", "width", "12.5", "length",
                                             "1234567", "ratio", "1e-05", "lanes", "5000000000"}));
  const std::vector<std::string> third = Attributes(cls->Objects[2]);
  ASSERT_GE(third.size(), 4u);
  EXPECT_EQ(third[3], "Null");
}

TEST_F(XGpkgObjectsTest, BlobsClassesAndRepeatedCalls) {
  VTEST_REQUIRE_TOOL("sqlite3");
  Imported imp(TwoTables());
  XGeoClass* roads = imp.Class("towns", "roads");
  XGeoClass* towns = imp.Class("towns", "towns");
  XGeoClass* bare = imp.Class("towns", "bare");
  ASSERT_TRUE(roads && towns && bare);
  ASSERT_EQ(roads->Objects.size(), 3u);
  ASSERT_EQ(towns->Objects.size(), 3u);
  ASSERT_EQ(bare->Objects.size(), 3u);

  std::vector<std::string> list = Attributes(roads->Objects[0]);
  ASSERT_EQ(list.size(), 12u);
  EXPECT_EQ(list[10], "data");
  EXPECT_EQ(list[11], "Blob");
  EXPECT_EQ(Attributes(roads->Objects[1])[11], "Null");
  // The list is appended to, not emptied.
  ASSERT_TRUE(roads->Objects[0]->ReadAttributes(list));
  ASSERT_EQ(list.size(), 24u);
  EXPECT_EQ(std::vector<std::string>(list.begin(), list.begin() + 12),
            std::vector<std::string>(list.begin() + 12, list.end()));

  // Classes used alternately each get their own columns.
  for (int round = 0; round < 2; round++)
    for (size_t k = 0; k < 3; k++) {
      const std::vector<std::string> r = Attributes(roads->Objects[k]);
      const std::vector<std::string> t = Attributes(towns->Objects[k]);
      ASSERT_EQ(r.size(), 12u);
      ASSERT_EQ(t.size(), 4u);
      EXPECT_EQ(t[0], "town");
      EXPECT_EQ(t[1], r[1] + "-ville");
      EXPECT_EQ(t[3], std::to_string(1000 * (k + 1)));
    }
  // Key and geometry only: true, nothing appended; the geometry loads.
  std::vector<std::string> none;
  EXPECT_TRUE(bare->Objects[0]->ReadAttributes(none));
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(bare->Objects[0]->LoadGeom());
  bare->Objects[0]->Unload();

  // A class whose name no longer matches a table has no geometry and no attributes.
  roads->SetName("renamed");
  XGeoVector* orphan = roads->Objects[2];
  EXPECT_FALSE(orphan->LoadGeom());
  EXPECT_FALSE(orphan->ReadAttributes(none));
  roads->SetName("roads");
}

// The header of each envelope indicator, and where the frame and the Z range come
// from: the envelope when there is one, else the geometry (its Z values included).
TEST(XGpkgBlob, HeaderSizesFramesAndZRanges) {
  // A LineString Z from (1, 2, 3) to (4, 6, -1); envelopes that differ from it.
  const std::string wkb = dtest::LineWkb(1002, 3, {1, 2, 3, 4, 6, -1});
  const std::vector<double> xy = {10, 30, 20, 40}, z = {100, 200}, m = {7, 8};
  const double none = XGEO_NO_DATA;
  struct {
    int indicator;
    std::vector<double> envelope;
    int header;
    XFrame frame;
    double zmin, zmax;
  } cases[] = {
      {0, {}, 8, XFrame(1, 2, 4, 6), -1, 3},
      {1, xy, 40, XFrame(10, 20, 30, 40), none, none},
      {2, {10, 30, 20, 40, 100, 200}, 56, XFrame(10, 20, 30, 40), 100, 200},
      {3, {10, 30, 20, 40, 7, 8}, 56, XFrame(10, 20, 30, 40), none, none},
      {4, {10, 30, 20, 40, 100, 200, 7, 8}, 72, XFrame(10, 20, 30, 40), 100, 200},
      {5, {}, 8, XFrame(1, 2, 4, 6), -1, 3},
      {6, {}, 8, XFrame(1, 2, 4, 6), -1, 3},
      {7, {}, 8, XFrame(1, 2, 4, 6), -1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.indicator);
    const std::string blob = Blob(c.indicator, c.envelope, wkb);
    EXPECT_EQ(XGpkgMap::BlobHeaderSize(Bytes(blob), blob.size()), c.header);
    XFrame frame;
    double zmin = none, zmax = none;
    ASSERT_TRUE(XGpkgMap::ReadBlobHeader(Bytes(blob), blob.size(), frame, zmin, zmax));
    EXPECT_TRUE(frame.Equal(c.frame));
    EXPECT_EQ(zmin, c.zmin);
    EXPECT_EQ(zmax, c.zmax);
    // The header alone, or less: refused, nothing read past the end.
    const size_t header = size_t(c.header);
    EXPECT_EQ(XGpkgMap::BlobHeaderSize(Bytes(blob), header - 1), 0);
    EXPECT_FALSE(XGpkgMap::ReadBlobHeader(Bytes(blob), header - 1, frame, zmin, zmax));
  }
  // A refused geometry leaves the frame as it was.
  const std::string zm = Blob(0, {}, dtest::LineWkb(3001, 4, {1, 2, 3, 4}));
  XFrame kept(5, 6, 7, 8);
  double zmin = none, zmax = none;
  EXPECT_TRUE(XGpkgMap::ReadBlobHeader(Bytes(zm), zm.size(), kept, zmin, zmax));
  EXPECT_TRUE(kept.Equal(XFrame(5, 6, 7, 8)));
  // Not "GP", seven bytes, nothing.
  std::string gx = Blob(1, xy, wkb);
  gx[1] = 'X';
  EXPECT_FALSE(XGpkgMap::ReadBlobHeader(Bytes(gx), gx.size(), kept, zmin, zmax));
  EXPECT_FALSE(XGpkgMap::ReadBlobHeader(Bytes(wkb), 7, kept, zmin, zmax));
  EXPECT_FALSE(XGpkgMap::ReadBlobHeader(nullptr, 0, kept, zmin, zmax));
  EXPECT_EQ(XGpkgMap::BlobHeaderSize(nullptr, 0), 0);
}

// Rows whose blob is not "GP", NULL, seven bytes long, cut inside its envelope, or
// holds a point written empty (NaN coordinates, as GDAL writes POINT EMPTY) give no
// object; the envelope of indicator 3 leaves a 3D line's Z range unknown.
TEST_F(XGpkgObjectsTest, RowsWithoutObject) {
  VTEST_REQUIRE_TOOL("sqlite3");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::string point(1, '\x01');
  dtest::PutLE32(point, 1);
  dtest::PutDouble(point, nan);
  dtest::PutDouble(point, nan);
  const std::string line = dtest::LineWkb(1002, 3, {1, 2, 3, 4, 6, -1});
  std::string gx = Blob(1, {1, 4, 2, 6}, line);
  gx[1] = 'X';
  const std::string rows[] = {
      "X'" + dtest::Hex(gx) + "'",
      "NULL",
      "X'" + dtest::Hex(Blob(1, {1, 4, 2, 6}, line).substr(0, 7)) + "'",
      "X'" + dtest::Hex(Blob(1, {1, 4, 2, 6}, line).substr(0, 30)) + "'",
      "X'" + dtest::Hex(Blob(0, {}, point)) + "'",
      "X'" + dtest::Hex(Blob(0, {}, line.substr(0, line.size() - 1))) + "'",
      "X'" + dtest::Hex(Blob(3, {1, 4, 2, 6, 7, 8}, line)) + "'",  // the one that loads
  };
  std::string sql = "DELETE FROM roads_z;";
  for (const std::string& r : rows) sql += "INSERT INTO roads_z (geom) VALUES (" + r + ");";
  Imported imp(dtest::EditedCopy(Gpkg("roads_z"), dir_.File("rows.gpkg"), sql));
  XGeoClass* cls = imp.Class("rows", "roads_z");
  ASSERT_NE(cls, nullptr);
  ASSERT_EQ(cls->Objects.size(), 1u);
  XGeoVector* o = cls->Objects[0];
  EXPECT_TRUE(o->Frame().Equal(XFrame(1, 2, 4, 6)));
  EXPECT_EQ(o->ZMin(), XGEO_NO_DATA);
  EXPECT_TRUE(imp.source->Frame().Equal(XFrame(1, 2, 4, 6)));
  // Loaded, its Z values give the range.
  ASSERT_TRUE(o->LoadGeom());
  EXPECT_EQ(o->Z(1), -1.0);
  EXPECT_EQ(o->ZMin(), -1.0);
  EXPECT_EQ(o->ZMax(), 3.0);
}

// A render-like thread loads and unloads the lines of one class while a GUI-like
// thread reads the attributes of another class of the same source: both see what one
// thread alone sees.
TEST_F(XGpkgObjectsTest, RenderAndGuiThreadsShareTheSource) {
  VTEST_REQUIRE_TOOL("sqlite3");
  Imported imp(TwoTables());
  XGeoClass* roads = imp.Class("towns", "roads");
  XGeoClass* towns = imp.Class("towns", "towns");
  ASSERT_TRUE(roads && towns);
  EXPECT_EQ(dtest::RenderAndGuiMismatches(roads, towns, 300), 0);
}

}  // namespace
