// Drawing of the user's annotations over the map, with their measures and handles,
// and of one row of the printed annotation legend.
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

#include "TDeviceContext.h"
#include "XAnnotation.h"
#include "XGeoRepres.h"
#include "XViewClip.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kPixelLimit = 8388608.0;  // 2^23
// Smaller than kPixelLimit, so that what has been clipped to the widened view falls back within
// the painter's range.
constexpr double kClipMargin = 1048576.0;  // 2^20
const QColor kLabelBox(240, 240, 220);
const QColor kHandlePen(0, 0, 255);
const QColor kHandleFill(120, 120, 255);

// Also guards the casts to int that follow it. NaN fails both comparisons and so counts as too
// far.
bool Near(double x, double y) { return std::fabs(x) < kPixelLimit && std::fabs(y) < kPixelLimit; }

int RoundHalfUp(double v) { return int(std::floor(v + 0.5)); }

// The filled head of an arrow: the triangle of the tip and its two arms, at full
// opacity whatever the representation's transparency.
void FilledHead(QPainter* painter, const QPointF& tip, const QPointF& towards, double length) {
  QPointF a, b;
  TDeviceContext::ArrowArms(tip, towards, length, &a, &b);
  const QPointF head[3] = {tip, a, b};
  // The head is filled with whatever brush the painter holds, and the previous opacity is put back
  // for the drawing that follows.
  const double opacity = painter->opacity();
  painter->setOpacity(1.);
  painter->drawPolygon(head, 3, Qt::OddEvenFill);
  painter->setOpacity(opacity);
}

void Handle(QPainter* painter, const QPoint& p) {
  painter->drawEllipse(QRect(p.x() - 3, p.y() - 3, 5, 5));
}

}  // namespace

// For a = (10,10) and b = (30,20) the size is 20 by 10 and the outline runs through x = 10 and x =
// 30. Corners given in the opposite order produce a negative size, which normalized() turns round.
QRect TDeviceContext::Corners(const QPoint& a, const QPoint& b) {
  // A stroked QRect covers one pixel more than its size: this one's outline lies on
  // the two corner pixels.
  return QRect(a, QSize(b.x() - a.x(), b.y() - a.y())).normalized();
}

// Six significant digits are kept, so 1234567 shows as 1.23457e+06.
QString TDeviceContext::SegmentLabel(double running, double length) {
  return QStringLiteral("%1\n%2").arg(QString::number(running, 'g', 6),
                                      QString::number(length, 'g', 6));
}

// 2500000 gives "2.50 km²", while 950 gives "950 m²".
QString TDeviceContext::AreaLabel(double area) {
  if (area < 1000000.) return QStringLiteral("%1 m\u00B2").arg(QString::number(area, 'g', 6));
  return QStringLiteral("%1 km\u00B2").arg(QString::number(area * 1e-6, 'f', 2));
}

// The angle theta is measured so that sine gives x and cosine gives y once 60 or 120 degrees are
// added. With the tip at (0,0), towards at (10,0) and a length of 10, the arms end at about (8.66,
// 5) and (8.66, -5).
void TDeviceContext::ArrowArms(const QPointF& tip, const QPointF& towards, double length,
                               QPointF* a, QPointF* b) {
  const double dx = towards.x() - tip.x();
  const double dy = towards.y() - tip.y();
  double l = std::sqrt(dx * dx + dy * dy);
  // Coinciding points have no direction. Dividing by 1 instead of 0 gives a head that points up
  // the screen.
  if (l < 0.1) l = 1.;
  // Rounding can push the ratio just past 1 or -1, where acos would return NaN.
  double theta = std::acos(std::max(-1., std::min(1., dx / l)));
  if (dy >= 0) theta = 2. * kPi - theta;
  *a = tip + length * QPointF(std::sin(theta + kPi / 3.), std::cos(theta + kPi / 3.));
  *b = tip + length * QPointF(std::sin(theta + kPi - kPi / 3.), std::cos(theta + kPi - kPi / 3.));
}

