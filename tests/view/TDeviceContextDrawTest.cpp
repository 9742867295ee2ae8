// Drawing of the objects of the data base through the device context, checked on the
// pixels of RGB32 images at the positions of the truncation rule.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

#include "TGeoRaster.h"
#include "TestTools.h"
#include "ViewFakes.h"
#include "ViewTestTools.h"
#include "XAppPref.h"
#include "XDtmShader.h"
#include "XDtmSource.h"
#include "XGeoMap.h"

using vtest::Canvas;
using vtest::FakePoint;
using vtest::FakeVector;
using vtest::MakeRepres;

namespace {

const QRgb kWhite = qRgb(255, 255, 255);

bool Lit(const QImage& image, int x, int y) { return image.pixel(x, y) != kWhite; }

int CountColour(const QImage& image, QRgb colour) {
  int n = 0;
  // The match is exact. Pixels of an RGB32 image read back with alpha 255, as qRgb also builds
  // them, so whole values can be compared.
  for (int y = 0; y < image.height(); y++)
    for (int x = 0; x < image.width(); x++) n += image.pixel(x, y) == colour;
  return n;
}

// Keeps the halo switch and the export flag, and restores them.
struct FlagGuard {
  // The initializers take the current values when the guard is created. The destructor puts them
  // back even when an ASSERT leaves the test early, so a later test does not inherit changed
  // flags.
  bool halo = XAppPref::ShadedFonts, smooth = XAppPref::SmoothZoom;
  bool exporting = ExportInProgress;
  ~FlagGuard() {
    XAppPref::ShadedFonts = halo;
    XAppPref::SmoothZoom = smooth;
    ExportInProgress = exporting;
  }
};

}  // namespace

TEST(DrawObjectTest, LineLightsItsPixelsAndEveryLoadIsUnloaded) {
  Canvas canvas(100, 10);
  XGeoRepres repres = MakeRepres(0x000000, -1, 0, 1);
  FakeVector line(XGeoVectorLine2D, {{0., 5.}, {10., 5.}});
  line.OwnRepres = &repres;
  ASSERT_TRUE(canvas.dc.DrawObject(&line, XFrame(0., 0., 100., 10.), 1.));
  // The line runs from x = 0 to 10 at y = 5 in a view 10 units high, so it lights row 10 - 5 = 5
  // and columns 0 to 10, both ends included: 11 pixels and no others.
  for (int x = 0; x < 100; x++)
    for (int y = 0; y < 10; y++)
      ASSERT_EQ(Lit(canvas.image, x, y), y == 5 && x <= 10) << x << "," << y;
  EXPECT_EQ(line.loads, 1);
  EXPECT_EQ(line.unloads, 1);
  // The style is a local of the test and is only lent to the object, so the pointer is taken back
  // before the object is destroyed.
  line.OwnRepres = nullptr;
}

