// The map view's annotation import from KML and its KML, MIF/MID and CSV exports,
// checked with GDAL's readers and writers.
#include <gtest/gtest.h>

#include <QFileInfo>

#include <cmath>
#include <sstream>

#include "GdalOracles.h"
#include "MapViewTestTools.h"
#include "TestTools.h"

using vtest::Degrees;
using vtest::PrefGuard;
using vtest::ViewFixture;

namespace {

// "x y z|x y z|..." of a GdalGeometries line as points.
std::vector<XPt2D> LinePoints(const std::string& line) {
  std::vector<XPt2D> points;
  // The coordinate list starts after the last ';'. A line without any ';' is taken whole, because
  // rfind then gives npos and npos + 1 is 0.
  std::string list = line.substr(line.rfind(';') + 1);
  // With the bars turned into spaces one stream reads all the numbers: "2 46 0|3 47 0" gives (2,
  // 46) and (3, 47). The z of each triple is read to stay in step, then dropped.
  std::replace(list.begin(), list.end(), '|', ' ');
  std::istringstream in(list);
  double x, y, z;
  while (in >> x >> y >> z) points.emplace_back(x, y);
  return points;
}

// Returns the k-th ';'-separated field, counted from 0: for "a;b;c" and k = 1 it is "b". Past the
// end the last field read stays in the string, so a k that is too large does not give an empty
// result.
std::string Field(const std::string& line, int k) {
  std::istringstream in(line);
  std::string field;
  for (int i = 0; i <= k; i++) std::getline(in, field, ';');
  return field;
}

// Common ground of the exchange tests: a temporary folder for the files and a sample list whose
// order the tests rely on when they pair annotations with exported objects.
class TMapViewExchangeTest : public ::testing::Test {
 protected:
  // Set again before each test, since CsvExportAndSuffixes switches this global to RGF93 halfway
  // through.
  void SetUp() override { XGeoPref::ProjDefault = ProjLambert93; }
  // A text, a polyline, a polygon, an ellipse, a red rectangle without fill, and an
  // invisible text.
  void AddSample(TMapView* view) {
    // A reference, so that the pushes reach the view's own list and not a copy.
    auto& list = view->Annotations();
    list.push_back(vtest::MakeAnnotation(XAnnotationText, {{700000., 6600000.}}, "Dit \"ici\""));
    list.push_back(vtest::MakeAnnotation(XAnnotationPolyline,
                                         {{700000., 6600000.}, {700100., 6600050.}}, "Route"));
    // The ring is closed by hand: its fourth point repeats the first.
    list.push_back(vtest::MakeAnnotation(
        XAnnotationPolygon,
        {{700000., 6600000.}, {700200., 6600000.}, {700200., 6600100.}, {700000., 6600000.}},
        "Zone"));
    list.push_back(vtest::MakeAnnotation(XAnnotationEllipse,
                                         {{700300., 6600300.}, {700500., 6600200.}}, "Ovale"));
    // The only sample with its colours and size set here; the MIF test looks for exactly these
    // values in the PEN and BRUSH lines.
    XAnnotation* rect = vtest::MakeAnnotation(XAnnotationRectangle,
                                              {{700600., 6600400.}, {700800., 6600500.}}, "R");
    rect->Repres()->color = 0xFF0000;
    rect->Repres()->fill_color = -1;
    rect->Repres()->size = 2;
    list.push_back(rect);
    XAnnotation* hidden = vtest::MakeAnnotation(XAnnotationText, {{700900., 6600900.}}, "Cache");
    // The hidden text goes in last, so the five visible annotations keep indices 0 to 4 and the
    // KML test can pair them with the exported geometries by position.
    hidden->SetVisible(false);
    list.push_back(hidden);
  }

