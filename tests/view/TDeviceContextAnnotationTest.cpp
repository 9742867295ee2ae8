// Drawing of the user's annotations (figures, measures, handles) and of the legend
// rows of a printed view.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

#include "TestArtifacts.h"
#include "ViewTestTools.h"
#include "XAnnotation.h"

using vtest::Canvas;
using vtest::MakeRepres;

namespace {

const QRgb kWhite = qRgb(255, 255, 255);

bool Lit(const QImage& image, int x, int y) { return image.pixel(x, y) != kWhite; }

XAnnotation* Make(uint32_t kind, const std::vector<XPt2D>& points, const XGeoRepres& style) {
  XAnnotation* a = new XAnnotation;
  a->SetType(kind);
  // The points are added in the order given, which matters for the direction of an arrow and the
  // control points of a curve.
  for (const XPt2D& p : points) a->AddPt(p.X, p.Y);
  *a->OwnRepres = style;
  // The assignment above copies every field of the style, this flag included, so the flag is set
  // again whatever the style carried. The caller owns the returned annotation.
  a->OwnRepres->owned = true;
  return a;
}

// The box of the pixels whose colour is within tol of c in every component.
QRect NearColourBox(const QImage& image, QRgb c, int tol) {
  // A null rectangle united with another gives that other one, so the first match starts the box.
  // With no match the result stays empty, which callers test.
  QRect box;
  for (int y = 0; y < image.height(); y++)
    for (int x = 0; x < image.width(); x++) {
      const QRgb p = image.pixel(x, y);
      if (std::abs(qRed(p) - qRed(c)) <= tol && std::abs(qGreen(p) - qGreen(c)) <= tol &&
          std::abs(qBlue(p) - qBlue(c)) <= tol)
        box |= QRect(x, y, 1, 1);
    }
  return box;
}

}  // namespace

TEST(DrawAnnotationTest, MeasureLabelTexts) {
  EXPECT_EQ(TDeviceContext::SegmentLabel(110., 80.), QStringLiteral("110\n80"));
  // Numbers keep six significant digits: 1234567 turns into 1.23457e+06, while 999999 below still
  // fits and is written in full.
  EXPECT_EQ(TDeviceContext::SegmentLabel(1234567., 0.5), QStringLiteral("1.23457e+06\n0.5"));
  EXPECT_EQ(TDeviceContext::AreaLabel(2000. * 600.), QStringLiteral("1.20 km\u00B2"));
  EXPECT_EQ(TDeviceContext::AreaLabel(100. * 50.), QStringLiteral("5000 m\u00B2"));
  EXPECT_EQ(TDeviceContext::AreaLabel(100. * 100. * M_PI / 4.), QStringLiteral("7853.98 m\u00B2"));
  EXPECT_EQ(TDeviceContext::AreaLabel(999999.), QStringLiteral("999999 m\u00B2"));

  // The areas the labels show, by kind.
  XGeoRepres style = MakeRepres(0, -1);
  std::unique_ptr<XAnnotation> rect(Make(XAnnotationRectangle, {{0., 600.}, {2000., 0.}}, style));
  std::unique_ptr<XAnnotation> ellipse(Make(XAnnotationEllipse, {{0., 100.}, {100., 0.}}, style));
  // The ring runs counter-clockwise and repeats its first point. Its area must come out as +5000,
  // and the rectangle above, given with its Y values descending, must also give a positive area.
  std::unique_ptr<XAnnotation> ccw(
      Make(XAnnotationPolygon, {{0., 0.}, {100., 0.}, {100., 50.}, {0., 50.}, {0., 0.}}, style));
  EXPECT_EQ(TDeviceContext::AreaLabel(rect->MeasuredArea()), QStringLiteral("1.20 km\u00B2"));
  EXPECT_EQ(TDeviceContext::AreaLabel(ellipse->MeasuredArea()), QStringLiteral("7853.98 m\u00B2"));
  EXPECT_EQ(TDeviceContext::AreaLabel(ccw->MeasuredArea()), QStringLiteral("5000 m\u00B2"));
}

TEST(DrawAnnotationTest, SegmentLabelsAnchorAndSkipShortSegments) {
  const XGeoRepres style = MakeRepres(0x000000, -1, 0, 1);
  for (bool selected : {true, false}) {
    Canvas canvas(300, 100);
    // 30 then 80 pixels at r = 1, along row 50.
    std::unique_ptr<XAnnotation> line(
        Make(XAnnotationPolyline, {{10., 50.}, {40., 50.}, {120., 50.}}, style));
    line->SetSelected(selected);
    ASSERT_TRUE(canvas.dc.DrawAnnotation(line.get(), XFrame(0., 0., 300., 100.), 1., true));
    // The label box (240, 240, 220) at half opacity over white.
    const QRect box = NearColourBox(canvas.image, qRgb(248, 248, 238), 2);
    ASSERT_FALSE(box.isEmpty()) << selected;
    const QPoint anchor = selected ? QPoint(120, 50) : QPoint(40, 50);
    // The label sits at the end of its segment when selected and at its start otherwise. A label
    // on the 30-pixel segment would pull the left edge to 40 or to 10, so this check would fail
    // too.
    EXPECT_NEAR(box.left(), anchor.x(), 1) << selected;
    EXPECT_NEAR(box.top(), anchor.y(), 1) << selected;
    // One box only: the 30-pixel segment has none.
    EXPECT_LT(box.width(), 60) << selected;
  }
}

