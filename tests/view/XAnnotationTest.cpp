// The annotation object: kinds and points, editing, hit tests, cleaning, and the
// measures of the information text against PROJ's tools.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "TestTools.h"
#include "XAnnotation.h"
#include "XGeoPref.h"

namespace {

// Sets the kind before adding points, since a change of kind empties the list. For a rectangle or
// an ellipse the two points are opposite corners of the box.
void Fill(XAnnotation& a, uint32_t kind, const std::vector<XPt2D>& points) {
  a.SetType(kind);
  for (const XPt2D& p : points) a.AddPt(p.X, p.Y);
}

// Compares exactly and in order. The size test comes first so that the loop stays inside both
// lists.
bool SamePoints(const XAnnotation& a, const std::vector<XPt2D>& points) {
  if (a.Points().size() != points.size()) return false;
  for (size_t i = 0; i < points.size(); i++)
    if (a.Points()[i].X != points[i].X || a.Points()[i].Y != points[i].Y) return false;
  return true;
}

// The k-th word of a tool's output.
std::string Word(const std::string& text, int k) {
  // Words are counted from 0 and split at white space. When the text holds fewer words, the failed
  // read leaves the last one in w, and an empty text gives an empty string.
  std::istringstream in(text);
  std::string w;
  for (int i = 0; i <= k; i++) in >> w;
  return w;
}

}  // namespace

// A rectangle stores two corners but shows four points, numbered clockwise from the top left: 0
// top left, 1 top right, 2 bottom right, 3 bottom left. Y grows upwards. Dragging a corner across
// the box changes its number, which MovePt hands back through its reference argument so that the
// drag can go on with the right corner.
TEST(XAnnotationTest, RectangleCornersAndHandleRenumbering) {
  // Drawn from its bottom-right corner to its top-left one.
  XAnnotation rect;
  Fill(rect, XAnnotationRectangle, {{200., 100.}, {100., 150.}});
  EXPECT_EQ(rect.TypeVector(), XGeoVectorPoly2D);
  ASSERT_EQ(rect.NbPt(), 4u);
  EXPECT_EQ(rect.Pt(0).X, 100.);
  EXPECT_EQ(rect.Pt(0).Y, 150.);
  EXPECT_EQ(rect.Pt(2).X, 200.);
  EXPECT_EQ(rect.Pt(2).Y, 100.);
  // An index past the fourth corner gives the no-data value.
  EXPECT_EQ(rect.Pt(4).X, XGEO_NO_DATA);
  // The click is 0.5 away from corner 2 on each axis, a distance of about 0.71, within the
  // tolerance of 1.
  EXPECT_EQ(rect.FindHandle(XPt2D(199.5, 100.5), 1.), 2);
  // The centre of the box is at least 25 from every side, so no handle is found.
  EXPECT_EQ(rect.FindHandle(XPt2D(150., 125.), 1.), -1);

  // Corner 0 dragged past the right side becomes corner 1; the box stays normalised.
  int handle = 0;
  rect.MovePt(handle, 260., 170.);
  // The opposite corner (200, 100) stays fixed. The new box runs from 200 to 260 and from 100 to
  // 170, and the dragged point (260, 170) is now its top right.
  EXPECT_EQ(handle, 1);
  EXPECT_EQ(rect.Frame().Xmin, 200.);
  EXPECT_EQ(rect.Frame().Xmax, 260.);
  EXPECT_EQ(rect.Frame().Ymin, 100.);
  EXPECT_EQ(rect.Frame().Ymax, 170.);
  EXPECT_TRUE(SamePoints(rect, {{200., 170.}, {260., 100.}}));
  // And down past the bottom: corner 2.
  rect.MovePt(handle, 250., 50.);
  // This time corner 3 at (200, 100) is the fixed one. The dragged point (250, 50) lies below and
  // to the right of it, which makes it corner 2.
  EXPECT_EQ(handle, 2);
  EXPECT_EQ(rect.Frame().Ymin, 50.);
  EXPECT_EQ(rect.Frame().Ymax, 100.);
  // -1 is what FindHandle returns when nothing is hit. MovePt must leave the box alone for it.
  int none = -1;
  rect.MovePt(none, 0., 0.);
  EXPECT_EQ(rect.Frame().Xmin, 200.);
}

