/*
 * Checks the text that XCsvConverter writes, from single angles and fields up to class files and
 * the export of a whole base. The objects are built in memory; the fixture enters them in classes
 * of its base and keeps them alive, and Line returns what the converter writes for one object. The
 * file tests write into a temporary folder and compare the content, and the last two read it back
 * through XCsvFile, ogrinfo and cs2cs. A converter's settings carry over from one check to the
 * next within a test, so the order of the steps matters.
 */
#include "XCsvConverter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FormatsTestTools.h"
#include "TestTools.h"
#include "XCsvFile.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoMem.h"
#include "XGeoPref.h"
#include "XPath.h"
#include "XWait.h"

namespace {

// A 2D point with its attributes in memory.
class Point : public XGeoMemObject<XGeoPoint2D> {
 public:
  // The position is a frame of zero size. Attributes are a flat list of names and values: {"a",
  // "x", "b", "y"} means a = x and b = y.
  Point(double x, double y, std::vector<std::string> attributes = {}) {
    Bounds = XFrame(x, y, x, y);
    AttributList = std::move(attributes);
  }
};

// A 3D point whose Z is its own.
class Point3D : public XGeoMemObject<XGeoPoint3D> {
 public:
  // The frame carries only X and Y, so the height has to be set apart in PointZ.
  Point3D(double x, double y, double z) {
    Bounds = XFrame(x, y, x, y);
    PointZ = z;
  }
};

// A stand-in terrain grid: its height at a point is 100 + X / 1000.
class Grid : public XGeoVector {
 public:
  // The frame takes in (700000, 6600000), the point at which the Z checks ask for a height.
  Grid() { Bounds = XFrame(0, 0, 1e7, 1e7); }
  int TypeVector() const override { return XGeoVectorDtm; }
  double ZAt(const XPt2D& p) override { return 100.0 + p.X / 1000.0; }
};

// An L-shaped polygon whose frame centre (2, 2) lies outside it.
std::unique_ptr<XGeoMemMPoly2D> LShape() {
  auto poly = std::make_unique<XGeoMemMPoly2D>();
  // Seven vertices, the last repeating the first to close the ring. The notch of the L is where X
  // and Y are both above 1, which is why (2, 2) falls outside.
  const double xy[] = {0, 0, 4, 0, 4, 1, 1, 1, 1, 4, 0, 4, 0, 0};
  poly->Alloc(1, 7);
  for (uint32_t i = 0; i < 7; i++) poly->SetPt(xy[2 * i], xy[2 * i + 1], i);
  poly->SetPart(0, 0);
  return poly;
}

// Counts the progress calls and cancels after a number of steps.
class Wait : public XWait {
 public:
  // Passes the range on to the base class as well as recording it as text, such as "0-3".
  void SetRange(int min, int max) override {
    XWait::SetRange(min, max);
    ranges.push_back(std::to_string(min) + "-" + std::to_string(max));
  }
  void SetStatus(const char* text) override { statuses.push_back(text); }
  void StepIt() override { steps++; }
  // The default of -1 never cancels; 1 asks for the cancel as soon as one step has been counted.
  bool CheckCancel() override { return cancelAfter >= 0 && steps >= cancelAfter; }
  std::vector<std::string> ranges, statuses;
  int steps = 0;
  int cancelAfter = -1;
};

class CsvConverterTest : public ::testing::Test {
 protected:
  // A class of the base holding the objects (kept alive by the test).
  XGeoClass* AddClass(const std::string& layer, const std::string& name,
                      std::vector<std::unique_ptr<XGeoVector>> objects) {
    XGeoClass* cls = m_Base.AddClass(layer, name);
    // The class receives a plain pointer. Moving the unique_ptr into m_Objects does not move the
    // object itself, so that pointer stays valid.
    for (auto& o : objects) {
      o->OwnerClass = cls;
      cls->AddVector(o.get());
      m_Objects.push_back(std::move(o));
    }
    m_Base.SortClass();
    return cls;
  }

  // A failed write is recorded without ending the test, and the text written so far is still
  // returned for comparison.
  std::string Line(XCsvConverter& c, XGeoVector* object) {
    std::ostringstream out;
    EXPECT_TRUE(c.WriteObjects(out, object));
    return out.str();
  }

