// Writing MIF/MID pairs: the header and the number formats by data projection, the
// columns of each attribute type and of classes without a schema, every kind of
// object with its style clauses, .mid values that hold tabs and quotes, UTF-8 texts,
// objects that do not load, and the writer calls with replacement geometry. GDAL and
// our own reader read every pair back.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../core/XGeoFixtures.h"
#include "ClassExportTestTools.h"
#include "FormatsTestTools.h"
#include "TestTools.h"
#include "XClassExport.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XGeoPref.h"
#include "XGeoRepres.h"
#include "XMifMid.h"
#include "XMifMidWriter.h"

namespace {

// Gives each test a base, a temporary folder and a data projection. Members are destroyed in
// reverse order, so the folder goes first and the projection object outlives the base.
class MifMidWriterTest : public ::testing::Test {
 protected:
  // ConvertClass into the temporary folder; the .mif path.
  std::string Export(XGeoClass* cls, bool visibleOnly = false) {
    XMifMidConverter converter;
    converter.VisibleOnly = visibleOnly;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. The path is returned even after a failure.
    EXPECT_TRUE(converter.ConvertClass(cls, m_Dir.Path()));
    return XClassExport::ClassStem(m_Dir.Path(), cls) + ".mif";
  }
  // GDAL reads every feature of the pair without a word on standard error.
  void ExpectGdalReadsClean(const std::string& mif) {
    // Without the tool the check does nothing and the test goes on, so the comparisons with fixed
    // texts still run.
    if (!vtest::HaveOracle("ogrinfo")) return;
    const ftest::OgrSummary s = ftest::OgrSummarize(mif);
    EXPECT_TRUE(s.clean) << mif << ": " << s.err;
  }

  // Code 6 writes coordinates with two decimals, which the expected texts below rely on.
  ftest::DataProjection m_Projection{6};
  XGeoBase m_Base;
  vtest::TempDir m_Dir;
};

// Swaps the last four characters, so the path must end in a three-letter extension: "a/typed.mif"
// becomes "a/typed.mid".
std::string Mid(const std::string& mif) {
  return vtest::ReadFile(mif.substr(0, mif.size() - 4) + ".mid");
}

// The "Style = " lines of ogrinfo, one per feature.
std::vector<std::string> OgrStyles(const std::string& path) {
  const auto run = vtest::RunProgram({"ogrinfo", "-al", "-q", path});
  std::vector<std::string> styles;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("  Style = ", 0) == 0) styles.push_back(line.substr(10));
  return styles;
}

// The geometry lines of ogrinfo ("  POINT (...)", "  LINESTRING (...)", ...).
std::vector<std::string> OgrGeometries(const std::string& path) {
  const auto run = vtest::RunProgram({"ogrinfo", "-al", "-q", path});
  std::vector<std::string> shapes;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) {
    // Starts each feature with "-" and lets a geometry line replace it. A feature without geometry
    // keeps the dash, so the positions in the list stay those of the features.
    if (line.rfind("OGRFeature", 0) == 0) shapes.emplace_back("-");
    for (const char* kind : {"  POINT", "  LINESTRING", "  MULTILINESTRING", "  POLYGON",
                             "  MULTIPOLYGON", "  MULTIPOINT"})
      if (line.rfind(kind, 0) == 0 && !shapes.empty()) shapes.back() = line.substr(2);
  }
  return shapes;
}

