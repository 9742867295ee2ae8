/*
 * Checks the KML export at two levels: XKmlWriter on short lists of objects built in the test, and
 * XKmlConverter on a small base of layers and classes. The fixture's Write puts the objects in a
 * file of the temporary directory and hands back its text, which the tests compare with literal
 * KML or leave on disk for xmllint and the GDAL tools to read. The projection in
 * XGeoPref::ProjDefault is shared static state and must be set before a write. With Lambert 93 the
 * coordinates are converted and checked against PROJ, while with RGF93 they pass unchanged, so the
 * expected text can be written by hand. The converter tests add a recording progress object and a
 * base with a hidden layer, then look at which files appear and what was reported.
 */
#include "XKmlWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../core/XGeoFixtures.h"
#include "ExchangeTestTools.h"
#include "FormatsTestTools.h"
#include "TestTools.h"
#include "XClassExport.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoPref.h"
#include "XGeoRepres.h"
#include "XPath.h"
#include "XWait.h"

namespace {

// The writer converts from the data projection; these tests choose it.
class KmlWriterTest : public ftest::ExchangeFormatTest {
 protected:
  // Returns the text of the file just written. The file stays in m_Dir, so a test can give the
  // same path to an external tool afterwards. A later call with the same name replaces it, and a
  // failed write is recorded without stopping the test.
  std::string Write(const std::vector<XGeoVector*>& objects, bool attributes,
                    const std::string& name = "out.kml") {
    XKmlWriter writer(attributes);
    writer.Objects = objects;
    const std::string path = m_Dir.File(name);
    EXPECT_TRUE(writer.Write(path.c_str()));
    return vtest::ReadFile(path);
  }
};

// The brackets of each geometry line of "ogrinfo -al -q", with its keyword.
std::vector<std::string> OgrShapes(const std::string& path) {
  const vtest::ProgramResult r = vtest::RunProgram({"ogrinfo", "-al", "-q", path});
  std::vector<std::string> shapes;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    // Geometry lines are indented by two blanks and hold a bracket. Attribute lines such as "
    // Name (String) = x" have both too, so " = " is what tells them apart.
    const size_t paren = line.find('(');
    if (line.rfind("  ", 0) != 0 || paren == std::string::npos ||
        line.find(" = ") != std::string::npos)
      continue;
    // Takes the word after the indent, then drops all but the brackets: "  POLYGON ((0 0,0 1),(2
    // 2,2 3))" becomes "POLYGON (()())", one inner pair per ring.
    std::string shape = line.substr(2, line.find(' ', 2) - 2) + " ";
    for (char c : line.substr(paren))
      if (c == '(' || c == ')') shape += c;
    shapes.push_back(shape);
  }
  return shapes;
}

// "lon lat z|lon lat z|..." of a GdalGeometries line.
std::vector<std::pair<double, double>> GdalPoints(const std::string& line) {
  std::vector<std::pair<double, double>> pts;
  // The points follow the last semicolon. Without one, rfind gives npos, npos + 1 wraps to 0 and
  // the whole line is parsed.
  std::istringstream in(line.substr(line.rfind(';') + 1));
  for (std::string item; std::getline(in, item, '|');) {
    std::istringstream words(item);
    std::pair<double, double> p;
    // The altitude is left unread, and an item without two leading numbers adds no point.
    if (words >> p.first >> p.second) pts.push_back(p);
  }
  return pts;
}

}  // namespace