TEST(DrawAnnotationTest, CurveArrowHandlesAndText) {
  const XFrame view(0., 0., 100., 100.);
  {
    // Four points: one quadratic segment (control 1, end 2), then a straight line to 3.
    Canvas canvas(100, 100);
    // At t = 0.5 the weights are 1/4, 1/2, 1/4: x = 2.5 + 15 + 12.5 = 30 and y = 12.5 + 45 + 12.5
    // = 70. Rows count downwards, so y = 70 falls on row 30.
    std::unique_ptr<XAnnotation> curve(Make(
        XAnnotationCurve, {{10., 50.}, {30., 90.}, {50., 50.}, {90., 50.}}, MakeRepres(0, -1)));
    ASSERT_TRUE(canvas.dc.DrawAnnotation(curve.get(), view, 1., false));
    // B(0.5) = (30, 70) in ground units, pixel (30, 30).
    bool near = false;
    for (int dy = -1; dy <= 1; dy++)
      for (int dx = -1; dx <= 1; dx++) near = near || Lit(canvas.image, 30 + dx, 30 + dy);
    EXPECT_TRUE(near);
    for (int x = 52; x <= 89; x++) EXPECT_TRUE(Lit(canvas.image, x, 50)) << x;
    EXPECT_FALSE(Lit(canvas.image, 30, 50));  // not the straight chord of points 0 to 2
  }
  {
    // The head of an arrow is filled at full opacity whatever the transparency.
    Canvas canvas(100, 100);
    XGeoRepres style = MakeRepres(0x0000FF, 0x0000FF, 0, 1);
    style.transparency = 50;
    std::unique_ptr<XAnnotation> arrow(Make(XAnnotationArrow, {{10., 50.}, {80., 50.}}, style));
    ASSERT_TRUE(canvas.dc.DrawAnnotation(arrow.get(), view, 1., false));
    // The pixel lies 4 short of the tip at x = 80. It must be pure blue, whereas the shaft at x =
    // 40 is blended half with white, so its red rises from 0 to about 128.
    EXPECT_EQ(canvas.image.pixel(76, 50), qRgb(0, 0, 255));  // inside the head
    const QRgb shaft = canvas.image.pixel(40, 50);
    EXPECT_NEAR(qRed(shaft), 128, 2);
    EXPECT_EQ(qBlue(shaft), 255);
  }
  {
    // A selected rectangle: blue circles filled (120, 120, 255) on its four corners.
    Canvas canvas(100, 100);
    std::unique_ptr<XAnnotation> rect(
        Make(XAnnotationRectangle, {{20., 80.}, {70., 30.}}, MakeRepres(0x000000, -1)));
    rect->SetSelected(true);
    ASSERT_TRUE(canvas.dc.DrawAnnotation(rect.get(), view, 1., false));
    for (const QPoint& c : {QPoint(20, 20), QPoint(70, 20), QPoint(70, 70), QPoint(20, 70)}) {
      // One pixel up and left of the corner lies inside the disc; three left and one up lies on
      // its darker outline. The ground Y values 80 and 30 become rows 20 and 70.
      EXPECT_EQ(canvas.image.pixel(c + QPoint(-1, -1)), qRgb(120, 120, 255))
          << c.x() << "," << c.y();
      EXPECT_EQ(canvas.image.pixel(c + QPoint(-3, -1)), qRgb(0, 0, 255)) << c.x() << "," << c.y();
    }
  }
  {
    // A text of size 0 without symbol: its text only, from its anchor.
    Canvas canvas(100, 100);
    std::unique_ptr<XAnnotation> text(
        Make(XAnnotationText, {{20., 50.}}, MakeRepres(0x000000, -1, 0, 0)));
    text->SetText("Abc");
    ASSERT_TRUE(canvas.dc.DrawAnnotation(text.get(), view, 1., false));
    Canvas expected(100, 100);
    // The reference uses the device context's own label font, so the images can be compared whole.
    // A symbol or a frame around the text would break the equality.
    expected.painter.setFont(expected.dc.LabelFont());
    expected.painter.setPen(QColor(0, 0, 0));
    expected.painter.drawText(QPoint(20, 50), QStringLiteral("Abc"));
    expected.painter.end();
    canvas.painter.end();
    EXPECT_EQ(canvas.image, expected.image);
  }
  {
    std::unique_ptr<XAnnotation> empty(new XAnnotation);
    Canvas canvas(10, 10);
    EXPECT_FALSE(canvas.dc.DrawAnnotation(empty.get(), view, 1., true));
    EXPECT_FALSE(canvas.dc.DrawAnnotation(nullptr, view, 1., true));
  }
}

