// The PostGIS source against the test command's cluster: the cluster itself, the
// connection, the table list, and table loading with its extent and condition, each
// checked against psql on the same rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <typeindex>
#include <typeinfo>

#include "PostgisTestTools.h"
#include "XPostgreConnector.h"
#include "XWait.h"

namespace {

using dtest::Loaded;
using dtest::Psql;
using dtest::PsqlByKey;
using dtest::PsqlRows;

// psql ends its output with a line break, which would spoil comparisons and names pasted into the
// next query. Leading blanks are kept.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

TEST(XPostgreCluster, AnswersOnLoopbackWithPostgis) {
  DTEST_REQUIRE_POSTGIS();
  // inet_server_addr() is null over a Unix socket, so getting the address back also proves that
  // the connection runs over TCP. The bar separates psql's two columns.
  EXPECT_EQ(dtest::Postgis()->host, "127.0.0.1");
  EXPECT_EQ(Trim(Psql("SELECT host(inet_server_addr()), postgis_full_version() LIKE 'POSTGIS=%';")),
            "127.0.0.1|t");
}

TEST(XPostgreMap, ConnectsWithItsPasswordOnly) {
  DTEST_REQUIRE_POSTGIS();
  const dtest::PgServer& pg = *dtest::Postgis();
  // The password must hold a blank, a quote and a backslash, the characters that go wrong when a
  // connection string is not escaped. With a plain password the test would prove much less.
  ASSERT_EQ(pg.password, "a b'c\\d");
  {
    XPostgreMap source;
    ASSERT_TRUE(source.Connect(pg.host.c_str(), pg.port.c_str(), pg.database.c_str(),
                               pg.user.c_str(), pg.password.c_str()));
    EXPECT_TRUE(source.Connected());
    EXPECT_EQ(source.Name(), pg.database);
  }
  // Near misses: one cut before the backslash, an empty one, and the right one with a blank added,
  // which must not be trimmed away.
  for (const char* wrong : {"a b'c", "", "a b'c\\d "}) {
    // Shows the length in the trace instead of the password.
    SCOPED_TRACE(std::string("wrong password of ") + std::to_string(std::strlen(wrong)) + " chars");
    XPostgreMap source;
    EXPECT_FALSE(source.Connect(pg.host.c_str(), pg.port.c_str(), pg.database.c_str(),
                                pg.user.c_str(), wrong));
    EXPECT_FALSE(source.Connected());
    std::vector<std::string> names;
    // A refused connection leaves the source unusable but not dangerous to ask: the call reports
    // failure.
    EXPECT_FALSE(source.TableNames(names));
  }
  // A one-character port is left out: the library's default, PGPORT, applies.
  ASSERT_STREQ(std::getenv("PGPORT"), pg.port.c_str());
  XPostgreMap source;
  EXPECT_TRUE(source.Connect(pg.host.c_str(), "1", pg.database.c_str(), pg.user.c_str(),
                             pg.password.c_str()));
}

// Values in single quotes, a backslash before quotes and backslashes, the port only
// from two characters, and the settings every connection keeps across a reset.
TEST(XPostgreMap, ConnectionString) {
  // Expected at the end of both strings. The read-only option travels with the connection
  // parameters, so it holds from the first transaction and needs no later SET.
  const std::string settings =
      " client_encoding='UTF8' application_name='Velmor' "
      "options='-c default_transaction_read_only=on'";
  // Once the C++ escapes are undone, l'u becomes l\'u, and the quote and the backslash in the
  // password each gain one backslash.
  EXPECT_EQ(XPostgreConnectionString("db.example", "5432", "carte s", "l'u", "p w'\\x"),
            "host='db.example' port='5432' dbname='carte s' user='l\\'u' "
            "password='p w\\'\\\\x'" +
                settings);
  // An empty password is still written, as an empty pair of quotes, while the one-character port
  // vanishes with its keyword.
  EXPECT_EQ(XPostgreConnectionString("h", "7", "d", "u", ""),
            "host='h' dbname='d' user='u' password=''" + settings);
}

// The plain connector: rows, commands, errors, Latin-1 values, and transactions that
// cannot write.
TEST(XPostgreConnector, QueriesReadOnly) {
  DTEST_REQUIRE_POSTGIS();
  const dtest::PgServer& pg = *dtest::Postgis();
  XPostgreConnector connector;
  EXPECT_EQ(connector.Query("SELECT 1"), -1) << "no connection yet";
  ASSERT_TRUE(connector.Connect(pg.host.c_str(), pg.database.c_str(), pg.user.c_str(),
                                pg.password.c_str()));
  EXPECT_EQ(connector.Database(), pg.database);
  // Query returns the number of rows, 0 for a command that gives none, and -1 on any failure, so 0
  // must not be taken for an error.
  EXPECT_EQ(connector.Query("SELECT name FROM public.places WHERE rank = 2"), 1);
  // One Latin-1 byte, though the connection speaks UTF-8, where this letter takes two. The next
  // query sends the same byte in its text, so the conversion is checked both ways.
  EXPECT_EQ(connector.LastValue(), "\xE9");
  EXPECT_EQ(connector.Query("SELECT rank FROM public.places WHERE name = '\xE9'"), 1);
  EXPECT_EQ(connector.LastValue(), "2");
  EXPECT_EQ(connector.Query("SET search_path TO public"), 0);
  EXPECT_EQ(connector.Query("SELECT nothing FROM nowhere"), -1);
  // Refused by the server, since transactions are read-only by default on this connection.
  EXPECT_EQ(connector.Query("CREATE TABLE public.written (a integer)"), -1);
  EXPECT_EQ(connector.Query("DELETE FROM public.log"), -1);
  XPostgreConnector refused;
  EXPECT_FALSE(refused.Connect(pg.host.c_str(), pg.database.c_str(), pg.user.c_str(), "non"));
  EXPECT_FALSE(refused.Connected());
}

// One entry per table with a primary key, with the estimate of that very table
// (reltuples as a whole number, -1 never analysed), its key and its own geometry
// columns; a table without key is absent.
TEST(XPostgreMap, ListTables) {
  DTEST_REQUIRE_POSTGIS();
  auto source = dtest::ConnectedSource();
  ASSERT_TRUE(source);
  std::vector<std::string> list;
  ASSERT_TRUE(source->ListTables(list));
  // The name is parsed by regclass, so unusual names must come with SQL quotes, as the last entry
  // below does with its doubled quote.
  const auto estimate = [](const std::string& table) {
    return Trim(
        Psql("SELECT reltuples::bigint FROM pg_class WHERE oid = '" + table + "'::regclass;"));
  };
  // An entry is table, estimate, key, then each geometry column, with a bar after every part.
  // Names appear raw: the quote in the last one is neither doubled nor enclosed.
  const std::vector<std::string> expected = {
      "public.roads|" + estimate("public.roads") + "|gid|geom|",
      "other.roads|" + estimate("other.roads") + "|gid|g|",
      "public.twogeoms|" + estimate("public.twogeoms") + "|id|geom|geom2|",
      "public.fresh|-1|id|geom|",
      "public.many|1000000|id|geom|",
      "public.ro\"ad s.x|" + estimate("public.\"ro\"\"ad s.x\"") + "|k\"ey .1|g\"eom .x|",
  };
  // Makes sure that the comparison rests on a real estimate and not on a zero that both sides
  // could share.
  EXPECT_NE(estimate("public.roads"), "0");
  for (const std::string& entry : expected)
    EXPECT_EQ(std::count(list.begin(), list.end(), entry), 1) << entry;
  // rfind with position 0 tests for a prefix: it returns 0 only if the entry starts with that
  // text.
  for (const std::string& entry : list) EXPECT_NE(entry.rfind("public.nokey|", 0), 0u) << entry;
  std::vector<std::string> names;
  ASSERT_TRUE(source->TableNames(names));
  // TableNames also gives the table without a key, which makes it longer by exactly one.
  EXPECT_EQ(list.size() + 1, names.size()) << "every spatial table but the one without key";
}

// std::type_index is used because std::type_info cannot be copied into a vector. The size of kinds
// is also the number of objects expected.
struct KindCase {
  const char* table;
  std::vector<std::type_index> kinds;  // by ascending key
};

// Each table loads one object per row (less the collection of the GEOMETRY table), by
// ascending key, with its frame and point count and nothing loaded; the kind follows
// the declared type and dimension.
TEST(XPostgreMap, TablesLoadAsPsqlSeesThem) {
  DTEST_REQUIRE_POSTGIS();
  // The mixed table has four kinds because its collection row is not loaded. Each table here has a
  // single geometry column, as the queries below assume.
  const KindCase cases[] = {
      {"public.roads", std::vector<std::type_index>(7, typeid(XPostgreLine2D))},
      {"other.roads", {typeid(XPostgrePoint2D), typeid(XPostgrePoint2D)}},
      {"public.pointzm", {typeid(XPostgrePoint3D), typeid(XPostgrePoint3D)}},
      {"public.roads_z", {typeid(XPostgreLine3D), typeid(XPostgreLine3D)}},
      {"public.parcels",
       {typeid(XPostgreMPoly2D), typeid(XPostgreMPoly2D), typeid(XPostgreMPoly2D)}},
      {"public.networks", {typeid(XPostgreMLine2D), typeid(XPostgreMLine2D)}},
      {"public.mixed",
       {typeid(XPostgrePoint2D), typeid(XPostgreLine2D), typeid(XPostgreMPoly2D),
        typeid(XPostgreMLine2D)}},
      {"public.ro\"ad s.x", {typeid(XPostgreLine2D)}},
  };
  std::vector<std::string> tables;
  for (const KindCase& c : cases) tables.push_back(c.table);
  Loaded loaded(tables);
  ASSERT_TRUE(loaded.ok);
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.table);
    const std::string name = c.table;
    // Splits at the first dot only, since a table name may hold one itself: public.ro"ad s.x gives
    // public and ro"ad s.x.
    const std::string schema = name.substr(0, name.find('.'));
    const std::string table = name.substr(name.find('.') + 1);
    // quote_ident leaves the quoting to the server, so the expected rows do not depend on the
    // quoting done by the code under test.
    const std::string regclass =
        "(quote_ident('" + schema + "') || '.' || quote_ident('" + table + "'))::regclass";
    const std::string quoted = Trim(Psql("SELECT " + regclass + ";"));
    const std::string key = Trim(
        Psql("SELECT quote_ident(a.attname) FROM pg_index i JOIN pg_attribute a ON a.attrelid = "
             "i.indrelid AND a.attnum = ANY(i.indkey) WHERE i.indrelid = " +
             regclass + " AND i.indisprimary;"));
    const std::string geom =
        Trim(Psql("SELECT quote_ident(f_geometry_column) FROM geometry_columns WHERE "
                  "f_table_schema = '" +
                  schema + "' AND f_table_name = '" + table + "';"));
    // IS DISTINCT FROM keeps rows whose geometry is null; a plain <> would give null for them and
    // drop them from the expected rows.
    const auto rows =
        PsqlByKey("SELECT " + key + ", ST_XMin(" + geom + "), ST_YMin(" + geom + "), ST_XMax(" +
                  geom + "), ST_YMax(" + geom + "), ST_NPoints(" + geom + ") FROM " + quoted +
                  " WHERE GeometryType(" + geom + ") IS DISTINCT FROM 'GEOMETRYCOLLECTION';");
    XGeoClass* cls = loaded.Class(c.table);
    ASSERT_NE(cls, nullptr);
    ASSERT_EQ(cls->Objects.size(), rows.size());
    // Must hold before the loop, which uses k as an index into kinds.
    ASSERT_EQ(cls->Objects.size(), c.kinds.size());
    // Sorts a copy, so the class keeps its own order. Keys are text and are compared as numbers,
    // or 10 would come before 9.
    std::vector<XGeoVector*> objects = cls->Objects;
    std::sort(objects.begin(), objects.end(), [](XGeoVector* a, XGeoVector* b) {
      return std::stoll(dynamic_cast<XPostgreVector*>(a)->Key) <
             std::stoll(dynamic_cast<XPostgreVector*>(b)->Key);
    });
    for (size_t k = 0; k < objects.size(); k++) {
      XGeoVector* o = objects[k];
      XPostgreVector* p = dynamic_cast<XPostgreVector*>(o);
      ASSERT_NE(p, nullptr);
      // typeid on the object gives its exact class, so a subclass or a sibling of the expected
      // kind fails.
      EXPECT_EQ(std::type_index(typeid(*o)), c.kinds[k]) << p->Key;
      EXPECT_EQ(o->Map(), loaded.source);
      EXPECT_EQ(p->Class(), cls);
      ASSERT_EQ(rows.count(p->Key), 1u) << p->Key;
      const std::vector<std::string>& r = rows.at(p->Key);
      // psql prints null as an empty field, so a row without geometry is expected to have a frame
      // of zeros.
      const auto num = [](const std::string& s) {
        return s.empty() ? 0.0 : std::strtod(s.c_str(), nullptr);
      };
      EXPECT_TRUE(o->Frame().Equal(XFrame(num(r[1]), num(r[2]), num(r[3]), num(r[4])))) << p->Key;
      const bool point =
          o->TypeVector() == XGeoVectorPoint2D || o->TypeVector() == XGeoVectorPoint3D;
      // Point kinds are left out of the checks on point count and on geometry not yet loaded.
      if (!point) {
        EXPECT_EQ(o->NbPt(), uint32_t(num(r[5]))) << p->Key;
        EXPECT_FALSE(o->IsLoaded());
      }
    }
  }
}