// Every kind of geometry as GDAL reads it back: the kinds, the rings of each polygon,
// the coordinates against PROJ, and a Latin-1 name.
TEST_F(KmlWriterTest, ReadByGdal) {
  VTEST_REQUIRE_TOOL("xmllint");
  VTEST_REQUIRE_TOOL("ogrinfo");
  VTEST_REQUIRE_TOOL("cs2cs");
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  XGeoPref::ProjDefault = ProjLambert93;

  // \xE9 is é in Latin-1, and the & and < would break the XML if they were written raw.
  XAttrPoint<> point(651000.5, 6861000.25, {"nom", "Caf\xE9 & <b>"});
  XTestLine2D line({P2(650000, 6860000), P2(650100, 6860050), P2(650200, 6860000)});
  // JoinParts gives the points of the rings end to end, with the part starts beside them. A ring
  // has five points, as its first corner is repeated to close it, so these three start at 0, 5 and
  // 10.
  const auto holed = ftest::JoinParts({ftest::SquareRing(650000, 6860000, 1000),
                                       ftest::SquareRing(650100, 6860100, 100),
                                       ftest::SquareRing(650500, 6860500, 100)});
  XTestMPoly2D polygon(holed.first, holed.second);
  XTestMLine2D twoLines(
      {P2(652000, 6862000), P2(652100, 6862100), P2(653000, 6862000), P2(653100, 6862200)}, {0, 2});
  // Two squares, the hole of the second listed before that of the first.
  const auto islands = ftest::JoinParts(
      {ftest::SquareRing(660000, 6860000, 1000), ftest::SquareRing(670000, 6860000, 1000),
       ftest::SquareRing(670100, 6860100, 100), ftest::SquareRing(660100, 6860100, 100)});
  XTestMPoly2D multipolygon(islands.first, islands.second);
  XTestMPoint3D points(
      {XPt3D(655000, 6865000, 1), XPt3D(655100, 6865000, 2), XPt3D(655200, 6865100, 3)});
  // Objects without attributes get no name, which leaves the point as the named feature.
  line.hasAttributes = polygon.hasAttributes = twoLines.hasAttributes = false;
  multipolygon.hasAttributes = points.hasAttributes = false;

  // The attributes option is off, yet the point's name must still be written: the option governs
  // ExtendedData, not the name.
  Write({&point, &line, &polygon, &twoLines, &multipolygon, &points}, false);
  const std::string path = m_Dir.File("out.kml");
  const vtest::ProgramResult lint = vtest::RunProgram({"xmllint", "--noout", path});
  EXPECT_EQ(lint.status, 0) << lint.err;

  // The brackets show how the rings were grouped: one polygon with two holes, then two polygons
  // with one hole each, although the source lists the four rings of the latter in one flat
  // sequence.
  EXPECT_EQ(OgrShapes(path),
            (std::vector<std::string>{"POINT ()", "LINESTRING ()", "POLYGON (()()())",
                                      "MULTILINESTRING (()())", "MULTIPOLYGON ((()())(()()))",
                                      "MULTIPOINT (()()())"}));

  // The vertices in the order the document holds them: the multipolygon's second
  // polygon is the second square with its own hole.
  std::vector<std::pair<double, double>> expected;
  // Appends the planar X and Y of the half-open range [first, end).
  auto add = [&expected](const std::vector<XPt3D>& pts, size_t first, size_t end) {
    for (size_t i = first; i < end; i++) expected.push_back({pts[i].X, pts[i].Y});
  };
  add({P2(651000.5, 6861000.25)}, 0, 1);
  add({P2(650000, 6860000), P2(650100, 6860050), P2(650200, 6860000)}, 0, 3);
  add(holed.first, 0, 15);
  add({P2(652000, 6862000), P2(652100, 6862100), P2(653000, 6862000), P2(653100, 6862200)}, 0, 4);
  // The rings of islands start at 0, 5, 10 and 15: first square, second square, hole of the
  // second, hole of the first. The document order is therefore 0 to 5, 15 to 20, then 5 to 15,
  // where the second square and its hole already follow each other.
  add(islands.first, 0, 5);
  add(islands.first, 15, 20);
  add(islands.first, 5, 15);
  add({P2(655000, 6865000), P2(655100, 6865000), P2(655200, 6865100)}, 0, 3);
  // EPSG:2154 is Lambert 93 and EPSG:4171 is RGF93 in degrees, the system the writer converts to.
  const auto geo = ftest::Cs2cs("EPSG:2154", "EPSG:4171", expected);
  ASSERT_EQ(geo.size(), expected.size());

  std::vector<std::pair<double, double>> read;
  for (const std::string& feature : ftest::GdalGeometries(path)) {
    const auto pts = GdalPoints(feature);
    read.insert(read.end(), pts.begin(), pts.end());
  }
  // Must stop the test on a mismatch, because the loop below indexes geo with the positions of
  // read.
  ASSERT_EQ(read.size(), geo.size());
  for (size_t i = 0; i < read.size(); i++) {
    // The file holds six decimals, so rounding alone can move a value by 5e-7 degrees. The
    // tolerance leaves room for that and little more.
    EXPECT_NEAR(read[i].first, geo[i].second, 1e-6) << i;  // cs2cs gives latitude first
    EXPECT_NEAR(read[i].second, geo[i].first, 1e-6) << i;
  }

  // The point was written first, so values[0] is its feature. GDAL returns UTF-8, hence \xC3\xA9
  // for the single source byte \xE9.
  const auto values = ftest::OgrinfoValues(path);
  ASSERT_FALSE(values.empty());
  EXPECT_NE(std::find(values[0].begin(), values[0].end(), "Name=Caf\xC3\xA9 & <b>"),
            values[0].end())
      << testing::PrintToString(values[0]);
}