  PrefGuard guard;
  vtest::TempDir dir;
};

TEST_F(TMapViewExchangeTest, ImportTakesTheDocumentAndItsFolders) {
  // std::to_string writes six decimals, so 2.1 goes into the coordinates as "2.100000,46.5".
  const auto placemark = [](const char* name, double lon) {
    return std::string("<Placemark><name>") + name + "</name><Point><coordinates>" +
           std::to_string(lon) + ",46.5</coordinates></Point></Placemark>";
  };
  const std::string path = dir.File("dossiers.kml");
  ASSERT_TRUE(vtest::WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml>" +
                                         placemark("racine", 2.1) + "<Document>" +
                                         placemark("doc", 2.2) + "<Folder>" + placemark("f1", 2.3) +
                                         placemark("f2", 2.4) + "<Folder>" +
                                         placemark("imbrique", 2.5) + "</Folder></Folder><Folder>" +
                                         placemark("g1", 2.6) + "</Folder></Document></kml>\n"));
  ViewFixture f;
  ASSERT_TRUE(f.view->ImportAnnotations(QString::fromStdString(path)));
  EXPECT_TRUE(f.view->AnnotationsModifiedFlag());
  std::vector<std::string> names;
  for (XAnnotation* a : f.view->Annotations()) names.push_back(a->Text());
  // With a Document present only its own placemarks and those of its direct folders are taken, in
  // file order. "racine" lies outside the Document and "imbrique" in a folder inside a folder, so
  // both are left out.
  EXPECT_EQ(names, (std::vector<std::string>{"doc", "f1", "f2", "g1"}));

  // Without a Document, the root's placemarks and folders.
  const std::string root = dir.File("racine.KML");
  ASSERT_TRUE(vtest::WriteFile(
      root, "<kml>" + placemark("a", 2.1) + "<Folder>" + placemark("b", 2.2) + "</Folder></kml>"));
  ViewFixture g;
  ASSERT_TRUE(g.view->ImportAnnotations(QString::fromStdString(root)));
  ASSERT_EQ(g.view->Annotations().size(), 2u);
  EXPECT_EQ(g.view->Annotations()[1]->Text(), "b");

  // A MIF file imports nothing but counts as a change; a file that does not parse fails.
  ViewFixture h;
  // No "objets.mif" was written to the folder, so the true result does not depend on the file's
  // contents or even on its existence.
  EXPECT_TRUE(h.view->ImportAnnotations(QString::fromStdString(dir.File("objets.mif"))));
  EXPECT_TRUE(h.view->Annotations().empty());
  EXPECT_TRUE(h.view->AnnotationsModifiedFlag());
  const std::string broken = dir.File("casse.kml");
  ASSERT_TRUE(vtest::WriteFile(broken, "pas du XML"));
  // Only the return value tells here: the modified flag of this view was already set by the MIF
  // import.
  EXPECT_FALSE(h.view->ImportAnnotations(QString::fromStdString(broken)));
}

