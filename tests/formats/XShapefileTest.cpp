/*
 * Writes small shapefiles with chosen bytes into a temporary folder, reads them back through
 * XShapefile or ImportShapefile, and checks the objects, the log entries and the attributes that
 * come out. Reading is tested in two stages: Read walks the records and creates the objects, then
 * LoadGeom and the attribute calls go back to the files on request. The ftest helpers build the
 * headers, records and tables, while ClassOf, Split and Reading turn results into text that can be
 * compared. One group of tests takes its expected values from GDAL, and the others carry their
 * own. The later tests cover damaged files, offsets past 4 GiB, streams shared between sources,
 * concurrent use and the lookup of side files.
 */
#include "XShapefile.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "FormatsTestTools.h"
#include "TestTools.h"
#include "XDimapFNZ.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XParserXML.h"
#include "XShapefileVector.h"
#include "XWait.h"

using ftest::DbfField;
using ftest::DbfTable;
using ftest::LineContent;
using ftest::ShpFile;
using ftest::ShpRecord;

namespace {

// The file paths of these tests use '/', the separator the process starts with.
class ShapefileTest : public ::testing::Test {
 protected:
  // Writes name.shp (and name.dbf when rows are given) into the folder.
  std::string Write(const std::string& name, const std::string& shp,
                    const std::vector<std::string>& rows = {},
                    const std::vector<DbfField>& fields = {{"NOM", 'C', 8, 0}}) {
    // The table shares the base name of the .shp, because that is how the reader finds it.
    // Failures are reported with EXPECT, since gtest's ASSERT macros cannot be used in a function
    // that returns a value.
    const std::string path = m_Dir.File(name + ".shp");
    EXPECT_TRUE(vtest::WriteFile(path, shp));
    // Without rows no table is written, and a .dbf left by an earlier call with the same name
    // stays in the folder.
    if (!rows.empty()) {
      EXPECT_TRUE(vtest::WriteFile(m_Dir.File(name + ".dbf"), DbfTable(fields, rows)));
    }
    return path;
  }

  // gtest builds a new fixture for each test, so names may repeat between tests. Within one test,
  // a second Write with the same name replaces the file.
  vtest::TempDir m_Dir;
};

// typeid on the dereferenced pointer gives the dynamic type, and the comparison is exact: an
// object of a class derived from one in the list gives "other". A null pointer would throw
// std::bad_typeid.
std::string ClassOf(const XGeoObject* o) {
  const std::type_info& t = typeid(*o);
  if (t == typeid(XShapefilePoint2D)) return "Point2D";
  if (t == typeid(XShapefilePoint3D)) return "Point3D";
  if (t == typeid(XShapefileMPoint2D)) return "MPoint2D";
  if (t == typeid(XShapefileMPoint3D)) return "MPoint3D";
  if (t == typeid(XShapefileLine2D)) return "Line2D";
  if (t == typeid(XShapefileMLine2D)) return "MLine2D";
  if (t == typeid(XShapefileLine3D)) return "Line3D";
  if (t == typeid(XShapefileMLine3D)) return "MLine3D";
  if (t == typeid(XShapefilePoly2D)) return "Poly2D";
  if (t == typeid(XShapefileMPoly2D)) return "MPoly2D";
  if (t == typeid(XShapefilePoly3D)) return "Poly3D";
  if (t == typeid(XShapefileMPoly3D)) return "MPoly3D";
  return "other";
}

// The cast and the index are both unchecked, so tests assert the size of Objects before they rely
// on an element.
XGeoVector* Vec(XShapefile& s, size_t i) { return static_cast<XGeoVector*>(s.Objects[i]); }

// getline drops an empty last field, so it is put back by hand: "a;b;" gives "a", "b" and "". An
// empty string gives no field at all, not one empty field.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(s);
  while (std::getline(in, item, sep)) out.push_back(item);
  if (!s.empty() && s.back() == sep) out.push_back("");
  return out;
}

// The geometry class that a file kind and a part count give.
std::string ExpectedClass(const std::string& kind, size_t parts) {
  // Point and multipoint classes do not depend on parts, so their name comes back as it is.
  if (kind == "Point2D" || kind == "Point3D" || kind == "MPoint2D" || kind == "MPoint3D")
    return kind;
  // Exactly one part gives the plain class and any other count the "M" class: "Line2D" with 1 part
  // stays "Line2D", with 2 it becomes "MLine2D", and 0 parts gives "MLine2D" too.
  return (parts == 1 ? "" : "M") + kind;
}

// One fixture file and what reading it must give. The file member is a base name without
// extension, and kind is the single-part name, which ExpectedClass adjusts for each feature.
struct OracleCase {
  const char* file;
  int32_t shapeType;
  const char* kind;  // class family: Point2D, Line2D, Poly3D...
  // Tells whether Z values are compared and Is3D must be true. It is false for the measured types
  // 21 and 23, which are read into 2D classes.
  bool z;
};

class ShapefileOracle : public ShapefileTest, public ::testing::WithParamInterface<OracleCase> {};