// The attributes of a UTF-8 source reach GDAL as the same characters.
TEST_F(KmlWriterTest, Utf8AttributesReadByGdal) {
  VTEST_REQUIRE_TOOL("ogrinfo");
  XGeoPref::ProjDefault = ProjLambert93;
  XGeoMap utf8Source;
  utf8Source.Utf8 = true;
  XTestLine2D line({P2(650000, 6860000), P2(650100, 6860050)});
  // The encoding is taken from the map the object belongs to, not from the object. The map is
  // declared before the line and so outlives it.
  line.map = &utf8Source;
  line.attributes = {"valeur", "\xC3\xA9\xE2\x82\xAC"};
  const std::string text = Write({&line}, true);
  // The bytes C3 A9 are U+00E9, decimal 233, and E2 82 AC are U+20AC, decimal 8364. Taken for
  // Latin-1, the first character would have come out as two references, 195 and 169.
  EXPECT_NE(text.find("<value>&#233;&#8364;</value>"), std::string::npos) << text;
  const auto values = ftest::OgrinfoValues(m_Dir.File("out.kml"));
  ASSERT_EQ(values.size(), 1u);
  EXPECT_NE(std::find(values[0].begin(), values[0].end(), "valeur=\xC3\xA9\xE2\x82\xAC"),
            values[0].end())
      << testing::PrintToString(values[0]);
}

