// Writing Shapefile triples: the bytes of the main file and the index, the header's
// shape type, box and Z range, the dBASE fields of a class, the class export over the
// GDAL fixtures and in-memory classes, and the faults it mends (mixed shape types,
// objects that do not load, long fields, UTF-8 texts). GDAL reads every file written.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../core/XGeoFixtures.h"
#include "ClassExportTestTools.h"
#include "FormatsTestTools.h"
#include "TestTools.h"
#include "XClassExport.h"
#include "XDBaseFile.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XShapefile.h"
#include "XShapefileConverter.h"
#include "XShapefileRecord.h"
#include "XWait.h"

namespace {

// An object of the base kind with a name.
template <class Base>
class Named : public Base {
 public:
  using Base::Base;
  std::string Name() const override { return name; }
  std::string name;
};

// A raster: a frame and an image file.
class RasterStub : public XGeoVector {
 public:
  RasterStub(const XFrame& frame, const std::string& file) : m_File(file) { Bounds = frame; }
  int TypeVector() const override { return XGeoVectorRaster; }
  std::string Filename() const override { return m_File; }

 private:
  std::string m_File;
};

// Cancels after a number of steps.
class CancelWait : public XWait {
 public:
  explicit CancelWait(int after) : m_After(after) {}
  void StepIt() override { m_Steps++; }
  bool CheckCancel() override { return m_Steps >= m_After; }

 private:
  int m_After;
  int m_Steps = 0;
};

class ShapefileExportTest : public ::testing::Test {
 protected:
  // ConvertClass into the temporary folder; the stem of the files.
  std::string Export(XGeoClass* cls, bool visibleOnly = false, bool expected = true) {
    XShapefileConverter converter;
    converter.VisibleOnly = visibleOnly;
    converter.Error = &m_Log;
    EXPECT_EQ(converter.ConvertClass(cls, m_Dir.Path()), expected) << m_Log.Text();
    return XClassExport::ClassStem(m_Dir.Path(), cls);
  }
  // GDAL reads every feature of the file without a word on standard error.
  void ExpectGdalReadsClean(const std::string& path) {
    if (!vtest::HaveOracle("ogrinfo")) return;
    const ftest::OgrSummary s = ftest::OgrSummarize(path);
    EXPECT_TRUE(s.clean) << path << ": " << s.err;
  }

