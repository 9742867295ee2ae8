// Drawing of the objects of the data base: visibility and scale range, the on-demand
// geometry, the per-type drawing, point labels, rasters and DTMs, the clip mask and
// the selected object.
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <vector>

#include "TDeviceContext.h"
#include "TGeoRaster.h"
#include "XAppPref.h"
#include "XDtmSource.h"
#include "XGeoMap.h"
#include "XGeoPoint.h"
#include "XGeoRepres.h"
#include "XViewClip.h"

std::atomic<bool> ExportInProgress{false};

namespace {

// Pixels beyond this distance from the origin are past what the painter's integer
// coordinates hold safely; such parts are clipped first to the view widened by
// kClipMargin pixels.
constexpr double kPixelLimit = 8388608.0;  // 2^23
// A part clipped to the widened view lands within about a million pixels of the view, far below
// kPixelLimit, so PixelOf can convert it without a range test.
constexpr double kClipMargin = 1048576.0;  // 2^20
const QColor kHalo(250, 250, 250);

}  // namespace

// The vertices of an object: its vertex array when it has one, else Pt.
struct TDeviceContext::Vertices {
  // The array pointer is read once, here: build Vertices after the geometry is loaded and stop
  // using it once the object is unloaded.
  explicit Vertices(const XGeoVector* object) : obj(object), xy(object->Pts()) {}
  // The array interleaves X and Y, so vertex 3 is xy[6], xy[7].
  XPt2D operator[](uint32_t i) const { return xy ? XPt2D(xy[2 * i], xy[2 * i + 1]) : obj->Pt(i); }
  const XGeoVector* obj;
  const double* xy;
};

// Ground to pixel in one view: x = trunc((X - Xmin) f), y = trunc((Ymax - Y) f).
struct TDeviceContext::PixelView {
  PixelView(const XFrame& view, double factor) : frame(view), f(factor) {
    // The margin is in pixels and the frame in ground units, hence the division: at a factor of
    // 0.5 pixel per unit it widens the view by 2097152 units on each side.
    const double margin = kClipMargin / factor;
    wide = XFrame(view.Xmin - margin, view.Ymin - margin, view.Xmax + margin, view.Ymax + margin);
  }
  double X(double x) const { return (x - frame.Xmin) * f; }
  // Pixel rows grow downwards while Y grows upwards: with Ymax = 200 and f = 0.5, Y = 150 falls on
  // row 25.
  double Y(double y) const { return (frame.Ymax - y) * f; }
  // The pixel of a point, false when it lies too far out (or is not a number).
  bool Pixel(const XPt2D& p, QPoint* out) const {
    const double x = X(p.X), y = Y(p.Y);
    // The test is written as a negated "less than" because a comparison with NaN is false; testing
    // for "greater or equal" instead would let NaN through to the integer conversion.
    if (!(std::fabs(x) < kPixelLimit && std::fabs(y) < kPixelLimit)) return false;
    *out = QPoint(int(x), int(y));
    return true;
  }
  // Has no range test, so it is meant for points already clipped to wide; converting a double that
  // does not fit an int is undefined.
  QPoint PixelOf(const XPt2D& p) const { return QPoint(int(X(p.X)), int(Y(p.Y))); }
  // A reference, not a copy: the frame given to the constructor must outlive this PixelView.
  const XFrame& frame;
  double f;
  XFrame wide;
};

// Converts vertices [first, end) into out[0] onwards. It stops at the first vertex out of range
// and leaves out half filled, so on false the caller must ignore the buffer and take the clipping
// path.
bool TDeviceContext::ConvertPart(const Vertices& v, uint32_t first, uint32_t end,
                                 const PixelView& view, QPoint* out) {
  for (uint32_t i = first; i < end; i++)
    if (!view.Pixel(v[i], &out[i - first])) return false;
  return true;
}