TEST(DrawObjectTest, SubPixelObjectsAndHiddenOnes) {
  XGeoRepres repres = MakeRepres(0x000000, -1, 0, 2);
  const XFrame view(0., 0., 100., 10.);
  {
    // A line of 0.5 x 0.5 pixels: a two-pixel diagonal, without reading the geometry.
    Canvas canvas(100, 10);
    FakeVector line(XGeoVectorLine2D, {{20.1, 5.1}, {20.6, 5.6}});
    line.OwnRepres = &repres;
    ASSERT_TRUE(canvas.dc.DrawObject(&line, view, 1.));
    // A count of zero shows that the object was judged from its frame alone. The ends fall at
    // (20.1, 4.9) and (20.6, 4.4) in pixels, all within pixel (20, 4).
    EXPECT_EQ(line.loads, 0);
    EXPECT_TRUE(Lit(canvas.image, 20, 4));
    EXPECT_TRUE(Lit(canvas.image, 21, 5));
    EXPECT_LE(vtest::LitBox(canvas.image).width(), 3);
    line.OwnRepres = nullptr;
  }
  {
    // A point of that size is drawn as a point: its circle of 2 x size pixels.
    Canvas canvas(100, 10);
    FakePoint point(50.2, 5.2, "");
    point.OwnRepres = &repres;
    ASSERT_TRUE(canvas.dc.DrawObject(&point, view, 1.));
    // The point falls at (50.2, 4.8), truncated to (50, 4). With size 2 the circle is 4 pixels
    // wide, from 2 before that pixel to 1 after it: columns 48 to 51 and rows 2 to 5.
    EXPECT_EQ(vtest::LitBox(canvas.image), QRect(QPoint(48, 2), QPoint(51, 5)));
    point.OwnRepres = nullptr;
  }
  // Only a hidden source makes DrawObject return false. The other three cases return true although
  // nothing is drawn, so true does not mean that pixels were lit.
  struct Case {
    const char* what;
    bool mapVisible, visible, inScale, withRepres, result;
  } cases[] = {
      {"hidden source", false, true, true, true, false},
      {"hidden object", true, false, true, true, true},
      {"out of the scale range", true, true, false, true, true},
      {"no representation", true, true, true, false, true},
  };
  for (const Case& c : cases) {
    Canvas canvas(100, 10);
    XGeoMap map;
    map.SetVisible(c.mapVisible);
    XGeoRepres style = MakeRepres(0x000000, -1, 0, 1);
    if (!c.inScale) style.max_scale = 100;
    FakeVector line(XGeoVectorLine2D, {{0., 5.}, {50., 5.}});
    line.map = &map;
    line.SetVisible(c.visible);
    line.OwnRepres = c.withRepres ? &style : nullptr;
    EXPECT_EQ(canvas.dc.DrawObject(&line, view, 1.), c.result) << c.what;
    EXPECT_TRUE(vtest::LitBox(canvas.image).isEmpty()) << c.what;
    // An object may be loaded or not in these cases; what counts is that each load is matched by
    // an unload.
    EXPECT_EQ(line.loads, line.unloads) << c.what;
    line.OwnRepres = nullptr;
  }
}

TEST(DrawObjectTest, PartsFarOutsideTheViewAreClippedFirst) {
  // At 0.1 mm a pixel, a 4000 km line lies 2e10 pixels out on either side.
  const double r = 0.0001;
  const XFrame view(0., 0., 0.01, 0.001);
  XGeoRepres repres = MakeRepres(0x000000, -1, 0, 1);
  XGeoRepres filled = MakeRepres(-1, 0xFF0000);
  struct Case {
    const char* what;
    int type;
    // Each far shape has a near twin that covers the view in the same way but ends just outside
    // it. The near line, for instance, starts at -0.0002, which is 2 pixels left of the edge.
    std::vector<XPt2D> far, near;
    XGeoRepres* style;
  } cases[] = {
      {"horizontal line",
       XGeoVectorLine2D,
       {{-2e6, 0.00045}, {2e6, 0.00045}},
       {{-0.0002, 0.00045}, {0.0102, 0.00045}},
       &repres},
      {"vertical line",
       XGeoVectorLine2D,
       {{0.00525, -2e6}, {0.00525, 2e6}},
       {{0.00525, -0.0002}, {0.00525, 0.0012}},
       &repres},
      {"filled square",
       XGeoVectorPoly2D,
       {{-2e6, -2e6}, {2e6, -2e6}, {2e6, 2e6}, {-2e6, 2e6}},
       {{-0.001, -0.001}, {0.011, -0.001}, {0.011, 0.002}, {-0.001, 0.002}},
       &filled},
  };
  for (const Case& c : cases) {
    Canvas far(100, 10), near(100, 10);
    FakeVector a(c.type, c.far), b(c.type, c.near);
    a.OwnRepres = b.OwnRepres = c.style;
    ASSERT_TRUE(far.dc.DrawObject(&a, view, r)) << c.what;
    ASSERT_TRUE(near.dc.DrawObject(&b, view, r)) << c.what;
    // Two blank canvases would be equal too, so the near image must first be shown to hold
    // something.
    EXPECT_FALSE(vtest::LitBox(near.image).isEmpty()) << c.what;
    EXPECT_EQ(far.image, near.image) << c.what;
    a.OwnRepres = b.OwnRepres = nullptr;
  }
}