TEST(XAnnotationTest, MovedTextHasADegenerateFrame) {
  XAnnotation text;
  Fill(text, XAnnotationText, {{10., 20.}});
  text.SetText("Gare");
  int handle = 0;
  text.MovePt(handle, 30., 40.);
  // The frame is the new position alone. Had it only been extended, Xmin would still be 10.
  EXPECT_EQ(text.Frame().Xmin, 30.);
  EXPECT_EQ(text.Frame().Xmax, 30.);
  EXPECT_EQ(text.Frame().Ymin, 40.);
  EXPECT_EQ(text.Frame().Ymax, 40.);
  EXPECT_EQ(text.Pt(0).X, 30.);
  // A text has one point, and a larger index gives that same point, unlike the rectangle above.
  EXPECT_EQ(text.Pt(7).Y, 40.);
  // A tolerance of 0 hits nothing, not even at the exact position.
  EXPECT_FALSE(text.IsNear(XPt2D(30., 40.), 0.));
  EXPECT_TRUE(text.IsNear(XPt2D(30.5, 40.), 1.));
  EXPECT_EQ(text.TypeVector(), XGeoVectorPoint2D);
}

// A text of two characters or more names the figure, and a shorter one falls back to the French
// name of the kind. A text annotation gives its own text at any length. The empty kind and the
// unknown number 15 give no name at all.
TEST(XAnnotationTest, Names) {
  struct Case {
    uint32_t kind;
    const char* text;
    // Expected names are Latin-1. The arrow's name is split into two literals because the "c"
    // after \xE8 would otherwise be read as one more hexadecimal digit.
    const char* name;
  } cases[] = {
      {XAnnotationPolyline, "a", "Polyligne"},
      {XAnnotationPolyline, "ab", "ab"},
      {XAnnotationPolyline, "", "Polyligne"},
      {XAnnotationArrow, "",
       "Fl\xE8"
       "che"},
      {XAnnotationCurve, "x", "Courbe"},
      {XAnnotationPolygon, "", "Polygone"},
      {XAnnotationEllipse, "", "Ellipse"},
      {XAnnotationRectangle, "", "Rectangle"},
      {XAnnotationText, "a", "a"},
      {XAnnotationText, "", ""},
      {XAnnotationEmpty, "long text", ""},
      {15, "xy", ""},
  };
  for (const Case& c : cases) {
    XAnnotation a;
    a.SetType(c.kind);
    a.SetText(c.text);
    EXPECT_EQ(a.Name(), c.name) << c.kind << " " << c.text;
  }
}

// Only neighbours that are equal are merged, so A, B, A, B loses nothing. A polygon is then closed
// by repeating its first point, unless too few points are left: A, A, B shrinks to A, B, returns
// false and stays open.
TEST(XAnnotationTest, RemoveDoublePoints) {
  const XPt2D A(0., 0.), B(10., 0.), C(10., 10.);
  struct Case {
    uint32_t kind;
    std::vector<XPt2D> in, out;
    bool ok;
  } cases[] = {
      {XAnnotationPolygon, {A, B, A, B}, {A, B, A, B, A}, true},
      {XAnnotationPolygon, {A, A, B}, {A, B}, false},
      {XAnnotationPolygon, {A, B, C}, {A, B, C, A}, true},
      {XAnnotationPolygon, {A, B, B, C, A}, {A, B, C, A}, true},
      {XAnnotationPolyline, {A, A}, {A}, true},
      {XAnnotationPolyline, {}, {}, false},
  };
  for (const Case& c : cases) {
    XAnnotation a;
    Fill(a, c.kind, c.in);
    EXPECT_EQ(a.RemoveDoublePoints(), c.ok) << c.in.size();
    // Checked for the failing cases as well, because the list may have been shortened before the
    // method returned false.
    EXPECT_TRUE(SamePoints(a, c.out)) << c.in.size();
  }
}