// Draws one unclosed run of vertices. The usual case converts straight into the shared buffer; a
// run reaching too far out is clipped in ground coordinates first, which may split it into several
// pieces, each drawn and decorated as a line of its own.
void TDeviceContext::DrawOpenPart(const Vertices& v, uint32_t first, uint32_t end,
                                  const PixelView& view, bool decorate) {
  const uint32_t n = end - first;
  if (n == 0) return;
  // Each part writes to its own slice of m_Points, so AllocPoints must have been called for the
  // vertices of the whole object, not just of this part.
  QPoint* pts = m_Points.get() + first;
  if (ConvertPart(v, first, end, view, pts)) {
    Painter->drawPolyline(pts, int(n));
    if (decorate) DrawLineDecoration(pts, n, m_nDecoration);
    return;
  }
  std::vector<XPt2D> ground;
  for (uint32_t i = first; i < end; i++) ground.push_back(v[i]);
  for (const std::vector<XPt2D>& piece : XViewClip::Polyline(ground, view.wide)) {
    std::vector<QPoint> px;
    for (const XPt2D& p : piece) px.push_back(view.PixelOf(p));
    Painter->drawPolyline(px.data(), int(px.size()));
    if (decorate) DrawLineDecoration(px.data(), uint32_t(px.size()), m_nDecoration);
  }
}

// Gives the pixels of one ring, clipped if need be. The result points either into m_Points or into
// the caller's clipped vector, so it is good only until that buffer is refilled. The count can be
// 0, when the vertex range is empty or clipping leaves nothing; callers must test it before
// reading the first pixel.
const QPoint* TDeviceContext::RingPixels(const Vertices& v, uint32_t first, uint32_t end,
                                         const PixelView& view, std::vector<QPoint>& clipped,
                                         uint32_t* count) {
  QPoint* pts = m_Points.get() + first;
  if (ConvertPart(v, first, end, view, pts)) {
    *count = end - first;
    return pts;
  }
  std::vector<XPt2D> ground;
  for (uint32_t i = first; i < end; i++) ground.push_back(v[i]);
  // DrawMPoly passes the same vector for ring after ring, so the previous ring's pixels have to go
  // first.
  clipped.clear();
  for (const XPt2D& p : XViewClip::Ring(ground, view.wide)) clipped.push_back(view.PixelOf(p));
  *count = uint32_t(clipped.size());
  return clipped.data();
}

// Ties a pattern to a pixel of the object, so that the hatching moves with the object instead of
// staying fixed to the device.
void TDeviceContext::AnchorBrush(const QPoint& origin) {
  // Only patterns and textures depend on the origin; setting it costs the painter a
  // state change, which a million small polygons feel.
  const Qt::BrushStyle style = m_Brush.style();
  if (style != Qt::NoBrush && style != Qt::SolidPattern) Painter->setBrushOrigin(origin);
}