  XGeoBase m_Base;
  vtest::TempDir m_Dir;
  ftest::XErrorLog m_Log;
};

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

int32_t LE32(const std::string& s, size_t at) {
  return int32_t(uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 |
                 uint32_t(uint8_t(s[at + 2])) << 16 | uint32_t(uint8_t(s[at + 3])) << 24);
}

double LEDouble(const std::string& s, size_t at) {
  double v;
  std::memcpy(&v, s.data() + at, 8);
  return v;
}

// The fields of a written table: "NAME C 80.0".
std::vector<std::string> DbfFields(const std::string& path) {
  XDBaseFile table;
  std::vector<std::string> fields;
  if (!table.Read(path.c_str())) return {"unreadable"};
  for (uint32_t i = 0; i < table.NbFields(); i++) {
    std::string name;
    uint8_t type, dec;
    uint16_t length;
    table.FieldInfo(i, name, type, length, dec);
    fields.push_back(name + " " + XDBaseFieldDescriptor::TypeLetter(type) + " " +
                     std::to_string(length) + "." + std::to_string(dec));
  }
  return fields;
}

// The GdalGeometries lines without their feature numbers.
std::vector<std::string> Shapes(const std::string& path) {
  std::vector<std::string> shapes;
  for (const std::string& line : ftest::GdalGeometries(path))
    shapes.push_back(line.substr(line.find(';')));
  return shapes;
}

TEST_F(ShapefileExportTest, TwoLinesGiveTheExpectedBytes) {
  XGeoClass* cls = m_Base.AddClass("L", "lines");
  XTestLine2D a({P2(0, 0), P2(1, 1), P2(2, 0)});
  XTestLine2D b({P2(10, 10), P2(11, 12), P2(13, 11), P2(14, 15)});
  for (XTestLine2D* o : {&a, &b}) {
    o->hasAttributes = false;
    cls->AddVector(o);
  }
  const std::string stem = Export(cls);
  const std::string shp = vtest::ReadFile(stem + ".shp");
  const std::string shx = vtest::ReadFile(stem + ".shx");
  ASSERT_EQ(shp.size(), 324u);
  ASSERT_EQ(shx.size(), 116u);
  EXPECT_EQ(ftest::GetBE32(shp, 0), 9994);
  EXPECT_EQ(ftest::GetBE32(shp, 24), 162);
  EXPECT_EQ(ftest::GetBE32(shx, 24), 58);
  EXPECT_EQ(LE32(shp, 32), 3);
  // Box of both lines; no Z, no M.
  EXPECT_EQ(LEDouble(shp, 36), 0.);
  EXPECT_EQ(LEDouble(shp, 44), 0.);
  EXPECT_EQ(LEDouble(shp, 52), 14.);
  EXPECT_EQ(LEDouble(shp, 60), 15.);
  for (size_t at : {68u, 76u, 84u, 92u}) EXPECT_EQ(LEDouble(shp, at), -1e38) << at;
  // Record headers: number, content length in words.
  EXPECT_EQ(ftest::GetBE32(shp, 100), 1);
  EXPECT_EQ(ftest::GetBE32(shp, 104), 48);
  EXPECT_EQ(ftest::GetBE32(shp, 204), 2);
  EXPECT_EQ(ftest::GetBE32(shp, 208), 56);
  // Index entries: offset and content length in words.
  EXPECT_EQ(ftest::GetBE32(shx, 100), 50);
  EXPECT_EQ(ftest::GetBE32(shx, 104), 48);
  EXPECT_EQ(ftest::GetBE32(shx, 108), 102);
  EXPECT_EQ(ftest::GetBE32(shx, 112), 56);
  // The header of the .shx is that of the .shp but for the length.
  EXPECT_EQ(shx.substr(28, 72), shp.substr(28, 72));
  EXPECT_EQ(a.unloads, 1);
  EXPECT_FALSE(a.IsLoaded());
  ExpectGdalReadsClean(stem + ".shp");
}

// The header of each kind of class: shape type, Z range, M range.
TEST_F(ShapefileExportTest, HeaderTypeAndRangesByKind) {
  XTestLine3D z1({XPt3D(0, 0, 5), XPt3D(1, 1, -2)});
  XTestLine3D z2({XPt3D(2, 2, 7.5), XPt3D(3, 3, 1)});
  XAttrPoint<> p1(1, 2), p2(3, 4);
  XCountingGeom<XGeoMPoint2D> m1({P2(0, 0), P2(1, 1), P2(2, 5)});
  struct Case {
    const char* name;
    std::vector<XGeoVector*> objects;
    int32_t type;
    double zmin, zmax;
  } cases[] = {
      {"3D lines", {&z1, &z2}, 13, -2, 7.5},
      {"2D points", {&p1, &p2}, 1, -1e38, -1e38},
      {"2D multipoints", {&m1}, 8, -1e38, -1e38},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XGeoClass* cls = m_Base.AddClass("K", c.name);
    for (XGeoVector* o : c.objects) cls->AddVector(o);
    const std::string stem = Export(cls);
    const std::string shp = vtest::ReadFile(stem + ".shp");
    ASSERT_GT(shp.size(), 100u);
    EXPECT_EQ(LE32(shp, 32), c.type);
    EXPECT_EQ(LE32(shp, 108), c.type);  // the first record's own type
    EXPECT_EQ(LEDouble(shp, 68), c.zmin);
    EXPECT_EQ(LEDouble(shp, 76), c.zmax);
    EXPECT_EQ(LEDouble(shp, 84), -1e38);
    EXPECT_EQ(LEDouble(shp, 92), -1e38);
    ExpectGdalReadsClean(stem + ".shp");
  }
}

// The streamed class export writes the bytes that XShapefile::Write gives for the
// same records held in a source.
TEST_F(ShapefileExportTest, StreamedExportEqualsWriteOfHeldRecords) {
  XGeoClass* cls = m_Base.AddClass("L", "polys");
  XTestMPoly2D a(
      {P2(0, 0), P2(0, 4), P2(4, 4), P2(4, 0), P2(0, 0), P2(1, 1), P2(2, 1), P2(1, 2), P2(1, 1)},
      {0, 5});
  XTestPoly2D b({P2(-3, -3), P2(-3, 9), P2(8, -3), P2(-3, -3)});
  cls->AddVector(&a);
  cls->AddVector(&b);
  const std::string stem = Export(cls);

  XShapefile held;
  for (XGeoVector* o : cls->Objects) {
    ASSERT_TRUE(o->LoadGeom());
    auto* record = new XShapefileRecord;
    ASSERT_TRUE(record->SetObject(o));
    held.AddObject(record);
    o->Unload();
  }
  const std::string other = m_Dir.File("held");
  ASSERT_TRUE(held.Write(other.c_str()));
  EXPECT_EQ(vtest::ReadFile(other + ".shp"), vtest::ReadFile(stem + ".shp"));
  EXPECT_EQ(vtest::ReadFile(other + ".shx"), vtest::ReadFile(stem + ".shx"));
  EXPECT_EQ(held.Header().FileLength, 50 + 4 * 2);
  // An empty source writes nothing.
  XShapefile empty;
  EXPECT_TRUE(empty.Write(m_Dir.File("none").c_str()));
  EXPECT_FALSE(Exists(m_Dir.File("none.shp")));
}

TEST_F(ShapefileExportTest, WriteOfMixedRecordsOpensNothing) {
  XShapefile held;
  auto* null = new XShapefileRecord;
  auto* point = new XShapefileRecord;
  XAttrPoint<> p(1, 2);
  point->SetObject(&p);
  auto* line = new XShapefileRecord;
  XTestLine2D l({P2(0, 0), P2(1, 1)});
  ASSERT_TRUE(l.LoadGeom());
  line->SetObject(&l);
  for (XShapefileRecord* r : {null, point, line}) held.AddObject(r);
  ftest::XErrorLog log;
  EXPECT_FALSE(held.Write(m_Dir.File("mixed").c_str(), &log));
  EXPECT_TRUE(log.Has('E', "XShapefile::Write", 10)) << log.Text();
  EXPECT_FALSE(Exists(m_Dir.File("mixed.shp")));
  EXPECT_FALSE(Exists(m_Dir.File("mixed.shx")));
}

// The .dbf of classes without a schema: the attributes of the first object, else the
// name and importance, else no field at all.
TEST_F(ShapefileExportTest, FieldsWithoutSchema) {
  Named<XTestLine2D> n1({P2(0, 0), P2(1, 1)}), n2({P2(1, 1), P2(2, 2)});
  n1.name = "Mont Blanc";
  n2.name = "Aiguille";
  n1.hasAttributes = n2.hasAttributes = false;
  XAttrPoint<> bare(3, 3);
  bare.hasAttributes = false;
  XAttrPoint<> a1(1, 1, {"a", "x", "b", "y"}), a2(2, 2, {"a", "z"});
  XAttrPoint<> a3(3, 3, {"a", "w", "b", "v", "c", "u"});

  XGeoClass* names = m_Base.AddClass("T", "names");
  names->AddVector(&n1);
  names->AddVector(&n2);
  std::string stem = Export(names);
  EXPECT_EQ(DbfFields(stem + ".dbf"), (std::vector<std::string>{"NOM C 80.0", "IMPORTANCE N 8.0"}));
  EXPECT_EQ(ftest::OgrinfoValues(stem + ".shp"),
            (std::vector<std::vector<std::string>>{{"NOM=Mont Blanc", "IMPORTANCE=10"},
                                                   {"NOM=Aiguille", "IMPORTANCE=10"}}));

  XGeoClass* none = m_Base.AddClass("T", "none");
  none->AddVector(&bare);
  stem = Export(none);
  XDBaseFile table;
  ASSERT_TRUE(table.Read((stem + ".dbf").c_str()));
  EXPECT_EQ(table.Header().HeaderLength, 33);
  EXPECT_EQ(table.Header().RecordLength, 1);
  EXPECT_EQ(table.NbRecords(), 1u);
  ExpectGdalReadsClean(stem + ".shp");

  // By position; a shorter list gives empty values.
  XGeoClass* attrs = m_Base.AddClass("T", "attrs");
  attrs->AddVector(&a1);
  attrs->AddVector(&a2);
  attrs->AddVector(&a3);
  stem = Export(attrs);
  EXPECT_EQ(DbfFields(stem + ".dbf"), (std::vector<std::string>{"a C 80.0", "b C 80.0"}));
  if (vtest::HaveOracle("ogrinfo")) {
    EXPECT_EQ(ftest::OgrinfoValues(stem + ".shp"),
              (std::vector<std::vector<std::string>>{
                  {"a=x", "b=y"}, {"a=z", "b=(null)"}, {"a=w", "b=v"}}));
  }
  ExpectGdalReadsClean(stem + ".shp");
}

// Attribute types 0 to 7 as GDAL reads their fields; lengths past one byte are held
// at 254, and a text without a length gets 254.
TEST_F(ShapefileExportTest, SchemaFieldsAsGdalReadsThem) {
  VTEST_REQUIRE_TOOL("ogrinfo");
  XGeoClass* cls = m_Base.AddClass("T", "typed");
  const char* names[] = {"b", "i16", "i32", "d", "s", "l", "nn", "nf", "long", "nolen"};
  for (uint32_t t = 0; t < 8; t++)
    cls->Schema.AddAttribut(names[t], names[t], "", t, t >= 6 ? 10 : 40, 3);
  cls->Schema.AddAttribut("long", "long", "", XGeoAttributString, 300, 0);
  cls->Schema.AddAttribut("nolen", "", "", XGeoAttributString, 0, 0);
  XAttrPoint<> p(1, 2,
                 {"b", "T", "i16", "12", "i32", "123456", "d", "2.5", "s", "texte", "l", "choix",
                  "nn", "3.125", "nf", "-1.5", "long", std::string(260, 'x')});
  cls->AddVector(&p);
  const std::string stem = Export(cls);
  EXPECT_EQ(DbfFields(stem + ".dbf")[8], "long C 254.0");
  // Without a short name, the letters of the name and the index.
  EXPECT_EQ(DbfFields(stem + ".dbf")[9], "nolen9 C 254.0");
  const ftest::OgrSummary s = ftest::OgrSummarize(stem + ".shp");
  EXPECT_TRUE(s.clean) << s.err;
  EXPECT_EQ(s.fields,
            (std::vector<std::string>{"b: String (8.0)", "i16: Integer (8.0)",
                                      "i32: Integer64 (12.0)", "d: Real (20.0)", "s: String (40.0)",
                                      "l: String (40.0)", "nn: Real (10.3)", "nf: Real (10.3)",
                                      "long: String (254.0)", "nolen9: String (254.0)"}));
  const auto values = ftest::OgrinfoValues(stem + ".shp");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0][6], "nn=3.125");
  EXPECT_EQ(values[0][7], "nf=-1.500");
  EXPECT_EQ(values[0][8], "long=" + std::string(254, 'x'));
  // The schema's absent value is a blank.
  EXPECT_EQ(values[0][9], "nolen9=(null)");
}