TEST(XAnnotationTest, InsertPtGoesIntoTheFirstSegmentThatPasses) {
  XAnnotation line;
  Fill(line, XAnnotationPolyline, {{0., 0.}, {10., 0.}, {20., 0.}});
  // A click exactly on vertex 1: the segment that ends there passes first.
  ASSERT_TRUE(line.InsertPt(XPt2D(10., 0.), 0.5));
  // The new point goes in before vertex 1, at the same place, so the vertex appears twice.
  EXPECT_TRUE(SamePoints(line, {{0., 0.}, {10., 0.}, {10., 0.}, {20., 0.}}));
  ASSERT_TRUE(line.InsertPt(XPt2D(15., 0.2), 0.5));
  // The click is 0.2 from the line and is stored where it was made, not moved onto the segment.
  EXPECT_TRUE(SamePoints(line, {{0., 0.}, {10., 0.}, {10., 0.}, {15., 0.2}, {20., 0.}}));
  EXPECT_FALSE(line.InsertPt(XPt2D(15., 3.), 0.5));

  // An open polygon: a click on its closing side closes it first.
  XAnnotation poly;
  Fill(poly, XAnnotationPolygon, {{0., 0.}, {10., 0.}, {10., 10.}});
  // A first point at the origin is part of the frame.
  EXPECT_EQ(poly.Frame().Xmin, 0.);
  EXPECT_EQ(poly.Frame().Ymin, 0.);
  ASSERT_TRUE(poly.InsertPt(XPt2D(5., 4.95), 0.1));  // inside, next to the closing side
  // The closing side runs from (10, 10) to (0, 0), and the click is about 0.035 from it. The point
  // goes in after the last vertex and the first point is then repeated.
  EXPECT_TRUE(SamePoints(poly, {{0., 0.}, {10., 0.}, {10., 10.}, {5., 4.95}, {0., 0.}}));
  XAnnotation open;
  Fill(open, XAnnotationPolygon, {{0., 0.}, {10., 0.}, {10., 10.}});
  EXPECT_FALSE(open.InsertPt(XPt2D(7., 3.), 0.1));  // inside, far from every side
  // A failed insertion must not leave the closing point behind.
  EXPECT_TRUE(SamePoints(open, {{0., 0.}, {10., 0.}, {10., 10.}}));
}

TEST(XAnnotationTest, SetTypeAndEditing) {
  XAnnotation a;
  Fill(a, XAnnotationPolyline, {{0., 0.}, {4., 2.}});
  // Setting the same kind again keeps the points; only a different kind clears them, together with
  // the frame.
  a.SetType(XAnnotationPolyline);
  EXPECT_EQ(a.Points().size(), 2u);
  a.SetType(XAnnotationPolygon);
  EXPECT_TRUE(a.Points().empty());
  EXPECT_EQ(a.Frame().Xmax, 0.);

  XAnnotation b;
  Fill(b, XAnnotationPolyline, {{0., 0.}});
  b.MoveLastPt(5., 5.);  // fewer than two: appended
  b.MoveLastPt(6., 1.);
  // The first call appended (5, 5), and the second moved that point to (6, 1).
  EXPECT_TRUE(SamePoints(b, {{0., 0.}, {6., 1.}}));
  b.Translate(1., -1.);
  EXPECT_EQ(b.Frame().Xmin, 1.);
  EXPECT_EQ(b.Frame().Ymin, -1.);
  XAnnotation c;
  Fill(c, XAnnotationPolyline, {{7., 0.}, {8., 8.}});
  b.AppendPts(c);  // (7, 0) equals the last point: skipped
  EXPECT_TRUE(SamePoints(b, {{1., -1.}, {7., 0.}, {8., 8.}}));
  // Index 5 is past the three points and changes nothing; index 0 then removes (1, -1).
  b.RemovePt(5);
  b.RemovePt(0);
  EXPECT_TRUE(SamePoints(b, {{7., 0.}, {8., 8.}}));
  b.RemoveLastPt();
  // The frame shrinks with the list: without (8, 8) its right side goes back from 8 to 7.
  EXPECT_EQ(b.Frame().Xmax, 7.);
  EXPECT_TRUE(b.IsNear(XPt2D(7., 0.), 0.1) == false);  // one point: no segment

  XAnnotation line;
  Fill(line, XAnnotationPolyline, {{0., 0.}, {10., 0.}});
  EXPECT_TRUE(line.IsNear(XPt2D(5., 0.9), 1.));
  EXPECT_FALSE(line.IsNear(XPt2D(5., 1.1), 1.));
  // The point is on the line's extension, 1.5 past its end, so distance is measured to the segment
  // and not to the infinite line.
  EXPECT_FALSE(line.IsNear(XPt2D(11.5, 0.), 1.));
  EXPECT_FALSE(line.IsClosed());
  ASSERT_TRUE(line.LoadGeom());
  EXPECT_TRUE(line.IsLoaded());
  // Pts() is a flat list of X and Y values, so index 2 is the X of the second point. It is read
  // between LoadGeom and Unload.
  EXPECT_EQ(line.Pts()[2], 10.);
  line.Unload();
  EXPECT_FALSE(line.IsLoaded());
}

