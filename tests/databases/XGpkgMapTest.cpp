// GeoPackage files that ogr2ogr writes, read as sources: every table's objects with
// their classes, frames, Z ranges, vertices and parts against GDAL's reading of the
// same file; then the files that are not GeoPackages, odd names, shared classes, and
// that nothing is ever written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <typeindex>
#include <typeinfo>

#include "GpkgTestTools.h"
#include "XPath.h"

namespace {

using dtest::Gpkg;
using dtest::Imported;
using dtest::Numbers;

struct TableCase {
  const char* name;  // file, table and class
  std::vector<std::type_index> kinds;
};

const TableCase kTables[] = {
    {"roads", {typeid(XGpkgLine2D), typeid(XGpkgLine2D), typeid(XGpkgLine2D)}},
    {"roads_z", {typeid(XGpkgLine3D), typeid(XGpkgLine3D)}},
    {"peaks", {typeid(XGpkgPoint3D), typeid(XGpkgPoint3D)}},
    {"parcels", {typeid(XGpkgMPoly2D), typeid(XGpkgMPoly2D)}},
    {"parcels_z", {typeid(XGpkgMPoly3D)}},
    {"networks", {typeid(XGpkgMLine2D), typeid(XGpkgMLine2D)}},
    // Declared GEOMETRY: a point, a line, a holed polygon, two lines, POINT EMPTY.
    {"mixed",
     {typeid(XGpkgPoint2D), typeid(XGpkgLine2D), typeid(XGpkgMPoly2D), typeid(XGpkgMLine2D)}},
};

bool IsPoint(const XGeoVector* o) {
  return o->TypeVector() == XGeoVectorPoint2D || o->TypeVector() == XGeoVectorPoint3D;
}

bool HasParts(const XGeoVector* o) {
  const int t = o->TypeVector();
  return t == XGeoVectorMLine2D || t == XGeoVectorMLine3D || t == XGeoVectorMPoly2D ||
         t == XGeoVectorMPoly3D;
}

// The object's loaded vertices as x, y, z triples (z 0 for 2D objects, as GDAL gives).
std::vector<double> Vertices(const XGeoVector* o) {
  std::vector<double> out;
  for (uint32_t i = 0; i < o->NbPt(); i++) {
    const XPt2D p = o->Pt(i);
    out.insert(out.end(), {p.X, p.Y, o->Is3D() ? o->Z(i) : 0.0});
  }
  return out;
}

std::string PartText(const XGeoVector* o) {
  std::string out;
  for (uint32_t i = 0; i < o->NbPart(); i++)
    out += (i ? "," : "") + std::to_string(o->Part(int(i)));
  return out;
}

class XGpkgMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (dtest::GpkgFixtures().empty()) {
      VTEST_REQUIRE_TOOL("ogr2ogr");
      FAIL() << "the GeoPackage fixtures could not be written";
    }
  }
  vtest::TempDir dir_;
};