// Pins the exact text for the empty list, a point and a line, and the main fragments of a polygon,
// so a change of blank, line break or element order shows up here.
TEST_F(KmlWriterTest, DocumentBytes) {
  XGeoPref::ProjDefault = ProjRGF93;  // coordinates pass unchanged

  // The empty list: the five lines of the frame.
  EXPECT_EQ(Write({}, false),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n</Document>\n</kml>\n");

  const std::string frameEnd = "</Document>\n</kml>\n";
  // Cuts out what lies between the frame's opening and closing lines. The 11 is the length of
  // "<Document>" plus its line break.
  auto placemarks = [&](const std::string& doc) {
    const size_t start = doc.find("<Document>\n") + 11;
    return doc.substr(start, doc.size() - frameEnd.size() - start);
  };

  // A point: its name, then one coordinates line; no styleUrl.
  XAttrPoint<> point(2.35, 48.85, {"nom", "Caf\xE9"});
  // The style is written for a point too, although its placemark does not refer to it. Equality on
  // the whole body also proves that no ExtendedData slipped in.
  EXPECT_EQ(placemarks(Write({&point}, false)),
            "<Style id=\"0\">\n<LineStyle>\n<color> 7fff00ff </color>\n<width> 2 </width>\n"
            "</LineStyle>\n</Style>\n<Placemark>\n<name>Caf&#233;</name>\n<Point>\n"
            "<coordinates>2.350000,48.850000,0</coordinates>\n</Point>\n</Placemark>\n");

  // A line of three vertices: one coordinates line, no name.
  XTestLine2D line({P2(1, 2), P2(3, 4.5), P2(5.25, 6)});
  line.hasAttributes = false;
  // The vertices of a line share one text line, each followed by a blank, including the last one
  // before the closing tag.
  EXPECT_EQ(placemarks(Write({&line}, false)),
            "<Style id=\"0\">\n<LineStyle>\n<color> 7fff00ff </color>\n<width> 2 </width>\n"
            "</LineStyle>\n</Style>\n<Placemark>\n<styleUrl>#0</styleUrl>\n<LineString>\n"
            "<extrude>1</extrude>\n<tessellate>1</tessellate>\n<coordinates>\n"
            "1.000000,2.000000,0 3.000000,4.500000,0 5.250000,6.000000,0 </coordinates>\n"
            "</LineString>\n</Placemark>\n");

  // A polygon: its fill style and one vertex per line; a single outer ring with its hole
  // writes one Polygon.
  const auto holed = ftest::JoinParts({ftest::SquareRing(0, 0, 4), ftest::SquareRing(1, 1, 1)});
  XTestMPoly2D polygon(holed.first, holed.second);
  const std::string poly = Write({&polygon}, false);
  EXPECT_NE(poly.find("</LineStyle>\n<PolyStyle>\n<color> 7f00ff00 </color>\n</PolyStyle>\n"
                      "</Style>\n"),
            std::string::npos)
      << poly;
  EXPECT_NE(poly.find("<styleUrl>#0</styleUrl>\n<Polygon>\n<extrude>1</extrude>\n"
                      "<tessellate>1</tessellate>\n<outerBoundaryIs>\n<LinearRing>\n"
                      "<coordinates>\n0.000000,0.000000,0\n0.000000,4.000000,0\n"),
            std::string::npos)
      << poly;
  // The outer ring ends on its first vertex again, as the closing point of the source is kept, and
  // the hole follows inside the same Polygon.
  EXPECT_NE(poly.find("0.000000,0.000000,0\n</coordinates>\n</LinearRing>\n</outerBoundaryIs>\n"
                      "<innerBoundaryIs>\n<LinearRing>\n<coordinates>\n1.000000,1.000000,0\n"),
            std::string::npos);
  EXPECT_EQ(poly.find("MultiGeometry"), std::string::npos);
  EXPECT_NE(poly.find("</innerBoundaryIs>\n</Polygon>\n</Placemark>\n"), std::string::npos);
}

// KML colours read alpha, blue, green, red, so 0x112233 is written as 332211 after the alpha.
// Transparency is a percentage turned into its opposite: 0 gives ff, 100 gives 00, and 50 gives
// 255 * 50 / 100 = 127.5, cut to 7f.
TEST_F(KmlWriterTest, StyleColoursAndWidth) {
  XGeoPref::ProjDefault = ProjRGF93;
  struct Case {
    const char* name;
    uint8_t transparency;
    int32_t fill;
    uint8_t size;
    const char* line;
    const char* fillText;
    unsigned width;
  };
  // Two cases are special. A fill of -1 means no fill and gives white with a zero alpha, whatever
  // the transparency of 0 says for the line. A size of 0 is raised to a width of 1.
  const std::vector<Case> cases = {
      {"half", 50, 0x445566, 3, "7f332211", "7f665544", 3},
      {"opaque", 0, 0x445566, 1, "ff332211", "ff665544", 1},
      {"invisible", 100, 0x445566, 2, "00332211", "00665544", 2},
      {"no fill", 0, -1, 2, "ff332211", "00ffffff", 2},
      {"size 0", 0, 0x445566, 0, "ff332211", "ff665544", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XGeoRepres repres;
    repres.owned = false;
    repres.color = 0x112233;
    repres.fill_color = c.fill;
    repres.transparency = c.transparency;
    repres.size = c.size;
    const auto square = ftest::JoinParts({ftest::SquareRing(0, 0, 1)});
    XTestMPoly2D polygon(square.first, square.second);
    polygon.hasAttributes = false;
    polygon.OwnRepres = &repres;
    const std::string doc = Write({&polygon}, false);
    // Detaches the local representation before the polygon is destroyed, since repres belongs to
    // this loop body and not to the polygon.
    polygon.OwnRepres = nullptr;
    // The width follows the line colour directly, so this search cannot be satisfied by the colour
    // in PolyStyle.
    EXPECT_NE(doc.find(std::string("<color> ") + c.line + " </color>\n<width> " +
                       std::to_string(c.width) + " </width>"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find(std::string("<PolyStyle>\n<color> ") + c.fillText + " </color>"),
              std::string::npos)
        << doc;
  }
}

// Covers the difference between an empty attribute list and none at all, the escaping of names and
// values, an object that fails to load, and a path that cannot be opened.
TEST_F(KmlWriterTest, AttributesAndFailedLoads) {
  XGeoPref::ProjDefault = ProjRGF93;
  XTestLine2D none({P2(0, 0), P2(1, 1)});
  // The list exists but has no entries: with the option on, the ExtendedData element is still
  // written, empty.
  none.attributes = {};
  EXPECT_NE(Write({&none}, true).find("<Placemark>\n<ExtendedData>\n</ExtendedData>\n<styleUrl>"),
            std::string::npos);
  // Without the option, or without an attribute list, no ExtendedData.
  EXPECT_EQ(Write({&none}, false).find("ExtendedData"), std::string::npos);
  none.hasAttributes = false;
  EXPECT_EQ(Write({&none}, true).find("ExtendedData"), std::string::npos);

  XTestLine2D latin1({P2(0, 0), P2(1, 1)});
  latin1.attributes = {"n\xE9", "a<b & \"c\" \xE9"};
  // Markup characters become numeric references just like accented letters (< is 60, & is 38, the
  // quote is 34), and the attribute name is escaped by the same rule as the value.
  EXPECT_NE(Write({&latin1}, true)
                .find("<ExtendedData>\n<Data name=\"n&#233;\"> <value>a&#60;b &#38; &#34;c&#34; "
                      "&#233;</value></Data>\n</ExtendedData>\n"),
            std::string::npos);

  // An object whose geometry cannot be loaded leaves a gap in the style ids.
  XTestLine2D a({P2(0, 0), P2(1, 1)}), broken({P2(0, 0), P2(1, 1)}), c({P2(0, 0), P2(1, 1)});
  a.hasAttributes = broken.hasAttributes = c.hasAttributes = false;
  broken.failLoad = true;
  // Style ids are positions in Objects, not a count of what was written: a is 0, broken is 1 and c
  // stays 2. A styleUrl must use the same number as its Style, or the placemark loses its look.
  const std::string doc = Write({&a, &broken, &c}, false);
  EXPECT_NE(doc.find("<Style id=\"0\">"), std::string::npos);
  EXPECT_EQ(doc.find("<Style id=\"1\">"), std::string::npos);
  EXPECT_NE(doc.find("<Style id=\"2\">"), std::string::npos);
  EXPECT_NE(doc.find("<styleUrl>#2</styleUrl>"), std::string::npos);
  // Objects are left as the writer found them.
  EXPECT_EQ(a.loads, a.unloads);

  // An unwritable path: false and no file.
  XKmlWriter writer;
  writer.Objects = {&a};
  const std::string missing = m_Dir.File("no/such/folder.kml");
  EXPECT_FALSE(writer.Write(missing.c_str()));
  EXPECT_TRUE(vtest::ReadFile(missing).empty());
}

// Multi-part geometries keep their parts: no segment joins two lines, a multipoint is
// points, islands stay polygons of their own.
TEST_F(KmlWriterTest, MultiPartGeometriesKeepTheirParts) {
  XGeoPref::ProjDefault = ProjRGF93;
  // The second list holds the part starts: points 0 and 1 form the first line, points 2 and 3 the
  // second.
  XTestMLine2D twoLines({P2(0, 0), P2(1, 1), P2(5, 5), P2(6, 6)}, {0, 2});
  twoLines.hasAttributes = false;
  const std::string lines = Write({&twoLines}, false);
  EXPECT_NE(lines.find("<styleUrl>#0</styleUrl>\n<MultiGeometry>\n<LineString>\n"),
            std::string::npos)
      << lines;
  // The first line closes right after (1, 1) and a new one opens, so no stroke runs from there to
  // (5, 5).
  EXPECT_NE(lines.find("1.000000,1.000000,0 </coordinates>\n</LineString>\n<LineString>\n"),
            std::string::npos);
  EXPECT_NE(lines.find("</LineString>\n</MultiGeometry>\n</Placemark>\n"), std::string::npos);
  EXPECT_EQ(lines.find("<name>"), std::string::npos);

  XTestMPoint3D points({XPt3D(1, 2, 0), XPt3D(3, 4, 0)});
  points.hasAttributes = false;
  EXPECT_NE(Write({&points}, false)
                .find("<styleUrl>#0</styleUrl>\n<MultiGeometry>\n<Point>\n<coordinates>"
                      "1.000000,2.000000,0</coordinates>\n</Point>\n<Point>\n<coordinates>"
                      "3.000000,4.000000,0</coordinates>\n</Point>\n</MultiGeometry>\n"),
            std::string::npos);

  // The squares lie apart, so the second ring cannot be a hole of the first and must get a Polygon
  // of its own.
  const auto islands = ftest::JoinParts({ftest::SquareRing(0, 0, 1), ftest::SquareRing(5, 5, 1)});
  XTestMPoly2D two(islands.first, islands.second);
  two.hasAttributes = false;
  const std::string polys = Write({&two}, false);
  EXPECT_NE(polys.find("<MultiGeometry>\n<Polygon>\n"), std::string::npos) << polys;
  EXPECT_NE(polys.find("</outerBoundaryIs>\n</Polygon>\n<Polygon>\n"), std::string::npos);
  EXPECT_EQ(polys.find("innerBoundaryIs"), std::string::npos);
}

namespace {

// Records what an export tells its progress dialog; cancels after cancelAfter steps.
class RecordingWait : public XWait {
 public:
  void SetRange(int min, int max) override { ranges.push_back({min, max}); }
  void SetStatus(const char* text) override { statuses.push_back(text); }
  void StepIt() override { steps++; }
  // With cancelAfter at 0 the export is never cancelled. The comparison is >= so that the answer
  // stays true once the limit is reached, however often it is asked.
  bool CheckCancel() override { return cancelAfter > 0 && steps >= cancelAfter; }
  std::vector<std::pair<int, int>> ranges;
  std::vector<std::string> statuses;
  int steps = 0;
  int cancelAfter = 0;
};

// Two drawn layers holding three classes, and a hidden layer.
struct ExportBase {
  // Only a2 receives an object; the other classes stay empty and serve to show that an empty class
  // still gets its file. The slash in "a/b" tests the turning of a class name into a file name.
  ExportBase() {
    a1 = base.AddClass("Routes", "a/b");
    a2 = base.AddClass("Routes", "Chemins");
    b1 = base.AddClass("Eau", "Lacs");
    hidden = base.AddClass("Cache", "Rien");
    base.FindLayer("Cache")->SetVisible(false);
    line.hasAttributes = false;
    a2->AddVector(&line);
    base.SortClass();
  }
  // The layer folders the export dialog creates beforehand.
  void MakeFolders(const std::string& folder) {
    // The hidden layer is skipped, so a Cache folder found after an export could only come from
    // the export itself.
    for (XGeoLayer* layer : base.Layers)
      if (layer->IsVisible())
        std::filesystem::create_directories(XClassExport::LayerFolder(folder, layer));
  }
  XGeoBase base;
  XGeoClass *a1, *a2, *b1, *hidden;
  XTestLine2D line{{P2(0, 0), P2(1, 1)}};
};

// True for a directory as well as a file, which lets the same helper check for a layer's folder.
bool Exists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace

// Follows a full export of the base: file names, content, and the calls made to the progress
// interface.
TEST_F(KmlWriterTest, ConvertBaseWritesOneFilePerClassOfTheDrawnLayers) {
  XGeoPref::ProjDefault = ProjRGF93;
  ExportBase data;
  const std::string folder = m_Dir.Path();
  data.MakeFolders(folder);
  RecordingWait wait;
  XKmlConverter converter;
  EXPECT_TRUE(converter.ConvertBase(&data.base, folder, &wait));
  // The class name "a/b" is one file name; the hidden layer has no folder and no file.
  EXPECT_TRUE(Exists(folder + "/Routes/a_b.kml"));
  EXPECT_TRUE(Exists(folder + "/Routes/Chemins.kml"));
  EXPECT_TRUE(Exists(folder + "/Eau/Lacs.kml"));
  EXPECT_FALSE(Exists(folder + "/Cache"));
  // Shows that the line added to this class reached its file, and not just the frame of an empty
  // document.
  EXPECT_NE(vtest::ReadFile(folder + "/Routes/Chemins.kml").find("<styleUrl>#0</styleUrl>"),
            std::string::npos);
  // The range is the whole flat class list; the hidden layer's class takes no step.
  EXPECT_EQ(wait.ranges, (std::vector<std::pair<int, int>>{{0, 4}}));
  EXPECT_EQ(wait.statuses,
            (std::vector<std::string>{"Export de la classe a/b", "Export de la classe Chemins",
                                      "Export de la classe Lacs"}));
  // One step for each of the three classes in drawn layers, so the bar ends at 3 of 4.
  EXPECT_EQ(wait.steps, 3);
  // Without a progress interface the same files come.
  std::filesystem::remove(folder + "/Eau/Lacs.kml");
  // The file was removed first, so finding it again proves that this second run wrote it.
  EXPECT_TRUE(converter.ConvertBase(&data.base, folder, nullptr));
  EXPECT_TRUE(Exists(folder + "/Eau/Lacs.kml"));
}

TEST_F(KmlWriterTest, ConvertBaseVisibleOnlyCancelAndFailures) {
  XGeoPref::ProjDefault = ProjRGF93;
  {
    // A class that is not drawn writes nothing with visible-only, but still steps.
    ExportBase data;
    vtest::TempDir dir;
    data.MakeFolders(dir.Path());
    // The class is hidden but its layer is not, so its neighbour a/b is still exported.
    data.a2->SetVisible(false);
    RecordingWait wait;
    XKmlConverter converter;
    converter.VisibleOnly = true;
    EXPECT_TRUE(converter.ConvertBase(&data.base, dir.Path(), &wait));
    EXPECT_FALSE(Exists(dir.Path() + "/Routes/Chemins.kml"));
    EXPECT_TRUE(Exists(dir.Path() + "/Routes/a_b.kml"));
    EXPECT_EQ(wait.steps, 3);
  }
  {
    // A cancel after the first class: false, one file.
    ExportBase data;
    vtest::TempDir dir;
    data.MakeFolders(dir.Path());
    RecordingWait wait;
    // The cancel is seen once the first step is counted, before Chemins is written. The file
    // already finished is kept.
    wait.cancelAfter = 1;
    XKmlConverter converter;
    EXPECT_FALSE(converter.ConvertBase(&data.base, dir.Path(), &wait));
    EXPECT_TRUE(Exists(dir.Path() + "/Routes/a_b.kml"));
    EXPECT_FALSE(Exists(dir.Path() + "/Routes/Chemins.kml"));
    EXPECT_FALSE(Exists(dir.Path() + "/Eau/Lacs.kml"));
  }
  {
    // A class file that cannot be written is listed, and the next class still writes.
    ExportBase data;
    vtest::TempDir dir;
    data.MakeFolders(dir.Path());
    // A directory that bears the file's name makes opening it for writing fail, without depending
    // on access rights.
    std::filesystem::create_directory(dir.Path() + "/Routes/Chemins.kml");
    std::vector<std::string> failed;
    XKmlConverter converter;
    // A class that fails does not turn the result to false. The list of failures is the caller's
    // way to learn of it, and its entries are paths without the .kml extension.
    EXPECT_TRUE(converter.ConvertBase(&data.base, dir.Path(), nullptr, &failed));
    EXPECT_EQ(failed, std::vector<std::string>{dir.Path() + "/Routes/Chemins"});
    EXPECT_TRUE(Exists(dir.Path() + "/Eau/Lacs.kml"));
  }
}
