// Pens, brushes, fonts, decorations and symbols of the device context, checked on the
// pixels of RGB32 images drawn without antialiasing.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

#include "TDeviceContext.h"
#include "TestArtifacts.h"
#include "ViewTestTools.h"
#include "XGeoRepres.h"

using vtest::Canvas;
using vtest::MakeRepres;

namespace {

constexpr double Pi = 3.14159265358979323846;

// A pixel counts as lit when it differs from pure white at all, so the helper works only on a
// white ground and also catches pale colours. The coordinates must lie inside the image.
bool Lit(const QImage& image, int x, int y) { return image.pixel(x, y) != qRgb(255, 255, 255); }
// Pixel (c, r) covers the coordinates from c up to c + 1, so the point is floored, not rounded: x
// = 31.34 and x = 31.9 both fall in column 31.
bool LitAt(const QImage& image, const QPointF& p) {
  return Lit(image, int(std::floor(p.x())), int(std::floor(p.y())));
}
// Some pixel within half a pixel of p (in x and y) is lit.
bool LitNear(const QImage& image, const QPointF& p) {
  // The four diagonal offsets absorb the rounding of a line end to a neighbouring pixel. For p =
  // (71.34, 45) they test columns 70 and 71 in rows 44 and 45, and one lit pixel is enough.
  for (double dx : {-0.5, 0.5})
    for (double dy : {-0.5, 0.5})
      if (LitAt(image, p + QPointF(dx, dy))) return true;
  return false;
}

}  // namespace

// The expected answers follow from scale = resolution * 96 / 0.0254, with the resolution in metres
// per pixel. 6.6 gives about 1:24945 and passes a maximum of 25000, while 6.7 gives about 1:25323
// and fails. Likewise 1.3 gives 4913, under the minimum of 5000, and 1.4 gives 5291. A bound of 0
// means no limit on that side, which is why 1e9 is visible with both at 0.
TEST(TDeviceContextTest, ScaleRangeBoundsAreInclusiveAt96PixelsAnInch) {
  struct Case {
    uint32_t min, max;
    double resolution;
    bool visible;
  } cases[] = {
      {0, 25000, 6.6, true},     {0, 25000, 6.7, false}, {5000, 0, 1.3, false},
      {5000, 0, 1.4, true},      {0, 0, 1e9, true},      {5000, 25000, 3.0, true},
      {5000, 25000, 7.0, false},
  };
  for (const Case& c : cases) {
    XGeoRepres repres = MakeRepres(0, -1);
    repres.min_scale = c.min;
    repres.max_scale = c.max;
    EXPECT_EQ(TDeviceContext::ScaleVisible(&repres, c.resolution), c.visible)
        << c.min << " " << c.max << " " << c.resolution;
  }
  EXPECT_FALSE(TDeviceContext::ScaleVisible(nullptr, 1.0));
}

TEST(TDeviceContextTest, TransparencyBecomesThePainterOpacityOnlyWhenUsed) {
  Canvas canvas(20, 10);
  XGeoRepres repres = MakeRepres(0, 0xFF0000);
  repres.transparency = 30;
  ASSERT_TRUE(canvas.dc.SetRepres(&repres));
  // The transparency is a percentage, so 30 leaves an opacity of 1 - 0.30 = 0.7. Red over white
  // then keeps its full red channel, and green and blue come to 255 * 0.3 = 76.5, hence 77 with a
  // tolerance of 1 below.
  EXPECT_DOUBLE_EQ(canvas.painter.opacity(), 0.7);
  canvas.painter.fillRect(QRect(0, 0, 10, 10), QColor(255, 0, 0));
  const QRgb c = canvas.image.pixel(5, 5);
  EXPECT_EQ(qRed(c), 255);
  EXPECT_NEAR(qGreen(c), 77, 1);
  EXPECT_NEAR(qBlue(c), 77, 1);

  Canvas other(10, 10);
  // 0.4 is neither the default opacity of 1 nor the 0.7 that the representation asks for, so a
  // reset would show as well as an unwanted change. With the switch off, SetRepres must leave the
  // painter's opacity alone.
  other.painter.setOpacity(0.4);
  other.dc.UseTransparency = false;
  ASSERT_TRUE(other.dc.SetRepres(&repres));
  EXPECT_DOUBLE_EQ(other.painter.opacity(), 0.4);
  EXPECT_FALSE(other.dc.SetRepres(nullptr));
}