// Coordinates are compared with plain equality, without tolerance, so the text that GDAL prints
// must carry enough digits to give back the same double.
TEST_P(ShapefileOracle, ObjectsEqualWhatGdalReads) {
  VTEST_REQUIRE_TOOL("ogrinfo");
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  const OracleCase c = GetParam();
  const std::string& dir = ftest::Fixtures();
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/" + c.file + ".shp";

  // Feature Count of ogrinfo, less the rows without geometry.
  auto info = vtest::RunProgram({"ogrinfo", "-al", "-so", path});
  const size_t at = info.out.find("Feature Count: ");
  ASSERT_NE(at, std::string::npos);
  // 15 is the length of "Feature Count: ". The substring runs on to the end of the output, so the
  // scan has to stop at the first character that is not a digit.
  const uint32_t featureCount = XScanUInt32(info.out.substr(at + 15));
  const std::vector<std::string> features = ftest::GdalGeometries(path);
  // Two separate GDAL routes, ogrinfo and the Python module, must agree on the count before their
  // geometries serve as the reference.
  ASSERT_EQ(features.size(), featureCount);
  std::vector<std::vector<std::string>> geometries;  // fid, name, starts, points
  for (const std::string& f : features) {
    auto fields = Split(f, ';');
    // A row without geometry has two fields, "fid;NULL". Dropping it keeps index i of geometries
    // in step with index i of source.Objects, since the reader creates no object for such a
    // record.
    if (fields.size() == 2 && fields[1] == "NULL") continue;
    ASSERT_EQ(fields.size(), 4u) << f;
    geometries.push_back(fields);
  }
  EXPECT_EQ(features.size() - geometries.size(), 1u) << "the second row has no geometry";

  XShapefile source;
  ftest::XErrorLog log;
  ASSERT_TRUE(source.Read(path.c_str(), &log)) << log.Text();
  EXPECT_TRUE(log.entries.empty()) << log.Text();
  EXPECT_EQ(source.Header().ShapeType, c.shapeType);
  ASSERT_EQ(source.Objects.size(), geometries.size());
  for (size_t i = 0; i < geometries.size(); i++) {
    SCOPED_TRACE(geometries[i][0] + " " + geometries[i][1]);
    XGeoVector* o = Vec(source, i);
    const auto starts = Split(geometries[i][2], ',');
    const auto points = Split(geometries[i][3], '|');
    EXPECT_EQ(ClassOf(o), ExpectedClass(c.kind, starts.size()));
    ASSERT_NE(dynamic_cast<XShapefileVector*>(o), nullptr);
    // m_Row counts records from 0, as the fid does, and includes those without geometry. With row
    // 1 empty, Objects[1] has m_Row 2.
    EXPECT_EQ(dynamic_cast<XShapefileVector*>(o)->m_Row, uint32_t(XScanUInt32(geometries[i][0])));
    EXPECT_EQ(o->Map(), &source);
    ASSERT_TRUE(o->LoadGeom());
    ASSERT_TRUE(o->IsLoaded());
    ASSERT_EQ(o->NbPt(), points.size());
    // rfind with position 0 is a prefix test. "MPoint2D" does not begin with "Point", so the two
    // flags are never true together.
    const bool multiPoint = std::string(c.kind).rfind("MPoint", 0) == 0;
    const bool point = std::string(c.kind).rfind("Point", 0) == 0;
    // Part starts are compared just for lines and polygons.
    if (!point && !multiPoint) {
      ASSERT_EQ(o->NbPart(), starts.size());
      for (size_t p = 0; p < starts.size(); p++)
        EXPECT_EQ(o->Part(int(p)), int(XScanInt32(starts[p]))) << p;
    }
    for (size_t k = 0; k < points.size(); k++) {
      const auto xyz = Split(points[k], ' ');
      ASSERT_EQ(xyz.size(), 3u);
      EXPECT_EQ(o->Pt(uint32_t(k)).X, XScanDouble(xyz[0])) << k;
      EXPECT_EQ(o->Pt(uint32_t(k)).Y, XScanDouble(xyz[1])) << k;
      // The reference text has three numbers per point even for 2D files, so the third is compared
      // only when the class holds Z.
      if (c.z) {
        EXPECT_EQ(o->Z(uint32_t(k)), XScanDouble(xyz[2])) << k;
      }
    }
    EXPECT_EQ(o->Is3D(), c.z);
    o->Unload();
    // Unload frees lines, polygons and multipoints, but a single point stays loaded afterwards.
    EXPECT_EQ(o->IsLoaded(), point);
  }
  // The third record's object reads row 2 of the table.
  ASSERT_GE(source.Objects.size(), 2u);
  EXPECT_EQ(Vec(source, 1)->FindAttribute("name", false), "Nice");
  // With true as second argument, "NAME" does not match the field "name". An unmatched name gives
  // an empty string and no error.
  EXPECT_EQ(Vec(source, 1)->FindAttribute("NAME", true), "");
  EXPECT_EQ(Vec(source, 1)->FindAttribute("absent", false), "");
  std::vector<std::string> list;
  // The list alternates field name and value, so four fields give eight strings. Values keep the
  // text form of the table, such as "3.250" with its last zero.
  ASSERT_TRUE(Vec(source, 0)->ReadAttributes(list));
  EXPECT_EQ(list, (std::vector<std::string>{"name", "Paris", "count", "12", "value", "3.250", "day",
                                            "20240115"}));
}

// The "mline" case has kind "Line2D" because ExpectedClass adds the "M" from the part count of
// each feature. The file name labels the case, since shape type 3 occurs twice and gtest needs
// unique names.
INSTANTIATE_TEST_SUITE_P(
    ShapeTypes, ShapefileOracle,
    ::testing::Values(
        OracleCase{"point", 1, "Point2D", false}, OracleCase{"pointz", 11, "Point3D", true},
        OracleCase{"pointm", 21, "Point2D", false}, OracleCase{"mpoint", 8, "MPoint2D", false},
        OracleCase{"mpointz", 18, "MPoint3D", true}, OracleCase{"line", 3, "Line2D", false},
        OracleCase{"mline", 3, "Line2D", false}, OracleCase{"linez", 13, "Line3D", true},
        OracleCase{"linem", 23, "Line2D", false}, OracleCase{"poly", 5, "Poly2D", false},
        OracleCase{"polyz", 15, "Poly3D", true}),
    [](const ::testing::TestParamInfo<OracleCase>& info) { return std::string(info.param.file); });

TEST_F(ShapefileTest, ImportNamesLayerClassAndSourceAfterThePath) {
  // The folder matters here: the import takes the layer name from the last folder of the path, so
  // routes/roads.shp gives layer "routes", class "roads" and a map named "roads.shp".
  ASSERT_EQ(::mkdir(m_Dir.File("routes").c_str(), 0700), 0);
  const std::string shp = ShpFile(3, {ShpRecord(1, LineContent(3, {0}, {0, 0, 1, 1})),
                                      ShpRecord(2, LineContent(3, {0}, {5, 5, 6, 7}))});
  const std::string path = m_Dir.File("routes/roads.shp");
  ASSERT_TRUE(vtest::WriteFile(path, shp));
  ASSERT_TRUE(vtest::WriteFile(m_Dir.File("routes/roads.dbf"),
                               DbfTable({{"NOM", 'C', 8, 0}}, {"A1", "A2"})));
  XGeoBase base;
  XGeoClass* cls = ImportShapefile(&base, path);
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->Name(), "roads");
  ASSERT_NE(cls->OwnerLayer, nullptr);
  EXPECT_EQ(cls->OwnerLayer->Name(), "routes");
  ASSERT_EQ(base.Maps.size(), 1u);
  EXPECT_EQ(base.Maps[0]->Name(), "roads.shp");
  // The class is found by layer name, then class name, and the lookup must return the same object
  // as the import did.
  EXPECT_EQ(base.FindClass("routes", "roads"), cls);
  ASSERT_EQ(cls->Objects.size(), 2u);
  EXPECT_EQ(cls->Objects[0]->OwnerClass, cls);
  EXPECT_EQ(cls->Schema.AttributName(0), "NOM");
  EXPECT_EQ(base.NbClass(), 1u);

  // Into a group map instead of the base.
  XGeoBase other;
  // With a group map given, the new map becomes an object of the group and other.Maps stays empty,
  // while the class is still created and returned.
  XGeoMap group("dossier");
  XGeoClass* second = ImportShapefile(&other, path, &group);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(other.Maps.empty());
  ASSERT_EQ(group.Objects.size(), 1u);
  EXPECT_EQ(group.Objects[0]->Name(), "roads.shp");
}

TEST_F(ShapefileTest, PartCountsChooseTheClass) {
  // Three records with one, two and no parts. LineContent takes the shape type, the part starts
  // and then X, Y pairs.
  const std::string shp =
      ShpFile(3, {ShpRecord(1, LineContent(3, {0}, {0, 0, 1, 1, 2, 2})),
                  ShpRecord(2, LineContent(3, {0, 2}, {0, 0, 1, 1, 5, 5, 6, 6})),
                  ShpRecord(3, LineContent(3, {}, {9, 9, 8, 8}))});
  XShapefile source;
  ASSERT_TRUE(source.Read(Write("parts", shp).c_str()));
  ASSERT_EQ(source.Objects.size(), 3u);
  EXPECT_EQ(ClassOf(Vec(source, 0)), "Line2D");
  EXPECT_EQ(ClassOf(Vec(source, 1)), "MLine2D");
  EXPECT_EQ(Vec(source, 1)->NbPart(), 2u);
  // A record with no parts still gives an object, of the multi-part class, and its two points
  // remain readable: Pt(1).X is the 8 of {9, 9, 8, 8}.
  EXPECT_EQ(ClassOf(Vec(source, 2)), "MLine2D");
  EXPECT_EQ(Vec(source, 2)->NbPart(), 0u);
  ASSERT_TRUE(Vec(source, 2)->LoadGeom());
  EXPECT_EQ(Vec(source, 2)->Pt(1).X, 8.);
  ASSERT_TRUE(Vec(source, 1)->LoadGeom());
  EXPECT_EQ(Vec(source, 1)->Part(1), 2);
  // Pt counts vertices through the whole record, not within a part: part 1 starts at vertex 2, so
  // Pt(3) is its second vertex, (6, 6). The frame covers both parts.
  EXPECT_EQ(Vec(source, 1)->Pt(3).Y, 6.);
  EXPECT_EQ(Vec(source, 1)->Frame().Xmax, 6.);
}