// Two outside tools give the reference: cs2cs turns the Lambert-93 ends into latitude and
// longitude, and geod measures between them on a sphere. The two lengths cover both ways of
// computing the arc.
TEST(XAnnotationTest, GreatCircleLengthAgainstGeod) {
  VTEST_REQUIRE_TOOL("cs2cs");
  VTEST_REQUIRE_TOOL("geod");
  const int saved = XGeoPref::ProjDefault;
  XGeoPref::ProjDefault = ProjLambert93;
  // 1118 m, and 0.5 m northwards (both angle differences below 1e-7 rad: the plane formula).
  for (const XPt2D& d : {XPt2D(1000., 500.), XPt2D(0., 0.5)}) {
    const double x0 = 652000., y0 = 6862000., dx = d.X, dy = d.Y;
    const vtest::ProgramResult geo =
        vtest::RunProgram({"cs2cs", "-f", "%.12f", "EPSG:2154", "EPSG:4171"},
                          std::to_string(x0) + " " + std::to_string(y0) + "\n" +
                              std::to_string(x0 + dx) + " " + std::to_string(y0 + dy) + "\n");
    ASSERT_EQ(geo.status, 0) << geo.err;
    // cs2cs gives latitude then longitude for EPSG:4171.
    std::istringstream lines(geo.out);
    std::string l1, l2;
    std::getline(lines, l1);
    std::getline(lines, l2);
    // Equal axes make the ellipsoid a sphere of 6371010 m radius. With -I geod reads latitude and
    // longitude pairs, the order cs2cs printed, and writes two azimuths before the distance, hence
    // word 2 below.
    const vtest::ProgramResult arc = vtest::RunProgram(
        {"geod", "+a=6371010", "+b=6371010", "-I", "-f", "%.9f", "-F", "%.6f"},
        Word(l1, 0) + " " + Word(l1, 1) + " " + Word(l2, 0) + " " + Word(l2, 1) + "\n");
    ASSERT_EQ(arc.status, 0) << arc.err;
    XAnnotation a;
    Fill(a, XAnnotationPolyline, {{x0, y0}, {x0 + dx, y0 + dy}});
    EXPECT_NEAR(a.GreatCircleLength(), std::stod(Word(arc.out, 2)), 1e-3) << dx << " " << arc.out;
  }
  XGeoPref::ProjDefault = saved;
}

