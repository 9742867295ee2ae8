/*
 * Stores, edits, measures and describes one annotation of the map. The kind decides where its
 * geometry is read: lines and polygons use m_Points, ellipses and rectangles the four corners of
 * Bounds, a text the upper-left corner of Bounds; NbPt and Pt hide the difference. Edits have to
 * leave m_Points and Bounds in step, since some methods read one and some the other. SetType drops
 * the points when the kind changes, so it comes before they are added. FindHandle gives the index
 * that MovePt takes and may change. The lengths run over the path built by MeasurePath, and
 * WriteHtml puts them in a page.
 */
#include "XAnnotation.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "XGeoPref.h"
#include "XGeoRepres.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Radius of the sphere of the great-circle lengths, kept as its single-precision value.
constexpr float kEarthRadius = 6371010.f;
// Points of the drawn ellipse that its measures run over.
constexpr int kEllipsePoints = 360;

const char* const kHr = "<hr style=\"width: 100%; height: 2px;\">";
const char* const kTable = "<TABLE BORDER=\"0\" CELLPADDING=\"1\" CELLSPACING=\"0\"> <TBODY> ";

// A range test: it needs the polyline, arrow, curve and polygon to keep consecutive values in the
// enumeration.
bool LineKind(uint32_t kind) { return kind >= XAnnotationPolyline && kind <= XAnnotationPolygon; }
bool FrameKind(uint32_t kind) { return kind == XAnnotationEllipse || kind == XAnnotationRectangle; }

}  // namespace

XAnnotation::XAnnotation() {
  OwnRepres = new XGeoRepres();
  OwnRepres->owned = true;
}

XAnnotation::~XAnnotation() { Clear(); }

// A text answers its own string even when empty. The other kinds answer theirs from two characters
// on, so a single character still gives the name of the kind.
std::string XAnnotation::Name() const {
  if (m_nKind == XAnnotationText) return m_Text;
  const char* kindName = nullptr;
  switch (m_nKind) {
    case XAnnotationPolyline:
      kindName = "Polyligne";
      break;
    case XAnnotationArrow:
      // The literal is cut in two because a hexadecimal escape takes every hex digit that follows:
      // in one piece, the c of the second half would be read as part of the code.
      kindName =
          "Fl\xE8"
          "che";
      break;
    case XAnnotationCurve:
      kindName = "Courbe";
      break;
    case XAnnotationPolygon:
      kindName = "Polygone";
      break;
    case XAnnotationEllipse:
      kindName = "Ellipse";
      break;
    case XAnnotationRectangle:
      kindName = "Rectangle";
      break;
    default:
      return std::string();
  }
  return m_Text.size() > 1 ? m_Text : std::string(kindName);
}

int XAnnotation::TypeVector() const {
  switch (m_nKind) {
    case XAnnotationPolyline:
    case XAnnotationArrow:
    case XAnnotationCurve:
      return XGeoVectorLine2D;
    case XAnnotationPolygon:
    case XAnnotationEllipse:
    case XAnnotationRectangle:
      return XGeoVectorPoly2D;
    case XAnnotationText:
      return XGeoVectorPoint2D;
    default:
      return XGeoVectorNull;
  }
}

// An ellipse or a rectangle answers 4 whatever m_Points holds; MovePt keeps just two opposite
// corners there.
uint32_t XAnnotation::NbPt() const {
  if (LineKind(m_nKind)) return uint32_t(m_Points.size());
  if (FrameKind(m_nKind)) return 4;
  if (m_nKind == XAnnotationText) return 1;
  return 0;
}

// An index out of range gives a point of XGEO_NO_DATA coordinates instead of failing. A text
// ignores the index.
XPt2D XAnnotation::Pt(uint32_t i) const {
  const XPt2D none(XGEO_NO_DATA, XGEO_NO_DATA);
  if (LineKind(m_nKind)) return i < m_Points.size() ? m_Points[i] : none;
  if (FrameKind(m_nKind)) return i < 4 ? Bounds.Corner(i) : none;
  if (m_nKind == XAnnotationText) return XPt2D(Bounds.Xmin, Bounds.Ymax);
  return none;
}

// Decided by the order of the enumeration: the values from the polyline up to the one before the
// polygon are open. The stored points are not looked at.
bool XAnnotation::IsClosed() const {
  return m_nKind < XAnnotationPolyline || m_nKind >= XAnnotationPolygon;
}

bool XAnnotation::ReadAttributes(std::vector<std::string>& list) const {
  list = m_Attributes;
  return true;
}