TEST(TDeviceContextTest, PatternFillTypesDrawTheirRowsAnchoredAtTheBrushOrigin) {
  // Rows of fill types 15 to 34, most significant bit leftmost.
  const uint8_t rows[20][8] = {
      {0x00, 0x00, 0x18, 0x24, 0x24, 0x18, 0x00, 0x00},
      {0x18, 0x24, 0xC3, 0x00, 0xC0, 0x21, 0x1E, 0x00},
      {0x00, 0x00, 0x10, 0x38, 0x10, 0x10, 0x10, 0x00},
      {0x80, 0x80, 0x88, 0x88, 0x08, 0x08, 0x00, 0x00},
      {0x80, 0x48, 0x50, 0x20, 0x00, 0x00, 0x00, 0x00},
      {0xDC, 0x00, 0x24, 0x14, 0x15, 0x3E, 0x00, 0x00},
      {0x00, 0x18, 0x18, 0x7E, 0x7E, 0x18, 0x18, 0x00},
      {0x00, 0x00, 0x10, 0x38, 0x10, 0x00, 0x00, 0x00},
      {0x80, 0x08, 0x20, 0x02, 0x88, 0x00, 0x20, 0x02},
      {0x00, 0x22, 0x77, 0x22, 0x00, 0x22, 0x77, 0x22},
      {0xBB, 0xEE, 0xBB, 0x00, 0xEE, 0xBB, 0xEE, 0x00},
      {0xCC, 0xCC, 0x00, 0x00, 0x33, 0x33, 0x00, 0x00},
      {0x22, 0x55, 0x88, 0x00, 0x00, 0x88, 0x55, 0x22},
      {0x00, 0x00, 0x28, 0x10, 0x28, 0x00, 0x00, 0x00},
      {0x00, 0x44, 0x28, 0x10, 0x28, 0x44, 0x00, 0x00},
      {0xC0, 0x98, 0x08, 0x00, 0x30, 0x20, 0x06, 0x02},
      {0xA0, 0x40, 0xA0, 0x00, 0x0A, 0x04, 0x0A, 0x00},
      {0x22, 0x55, 0x88, 0x00, 0x00, 0x00, 0x00, 0x00},
      {0x00, 0x00, 0x08, 0x10, 0x08, 0x10, 0x00, 0x00},
      {0xC3, 0x87, 0x0F, 0x1E, 0x3C, 0x78, 0xF0, 0xE1},
  };
  const QColor blue(0, 0, 255);
  for (int type = 15; type <= 34; type++) {
    Canvas canvas(8, 8, qRgb(0, 0, 0));  // a black ground: the 0 bits must paint white
    // The origin ties column 0 and row 0 of the pattern to the image's corner. With another origin
    // the pattern would be shifted and the comparison with the table would fail.
    canvas.painter.setBrushOrigin(0, 0);
    canvas.painter.fillRect(QRect(0, 0, 8, 8), TDeviceContext::MakeBrush(type, blue));
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++) {
        // The shift by 7 - x takes the bits from left to right. Type 18 uses rows[3], whose first
        // byte is 0x80: x = 0 shifts by 7 and gives 1, and the other seven columns give 0.
        const bool on = (rows[type - 15][y] >> (7 - x)) & 1;
        ASSERT_EQ(canvas.image.pixel(x, y), on ? blue.rgb() : qRgb(255, 255, 255))
            << "type " << type << " at " << x << "," << y;
      }
  }
}