// Loads the representation, converts the points to pixels, draws the shape by its kind, and then
// lays the measures and the selection handles over it. The flag near decides the route: with every
// point in range the pixel buffer is used directly, otherwise the shape is clipped in ground units
// first or left out.
bool TDeviceContext::DrawAnnotation(XAnnotation* annot, const XFrame& view, double r,
                                    bool measures) {
  // Written as a negation so that a NaN resolution is refused along with zero and negative ones.
  if (!annot || !(r > 0.) || !annot->IsVisible() || !annot->Intersect(view)) return false;
  const uint32_t n = annot->NbPt();
  if (n == 0) return false;
  SetRepres(annot->Repres());
  if (!AllocPoints(n, 1)) return false;
  const double f = 1. / r;
  auto px = [&](double x) { return (x - view.Xmin) * f; };
  auto py = [&](double y) { return (view.Ymax - y) * f; };
  // Every point within the painter's reach; else the parts are clipped in ground units.
  bool near = true;
  for (uint32_t i = 0; i < n; i++) {
    const XPt2D g = annot->Pt(i);
    const double x = px(g.X), y = py(g.Y);
    // A far point leaves its buffer entry unset, so pts may be read only while near is true.
    if (!Near(x, y)) {
      near = false;
      continue;
    }
    // With r = 2 and Xmin = 100, a point at X = 107 lands on 3.5 and is cut to pixel 3. Y is
    // measured down from Ymax, because pixel rows grow downwards.
    m_Points[i] = QPoint(int(x), int(y));
  }
  const XFrame frame = annot->Frame();
  const double margin = kClipMargin / f;
  const XFrame wide(view.Xmin - margin, view.Ymin - margin, view.Xmax + margin, view.Ymax + margin);
  auto clampX = [&](double x) { return int(std::max(-kClipMargin, std::min(px(wide.Xmax), x))); };
  auto clampY = [&](double y) { return int(std::max(-kClipMargin, std::min(py(wide.Ymin), y))); };
  // F is the top left and J the bottom right pixel of the annotation's frame. Both are clamped
  // before the cast, so they are usable even when near is false.
  const QPoint F(clampX(px(frame.Xmin)), clampY(py(frame.Ymax)));
  const QPoint J(clampX(px(frame.Xmax)), clampY(py(frame.Ymin)));
  const QPoint* pts = m_Points.get();
  auto groundPoints = [&] {
    std::vector<XPt2D> g;
    for (uint32_t i = 0; i < n; i++) g.push_back(annot->Pt(i));
    return g;
  };
  auto toPixels = [&](const std::vector<XPt2D>& g) {
    std::vector<QPoint> q;
    for (const XPt2D& p : g) q.push_back(QPoint(int(px(p.X)), int(py(p.Y))));
    return q;
  };
  auto openLine = [&](bool decorate) {
    if (near) {
      Painter->drawPolyline(pts, int(n));
      if (decorate) DrawLineDecoration(pts, n, m_nDecoration);
      return;
    }
    // Clipping may cut the line into several pieces. Each is drawn and decorated on its own, so an
    // arrow decoration can appear once a piece.
    for (const std::vector<XPt2D>& piece : XViewClip::Polyline(groundPoints(), wide)) {
      const std::vector<QPoint> q = toPixels(piece);
      Painter->drawPolyline(q.data(), int(q.size()));
      if (decorate) DrawLineDecoration(q.data(), uint32_t(q.size()), m_nDecoration);
    }
  };

  const uint32_t kind = annot->Kind();
  switch (kind) {
    case XAnnotationEllipse:
      if (near) {
        Painter->drawEllipse(Corners(F, J));
      } else {
        // Far out, the ellipse goes as a polygon clipped to the reach of the painter.
        const std::vector<XPt2D> outline = annot->MeasurePath();
        const std::vector<QPoint> q = toPixels(XViewClip::Ring(outline, wide));
        if (!q.empty()) Painter->drawPolygon(q.data(), int(q.size()), Qt::OddEvenFill);
      }
      break;
    case XAnnotationRectangle:
      Painter->drawRect(Corners(F, J));
      break;
    case XAnnotationPolyline:
      openLine(true);
      break;
    case XAnnotationArrow:
      openLine(false);
      // The head needs a segment to take its direction from, and the last two buffer entries must
      // be valid. Its tip is the last point.
      if (n >= 2 && near) FilledHead(Painter, pts[n - 1], pts[n - 2], 10.);
      break;
    case XAnnotationCurve: {
      if (!near) {
        openLine(false);
        break;
      }
      QPainterPath path(pts[0]);
      if (n > 2) {
        // After the start point, the points go in pairs of control point and end point. Six points
        // give q = 2: the curves end at points 2 and 4, and a straight line runs on to point 5.
        const uint32_t q = (n - 3) / 2 + 1;
        for (uint32_t k = 1; k <= q; k++) path.quadTo(pts[2 * k - 1], pts[2 * k]);
        for (uint32_t i = 2 * q + 1; i < n; i++) path.lineTo(pts[i]);
      } else if (n == 2) {
        path.lineTo(pts[1]);
      }
      Painter->drawPath(path);
      break;
    }
    case XAnnotationPolygon:
      // Without a fill the ring goes out as a polyline, which Qt does not close by itself: the
      // last edge shows only if the final point repeats the first.
      if (m_bBrushEmpty) {
        openLine(true);
      } else if (near) {
        Painter->drawPolygon(pts, int(n), Qt::OddEvenFill);
        DrawLineDecoration(pts, n, m_nDecoration);
      } else {
        const std::vector<QPoint> q = toPixels(XViewClip::Ring(groundPoints(), wide));
        // Clipping can leave nothing of the ring, in which case there is no polygon to draw.
        if (!q.empty()) Painter->drawPolygon(q.data(), int(q.size()), Qt::OddEvenFill);
      }
      break;
    case XAnnotationText: {
      if (!near) break;  // a text that far out is not drawn
      const XGeoRepres* repres = annot->Repres();
      const int s = repres ? repres->size : 0;
      const int c = repres ? int(repres->symbol & 0xFF) : 0;
      if (s != 0 && c == 0) Painter->drawEllipse(QRect(F.x() - s, F.y() - s, 2 * s - 1, 2 * s - 1));
      if (c != 0) {
        // The size is set on a copy, so m_SymbolFont keeps its own.
        QFont symbol = m_SymbolFont;
        symbol.setPointSize(2 * s + 12);
        Painter->setFont(symbol);
        Painter->setBackgroundMode(m_bBrushEmpty ? Qt::TransparentMode : Qt::OpaqueMode);
        const QPoint& p0 = pts[0];
        Painter->drawText(QRect(p0.x() - 5, p0.y() - 5, 10, 10),
                          Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip,
                          QString(QChar(char16_t(uint8_t(c)))));
        // Otherwise the annotation's text would also be drawn on a filled background.
        Painter->setBackgroundMode(Qt::TransparentMode);
      }
      // The symbol may have replaced the painter's font. F is the left end of the text's baseline,
      // so the text stands above that pixel.
      Painter->setFont(m_Font);
      Painter->drawText(F, QString::fromLatin1(annot->Text().c_str()));
      break;
    }
    default:
      break;
  }

  if (measures && n > 1 && near) DrawMeasures(annot, pts, n, F, J);

  if (annot->IsSelected()) {
    // The handle colours go straight to the painter and leave m_Pen and m_Brush as loaded.
    Painter->setPen(QPen(kHandlePen));
    Painter->setBrush(QBrush(kHandleFill));
    if (kind == XAnnotationEllipse) {
      // The frame around a selected ellipse is drawn hollow, so that it does not cover the
      // ellipse.
      Painter->setBrush(Qt::NoBrush);
      Painter->drawRect(Corners(F, J));
      Painter->setBrush(QBrush(kHandleFill));
    }
    // These two kinds take their handles from the clamped corners and so need no near test, unlike
    // the kinds below, which read the point buffer.
    if (kind == XAnnotationEllipse || kind == XAnnotationRectangle) {
      for (const QPoint& p : {F, J, QPoint(J.x(), F.y()), QPoint(F.x(), J.y())}) Handle(Painter, p);
    } else if (kind >= XAnnotationPolyline && kind <= XAnnotationPolygon && near) {
      for (uint32_t i = 0; i < n; i++) Handle(Painter, pts[i]);
    } else if (kind == XAnnotationText && near) {
      Handle(Painter, F);
    }
  }
  // The painter's pen and brush are no longer the representation's.
  m_Repres = nullptr;
  return true;
}