bool XAnnotation::WriteAttributes(const std::vector<std::string>& list) {
  m_Attributes = list;
  return true;
}

// Copies the points into a flat array, X then Y, with room for one more pair, so the allocation is
// never empty. The array is a snapshot: moving or adding points does not change it until this runs
// again.
bool XAnnotation::LoadGeom() {
  const uint32_t n = NbPt();
  m_Vertices.reset(new double[2 * size_t(n) + 2]);
  for (uint32_t i = 0; i < n; i++) {
    const XPt2D p = Pt(i);
    m_Vertices[2 * i] = p.X;
    m_Vertices[2 * i + 1] = p.Y;
  }
  return true;
}

void XAnnotation::SetType(uint32_t kind) {
  if (kind == m_nKind) return;
  // Clear also resets the kind to empty, so the new one has to be set after it.
  Clear();
  m_nKind = kind;
}

// The text and the attributes are kept; the kind and the geometry go.
void XAnnotation::Clear() {
  m_nKind = XAnnotationEmpty;
  m_Points.clear();
  Bounds = XFrame(0., 0., 0., 0.);
  m_Vertices.reset();
}

void XAnnotation::AddPt(double x, double y) {
  m_Points.emplace_back(x, y);
  // The first point makes the frame, the others widen it. (XFrame::AddPoint takes an
  // all-zero frame for an empty one, so a first point at the origin would be lost.)
  if (m_Points.size() == 1) {
    Bounds = XFrame(x, y, x, y);
    return;
  }
  Bounds.Xmin = std::min(Bounds.Xmin, x);
  Bounds.Ymin = std::min(Bounds.Ymin, y);
  Bounds.Xmax = std::max(Bounds.Xmax, x);
  Bounds.Ymax = std::max(Bounds.Ymax, y);
}

// Starts from the first point instead of an all-zero frame, which would pull the origin into the
// extent of distant points. No points give the all-zero frame.
void XAnnotation::ComputeFrame() {
  Bounds = XFrame(0., 0., 0., 0.);
  if (m_Points.empty()) return;
  Bounds = XFrame(m_Points[0].X, m_Points[0].Y, m_Points[0].X, m_Points[0].Y);
  for (const XPt2D& p : m_Points) {
    Bounds.Xmin = std::min(Bounds.Xmin, p.X);
    Bounds.Ymin = std::min(Bounds.Ymin, p.Y);
    Bounds.Xmax = std::max(Bounds.Xmax, p.X);
    Bounds.Ymax = std::max(Bounds.Ymax, p.Y);
  }
}

void XAnnotation::Translate(double dx, double dy) {
  for (XPt2D& p : m_Points) {
    p.X += dx;
    p.Y += dy;
  }
  ComputeFrame();
}

// With fewer than two points the position is appended, afterwards it replaces the last one. From
// the single point (0, 0), moving to (5, 5) and then (6, 6) leaves (0, 0) and (6, 6), so the
// starting point is never dragged along.
void XAnnotation::MoveLastPt(double x, double y) {
  if (m_Points.size() >= 2)
    m_Points.back() = XPt2D(x, y);
  else
    m_Points.emplace_back(x, y);
  ComputeFrame();
}

void XAnnotation::RemoveLastPt() {
  if (!m_Points.empty()) m_Points.pop_back();
  ComputeFrame();
}

void XAnnotation::RemovePt(uint32_t i) {
  if (i >= m_Points.size()) return;
  m_Points.erase(m_Points.begin() + i);
  ComputeFrame();
  // Removing a point can bring two equal ones together, or take away an end of a closed ring. A
  // polygon A B C A without its first point is B C A, then closed again as B C A B. The frame
  // computed before stays right, as dropping doubles or repeating a point does not change the
  // extent.
  RemoveDoublePoints();
}

void XAnnotation::AppendPts(const XAnnotation& other) {
  // Rectangles and ellipses report four points but may store two, so the smaller count bounds the
  // reading.
  const size_t n = std::min<size_t>(other.NbPt(), other.m_Points.size());
  for (size_t i = 0; i < n; i++) {
    const XPt2D& p = other.m_Points[i];
    // A point equal to the current last one is skipped: A B followed by B C gives A B C, without a
    // zero-length segment at the joint.
    if (m_Points.empty() || m_Points.back().X != p.X || m_Points.back().Y != p.Y)
      m_Points.push_back(p);
  }
  ComputeFrame();
}