TEST(TDeviceContextTest, HighFillTypesDrawTheThreePixelHatch) {
  // 35 is the first type past the last row of the pattern table, 34. The three values must give
  // the same hatch, so types above the table share one pattern.
  for (int type : {35, 200, 255}) {
    Canvas canvas(64, 64, qRgb(0, 0, 0));
    canvas.painter.setBrushOrigin(0, 0);
    canvas.painter.fillRect(QRect(0, 0, 64, 64),
                            TDeviceContext::MakeBrush(type, QColor(0, 128, 0)));
    // Counting the mismatches gives one failure message per type instead of up to 4096 for a
    // shifted pattern.
    int mismatches = 0;
    for (int y = 0; y < 64; y++)
      for (int x = 0; x < 64; x++) {
        // Pixels with the same x + y lie on one diagonal, so the hatch is a set of diagonals
        // repeating every 32 pixels. In row 0, columns 31, 32 and 33 give k = 31, 0 and 1 and are
        // lit. The 64 pixels of the canvas hold two periods, so the joint between repeats is
        // checked too.
        const int k = (x + y) % 32;
        const bool on = k == 31 || k == 0 || k == 1;
        if (canvas.image.pixel(x, y) != (on ? qRgb(0, 128, 0) : qRgb(255, 255, 255))) mismatches++;
      }
    EXPECT_EQ(mismatches, 0) << "type " << type;
  }
}

TEST(TDeviceContextTest, RepresentationGivesPenBrushAndDecoration) {
  Canvas canvas(10, 10);
  // Fill type 0 with a fill colour is a solid brush, not an empty one.
  XGeoRepres solid = MakeRepres(0x102030, 0x405060);
  ASSERT_TRUE(canvas.dc.SetRepres(&solid));
  EXPECT_EQ(canvas.painter.brush().style(), Qt::SolidPattern);
  EXPECT_EQ(canvas.painter.brush().color(), QColor(0x40, 0x50, 0x60));
  EXPECT_EQ(canvas.painter.pen().color(), QColor(0x10, 0x20, 0x30));
  EXPECT_FALSE(canvas.dc.BrushEmpty());

  // The same context is used again on purpose: -1 for both colours must replace the solid brush
  // and the pen loaded just before, not merely leave a new painter empty.
  XGeoRepres empty = MakeRepres(-1, -1);
  ASSERT_TRUE(canvas.dc.SetRepres(&empty));
  EXPECT_EQ(canvas.painter.brush().style(), Qt::NoBrush);
  EXPECT_EQ(canvas.painter.pen().style(), Qt::NoPen);
  EXPECT_TRUE(canvas.dc.BrushEmpty());

  // The line type sits in the symbol value from bit 16 up. Types 12, 15, 16 and 20 give
  // decorations 1, 4, 5 and 9, which is the type minus 11, on a solid pen. From 21 on there is no
  // decoration and the pen stays solid.
  struct Case {
    uint32_t lineType;
    int decoration;
    Qt::PenStyle style;
  } cases[] = {{0, 0, Qt::SolidLine},  {1, 0, Qt::DashLine},   {5, 0, Qt::CustomDashLine},
               {12, 1, Qt::SolidLine}, {15, 4, Qt::SolidLine}, {16, 5, Qt::SolidLine},
               {20, 9, Qt::SolidLine}, {21, 0, Qt::SolidLine}, {255, 0, Qt::SolidLine}};
  for (const Case& c : cases) {
    XGeoRepres repres = MakeRepres(0xFF0000, -1, c.lineType << 16, 3);
    // A new context is needed for each case. The representation is a local of the loop and may get
    // the same address each time round, and a context that caches by address would then keep the
    // previous pen.
    Canvas lines(10, 10);
    ASSERT_TRUE(lines.dc.SetRepres(&repres));
    EXPECT_EQ(lines.dc.Decoration(), c.decoration) << c.lineType;
    EXPECT_EQ(lines.painter.pen().style(), c.style) << c.lineType;
    EXPECT_EQ(lines.painter.pen().width(), 3) << c.lineType;
  }
}