// Labels the segments with ground distances, while the pixel points only decide where a label goes
// and whether it has room. The font and pen it sets stay on the painter, which DrawAnnotation
// allows for by forgetting the representation.
void TDeviceContext::DrawMeasures(XAnnotation* annot, const QPoint* pts, uint32_t n,
                                  const QPoint& F, const QPoint& J) {
  const double opacity = Painter->opacity();
  Painter->setOpacity(0.5);
  Painter->setFont(QFont(QStringLiteral("Times New Roman"), 9));
  Painter->setPen(QPen(QColor(0, 0, 0)));
  const bool selected = annot->IsSelected();
  double running = 0.;
  for (uint32_t i = 0; i + 1 < n; i++) {
    const XPt2D a = annot->Pt(i), b = annot->Pt(i + 1);
    const double d = std::hypot(b.X - a.X, b.Y - a.Y);
    running += d;
    const int manhattan =
        std::abs(pts[i + 1].x() - pts[i].x()) + std::abs(pts[i + 1].y() - pts[i].y());
    // A segment of 50 pixels or less, counted as horizontal plus vertical distance, gets no label,
    // but its length is already in the running sum. The last segment is exempt, so the total
    // always shows.
    if (manhattan <= 50 && i + 2 != n) continue;
    // A selected annotation has its labels at the end of each segment, any other at the start.
    const QPoint anchor = selected ? pts[i + 1] : pts[i];
    const QString text = SegmentLabel(running, d);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;
    // Measuring from an empty rectangle gives the box that the two lines need at the anchor, which
    // is filled before the text goes over it.
    const QRect box = Painter->boundingRect(QRect(anchor, QSize(0, 0)), flags, text);
    Painter->fillRect(box, kLabelBox);
    Painter->drawText(QRect(anchor, QSize(0, 0)), flags, text);
  }
  const double area = annot->MeasuredArea();
  if (area > 0.)
    Painter->drawText(QPoint(RoundHalfUp((F.x() + J.x()) / 2.), RoundHalfUp((F.y() + J.y()) / 2.)),
                      AreaLabel(area));
  Painter->setOpacity(opacity);
}

