// The exchange forms of one annotation: KML placemarks read, MIF objects with their
// MID rows and CSV lines written.
#include <gtest/gtest.h>

#include <locale>
#include <sstream>

#include "XAnnotation.h"
#include "XError.h"
#include "XGeoPref.h"
#include "XGeoRepres.h"
#include "XParserXML.h"

namespace {

// Sets the global default projection for one scope. The destructor puts the earlier code back even
// when a failed ASSERT leaves the test early, so the next test doesn't inherit Lambert-93.
struct ProjGuard {
  // Initialised before the constructor body runs, so it holds the projection from before the
  // change.
  int saved = XGeoPref::ProjDefault;
  explicit ProjGuard(int code) { XGeoPref::ProjDefault = code; }
  ~ProjGuard() { XGeoPref::ProjDefault = saved; }
};

// Goes back from the default projection to RGF93 longitude and latitude. The answer depends on
// XGeoPref::ProjDefault at the time of the call, so call it while the ProjGuard used for the
// reading is still alive.
XPt2D Degrees(const XPt2D& p) {
  double lon = 0., lat = 0.;
  XGeoPref().Convert(XGeoPref::ProjDefault, ProjRGF93, p.X, p.Y, &lon, &lat);
  return XPt2D(lon, lat);
}

// Reads a placemark element (as the import hands them over, one parser on each); the
// number of errors reported comes back too.
bool ReadPlacemark(const std::string& placemark, XAnnotation& a, int* errors = nullptr) {
  XParserXML parser;
  // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value. A
  // parse failure is recorded and KmlRead still runs.
  EXPECT_TRUE(parser.ParseBuffer(placemark));
  XError sink;
  const bool read = a.KmlRead(parser, 0, &sink);
  if (errors) *errors = sink.errors;
  return read;
}

// The kind goes first: changing the kind of an annotation empties its points, so points added
// before it would be lost.
void Fill(XAnnotation& a, uint32_t kind, const std::vector<XPt2D>& points,
          const std::string& text = {}) {
  a.SetType(kind);
  for (const XPt2D& p : points) a.AddPt(p.X, p.Y);
  a.SetText(text);
}

// The MIF and MID bytes of an annotation, numbers with 2 decimals.
std::pair<std::string, std::string> Mif(XAnnotation& a, bool* written = nullptr) {
  std::ostringstream mif, mid;
  // The expected texts are compared byte for byte. The classic locale fixes the decimal point and
  // keeps digit grouping out, whatever the global locale is.
  mif.imbue(std::locale::classic());
  mif.setf(std::ios::fixed, std::ios::floatfield);
  mif.precision(2);
  const bool ok = a.WriteMif(mif, mid);
  if (written) *written = ok;
  return {mif.str(), mid.str()};
}

}  // namespace

TEST(XAnnotationExchangeTest, PlacemarkGeometries) {
  ProjGuard proj(ProjLambert93);
  // With or without altitudes, a line string gives the same two points.
  XAnnotation withZ, withoutZ;
  ASSERT_TRUE(
      ReadPlacemark("<Placemark><LineString><coordinates>2.5,46.5,120 2.6,46.6,130</coordinates>"
                    "</LineString></Placemark>",
                    withZ));
  ASSERT_TRUE(
      ReadPlacemark("<Placemark><LineString><coordinates> 2.5,46.5 2.6,46.6 </coordinates>"
                    "</LineString></Placemark>",
                    withoutZ));
  EXPECT_EQ(withZ.Kind(), uint32_t(XAnnotationPolyline));
  ASSERT_EQ(withZ.Points().size(), 2u);
  ASSERT_EQ(withoutZ.Points().size(), 2u);
  for (size_t i = 0; i < 2; i++) {
    // The altitudes 120 and 130 must not enter the conversion, so both readings have to agree to
    // the last few bits and not just to a tolerance.
    EXPECT_DOUBLE_EQ(withZ.Points()[i].X, withoutZ.Points()[i].X);
    EXPECT_DOUBLE_EQ(withZ.Points()[i].Y, withoutZ.Points()[i].Y);
  }
  // Converting back to degrees checks the projection itself. The tolerance of 1e-9 degree is about
  // 0.1 mm on the ground.
  const XPt2D second = Degrees(withZ.Points()[1]);
  EXPECT_NEAR(second.X, 2.6, 1e-9);
  EXPECT_NEAR(second.Y, 46.6, 1e-9);

  // A polygon before a point: the polygon, without the name.
  XAnnotation polygon;
  // The point stands first in the text, so the choice depends on the kind of geometry and not on
  // document order.
  ASSERT_TRUE(
      ReadPlacemark("<Placemark><name>Zone</name><Point><coordinates>2.5,46.5</coordinates></Point>"
                    "<Polygon><outerBoundaryIs><LinearRing><coordinates>2.5,46.5 2.6,46.5 2.6,46.6 "
                    "2.5,46.5</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>",
                    polygon));
  EXPECT_EQ(polygon.Kind(), uint32_t(XAnnotationPolygon));
  // The closing tuple that repeats the first one is kept: three corners and the closure make 4
  // points.
  EXPECT_EQ(polygon.Points().size(), 4u);
  EXPECT_EQ(polygon.Text(), "");

  // A point takes the name; a broken tuple ends the list.
  XAnnotation point;
  ASSERT_TRUE(ReadPlacemark(
      "<Placemark><name>Rep\xC3\xA8re</name><Point><coordinates>2.5,46.5,10</coordinates>"
      "</Point></Placemark>",
      point));
  EXPECT_EQ(point.Kind(), uint32_t(XAnnotationText));
  EXPECT_EQ(point.Points().size(), 1u);
  // The two UTF-8 bytes C3 A8 of the name become the single Latin-1 byte E8.
  EXPECT_EQ(point.Text(), "Rep\xE8re");
  XAnnotation broken;
  ASSERT_TRUE(
      ReadPlacemark("<Placemark><LineString><coordinates>2.5,46.5 2.6,x 2.7,46.7</coordinates>"
                    "</LineString></Placemark>",
                    broken));
  // Reading stops at "2.6,x": the tuple before it stays, and the readable "2.7,46.7" after it is
  // not picked up. One point is still enough for the read to succeed.
  EXPECT_EQ(broken.Points().size(), 1u);
}