// The box around the segment, widened by d, is tested first: it rejects distant points cheaply and
// bounds the reach past the ends, since the last test measures the distance to the infinite line.
bool XAnnotation::NearSegment(const XPt2D& a, const XPt2D& b, const XPt2D& p, double d) {
  if (p.X < std::min(a.X, b.X) - d || p.X > std::max(a.X, b.X) + d) return false;
  if (p.Y < std::min(a.Y, b.Y) - d || p.Y > std::max(a.Y, b.Y) + d) return false;
  const double ab2 = Dist2(a, b);
  // A segment without length has no direction to project on, and the division below would fail.
  if (ab2 == 0.) return false;
  // t is the dot product of ab and ap, and the squared distance to the line is |ap|² - t² / |ab|².
  // For a (0, 0), b (10, 0), p (3, 4) and d = 5: t = 30, 25 - 900 / 100 = 16, which is within 25,
  // so p is near.
  const double t = (b.X - a.X) * (p.X - a.X) + (b.Y - a.Y) * (p.Y - a.Y);
  return d * d >= Dist2(a, p) - t * t / ab2;
}

// Lines are near within d of a segment, surfaces when they contain the point, whatever d is, and a
// text within d of the centre of its frame.
bool XAnnotation::IsNear(const XPt2D& p, double d) {
  switch (m_nKind) {
    case XAnnotationPolyline:
    case XAnnotationArrow:
    case XAnnotationCurve:
      for (size_t i = 0; i + 1 < m_Points.size(); i++)
        if (NearSegment(m_Points[i], m_Points[i + 1], p, d)) return true;
      return false;
    case XAnnotationPolygon:
    case XAnnotationEllipse:
    case XAnnotationRectangle:
      return XGeoVector::IsIn(p);
    case XAnnotationText: {
      const XPt2D centre((Bounds.Xmin + Bounds.Xmax) / 2., (Bounds.Ymin + Bounds.Ymax) / 2.);
      return Dist2(centre, p) < d * d;
    }
    default:
      return false;
  }
}

bool XAnnotation::InsertPt(const XPt2D& p, double d) {
  if (m_Points.size() < 2 || !IsNear(p, d)) return false;
  // Closing the ring makes the edge from the last point back to the first one searchable like the
  // others. When a point is inserted, the ring stays closed.
  if (m_nKind == XAnnotationPolygon && !IsRingClosed()) m_Points.push_back(m_Points.front());
  for (size_t i = 0; i + 1 < m_Points.size(); i++) {
    if (NearSegment(m_Points[i], m_Points[i + 1], p, d)) {
      // The new point goes between the two ends of the first segment near enough, even if a later
      // one is nearer.
      m_Points.insert(m_Points.begin() + long(i) + 1, p);
      ComputeFrame();
      return true;
    }
  }
  if (m_nKind == XAnnotationPolygon && IsRingClosed()) m_Points.pop_back();
  return false;
}

// The first handle strictly within d wins, not the nearest; -1 means none, and MovePt ignores it.
int XAnnotation::FindHandle(const XPt2D& p, double d) const {
  const double d2 = d * d;
  if (LineKind(m_nKind)) {
    for (size_t i = 0; i < m_Points.size(); i++)
      if (Dist2(m_Points[i], p) < d2) return int(i);
  } else if (FrameKind(m_nKind)) {
    for (uint32_t i = 0; i < 4; i++)
      if (Dist2(Pt(i), p) < d2) return int(i);
  } else if (m_nKind == XAnnotationText) {
    if (Dist2(XPt2D(Bounds.Xmin, Bounds.Ymax), p) < d2) return 0;
  }
  return -1;
}

void XAnnotation::MovePt(int& index, double x, double y) {
  if (index < 0) return;
  if (LineKind(m_nKind)) {
    if (size_t(index) < m_Points.size()) {
      m_Points[size_t(index)] = XPt2D(x, y);
      ComputeFrame();
    }
    return;
  }
  if (FrameKind(m_nKind)) {
    if (index > 3) return;
    // The corner opposite the moved one stays where it is.
    const XPt2D fixed = Pt(uint32_t((index + 2) % 4));
    Bounds = XFrame(std::min(x, fixed.X), std::min(y, fixed.Y), std::max(x, fixed.X),
                    std::max(y, fixed.Y));
    // Dragging a corner past the fixed one turns it into another corner, and the caller's index
    // must follow. In a frame (0, 0) - (10, 10), corner 0 moved to (12, 15) leaves (10, 0) fixed;
    // the frame becomes (10, 0) - (12, 15) and the index 1.
    if (x == Bounds.Xmin) index = y == Bounds.Ymax ? 0 : 3;
    if (x == Bounds.Xmax) index = y == Bounds.Ymax ? 1 : 2;
    // Two opposite corners are enough for ComputeFrame to find the same Bounds again, after a
    // Translate for example.
    m_Points = {XPt2D(Bounds.Xmin, Bounds.Ymax), XPt2D(Bounds.Xmax, Bounds.Ymin)};
    return;
  }
  if (m_nKind == XAnnotationText && index == 0) {
    Bounds = XFrame(x, y, x, y);
    if (!m_Points.empty()) m_Points[0] = XPt2D(x, y);
  }
}