// The GDAL fixtures of every shape type, imported and exported again with the
// visible-only option: the same features less the null row, with their values.
TEST_F(ShapefileExportTest, FixturesRoundTripThroughGdal) {
  VTEST_REQUIRE_TOOL("ogr2ogr");
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  const std::string& fixtures = ftest::Fixtures();
  ASSERT_FALSE(fixtures.empty());
  const char* names[] = {"point", "pointz", "pointm", "mpoint", "mpointz", "line",
                         "mline", "linez",  "linem",  "poly",   "polyz"};
  for (const char* name : names) ImportShapefile(&m_Base, fixtures + "/" + name + ".shp");
  ASSERT_EQ(m_Base.NbClass(), 11u);
  const std::string out = m_Dir.File("out");
  for (XGeoLayer* layer : m_Base.Layers)
    std::filesystem::create_directories(XClassExport::LayerFolder(out, layer));
  XShapefileConverter converter;
  converter.VisibleOnly = true;
  ASSERT_TRUE(converter.ConvertBase(&m_Base, out, nullptr));
  const std::string layerFolder = XClassExport::LayerFolder(out, m_Base.Layers.front());
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string in = fixtures + "/" + name + ".shp";
    const std::string written = layerFolder + "/" + name + ".shp";
    ExpectGdalReadsClean(written);
    std::vector<std::string> expected = Shapes(in);
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(expected[1], ";NULL");
    expected.erase(expected.begin() + 1);
    // Measures are not carried: the M types come back as their 2D forms.
    EXPECT_EQ(Shapes(written), expected);
    auto values = ftest::OgrinfoValues(in);
    values.erase(values.begin() + 1);
    // The date goes out as the 8 characters the table holds.
    for (auto& feature : values) {
      std::string& day = feature[3];
      day = "day=" + day.substr(4, 4) + day.substr(9, 2) + day.substr(12, 2);
    }
    EXPECT_EQ(ftest::OgrinfoValues(written), values);
  }
}