// Each table gives one layer and one class named after it, one object per row with a
// geometry, of the class its declared type (or its row's WKB) asks for; frames, Z
// ranges and a 3D point's Z come from GDAL's envelopes, nothing is loaded, and the
// vertices that LoadGeom (LoadGeom2D for the 3D kinds) brings are GDAL's, parts
// included; Unload frees them.
TEST_F(XGpkgMapTest, TablesAsGdalReadsThem) {
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  for (const TableCase& c : kTables) {
    SCOPED_TRACE(c.name);
    const std::string path = Gpkg(c.name);
    Imported imp(path);
    ASSERT_TRUE(imp.ok);
    ASSERT_NE(imp.source, nullptr);
    EXPECT_TRUE(imp.source->Utf8);
    ASSERT_EQ(imp.base.Layers.size(), 1u);
    EXPECT_EQ(imp.base.Layers[0]->Name(), c.name);
    XGeoClass* cls = imp.Class(c.name, c.name);
    ASSERT_NE(cls, nullptr);
    ASSERT_EQ(cls->Objects.size(), c.kinds.size());
    EXPECT_EQ(imp.source->Objects.size(), c.kinds.size());

    std::map<int64_t, std::string> envelopes, geometries;
    for (const std::string& line : dtest::GdalEnvelopes(path, c.name))
      if (std::count(line.begin(), line.end(), ';') == 2)  // not an empty geometry
        envelopes[std::stoll(line)] = line.substr(line.find(';') + 1);
    for (const std::string& line : vtest::GdalGeometries(path, c.name))
      geometries[std::stoll(line)] = line;
    ASSERT_EQ(envelopes.size(), c.kinds.size()) << "GDAL sees as many non-empty geometries";

    for (size_t k = 0; k < cls->Objects.size(); k++) {
      XGeoVector* o = cls->Objects[k];
      EXPECT_EQ(std::type_index(typeid(*o)), c.kinds[k]) << k;
      XGpkgVector* g = dynamic_cast<XGpkgVector*>(o);
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(o->Map(), imp.source);
      EXPECT_EQ(g->Class(), cls);
      ASSERT_EQ(envelopes.count(g->FeatureId), 1u) << g->FeatureId;
      const std::string& env = envelopes[g->FeatureId];
      const std::vector<double> bounds = Numbers(env.substr(0, env.find(';')));
      ASSERT_EQ(bounds.size(), 4u);
      EXPECT_TRUE(o->Frame().Equal(XFrame(bounds[0], bounds[1], bounds[2], bounds[3]))) << env;
      if (o->Is3D()) {
        const std::vector<double> z = Numbers(env.substr(env.find(';') + 1));
        ASSERT_EQ(z.size(), 2u) << env;
        EXPECT_EQ(o->ZMin(), z[0]);
        EXPECT_EQ(o->ZMax(), z[1]);
      }
      if (!IsPoint(o)) {
        EXPECT_FALSE(o->IsLoaded());
        EXPECT_EQ(o->NbPt(), 0u);
        ASSERT_TRUE(o->Is3D() ? o->LoadGeom2D() : o->LoadGeom());
        ASSERT_TRUE(o->IsLoaded());
        if (o->Is3D()) {
          EXPECT_NE(o->Zs(), nullptr) << "LoadGeom2D loads Z too";
        }
      }
      // fid;name;starts;points
      const std::string& gdal = geometries[g->FeatureId];
      const size_t a = gdal.find(';'), b = gdal.find(';', a + 1), d = gdal.find(';', b + 1);
      EXPECT_EQ(Vertices(o), Numbers(gdal.substr(d + 1))) << gdal;
      if (HasParts(o)) {
        EXPECT_EQ(PartText(o), gdal.substr(b + 1, d - b - 1)) << gdal;
      }
      o->Unload();
      if (!IsPoint(o)) {
        EXPECT_FALSE(o->IsLoaded());
      }
    }
  }
}

// The named cases: a holed polygon has two parts at 0 and 5, a two-line row two parts,
// a 3D point its Z though GDAL writes points without envelope.
TEST_F(XGpkgMapTest, RingsLinesAndPointZ) {
  Imported parcels(Gpkg("parcels")), networks(Gpkg("networks")), peaks(Gpkg("peaks")),
      mixed(Gpkg("mixed"));
  XGeoClass* p = parcels.Class("parcels", "parcels");
  ASSERT_TRUE(p && !p->Objects.empty());
  ASSERT_TRUE(p->Objects[0]->LoadGeom());
  EXPECT_EQ(PartText(p->Objects[0]), "0,5");
  XGeoClass* n = networks.Class("networks", "networks");
  ASSERT_TRUE(n && !n->Objects.empty());
  ASSERT_TRUE(n->Objects[0]->LoadGeom());
  EXPECT_EQ(n->Objects[0]->NbPart(), 2u);
  XGeoClass* m = mixed.Class("mixed", "mixed");
  ASSERT_TRUE(m && m->Objects.size() == 4u);
  ASSERT_TRUE(m->Objects[2]->LoadGeom());
  EXPECT_EQ(PartText(m->Objects[2]), "0,5");
  ASSERT_TRUE(m->Objects[3]->LoadGeom());
  EXPECT_EQ(m->Objects[3]->NbPart(), 2u);
  XGeoClass* k = peaks.Class("peaks", "peaks");
  ASSERT_TRUE(k && !k->Objects.empty());
  EXPECT_EQ(k->Objects[0]->Z(0), 3.0);
  EXPECT_EQ(k->Objects[0]->Pt(0).X, 1.0);
  EXPECT_EQ(k->Objects[0]->Pt(0).Y, 2.0);
}