// A placemark without a usable geometry is an ordinary case that only returns false. An error is
// reported when the element itself is absent, so the two outcomes are checked separately.
TEST(XAnnotationExchangeTest, PlacemarksThatGiveNothing) {
  ProjGuard proj(ProjLambert93);
  const struct {
    const char* kml;
    int errors;
  } cases[] = {
      // No outer boundary, or no ring in it: false, and nothing reported.
      {"<Placemark><Polygon><innerBoundaryIs><LinearRing><coordinates>2.5,46.5 2.6,46.5 "
       "2.6,46.6</coordinates></LinearRing></innerBoundaryIs></Polygon></Placemark>",
       0},
      {"<Placemark><Polygon><outerBoundaryIs/></Polygon></Placemark>", 0},
      // No geometry, or a point without a readable tuple.
      {"<Placemark><name>Rien</name></Placemark>", 0},
      {"<Placemark><Point><coordinates>abc</coordinates></Point></Placemark>", 0},
      // No placemark at all: the one failure reported.
      {"<Document/>", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kml);
    XAnnotation a;
    // Starts at a value that no case expects, so a count that was never written back can't pass
    // for 0.
    int errors = -1;
    EXPECT_FALSE(ReadPlacemark(c.kml, a, &errors));
    EXPECT_EQ(errors, c.errors);
  }
}

// The text is held with one byte per character. References, entities and UTF-8 sequences must all
// be resolved to that form. The euro sign shows the limit: its three UTF-8 bytes give one "?" and
// not three.
TEST(XAnnotationExchangeTest, PlacemarkNamesBecomeLatin1) {
  ProjGuard proj(ProjLambert93);
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"&#201;t&#233;", "\xC9t\xE9"},      // references, as our own export writes them
      {"\xC3\x89t\xC3\xA9", "\xC9t\xE9"},  // UTF-8, as other programs write
      {"Tom &amp; Jerry", "Tom & Jerry"},  // entities
      {"&#8364; \xE2\x82\xAC", "? ?"},     // beyond Latin-1
      {"Tom & Jerry", "Tom & Jerry"},      // a bare "&" stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XAnnotation a;
    ASSERT_TRUE(ReadPlacemark(std::string("<Placemark><name>") + c.name +
                                  "</name><Point><coordinates>2.5,46.5</coordinates></Point>"
                                  "</Placemark>",
                              a));
    EXPECT_EQ(a.Text(), c.text);
  }
}