// Drops just the points equal to their predecessor, so a line may still pass twice through one
// place. A polygon is closed again at the end: A A B C becomes A B C A. False means no point, or a
// polygon left with fewer than three; the shortened list is kept even then.
bool XAnnotation::RemoveDoublePoints() {
  if (m_Points.empty()) return false;
  std::vector<XPt2D> kept{m_Points.front()};
  for (size_t i = 1; i < m_Points.size(); i++)
    if (m_Points[i].X != kept.back().X || m_Points[i].Y != kept.back().Y)
      kept.push_back(m_Points[i]);
  m_Points.swap(kept);
  if (m_nKind != XAnnotationPolygon) return true;
  if (m_Points.size() < 3) return false;
  if (!IsRingClosed()) m_Points.push_back(m_Points.front());
  return true;
}

// Compares exactly, which holds because the closing point is made as a copy of the first one.
bool XAnnotation::IsRingClosed() const {
  return m_Points.size() >= 2 && m_Points.back().X == m_Points.front().X &&
         m_Points.back().Y == m_Points.front().Y;
}

std::vector<XPt2D> XAnnotation::MeasurePath() const {
  std::vector<XPt2D> path;
  if (LineKind(m_nKind)) {
    path = m_Points;
  } else if (m_nKind == XAnnotationRectangle) {
    // Five points, the fifth being corner 0 again, so that the fourth side is measured.
    for (uint32_t i = 0; i <= 4; i++) path.push_back(Pt(i % 4));
  } else if (m_nKind == XAnnotationEllipse) {
    const double cx = (Bounds.Xmin + Bounds.Xmax) / 2., cy = (Bounds.Ymin + Bounds.Ymax) / 2.;
    const double a = (Bounds.Xmax - Bounds.Xmin) / 2., b = (Bounds.Ymax - Bounds.Ymin) / 2.;
    for (int k = 0; k <= kEllipsePoints; k++) {
      // The modulo brings the last point back to angle zero, so the ring ends exactly where it
      // began; the sine of 2 pi computed in floating point is not quite zero.
      const double t = 2. * kPi * (k % kEllipsePoints) / kEllipsePoints;
      path.emplace_back(cx + a * std::cos(t), cy + b * std::sin(t));
    }
  }
  return path;
}

double XAnnotation::Length() {
  const std::vector<XPt2D> path = MeasurePath();
  double total = 0.;
  for (size_t i = 0; i + 1 < path.size(); i++) total += Dist(path[i], path[i + 1]);
  return total;
}

double XAnnotation::LengthNoAlteration() {
  const std::vector<XPt2D> path = MeasurePath();
  XGeoPref pref;
  double total = 0.;
  for (size_t i = 0; i + 1 < path.size(); i++) {
    const double s1 = pref.ScaleError(XGeoPref::ProjDefault, path[i].X, path[i].Y);
    const double s2 = pref.ScaleError(XGeoPref::ProjDefault, path[i + 1].X, path[i + 1].Y);
    // The scale error is taken in hundred-thousandths and averaged over the two ends. Errors of 40
    // and 60 give m = 0.0005, and 1000 m on the map become about 999.5 m.
    const double m = (s1 + s2) * 0.5 * 1e-5;
    total += Dist(path[i], path[i + 1]) / (1. + m);
  }
  return total;
}