TEST(TDeviceContextTest, PenTableGivesDashPatternsAndCaps) {
  struct Case {
    int type;
    Qt::PenStyle style;
    // Qt measures dashes in pen widths, so {10, 5} with the width of 2 used here means 20 pixels
    // on and 10 off. Types 10 and 11 share one pattern and differ only in the cap, so the cap has
    // to be compared as well.
    std::vector<qreal> pattern;
    Qt::PenCapStyle cap;
  } cases[] = {
      {0, Qt::SolidLine, {}, Qt::SquareCap},
      {1, Qt::DashLine, {}, Qt::SquareCap},
      {2, Qt::DotLine, {}, Qt::SquareCap},
      {3, Qt::DashDotLine, {}, Qt::SquareCap},
      {4, Qt::DashDotDotLine, {}, Qt::SquareCap},
      {5, Qt::CustomDashLine, {10, 5}, Qt::SquareCap},
      {6, Qt::CustomDashLine, {10, 5, 5, 5}, Qt::SquareCap},
      {7, Qt::CustomDashLine, {10, 7, 2, 7}, Qt::SquareCap},
      {8, Qt::CustomDashLine, {10, 2, 5, 2}, Qt::SquareCap},
      {9, Qt::CustomDashLine, {3, 2, 1, 2}, Qt::FlatCap},
      {10, Qt::CustomDashLine, {1, 10}, Qt::RoundCap},
      {11, Qt::CustomDashLine, {1, 10}, Qt::SquareCap},
      {12, Qt::SolidLine, {}, Qt::SquareCap},
      {40, Qt::SolidLine, {}, Qt::SquareCap},
  };
  for (const Case& c : cases) {
    const QPen pen = TDeviceContext::MakePen(c.type, QColor(1, 2, 3), 2, 1);
    EXPECT_EQ(pen.style(), c.style) << c.type;
    EXPECT_EQ(pen.capStyle(), c.cap) << c.type;
    EXPECT_EQ(pen.width(), 2) << c.type;
    EXPECT_EQ(pen.color(), QColor(1, 2, 3)) << c.type;
    // An empty pattern in the table means that it is not compared: Qt supplies the dashes of its
    // named styles itself, and a solid line has none.
    if (!c.pattern.empty()) {
      const QList<qreal> got = pen.dashPattern();
      EXPECT_EQ(std::vector<qreal>(got.begin(), got.end()), c.pattern) << c.type;
    }
  }
}

TEST(TDeviceContextTest, FontAndRepresentationCache) {
  Canvas canvas(10, 10);
  XGeoRepres noFont = MakeRepres(0xFF0000, -1);
  // The size counts only together with a font name. Without one, the 30 is ignored and the painter
  // gets the label font's family at 12 points.
  noFont.font_size = 30;
  ASSERT_TRUE(canvas.dc.SetRepres(&noFont));
  EXPECT_EQ(canvas.painter.font().pointSize(), 12);
  EXPECT_EQ(canvas.painter.font().family(), canvas.dc.LabelFont().family());

  XGeoRepres withFont = MakeRepres(0x00FF00, -1);
  withFont.font = "DejaVu Serif";
  withFont.font_size = 20;
  ASSERT_TRUE(canvas.dc.SetRepres(&withFont));
  EXPECT_EQ(canvas.painter.font().pointSize(), 20);
  // QFont::family gives the family that was asked for, not the one matched on the machine, so this
  // holds even where the font is not installed.
  EXPECT_EQ(canvas.painter.font().family(), QStringLiteral("DejaVu Serif"));

  // The pointer is the cache key: a change in place shows only after another
  // representation was loaded.
  withFont.color = 0x0000FF;
  ASSERT_TRUE(canvas.dc.SetRepres(&withFont));
  EXPECT_EQ(canvas.painter.pen().color(), QColor(0, 255, 0));
  // Loading another representation displaces the cached one, so the next call with withFont reads
  // its changed colour. Code that edits a representation in place has to force such a reload.
  ASSERT_TRUE(canvas.dc.SetRepres(&noFont));
  ASSERT_TRUE(canvas.dc.SetRepres(&withFont));
  EXPECT_EQ(canvas.painter.pen().color(), QColor(0, 0, 255));
}