// Draws the sample first and the text second, because the text replaces the representation's pen
// and font. A text annotation matches no case and gets its text alone.
bool TDeviceContext::DrawLegendEntry(XAnnotation* annot, const QRect& sample) {
  if (!annot || annot->Text().empty()) return false;
  SetRepres(annot->Repres());
  const int x1 = sample.left(), y1 = sample.top(), x2 = sample.right(), y2 = sample.bottom();
  switch (annot->Kind()) {
    case XAnnotationEllipse:
      Painter->drawEllipse(Corners(sample.topLeft(), sample.bottomRight()));
      break;
    case XAnnotationRectangle:
    case XAnnotationPolygon:
      Painter->drawRect(Corners(sample.topLeft(), sample.bottomRight()));
      break;
    case XAnnotationPolyline:
      Painter->drawLine(x1, y1, x2, y2);
      break;
    case XAnnotationArrow:
      Painter->drawLine(x1, y1, x2, y2);
      // The tip sits on the top left corner of the sample, and the head is a fifth of the sample's
      // width by integer division: 8 pixels for a width of 42.
      FilledHead(Painter, QPointF(x1, y1), QPointF(x2, y2), double((x2 - x1 + 1) / 5));
      break;
    case XAnnotationCurve: {
      QPainterPath path(QPointF(x1, y1));
      // The control point is the top right corner, so the sample bends from the top left to the
      // bottom right.
      path.quadTo(QPointF(x2, y1), QPointF(x2, y2));
      Painter->drawPath(path);
      break;
    }
    default:
      break;
  }
  Painter->setFont(QFont(QStringLiteral("Arial"), 10));
  Painter->setPen(QPen(QColor(0, 0, 0)));
  // The text box starts 10 pixels right of the sample and is twice as wide: for x1 = 0 and x2 = 39
  // it runs from 49 to 128, which is 80 pixels.
  Painter->drawText(QRect(QPoint(x2 + 10, y1), QPoint(3 * x2 - 2 * x1 + 11, y2)),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                    QString::fromLatin1(annot->Text().c_str()));
  // The pen and font were changed above, so the next SetRepres has to load again even for the same
  // representation.
  m_Repres = nullptr;
  return true;
}