// Here r is ground units per pixel. The cheap tests on map, frame, visibility and scale come first
// so that geometry is loaded only for objects that need it. False means a hidden map, an object
// off the view or a failure; an object that is itself hidden or out of its scale range gives true,
// although nothing is drawn.
bool TDeviceContext::DrawObject(XGeoVector* obj, const XFrame& view, double r) {
  if (!obj || !(r > 0.)) return false;
  XGeoMap* map = obj->Map();
  if ((map && !map->IsVisible()) || !obj->Intersect(view)) return false;
  if (!obj->IsVisible()) return true;
  XGeoRepres* repres = obj->Repres();
  if (!ScaleVisible(repres, r)) return true;
  SetRepres(repres);

  const int type = obj->TypeVector();
  const XFrame f = obj->Frame();
  const bool point = type == XGeoVectorPoint2D || type == XGeoVectorPoint3D;
  // At r = 10 an object of 8 by 6 units covers 0.8 by 0.6 pixel and ends here. Points are left out
  // of the test because their frame is just their position, and they would never get their symbol
  // and label.
  if (!point && (f.Xmax - f.Xmin) / r < 1. && (f.Ymax - f.Ymin) / r < 1.) {
    // Smaller than a pixel: a short diagonal, without reading the geometry.
    const double a = (f.Xmin - view.Xmin) / r, b = (view.Ymax - f.Ymin) / r;
    // The line also reaches a + 1 and b + 1, so these must fit the limit too.
    if (std::fabs(a) + 1. < kPixelLimit && std::fabs(b) + 1. < kPixelLimit)
      Painter->drawLine(int(a), int(b), int(a + 1.), int(b + 1.));
    return true;
  }

  const bool image = type == XGeoVectorRaster || type == XGeoVectorDtm;
  // Rasters and DTMs do not go through the vertex loading; their own drawing methods open the
  // image data.
  if (!image) {
    obj->PrepareDraw(r);
    // IntersectFrame is asked only once the geometry is there, and not for a single vertex, which
    // the frame test above has settled. This exit unloads as well, to match the load attempt.
    if (!obj->LoadGeom2D() || (obj->NbPt() > 1 && !obj->IntersectFrame(view))) {
      obj->Unload();
      return false;
    }
  }
  // The per-type methods take the inverse of r, pixels per ground unit: r = 0.5 gives k = 2.
  const double k = 1. / r;
  bool done = false;
  switch (type) {
    case XGeoVectorPoint2D:
    case XGeoVectorPoint3D:
      done = DrawPoint(obj, view, k);
      break;
    case XGeoVectorMPoint2D:
    case XGeoVectorMPoint3D:
      done = DrawMPoint(obj, view, k);
      break;
    case XGeoVectorLine2D:
    case XGeoVectorLine3D:
      done = DrawLine(obj, view, k);
      break;
    case XGeoVectorMLine2D:
    case XGeoVectorMLine3D:
      done = DrawMLine(obj, view, k);
      break;
    case XGeoVectorPoly2D:
    case XGeoVectorPoly3D:
      done = DrawPoly(obj, view, k);
      break;
    case XGeoVectorMPoly2D:
    case XGeoVectorMPoly3D:
      done = DrawMPoly(obj, view, k);
      break;
    case XGeoVectorRaster:
      done = DrawRaster(obj, view, k);
      break;
    case XGeoVectorDtm:
      done = DrawDtm(obj, view, k, false);
      break;
    default:
      done = false;
      break;
  }
  obj->Unload();
  return done;
}

// Also used by DrawHighlight for simple polygons, which then appear as outlines without a fill.
bool TDeviceContext::DrawLine(XGeoVector* obj, const XFrame& view, double f) {
  const uint32_t n = obj->NbPt();
  if (!AllocPoints(n, 1)) return false;
  const PixelView pv(view, f);
  DrawOpenPart(Vertices(obj), 0, n, pv, true);
  return true;
}

bool TDeviceContext::DrawMLine(XGeoVector* obj, const XFrame& view, double f) {
  const uint32_t n = obj->NbPt(), p = obj->NbPart();
  // An object without parts has nothing to draw, which counts as success, not as failure.
  if (p == 0) return true;
  if (!AllocPoints(n, p)) return false;
  const PixelView pv(view, f);
  const Vertices v(obj);
  for (uint32_t i = 0; i < p; i++) {
    uint32_t first, end;
    obj->PartRange(i, first, end);
    // The part sizes are recorded in m_Parts, which AllocPoints has been asked to size for p
    // parts.
    m_Parts[i] = int32_t(end - first);
    DrawOpenPart(v, first, end, pv, true);
  }
  return true;
}

// Takes one of three ways: the name alone when ShowName is set, an open outline when the brush is
// empty, else a filled ring. The outline goes through DrawOpenPart, since clipping an unfilled
// ring as a polygon would add edges along the clip frame.
bool TDeviceContext::DrawPoly(XGeoVector* obj, const XFrame& view, double f) {
  const uint32_t n = obj->NbPt();
  if (!AllocPoints(n, 1)) return false;
  if (obj->ShowName()) return DrawPolyLabel(obj, view, f);
  const PixelView pv(view, f);
  const Vertices v(obj);
  if (m_bBrushEmpty) {
    // No fill: the outline is closed only where the stored ring repeats its first vertex.
    QPoint first;
    if (n > 0 && pv.Pixel(v[0], &first)) AnchorBrush(first);
    DrawOpenPart(v, 0, n, pv, true);
    return true;
  }
  std::vector<QPoint> clipped;
  uint32_t count = 0;
  const QPoint* px = RingPixels(v, 0, n, pv, clipped, &count);
  // The ring may have been clipped away entirely; px[0] below needs at least one pixel.
  if (count == 0) return true;
  AnchorBrush(px[0]);
  // drawPolygon joins the last pixel to the first by itself, so the ring need not repeat its first
  // vertex.
  Painter->drawPolygon(px, int(count), Qt::OddEvenFill);
  DrawLineDecoration(px, count, m_nDecoration);
  return true;
}