TEST(TDeviceContextTest, PointBuffersOnlyGrow) {
  Canvas canvas(1, 1);
  EXPECT_EQ(canvas.dc.PointCapacity(), 1000u);
  EXPECT_EQ(canvas.dc.PartCapacity(), 100);
  // A count of zero, for the points or for the parts, is refused. The capacities start at 1000
  // points and 100 parts.
  EXPECT_FALSE(canvas.dc.AllocPoints(0, 1));
  EXPECT_FALSE(canvas.dc.AllocPoints(1, 0));
  ASSERT_TRUE(canvas.dc.AllocPoints(5000, 300));
  EXPECT_EQ(canvas.dc.PointCapacity(), 5000u);
  EXPECT_EQ(canvas.dc.PartCapacity(), 300);
  // Index 4999 is the last one after the request for 5000. Reading it shows that the buffer really
  // has that length and that the new points start at (0, 0).
  EXPECT_EQ(canvas.dc.Points()[4999], QPoint(0, 0));
  // A smaller request succeeds without shrinking anything, so callers may rely on having at least
  // what they asked for, but not on an exact size.
  ASSERT_TRUE(canvas.dc.AllocPoints(10, 10));
  EXPECT_EQ(canvas.dc.PointCapacity(), 5000u);
  EXPECT_EQ(canvas.dc.PartCapacity(), 300);
}

TEST(TDeviceContextTest, ArrowHeadArmsEndTenPixelsFromTheTipAtThirtyDegrees) {
  struct Case {
    int code;
    QPoint a, b;  // the drawn part
    QPointF tip;
    double direction;  // angle (screen, y down) from the tip towards the towards point
  } cases[] = {
      {1, {20, 50}, {80, 50}, {80, 50}, Pi},        // head at the last point
      {2, {20, 50}, {80, 50}, {20, 50}, 0.},        // head at the first point
      {1, {50, 20}, {50, 80}, {50, 80}, -Pi / 2.},  // pointing down
  };
  for (const Case& c : cases) {
    Canvas canvas(100, 100);
    canvas.painter.setPen(QPen(Qt::black, 1));
    const QPoint pts[2] = {c.a, c.b};
    ASSERT_TRUE(canvas.dc.DrawLineDecoration(pts, 2, c.code));
    EXPECT_TRUE(LitAt(canvas.image, c.tip)) << c.code;
    for (double side : {-1., 1.}) {
      // The arms open 30 degrees to each side of the direction back along the line. In the first
      // case the direction is 180 degrees, so one arm runs at 210 degrees and ends at (80 - 8.66,
      // 50 - 5) = (71.34, 45).
      const double angle = c.direction + side * Pi / 6.;
      const QPointF unit(std::cos(angle), std::sin(angle));
      EXPECT_TRUE(LitNear(canvas.image, c.tip + 10. * unit)) << c.code << " side " << side;
      EXPECT_TRUE(LitNear(canvas.image, c.tip + 5. * unit)) << c.code << " side " << side;
      // At 11.5 pixels the exact pixel must be blank, while 5 and 10 pixels allow a neighbour.
      // Together they bound the arm's length from both sides.
      EXPECT_FALSE(LitAt(canvas.image, c.tip + 11.5 * unit)) << c.code << " side " << side;
    }
    // Nothing but the head: the middle of the line stays blank.
    EXPECT_FALSE(LitAt(canvas.image, (QPointF(c.a) + QPointF(c.b)) / 2.)) << c.code;
  }
}