// Hidden layers never go out; hidden classes and objects only stay home with the
// option. A cancel after the first class leaves one triple.
TEST_F(ShapefileExportTest, VisibilityAndCancel) {
  ftest::VisibilityBase data;
  for (bool visibleOnly : {false, true}) {
    SCOPED_TRACE(visibleOnly);
    vtest::TempDir dir;
    std::filesystem::create_directories(dir.Path() + "/A");
    XShapefileConverter converter;
    converter.VisibleOnly = visibleOnly;
    EXPECT_TRUE(converter.ConvertBase(&data.base, dir.Path(), nullptr));
    EXPECT_EQ(Exists(dir.Path() + "/A/b.shp"), !visibleOnly);
    EXPECT_FALSE(Exists(dir.Path() + "/Cache"));
    XDBaseFile table;
    ASSERT_TRUE(table.Read((dir.Path() + "/A/a_b.dbf").c_str()));
    EXPECT_EQ(table.NbRecords(), visibleOnly ? 1u : 2u);
  }
  vtest::TempDir dir;
  std::filesystem::create_directories(dir.Path() + "/A");
  CancelWait wait(1);
  XShapefileConverter converter;
  EXPECT_FALSE(converter.ConvertBase(&data.base, dir.Path(), &wait));
  EXPECT_TRUE(Exists(dir.Path() + "/A/a_b.shp"));
  EXPECT_FALSE(Exists(dir.Path() + "/A/b.shp"));
  EXPECT_FALSE(Exists(dir.Path() + "/A/b.dbf"));
}

