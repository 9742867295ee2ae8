/*
 * Writes small CSV files to a temporary directory, reads them with XCsvFile and compares the
 * resulting points, titles and attributes with known values. FindColumns takes the titles and the
 * separator from a file, Read then turns the usable lines into point objects, and the points fetch
 * their attributes from the file later, pairing them with the titles. A reader therefore needs
 * FindColumns as well as Read before its points show attributes. Two tests check the numbers
 * against cs2cs and ogrinfo, and the last one reads attributes from two threads at once.
 */
#include "XCsvFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "FormatsTestTools.h"
#include "TestTools.h"
#include "XGeoPref.h"
#include "XPath.h"

namespace {

// The data are in Lambert 93, as in the program after start-up.
class CsvFileTest : public ::testing::Test {
 protected:
  // Returns the full path to hand to the reader. It uses EXPECT because a gtest ASSERT can't be
  // used in a function that returns a value. Two calls in one test with the default name share one
  // path, so the later text is what a reader finds there.
  std::string Write(const std::string& text, const std::string& name = "points.csv") {
    const std::string path = m_Dir.File(name);
    EXPECT_TRUE(vtest::WriteFile(path, text));
    return path;
  }

  // gtest builds a new fixture for each test, so no test sees files written by another.
  vtest::TempDir m_Dir;
  ftest::DataProjection m_Projection;
};

// The reading options of the import dialog.
struct Options {
  // Zero-based number of the first line read as data; 1 passes over a title line.
  uint32_t first = 0;
  // Zero-based columns. With x = 2 and y = 0 the line "2;nom;1" gives the point (1, 2).
  uint32_t x = 0, y = 1;
  // When false, the numbers are kept as data coordinates; when true, they are angles in the given
  // unit and are converted to the data projection.
  bool geographic = false;
  char separator = ';';
  int unit = XCsvDegrees;
  // Counts for 3D reads; a line too short to have this column still gives a point, with Z = 0.
  uint32_t z = 2;
  bool is3D = false;
};

// Keeps the order of the nine positional arguments in one place; several are plain integers, so a
// swapped pair would still compile.
bool ReadWith(XCsvFile& csv, const std::string& path, const Options& o) {
  return csv.Read(path.c_str(), o.first, o.x, o.y, o.geographic, o.separator, o.unit, o.z, o.is3D);
}

// Neither the index nor the cast is checked: i must be below Objects.size() and the object must be
// an XGeoVector.
XGeoVector* Vec(const XGeoMap& m, size_t i) { return static_cast<XGeoVector*>(m.Objects[i]); }

// Expected values come from the program's own conversion, so a test using them checks the units
// and the choice of columns, not the projection itself. DecimalDegreesEqualProj checks that
// against cs2cs.
XPt2D Lambert93(double lon, double lat) {
  XPt2D p;
  XGeoPref().Convert(ProjRGF93, ProjLambert93, lon, lat, &p.X, &p.Y);
  return p;
}

// A quote protects separators only when it opens the field, and a doubled quote inside stands for
// one. An empty field counts at the start or in the middle, but a separator at the end of the line
// adds none: "a;b;" gives two fields. An empty line gives one empty field, and a trailing carriage
// return is dropped.
TEST_F(CsvFileTest, SplitLineFollowsQuotesAndSeparators) {
  struct Case {
    char separator;
    const char* line;
    std::vector<std::string> fields;
  } cases[] = {
      {',', "a,b,c", {"a", "b", "c"}},
      {';', "1;2.5;x y", {"1", "2.5", "x y"}},
      {'\t', "a\tb\t\tc", {"a", "b", "", "c"}},
      {' ', "2.35 48.85 nom", {"2.35", "48.85", "nom"}},
      {';', "\"a;b\";c", {"a;b", "c"}},
      {';', "\"a \"\"b\"\" c\";d", {"a \"b\" c", "d"}},
      {';', "\"\";x", {"", "x"}},
      {';', "a\"b;c", {"a\"b", "c"}},
      {';', "", {""}},
      {';', "a;b;", {"a", "b"}},
      {';', ";a", {"", "a"}},
      {';', "a;b\r", {"a", "b"}},
  };
  XCsvFile csv;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The old entry must be gone afterwards: SplitLine replaces the list rather than adding to it.
    std::vector<std::string> fields = {"stale"};
    // SplitLine uses the separator of the last read; an empty read sets it.
    csv.FindColumns(Write("").c_str(), 0, c.separator);
    EXPECT_TRUE(csv.SplitLine(c.line, fields));
    EXPECT_EQ(fields, c.fields);
  }
}