TEST(DrawAnnotationTest, LegendEntries) {
  Canvas canvas(300, 60);
  const XGeoRepres style = MakeRepres(0x000000, -1, 0, 1);
  std::unique_ptr<XAnnotation> unnamed(Make(XAnnotationPolyline, {{0., 0.}, {1., 1.}}, style));
  // Without a text the annotation has no legend row: the call returns false and must leave the
  // canvas untouched.
  EXPECT_FALSE(canvas.dc.DrawLegendEntry(unnamed.get(), QRect(QPoint(10, 10), QPoint(60, 40))));
  EXPECT_TRUE(vtest::LitBox(canvas.image).isEmpty());

  std::unique_ptr<XAnnotation> arrow(Make(XAnnotationArrow, {{0., 0.}, {1., 1.}}, style));
  arrow->SetText("Sens de circulation");
  ASSERT_TRUE(canvas.dc.DrawLegendEntry(arrow.get(), QRect(QPoint(10, 10), QPoint(59, 40))));
  // Arms of (59 - 10 + 1) / 5 = 10 pixels from the tip (10, 10).
  const QRect sample = vtest::LitBox(canvas.image.copy(0, 0, 65, 60));
  EXPECT_EQ(sample.topLeft(), QPoint(10, 10));
  QPointF a, b;
  TDeviceContext::ArrowArms(QPointF(10, 10), QPointF(59, 40), 10., &a, &b);
  // An arm may end on the truncated or on the rounded pixel, so either one is accepted.
  EXPECT_TRUE(Lit(canvas.image, int(std::floor(a.x())), int(std::floor(a.y()))) ||
              Lit(canvas.image, int(std::round(a.x())), int(std::round(a.y()))));
  // The text starts 10 pixels right of the sample, in a box twice its width.
  const QRect text = vtest::LitBox(canvas.image.copy(60, 0, 240, 60)).translated(60, 0);
  EXPECT_GE(text.left(), 69);
  EXPECT_LE(text.left(), 72);
  // The sample is 50 pixels wide, so the text box is 100 wide and starts at 59 + 10 = 69. Its last
  // column is 69 + 100 - 1 = 168, which is also 177 - 20 + 11.
  EXPECT_LE(text.right(), 3 * 59 - 2 * 10 + 11);
}

TEST(DrawAnnotationTest, SheetOfEveryKind) {
  Canvas canvas(640, 260);
  const XFrame view(0., 0., 640., 260.);
  std::vector<std::unique_ptr<XAnnotation>> all;
  XGeoRepres line = MakeRepres(0x2040A0, -1, 0, 2);
  XGeoRepres fill = MakeRepres(0xA02020, 0xF0C0C0, 0, 2);
  fill.transparency = 30;
  all.emplace_back(Make(XAnnotationPolyline, {{20., 240.}, {120., 240.}, {150., 160.}}, line));
  all.emplace_back(Make(XAnnotationArrow, {{180., 240.}, {260., 170.}}, fill));
  all.emplace_back(
      Make(XAnnotationCurve, {{290., 240.}, {330., 160.}, {370., 240.}, {410., 180.}}, line));
  all.emplace_back(
      Make(XAnnotationPolygon, {{440., 240.}, {600., 230.}, {560., 150.}, {440., 240.}}, fill));
  all.emplace_back(Make(XAnnotationEllipse, {{20., 120.}, {200., 20.}}, fill));
  all.emplace_back(Make(XAnnotationRectangle, {{240., 120.}, {400., 20.}}, fill));
  all.emplace_back(Make(XAnnotationText, {{440., 80.}}, MakeRepres(0x000000, 0xFFFF80, 'A', 3)));
  all.back()->SetText("Texte");
  for (size_t i = 0; i < all.size(); i++) {
    // Even positions are selected: the polyline, curve, ellipse and text show the selected look,
    // and the arrow, polygon and rectangle the plain one. Only the return values are checked; the
    // picture is saved to be looked at.
    all[i]->SetSelected(i % 2 == 0);
    ASSERT_TRUE(canvas.dc.DrawAnnotation(all[i].get(), view, 1., true)) << i;
  }
  canvas.painter.end();
  EXPECT_TRUE(vtest::SaveArtifact(canvas.image, "annotations"));
}