  vtest::TempDir m_Dir;
  XGeoBase m_Base;
  std::vector<std::unique_ptr<XGeoVector>> m_Objects;
  ftest::DataProjection m_Projection;
};

// An initializer list would have to copy its elements, which unique_ptr does not allow, so the
// arguments are moved in one by one, in order.
template <class... T>
std::vector<std::unique_ptr<XGeoVector>> Objects(std::unique_ptr<T>... objects) {
  std::vector<std::unique_ptr<XGeoVector>> v;
  (v.push_back(std::move(objects)), ...);
  return v;
}

// Rounding to hundredths of a second comes before the split, so no field ever shows 60. For
// 2°30'59.996" the seconds become 60.00 and carry into 2°31'0.00"; 2°59'59.999" carries twice, to
// 3°. A value that rounds to zero, such as -1e-9, also loses its sign.
TEST(CsvText, DmsRoundsBeforeItCuts) {
  struct Case {
    double degrees;
    const char* text;
  } cases[] = {
      {-2.5,
       "-2\xB0"
       "30'0.00\""},
      {2 + 30 / 60.0 + 59.996 / 3600,
       "2\xB0"
       "31'0.00\""},
      {2 + 59 / 60.0 + 59.999 / 3600,
       "3\xB0"
       "0'0.00\""},
      {45 + 12 / 60.0 + 34.5 / 3600,
       "45\xB0"
       "12'34.50\""},
      {0.0,
       "0\xB0"
       "0'0.00\""},
      {-1e-9,
       "0\xB0"
       "0'0.00\""},
  };
  for (const Case& c : cases) EXPECT_EQ(XDmsText(c.degrees), c.text) << c.degrees;
}

// Quotes depend on the separator in use: a;b is quoted with ';' but not with a tab. Inner quotes
// are doubled. Each line break character becomes a space, so \r\n gives two and a record stays on
// one line.
TEST(CsvText, FieldsAreQuotedOnlyWhenTheyMustBe) {
  struct Case {
    const char* value;
    char separator;
    const char* field;
  } cases[] = {
      {"plain", '\t', "plain"},
      {"a\tb \"c\"", '\t', "\"a\tb \"\"c\"\"\""},
      {"a;b", ';', "\"a;b\""},
      {"a;b", '\t', "a;b"},
      {"say \"x\"", ',', "\"say \"\"x\"\"\""},
      {"two\r\nlines", '\t', "two  lines"},
      {"", '\t', ""},
  };
  for (const Case& c : cases) EXPECT_EQ(XDelimitedField(c.value, c.separator), c.field) << c.value;
}

TEST_F(CsvConverterTest, LineLayouts) {
  Point p(1.5, 2.25, {"a", "x", "b", "y"});
  Point3D p3(700000, 6600000, 12.345);
  Point bare(700000, 6600000);
  XCsvConverter c;
  // The defaults: tab separator, two decimals, no Z, no names, and the attribute values without
  // their names.
  EXPECT_EQ(Line(c, &p), "1.50\t2.25\tx\ty\n");

  c.Separator = ';';
  c.WriteZ = true;
  // NOZ fills the column when no height is known, so the number of fields stays the same.
  EXPECT_EQ(Line(c, &bare), "700000.00;6600000.00;NOZ\n");
  EXPECT_EQ(Line(c, &p3), "700000.00;6600000.00;12.35\n");
  // With a base, the Z of its drawn terrain grid at the point.
  c.Base = &m_Base;
  // A base without any grid changes nothing yet.
  EXPECT_EQ(Line(c, &bare), "700000.00;6600000.00;NOZ\n");
  XGeoClass* dtm = AddClass("DTM", "grid", Objects(std::make_unique<Grid>()));
  // The grid gives 100 + 700000 / 1000 = 800.
  EXPECT_EQ(Line(c, &bare), "700000.00;6600000.00;800.00\n");
  // The point's own Z wins over the 800 of the grid.
  EXPECT_EQ(Line(c, &p3), "700000.00;6600000.00;12.35\n");
  // A hidden grid is not consulted, so the point is back to NOZ.
  dtm->Objects.front()->SetVisible(false);
  EXPECT_EQ(Line(c, &bare), "700000.00;6600000.00;NOZ\n");

  // Geographic degrees, decimal and DMS: the origin of Lambert 93 is 3°E 46°30'N.
  c.WriteZ = false;
  c.CoordForm = XCsvDecimalDeg;
  EXPECT_EQ(Line(c, &bare), "3.000000;46.500000\n");
  c.CoordForm = XCsvDmsDeg;
  EXPECT_EQ(Line(c, &bare),
            "3\xB0"
            "0'0.00\";46\xB0"
            "30'0.00\"\n");

  // Data held in degrees keep six decimals as they are.
  XGeoPref::ProjDefault = ProjRGF93;
  Point west(-2.5, 48.85);
  // The form is still DMS, and the held degrees are only split up: 48.85 gives 48° and 0.85 * 60 =
  // 51'.
  EXPECT_EQ(Line(c, &west),
            "-2\xB0"
            "30'0.00\";48\xB0"
            "51'0.00\"\n");
  c.CoordForm = XCsvAsHeld;
  // The same point came out as 1.50 and 2.25 at the start; the number of decimals follows the
  // projection of the data.
  EXPECT_EQ(Line(c, &p), "1.500000;2.250000;x;y\n");

  // Names first: layer and class, empty without a class.
  c.Names = true;
  // Both name fields are written even when empty, which keeps the coordinates in the same columns.
  EXPECT_EQ(Line(c, &west), ";;-2.500000;48.850000\n");
  XGeoClass* cls = AddClass("Réseau;A", "c", Objects(std::make_unique<Point>(1, 2)));
  // The layer name contains the separator, so names are quoted by the same rule as values.
  EXPECT_EQ(Line(c, cls->Objects.front()), "\"Réseau;A\";c;1.000000;2.000000\n");
}

TEST_F(CsvConverterTest, RepresentativePoints) {
  auto shape = LShape();
  XCsvConverter c;
  c.Separator = ' ';
  c.PointChoice = XCsvFrameCentre;
  EXPECT_EQ(Line(c, shape.get()), "2.00 2.00\n");
  c.PointChoice = 7;  // unknown choices act as the frame centre
  EXPECT_EQ(Line(c, shape.get()), "2.00 2.00\n");
  c.PointChoice = XCsvCentroid;
  const XPt2D mean = shape->Centroid();
  // The centroid here is the mean of the vertices, with the closing one counted twice: both
  // coordinates add up to 10 over 7 vertices, hence 1.43. The centre of the area would be near
  // 1.36.
  EXPECT_EQ(Line(c, shape.get()), "1.43 1.43\n") << mean.X;
  c.PointChoice = XCsvInteriorPoint;
  // The space set as separator lets the stream read both numbers back. Only lying inside the
  // polygon is required, not one exact point, and it must still hold after the rounding to two
  // decimals.
  std::istringstream in(Line(c, shape.get()));
  double x = 0, y = 0;
  in >> x >> y;
  EXPECT_TRUE(shape->IsIn(XPt2D(x, y))) << x << " " << y;
}

TEST_F(CsvConverterTest, SelectionAndClassFiles) {
  XGeoClass* a =
      AddClass("L", "a",
               Objects(std::make_unique<Point>(1, 2, std::vector<std::string>{"nom", "p1"}),
                       std::make_unique<Point>(3, 4, std::vector<std::string>{"nom", "p2"})));
  XGeoClass* empty = AddClass("L", "empty", {});
  // Hidden from here on, yet still written as long as VisibleOnly is off.
  a->Objects[1]->SetVisible(false);

  XCsvConverter c;
  const std::string selection = m_Dir.File("sel.csv");
  ASSERT_TRUE(c.ConvertObjects(a->Objects, selection.c_str()));
  // The test never set Names: ConvertObjects switches it on, and it stays on afterwards.
  EXPECT_TRUE(c.Names);
  EXPECT_EQ(vtest::ReadFile(selection), "L\ta\t1.00\t2.00\tp1\nL\ta\t3.00\t4.00\tp2\n");
  c.VisibleOnly = true;
  ASSERT_TRUE(c.ConvertObjects(a->Objects, selection.c_str()));
  EXPECT_EQ(vtest::ReadFile(selection), "L\ta\t1.00\t2.00\tp1\n");
  // The folder "none" does not exist, and the converter does not create it.
  EXPECT_FALSE(c.ConvertObjects(a->Objects, m_Dir.File("none/sel.csv").c_str()));

  // A new converter, because the first one now has Names and VisibleOnly set.
  XCsvConverter k;
  k.WriteZ = true;
  ASSERT_TRUE(k.ConvertClass(a, m_Dir.Path()));
  EXPECT_EQ(vtest::ReadFile(m_Dir.File("a.csv")),
            "X\tY\tZ\tnom\n1.00\t2.00\tNOZ\tp1\n3.00\t4.00\tNOZ\tp2\n");
  // A class without objects succeeds and leaves a file of zero bytes, without even the header
  // line. The stat call proves that the file exists.
  ASSERT_TRUE(k.ConvertClass(empty, m_Dir.Path()));
  struct stat st;
  ASSERT_EQ(::stat(m_Dir.File("empty.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_FALSE(k.ConvertClass(a, m_Dir.File("none")));
}

TEST_F(CsvConverterTest, BaseExportWritesDrawnLayers) {
  AddClass("roads", "a", Objects(std::make_unique<Point>(1, 2)));
  XGeoClass* b = AddClass("roads", "b/c", Objects(std::make_unique<Point>(3, 4)));
  XGeoLayer* hidden = AddClass("hidden", "h", Objects(std::make_unique<Point>(5, 6)))->OwnerLayer;
  hidden->SetVisible(false);
  // Hides one class inside a drawn layer, a different case from the hidden layer above: the first
  // export still writes this class.
  b->SetVisible(false);
  // The layer folders are made beforehand because the export expects to find them.
  ASSERT_EQ(::mkdir(m_Dir.File("roads").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(m_Dir.File("hidden").c_str(), 0755), 0);

  XCsvConverter c;
  Wait wait;
  ASSERT_TRUE(c.ConvertBase(&m_Base, m_Dir.Path(), &wait));
  EXPECT_EQ(vtest::ReadFile(m_Dir.File("roads/a.csv")), "X\tY\n1.00\t2.00\n");
  // The slash in the class name becomes an underscore, as it would otherwise point into a
  // subfolder.
  EXPECT_EQ(vtest::ReadFile(m_Dir.File("roads/b_c.csv")), "X\tY\n3.00\t4.00\n");
  EXPECT_EQ(vtest::ReadFile(m_Dir.File("hidden/h.csv")), "");
  // The range counts all three classes, including the one in the hidden layer, although only two
  // are announced by a status.
  EXPECT_EQ(wait.ranges, (std::vector<std::string>{"0-3"}));
  EXPECT_EQ(wait.statuses,
            (std::vector<std::string>{"Export de la classe a", "Export de la classe b/c"}));

  // Visible only: the hidden class writes nothing but still counts.
  std::remove(m_Dir.File("roads/b_c.csv").c_str());
  c.VisibleOnly = true;
  Wait second;
  ASSERT_TRUE(c.ConvertBase(&m_Base, m_Dir.Path(), &second));
  // The steps are those of the two classes in the drawn layer; the class of the hidden layer adds
  // none.
  EXPECT_EQ(second.steps, 2);
  struct stat st;
  EXPECT_NE(::stat(m_Dir.File("roads/b_c.csv").c_str(), &st), 0);

  // A cancel after the first class stops the export there.
  std::remove(m_Dir.File("roads/a.csv").c_str());
  c.VisibleOnly = false;
  Wait cancel;
  // The first class makes one step, after which CheckCancel returns true. Since roads/a.csv was
  // removed just before, finding it again shows that this run wrote it.
  cancel.cancelAfter = 1;
  EXPECT_FALSE(c.ConvertBase(&m_Base, m_Dir.Path(), &cancel));
  EXPECT_EQ(vtest::ReadFile(m_Dir.File("roads/a.csv")), "X\tY\n1.00\t2.00\n");
  EXPECT_NE(::stat(m_Dir.File("roads/b_c.csv").c_str(), &st), 0);

  // A layer folder that is missing lists its classes and the export goes on.
  hidden->SetVisible(true);
  std::vector<std::string> failed;
  // rmdir only removes an empty folder, so its success also shows that the earlier exports left
  // nothing for the hidden layer.
  ASSERT_EQ(::rmdir(m_Dir.File("hidden").c_str()), 0);
  // The call returns true in spite of the failure, so a caller learns of it only through the list.
  // The entry is the folder and class name without the .csv ending.
  EXPECT_TRUE(c.ConvertBase(&m_Base, m_Dir.Path(), nullptr, &failed));
  EXPECT_EQ(failed, (std::vector<std::string>{m_Dir.File("hidden/h")}));
}

TEST_F(CsvConverterTest, QuotedValuesReadBack) {
  // The values hold what can break a row: the separator itself, quotes around a word, and a lone
  // quote.
  XGeoClass* cls = AddClass(
      "L", "q",
      Objects(
          std::make_unique<Point>(1, 2, std::vector<std::string>{"nom", "a\tb \"c\"", "n", "1"}),
          std::make_unique<Point>(3, 4, std::vector<std::string>{"nom", "\"", "n", "2"})));
  XCsvConverter c;
  ASSERT_TRUE(c.ConvertClass(cls, m_Dir.Path()));
  const std::string path = m_Dir.File("q.csv");

  XCsvFile csv;
  ASSERT_TRUE(csv.FindColumns(path.c_str(), 0, '\t'));
  ASSERT_TRUE(csv.Read(path.c_str(), 1, 0, 1, false, '\t', 1, 2, false));
  ASSERT_EQ(csv.Objects.size(), 2u);
  std::vector<std::string> list;
  ASSERT_TRUE(static_cast<XGeoVector*>(csv.Objects[0])->ReadAttributes(list));
  // The coordinate columns come back as attributes too, under their header names and as the text
  // that was written.
  EXPECT_EQ(list,
            (std::vector<std::string>{"X", "1.00", "Y", "2.00", "nom", "a\tb \"c\"", "n", "1"}));
  ASSERT_TRUE(static_cast<XGeoVector*>(csv.Objects[1])->ReadAttributes(list));
  // Names sit at even indexes and values at odd ones, so 5 is the value of the third pair, "nom".
  EXPECT_EQ(list[5], "\"");

  // Asked for only here, so the checks with our own reader run even where the tool is absent.
  VTEST_REQUIRE_TOOL("ogrinfo");
  const auto gdal = ftest::OgrinfoValues(path);
  ASSERT_EQ(gdal.size(), 2u);
  EXPECT_EQ(gdal[0][2], "nom=a\tb \"c\"");
  EXPECT_EQ(gdal[1][2], "nom=\"");
}

TEST_F(CsvConverterTest, GeographicClassReadsBackThroughGdal) {
  VTEST_REQUIRE_TOOL("ogrinfo");
  VTEST_REQUIRE_TOOL("cs2cs");
  const std::vector<std::pair<double, double>> l93 = {
      {652000.25, 6862000.5}, {700000, 6600000}, {351234.5, 6789012.75}, {1000000, 6200000}};
  std::vector<std::unique_ptr<XGeoVector>> objects;
  for (size_t i = 0; i < l93.size(); i++)
    objects.push_back(std::make_unique<Point>(
        l93[i].first, l93[i].second,
        std::vector<std::string>{"nom", "p" + std::to_string(i), "rang", std::to_string(i)}));
  XGeoClass* cls = AddClass("L", "geo", std::move(objects));
  XCsvConverter c;
  c.CoordForm = XCsvDecimalDeg;
  ASSERT_TRUE(c.ConvertClass(cls, m_Dir.Path()));
  const std::string path = m_Dir.File("geo.csv");

  // The two options name the header fields that the degree form writes, so that GDAL builds its
  // points from them.
  auto run = vtest::RunProgram({"ogrinfo", "-al", "-oo", "X_POSSIBLE_NAMES=Longitude", "-oo",
                                "Y_POSSIBLE_NAMES=Latitude", path});
  ASSERT_EQ(run.status, 0) << run.err;
  // One POINT per feature, in the file's order.
  std::vector<std::pair<double, double>> points;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find("POINT (");
    if (at == std::string::npos) continue;
    // "POINT (" is 7 characters long, so the text passed on starts at the longitude.
    std::istringstream p(line.substr(at + 7));
    // The classic locale reads a point as the decimal sign whatever the program's global locale
    // is.
    p.imbue(std::locale::classic());
    double lon = 0, lat = 0;
    p >> lon >> lat;
    points.emplace_back(lon, lat);
  }
  const auto geo = ftest::Cs2cs("EPSG:2154", "EPSG:4171", l93);
  // The sizes are asserted before the loop because it indexes all the lists by the same i.
  ASSERT_EQ(points.size(), l93.size());
  ASSERT_EQ(geo.size(), l93.size());
  const auto values = ftest::OgrinfoValues(path);
  ASSERT_EQ(values.size(), l93.size());
  for (size_t i = 0; i < l93.size(); i++) {
    // cs2cs gives latitude first for EPSG:4171, so its second value is compared with the
    // longitude. Six decimals are off by at most 0.0000005, which leaves room within the
    // tolerance.
    EXPECT_NEAR(points[i].first, geo[i].second, 1e-6) << i;
    EXPECT_NEAR(points[i].second, geo[i].first, 1e-6) << i;
    // Longitude and latitude come first, so the attributes are at 2 and 3.
    ASSERT_EQ(values[i].size(), 4u);
    EXPECT_EQ(values[i][2], "nom=p" + std::to_string(i));
    EXPECT_EQ(values[i][3], "rang=" + std::to_string(i));
  }
}

}  // namespace