TEST(DrawObjectTest, PolygonsRingsHolesAndPatterns) {
  const XFrame view(0., 0., 100., 100.);
  {
    // No fill and a ring that does not repeat its first vertex: the closing side stays open.
    Canvas canvas(100, 100);
    XGeoRepres repres = MakeRepres(0x000000, -1, 0, 1);
    // In pixels the ring goes (10, 10), (90, 10), (90, 90), (10, 90). The side from the last
    // vertex back to the first, along column 10, is the one left out.
    FakeVector ring(XGeoVectorPoly2D, {{10., 90.}, {90., 90.}, {90., 10.}, {10., 10.}});
    ring.OwnRepres = &repres;
    ASSERT_TRUE(canvas.dc.DrawObject(&ring, view, 1.));
    EXPECT_TRUE(Lit(canvas.image, 50, 10));   // top side
    EXPECT_TRUE(Lit(canvas.image, 90, 50));   // right side
    EXPECT_TRUE(Lit(canvas.image, 50, 90));   // bottom side
    EXPECT_FALSE(Lit(canvas.image, 10, 50));  // the closing side is not drawn
    ring.OwnRepres = nullptr;
  }
  {
    // Two rings filled: the inner one is a hole.
    Canvas canvas(100, 100);
    XGeoRepres repres = MakeRepres(-1, 0x00FF00);
    // The list {0, 5} gives the index at which each ring starts. Both rings turn the same way, so
    // the hole cannot come from opposite directions: it needs the even-odd rule, as a winding
    // count would fill the centre.
    FakeVector poly(XGeoVectorMPoly2D,
                    {{10., 10.},
                     {90., 10.},
                     {90., 90.},
                     {10., 90.},
                     {10., 10.},
                     {40., 40.},
                     {60., 40.},
                     {60., 60.},
                     {40., 60.},
                     {40., 40.}},
                    {0, 5});
    poly.OwnRepres = &repres;
    ASSERT_TRUE(canvas.dc.DrawObject(&poly, view, 1.));
    EXPECT_EQ(canvas.image.pixel(20, 20), qRgb(0, 255, 0));
    EXPECT_EQ(canvas.image.pixel(50, 50), kWhite);
    EXPECT_EQ(canvas.image.pixel(5, 5), kWhite);
    poly.OwnRepres = nullptr;
  }
  {
    // A pattern is anchored to the polygon: moved by 3 pixels, it moves by 3 pixels.
    XGeoRepres repres = MakeRepres(-1, 0x0000FF, 21u << 8);
    Canvas a(100, 100), b(100, 100);
    FakeVector p1(XGeoVectorPoly2D, {{20., 80.}, {60., 80.}, {60., 40.}, {20., 40.}, {20., 80.}});
    FakeVector p2(XGeoVectorPoly2D, {{23., 80.}, {63., 80.}, {63., 40.}, {23., 40.}, {23., 80.}});
    p1.OwnRepres = p2.OwnRepres = &repres;
    ASSERT_TRUE(a.dc.DrawObject(&p1, view, 1.));
    ASSERT_TRUE(b.dc.DrawObject(&p2, view, 1.));
    int differ = 0, blue = 0;
    // The loops stay one pixel inside the square, which covers 20 to 60, so that edge pixels do
    // not matter. Each pixel is compared with the one 3 columns further right in the second image.
    for (int y = 21; y < 59; y++)
      for (int x = 21; x < 59; x++) {
        differ += a.image.pixel(x, y) != b.image.pixel(x + 3, y);
        blue += a.image.pixel(x, y) == qRgb(0, 0, 255);
      }
    EXPECT_EQ(differ, 0);
    // Equal images prove nothing if both are blank, so enough blue must be present as well.
    EXPECT_GT(blue, 100);
    p1.OwnRepres = p2.OwnRepres = nullptr;
  }
}