TEST_F(ShapefileTest, BadPartStartsFailTheLoad) {
  // The record has four points, so usable starts lie in 0 to 3, the first must be 0 and they must
  // not decrease. A start of 4 would leave its part without points.
  struct Case {
    const char* what;
    std::vector<int32_t> parts;
  };
  const Case cases[] = {{"single part starting at 1", {1}},
                        {"first part not at 0", {1, 2}},
                        {"decreasing starts", {0, 3, 2}},
                        {"start at the point count", {0, 4}},
                        {"negative start", {0, -1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string shp =
        ShpFile(5, {ShpRecord(1, LineContent(5, c.parts, {0, 0, 0, 1, 1, 1, 0, 0}))});
    XShapefile source;
    // Read succeeds and creates the object whatever the starts are, because they are checked when
    // the geometry is loaded.
    ASSERT_TRUE(source.Read(Write("bad", shp).c_str()));
    ASSERT_EQ(source.Objects.size(), 1u);
    XGeoVector* o = Vec(source, 0);
    EXPECT_FALSE(o->LoadGeom());
    EXPECT_FALSE(o->IsLoaded());
    // A refused load must leave nothing half loaded, hence the null part array along with IsLoaded
    // being false.
    EXPECT_EQ(o->Parts(), nullptr);
  }
}

TEST_F(ShapefileTest, MultipatchAndNullRecordsGiveNoObjectButKeepTheRows) {
  std::string patch;
  // The content is a type of 31 followed by a zero box of 32 bytes and 8 bytes of counts. Read
  // returns true but creates no object for it.
  ftest::PutLE32(patch, 31);
  patch += std::string(32 + 8, '\0');
  XShapefile multipatch;
  ASSERT_TRUE(multipatch.Read(
      Write("patch", ShpFile(31, {ShpRecord(1, patch), ShpRecord(2, patch)})).c_str()));
  EXPECT_TRUE(multipatch.Objects.empty());

  std::string null;
  // A null record is just its 4-byte type, 0.
  ftest::PutLE32(null, 0);
  const std::string shp =
      ShpFile(1, {ShpRecord(1, ftest::PointContent(1, 1, 2)), ShpRecord(2, null),
                  ShpRecord(3, ftest::PointContent(1, 3, 4))});
  XShapefile points;
  ASSERT_TRUE(points.Read(Write("nulls", shp, {"un", "deux", "trois"}).c_str()));
  ASSERT_EQ(points.Objects.size(), 2u);
  // The row follows the position of the record, not that of the object: Objects[1] comes from
  // record 3, so it reads row 2, "trois".
  EXPECT_EQ(dynamic_cast<XShapefileVector*>(Vec(points, 1))->m_Row, 2u);
  EXPECT_EQ(Vec(points, 1)->FindAttribute("NOM", false), "trois");
  EXPECT_EQ(Vec(points, 1)->Pt(0).X, 3.);
  EXPECT_EQ(Vec(points, 1)->Frame().Ymin, 4.);
}

TEST_F(ShapefileTest, PointMRecordsAreSkippedWhole) {
  // The measure and anything after it go with the record.
  std::string withTail = ftest::PointContent(21, 5, 6, 0, 99) + std::string(8, '\x7F');
  // The second record is 8 bytes longer than its type needs. The reader has to advance by the
  // content length in the record header: with a fixed size it would take the 0x7F bytes for the
  // header of the third record.
  const std::string shp =
      ShpFile(21, {ShpRecord(1, ftest::PointContent(21, 1, 2, 0, 50)), ShpRecord(2, withTail),
                   ShpRecord(3, ftest::PointContent(21, 7, 8, 0, 60))});
  XShapefile source;
  ASSERT_TRUE(source.Read(Write("pm", shp).c_str()));
  ASSERT_EQ(source.Objects.size(), 3u);
  for (size_t i = 0; i < 3; i++) EXPECT_EQ(ClassOf(Vec(source, i)), "Point2D");
  // Right coordinates in the last object show that the walk was back on a record boundary after
  // the longer one.
  EXPECT_EQ(Vec(source, 2)->Pt(0).X, 7.);
  EXPECT_EQ(Vec(source, 2)->Pt(0).Y, 8.);
}

TEST_F(ShapefileTest, LoadGeomOnALoadedObjectReadsNothing) {
  const std::string shp =
      ShpFile(13, {ShpRecord(1, LineContent(13, {0}, {0, 0, 1, 1, 2, 2}, {5, 6, 7}))});
  const std::string path = Write("loaded", shp);
  XShapefile source;
  ASSERT_TRUE(source.Read(path.c_str()));
  XGeoVector* o = Vec(source, 0);
  // The 2D load is enough for IsLoaded to be true, so that flag does not tell whether Z is there.
  // Zs stays null until the full load.
  ASSERT_TRUE(o->LoadGeom2D());
  EXPECT_TRUE(o->IsLoaded());
  EXPECT_EQ(o->Zs(), nullptr);
  // The address is kept because an unchanged pointer shows that later loads did not replace the
  // array, which equal values alone would not.
  double* xy = o->Pts();
  // The full load reads only the missing Z part: the X, Y array stays.
  ASSERT_TRUE(o->LoadGeom());
  EXPECT_EQ(o->Pts(), xy);
  ASSERT_NE(o->Zs(), nullptr);
  EXPECT_EQ(o->Z(2), 7.);
  EXPECT_EQ(o->ZMax(), 7.);
  // The file changes under a loaded object: nothing is read again.
  ASSERT_TRUE(vtest::WriteFile(path, shp.substr(0, 120)));
  EXPECT_TRUE(o->LoadGeom());
  EXPECT_TRUE(o->LoadGeom2D());
  EXPECT_EQ(o->Pts(), xy);
  EXPECT_EQ(o->Pt(1).X, 1.);
  // Once unloaded, the object has to go back to the file. Its 120 bytes hold the 100-byte file
  // header, the 8-byte record header and 12 bytes of content, while the points start 48 bytes into
  // the content.
  o->Unload();
  EXPECT_FALSE(o->LoadGeom());  // the file now stops before the points
  EXPECT_FALSE(o->IsLoaded());
}

TEST_F(ShapefileTest, SchemaFollowsTheFieldTypes) {
  const std::vector<DbfField> fields = {
      {"NOM", 'C', 20, 0}, {"NB", 'N', 10, 0}, {"VAL", 'F', 12, 3},
      {"JOUR", 'D', 8, 0}, {"OK", 'L', 1, 0},  {"MEMO", 'M', 10, 0},
      {"I2", '2', 2, 0},   {"I4", '4', 4, 0},  {"D8", '8', 8, 0}};
  // Expected types in field order: C, D, L and M share 4, N gives 6, F gives 7, and the fields
  // '2', '4' and '8' give 1, 2 and 3.
  const std::vector<uint32_t> types = {4, 6, 7, 4, 4, 4, 1, 2, 3};
  // The row must fill the record width exactly: 20 + 10 + 12 + 8 + 1 + 10 + 2 + 4 + 8 = 75 bytes.
  // The 14 zero bytes at the end cover the last three fields.
  std::string row = std::string(20, 'x') + std::string(10, '1') + std::string(12, '2') +
                    "20240101" + "T" + std::string(10, ' ') + std::string(14, '\0');
  const std::string shp = ShpFile(1, {ShpRecord(1, ftest::PointContent(1, 1, 2))});
  XShapefile source;
  ASSERT_TRUE(source.Read(Write("schema", shp, {row}, fields).c_str()));
  XGeoClass cls;
  // The schema is filled beforehand to show that SetClass replaces it when a table exists: the
  // attribute count afterwards equals the fields of the table, without the old one.
  cls.Schema.SchemaName = "ancien";
  cls.Schema.AddAttribut("ancien", "", "", 4, 1, 0);
  source.SetClass(&cls);
  ASSERT_EQ(cls.Objects.size(), 1u);
  EXPECT_EQ(cls.Schema.SchemaName, "");
  ASSERT_EQ(cls.Schema.Attributes.size(), fields.size());
  for (size_t i = 0; i < fields.size(); i++) {
    SCOPED_TRACE(fields[i].name);
    const XGeoAttribut& a = cls.Schema.Attributes[i];
    EXPECT_EQ(a.name, fields[i].name);
    EXPECT_EQ(a.short_name, fields[i].name);
    EXPECT_EQ(a.description, "");
    EXPECT_EQ(a.type, types[i]);
    EXPECT_EQ(a.length, fields[i].length);
    EXPECT_EQ(a.dec_count, fields[i].decimals);
  }
}

TEST_F(ShapefileTest, MissingTableKeepsTheSchemaAndAttributesFail) {
  const std::string shp = ShpFile(
      1, {ShpRecord(1, ftest::PointContent(1, 1, 2)), ShpRecord(2, ftest::PointContent(1, 3, 4))});
  XShapefile source;
  ASSERT_TRUE(source.Read(Write("nodbf", shp).c_str()));
  XGeoClass cls;
  // Here there is no table to take fields from, so SetClass hands over the objects and leaves this
  // attribute in place.
  cls.Schema.AddAttribut("garde", "", "", 4, 1, 0);
  source.SetClass(&cls);
  EXPECT_EQ(cls.Objects.size(), 2u);
  ASSERT_EQ(cls.Schema.Attributes.size(), 1u);
  EXPECT_EQ(cls.Schema.AttributName(0), "garde");
  // The list starts with a value because a failed read must also clear it, so that a caller cannot
  // take old attributes for those of this object.
  std::vector<std::string> list{"stale"};
  EXPECT_FALSE(Vec(source, 0)->ReadAttributes(list));
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(Vec(source, 0)->FindAttribute("garde", false), "");
  // A missing table is not remembered as a final answer. OpenDBase fails now, yet the attribute
  // request below succeeds once the file exists, without a new Read.
  EXPECT_FALSE(source.OpenDBase());
  // The next request tries again and finds the table written since.
  ASSERT_TRUE(
      vtest::WriteFile(m_Dir.File("nodbf.dbf"), DbfTable({{"NOM", 'C', 4, 0}}, {"un", "deux"})));
  EXPECT_EQ(Vec(source, 1)->FindAttribute("NOM", false), "deux");
}

TEST_F(ShapefileTest, RowsPastTheTableGiveFalse) {
  const std::string shp = ShpFile(
      1, {ShpRecord(1, ftest::PointContent(1, 1, 2)), ShpRecord(2, ftest::PointContent(1, 3, 4)),
          ShpRecord(3, ftest::PointContent(1, 5, 6))});
  XShapefile source;
  ASSERT_TRUE(source.Read(Write("short", shp, {"un", "deux"}).c_str()));
  ASSERT_EQ(source.Objects.size(), 3u);
  std::vector<std::string> list;
  // This read fills the list, so finding it empty after the next, failing one shows that it was
  // cleared.
  EXPECT_TRUE(Vec(source, 1)->ReadAttributes(list));
  EXPECT_FALSE(Vec(source, 2)->ReadAttributes(list));
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(Vec(source, 2)->FindAttribute("NOM", false), "");
  // On the source itself the row number is given directly, and one past the end of the table
  // returns false as well.
  EXPECT_FALSE(source.ReadAttributes(1000, list));
}

TEST_F(ShapefileTest, CodePageFileSetsTheUtf8FlagAndSideFilesAreFoundIgnoringCase) {
  struct Case {
    const char* cpgName;
    const char* text;
    bool utf8;
  };
  // A leading byte order mark (EF BB BF) and blanks are skipped, then the first word must be
  // exactly "UTF-8" or "utf-8". So "  UTF-8  x" counts, while "UTF8" and "Utf-8" do not.
  const Case cases[] = {{"t.cpg", "UTF-8\n", true},
                        {"t.cpg", "utf-8", true},
                        {"t.cpg", "  UTF-8  x", true},
                        {"t.cpg", "UTF8", false},
                        {"t.cpg", "1252", false},
                        {"T.CPG", "UTF-8", true},
                        {"t.cpg", "Utf-8", false},
                        {"t.cpg", "\xEF\xBB\xBFUTF-8\r\n", true},
                        {"t.cpg", "\xEF\xBB\xBF utf-8", true},
                        {"t.cpg", "\xEF\xBB\xBF", false},
                        {nullptr, nullptr, false}};
  const std::string shp = ShpFile(1, {ShpRecord(1, ftest::PointContent(1, 1, 2))});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cpgName ? std::string(c.cpgName) + " " + c.text : "none");
    // A new folder for each case keeps an earlier t.cpg from being found in place of T.CPG, or in
    // the case that has no code page file.
    vtest::TempDir dir;
    ASSERT_TRUE(vtest::WriteFile(dir.File("t.shp"), shp));
    ASSERT_TRUE(vtest::WriteFile(dir.File("t.dbf"), DbfTable({{"NOM", 'C', 4, 0}}, {"abc"})));
    if (c.cpgName) {
      ASSERT_TRUE(vtest::WriteFile(dir.File(c.cpgName), c.text));
    }
    XShapefile source;
    ASSERT_TRUE(source.Read(dir.File("t.shp").c_str()));
    // Read leaves the flag alone, and it gets its value when the table is opened. Code that needs
    // Utf8 must open the table first.
    EXPECT_FALSE(source.Utf8);
    ASSERT_TRUE(source.OpenDBase());
    EXPECT_EQ(source.Utf8, c.utf8);
  }
  // ROADS.DBF beside roads.shp.
  vtest::TempDir dir;
  ASSERT_TRUE(vtest::WriteFile(dir.File("roads.shp"), shp));
  ASSERT_TRUE(vtest::WriteFile(dir.File("ROADS.DBF"), DbfTable({{"NOM", 'C', 4, 0}}, {"abc"})));
  ASSERT_TRUE(vtest::WriteFile(dir.File("ROADS.CPG"), "UTF-8"));
  XShapefile source;
  ASSERT_TRUE(source.Read(dir.File("roads.shp").c_str()));
  // FindAttribute opens the table by itself, which is why Utf8 is set on the next line without a
  // call to OpenDBase.
  EXPECT_EQ(Vec(source, 0)->FindAttribute("NOM", false), "abc");
  EXPECT_TRUE(source.Utf8);
  // The result carries the name as it is on disk. When nothing matches, the requested path comes
  // back unchanged, so a returned path does not prove that the file exists.
  EXPECT_EQ(XShapefileSideFile(dir.File("roads.dbf")), dir.File("ROADS.DBF"));
  EXPECT_EQ(XShapefileSideFile(dir.File("absent.dbf")), dir.File("absent.dbf"));
}