// Each case gives the whole object text, so the order of the geometry, PEN and BRUSH lines is
// checked too. Open figures have no BRUSH line even when a fill colour is set, and a text becomes
// a POINT with a SYMBOL.
TEST(XAnnotationExchangeTest, MifObjectsAndTheirStyles) {
  ProjGuard proj(ProjLambert93);
  // Stands for "no colour". Its low 24 bits are 0xFFFFFF, the 16777215 seen in the expected
  // styles.
  const uint32_t none = 0xFFFFFFFFu;
  const struct {
    uint32_t kind;
    std::vector<XPt2D> points;
    // Colours are written as decimal RGB: 0xFF0000 gives 16711680. In BRUSH the fill colour comes
    // first and the pen colour second, as in (2,255,65280) for a blue fill with a green line.
    uint32_t pen, fill;
    const char* mif;
  } cases[] = {
      // A red rectangle without fill: pattern 1, the hollow brush.
      {XAnnotationRectangle,
       {{100., 200.}, {300., 50.}},
       0xFF0000,
       none,
       "RECT 100.00 50.00 300.00 200.00\nPEN (2,2,16711680)\nBRUSH (1,16777215,16711680)\n"},
      // No line colour either: pen pattern 1, colours written white.
      {XAnnotationRectangle,
       {{100., 200.}, {300., 50.}},
       none,
       none,
       "RECT 100.00 50.00 300.00 200.00\nPEN (2,1,16777215)\nBRUSH (1,16777215,16777215)\n"},
      {XAnnotationEllipse,
       {{100., 200.}, {300., 50.}},
       0x00FF00,
       0x0000FF,
       "ELLIPSE 100.00 50.00 300.00 200.00\nPEN (2,2,65280)\nBRUSH (2,255,65280)\n"},
      {XAnnotationPolygon,
       {{0., 0.}, {10., 0.}, {10., 10.}, {0., 0.}},
       0x000001,
       0x000002,
       "REGION 1\n4\n0.00 0.00\n10.00 0.00\n10.00 10.00\n0.00 0.00\nPEN (2,2,1)\n"
       "BRUSH (2,2,1)\n"},
      {XAnnotationPolyline,
       {{0.5, 1.25}, {2., 3.}},
       0x000001,
       0x000002,
       "PLINE\n2\n0.50 1.25\n2.00 3.00\nPEN (2,2,1)\n"},
      {XAnnotationArrow,
       {{0., 0.}, {1., 1.}},
       0x10,
       0,
       "PLINE\n2\n0.00 0.00\n1.00 1.00\nPEN (2,2,16)\n"},
      {XAnnotationCurve,
       {{0., 0.}, {1., 1.}, {2., 0.}},
       0x10,
       0,
       "PLINE\n3\n0.00 0.00\n1.00 1.00\n2.00 0.00\nSMOOTH\nPEN (2,2,16)\n"},
      {XAnnotationText, {{5., 6.}}, 0x123456, 0, "POINT 5.00 6.00\nSYMBOL (35,1193046,2)\n"},
      {XAnnotationText, {{5., 6.}}, none, 0, "POINT 5.00 6.00\nSYMBOL (35,16777215,2)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mif);
    XAnnotation a;
    Fill(a, c.kind, c.points, "Nom");
    a.Repres()->color = int32_t(c.pen);
    a.Repres()->fill_color = int32_t(c.fill);
    // The size comes out as the first number of PEN and the last one of SYMBOL.
    a.Repres()->size = 2;
    bool written = false;
    const auto out = Mif(a, &written);
    EXPECT_TRUE(written);
    EXPECT_EQ(out.first, c.mif);
    // The MID row is the same for every kind: the quoted text and a line end, one row for each
    // object.
    EXPECT_EQ(out.second, "\"Nom\"\n");
  }
}

TEST(XAnnotationExchangeTest, MidTextsAndTheEmptyKind) {
  XAnnotation a;
  Fill(a, XAnnotationText, {{5., 6.}}, "Dit \"ici\"\r\nl\xE0");
  // Inner quotes are doubled. The carriage return and the line feed each become a space, hence the
  // two spaces, because a line break in the text would split the row. The Latin-1 byte E0 passes
  // unchanged.
  EXPECT_EQ(Mif(a).second, "\"Dit \"\"ici\"\"  l\xE0\"\n");

  XAnnotation empty;
  // Starts as true, so the false below has to come from WriteMif. An object without a kind must
  // write neither part, or the MIF objects and MID rows would no longer match one to one.
  bool written = true;
  const auto out = Mif(empty, &written);
  EXPECT_FALSE(written);
  EXPECT_EQ(out.first, "");
  EXPECT_EQ(out.second, "");
}

// The position is the middle of the frame and not a vertex or a mean along the line: (100 + 301) /
// 2 = 200.50 and (200 + 50) / 2 = 125.00. The odd width shows that the half is kept. Fields are
// separated by tabs.
TEST(XAnnotationExchangeTest, CsvLineOfTheFrameCentre) {
  XAnnotation a;
  Fill(a, XAnnotationPolyline, {{100., 200.}, {301., 50.}}, "Route");
  std::ostringstream out;
  out.setf(std::ios::fixed, std::ios::floatfield);
  out.precision(2);
  EXPECT_TRUE(a.WriteCsv(out));
  EXPECT_EQ(out.str(), "Route\t200.50\t125.00\n");
}