TEST_F(ShapefileExportTest, RasterClassWritesFramesWithLocation) {
  RasterStub r1(XFrame(0, 0, 100, 50), "/data/ortho/a.tif");
  RasterStub r2(XFrame(100, 0, 200, 50), "/data/ortho/b.tif");
  XGeoClass* cls = m_Base.AddClass("I", "Images");
  cls->AddVector(&r1);
  cls->AddVector(&r2);
  const std::string stem = Export(cls);
  EXPECT_EQ(DbfFields(stem + ".dbf"), std::vector<std::string>{"LOCATION C 255.0"});
  ExpectGdalReadsClean(stem + ".shp");
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  EXPECT_EQ(
      Shapes(stem + ".shp"),
      (std::vector<std::string>{";POLYGON;0;0.0 50.0 0.0|100.0 50.0 0.0|100.0 0.0 0.0|0.0 0.0 "
                                "0.0|0.0 50.0 0.0",
                                ";POLYGON;0;100.0 50.0 0.0|200.0 50.0 0.0|200.0 0.0 0.0|100.0 "
                                "0.0 0.0|100.0 50.0 0.0"}));
  EXPECT_EQ(ftest::OgrinfoValues(stem + ".shp"),
            (std::vector<std::vector<std::string>>{{"LOCATION=/data/ortho/a.tif"},
                                                   {"LOCATION=/data/ortho/b.tif"}}));
}