bool TDeviceContext::DrawMPoly(XGeoVector* obj, const XFrame& view, double f) {
  const uint32_t n = obj->NbPt(), p = obj->NbPart();
  if (p == 0) return true;
  if (!AllocPoints(n, p)) return false;
  const PixelView pv(view, f);
  const Vertices v(obj);
  if (m_bBrushEmpty) {
    for (uint32_t i = 0; i < p; i++) {
      uint32_t first, end;
      obj->PartRange(i, first, end);
      m_Parts[i] = int32_t(end - first);
      // The first ring alone sets the brush origin, so the rings share one origin.
      if (i == 0 && end > first) {
        QPoint origin;
        if (pv.Pixel(v[first], &origin)) AnchorBrush(origin);
      }
      DrawOpenPart(v, first, end, pv, false);
    }
    return true;
  }
  std::vector<QPoint> clipped;
  uint32_t count = 0;
  // A single ring has no holes to combine, so it is drawn directly without building a path.
  if (p == 1) {
    const QPoint* px = RingPixels(v, 0, n, pv, clipped, &count);
    if (count == 0) return true;
    AnchorBrush(px[0]);
    Painter->drawPolygon(px, int(count), Qt::OddEvenFill);
    return true;
  }
  // One path of every ring: its odd-even rule makes the inner rings holes.
  QPainterPath path;
  // Set by the first ring that survives clipping, which need not be ring 0. Moving the origin
  // later would have no use, as the path is filled in one go at the end.
  bool origin = false;
  for (uint32_t i = 0; i < p; i++) {
    uint32_t first, end;
    obj->PartRange(i, first, end);
    m_Parts[i] = int32_t(end - first);
    // The path copies the pixels it is given, so clipped can be reused for the next ring.
    const QPoint* px = RingPixels(v, first, end, pv, clipped, &count);
    if (count == 0) continue;
    if (!origin) {
      AnchorBrush(px[0]);
      origin = true;
    }
    path.moveTo(px[0]);
    for (uint32_t k = 0; k < count; k++) path.lineTo(px[k]);
    // Each ring is closed by hand because moveTo starts a new subpath and leaves the previous one
    // open; its outline would lack the last edge.
    path.lineTo(px[0]);
  }
  path.closeSubpath();
  Painter->drawPath(path);
  return true;
}

// Draws the points in stored order and thins them against the last one drawn only. With the last
// at (10, 10), a point at (11, 10) is at distance 1 and skipped, while (11, 11) is at distance 2
// and drawn. Points that coincide but lie apart in the order may be drawn again.
bool TDeviceContext::DrawMPoint(XGeoVector* obj, const XFrame& view, double f) {
  const uint32_t n = obj->NbPt();
  if (!AllocPoints(n, 1)) return false;
  const PixelView pv(view, f);
  const Vertices v(obj);
  QPen pen = m_Pen;
  pen.setWidth(m_Repres ? m_Repres->size : 1);
  const bool colours = obj->HasPointColors();
  bool any = false;
  QPoint last;
  for (uint32_t i = 0; i < n; i++) {
    QPoint px;
    if (!pv.Pixel(v[i], &px)) continue;
    // Points that fall on the last drawn pixel or next to it are drawn once.
    if (any && (std::abs(px.x() - last.x()) + std::abs(px.y() - last.y())) < 2) continue;
    if (colours) {
      pen.setColor(Opaque(obj->PointColor(i)));
      Painter->setPen(pen);
    }
    Painter->drawPoint(px);
    last = px;
    any = true;
  }
  // The per-point colours went to the painter's own pen; later drawing expects m_Pen there.
  if (colours) Painter->setPen(m_Pen);
  return true;
}