// The frame of a GEOMETRY source holding POINT EMPTY is ogrinfo's extent: the empty
// point, written with NaN coordinates, gives no object and widens nothing.
TEST_F(XGpkgMapTest, SourceFrameIsOgrinfoExtent) {
  VTEST_REQUIRE_TOOL("ogrinfo");
  const std::string path = Gpkg("mixed");
  const vtest::ProgramResult info = vtest::RunProgram({"ogrinfo", "-so", "-al", path});
  const size_t at = info.out.find("Extent: ");
  ASSERT_NE(at, std::string::npos) << info.out;
  std::string extent = info.out.substr(at + 8, info.out.find('\n', at) - at - 8);
  for (char& ch : extent)
    if (ch == '(' || ch == ')' || ch == '-') ch = ' ';
  const std::vector<double> e = Numbers(extent);
  ASSERT_EQ(e.size(), 4u) << extent;
  Imported imp(path);
  ASSERT_NE(imp.source, nullptr);
  EXPECT_TRUE(imp.source->Frame().Equal(XFrame(e[0], e[1], e[2], e[3])));
}

// Rows of a GEOMETRY table whose WKB has no class (LineString ZM), or none at all,
// give no object; the others stay.
TEST_F(XGpkgMapTest, GeometryTableRowsWithoutClass) {
  const std::string zm =
      dtest::Blob(1, {0, 2, 0, 2}, dtest::LineWkb(3002, 4, {0, 0, 1, 9, 2, 2, 3, 9}));
  const std::string copy = dtest::EditedCopy(
      Gpkg("mixed"), dir_.File("zm.gpkg"),
      "INSERT INTO mixed (geom, name) VALUES (X'" + dtest::Hex(zm) +
          "', 'zm');"
          "INSERT INTO mixed (geom, name) VALUES (NULL, 'rien');"
          "INSERT INTO mixed (geom, name) VALUES (X'" +
          dtest::Hex(dtest::Blob(0, {}, std::string("\x01\x07\x00\x00\x00\x00\x00\x00\x00", 9))) +
          "', 'collection');");
  Imported imp(copy);
  XGeoClass* cls = imp.Class("zm", "mixed");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->Objects.size(), 4u);
}

TEST_F(XGpkgMapTest, FilesThatAreNotGeoPackages) {
  VTEST_REQUIRE_TOOL("sqlite3");
  const std::string plain = dir_.File("plain.gpkg");
  dtest::Sqlite(plain,
                "CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT); INSERT INTO t VALUES (1, 'x');");
  const std::string text = dir_.File("notes.gpkg");
  ASSERT_TRUE(vtest::WriteFile(text, "ceci n'est pas une base\n"));
  const std::string missing = dir_.File("absent/missing.gpkg");

  struct {
    std::string path;
    bool imported;
  } cases[] = {{plain, true}, {text, true}, {missing, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    XGeoBase base;
    EXPECT_EQ(ImportGpkg(&base, c.path.c_str(), nullptr), c.imported);
    EXPECT_TRUE(base.Layers.empty());
    EXPECT_EQ(base.Maps.size(), c.imported ? 1u : 0u);
    if (c.imported) {
      EXPECT_TRUE(base.Maps[0]->Objects.empty());
    }
  }
  // The missing file was not created.
  EXPECT_EQ(vtest::RunProgram({"test", "!", "-e", missing}).status, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("absent")));
}

