// The PostGIS objects at work: vertices, Z and parts against ST_DumpPoints, attributes
// against psql in Latin-1, a connection ended by the server, and two threads sharing
// one source.
#include <gtest/gtest.h>

#include <cstdlib>

#include "PostgisTestTools.h"
#include "XStringTool.h"

namespace {

using dtest::Loaded;
using dtest::Psql;
using dtest::PsqlByKey;

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

std::vector<double> Numbers(std::string text) {
  for (char& c : text)
    if (c == '|' || c == ',') c = ' ';
  std::vector<double> out;
  std::istringstream in(text);
  for (double v; in >> v;) out.push_back(v);
  return out;
}

const std::string& Key(XGeoVector* o) { return dynamic_cast<XPostgreVector*>(o)->Key; }

// Every vertex of every object of these tables is ST_DumpPoints' (Z where the table
// has it); LoadGeom2D of a 3D line brings no Z, LoadGeom brings ST_Z; holed polygons
// and two-line rows keep their parts; a NULL geometry does not load.
TEST(XPostgreObjects, GeometryAsStDumpPoints) {
  DTEST_REQUIRE_POSTGIS();
  const char* tables[] = {"public.roads", "public.roads_z", "public.parcels", "public.networks",
                          "public.mixed", "public.pointzm", "other.roads"};
  Loaded loaded(std::vector<std::string>(std::begin(tables), std::end(tables)));
  ASSERT_TRUE(loaded.ok);
  for (const char* table : tables) {
    SCOPED_TRACE(table);
    const std::string g = std::string(table) == "other.roads" ? "g" : "geom";
    const auto dumps = PsqlByKey(
        "SELECT t.gid_, string_agg(ST_X(d.geom) || ' ' || ST_Y(d.geom) || ' ' || "
        "COALESCE(ST_Z(d.geom), 0), ' ' ORDER BY d.path) FROM (SELECT " +
        std::string(std::string(table) == "public.pointzm" ? "id" : "gid") + " AS gid_, " + g +
        " AS g_ FROM " + table + ") t, ST_DumpPoints(t.g_) d GROUP BY t.gid_;");
    XGeoClass* cls = loaded.Class(table);
    ASSERT_NE(cls, nullptr);
    for (XGeoVector* o : cls->Objects) {
      const std::string& key = Key(o);
      if (!dumps.count(key)) {
        // No point to dump: a NULL or empty geometry.
        if (o->TypeVector() != XGeoVectorPoint2D) {
          EXPECT_FALSE(o->LoadGeom()) << key;
        }
        continue;
      }
      ASSERT_TRUE(o->LoadGeom()) << key;
      std::vector<double> ours;
      for (uint32_t i = 0; i < o->NbPt(); i++)
        ours.insert(ours.end(), {o->Pt(i).X, o->Pt(i).Y, o->Is3D() ? o->Z(i) : 0.0});
      EXPECT_EQ(ours, Numbers(dumps.at(key)[1])) << key;
      o->Unload();
    }
  }

  XGeoVector* line = loaded.Class("public.roads_z")->Objects.at(0);
  ASSERT_TRUE(line->LoadGeom2D());
  EXPECT_EQ(line->Zs(), nullptr);
  EXPECT_GT(line->NbPt(), 1u);
  line->Unload();
  ASSERT_TRUE(line->LoadGeom());
  ASSERT_NE(line->Zs(), nullptr);
  EXPECT_EQ(line->Z(0), std::strtod(Psql("SELECT ST_Z(ST_StartPoint(geom)) FROM public.roads_z "
                                         "WHERE gid = " +
                                         Key(line) + ";")
                                        .c_str(),
                                    nullptr));
  line->Unload();

  const auto rings = PsqlByKey(
      "SELECT gid, ST_NPoints(ST_ExteriorRing(geom)) FROM public.parcels "
      "WHERE ST_NumInteriorRings(geom) > 0;");
  ASSERT_EQ(rings.size(), 1u);
  for (XGeoVector* o : loaded.Class("public.parcels")->Objects) {
    if (!rings.count(Key(o))) continue;
    ASSERT_TRUE(o->LoadGeom());
    ASSERT_EQ(o->NbPart(), 2u);
    EXPECT_EQ(o->Part(0), 0);
    EXPECT_EQ(o->Part(1), std::stoi(rings.at(Key(o))[1]));
    o->Unload();
  }
  const std::string two =
      Trim(Psql("SELECT gid FROM public.networks WHERE ST_NumGeometries(geom) = 2;"));
  for (XGeoVector* o : loaded.Class("public.networks")->Objects) {
    if (Key(o) != two) continue;
    ASSERT_TRUE(o->LoadGeom());
    EXPECT_EQ(o->NbPart(), 2u);
    o->Unload();
  }
}

// Every column but the geometry, in the table's order, the key included, NULL as "";
// texts in Latin-1, a character outside it as "?" with the other values present; a
// second geometry column as its text.
TEST(XPostgreObjects, AttributesInLatin1) {
  DTEST_REQUIRE_POSTGIS();
  Loaded loaded({"public.roads", "public.places", "public.twogeoms"});
  ASSERT_TRUE(loaded.ok);
  const auto values = PsqlByKey("SELECT gid, name, width FROM public.roads;");
  for (XGeoVector* o : loaded.Class("public.roads")->Objects) {
    std::vector<std::string> list;
    ASSERT_TRUE(o->ReadAttributes(list)) << Key(o);
    const std::vector<std::string>& v = values.at(Key(o));
    EXPECT_EQ(list, (std::vector<std::string>{"gid", v[0], "name", XStringTool::Utf8ToLatin1(v[1]),
                                              "width", v[2]}));
  }
  // psql's column order, the geometry left out.
  const std::string columns = Trim(
      Psql("SELECT string_agg(attname, '|' ORDER BY attnum) FROM pg_attribute WHERE attrelid = "
           "'public.roads'::regclass AND attnum > 0 AND NOT attisdropped AND attname <> 'geom';"));
  EXPECT_EQ(columns, "gid|name|width");

  std::map<std::string, std::vector<std::string>> places;
  for (XGeoVector* o : loaded.Class("public.places")->Objects) {
    std::vector<std::string> list;
    ASSERT_TRUE(o->ReadAttributes(list)) << "every key reads back, whatever its characters";
    places[list.at(1)] = list;
  }
  EXPECT_EQ(places["?uvre-1"],
            (std::vector<std::string>{"code", "?uvre-1", "name", "?uvre", "rank", "1"}));
  EXPECT_EQ(places["\xE9-2"],
            (std::vector<std::string>{"code", "\xE9-2", "name", "\xE9", "rank", "2"}));
  EXPECT_EQ(places["plain"], (std::vector<std::string>{"code", "plain", "name", "", "rank", "3"}));

  XGeoVector* two = loaded.Class("public.twogeoms")->Objects.at(0);
  std::vector<std::string> list;
  ASSERT_TRUE(two->ReadAttributes(list));
  EXPECT_EQ(list, (std::vector<std::string>{"id", Key(two), "name", "p", "geom2",
                                            Trim(Psql("SELECT geom2 FROM public.twogeoms;"))}));
}

// The server ends the source's connection: the next read of the same class, then of
// another class, succeeds, still in Latin-1.
TEST(XPostgreObjects, ConnectionEndedByTheServer) {
  DTEST_REQUIRE_POSTGIS();
  Loaded loaded({"public.reset_probe", "public.places"});
  ASSERT_TRUE(loaded.ok);
  XGeoVector* probe = loaded.Class("public.reset_probe")->Objects.at(0);
  std::vector<std::string> list;
  ASSERT_TRUE(probe->ReadAttributes(list));
  ASSERT_EQ(list.at(3), "\xE9");
  // The backend whose last statement read this table's attributes.
  const std::string ended = Trim(Psql(
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = 'Velmor' "
      "AND query LIKE 'SELECT * FROM \"public\".\"reset_probe\"%';"));
  ASSERT_EQ(ended, "t");
  list.clear();
  ASSERT_TRUE(probe->ReadAttributes(list)) << "the same class after the end";
  EXPECT_EQ(list.at(3), "\xE9");
  list.clear();
  ASSERT_TRUE(loaded.Class("public.places")->Objects.at(0)->ReadAttributes(list))
      << "another class after the end";
  EXPECT_TRUE(probe->LoadGeom());
}

// A render-like thread loads and unloads the lines of one class while a GUI-like thread
// reads the attributes of another class of the same source: both see what one thread
// alone sees.
TEST(XPostgreObjects, RenderAndGuiThreadsShareTheSource) {
  DTEST_REQUIRE_POSTGIS();
  Loaded loaded({"public.roads", "public.places"});
  ASSERT_TRUE(loaded.ok);
  XGeoClass* roads = loaded.Class("public.roads");
  XGeoClass* places = loaded.Class("public.places");
  ASSERT_TRUE(roads && places);
  EXPECT_EQ(dtest::RenderAndGuiMismatches(roads, places, 40), 0);
}

}  // namespace