// The map decides the encoding of its objects' names; an object without a map is read as Latin-1.
QString TDeviceContext::LabelText(const XGeoVector* obj, const std::string& name) {
  const XGeoMap* map = obj->Map();
  return map && map->Utf8 ? QString::fromUtf8(name.c_str()) : QString::fromLatin1(name.c_str());
}

// Draws the symbol, then the residuals of a tie point, then the label. The tests between the steps
// only drop the label: what is drawn before them stays, and the result is still true.
bool TDeviceContext::DrawPoint(XGeoVector* obj, const XFrame& view, double f) {
  if (!AllocPoints(1, 1)) return false;
  const PixelView pv(view, f);
  const XFrame frame = obj->Frame();
  QPoint p;
  if (!pv.Pixel(XPt2D(frame.Xmin, frame.Ymin), &p)) return true;  // too far out: skipped
  m_Points[0] = p;
  XGeoRepres* repres = obj->Repres();
  QColor text(0, 0, 0);
  if (repres) {
    text = Opaque(repres->color);
    DrawSymbol(p, repres);
  }
  // Null when the object is of another class; it then has neither residuals nor a label rotation.
  const XGeoPoint2D* point = dynamic_cast<const XGeoPoint2D*>(obj);
  if (point && point->IsTiePoint()) {
    const XPt3D residual = point->TiePoint();
    Painter->setPen(m_Pen);
    // The residuals are used as pixel lengths and do not scale with the view. From (100, 100), a
    // residual of (12, -5, 8) gives one line to (112, 95) and a vertical one to (100, 108).
    Painter->drawLine(p, QPoint(int(p.x() + residual.X), int(p.y() + residual.Y)));
    Painter->drawLine(p, QPoint(p.x(), int(p.y() + residual.Z)));
  }

  // The larger the importance value, the closer the view must be: at f = 0.5 the limit is 25, so
  // 25 keeps its label and 26 loses it. A selected point skips this test.
  if (!obj->IsSelected() && double(obj->Importance()) > 50. * f) return true;
  const std::string name = obj->Name();
  if (name.empty() || name == " ") return true;
  // The label's place is the top byte of symbol: 0 to 7 index kAlign, 8 means no label, and 9 or
  // more writes from the baseline at the point. For example 0x03000000 gives 3, the text to the
  // left of the point.
  const int place = repres ? int((repres->symbol >> 24) & 0xFF) : 0;
  if (place == 8) return true;

  int flags = Qt::TextDontClip;
  bool baseline = false;
  if (repres && repres->size == 0) {
    flags |= Qt::AlignCenter;
  } else {
    // The text is aligned in a 2 by 2 pixel box around the point and overflows it, which
    // TextDontClip permits. Left and bottom alignment thus puts the text above and to the right;
    // the entries go on from there counterclockwise to 7, directly to the right.
    static const int kAlign[8] = {
        Qt::AlignLeft | Qt::AlignBottom,  Qt::AlignHCenter | Qt::AlignBottom,
        Qt::AlignRight | Qt::AlignBottom, Qt::AlignRight | Qt::AlignVCenter,
        Qt::AlignRight | Qt::AlignTop,    Qt::AlignHCenter | Qt::AlignTop,
        Qt::AlignLeft | Qt::AlignTop,     Qt::AlignLeft | Qt::AlignVCenter};
    if (place >= 9)
      baseline = true;
    else
      flags |= kAlign[place];
  }
  if (m_bBrushEmpty || !repres) {
    Painter->setBackgroundMode(Qt::TransparentMode);
  } else {
    Painter->setBackgroundMode(Qt::OpaqueMode);
    Painter->setBackground(QBrush(Opaque(repres->fill_color)));
  }
  QFont font = m_LabelFont;
  // A font named by the representation wins, with 12 points when it gives no size. Otherwise
  // objects of importance 4 or more get the small label font.
  if (repres && !repres->font.empty()) {
    font = QFont(QString::fromLatin1(repres->font.c_str()));
    font.setPointSize(repres->font_size > 0 ? repres->font_size : 12);
  } else if (repres && obj->Importance() >= 4) {
    font = m_SmallLabelFont;
  }
  Painter->setFont(font);
  const QString label = LabelText(obj, name);
  // The halo is for transparent text only; over an opaque background it would add nothing but
  // extra draws.
  const bool halo = XAppPref::ShadedFonts && m_bBrushEmpty;
  auto draw = [&](const QPoint& at) {
    auto once = [&](const QPoint& q) {
      if (baseline)
        Painter->drawText(q, label);
      else
        Painter->drawText(QRect(q.x() - 1, q.y() - 1, 2, 2), flags, label);
    };
    if (halo) {
      Painter->setPen(kHalo);
      // Nine copies, shifted by up to one pixel each way, form the halo. The real text must come
      // after them or it would be covered.
      for (int i = -1; i <= 1; i++)
        for (int j = -1; j <= 1; j++) once(at + QPoint(i, j));
    }
    Painter->setPen(text);
    once(at);
  };
  const uint16_t rotation = point ? point->Rotation() : 0;
  if (rotation != 0) {
    Painter->save();
    Painter->setRenderHint(QPainter::Antialiasing, true);
    // The origin is moved to the point first so that the text turns about it, which is why draw
    // gets (0, 0). Qt turns clockwise for positive angles, so the minus sign makes Rotation
    // counterclockwise.
    Painter->translate(p);
    Painter->rotate(-double(rotation));
    draw(QPoint(0, 0));
    Painter->restore();
    Painter->setRenderHint(QPainter::Antialiasing, false);
  } else {
    draw(p);
  }
  // Opaque background would also fill the gaps of later dashed pens and patterns.
  Painter->setBackgroundMode(Qt::TransparentMode);
  // Hands back the painter with the pen and font that the other drawing methods count on, since
  // they do not set them before drawing.
  Painter->setPen(m_Pen);
  Painter->setFont(m_Font);
  return true;
}