// UnitDegrees receives a field both as text and as a number. The numeric units work from the
// number, so the text is empty here, and the DMS text unit works from the text, so the number is 0
// there. In the decimal DMS form, 45.12345 means 45 degrees, 12 minutes and 34.5 seconds, which is
// about 45.20958 degrees.
TEST_F(CsvFileTest, UnitsGiveDegrees) {
  // The degree sign as one Latin-1 byte and as two UTF-8 bytes; both must be understood.
  const std::string b0 = "\xB0", c2b0 = "\xC2\xB0";
  struct Case {
    std::string text;
    double value;
    int unit;
    bool longitude;
    double degrees;
  } cases[] = {
      {"", M_PI / 2, XCsvRadians, true, 90.0},
      {"", 4512345, XCsvDegrees100000, true, 45.12345},
      {"", 45.12345, XCsvDegrees, false, 45.12345},
      {"", 45.12345, XCsvDmsDecimal, false, 45 + 12 / 60.0 + 34.5 / 3600},
      {"", -45.12345, XCsvDmsDecimal, false, -(45 + 12 / 60.0 + 34.5 / 3600)},
      // 45.30 holds 0.2999... after the degrees: it is 30 minutes all the same.
      {"", 45.30, XCsvDmsDecimal, false, 45.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // 1e-9 degree is about a tenth of a millimetre on the ground.
    EXPECT_NEAR(XCsvFile::UnitDegrees(c.text, c.value, c.unit, c.longitude), c.degrees, 1e-9);
  }
  // The hemisphere letter counts only on its own axis: O and W make a longitude negative, S a
  // latitude, and S on a longitude changes nothing. A minus sign must be taken from the text,
  // because the degrees of "-0%30'" read as a number would lose it; the result is -0.5.
  struct Dms {
    std::string text;
    bool longitude;
    double degrees;
  } texts[] = {
      {"2%21'0E", true, 2.35},
      {"2%21'0O", true, -2.35},
      {"2%21'0W", true, -2.35},
      {"2%21'0S", true, 2.35},
      {"48%51'0N", false, 48.85},
      {"48%51'0S", false, -48.85},
      {"48%51'N", false, 48.85},
      {"48%51'S", false, -48.85},
      {"-0%30'", false, -0.5},
      {" -0%30'", true, -0.5},
      {"-2%30'0", true, -2.5},
      {"45%12'34.5", false, 45 + 12 / 60.0 + 34.5 / 3600},
      {"45%12'34.5\" N", false, 45 + 12 / 60.0 + 34.5 / 3600},
      {"45", false, 45.0},
      {"", true, 0.0},
  };
  for (const std::string& sign : {b0, c2b0}) {
    for (const Dms& d : texts) {
      std::string text = d.text;
      const size_t at = text.find('%');
      // The percent sign holds the place of the degree sign, so one table serves both encodings.
      // Texts without it, such as "45", go through unchanged.
      if (at != std::string::npos) text.replace(at, 1, sign);
      SCOPED_TRACE(text);
      EXPECT_NEAR(XCsvFile::UnitDegrees(text, 0, XCsvDmsText, d.longitude), d.degrees, 1e-12);
    }
  }
}

// Unusable lines are dropped without making Read fail. Too few fields, an empty or non-numeric
// coordinate, nan and 1e12 all drop the line, as does a coordinate written exactly "0", whereas
// "0.0" is kept.
TEST_F(CsvFileTest, ReadKeepsUsableLines) {
  struct Case {
    const char* what;
    std::string text;
    Options options;
    std::vector<XPt3D> points;  // in the data projection; Z only for 3D reads
  };
  Options comma;
  comma.separator = ',';
  Options tab;
  tab.separator = '\t';
  Options space;
  space.separator = ' ';
  Options title;
  title.first = 1;
  Options threeD;
  threeD.is3D = true;
  Options columns;
  columns.x = 2;
  columns.y = 0;
  // Under ';' a comma is the decimal mark, so "2,35" is 2.35. A field that also has a point is
  // left alone and the number ends at the comma, so "2,350.5" gives 2. The 5,000-character line
  // must give one point, without its tail being taken for a further line.
  const Case cases[] = {
      {"comma", "1.5,2.5\n3,4\n", comma, {{1.5, 2.5, 0}, {3, 4, 0}}},
      {"tab", "1.5\t2.5\tx\n", tab, {{1.5, 2.5, 0}}},
      {"space", "1.5 2.5\n", space, {{1.5, 2.5, 0}}},
      {"quoted fields", "\"1.5\";\"2.5\";\"a;b\"\n", Options(), {{1.5, 2.5, 0}}},
      {"title and empty line", "X;Y\n\n7;8\n", title, {{7, 8, 0}}},
      {"columns in any order", "2;nom;1\n", columns, {{1, 2, 0}}},
      {"X exactly 0 skipped, 0.0 kept", "0;5\n0.0;6\n5;0\n", Options(), {{0, 6, 0}}},
      {"too few fields", "5\n6;7\n", Options(), {{6, 7, 0}}},
      {"empty, text and huge values", ";1\nabc;2\n1e12;3\nnan;4\n9;10\n", Options(), {{9, 10, 0}}},
      {"3D with and without Z", "1;2;3.5\n4;5\n", threeD, {{1, 2, 3.5}, {4, 5, 0}}},
      {"decimal comma under ';'", "2,35;48,85;1,5\n", threeD, {{2.35, 48.85, 1.5}}},
      {"a comma with a point stays", "2,350.5;1\n", Options(), {{2, 1, 0}}},
      {"no line end at the end", "1;2\n3;4", Options(), {{1, 2, 0}, {3, 4, 0}}},
      {"CR LF line ends", "1;2\r\n3;4\r\n", Options(), {{1, 2, 0}, {3, 4, 0}}},
      {"a 5,000-character line and what follows",
       "1;2;" + std::string(5000, 'x') + "\n3;4\n",
       Options(),
       {{1, 2, 0}, {3, 4, 0}}},
      {"title only", "X;Y\n", title, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new reader for each case, so the object count belongs to this file alone.
    XCsvFile csv;
    ASSERT_TRUE(ReadWith(csv, Write(c.text), c.options));
    // Stops here on a wrong count, since Vec below doesn't check its index.
    ASSERT_EQ(csv.Objects.size(), c.points.size());
    for (size_t i = 0; i < c.points.size(); i++) {
      XGeoVector* v = Vec(csv, i);
      EXPECT_EQ(v->TypeVector(), c.options.is3D ? XGeoVectorPoint3D : XGeoVectorPoint2D);
      EXPECT_NEAR(v->Pt(0).X, c.points[i].X, 1e-12);
      EXPECT_NEAR(v->Pt(0).Y, c.points[i].Y, 1e-12);
      if (c.options.is3D) {
        EXPECT_EQ(v->Z(0), c.points[i].Z);
        // With a single point, the lowest Z is that point's own.
        EXPECT_EQ(v->ZMin(), c.points[i].Z);
        EXPECT_TRUE(v->Is3D());
      }
      EXPECT_EQ(v->Map(), &csv);
    }
    // The map is named after the file, without its directory.
    EXPECT_EQ(csv.Name(), "points.csv");
  }
}

TEST_F(CsvFileTest, GeographicUnitsConvertToTheDataProjection) {
  // The DMS texts are split into adjacent literals because a hexadecimal escape takes in every hex
  // digit after it: "\xB0" directly followed by "21" would be read as one oversized escape.
  struct Case {
    const char* what;
    std::string line;
    int unit;
    // For radians the expected angles are computed from the same rounded figures as in the line.
    // Rounding at the ninth decimal can move a point by about 3 mm, far more than the 1e-6 m
    // allowed below.
    double lon, lat;
  } cases[] = {
      {"decimal degrees", "2.35;48.85", XCsvDegrees, 2.35, 48.85},
      {"radians", "0.041015237;0.852593093", XCsvRadians, 0.041015237 * 180 / M_PI,
       0.852593093 * 180 / M_PI},
      {"hundred-thousandths", "235000;4885000", XCsvDegrees100000, 2.35, 48.85},
      {"DMS text",
       "2\xB0"
       "21'0E;48\xC2\xB0"
       "51'0N",
       XCsvDmsText, 2.35, 48.85},
      {"DMS text west",
       "2\xB0"
       "21'0O;48\xB0"
       "51'0N",
       XCsvDmsText, -2.35, 48.85},
      {"DMS decimal", "2.21;48.51", XCsvDmsDecimal, 2.35, 48.85},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XCsvFile csv;
    Options o;
    o.geographic = true;
    o.unit = c.unit;
    ASSERT_TRUE(ReadWith(csv, Write(c.line + "\n"), o));
    ASSERT_EQ(csv.Objects.size(), 1u);
    const XPt2D expected = Lambert93(c.lon, c.lat);
    EXPECT_NEAR(Vec(csv, 0)->Pt(0).X, expected.X, 1e-6);
    EXPECT_NEAR(Vec(csv, 0)->Pt(0).Y, expected.Y, 1e-6);
  }
}

// Compares the whole path from text to Lambert 93 with PROJ, which shares no code with XGeoPref.
TEST_F(CsvFileTest, DecimalDegreesEqualProj) {
  VTEST_REQUIRE_TOOL("cs2cs");
  const std::vector<std::pair<double, double>> lonLat = {
      {2.35, 48.85}, {-4.486, 48.39}, {7.75, 48.58}, {3.0, 46.5}, {9.45, 42.7}};
  std::string text = "Longitude;Latitude\n";
  std::vector<std::pair<double, double>> latLon;
  for (const auto& p : lonLat) {
    text += std::to_string(p.first) + ";" + std::to_string(p.second) + "\n";
    // cs2cs follows the axis order of EPSG:4171, latitude first, while the file has longitude
    // first.
    latLon.emplace_back(p.second, p.first);
  }
  const auto proj = ftest::Cs2cs("EPSG:4171", "EPSG:2154", latLon);
  ASSERT_EQ(proj.size(), lonLat.size());
  XCsvFile csv;
  Options o;
  o.first = 1;
  o.geographic = true;
  ASSERT_TRUE(ReadWith(csv, Write(text), o));
  ASSERT_EQ(csv.Objects.size(), lonLat.size());
  for (size_t i = 0; i < proj.size(); i++) {
    // The tolerance is one millimetre; the first value from cs2cs is the easting.
    EXPECT_NEAR(Vec(csv, i)->Pt(0).X, proj[i].first, 1e-3) << i;
    EXPECT_NEAR(Vec(csv, i)->Pt(0).Y, proj[i].second, 1e-3) << i;
  }
}

// Gives the same file to both readers, so the decimal comma rule rests on GDAL's behaviour and not
// just on a chosen expectation.
TEST_F(CsvFileTest, DecimalCommaReadsAsGdalReadsIt) {
  VTEST_REQUIRE_TOOL("ogrinfo");
  const std::string path = Write("X;Y;nom\n2,35;48,85;a\n");
  // The open options tell GDAL which columns to build the point geometry from.
  auto run = vtest::RunProgram(
      {"ogrinfo", "-al", "-oo", "X_POSSIBLE_NAMES=X", "-oo", "Y_POSSIBLE_NAMES=Y", path});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("POINT (2.35 48.85)"), std::string::npos) << run.out;
  XCsvFile csv;
  Options o;
  o.first = 1;
  ASSERT_TRUE(ReadWith(csv, path, o));
  ASSERT_EQ(csv.Objects.size(), 1u);
  // Exact comparison: the comma form must parse to the same double as the literal 2.35.
  EXPECT_EQ(Vec(csv, 0)->Pt(0).X, 2.35);
  EXPECT_EQ(Vec(csv, 0)->Pt(0).Y, 48.85);
}

// The rows differ in shape on purpose: one is shorter than the titles, one longer, one has a
// quoted separator and a 3000-character extra field, and the last has no line end. Short rows are
// filled with empty values and fields beyond the titles are left out.
TEST_F(CsvFileTest, AttributesAreReadFromTheFileOnDemand) {
  const std::string path =
      Write("a;b;c\n1;2\n3;4;5;6\n7;8;\"x;y\";" + std::string(3000, 'y') + "\n9;10;last");
  XCsvFile csv;
  ASSERT_TRUE(csv.FindColumns(path.c_str(), 0, ';'));
  EXPECT_EQ(csv.ColumnNames, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(csv.FirstLine(), 0u);
  Options o;
  o.first = 1;
  ASSERT_TRUE(ReadWith(csv, path, o));
  ASSERT_EQ(csv.Objects.size(), 4u);
  // The list is flat, with titles and values in turn, so three titles make six entries.
  const std::vector<std::vector<std::string>> rows = {{"a", "1", "b", "2", "c", ""},
                                                      {"a", "3", "b", "4", "c", "5"},
                                                      {"a", "7", "b", "8", "c", "x;y"},
                                                      {"a", "9", "b", "10", "c", "last"}};
  // The last line, which has no line end, first, then the others, then it again.
  for (size_t i : {3u, 0u, 1u, 2u, 3u}) {
    // Reaching the end of the file on the last row must not spoil the reads that follow, and the
    // list must be emptied each time.
    std::vector<std::string> list = {"stale"};
    ASSERT_TRUE(Vec(csv, i)->ReadAttributes(list)) << i;
    EXPECT_EQ(list, rows[i]) << i;
  }
  const auto* p = static_cast<XCsvPoint2D*>(Vec(csv, 3));
  EXPECT_EQ(p->AttributeValue("c"), "last");
  // Titles are matched with their case. An unknown title gives an empty string, just as an empty
  // cell does, so a caller can't tell the two apart.
  EXPECT_EQ(p->AttributeValue("C"), "");
  EXPECT_EQ(p->AttributeValue("d"), "");
  EXPECT_EQ(static_cast<XCsvPoint2D*>(Vec(csv, 0))->AttributeValue("c"), "");
  EXPECT_EQ(Vec(csv, 1)->FindAttribute("b", false), "4");

  // Without titles there is no attribute.
  XCsvFile bare;
  ASSERT_TRUE(ReadWith(bare, path, o));
  std::vector<std::string> list = {"stale"};
  // Having no titles counts as success with an empty list, not as a failure.
  EXPECT_TRUE(Vec(bare, 0)->ReadAttributes(list));
  EXPECT_TRUE(list.empty());
}

// Utf8 is set by a byte-order mark, or by multi-byte sequences that are all valid. One broken
// sequence clears it, and plain ASCII leaves it false. In the Latin-1 case, E9 would have to be
// followed by continuation bytes but meets a 't'.
TEST_F(CsvFileTest, TitlesAndTextEncoding) {
  struct Case {
    const char* what;
    std::string text;
    std::string firstTitle;
    bool utf8;
  } cases[] = {
      {"byte-order mark", "\xEF\xBB\xBFnom;X;Y\nb;1;2\n", "nom", true},
      {"UTF-8 without mark", "nom;X;Y\n\xC3\xA9t\xC3\xA9;1;2\n", "nom", true},
      {"Latin-1", "nom;X;Y\n\xE9t\xE9;1;2\n", "nom", false},
      {"a broken sequence", "nom;X;Y\n\xC3\xA9\xC3;1;2\n", "nom", false},
      {"ASCII", "nom;X;Y\nb;1;2\n", "nom", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write(c.text);
    XCsvFile csv;
    ASSERT_TRUE(csv.FindColumns(path.c_str(), 0, ';'));
    ASSERT_FALSE(csv.ColumnNames.empty());
    // A byte-order mark left in the first title would make a lookup of "nom" fail.
    EXPECT_EQ(csv.ColumnNames[0], c.firstTitle);
    Options o;
    o.first = 1;
    o.x = 1;
    o.y = 2;
    ASSERT_TRUE(ReadWith(csv, path, o));
    ASSERT_EQ(csv.Objects.size(), 1u);
    EXPECT_EQ(csv.Utf8, c.utf8);
    EXPECT_EQ(Vec(csv, 0)->Pt(0).X, 1.0);
  }
}

TEST_F(CsvFileTest, MissingFileReportsOpen) {
  ftest::XErrorLog log;
  XCsvFile csv;
  EXPECT_FALSE(csv.FindColumns(m_Dir.File("none.csv").c_str(), 0, ';', &log));
  EXPECT_FALSE(csv.Read(m_Dir.File("none.csv").c_str(), 0, 0, 1, false, ';', 1, 2, false, &log));
  EXPECT_TRUE(log.Has('E', "XCsvFile::FindColumns", XErrOpen)) << log.Text();
  EXPECT_TRUE(log.Has('E', "XCsvFile::Read", XErrOpen)) << log.Text();
  // The path is kept even though both calls failed.
  EXPECT_EQ(csv.Path(), m_Dir.File("none.csv"));
  // A title line past the end of the file leaves the titles as they were.
  csv.ColumnNames = {"kept"};
  EXPECT_TRUE(csv.FindColumns(Write("a;b\n").c_str(), 5, ';'));
  EXPECT_EQ(csv.ColumnNames, (std::vector<std::string>{"kept"}));
}

// Both threads fetch attributes through the same reader, in overlapping order. A file position
// shared without protection would let one thread's move change the row the other is reading.
TEST_F(CsvFileTest, LabelsAndInformationReadTogether) {
  std::string text = "nom;X;Y\n";
  for (int i = 0; i < 500; i++)
    text += "n" + std::to_string(i) + ";" + std::to_string(600000 + i) + ";6800000\n";
  XCsvFile csv;
  const std::string path = Write(text);
  ASSERT_TRUE(csv.FindColumns(path.c_str(), 0, ';'));
  Options o;
  o.first = 1;
  o.x = 1;
  o.y = 2;
  ASSERT_TRUE(ReadWith(csv, path, o));
  ASSERT_EQ(csv.Objects.size(), 500u);
  // Each flag is written by one thread and looked at after the joins, so plain bools are enough.
  bool labelsOk = true, infoOk = true;
  std::thread labels([&] {
    for (int r = 0; r < 3; r++)
      for (size_t i = 0; i < 500; i++)
        if (static_cast<XCsvPoint2D*>(Vec(csv, i))->AttributeValue("nom") !=
            "n" + std::to_string(i))
          labelsOk = false;
  });
  std::thread info([&] {
    for (int r = 0; r < 3; r++)
      for (size_t i = 0; i < 500; i++) {
        std::vector<std::string> list;
        // Three titles give six entries, and index 3 is the value of X: row 7 must show 600007.
        if (!Vec(csv, i)->ReadAttributes(list) || list.size() != 6 ||
            list[3] != std::to_string(600000 + i))
          infoOk = false;
      }
  });
  // The threads hold references to the reader and the flags, so both must end before this function
  // does.
  labels.join();
  info.join();
  EXPECT_TRUE(labelsOk);
  EXPECT_TRUE(infoOk);
}

}  // namespace