// Every spatial table loads (the million-row one aside); a cancel after the first
// table keeps it.
TEST(XPostgreMap, EveryTableAndCancel) {
  DTEST_REQUIRE_POSTGIS();
  auto source = dtest::ConnectedSource();
  ASSERT_TRUE(source);
  std::vector<std::string> names;
  ASSERT_TRUE(source->TableNames(names));
  names.erase(std::remove(names.begin(), names.end(), "public.many"), names.end());
  XGeoBase base;
  // The pointer is released as the map goes to base, so that source does not delete it too; all
  // remains usable for the calls below.
  XPostgreMap* all = source.release();
  base.AddMap(all);
  XFrame none;
  ASSERT_TRUE(all->ReadTables(&base, &none, nullptr, &names, nullptr, ""));
  EXPECT_EQ(base.Layers.size(), 1u);
  const std::string layer = "PostgreSQL_" + dtest::Postgis()->database;
  for (const std::string& name : names) EXPECT_NE(base.FindClass(layer, name), nullptr) << name;
  // The class is created even though the table is skipped, so an empty class does not prove that
  // the table has no rows.
  XGeoClass* nokey = base.FindClass(layer, "public.nokey");
  ASSERT_NE(nokey, nullptr);
  EXPECT_TRUE(nokey->Objects.empty()) << "a table without key is not read";

  struct CancelAfterFirst : XWait {
    // True from the very first call. The first table must nevertheless be complete, which the row
    // count at the end verifies.
    bool CheckCancel() override { return ++checks >= 1; }
    int checks = 0;
  } wait;
  // The catalogue order (schema, then table) puts public.parcels before public.roads.
  Loaded first({"public.roads", "public.parcels"}, XFrame(), "", &wait);
  // A cancelled load still counts as a success. The table that was not reached has no class at
  // all, unlike one that was skipped.
  EXPECT_TRUE(first.ok);
  ASSERT_NE(first.Class("public.parcels"), nullptr);
  EXPECT_EQ(first.Class("public.roads"), nullptr);
  EXPECT_EQ(first.Class("public.parcels")->Objects.size(),
            size_t(std::stoi(Psql("SELECT count(*) FROM public.parcels;"))));
}