// Adds up angles on the sphere between successive points converted to radians, X being the
// longitude and Y the latitude, and multiplies by the radius at the end. A single point that
// cannot be converted makes the whole length 0.
double XAnnotation::GreatCircleLength() {
  const std::vector<XPt2D> path = MeasurePath();
  if (path.size() < 2) return 0.;
  XGeoPref pref;
  std::vector<XPt2D> geo(path.size());
  for (size_t i = 0; i < path.size(); i++)
    if (!pref.ConvertRad(XGeoPref::ProjDefault, ProjRGF93, path[i].X, path[i].Y, &geo[i].X,
                         &geo[i].Y))
      return 0.;
  double angle = 0.;
  for (size_t i = 0; i + 1 < geo.size(); i++) {
    const double l1 = geo[i].X, f1 = geo[i].Y, l2 = geo[i + 1].X, f2 = geo[i + 1].Y;
    if (std::fabs(f1 - f2) < 1e-7 && std::fabs(l1 - l2) < 1e-7) {
      // Close points: the plane formula, where the arc cosine would lose every digit.
      const double dx = std::cos(f1) * (l2 - l1), dy = f2 - f1;
      angle += std::sqrt(dx * dx + dy * dy);
    } else {
      const double c =
          std::sin(f1) * std::sin(f2) + std::cos(l2 - l1) * std::cos(f1) * std::cos(f2);
      // Rounding can push the cosine slightly past 1, where acos would return NaN and spoil the
      // sum.
      angle += std::acos(std::max(-1., std::min(1., c)));
    }
  }
  return angle * double(kEarthRadius);
}

double XAnnotation::MeasuredArea() {
  const double w = Bounds.Xmax - Bounds.Xmin, h = Bounds.Ymax - Bounds.Ymin;
  switch (m_nKind) {
    case XAnnotationPolygon:
      // Drawn counter-clockwise a polygon has a negative signed area: the user sees its size.
      return std::fabs(XGeoVector::Area());
    case XAnnotationRectangle:
      return w * h;
    case XAnnotationEllipse:
      // The area is pi / 4 times the surrounding frame: 20 x 10 gives about 157.08.
      return w * h * kPi * 0.25;
    default:
      return 0.;
  }
}

bool XAnnotation::WriteHtml(std::ostream& out) {
  SetCoordFormat(out);
  out << "<HTML> <BODY>";
  if (!m_Text.empty()) {
    out << kHr << kTable;
    HtmlRow(out, "Nom", m_Text);
    out << "</TBODY></TABLE>";
  }
  if (m_Attributes.size() >= 2) {
    out << kHr << kTable;
    // The list alternates names and values. A last name without a value is left out: five strings
    // give two rows.
    for (size_t i = 0; i + 1 < m_Attributes.size(); i += 2)
      HtmlRow(out, m_Attributes[i], m_Attributes[i + 1]);
    out << "</TBODY></TABLE>";
  }
  XGeoLoad load(this);
  if (!load.Ok()) {
    out << "Impossible de charger l'objet !"
        << "</BODY> </HTML>";
    // A failed load still gives a complete page, with the message in place of the measures, and
    // counts as written.
    return true;
  }
  const double length = Length();
  // A text has an empty path and so a zero length, which leaves out the whole table of measures.
  // Open lines get the lengths without the area rows.
  if (length > 0.) {
    out << kHr << "<TABLE BORDER=\"0\" CELLPADDING=\"0\" CELLSPACING=\"0\"> <TBODY> ";
    out << "<TR><TD><I>Longueur : </I><BR></TD> <TD><B>" << length << " m</B><BR></TD></TR>";
    out << "<TR><TD><I>Longueur sans alt\xE9ration : </I><BR></TD> <TD><B>" << LengthNoAlteration()
        << " m</B><BR></TD></TR>";
    out << "<TR><TD><I>Distance orthodromique : </I><BR></TD> <TD><B>" << GreatCircleLength()
        << " m</B><BR></TD></TR>";
    const double area = MeasuredArea();
    if (area > 0.) {
      out << "<TR><TD><I>Surface : </I><BR></TD> <TD><B>" << area << " m2</B><BR></TD></TR>";
      out << "<TR><TD><I>Surface : </I><BR></TD> <TD><B>" << area * 0.0001
          << " ha</B><BR></TD></TR>";
    }
    out << "</TBODY></TABLE>";
  }
  out << kHr << "<I>Type</I> : <B>" << TypeString() << "</B><BR>"
      << "<I>Nombre de points</I> : " << NbPt() << "<BR>"
      << "<I>Emprise</I> : (" << Bounds.Xmin << " ; " << Bounds.Ymin << ") - (" << Bounds.Xmax
      << " ; " << Bounds.Ymax << ")<BR>" << kHr;
  for (uint32_t i = 0; i < NbPt(); i++) {
    const XPt2D p = Pt(i);
    out << p.X << " ; " << p.Y << "<BR>";
  }
  out << "</BODY> </HTML>";
  return true;
}