TEST(TDeviceContextTest, MiddleArrowSitsOnTheMiddleSegment) {
  Canvas canvas(100, 100);
  canvas.painter.setPen(QPen(Qt::black, 1));
  // Five points make four segments. The head belongs on the one from (30, 50) to (50, 50), whose
  // middle is (40, 50), so the arms end at x = 40 - 8.66 = 31.34, in rows 45 and 55.
  const QPoint pts[5] = {{10, 50}, {30, 50}, {50, 50}, {70, 50}, {90, 50}};
  ASSERT_TRUE(canvas.dc.DrawLineDecoration(pts, 5, 3));
  // Tip in the middle of segment 1-2, arms opening towards point 1.
  EXPECT_TRUE(Lit(canvas.image, 40, 50));
  EXPECT_TRUE(LitAt(canvas.image, QPointF(40. - 10. * std::cos(Pi / 6.), 45.)));
  EXPECT_TRUE(LitAt(canvas.image, QPointF(40. - 10. * std::cos(Pi / 6.), 55.)));
  // The head opens to the left, so nothing may be drawn right of the tip. Column 41 is left out as
  // a margin for the pen.
  for (int x = 42; x < 100; x++)
    for (int y = 0; y < 100; y++) ASSERT_FALSE(Lit(canvas.image, x, y)) << x << "," << y;
}

TEST(TDeviceContextTest, TicksEveryTenPixelsCarriedOverVertices) {
  struct Case {
    std::vector<QPoint> line;
    std::vector<int> ticks;  // columns that get a tick
  } cases[] = {
      {{{10, 50}, {35, 50}}, {20, 30}},
      {{{10, 50}, {22, 50}, {31, 50}}, {20}},      // a last segment of 9 pixels gets none
      {{{10, 50}, {16, 50}, {30, 50}}, {20, 30}},  // carried over the vertex at 16
      {{{10, 50}, {16, 50}, {29, 50}}, {20}},
      {{{10, 50}, {19, 50}}, {}},
  };
  for (const Case& c : cases) {
    Canvas canvas(60, 100);
    canvas.painter.setPen(QPen(Qt::black, 1));
    ASSERT_TRUE(canvas.dc.DrawPatternLine(c.line.data(), uint32_t(c.line.size()), 5));
    for (int x = 0; x < 60; x++) {
      // The comparison works both ways: a tick column must be lit over its whole height, and
      // another column must be blank even in row 50, so the line itself is not drawn by this call.
      const bool tick = std::find(c.ticks.begin(), c.ticks.end(), x) != c.ticks.end();
      // A tick crosses the line, 5 pixels to each side.
      for (int y = 45; y <= 55; y++)
        ASSERT_EQ(Lit(canvas.image, x, y), tick) << "column " << x << " row " << y;
      // Rows 44 and 56 are left unchecked, as a margin of one pixel for how the ends of the tick
      // are rounded.
      EXPECT_FALSE(Lit(canvas.image, x, 43));
      EXPECT_FALSE(Lit(canvas.image, x, 57));
    }
  }
}