// The faults the class export mends.
TEST_F(ShapefileExportTest, MixedKindsWriteNothingAndTheNextClassGoesOut) {
  XAttrPoint<> p(1, 1, {"n", "p"});
  XTestLine2D l({P2(0, 0), P2(1, 1)});
  XAttrPoint<> q(2, 2, {"n", "q"});
  XGeoClass* mixed = m_Base.AddClass("M", "a/b");
  mixed->AddVector(&p);
  mixed->AddVector(&l);
  XGeoClass* next = m_Base.AddClass("M", "next");
  next->AddVector(&q);
  m_Base.SortClass();
  std::filesystem::create_directories(m_Dir.Path() + "/M");
  XShapefileConverter converter;
  converter.Error = &m_Log;
  std::vector<std::string> failed;
  EXPECT_TRUE(converter.ConvertBase(&m_Base, m_Dir.Path(), nullptr, &failed));
  EXPECT_TRUE(m_Log.Has('E', "XShapefileConverter::ConvertClass (a/b)", 10)) << m_Log.Text();
  EXPECT_EQ(failed, std::vector<std::string>{m_Dir.Path() + "/M/a_b"});
  for (const char* ext : {".shp", ".shx", ".dbf"})
    EXPECT_FALSE(Exists(m_Dir.Path() + "/M/a_b" + ext));
  EXPECT_TRUE(Exists(m_Dir.Path() + "/M/next.shp"));
  ExpectGdalReadsClean(m_Dir.Path() + "/M/next.shp");
}

TEST_F(ShapefileExportTest, AnObjectThatDoesNotLoadKeepsItsRowAsANullShape) {
  XTestLine2D a({P2(0, 0), P2(1, 1)}), b({P2(5, 5), P2(6, 6)}), c({P2(2, 0), P2(3, 1)});
  a.attributes = {"n", "un"};
  b.attributes = {"n", "deux"};
  c.attributes = {"n", "trois"};
  b.failLoad = true;
  XGeoClass* cls = m_Base.AddClass("F", "f");
  for (XTestLine2D* o : {&a, &b, &c}) cls->AddVector(o);
  const std::string stem = Export(cls);
  EXPECT_EQ(c.unloads, 1);
  ExpectGdalReadsClean(stem + ".shp");
  VTEST_REQUIRE_TOOL("ogrinfo");
  EXPECT_EQ(ftest::OgrinfoValues(stem + ".shp"),
            (std::vector<std::vector<std::string>>{{"n=un"}, {"n=deux"}, {"n=trois"}}));
  // The header box leaves the null shape out.
  EXPECT_EQ(ftest::OgrSummarize(stem + ".shp").extent,
            "(0.000000, 0.000000) - (3.000000, 1.000000)");
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  EXPECT_EQ(Shapes(stem + ".shp"),
            (std::vector<std::string>{";LINESTRING;0;0.0 0.0 0.0|1.0 1.0 0.0", ";NULL",
                                      ";LINESTRING;0;2.0 0.0 0.0|3.0 1.0 0.0"}));
}

// Texts of a UTF-8 source go out in Latin-1, '?' for the characters it lacks.
TEST_F(ShapefileExportTest, Utf8TextsBecomeLatin1) {
  XGeoMap utf8;
  utf8.Utf8 = true;
  XGeoMap plain;
  XTestLine2D a({P2(0, 0), P2(1, 1)}), b({P2(1, 1), P2(2, 2)}), c({P2(2, 2), P2(3, 3)});
  a.attributes = {"nom", "Caf\xC3\xA9"};
  b.attributes = {"nom", "\xC5\x92uvre"};
  c.attributes = {"nom", "d\xE9j\xE0"};  // already Latin-1 in a source without the flag
  a.map = b.map = &utf8;
  c.map = &plain;
  XGeoClass* cls = m_Base.AddClass("U", "u");
  for (XTestLine2D* o : {&a, &b, &c}) cls->AddVector(o);
  const std::string stem = Export(cls);
  const std::string dbf = vtest::ReadFile(stem + ".dbf");
  EXPECT_NE(dbf.find(" Caf\xE9 "), std::string::npos);
  EXPECT_NE(dbf.find(" ?uvre "), std::string::npos);
  EXPECT_NE(dbf.find(" d\xE9j\xE0 "), std::string::npos);
  VTEST_REQUIRE_TOOL("ogrinfo");
  const auto run = vtest::RunProgram(
      {"ogrinfo", "--config", "SHAPE_ENCODING", "ISO-8859-1", "-al", "-q", stem + ".shp"});
  EXPECT_TRUE(run.err.empty()) << run.err;
  EXPECT_NE(run.out.find("nom (String) = Caf\xC3\xA9\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("nom (String) = ?uvre\n"), std::string::npos);
  EXPECT_NE(run.out.find("nom (String) = d\xC3\xA9j\xC3\xA0\n"), std::string::npos);
}

}  // namespace