TEST_F(ShapefileTest, BadFilesEndInFalseOrAReport) {
  const std::string p1 = ShpRecord(1, LineContent(5, {0}, {0, 0, 0, 1, 1, 1, 0, 0}));
  const std::string p2 = ShpRecord(2, LineContent(5, {0}, {5, 5, 5, 6, 6, 6, 5, 5}));
  const std::string good = ShpFile(5, {p1, p2});

  std::string littleCode = good;
  // The file code is stored big-endian, and here its four bytes are in the opposite order. The
  // explicit length of 4 is needed because the literal contains zero bytes.
  littleCode.replace(0, 4, std::string("\x0A\x27\x00\x00", 4));
  std::string longer = good;
  // The length at byte 24 counts 16-bit words. The 340-byte file announces 340 / 2 + 100 = 270
  // words, or 540 bytes: both records are still read, and the missing part is reported.
  ftest::SetBE32(longer, 24, int32_t(good.size() / 2 + 100));
  std::string shorter = good;
  // (100 + 120) / 2 = 110 words end the file just after the first record. The second one is then
  // outside the announced length and is ignored without a log entry.
  ftest::SetBE32(shorter, 24, int32_t((100 + p1.size()) / 2));
  // The last argument of ShpRecord replaces the stored content length. With -4, 0 or a length past
  // the end the next record cannot be located, so the walk stops and the good p2 behind it is not
  // read.
  std::string minusFour =
      ShpFile(5, {p1, ShpRecord(2, LineContent(5, {0}, {5, 5, 5, 6, 6, 6, 5, 5}), -4), p2});
  std::string zero = ShpFile(5, {p1, ShpRecord(2, "", 0), p2});
  std::string pastEnd = ShpFile(5, {p1, ShpRecord(2, LineContent(5, {0}, {5, 5, 5, 6}), 1000)});
  // NumPoints 2^30 in a 60-byte record, between two good ones.
  std::string huge = LineContent(5, {0}, {0, 0});
  // Byte 40 holds NumPoints, after the type (4), the box (32) and NumParts (4). The stored record
  // length is still true, so the reader can refuse this record and go on to the third: two objects
  // remain.
  ftest::SetLE32(huge, 40, 1 << 30);
  huge.resize(60, '\0');
  std::string hugeFile =
      ShpFile(5, {p1, ShpRecord(2, huge), ShpRecord(3, LineContent(5, {0}, {7, 7, 8, 8, 7, 7}))});
  std::string negativeParts = LineContent(5, {0}, {0, 0, 1, 1});
  // NumParts is at byte 36, just after the box. This record is refused too, and the one object
  // expected is p2.
  ftest::SetLE32(negativeParts, 36, -3);
  std::string negativeFile = ShpFile(5, {ShpRecord(1, negativeParts), p2});
  // 20 bytes hold the type, X and Y (4 + 8 + 8), so the record ends where Z should begin.
  std::string shortPoint = ftest::PointContent(11, 1, 2, 3, 4).substr(0, 20);  // no Z
  std::string shortPointFile =
      ShpFile(11, {ShpRecord(1, shortPoint), ShpRecord(2, ftest::PointContent(11, 1, 2, 3, 4))});

  // A kind of ' ' means that the log must stay empty. Otherwise an entry with this kind, origin
  // and code must be present, whatever else is logged.
  struct Case {
    const char* what;
    std::string bytes;
    bool result;
    char kind;
    const char* origin;
    int code;
    size_t objects;
  };
  // A record that cannot be had whole ends the walk: the records before it are kept.
  const std::vector<Case> cases = {
      {"little-endian file code", littleCode, false, 'E', "XShapefile::Read (m_Header)", 5, 0},
      {"cut header", good.substr(0, 60), false, 'E', "XShapefile::Read (m_Header)", 5, 0},
      {"file length beyond the file", longer, true, 'A', "XShapefile::Read", 7, 2},
      {"smaller file length", shorter, true, ' ', "", 0, 1},
      {"content length -4", minusFour, true, 'A', "XShapefile::Read", 7, 1},
      {"content length 0", zero, true, 'A', "XShapefile::Read", 7, 1},
      {"record past the end", pastEnd, true, 'A', "XShapefile::Read", 7, 1},
      {"NumPoints 2^30 in 60 bytes", hugeFile, true, 'A', "XShapefile::Read", 7, 2},
      {"negative NumParts", negativeFile, true, 'A', "XShapefile::Read", 7, 1},
      {"point Z without its Z", shortPointFile, true, 'A', "XShapefile::Read", 7, 1},
      {"header only", ftest::ShpFile(5, {}), true, ' ', "", 0, 0},
      {"empty file", "", false, 'E', "XShapefile::Read (m_Header)", 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write("bad", c.bytes, {"a", "b", "c"});
    XShapefile source;
    ftest::XErrorLog log;
    EXPECT_EQ(source.Read(path.c_str(), &log), c.result);
    if (c.kind != ' ') {
      EXPECT_TRUE(log.Has(c.kind, c.origin, c.code)) << log.Text();
    } else {
      EXPECT_TRUE(log.entries.empty()) << log.Text();
    }
    EXPECT_EQ(source.Objects.size(), c.objects);
    // Damage elsewhere in the file must not spoil the kept objects: their geometry still loads.
    for (size_t i = 0; i < source.Objects.size(); i++) EXPECT_TRUE(Vec(source, i)->LoadGeom()) << i;
    // Import stops at a failed header and adds nothing.
    XGeoBase base;
    XGeoClass* cls = ImportShapefile(&base, path);
    // The import gives a class exactly when Read returns true, so a damaged file that was reported
    // but partly read is still imported.
    EXPECT_EQ(cls != nullptr, c.result);
    EXPECT_EQ(base.Maps.size(), c.result ? 1u : 0u);
    if (!c.result) {
      EXPECT_EQ(base.NbClass(), 0u);
    }
  }
  XShapefile missing;
  ftest::XErrorLog log;
  EXPECT_FALSE(missing.Read(m_Dir.File("absent.shp").c_str(), &log));
  // A file that cannot be opened has code 3, distinct from the 5 of an unusable header.
  EXPECT_TRUE(log.Has('E', "XShapefile::Read", 3));
  // The object after the oversized record still reads its own row.
  XShapefile source;
  ASSERT_TRUE(source.Read(Write("huge", hugeFile, {"a", "b", "c"}).c_str()));
  ASSERT_EQ(source.Objects.size(), 2u);
  // Objects[1] is the third record. The refused record still uses up its row, so this object reads
  // row 2, "c".
  EXPECT_EQ(Vec(source, 1)->FindAttribute("NOM", false), "c");
  ASSERT_TRUE(Vec(source, 1)->LoadGeom());
  EXPECT_EQ(Vec(source, 1)->Pt(1).X, 8.);
}

// The Info of the log that begins with the text, or "".
std::string InfoStarting(const ftest::XErrorLog& log, const std::string& start) {
  // The message text is held in the origin of the entry. The first match wins, and rfind with
  // position 0 accepts the text at the beginning only.
  for (const auto& e : log.entries)
    if (e.kind == 'I' && e.origin.rfind(start, 0) == 0) return e.origin;
  return "";
}

TEST_F(ShapefileTest, ACutFileKeepsEveryWholeRecordAndSaysHowManyWereLost) {
  constexpr int kRecords = 20000;
  std::vector<std::string> records;
  for (int i = 0; i < kRecords; i++) {
    // The triangles lie on a grid 200 wide. i / 200 is an integer division made before the
    // conversion, so i = 19998 gives x = 198, y = 99.
    const double x = i % 200, y = i / 200;
    records.push_back(ShpRecord(i + 1, LineContent(5, {0}, {x, y, x, y + 1, x + 1, y, x, y})));
  }
  const std::string shp = ShpFile(5, records);
  // Removing 7 bytes damages the last record alone, so exactly one of the 20000 is lost.
  const std::string cut = shp.substr(0, shp.size() - 7);
  struct Case {
    // The total comes from the index or from the table. With neither, the message can only give
    // the record from which data is missing, not how many are lost.
    const char* what;
    bool shx, dbf;
    std::string says;
  } cases[] = {
      {"with its index", true, false, "1 enregistrement(s) perdu(s) sur 20000"},
      {"with its table", false, true, "1 enregistrement(s) perdu(s) sur 20000"},
      {"alone", false, false, "enregistrements perdus depuis l'enregistrement 20000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vtest::TempDir dir;
    const std::string path = dir.File("cut.shp");
    ASSERT_TRUE(vtest::WriteFile(path, cut));
    if (c.shx) {
      // The index is all zeros, so the count has to come from its size: 100 bytes of header plus 8
      // per record, (160100 - 100) / 8 = 20000.
      ASSERT_TRUE(vtest::WriteFile(dir.File("cut.shx"), std::string(100 + 8 * kRecords, '\0')));
    }
    if (c.dbf) {
      ASSERT_TRUE(
          vtest::WriteFile(dir.File("cut.dbf"),
                           DbfTable({{"N", 'C', 1, 0}}, std::vector<std::string>(kRecords, "x"))));
    }
    XGeoBase base;
    ftest::XErrorLog log;
    XGeoClass* cls = ImportShapefile(&base, path, nullptr, &log);
    ASSERT_NE(cls, nullptr);
    ASSERT_EQ(cls->Objects.size(), size_t(kRecords - 1));
    EXPECT_TRUE(log.Has('A', "XShapefile::Read", 7)) << log.Text();
    const std::string info = InfoStarting(log, "XShapefile::Read : " + path);
    EXPECT_NE(info.find(c.says), std::string::npos) << info;
    // The accented letter is the single byte E9, as in Latin-1. The same text in UTF-8 would not
    // match.
    EXPECT_NE(info.find("tronqu\xE9"), std::string::npos) << info;
    XGeoVector* last = static_cast<XGeoVector*>(cls->Objects.back());
    ASSERT_TRUE(last->LoadGeom());
    // The last whole record is i = 19998, with x = 19998 % 200 = 198, and its third vertex is at x
    // + 1 = 199.
    EXPECT_EQ(last->Pt(2).X, (kRecords - 2) % 200 + 1.);
    last->Unload();
  }
}

TEST_F(ShapefileTest, RecordsWithoutAFiniteFrameAreRefused) {
  const double inf = std::numeric_limits<double>::infinity();
  std::string infiniteBox = LineContent(5, {0}, {0, 0, 0, 1, 1, 1, 0, 0});
  ftest::SetLE32(infiniteBox, 0, 5);
  {
    std::string box;
    for (double v : {0., 0., inf, 1.}) ftest::PutDouble(box, v);
    // The box takes bytes 4 to 35 as Xmin, Ymin, Xmax, Ymax, so the infinity lands in Xmax. The
    // vertices themselves stay finite: the stored box alone gets the record refused.
    infiniteBox.replace(4, 32, box);
  }
  std::string nanBox = infiniteBox;
  {
    std::string box;
    // Just Xmin, the first 8 bytes of the box, is replaced by a NaN. It needs a check of its own,
    // because comparisons with NaN are false and a simple range test can let it through.
    ftest::PutDouble(box, std::nan(""));
    nanBox.replace(4, 8, box);
  }
  // The good record sits between two refused ones, so a refusal must not stop the walk.
  const std::string shp = ShpFile(
      5, {ShpRecord(1, infiniteBox), ShpRecord(2, LineContent(5, {0}, {5, 5, 5, 6, 6, 6, 5, 5})),
          ShpRecord(3, nanBox)});
  // A point record stores no box. Its frame comes from its own coordinates, so an infinite X is
  // enough for a refusal.
  const std::string points = ShpFile(1, {ShpRecord(1, ftest::PointContent(1, inf, 2)),
                                         ShpRecord(2, ftest::PointContent(1, 1, 2))});
  for (const auto& [name, bytes] :
       {std::make_pair("boxes", shp), std::make_pair("points", points)}) {
    SCOPED_TRACE(name);
    const std::string path = Write(name, bytes);
    XGeoBase base;
    ftest::XErrorLog log;
    XGeoClass* cls = ImportShapefile(&base, path, nullptr, &log);
    ASSERT_NE(cls, nullptr);
    ASSERT_EQ(cls->Objects.size(), 1u);
    EXPECT_TRUE(log.Has('A', "XShapefile::Read", 7)) << log.Text();
    EXPECT_NE(InfoStarting(log, "XShapefile::Read : " + path).find("refus\xE9"), std::string::npos)
        << log.Text();
    // One infinite or NaN frame would spread to any extent computed from the objects, so the kept
    // object must have four finite limits.
    const XFrame f = cls->Objects[0]->Frame();
    EXPECT_TRUE(std::isfinite(f.Xmin) && std::isfinite(f.Xmax) && std::isfinite(f.Ymin) &&
                std::isfinite(f.Ymax));
  }
}

// Counts the rows that a computation announces and steps.
class RowCount : public XWait {
 public:
  // The subtraction is done in 64 bits because max - min can overflow an int when the limits are
  // far apart.
  void SetRange(int min, int max) override { range = int64_t(max) - min; }
  void StepIt() override { steps++; }
  // A range of -1 means that SetRange has not been called, which keeps it distinct from an
  // announced range of 0.
  int64_t range = -1, steps = 0;
};

TEST_F(ShapefileTest, AHugeRecordBoxCostsNoMoreThanTheTiePointArea) {
  // A crafted polygon whose box is (0, 0, 1e300, 1e300) reaches the displacement
  // sampling as it stands; the sampling covers only the tie points' area.
  std::string content = LineContent(5, {0}, {10, 10, 10, 90, 90, 90, 90, 10, 10, 10});
  {
    std::string box;
    for (double v : {0., 0., 1e300, 1e300}) ftest::PutDouble(box, v);
    // Only the box changes, while the vertices still form the square from 10 to 90. The box is
    // finite, so Read accepts the record.
    content.replace(4, 32, box);
  }
  XShapefile source;
  ASSERT_TRUE(source.Read(Write("huge", ShpFile(5, {ShpRecord(1, content)})).c_str()));
  ASSERT_EQ(source.Objects.size(), 1u);
  XDimapFNZ map;
  // Four tie points on the corners of a 100 by 100 square, each with its data position moved by 1
  // in X, limit the area where a displacement can be computed.
  for (const XPt2D& p : {XPt2D(0, 0), XPt2D(100, 0), XPt2D(0, 100), XPt2D(100, 100)}) {
    XDimapFNZTiePt* tie = new XDimapFNZTiePt(&map);
    tie->SetPosition(p.X, p.Y);
    tie->DataX = p.X + 1;
    tie->DataY = p.Y;
    map.AddObject(tie);
  }
  ASSERT_TRUE(map.Triangulate());
  XGeoMap target;
  RowCount rows;
  XGeoVector* polygon = Vec(source, 0);
  ASSERT_TRUE(map.ComputeDisplacements(&target, nullptr, polygon, 10, &rows));
  // A step of 10 over 0 to 100 gives 100 / 10 + 1 = 11 rows. Rows that followed the polygon's box
  // would number about 1e299.
  EXPECT_EQ(rows.range, 11);  // y = 0, 10, ..., 100
  EXPECT_EQ(rows.steps, 11);
  size_t inside = 0;
  ASSERT_TRUE(polygon->LoadGeom());
  // The expected count is made separately: grid nodes that lie in the polygon and also fall in a
  // triangle of the tie points.
  for (int y = 0; y <= 100; y += 10)
    for (int x = 0; x <= 100; x += 10)
      if (polygon->IsIn(XPt2D(x, y)) && map.Triangulation->FindTriangle(x, y) >= 0) inside++;
  polygon->Unload();
  // The lower bound keeps the next check meaningful, since two zero counts would also be equal.
  // The nodes from 20 to 80 alone, strictly inside the square, make 7 x 7 = 49.
  EXPECT_GE(inside, 40u);
  EXPECT_EQ(target.Objects.size(), inside);
  // The target is emptied so that the last check shows that neither the refused nor the cancelled
  // call added an object.
  target.DeleteAll();

  // A frame that is not finite is refused, and a cancel stops the sampling.
  ftest::XErrorLog log;
  EXPECT_FALSE(map.ComputeDisplacementsInFrame(
      &target, nullptr, XFrame(0, 0, std::numeric_limits<double>::infinity(), 100), 10, nullptr,
      &log));
  EXPECT_TRUE(log.Has('E', "XDimapFNZ::ComputeDisplacements", 10)) << log.Text();
  RowCount cancelled;
  // The cancel is set before the call, so the sampling must return false without leaving any
  // partial result.
  cancelled.Cancel();
  EXPECT_FALSE(
      map.ComputeDisplacementsInFrame(&target, nullptr, XFrame(0, 0, 100, 100), 10, &cancelled));
  EXPECT_TRUE(target.Objects.empty());
}

TEST_F(ShapefileTest, ObjectsPastTwoAndFourGigabytesLoad) {
  // A sparse file: two multipoint records of about 2.1 GB of zero points each, then a
  // small one whose points lie past 4 GiB, where the file length in words no longer
  // fits a signed 32-bit value.
  const std::string path = m_Dir.File("big.shp");
  const uint64_t bigPoints = (uint64_t(1) << 27) + 5;  // 16 bytes each
  // The 40 bytes before the points are the type (4), the box (32) and the point count (4).
  const uint64_t bigContent = 40 + 16 * bigPoints;
  const std::string small = ftest::MultiPointContent(8, {1.5, 2.5, 3.5, 4.5, -1, 7});
  const uint64_t third = 100 + 2 * (8 + bigContent);
  const uint64_t total = third + 8 + small.size();
  // Guards the purpose of the test: the third record starts at 4294967652, just 356 bytes past 4
  // GiB, so a smaller bigPoints would quietly stop testing large offsets.
  ASSERT_GT(third, uint64_t(1) << 32);
  std::string header = ftest::ShpHeader(8, total, -1, 0, 3.5, 7);
  std::string bigHead;
  ftest::PutBE32(bigHead, 1);
  // Record lengths count 16-bit words, so the 2147483768 bytes of content are stored as
  // 1073741884, which still fits a signed 32-bit value.
  ftest::PutBE32(bigHead, int32_t(bigContent / 2));
  ftest::PutLE32(bigHead, 8);
  bigHead += std::string(32, '\0');
  ftest::PutLE32(bigHead, int32_t(bigPoints));
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  // pwrite at chosen offsets leaves holes between the pieces. They read back as zeros and need
  // almost no disk space where the file system supports sparse files.
  ASSERT_EQ(::pwrite(fd, header.data(), header.size(), 0), ssize_t(header.size()));
  ASSERT_EQ(::pwrite(fd, bigHead.data(), bigHead.size(), 100), ssize_t(bigHead.size()));
  // Both large records share the same head, and only the record number in its first four bytes
  // changes.
  ftest::SetBE32(bigHead, 0, 2);
  ASSERT_EQ(::pwrite(fd, bigHead.data(), bigHead.size(), off_t(100 + 8 + bigContent)),
            ssize_t(bigHead.size()));
  const std::string last = ShpRecord(3, small);
  ASSERT_EQ(::pwrite(fd, last.data(), last.size(), off_t(third)), ssize_t(last.size()));
  ::close(fd);

  XShapefile source;
  ftest::XErrorLog log;
  ASSERT_TRUE(source.Read(path.c_str(), &log)) << log.Text();
  ASSERT_EQ(source.Objects.size(), 3u);
  EXPECT_EQ(Vec(source, 0)->NbPt(), bigPoints);
  XGeoVector* o = Vec(source, 2);
  // The points start after the 8-byte record header and the 40 bytes before the coordinates, at
  // 4294967700. Held in 32 bits, that offset would wrap to 404, inside the first record.
  EXPECT_EQ(static_cast<XShapefileMPoint2D*>(o)->m_GeomOffset, third + 8 + 40);
  ASSERT_TRUE(o->LoadGeom());
  ASSERT_EQ(o->NbPt(), 3u);
  EXPECT_EQ(o->Pt(0).X, 1.5);
  EXPECT_EQ(o->Pt(2).Y, 7.);
}

// Polygon files with their own coordinates, for the pool and thread tests.
std::string NumberedShp(int file, int records) {
  std::vector<std::string> r;
  for (int i = 0; i < records; i++) {
    // The X values tell sources and records apart: record 5 of file 12 starts at 12005. Below 1000
    // records, two files cannot give the same first X, so data read from the wrong file shows up.
    const double x = file * 1000 + i, y = -file - i * 0.5;
    // Records 2, 5, 8 and so on have two parts, so both the single-part and the multi-part polygon
    // classes are used.
    if (i % 3 == 2)
      r.push_back(ShpRecord(i + 1, LineContent(5, {0, 4},
                                               {x, y, x, y + 1, x + 1, y + 1, x, y, x + 5, y + 5,
                                                x + 6, y + 5, x + 5, y + 6, x + 5, y + 5})));
    else
      r.push_back(ShpRecord(i + 1, LineContent(5, {0}, {x, y, x, y + 2, x + 2, y + 2, x, y})));
  }
  return ShpFile(5, r);
}

std::vector<std::string> NumberedRows(int file, int records) {
  std::vector<std::string> rows;
  for (int i = 0; i < records; i++) {
    std::string v = std::to_string(file) + "-" + std::to_string(i);
    // Pads to the 8 characters of the default field of Write. The value itself may not exceed 8:
    // the subtraction is unsigned and would wrap to a huge size.
    rows.push_back(v + std::string(8 - v.size(), ' '));
  }
  return rows;
}

// What an object gives when loaded: its vertices and parts, and its attributes.
std::string Reading(XGeoVector* o) {
  std::ostringstream s;
  // 17 significant digits are enough to tell any two different doubles apart, so equal texts mean
  // equal coordinates.
  s.precision(17);
  // Callers that have no expected text recognise a failure by this beginning.
  if (!o->LoadGeom()) return "load failed";
  for (uint32_t i = 0; i < o->NbPt(); i++) s << o->Pt(i).X << ' ' << o->Pt(i).Y << ';';
  for (uint32_t p = 0; p < o->NbPart(); p++) s << 'p' << o->Part(int(p));
  std::vector<std::string> list;
  if (!o->ReadAttributes(list)) s << "no attributes";
  for (const std::string& v : list) s << '|' << v;
  // Unloading makes the next call go back to the file, which the pool and thread tests depend on.
  // Only single points would stay in memory.
  o->Unload();
  return s.str();
}

TEST_F(ShapefileTest, TwoHundredSourcesShareThePool) {
  constexpr int kFiles = 200, kRecords = 7;
  std::vector<std::unique_ptr<XShapefile>> sources;
  std::vector<std::vector<std::string>> alone(kFiles);
  for (int f = 0; f < kFiles; f++) {
    const std::string name = "n" + std::to_string(f);
    const std::string path = Write(name, NumberedShp(f, kRecords), NumberedRows(f, kRecords));
    // Each file alone first.
    XShapefile single;
    ASSERT_TRUE(single.Read(path.c_str()));
    for (size_t i = 0; i < single.Objects.size(); i++)
      alone[size_t(f)].push_back(Reading(Vec(single, i)));
    ASSERT_EQ(alone[size_t(f)].size(), size_t(kRecords));
    // Checks that the reference is a real reading and not the same failure text on both sides: for
    // file 3, the third record must begin with "3002".
    ASSERT_EQ(alone[size_t(f)][2].find(std::to_string(f * 1000 + 2)), 0u);
  }
  for (int f = 0; f < kFiles; f++) {
    // Held by pointer so that a source keeps its address while the vector grows: its objects refer
    // back to it through Map().
    sources.push_back(std::make_unique<XShapefile>());
    ASSERT_TRUE(sources.back()->Read(m_Dir.File("n" + std::to_string(f) + ".shp").c_str()));
  }
  // Interleaved over every source, twice, so streams are evicted and reopened.
  for (int round = 0; round < 2; round++)
    for (int i = 0; i < kRecords; i++)
      for (int f = 0; f < kFiles; f++)
        ASSERT_EQ(Reading(Vec(*sources[size_t(f)], size_t(i))), alone[size_t(f)][size_t(i)])
            << f << " " << i;
}

TEST_F(ShapefileTest, TwoThreadsOnOneSourceGetTheSingleThreadResults) {
  constexpr int kRecords = 300, kOthers = 140;
  const std::string path = Write("shared", NumberedShp(7, kRecords), NumberedRows(7, kRecords));
  std::vector<std::unique_ptr<XShapefile>> others;
  for (int f = 0; f < kOthers; f++) {
    const std::string p =
        Write("o" + std::to_string(f), NumberedShp(f + 10, 2), NumberedRows(f + 10, 2));
    others.push_back(std::make_unique<XShapefile>());
    ASSERT_TRUE(others.back()->Read(p.c_str()));
  }
  XShapefile source;
  ASSERT_TRUE(source.Read(path.c_str()));
  std::vector<std::string> expected;
  for (size_t i = 0; i < source.Objects.size(); i++) expected.push_back(Reading(Vec(source, i)));

  std::atomic<int> mismatches{0};
  // One thread takes the even indices and the other the odd ones, so no object of the shared
  // source is used by both. What they share is the source, its streams and the pool.
  auto work = [&](size_t first) {
    for (int round = 0; round < 3; round++) {
      for (size_t i = first; i < source.Objects.size(); i += 2) {
        if (Reading(Vec(source, i)) != expected[i]) mismatches++;
        // Loads of other sources push the shared stream out of the pool.
        XGeoVector* other = Vec(*others[(i + first * 7) % others.size()], i % 2);
        // The other sources overlap as well: i + 7 * first is even for both threads, so both pick
        // even-numbered sources. They use different records there, 0 for the first thread and 1
        // for the second.
        if (Reading(other).rfind("load failed", 0) == 0) mismatches++;
      }
    }
  };
  std::thread a(work, 0), b(work, 1);
  // expected, others and mismatches are captured by reference, so both threads must end before the
  // test reads the count or returns.
  a.join();
  b.join();
  EXPECT_EQ(mismatches.load(), 0);
}

TEST_F(ShapefileTest, LoadAndUnloadOfTheSameObjectsFromTwoThreads) {
  // One thread loads (X and Y alone, then the Z part, then everything) while the other
  // frees the same objects; the sanitizers see any array freed during its load.
  constexpr int kRecords = 200;
  std::vector<std::string> records;
  for (int i = 0; i < kRecords; i++) {
    const double x = i, y = -i;
    records.push_back(
        ShpRecord(i + 1, LineContent(15, {0, 4},
                                     {x, y, x, y + 1, x + 1, y + 1, x, y, x + 5, y + 5, x + 6,
                                      y + 5, x + 5, y + 6, x + 5, y + 5},
                                     {1, 2, 3, 1, 4, 5, 6, 4})));
  }
  const std::string path = Write("racing", ShpFile(15, records));
  XShapefile source;
  ASSERT_TRUE(source.Read(path.c_str()));
  ASSERT_EQ(source.Objects.size(), size_t(kRecords));
  std::vector<std::string> expected;
  // The reference is taken before the threads start, while nothing can unload an object during the
  // reading.
  for (size_t i = 0; i < source.Objects.size(); i++) expected.push_back(Reading(Vec(source, i)));

  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  std::thread loader([&] {
    for (int round = 0; round < 20; round++)
      for (size_t i = 0; i < source.Objects.size(); i++) {
        XGeoVector* o = Vec(source, i);
        // Rounds 0, 3, 6 and so on load X and Y first and then the rest, so an Unload can fall
        // between the two steps. The second call must cope with finding the object empty again.
        const bool ok = (round % 3 == 0) ? o->LoadGeom2D() && o->LoadGeom() : o->LoadGeom();
        // Only the result of the load is checked. The vertices are not read here, because the
        // other thread may free them at any moment.
        if (!ok) failures++;
      }
    // This ends the loop of the unloading thread: without it, the join below would wait forever.
    done = true;
  });
  std::thread unloader([&] {
    while (!done)
      for (size_t i = 0; i < source.Objects.size(); i++) Vec(source, i)->Unload();
  });
  loader.join();
  unloader.join();
  EXPECT_EQ(failures.load(), 0);
  // With both threads finished, every object must still give its first reading, which shows that
  // the mixed calls left no lasting damage in its state.
  for (size_t i = 0; i < source.Objects.size(); i++)
    EXPECT_EQ(Reading(Vec(source, i)), expected[i]) << i;
}

}  // namespace

// The side files of a folder are looked up in one listing while the folder stays as it
// was: a side file added or removed after the folder settled is seen at once, and
// threads asking together get the same answers.
TEST(ShapefileSideFile, AListingKeptForAFolderFollowsItsChanges) {
  vtest::TempDir dir;
  ASSERT_TRUE(vtest::WriteFile(dir.File("a.shp"), "x"));
  ASSERT_TRUE(vtest::WriteFile(dir.File("B.DBF"), "x"));
  // A listing is kept only for a folder left alone for a while.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  EXPECT_EQ(XShapefileSideFile(dir.File("a.cpg")), dir.File("a.cpg"));  // none: kept listing
  EXPECT_EQ(XShapefileSideFile(dir.File("b.dbf")), dir.File("B.DBF"));

  // The folder now differs from the listing made by the lookups above, and the new file must be
  // found at once, without another wait.
  ASSERT_TRUE(vtest::WriteFile(dir.File("A.CPG"), "UTF-8"));
  EXPECT_EQ(XShapefileSideFile(dir.File("a.cpg")), dir.File("A.CPG"));
  ASSERT_EQ(std::remove(dir.File("B.DBF").c_str()), 0);
  // The removed file must not be reported from the old listing, so the requested path comes back
  // as it was given.
  EXPECT_EQ(XShapefileSideFile(dir.File("b.dbf")), dir.File("b.dbf"));
  // A folder entry that is not a file is no side file.
  ASSERT_EQ(mkdir(dir.File("C.DBF").c_str(), 0700), 0);
  EXPECT_EQ(XShapefileSideFile(dir.File("c.dbf")), dir.File("c.dbf"));

  // Eight threads make 200 rounds each, for 1600 lookups of a file that exists under another case
  // and 1600 of one that is absent.
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 8; t++) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; i++) {
        if (XShapefileSideFile(dir.File("a.cpg")) != dir.File("A.CPG")) wrong++;
        if (XShapefileSideFile(dir.File("x.prj")) != dir.File("x.prj")) wrong++;
      }
    });
  }
  // The lambdas use dir and wrong by reference, so the threads must be joined before the count is
  // read and before the folder object is destroyed.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
}