TEST(TDeviceContextTest, SymbolCircleAndCharacterBox) {
  // c = 0: a circle 2 x size pixels across, from x - size to x + size - 1.
  {
    Canvas canvas(40, 40);
    XGeoRepres repres = MakeRepres(0x000000, 0xFF0000, 0, 3);
    ASSERT_TRUE(canvas.dc.SetRepres(&repres));
    canvas.dc.DrawSymbol(QPoint(20, 20), &repres);
    const QRect box = vtest::LitBox(canvas.image);
    EXPECT_EQ(box, QRect(QPoint(17, 17), QPoint(22, 22)));
    EXPECT_EQ(canvas.image.pixel(19, 19), qRgb(255, 0, 0));
  }
  // c != 0: the character on an opaque box of the fill colour centred on the point.
  {
    Canvas canvas(80, 80);
    // The character takes the low bits of the value that holds the line type from bit 16 up. 'A'
    // leaves those upper bits at 0, so the pen is a plain solid one.
    XGeoRepres repres = MakeRepres(0x000000, 0x00FF00, 'A', 4);
    ASSERT_TRUE(canvas.dc.SetRepres(&repres));
    canvas.dc.DrawSymbol(QPoint(40, 40), &repres);
    const QRect box = vtest::ColourBox(canvas.image, qRgb(0, 255, 0));
    ASSERT_FALSE(box.isEmpty());
    // A box with an even number of pixels has its centre between two of them, and the text metrics
    // are rounded, hence the tolerance of 1.5.
    EXPECT_NEAR((box.left() + box.right()) / 2., 40., 1.5);
    EXPECT_NEAR((box.top() + box.bottom()) / 2., 40., 1.5);
    EXPECT_EQ(canvas.dc.SymbolFont().pointSize(), 2 * 4 + 12);
    EXPECT_FALSE(vtest::ColourBox(canvas.image, qRgb(0, 0, 0)).isEmpty());
  }
  // Without a fill the character has no box.
  {
    Canvas canvas(80, 80);
    XGeoRepres repres = MakeRepres(0x0000FF, -1, 'A', 4);
    ASSERT_TRUE(canvas.dc.SetRepres(&repres));
    canvas.dc.DrawSymbol(QPoint(40, 40), &repres);
    const QRect box = vtest::LitBox(canvas.image);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_TRUE(vtest::ColourBox(canvas.image, qRgb(0, 255, 0)).isEmpty());
    // The lit pixels are now those of the glyph alone, whose margins need not be even, so the
    // centre gets a wider tolerance. The limit on the width would catch a wide box drawn behind
    // it.
    EXPECT_NEAR((box.left() + box.right()) / 2., 40., 3.);
    EXPECT_LT(box.width(), 30);
  }
}

TEST(TDeviceContextTest, SheetOfLineAndFillTypes) {
  Canvas canvas(860, 520);
  QPainter& p = canvas.painter;
  std::vector<XGeoRepres> repres;  // distinct pointers: the context caches by address
  // The vector is filled before the first address is taken. Growing it later could move the
  // elements and leave the context with a stale cache key.
  for (int t = 0; t <= 20; t++) repres.push_back(MakeRepres(0x202080, -1, uint32_t(t) << 16, 2));
  for (int t = 0; t <= 20; t++) {
    // The caption below sets a black pen directly on the painter. Loading the next representation,
    // at a new address, puts the line's own pen back.
    ASSERT_TRUE(canvas.dc.SetRepres(&repres[t]));
    const QPoint line[3] = {{20, 20 + 22 * t}, {150, 14 + 22 * t}, {260, 20 + 22 * t}};
    p.drawPolyline(line, 3);
    canvas.dc.DrawLineDecoration(line, 3, canvas.dc.Decoration());
    p.setPen(Qt::black);
    p.drawText(QPoint(270, 24 + 22 * t), QString::number(t));
  }
  for (int t = 0; t <= 40; t++) {
    // Eight cells make a row: type 34 falls in column 2 of row 4, with its corner at (320 + 132,
    // 10 + 320) = (452, 330).
    const int col = t % 8, row = t / 8;
    const QRect cell(320 + 66 * col, 10 + 80 * row, 56, 56);
    // Moving the brush origin to the cell's corner makes the pattern start at the same place in
    // each cell, so the types can be compared by eye.
    p.setBrushOrigin(cell.topLeft());
    p.fillRect(cell, TDeviceContext::MakeBrush(t, QColor(160, 30, 30)));
    p.setPen(Qt::black);
    p.drawText(cell.bottomLeft() + QPoint(0, 14), QString::number(t));
  }
  // Painting has to be finished before the image is read for saving.
  p.end();
  EXPECT_TRUE(vtest::SaveArtifact(canvas.image, "device_context_types"));
}