// The extent and the condition, as psql counts the same rows; conditions that try to
// escape the extent or to write load nothing more and change nothing.
TEST(XPostgreMap, ExtentAndCondition) {
  DTEST_REQUIRE_POSTGIS();
  const XFrame box(700000, 6600000, 701500, 6601500);
  // The same box in SQL. The && operator compares bounding boxes, so a road counts even if just
  // its box touches the extent.
  const std::string inBox = "geom && ST_MakeEnvelope(700000, 6600000, 701500, 6601500, 2154)";
  const auto count = [](const std::string& where) {
    return size_t(std::stoi(Psql("SELECT count(*) FROM public.roads WHERE " + where + ";")));
  };
  // Both counts in one text, compared again at the end to show that no condition changed either
  // table.
  const std::string before =
      Psql("SELECT count(*) FROM public.roads; SELECT count(*) FROM public.log;");
  // The OR case fails if the condition is not bracketed, as roads named b outside the box would
  // then count. A trailing SQL comment must not swallow what follows it, and the one-character
  // condition x is ignored. A default XFrame means no extent, but a box whose Xmin is 0 is a real
  // one.
  const struct {
    XFrame extent;
    std::string condition;  // Latin-1
    size_t expected;
  } cases[] = {
      {box, "", count(inBox)},
      {box, "name = 'a'", count(inBox + " AND name = 'a'")},
      {box, "name = 'a' OR name = 'b'", count(inBox + " AND (name = 'a' OR name = 'b')")},
      {box, "name = 'a' -- et rien d'autre", count(inBox + " AND name = 'a'")},
      {box, "x", count(inBox)},
      {box, "name = '\xE9'", count(inBox + " AND name = 'é'")},
      {XFrame(), "name = 'a' OR name = 'b'", count("name = 'a' OR name = 'b'")},
      {XFrame(0, 6600000, 701500, 6601500), "",
       count("geom && ST_MakeEnvelope(0, 6600000, 701500, 6601500, 2154)")},
      {box, "nosuchcolumn = 1", 0},
      {box, "1=1; DELETE FROM roads; --", 0},
      {XFrame(), "public.sneaky()", 0},
  };
  EXPECT_EQ(cases[2].expected, 2u) << "the fixture holds one 'a' and one 'b' in the box";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.condition);
    Loaded loaded({"public.roads"}, c.extent, c.condition);
    // Holds for the conditions that the server rejects as well: they leave an empty class, not a
    // failed load.
    EXPECT_TRUE(loaded.ok);
    XGeoClass* cls = loaded.Class("public.roads");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->Objects.size(), c.expected);
  }
  EXPECT_EQ(Psql("SELECT count(*) FROM public.roads; SELECT count(*) FROM public.log;"), before);
}

}  // namespace