TEST(DrawObjectTest, MultipointsAndTiePoints) {
  const XFrame view(0., 0., 100., 100.);
  {
    // Three points on one pixel are drawn once: at 50 % one blend, not three.
    Canvas canvas(100, 100);
    XGeoRepres repres = MakeRepres(0x000000, -1, 0, 1);
    repres.transparency = 50;
    FakeVector points(XGeoVectorMPoint2D, {{50.2, 50.2}, {50.4, 50.6}, {50.7, 50.3}});
    points.OwnRepres = &repres;
    ASSERT_TRUE(canvas.dc.DrawObject(&points, view, 1.));
    // All three points truncate to pixel (50, 49). One blend of black at 50 % over white gives
    // about 128; three in a row would give about 32.
    EXPECT_NEAR(qRed(canvas.image.pixel(50, 49)), 128, 2);
    points.OwnRepres = nullptr;
  }
  {
    Canvas canvas(100, 100);
    XGeoRepres repres = MakeRepres(0x000000, -1, 0, 1);
    FakeVector points(XGeoVectorMPoint2D, {{10.5, 90.5}, {20.5, 80.5}, {30.5, 70.5}});
    // With one colour per vertex, the style's black is replaced point by point. The Y values 90.5,
    // 80.5 and 70.5 give rows 9, 19 and 29.
    points.colours = {0xFF0000, 0x00FF00, 0x0000FF};
    points.OwnRepres = &repres;
    ASSERT_TRUE(canvas.dc.DrawObject(&points, view, 1.));
    EXPECT_EQ(canvas.image.pixel(10, 9), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.image.pixel(20, 19), qRgb(0, 255, 0));
    EXPECT_EQ(canvas.image.pixel(30, 29), qRgb(0, 0, 255));
    points.OwnRepres = nullptr;
  }
  {
    Canvas canvas(100, 100);
    XGeoRepres repres = MakeRepres(0x000000, -1, 0, 0);
    FakePoint tie(40., 60., "");
    tie.tie = true;
    tie.residual = XPt3D(10., 0., 5.);
    tie.OwnRepres = &repres;
    ASSERT_TRUE(canvas.dc.DrawObject(&tie, view, 1.));
    for (int x = 40; x <= 50; x++) EXPECT_TRUE(Lit(canvas.image, x, 40)) << x;
    for (int y = 40; y <= 45; y++) EXPECT_TRUE(Lit(canvas.image, 40, y)) << y;
    EXPECT_FALSE(Lit(canvas.image, 52, 40));
    EXPECT_FALSE(Lit(canvas.image, 40, 47));
    tie.OwnRepres = nullptr;
  }
}

namespace {

// The image of one labelled point at (50, 50) of a 200 x 100 view, at resolution r.
QImage LabelImage(FakePoint& point, XGeoRepres& repres, double r) {
  // The canvas shrinks as r grows, so the view always fills it: at r = 5 it is 40 x 20 and the
  // point (50, 50) lies on pixel (10, 10); at r = 5.1 it is 39 x 19 and the point on (9, 9).
  Canvas canvas(int(200 / r), int(100 / r));
  point.OwnRepres = &repres;
  canvas.dc.DrawObject(&point, XFrame(0., 0., 200., 100.), r);
  point.OwnRepres = nullptr;
  canvas.painter.end();
  return canvas.image;
}

// Lit pixels beyond the symbol's box around (x, y).
QRect LabelBox(const QImage& image, int x, int y, int symbol) {
  // Pixels at most symbol away from (x, y) in both directions are skipped, so the point's own mark
  // is not taken for text. An empty result therefore means that no label was drawn.
  QRect box;
  for (int j = 0; j < image.height(); j++)
    for (int i = 0; i < image.width(); i++)
      if (Lit(image, i, j) && (std::abs(i - x) > symbol || std::abs(j - y) > symbol))
        box |= QRect(i, j, 1, 1);
  return box;
}

}  // namespace