// At the projection's origin, between the standard parallels 44 and 49, the map is smaller than
// the ground. 1000 m on the map is 1000 / 0.99905109, about 1000.95 m, on the ground.
TEST(XAnnotationTest, LengthWithoutAlterationAgainstProjScale) {
  VTEST_REQUIRE_TOOL("proj");
  // With -I the input is the projected point, and -V prints the scale factors. The projection is
  // conformal, so the meridian scale also holds for the east-west line measured below.
  const vtest::ProgramResult scale =
      vtest::RunProgram({"proj", "-V", "-I", "+proj=lcc", "+lat_0=46.5", "+lon_0=3", "+lat_1=49",
                         "+lat_2=44", "+x_0=700000", "+y_0=6600000", "+ellps=GRS80"},
                        "700000 6600000\n");
  ASSERT_EQ(scale.status, 0) << scale.err;
  const size_t at = scale.out.find("Meridian scale (h)");
  ASSERT_NE(at, std::string::npos) << scale.out;
  // Takes the number after the first colon that follows the label; stod skips the blanks and stops
  // at the end of the number.
  const double k = std::stod(scale.out.substr(scale.out.find(':', at) + 1));
  const int saved = XGeoPref::ProjDefault;
  XGeoPref::ProjDefault = ProjLambert93;
  XAnnotation a;
  Fill(a, XAnnotationPolyline, {{700000., 6600000.}, {701000., 6600000.}});
  EXPECT_NEAR(a.LengthNoAlteration(), 1000. / k, 1e-3);
  EXPECT_NEAR(a.LengthNoAlteration(), 1000. / 0.99905109, 1e-3);
  XGeoPref::ProjDefault = saved;
}

TEST(XAnnotationTest, InformationTextMeasuresTheDrawnFigure) {
  const int saved = XGeoPref::ProjDefault;
  XGeoPref::ProjDefault = ProjLambert93;
  auto page = [](XAnnotation& a) {
    std::ostringstream out;
    EXPECT_TRUE(a.WriteHtml(out));
    return out.str();
  };
  // Searching for the label and the value together ties each number to its own row.
  const std::string lengthRow = "<I>Longueur : </I><BR></TD> <TD><B>";
  const std::string areaRow = "<I>Surface : </I><BR></TD> <TD><B>";

  XAnnotation rect;
  Fill(rect, XAnnotationRectangle, {{700000., 6600050.}, {700100., 6600000.}});
  std::string text = page(rect);
  // The box is 100 m by 50 m: perimeter 300 m, area 5000 m2 or 0.50 ha.
  EXPECT_NE(text.find(lengthRow + "300.00 m"), std::string::npos) << text;
  EXPECT_NE(text.find(areaRow + "5000.00 m2"), std::string::npos) << text;
  EXPECT_NE(text.find(areaRow + "0.50 ha"), std::string::npos) << text;

  XAnnotation ellipse;
  Fill(ellipse, XAnnotationEllipse, {{700000., 6600050.}, {700100., 6600000.}});
  // The half axes are 50 and 25, which gives a perimeter of about 242.21 and an area of pi * 50 *
  // 25 = 3926.99.
  EXPECT_NEAR(ellipse.Length(), 242.21, 0.01);
  text = page(ellipse);
  EXPECT_NE(text.find(areaRow + "3926.99 m2"), std::string::npos) << text;
  EXPECT_NE(text.find("<I>Nombre de points</I> : 4<BR>"), std::string::npos) << text;

  // Counter-clockwise: the signed area is negative, the user still sees its size.
  XAnnotation ccw;
  Fill(ccw, XAnnotationPolygon,
       {{700000., 6600000.},
        {700100., 6600000.},
        {700100., 6600050.},
        {700000., 6600050.},
        {700000., 6600000.}});
  EXPECT_LT(ccw.Area(), 0.);
  text = page(ccw);
  EXPECT_NE(text.find(areaRow + "5000.00 m2"), std::string::npos) << text;

  XAnnotation named;
  Fill(named, XAnnotationPolyline, {{2.1, 48.5}, {2.2, 48.6}});
  named.SetText("a<b");
  // An attribute name and its value, each with a character that HTML must escape. The Latin-1 byte
  // E9 is expected unchanged.
  named.WriteAttributes({"cl\xE9&", "x\"y"});
  text = page(named);
  EXPECT_NE(text.find("<TD>a&lt;b<BR>"), std::string::npos) << text;
  // The raw text must not appear anywhere in the page, not just in the cell checked above.
  EXPECT_EQ(text.find("a<b"), std::string::npos);
  EXPECT_NE(text.find("cl\xE9&amp; : "), std::string::npos) << text;
  EXPECT_NE(text.find("x&quot;y"), std::string::npos) << text;
  EXPECT_NE(text.find("2.100000 ; 48.500000<BR>"), std::string::npos) << text;
  XGeoPref::ProjDefault = saved;
}