// Writes a polygon's name at its NamePosition in place of its outline. The text starts at that
// pixel on its baseline, and a small circle marks the spot unless the representation's size is 0.
bool TDeviceContext::DrawPolyLabel(XGeoVector* obj, const XFrame& view, double f) {
  const PixelView pv(view, f);
  QPoint p;
  if (!pv.Pixel(obj->NamePosition(), &p)) return true;
  XGeoRepres* repres = obj->Repres();
  if (repres && repres->size != 0) Painter->drawEllipse(QRect(p.x() - 2, p.y() - 2, 3, 3));
  const std::string name = obj->Name();
  if (name.empty()) return true;
  const QString label = LabelText(obj, name);
  if (m_bBrushEmpty || !repres) {
    Painter->setBackgroundMode(Qt::TransparentMode);
  } else {
    Painter->setBackgroundMode(Qt::OpaqueMode);
    Painter->setBackground(QBrush(Opaque(repres->fill_color)));
  }
  if (XAppPref::ShadedFonts) {
    Painter->setPen(kHalo);
    // Four shifted copies make the halo here, against nine for point labels, and they are drawn
    // whatever the background mode.
    for (const QPoint& d : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
      Painter->drawText(p + d, label);
  }
  Painter->setPen(repres ? Opaque(repres->color) : QColor(0, 0, 0));
  Painter->drawText(p, label);
  Painter->setBackgroundMode(Qt::TransparentMode);
  Painter->setPen(m_Pen);
  return true;
}

bool TDeviceContext::DrawRaster(XGeoVector* obj, const XFrame& view, double f) {
  TGeoRaster* raster = dynamic_cast<TGeoRaster*>(obj);
  // A raster type whose object is not a TGeoRaster cannot be drawn and is reported as a failure.
  if (!raster) return false;
  const bool done = raster->Draw(this, view, f);
  // An export reopens the file after each raster, so that the next tile reads afresh.
  if (ExportInProgress) raster->PrepareImage();
  return done;
}

// With frameOnly it outlines the extent, as DrawHighlight needs; otherwise it opens the DTM's data
// file as a temporary image and draws that as a raster. It returns true even when the source or
// the file is not usable.
bool TDeviceContext::DrawDtm(XGeoVector* obj, const XFrame& view, double f, bool frameOnly) {
  const XFrame frame = obj->Frame();
  if (frameOnly) {
    SetRepres(obj->Repres());
    const PixelView pv(view, f);
    const double x0 = pv.X(frame.Xmin), y0 = pv.Y(frame.Ymax);
    const double x1 = pv.X(frame.Xmax), y1 = pv.Y(frame.Ymin);
    for (double c : {x0, y0, x1, y1})
      if (!(std::fabs(c) < kPixelLimit)) return true;
    Painter->drawRect(Corners(QPoint(XRound(x0), XRound(y0)), QPoint(XRound(x1), XRound(y1))));
    return true;
  }
  const XDtmSource* source = dynamic_cast<const XDtmSource*>(obj);
  if (!source) return true;
  TGeoRaster image;
  image.OwnerClass = obj->OwnerClass;
  if (image.Open(source->DataFilePath().c_str())) {
    // The grid's nodes are the centres of the image's pixels.
    const double step = obj->PixelSize();
    // With nodes starting at Xmin = 100 and a step of 10, the first pixel spans 95 to 105, so the
    // image's left edge is 95; likewise its top edge lies half a step above Ymax.
    image.SetGeoref(frame.Xmin - 0.5 * step, frame.Ymax + 0.5 * step, step);
    DrawRaster(&image, view, f);
  }
  // The owner is only borrowed from obj, so it is let go before the temporary image is destroyed.
  image.OwnerClass = nullptr;
  return true;
}

// Turns the mask's vertices into a clip path in fractional pixels, without the integer limit of
// PixelView. The path replaces any earlier clip and stays on the painter after the return.
bool TDeviceContext::ClipObject(XGeoVector* mask, const XFrame& view, double r) {
  if (!mask || !(r > 0.)) return false;
  const uint32_t n = mask->NbPt();
  if (!mask->LoadGeom2D()) return false;
  QPolygonF ring;
  const Vertices v(mask);
  for (uint32_t i = 0; i < n; i++) {
    const XPt2D p = v[i];
    ring << QPointF((p.X - view.Xmin) / r, (view.Ymax - p.Y) / r);
  }
  // The ring holds its own copies of the vertices, so the mask can be unloaded before the path is
  // built.
  mask->Unload();
  QPainterPath path;
  path.addPolygon(ring);
  Painter->setClipPath(path, Qt::ReplaceClip);
  Painter->setClipping(true);
  return true;
}

// Marks the vertices that fall in the view with circles and tells whether there was at least one.
// Below 0.23 ground unit per pixel it adds text: the height for a 3D object, else the vertex
// number counted from 1.
bool TDeviceContext::DrawVertices(XGeoVector* obj, const XFrame& view, double r, int radius) {
  const PixelView pv(view, 1. / r);
  const uint32_t n = obj->NbPt();
  const bool labels = r < 0.23;
  const double* xy = obj->Pts();
  const int type = obj->TypeVector();
  const bool image = type == XGeoVectorRaster || type == XGeoVectorDtm;
  std::vector<XPt2D> points;
  if (!xy && !image) {
    // Without a vertex array the object is marked once, at its frame's corner; for a point, whose
    // frame has no extent, this is its position.
    points.push_back(XPt2D(obj->Frame().Xmin, obj->Frame().Ymax));
  } else {
    const Vertices v(obj);
    for (uint32_t i = 0; i < n; i++) points.push_back(v[i]);
  }
  bool drawn = false;
  for (size_t i = 0; i < points.size(); i++) {
    const XPt2D& g = points[i];
    QPoint p;
    // Skipped vertices still count in i, so the numbers written are those of the stored order,
    // whatever part of the object is in view.
    if (!view.IsIn(g) || !pv.Pixel(g, &p)) continue;
    Painter->drawEllipse(QRect(p.x() - radius, p.y() - radius, 2 * radius - 1, 2 * radius - 1));
    drawn = true;
    if (!labels) continue;
    QString text;
    if (obj->Is3D()) {
      const double z = obj->Z(uint32_t(i));
      // XGEO_NO_DATA or anything below it stands for a missing height.
      text = z <= XGEO_NO_DATA ? QStringLiteral("NOZ") : QString::number(z, 'f', 2);
    } else {
      text = QString::number(i + 1);
    }
    Painter->drawText(QPoint(p.x() + radius, p.y()), text);
  }
  return drawn;
}

bool TDeviceContext::DrawSelection(XGeoVector* obj, const XFrame& view, double r) {
  if (!obj || !(r > 0.) || !obj->IsVisible() || !obj->Frame().Intersect(view)) return false;
  XGeoRepres* repres = obj->Repres();
  Painter->setPen(
      QPen(repres ? Opaque(repres->color) : QColor(255, 0, 0), repres ? repres->size : 1));
  Painter->setBrush(Qt::NoBrush);
  const int type = obj->TypeVector();
  const bool image = type == XGeoVectorRaster || type == XGeoVectorDtm;
  bool drawn = false;
  if (image) {
    const PixelView pv(view, 1. / r);
    QPoint corners[5];
    bool inside = true;
    // Index 4 wraps round to corner 0, which closes the outline. One corner out of range drops the
    // outline, but the vertex marks are still tried.
    for (uint32_t i = 0; i < 5; i++) inside = inside && pv.Pixel(obj->Pt(i % 4), &corners[i]);
    Painter->setPen(QPen(QColor(0, 0, 255)));
    if (inside) Painter->drawPolygon(corners, 5);
    // DrawVertices stands first because || would skip the call, and so the marks, whenever inside
    // is true.
    drawn = DrawVertices(obj, view, r, obj->NbPt() == 1 ? 10 : 4) || inside;
  } else {
    // Geometry that was already loaded is left loaded, as other code may be using it; only what
    // this method loaded is unloaded.
    const bool loaded = obj->IsLoaded();
    if ((loaded || obj->LoadGeom()) && obj->IntersectFrame(view))
      drawn = DrawVertices(obj, view, r, obj->NbPt() == 1 ? 10 : 4);
    if (!loaded) obj->Unload();
  }
  m_Repres = nullptr;  // the pen and brush are the selection's now
  return drawn;
}

// Draws the object with the same per-type methods as DrawObject, but without its scale test and
// with polygons as outlines. For a raster or DTM only the frame is drawn and the result is false,
// as it is for an object off the view.
bool TDeviceContext::DrawHighlight(XGeoVector* obj, const XFrame& view, double r) {
  if (!obj || !(r > 0.) || !obj->IsVisible() || !obj->Frame().Intersect(view)) return false;
  // The XOR of the pixels: drawing the same highlight twice takes it away.
  Painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  const int type = obj->TypeVector();
  const double f = 1. / r;
  if (type == XGeoVectorRaster) {
    TGeoRaster* raster = dynamic_cast<TGeoRaster*>(obj);
    if (raster) raster->DrawFrame(this, view, f);
    return false;
  }
  if (type == XGeoVectorDtm) {
    DrawDtm(obj, view, f, true);
    return false;
  }
  const bool loaded = obj->IsLoaded();
  if (!(loaded || obj->LoadGeom()) || !obj->IntersectFrame(view)) {
    if (!loaded) obj->Unload();
    return false;
  }
  bool done = false;
  switch (type) {
    case XGeoVectorPoint2D:
    case XGeoVectorPoint3D:
      done = DrawPoint(obj, view, f);
      break;
    case XGeoVectorMPoint2D:
    case XGeoVectorMPoint3D:
      done = DrawMPoint(obj, view, f);
      break;
    case XGeoVectorLine2D:
    case XGeoVectorLine3D:
    case XGeoVectorPoly2D:
    case XGeoVectorPoly3D:
      done = DrawLine(obj, view, f);
      break;
    case XGeoVectorMLine2D:
    case XGeoVectorMLine3D:
    case XGeoVectorMPoly2D:
    case XGeoVectorMPoly3D:
      done = DrawMLine(obj, view, f);
      break;
    default:
      break;
  }
  // Relies on the enumeration keeping the point types together, from XGeoVectorPoint2D to
  // XGeoVectorMPoint3D.
  const bool points = type >= XGeoVectorPoint2D && type <= XGeoVectorMPoint3D;
  if (done) DrawVertices(obj, view, r, points ? 10 : 4);
  // Must stay after DrawVertices, which still reads the vertex array.
  if (!loaded) obj->Unload();
  return done;
}