TEST(DrawObjectTest, PointLabels) {
  FlagGuard guard;
  // The halo is switched off first, because its pixels would enlarge the label boxes measured
  // below.
  XAppPref::ShadedFonts = false;
  XGeoRepres repres = MakeRepres(0x000000, -1, 0, 1);
  {
    // Importance 10 is labelled while 50 / r is at least 10; a selected point always.
    FakePoint point(50., 50., "Gare");
    point.importance = 10;
    EXPECT_FALSE(LabelBox(LabelImage(point, repres, 5.), 10, 10, 2).isEmpty());
    EXPECT_TRUE(LabelBox(LabelImage(point, repres, 5.1), 9, 9, 2).isEmpty());
    point.SetSelected(true);
    EXPECT_FALSE(LabelBox(LabelImage(point, repres, 5.1), 9, 9, 2).isEmpty());
  }
  {
    // A name made of a single space counts as no label at all.
    FakePoint blank(50., 50., " ");
    EXPECT_TRUE(LabelBox(LabelImage(blank, repres, 1.), 50, 50, 2).isEmpty());
    FakePoint point(50., 50., "Gare");
    XGeoRepres none = MakeRepres(0x000000, -1, 8u << 24, 1);
    EXPECT_TRUE(LabelBox(LabelImage(point, none, 1.), 50, 50, 2).isEmpty());
    // Above right by default: left and bottom on the point.
    const QRect right = LabelBox(LabelImage(point, repres, 1.), 50, 50, 2);
    // The label may start up to 2 pixels left of the point and end 1 pixel below it, to leave room
    // for the shape of the glyphs.
    EXPECT_GE(right.left(), 48);
    EXPECT_LE(right.bottom(), 51);
    // Size 0: centred on the point.
    XGeoRepres centred = MakeRepres(0x000000, -1, 0, 0);
    FakePoint xx(50., 50., "HH");
    // The whole image is measured here, without leaving out a symbol box, because the text itself
    // covers the point.
    const QRect box = vtest::LitBox(LabelImage(xx, centred, 1.));
    EXPECT_NEAR((box.left() + box.right()) / 2., 50., 1.);
    EXPECT_NEAR((box.top() + box.bottom()) / 2., 50., 1.5);
  }
  {
    // The halo rings the text when there is no fill.
    FakePoint point(50., 50., "Gare");
    XAppPref::ShadedFonts = true;
    const int on = CountColour(LabelImage(point, repres, 1.), qRgb(250, 250, 250));
    XAppPref::ShadedFonts = false;
    // Without it, only an antialiased edge pixel may happen to have that grey.
    const int off = CountColour(LabelImage(point, repres, 1.), qRgb(250, 250, 250));
    EXPECT_GT(on, 20);
    EXPECT_LE(off, 2);
  }
  {
    XGeoMap utf8, latin1;
    utf8.Utf8 = true;
    // Both names read "Été": as C3 89 and C3 A9 in UTF-8, and as C9 and E9 in Latin-1. The Utf8
    // flag of the map decides how the bytes are decoded, so the two images must be identical.
    FakePoint a(50., 50., "\xC3\x89t\xC3\xA9"), b(50., 50., "\xC9t\xE9");
    a.map = &utf8;
    b.map = &latin1;
    const QImage ia = LabelImage(a, repres, 1.), ib = LabelImage(b, repres, 1.);
    EXPECT_FALSE(LabelBox(ia, 50, 50, 2).isEmpty());
    EXPECT_EQ(ia, ib);
  }
  {
    FakePoint point(100., 50., "Longue gare");
    const QRect flat = LabelBox(LabelImage(point, repres, 1.), 100, 50, 2);
    point.rotation = 90;
    const QRect turned = LabelBox(LabelImage(point, repres, 1.), 100, 50, 2);
    // Only the change of shape is checked: the text is wider than high when flat and higher than
    // wide at 90 degrees. The direction of the turn is not tested.
    EXPECT_GT(flat.width(), flat.height());
    EXPECT_GT(turned.height(), turned.width());
  }
}