TEST_F(TMapViewExchangeTest, AccentedNamesFromGdalAndFromOurOwnExport) {
  const std::string ours = dir.File("nous.kml");
  {
    // The exporting view lives only in this block; the file is read back below by a fresh view.
    ViewFixture f;
    f.view->Annotations().push_back(
        vtest::MakeAnnotation(XAnnotationText, {{652345.678, 6862123.456}}, "\xC9t\xE9"));
    ASSERT_TRUE(f.view->ExportAnnotations(QString::fromStdString(ours)));
  }
  // files and wanted run in parallel: entry i of one belongs to entry i of the other. The second
  // pair is filled only when ogr2ogr is there, and the loop is bounded by files, so an unset
  // wanted[1] is not read.
  std::vector<std::string> files = {ours};
  XPt2D wanted[2];
  wanted[0] = Degrees(XPt2D(652345.678, 6862123.456));
  if (vtest::HaveOracle("ogr2ogr")) {
    const std::string csv = dir.File("lieux.csv"), kml = dir.File("gdal.kml");
    // The name is UTF-8 here (C3 89 for the capital, C3 A9 for the small letter), while the
    // annotation's text is expected in Latin-1, one byte each: C9 and E9.
    ASSERT_TRUE(
        vtest::WriteFile(csv, "WKT,Name\n\"POINT (2.3456789 48.8765432)\",\xC3\x89t\xC3\xA9\n"));
    // The CSV carries no coordinate system, so -a_srs declares its numbers to be WGS 84 degrees
    // without changing them.
    const auto run = vtest::RunProgram({"ogr2ogr", "-f", "KML", "-a_srs", "EPSG:4326", kml, csv});
    ASSERT_EQ(run.status, 0) << run.err;
    files.push_back(kml);
    wanted[1] = XPt2D(2.3456789, 48.8765432);
  }
  for (size_t i = 0; i < files.size(); i++) {
    SCOPED_TRACE(files[i]);
    ViewFixture g;
    ASSERT_TRUE(g.view->ImportAnnotations(QString::fromStdString(files[i])));
    ASSERT_EQ(g.view->Annotations().size(), 1u);
    const XAnnotation* a = g.view->Annotations()[0];
    EXPECT_EQ(a->Text(), "\xC9t\xE9");
    const XPt2D p = Degrees(a->Points()[0]);
    // A millionth of a degree of latitude is about 0.11 m on the ground.
    EXPECT_NEAR(p.X, wanted[i].X, 1e-6);
    EXPECT_NEAR(p.Y, wanted[i].Y, 1e-6);
  }
}

TEST_F(TMapViewExchangeTest, KmlExportAsGdalReadsIt) {
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  ViewFixture f;
  AddSample(f.view);
  // The suffix is compared in any case.
  const std::string path = dir.File("export.KML");
  ASSERT_TRUE(f.view->ExportAnnotations(QString::fromStdString(path)));
  const auto geometries = vtest::GdalGeometries(path);
  ASSERT_EQ(geometries.size(), 5u);  // the invisible text is left out
  // KML has no ellipse or rectangle geometry, so both are expected as polygons, after the sample's
  // text, polyline and polygon.
  const char* names[] = {"POINT", "LINESTRING", "POLYGON", "POLYGON", "POLYGON"};
  const auto& list = f.view->Annotations();
  for (size_t i = 0; i < 5; i++) {
    SCOPED_TRACE(geometries[i]);
    EXPECT_EQ(Field(geometries[i], 1), names[i]);
    const std::vector<XPt2D> got = LinePoints(geometries[i]);
    // Rings come back closed; an ellipse as its frame.
    std::vector<XPt2D> want;
    for (uint32_t k = 0; k < list[i]->NbPt(); k++) want.push_back(Degrees(list[i]->Pt(k)));
    // At least as many, not equal: a closed ring may hold one point more than the annotation. The
    // check must stop the test, because the loop below indexes got up to want's size.
    ASSERT_GE(got.size(), want.size());
    for (size_t k = 0; k < want.size(); k++) {
      EXPECT_NEAR(got[k].X, want[k].X, 1e-6);
      EXPECT_NEAR(got[k].Y, want[k].Y, 1e-6);
    }
  }
  const std::string bytes = vtest::ReadFile(path);
  // Searching the raw bytes also catches the hidden text if it were written outside a geometry.
  EXPECT_EQ(bytes.find("Cache"), std::string::npos);
}