// The same line is written under two projection codes. 1.2345678 comes out as 1.23 with code 6 and
// as 1.234568 with code 0; 100000.126 as 100000.13 and 100000.126000.
TEST_F(MifMidWriterTest, HeaderAndDecimalsByDataProjection) {
  struct Case {
    int code;
    const char* body;
  } cases[] = {
      {6, "PLINE\n2\n1.23 -2.50\n100000.13 7.00\n"},
      {0, "PLINE\n2\n1.234568 -2.500000\n100000.126000 7.000000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Set for this case only, and before the export, since both the CoordSys line and the number
    // of decimals follow from it.
    ftest::DataProjection projection(c.code);
    XGeoBase base;
    XGeoClass* cls = base.AddClass("L", "lines");
    XTestLine2D line({P2(1.2345678, -2.5), P2(100000.126, 7)});
    line.attributes = {"nom", "un"};
    cls->AddVector(&line);
    vtest::TempDir dir;
    XMifMidConverter converter;
    ASSERT_TRUE(converter.ConvertClass(cls, dir.Path()));
    const std::string mif = vtest::ReadFile(dir.File("lines.mif"));
    const std::string expected = "VERSION 300\nCharset \"WindowsLatin1\"\n" +
                                 XGeoPref::MifCoordSys(c.code) +
                                 "\nCOLUMNS 1\nnom char (40)\nDATA\n" + c.body;
    // Only the beginning is compared; the style clause that follows the vertices is left to
    // another test.
    EXPECT_EQ(mif.substr(0, expected.size()), expected);
    EXPECT_EQ(vtest::ReadFile(dir.File("lines.mid")), "un\n");
    EXPECT_FALSE(line.IsLoaded());
    // The writer loads the geometry for the export and releases it again, exactly once.
    EXPECT_EQ(line.unloads, 1);
    ExpectGdalReadsClean(dir.File("lines.mif"));
  }
}

// Column lines: a schema by attribute type, the first object's attributes, its name,
// or none.
TEST_F(MifMidWriterTest, ColumnsOfEachKindOfClass) {
  XGeoClass* typed = m_Base.AddClass("C", "typed");
  // The numbers are the schema's type codes. Two rows do not keep their length: type 5 with 12
  // becomes char (40), and the string of 300 is cut to char (254). Type 0 becomes char (20).
  const struct {
    const char* name;
    uint32_t type;
    uint16_t length;
    uint8_t decimals;
  } attributes[] = {{"b", 0, 1, 0},  {"i16", 1, 6, 0}, {"i32", 2, 11, 0},
                    {"d", 3, 20, 0}, {"n", 6, 10, 2},  {"s", 4, 40, 0},
                    {"l", 5, 12, 0}, {"f", 7, 8, 3},   {"long", 4, 300, 0}};
  for (const auto& a : attributes)
    typed->Schema.AddAttribut(a.name, a.name, "", a.type, a.length, a.decimals);
  // Gives values for six of the nine columns; l, f and long are missing on purpose.
  XAttrPoint<> p(
      1, 2,
      {"b", "1", "i16", "-12", "i32", "123456", "d", "3.14159265", "n", "2.25", "s", "texte"});
  typed->AddVector(&p);
  const std::string mif = Export(typed);
  EXPECT_NE(
      vtest::ReadFile(mif).find("COLUMNS 9\nb char (20)\ni16 smallint\ni32 integer\nd float\n"
                                "n decimal (10,2)\ns char (40)\nl char (40)\nf decimal (8,3)\n"
                                "long char (254)\nDATA\n"),
      std::string::npos)
      << vtest::ReadFile(mif);
  // Absent values are blanks, one per column.
  EXPECT_EQ(Mid(mif), "1\t-12\t123456\t3.14159265\t2.25\ttexte\t \t \t \n");
  if (vtest::HaveOracle("ogrinfo")) {
    const ftest::OgrSummary s = ftest::OgrSummarize(mif);
    EXPECT_TRUE(s.clean) << s.err;
    EXPECT_EQ(s.fields, (std::vector<std::string>{
                            "b: String (20.0)", "i16: Integer (0.0)", "i32: Integer (0.0)",
                            "d: Real (0.0)", "n: Real (10.2)", "s: String (40.0)",
                            "l: String (40.0)", "f: Real (8.3)", "long: String (254.0)"}));
    // A double keeps all its digits.
    EXPECT_EQ(ftest::OgrinfoValues(mif).at(0).at(3), "d=3.14159265");
  }
  // Our reader gives the schema types back, the double a double.
  XGeoBase back;
  XGeoClass* read = ImportMifMid(&back, mif);
  ASSERT_NE(read, nullptr);
  // Three types do not come back as they went out, since the file has no column type of their own:
  // 0 and 5 return as strings (4), and 7 returns as decimal (6).
  const uint32_t types[] = {4, 1, 2, 3, 6, 4, 4, 6, 4};
  ASSERT_EQ(read->Schema.Attributes.size(), 9u);
  for (uint32_t i = 0; i < 9; i++) EXPECT_EQ(read->Schema.AttributType(i), types[i]) << i;

  // Without a schema: the names of the first object's attributes, by position.
  XGeoClass* attrs = m_Base.AddClass("C", "attrs");
  // The first object fixes the two columns. The second has no "b", which gives an empty value
  // behind the tab, "z\t", where a class with a schema writes a blank.
  XAttrPoint<> a1(1, 1, {"a", "x", "b", "y"}), a2(2, 2, {"a", "z"});
  attrs->AddVector(&a1);
  attrs->AddVector(&a2);
  const std::string amif = Export(attrs);
  EXPECT_NE(vtest::ReadFile(amif).find("COLUMNS 2\na char (40)\nb char (40)\nDATA\n"),
            std::string::npos);
  EXPECT_EQ(Mid(amif), "x\ty\nz\t\n");
  ExpectGdalReadsClean(amif);

  // The name and importance of objects without attributes.
  XGeoClass* names = m_Base.AddClass("C", "names");
  XTestLine2D named({P2(0, 0), P2(1, 1)});
  named.hasAttributes = false;
  // Overrides the name alone, so that the writer finds something to put into NOM when the object
  // has no attributes.
  struct NamedLine : XTestLine2D {
    using XTestLine2D::XTestLine2D;
    std::string Name() const override { return "Rue Haute"; }
  } street({P2(0, 0), P2(1, 1)});
  street.hasAttributes = false;
  names->AddVector(&street);
  const std::string nmif = Export(names);
  EXPECT_NE(vtest::ReadFile(nmif).find("COLUMNS 2\nNOM char (40)\nIMPORTANCE smallint\nDATA\n"),
            std::string::npos);
  // The 10 is the importance of the test line, written as the second column.
  EXPECT_EQ(Mid(nmif), "Rue Haute\t10\n");
  ExpectGdalReadsClean(nmif);

  // Neither: no column and no .mid line.
  XGeoClass* bare = m_Base.AddClass("C", "bare");
  named.hasAttributes = false;
  bare->AddVector(&named);
  const std::string bmif = Export(bare);
  // PLINE directly after DATA shows that the object is written although there is no column.
  EXPECT_NE(vtest::ReadFile(bmif).find("COLUMNS 0\nDATA\nPLINE\n"), std::string::npos);
  EXPECT_EQ(Mid(bmif), "");
  ExpectGdalReadsClean(bmif);
}

// A class without objects: the header, no column, DATA, and an empty .mid, which both
// GDAL and our reader open as a pair without objects.
TEST_F(MifMidWriterTest, EmptyClassGivesAReadablePairWithoutObjects) {
  // No first object exists to take columns from, and there is no schema either, so the column
  // count must come out as 0.
  XGeoClass* empty = m_Base.AddClass("E", "vide");
  const std::string mif = Export(empty);
  // Compares the whole file and not just its beginning, so nothing may follow DATA.
  EXPECT_EQ(vtest::ReadFile(mif), "VERSION 300\nCharset \"WindowsLatin1\"\n" +
                                      XGeoPref::MifCoordSys(6) + "\nCOLUMNS 0\nDATA\n");
  EXPECT_EQ(Mid(mif), "");
  XGeoBase back;
  ASSERT_NE(ImportMifMid(&back, mif), nullptr);
  if (vtest::HaveOracle("ogrinfo")) {
    const ftest::OgrSummary s = ftest::OgrSummarize(mif);
    EXPECT_TRUE(s.clean) << s.err;
    EXPECT_EQ(s.count, 0);
  }
}

// Every kind of object with its clauses, as written and as GDAL reads it.
TEST_F(MifMidWriterTest, ObjectsAndStyles) {
  XGeoClass* cls = m_Base.AddClass("O", "objets");
  // Colours are written as decimal numbers: 0xFF0000 becomes 16711680 and 0x00FF00 becomes 65280.
  // The size 2 serves as pen width and as symbol size.
  cls->ClassRepres.color = 0xFF0000;
  cls->ClassRepres.fill_color = 0x00FF00;
  cls->ClassRepres.size = 2;
  cls->ClassRepres.symbol = 2;
  XAttrPoint<> point(5, 6, {"n", "point"});
  XTestLine2D line({P2(0, 0), P2(10, 0), P2(10, 5)});
  line.attributes = {"n", "ligne"};
  // Part starts 0 and 2 over five vertices give sections of 2 and 3, the counts written after
  // PLINE MULTIPLE 2.
  XTestMLine2D two({P2(0, 0), P2(1, 1), P2(5, 5), P2(6, 5), P2(7, 7)}, {0, 2});
  two.attributes = {"n", "deux"};
  // The second ring starts at vertex 5 and lies inside the first. The file just lists two rings of
  // 5 and 4 vertices; GDAL makes the inner one a hole.
  XTestMPoly2D region({P2(0, 0), P2(0, 10), P2(10, 10), P2(10, 0), P2(0, 0), P2(2, 2), P2(4, 2),
                       P2(4, 4), P2(2, 2)},
                      {0, 5});
  region.attributes = {"n", "region"};
  XTestPoly2D unfilled({P2(20, 20), P2(20, 30), P2(30, 30), P2(20, 20)});
  unfilled.attributes = {"n", "vide"};
  // A copy of the class's style in which only the colours change, so the pen keeps its width of 2.
  // A colour of -1 must come out as pattern 1, for the pen and for the brush, with 16777215 as the
  // number.
  auto* own = new XGeoRepres(cls->ClassRepres);
  own->fill_color = -1;
  own->color = -1;
  own->owned = true;
  unfilled.SetRepres(own);
  XCountingGeom<XGeoMPoint2D> scattered({P2(1, 1), P2(2, 3)});
  scattered.attributes = {"n", "nuage"};
  for (XGeoVector* o :
       std::vector<XGeoVector*>{&point, &line, &two, &region, &unfilled, &scattered}) {
    cls->AddVector(o);
    o->OwnerClass = cls;  // the class's style for those without their own
  }
  const std::string mif = Export(cls);
  const std::string text = vtest::ReadFile(mif);
  // Objects follow in the order in which they were added, each with its clauses behind its
  // vertices: a symbol for points, a pen for lines, a pen and a brush for regions.
  const char* const expected =
      "DATA\n"
      "POINT 5.00 6.00\n    SYMBOL (2, 16711680, 2)\n"
      "PLINE\n3\n0.00 0.00\n10.00 0.00\n10.00 5.00\n    PEN (2, 2, 16711680)\n"
      "PLINE MULTIPLE 2\n2\n0.00 0.00\n1.00 1.00\n3\n5.00 5.00\n6.00 5.00\n7.00 7.00\n"
      "    PEN (2, 2, 16711680)\n"
      "REGION 2\n5\n0.00 0.00\n0.00 10.00\n10.00 10.00\n10.00 0.00\n0.00 0.00\n"
      "4\n2.00 2.00\n4.00 2.00\n4.00 4.00\n2.00 2.00\n"
      "    PEN (2, 2, 16711680)\n    BRUSH (2, 65280, 65280)\n"
      "REGION 1\n4\n20.00 20.00\n20.00 30.00\n30.00 30.00\n20.00 20.00\n"
      "    PEN (2, 1, 16777215)\n    BRUSH (1, 16777215, 16777215)\n"
      "MULTIPOINT 2\n1.00 1.00\n2.00 3.00\n    SYMBOL (2, 16711680, 2)\n";
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  EXPECT_EQ(Mid(mif), "point\nligne\ndeux\nregion\nvide\nnuage\n");
  ExpectGdalReadsClean(mif);
  VTEST_REQUIRE_TOOL("ogrinfo");
  EXPECT_EQ(
      OgrGeometries(mif),
      (std::vector<std::string>{
          "POINT (5 6)", "LINESTRING (0 0,10 0,10 5)", "MULTILINESTRING ((0 0,1 1),(5 5,6 5,7 7))",
          "POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 2))",
          "POLYGON ((20 20,20 30,30 30,20 20))", "MULTIPOINT ((1 1),(2 3))"}));
  const std::vector<std::string> styles = OgrStyles(mif);
  ASSERT_EQ(styles.size(), 6u);
  // Index 1 is the single line: width 2 and the class's red. Index 3 is the region with the
  // class's green fill.
  EXPECT_EQ(styles[1].rfind("PEN(w:2px,c:#ff0000", 0), 0u) << styles[1];
  EXPECT_NE(styles[3].find("BRUSH(fc:#00ff00"), std::string::npos) << styles[3];
  // In OGR's style strings ogr-brush-1 and ogr-pen-1 stand for no fill and no line, which is what
  // the colours of -1 ask for.
  EXPECT_NE(styles[4].find("ogr-brush-1"), std::string::npos) << styles[4];
  EXPECT_NE(styles[4].find("ogr-pen-1"), std::string::npos) << styles[4];
}

// A value holding the tab and double quotes, and one holding line breaks, keep their
// line and their column.
TEST_F(MifMidWriterTest, QuotedValuesComeBackWhole) {
  XGeoClass* cls = m_Base.AddClass("Q", "quotes");
  XAttrPoint<> a(1, 1, {"v", "a\tb \"c\"", "w", "fin"}), b(2, 2, {"v", "deux\r\nlignes", "w", "x"});
  cls->AddVector(&a);
  cls->AddVector(&b);
  const std::string mif = Export(cls);
  // The first value is put in quotes because it holds the tab, and its own quotes are doubled. In
  // the second, CR and LF each become a blank, hence two blanks between the words, and no quotes
  // are needed.
  EXPECT_EQ(Mid(mif), "\"a\tb \"\"c\"\"\"\tfin\ndeux  lignes\tx\n");
  XMifMid source;
  // The header has no delimiter clause, so our reader splits at tabs, as the writer does.
  ASSERT_TRUE(source.Read(mif.c_str()));
  std::vector<std::string> row;
  ASSERT_TRUE(source.ReadRow(0, row));
  EXPECT_EQ(row, (std::vector<std::string>{"v", "a\tb \"c\"", "w", "fin"}));
  ASSERT_TRUE(source.ReadRow(1, row));
  EXPECT_EQ(row, (std::vector<std::string>{"v", "deux  lignes", "w", "x"}));
  VTEST_REQUIRE_TOOL("ogrinfo");
  ExpectGdalReadsClean(mif);
  EXPECT_EQ(ftest::OgrinfoValues(mif), (std::vector<std::vector<std::string>>{
                                           {"v=a\tb \"c\"", "w=fin"}, {"v=deux  lignes", "w=x"}}));
}

// Texts of a UTF-8 source go out in Latin-1; an object that does not load is NONE
// and keeps its .mid line.
TEST_F(MifMidWriterTest, Latin1TextsAndObjectsThatDoNotLoad) {
  // The map tells the writer that the texts of its objects are UTF-8. Objects a and b refer to it;
  // c has no such map and only plain ASCII text.
  XGeoMap utf8;
  utf8.Utf8 = true;
  XGeoClass* cls = m_Base.AddClass("U", "u");
  XTestLine2D a({P2(0, 0), P2(1, 1)}), b({P2(5, 5), P2(6, 6)}), c({P2(2, 2), P2(3, 3)});
  a.attributes = {"nom", "Caf\xC3\xA9"};
  // This first letter has no place in Latin-1, so a single "?" stands for its two bytes. The
  // letter at the end of the first text does have one: C3 A9 becomes E9.
  b.attributes = {"nom", "\xC5\x92uvre"};
  c.attributes = {"nom", "trois"};
  a.map = b.map = &utf8;
  // Set on the middle object, so that the one behind it shows whether lines and objects still pair
  // up.
  b.failLoad = true;
  for (XTestLine2D* o : {&a, &b, &c}) cls->AddVector(o);
  const std::string mif = Export(cls);
  EXPECT_EQ(Mid(mif), "Caf\xE9\n?uvre\ntrois\n");
  // The closing bracket ends the style clause of the first line. NONE follows it directly and has
  // no clause of its own.
  EXPECT_NE(vtest::ReadFile(mif).find(")\nNONE\nPLINE\n"), std::string::npos)
      << vtest::ReadFile(mif);
  // Nothing was loaded, so there is nothing to release.
  EXPECT_EQ(b.unloads, 0);
  ExpectGdalReadsClean(mif);
  VTEST_REQUIRE_TOOL("ogrinfo");
  EXPECT_EQ(ftest::OgrinfoValues(mif), (std::vector<std::vector<std::string>>{
                                           {"nom=Caf\xC3\xA9"}, {"nom=?uvre"}, {"nom=trois"}}));
  // The dash is the feature with a row but no geometry. It keeps its place, so "trois" stays with
  // the line from 2 2 to 3 3.
  EXPECT_EQ(OgrGeometries(mif),
            (std::vector<std::string>{"LINESTRING (0 0,1 1)", "-", "LINESTRING (2 2,3 3)"}));
}

TEST_F(MifMidWriterTest, VisibilityThroughTheExportLoop) {
  // Exports the same base twice, with and without the hidden content, each time into a new folder
  // so that files of the first run cannot satisfy the second.
  ftest::VisibilityBase data;
  for (bool visibleOnly : {false, true}) {
    SCOPED_TRACE(visibleOnly);
    vtest::TempDir dir;
    // The folder of the layer is made here because the export writes into it.
    std::filesystem::create_directories(dir.Path() + "/A");
    XMifMidConverter converter;
    converter.VisibleOnly = visibleOnly;
    EXPECT_TRUE(converter.ConvertBase(&data.base, dir.Path(), nullptr));
    // Visibility works on two levels: class b is left out as a whole, while a_b is written without
    // its object "deux". The layer Cache gives no folder in either run.
    EXPECT_EQ(std::filesystem::exists(dir.Path() + "/A/b.mif"), !visibleOnly);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Cache"));
    EXPECT_EQ(vtest::ReadFile(dir.Path() + "/A/a_b.mid"), visibleOnly ? "un\n" : "un\ndeux\n");
  }
  // A folder that cannot be written: the class is listed, the export goes on.
  vtest::TempDir dir;
  std::vector<std::string> failed;
  XMifMidConverter converter;
  // The result stays true when classes fail; the list is where the caller learns of them. This
  // folder has no subfolder A, so both classes end up in it.
  EXPECT_TRUE(converter.ConvertBase(&data.base, dir.Path(), nullptr, &failed));
  EXPECT_EQ(failed.size(), 2u);
}

// Open replaces the extension of the given path, so "x.txt" leads to x.mif and x.mid. The caller
// writes the rest, starting with the COLUMNS line.
TEST_F(MifMidWriterTest, OpenWritesTheFirstLinesOfBothFiles) {
  std::ofstream mif, mid;
  ASSERT_TRUE(XMifMidWriter::Open(m_Dir.File("x.txt").c_str(), mif, mid));
  // Open leaves the stream set to the decimals of the projection: 1.0 / 3 is written as 0.33 and
  // 2.0 as 2.00.
  mif << "COLUMNS 1\nk char (10)\nDATA\nPOINT " << 1.0 / 3 << " " << 2.0 << "\n";
  mid << "k\n";
  // Both streams are closed before the files are read, as buffered text would otherwise be missing
  // from them.
  mif.close();
  mid.close();
  EXPECT_EQ(vtest::ReadFile(m_Dir.File("x.mif")),
            "VERSION 300\nCharset \"WindowsLatin1\"\n" + XGeoPref::MifCoordSys(6) +
                "\nCOLUMNS 1\nk char (10)\nDATA\nPOINT 0.33 2.00\n");
  EXPECT_EQ(vtest::ReadFile(m_Dir.File("x.mid")), "k\n");
  ExpectGdalReadsClean(m_Dir.File("x.mif"));
  std::ofstream mif2, mid2;
  EXPECT_FALSE(XMifMidWriter::Open(m_Dir.File("absent/y.mif").c_str(), mif2, mid2));
  // A failed Open must not create the missing folder on the way.
  EXPECT_FALSE(std::filesystem::exists(m_Dir.File("absent")));
}

// A class written with replacement vertices: the file holds them, and the objects are
// never loaded.
TEST_F(MifMidWriterTest, WriteObjectWithReplacementGeometry) {
  XGeoClass* cls = m_Base.AddClass("R", "r");
  cls->Schema.AddAttribut("k", "k", "", XGeoAttributString, 10, 0);
  XTestLine2D line({P2(0, 0), P2(1, 1)});
  line.attributes = {"k", "ligne"};
  XTestLine2D other({P2(0, 0), P2(1, 1)});
  other.attributes = {"k", "point"};
  cls->AddVector(&line);
  cls->AddVector(&other);
  XMifMidWriter writer;
  // Opens the pair and writes the header but no object: the .mid below holds just the two lines of
  // the WriteObject calls.
  ASSERT_TRUE(writer.WriteClass(cls, m_Dir.Path().c_str()));
  const std::vector<XPt2D> vertices = {XPt2D(5, 5), XPt2D(6, 6), XPt2D(7, 5), XPt2D(8, 8)};
  // Starts of the parts within the replacement vertices: vertices 0 and 1 form the first section,
  // 2 and 3 the second, whatever parts the object itself has.
  const std::vector<int> parts = {0, 2};
  EXPECT_TRUE(writer.WriteObject(&line, &vertices, &parts));
  // The kind written follows the vertices given and not the object: a line with a single
  // replacement vertex goes out as a POINT.
  const std::vector<XPt2D> one = {XPt2D(3, 4)};
  EXPECT_TRUE(writer.WriteObject(&other, &one));
  // Close comes before the files are read back, and its result is checked like those of the
  // writes.
  EXPECT_TRUE(writer.Close());
  EXPECT_EQ(line.loads, 0);
  EXPECT_EQ(other.loads, 0);
  EXPECT_FALSE(line.IsLoaded());
  const std::string mif = m_Dir.File("r.mif");
  // The attributes still come from the objects themselves; only their vertices were replaced.
  EXPECT_EQ(Mid(mif), "ligne\npoint\n");
  ExpectGdalReadsClean(mif);
  VTEST_REQUIRE_TOOL("ogrinfo");
  EXPECT_EQ(OgrGeometries(mif),
            (std::vector<std::string>{"MULTILINESTRING ((5 5,6 6),(7 5,8 8))", "POINT (3 4)"}));
}

}  // namespace