TEST(DrawObjectTest, ClipMaskAndNoClip) {
  Canvas canvas(100, 100);
  FakeVector mask(XGeoVectorPoly2D, {{10., 90.}, {90., 90.}, {50., 10.}, {10., 90.}});
  const XFrame view(0., 0., 100., 100.);
  ASSERT_TRUE(canvas.dc.ClipObject(&mask, view, 1.));
  EXPECT_EQ(mask.loads, mask.unloads);
  canvas.painter.fillRect(QRect(0, 0, 100, 100), QColor(255, 0, 0));
  // The triangle's pixels: y from 10 (top) to 90, apex (50, 90) in ground units.
  int outside = 0, inside = 0;
  for (int y = 0; y < 100; y++)
    for (int x = 0; x < 100; x++) {
      // The pixel centre is taken back to ground units. At height gy the triangle's half width is
      // (gy - 10) / 2, so 20 at gy = 50: pixels closer than 19 to the axis must be red, those
      // beyond 21 white, and the strip between is not judged.
      const double gx = x + 0.5, gy = 100. - (y + 0.5);
      const bool in = gy >= 10.5 && gy <= 89.5 && std::fabs(gx - 50.) < (gy - 10.) * 0.5 - 1.;
      const bool out = gy < 9. || gy > 91. || std::fabs(gx - 50.) > (gy - 10.) * 0.5 + 1.;
      if (out && Lit(canvas.image, x, y)) outside++;
      if (in && !Lit(canvas.image, x, y)) inside++;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(inside, 0);
  ASSERT_TRUE(canvas.dc.NoClip());
  canvas.painter.fillRect(QRect(0, 0, 100, 100), QColor(255, 0, 0));
  // All 10000 pixels must be red, which shows that no part of the earlier mask is still in force.
  EXPECT_EQ(CountColour(canvas.image, qRgb(255, 0, 0)), 100 * 100);
  EXPECT_FALSE(canvas.dc.ClipObject(nullptr, view, 1.));
}

namespace {

// A raster layer without a file that records its draws and reopenings.
class RasterSpy : public TGeoRaster {
 public:
  // The bounds lie inside the 100 x 100 view of the test, so the layer is not rejected as out of
  // sight. No file is needed, because the opening and drawing calls are overridden to succeed.
  RasterSpy() { Bounds = XFrame(10., 10., 60., 60.); }
  bool OpenImage() override { return true; }
  bool Draw(TDeviceContext*, const XFrame&, double) override {
    draws++;
    return true;
  }
  bool PrepareImage() override {
    prepares++;
    return true;
  }
  int draws = 0, prepares = 0;
};

// The vector part holds just two opposite corners of the node frame; the step and the path of the
// grid file come through the XDtmSource interface.
class FakeDtm : public FakeVector, public XDtmSource {
 public:
  FakeDtm(const XFrame& nodes, double step, const std::string& path)
      : FakeVector(XGeoVectorDtm, {{nodes.Xmin, nodes.Ymin}, {nodes.Xmax, nodes.Ymax}}),
        m_dStep(step),
        m_Path(path) {}
  double PixelSize() const override { return m_dStep; }
  std::string DataFilePath() const override { return m_Path; }

 private:
  double m_dStep;
  std::string m_Path;
};

}  // namespace

TEST(DrawObjectTest, RasterIsReopenedOnlyDuringAnExport) {
  FlagGuard guard;
  XGeoRepres repres = MakeRepres(-1, -1);
  RasterSpy raster;
  raster.OwnRepres = &repres;
  Canvas canvas(100, 100);
  const XFrame view(0., 0., 100., 100.);
  // The flag is set explicitly for both halves of the test. The counters run on, so the second
  // draw brings draws to 2 while prepares goes from 0 to 1.
  ExportInProgress = false;
  ASSERT_TRUE(canvas.dc.DrawObject(&raster, view, 1.));
  EXPECT_EQ(raster.draws, 1);
  EXPECT_EQ(raster.prepares, 0);
  ExportInProgress = true;
  ASSERT_TRUE(canvas.dc.DrawObject(&raster, view, 1.));
  EXPECT_EQ(raster.draws, 2);
  EXPECT_EQ(raster.prepares, 1);
  raster.OwnRepres = nullptr;
}

TEST(DrawObjectTest, DtmDrawsItsGridShadedAroundItsNodes) {
  VTEST_REQUIRE_TOOL("gdal_translate");
  FlagGuard guard;
  // Exact cell colours are compared below, and interpolation between neighbouring cells would
  // change them.
  XAppPref::SmoothZoom = false;
  vtest::TempDir dir;
  // 4 x 3 nodes 25 m apart; the grid's cells are centred on them.
  const float values[12] = {100, 110, 120, 135, 105, 118, 131, 150, 112, 126, 145, 170};
  // The corner is given for the cells, not the nodes: 1000 - 12.5 = 987.5 and 2000 - 12.5 =
  // 1987.5. Rows are written from north to south, so values[0] is the top left cell.
  std::string asc =
      "ncols 4\nnrows 3\nxllcorner 987.5\nyllcorner 1987.5\ncellsize 25\nNODATA_value -9999\n";
  for (int j = 0; j < 3; j++) {
    for (int i = 0; i < 4; i++) asc += std::to_string(values[j * 4 + i]) + " ";
    asc += "\n";
  }
  ASSERT_TRUE(vtest::WriteFile(dir.File("grid.asc"), asc));
  ASSERT_EQ(vtest::RunProgram({"gdal_translate", "-q", "-ot", "Float32", dir.File("grid.asc"),
                               dir.File("grid.tif")})
                .status,
            0);

  XGeoRepres repres = MakeRepres(0x000000, -1, 0, 1);
  // Four nodes span three steps, 1000 to 1075, and three nodes span two, 2000 to 2050.
  FakeDtm dtm(XFrame(1000., 2000., 1075., 2050.), 25., dir.File("grid.tif"));
  dtm.OwnRepres = &repres;
  const XFrame view(900., 1900., 1200., 2150.);
  Canvas canvas(300, 250);
  ASSERT_TRUE(canvas.dc.DrawObject(&dtm, view, 1.));
  // Frame of the drawn raster: the nodes widened by half a step, 987.5..1087.5 x 1987.5..2062.5.
  EXPECT_EQ(vtest::LitBox(canvas.image), QRect(QPoint(88, 88), QPoint(187, 162)));
  uint8_t shaded[12 * 3];
  XDtmShader shader(25., false, false);
  // The same values go straight through the shader to give the expected colours, three bytes per
  // cell, so the test checks the placing of the cells and not the shading formula.
  shader.RenderBlock(values, 4, 3, shaded, 0);
  for (int j = 0; j < 3; j++)
    for (int i = 0; i < 4; i++) {
      const uint8_t* c = shaded + (j * 4 + i) * 3;
      // Each cell is 25 pixels wide, so offset 12 is its middle. For i = 0 this is column 100,
      // which is the node at 1000 - 900.
      EXPECT_EQ(canvas.image.pixel(88 + 25 * i + 12, 88 + 25 * j + 12), qRgb(c[0], c[1], c[2]))
          << i << "," << j;
    }

  // Frame only: the rectangle of the node frame, corners rounded to the nearest pixel.
  Canvas frame(300, 250);
  // The left edge, 100.4, rounds to 100 and the right one, 175.6, to 176. Truncation would give
  // 175 and fail the box below.
  FakeDtm shifted(XFrame(1000.4, 2000., 1075.6, 2050.), 25., dir.File("grid.tif"));
  shifted.OwnRepres = &repres;
  ASSERT_TRUE(frame.dc.DrawDtm(&shifted, view, 1., true));
  EXPECT_EQ(vtest::LitBox(frame.image), QRect(QPoint(100, 100), QPoint(176, 150)));
  EXPECT_FALSE(Lit(frame.image, 140, 125));
  dtm.OwnRepres = shifted.OwnRepres = nullptr;
}

TEST(DrawObjectTest, SelectionCirclesAndVertexLabels) {
  const XFrame view(0., 0., 20., 20.);
  XGeoRepres repres = MakeRepres(0xFF0000, -1, 0, 1);
  auto draw = [&](FakeVector& obj, double r, QImage* image) {
    // The 20-unit view gives 80 pixels a side at r = 0.25 and 100 at r = 0.2, which puts the
    // vertex (10, 10) on pixel (40, 40) or (50, 50).
    Canvas canvas(int(20 / r), int(20 / r));
    obj.OwnRepres = &repres;
    const bool drawn = canvas.dc.DrawSelection(&obj, view, r);
    obj.OwnRepres = nullptr;
    canvas.painter.end();
    *image = canvas.image;
    return drawn;
  };
  FakeVector one(XGeoVectorPoint3D, {{10., 10.}});
  vtest::SetZ(one, {12.351});
  QImage coarse, fine;
  ASSERT_TRUE(draw(one, 0.25, &coarse));
  // One vertex: a circle of radius 10 around pixel (40, 40).
  EXPECT_EQ(vtest::LitBox(coarse), QRect(QPoint(30, 30), QPoint(49, 49)));
  EXPECT_EQ(one.loads, one.unloads);
  // Below 0.23 the vertex is labelled with its Z at (x + 10, y).
  ASSERT_TRUE(draw(one, 0.2, &fine));
  auto expected = [](const QString& text) {
    Canvas canvas(100, 100);
    canvas.painter.setPen(QPen(QColor(255, 0, 0), 1));
    // A one-pixel outline reaches one pixel past the width of its rectangle, so 19 gives a circle
    // 20 pixels wide, from 40 to 59. That is the same size as the box from 30 to 49 checked above.
    canvas.painter.drawEllipse(QRect(40, 40, 19, 19));
    canvas.painter.drawText(QPoint(60, 50), text);
    canvas.painter.end();
    return canvas.image;
  };
  EXPECT_EQ(fine, expected(QStringLiteral("12.35")));
  // A vertex without a height still gets its circle, with a fixed word in place of the number. For
  // a real height, 12.351 was cut to two decimals above.
  vtest::SetZ(one, {XGEO_NO_DATA});
  ASSERT_TRUE(draw(one, 0.2, &fine));
  EXPECT_EQ(fine, expected(QStringLiteral("NOZ")));

  // The line starts at 30, beyond the 20-unit view, so nothing is selected for drawing and the
  // call returns false.
  FakeVector outside(XGeoVectorLine2D, {{30., 30.}, {40., 40.}});
  QImage none;
  EXPECT_FALSE(draw(outside, 0.25, &none));
}