TEST_F(TMapViewExchangeTest, MifExportAsGdalReadsIt) {
  VTEST_REQUIRE_TOOL("ogrinfo");
  ViewFixture f;
  AddSample(f.view);
  // A text without a line colour.
  XAnnotation* plain =
      vtest::MakeAnnotation(XAnnotationRectangle, {{701000., 6601000.}, {701100., 6601100.}}, "N");
  // This rectangle has neither line nor fill colour but keeps size 2, so its PEN line differs from
  // the red one's in pattern and colour only.
  plain->Repres()->color = -1;
  plain->Repres()->fill_color = -1;
  plain->Repres()->size = 2;
  f.view->Annotations().push_back(plain);
  const std::string path = dir.File("export.mif");
  ASSERT_TRUE(f.view->ExportAnnotations(QString::fromStdString(path)));
  const std::string mif = vtest::ReadFile(path);
  // The red 0xFF0000 is 16711680 in decimal, and the pen's first number is the size 2. The fill of
  // -1 gives brush pattern 1, with 16777215 (0xFFFFFF) as its first colour.
  EXPECT_NE(mif.find("RECT 700600.00 6600400.00 700800.00 6600500.00\nPEN (2,2,16711680)\n"
                     "BRUSH (1,16777215,16711680)\n"),
            std::string::npos)
      << mif;
  // Without a line colour the pen pattern goes from 2 to 1 and the colour becomes 16777215; the
  // width stays 2.
  EXPECT_NE(mif.find("PEN (2,1,16777215)\nBRUSH (1,16777215,16777215)\n"), std::string::npos);
  EXPECT_EQ(vtest::ReadFile(dir.File("export.mid")).find("Cache"), std::string::npos);

  const auto values = vtest::OgrinfoValues(path);
  // The hidden text sits between "R" and "N" in the view's list, so "N" is the seventh annotation
  // but the sixth record.
  const std::vector<std::string> names = {"Dit \"ici\"", "Route", "Zone", "Ovale", "R", "N"};
  ASSERT_EQ(values.size(), names.size());
  for (size_t i = 0; i < names.size(); i++)
    EXPECT_EQ(values[i], std::vector<std::string>{"NOM=" + names[i]});
  // The hollow brush reads as no fill.
  const auto run = vtest::RunProgram({"ogrinfo", "-al", path});
  EXPECT_NE(run.out.find("ogr-brush-1"), std::string::npos) << run.out;
}

TEST_F(TMapViewExchangeTest, CsvExportAndSuffixes) {
  ViewFixture f;
  AddSample(f.view);
  const std::string projected = dir.File("points.csv");
  ASSERT_TRUE(f.view->ExportAnnotations(QString::fromStdString(projected)));
  // Each row is a name and the centre of the annotation's frame, separated by tabs. Route runs
  // from 700000 to 700100 and from 6600000 to 6600050, hence 700050 and 6600025. The rectangle's
  // row reads "Rectangle", not its text "R".
  EXPECT_EQ(vtest::ReadFile(projected),
            "Dit \"ici\"\t700000.00\t6600000.00\n"
            "Route\t700050.00\t6600025.00\n"
            "Zone\t700100.00\t6600050.00\n"
            "Ovale\t700400.00\t6600250.00\n"
            "Rectangle\t700700.00\t6600450.00\n");

  // Geographic data: six decimals of a degree.
  XGeoPref::ProjDefault = ProjRGF93;
  // Built after the switch to RGF93, so the point given to this view is in degrees and not in
  // metres.
  ViewFixture g;
  g.view->Annotations().push_back(
      vtest::MakeAnnotation(XAnnotationText, {{2.1234567, 46.7654321}}, "Ici"));
  const std::string geographic = dir.File("degres.CSV");
  ASSERT_TRUE(g.view->ExportAnnotations(QString::fromStdString(geographic)));
  // Rounded, not cut: 2.1234567 becomes 2.123457 and 46.7654321 becomes 46.765432.
  EXPECT_EQ(vtest::ReadFile(geographic), "Ici\t2.123457\t46.765432\n");

  // No known suffix: nothing written. The invisible annotation stays in the ".xan".
  const std::string other = dir.File("points.txt");
  EXPECT_FALSE(f.view->ExportAnnotations(QString::fromStdString(other)));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(other)));
  f.view->SaveBackupAnnotation();
  EXPECT_NE(vtest::ReadFile(f.view->AnnotationBackup().toStdString()).find("Cache"),
            std::string::npos);
  // This view was never saved to a ".xan", so its backup is a temporary file of its own, outside
  // the test's folder, and has to be removed by hand.
  QFile::remove(f.view->AnnotationBackup());
}

}  // namespace