// A type name in lower case, and a table without primary key: the class is made, and
// stays empty.
TEST_F(XGpkgMapTest, TablesThatGiveAnEmptyClass) {
  VTEST_REQUIRE_TOOL("sqlite3");
  const std::string lower =
      dtest::EditedCopy(Gpkg("roads"), dir_.File("lower.gpkg"),
                        "UPDATE gpkg_geometry_columns SET geometry_type_name = 'linestring';");
  const std::string nokey = dtest::EditedCopy(
      Gpkg("roads"), dir_.File("nokey.gpkg"),
      "CREATE TABLE nokey AS SELECT geom, name FROM roads;"
      "INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) "
      "VALUES ('nokey', 'features', 'nokey', 2154);"
      "INSERT INTO gpkg_geometry_columns VALUES ('nokey', 'geom', 'LINESTRING', 2154, 0, 0);");
  struct {
    std::string path, layer, table;
  } cases[] = {{lower, "lower", "roads"}, {nokey, "nokey", "nokey"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Imported imp(c.path);
    ASSERT_TRUE(imp.ok);
    XGeoClass* cls = imp.Class(c.layer, c.table);
    ASSERT_NE(cls, nullptr);
    EXPECT_TRUE(cls->Objects.empty());
  }
  Imported imp(nokey);
  EXPECT_EQ(imp.Class("nokey", "roads")->Objects.size(), 3u) << "the table with a key loads";
}

// Two files of the same name in two folders: one layer, one class, two sources each
// with its own objects.
TEST_F(XGpkgMapTest, FilesOfOneNameShareLayerAndClass) {
  std::filesystem::create_directories(dir_.File("un"));
  std::filesystem::create_directories(dir_.File("deux"));
  std::filesystem::copy_file(Gpkg("roads"), dir_.File("un/a.gpkg"));
  std::filesystem::copy_file(Gpkg("roads"), dir_.File("deux/a.gpkg"));
  XGeoBase base;
  ASSERT_TRUE(ImportGpkg(&base, dir_.File("un/a.gpkg").c_str(), nullptr));
  ASSERT_TRUE(ImportGpkg(&base, dir_.File("deux/a.gpkg").c_str(), nullptr));
  ASSERT_EQ(base.Maps.size(), 2u);
  ASSERT_EQ(base.Layers.size(), 1u);
  XGeoClass* cls = base.FindClass("a", "roads");
  ASSERT_NE(cls, nullptr);
  ASSERT_EQ(cls->Objects.size(), 6u);
  EXPECT_EQ(base.Maps[0]->Objects.size(), 3u);
  EXPECT_EQ(base.Maps[1]->Objects.size(), 3u);
  for (size_t k = 0; k < 6; k++) {
    XGeoVector* o = cls->Objects[k];
    EXPECT_EQ(o->Map(), base.Maps[k / 3]);
    ASSERT_TRUE(o->LoadGeom());
    std::vector<std::string> list;
    ASSERT_TRUE(o->ReadAttributes(list));
    EXPECT_EQ(list.size(), 10u);
    o->Unload();
  }
  // A parent source groups them instead of the base.
  XGeoBase grouped;
  XGeoMap* parent = new XGeoMap("groupe");
  grouped.AddMap(parent);
  ASSERT_TRUE(ImportGpkg(&grouped, dir_.File("un/a.gpkg").c_str(), parent));
  EXPECT_EQ(grouped.Maps.size(), 1u);
  ASSERT_EQ(parent->Objects.size(), 1u);
  EXPECT_NE(dynamic_cast<XGpkgMap*>(parent->Objects[0]), nullptr);
}

// Table, key, geometry and attribute names holding a double quote, a blank and a dot.
TEST_F(XGpkgMapTest, NamesThatNeedQuoting) {
  VTEST_REQUIRE_TOOL("sqlite3");
  const std::string odd = dtest::EditedCopy(
      Gpkg("roads"), dir_.File("odd.gpkg"),
      "ALTER TABLE roads RENAME COLUMN name TO \"na\"\"me s.x\";"
      "ALTER TABLE roads RENAME COLUMN fid TO \"k\"\"ey .1\";"
      "ALTER TABLE roads RENAME COLUMN geom TO \"g\"\"eom .x\";"
      "ALTER TABLE roads RENAME TO \"ro\"\"ad s.x\";"
      "UPDATE gpkg_contents SET table_name = 'ro\"ad s.x';"
      "UPDATE gpkg_geometry_columns SET table_name = 'ro\"ad s.x', column_name = 'g\"eom .x';");
  Imported imp(odd);
  ASSERT_TRUE(imp.ok);
  XGeoClass* cls = imp.Class("odd", "ro\"ad s.x");
  ASSERT_NE(cls, nullptr);
  ASSERT_EQ(cls->Objects.size(), 3u);
  ASSERT_TRUE(cls->Objects[1]->LoadGeom());
  EXPECT_EQ(cls->Objects[1]->NbPt(), 2u);
  std::vector<std::string> list;
  ASSERT_TRUE(cls->Objects[1]->ReadAttributes(list));
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list[0], "na\"me s.x");
  EXPECT_EQ(list[1], "Nancy");
}

// Import, then every geometry and every attribute list of every fixture: the files'
// bytes and modification times stay as they were, and no side file appears.
TEST_F(XGpkgMapTest, NothingIsWritten) {
  VTEST_REQUIRE_TOOL("sha256sum");
  for (const TableCase& c : kTables) {
    SCOPED_TRACE(c.name);
    const std::string path = Gpkg(c.name);
    struct stat before, after;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const std::string sum = vtest::RunProgram({"sha256sum", path}).out;
    {
      Imported imp(path);
      ASSERT_TRUE(imp.ok);
      for (XGeoMap* map : imp.base.Maps)
        for (XGeoObject* obj : map->Objects) {
          XGeoVector* o = dynamic_cast<XGeoVector*>(obj);
          std::vector<std::string> list;
          o->LoadGeom();
          o->ReadAttributes(list);
          o->Unload();
        }
    }
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(vtest::RunProgram({"sha256sum", path}).out, sum);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  }
}

}  // namespace
