/*
 * Keeps a polygon as parallel lists of contours and hole values, and settles its set operations,
 * comparisons and containment tests through one clipping sweep, Clip. Rings are wrapped as
 * one-contour polygons first, while copies, assignments and surface objects are built by clipping
 * into an empty polygon, so they come out normalised. AddContour and XmlRead append contours as
 * given, and these stay raw until a later clip rewrites them. The measures read the stored
 * vertices alone, and the writers print them under a guard that fixes the number format of the
 * stream.
 */
#include "XPolyContour.h"

#include <algorithm>
#include <locale>
#include <new>
#include <numeric>
#include <ostream>
#include <string>

#include "XError.h"
#include "XParserXML.h"
#include "XPartRings.h"
#include "XPolygone2D.h"

namespace {

// Sets a stream to fixed notation with 2 decimals in the classic locale for one
// writer. The locale always goes back at the end; the notation and precision only
// when asked, since the vertex listing leaves them set.
class FixedTwoDecimals {
 public:
  // imbue returns the locale it replaces, so one call sets the new one and saves the old. Flags
  // and precision are saved in the initialisers, before the body changes them. Under these
  // settings 1234.5 prints as 1234.50, with no digit grouping or decimal comma.
  FixedTwoDecimals(std::ostream& out, bool restoreFormat)
      : m_Out(out),
        m_Locale(out.imbue(std::locale::classic())),
        m_Flags(out.flags()),
        m_Precision(out.precision()),
        m_bRestoreFormat(restoreFormat) {
    out.setf(std::ios_base::fixed, std::ios_base::floatfield);
    out.precision(2);
  }
  ~FixedTwoDecimals() {
    if (m_bRestoreFormat) {
      m_Out.precision(m_Precision);
      m_Out.flags(m_Flags);
    }
    m_Out.imbue(m_Locale);
  }
  // A copy would restore the stream a second time when it is destroyed.
  FixedTwoDecimals(const FixedTwoDecimals&) = delete;
  FixedTwoDecimals& operator=(const FixedTwoDecimals&) = delete;

 private:
  std::ostream& m_Out;
  std::locale m_Locale;
  std::ios_base::fmtflags m_Flags;
  std::streamsize m_Precision;
  bool m_bRestoreFormat;
};

// The one-contour polygon of a ring, its points in their order.
XPolyContour RingPolygon(const XPolygone2D& ring) {
  XPolyContour p;
  p.AddContour(ring.Points, 0);
  return p;
}

}  // namespace

//-----------------------------------------------------------------------------
// Construction and storage
//-----------------------------------------------------------------------------
XPolyContour::XPolyContour(const XPolyContour& source) { Clip(ClipUnion, *this, source, *this); }

XPolyContour& XPolyContour::operator=(const XPolyContour& other) {
  // Without this test, Clear would erase the source of a self-assignment before it is read.
  if (this == &other) return *this;
  Clear();
  Clip(ClipUnion, *this, other, *this);
  return *this;
}

XPolyContour::~XPolyContour() = default;

void XPolyContour::Clear() {
  m_Contours.clear();
  // clear alone keeps the capacity; this asks for the memory to be given back.
  m_Contours.shrink_to_fit();
  m_Holes.clear();
  m_Holes.shrink_to_fit();
}

// Both lists grow together, since index i must name the same contour in each. No sweep runs here,
// so orientation and a repeated closing vertex stay as given.
void XPolyContour::AddContour(const std::vector<XPt2D>& points, int32_t hole) {
  m_Contours.push_back(points);
  m_Holes.push_back(hole);
}

bool XPolyContour::GetContour(uint32_t i, std::vector<XPt2D>& points, bool& hole) const {
  // On false, points and hole keep the values the caller had.
  if (i >= m_Contours.size()) return false;
  points = m_Contours[i];
  hole = m_Holes[i] != 0;
  return true;
}

//-----------------------------------------------------------------------------
// Operations
//-----------------------------------------------------------------------------
void XPolyContour::ClipRing(int operation, const XPolygone2D& ring) {
  const XPolyContour clip = RingPolygon(ring);
  // This polygon is both subject and result, so its own contours are normalised along with the
  // change.
  Clip(operation, *this, clip, *this);
}

void XPolyContour::Union(const XPolygone2D& ring) { ClipRing(ClipUnion, ring); }
void XPolyContour::Difference(const XPolygone2D& ring) { ClipRing(ClipDifference, ring); }
void XPolyContour::Xor(const XPolygone2D& ring) { ClipRing(ClipXor, ring); }
void XPolyContour::Intersection(const XPolygone2D& ring) { ClipRing(ClipIntersection, ring); }

bool XPolyContour::SetVector(XGeoVector* object) {
  Clear();
  // The callback returns true for each part, so false can only come from the checks made before
  // the first part, when the polygon is still empty. A 10 by 10 part with a 4 by 4 part inside it
  // gives a contour of area 100 and a hole of -16.
  return ForEachPartRing(object, [this](const XPolygone2D& ring) {
    Xor(ring);
    return true;
  });
}

bool XPolyContour::operator==(const XPolyContour& other) const {
  XPolyContour diff(*this);
  Clip(ClipXor, diff, other, diff);
  // Nothing left means no region belongs to just one of the two; contour order, starting vertex
  // and hole values have no influence.
  return diff.m_Contours.empty();
}

bool XPolyContour::operator!=(const XPolyContour& other) const {
  const XPolyContour a(*this);
  const XPolyContour b(other);
  // Both copies have been through the sweep, whereas operator== alone reads its right side as
  // stored.
  return !(a == b);
}

bool XPolyContour::Contains(const XPolyContour& other) const {
  XPolyContour united(*this);
  Clip(ClipUnion, united, other, united);
  // The union equals this polygon exactly when the other lies within it, shared borders included.
  // An empty other is therefore contained. One call costs five runs of Clip: two here, one for
  // this copy and two in operator==.
  return XPolyContour(*this) == united;
}

bool XPolyContour::Contains(const XPolygone2D& ring) const {
  XPolyContour polygon;
  polygon.Union(ring);
  return Contains(polygon);
}

bool XPolyContour::ContainsSquare(const XPt2D& centre, double d) const {
  XPolygone2D square;
  square.Points = {XPt2D(centre.X - d, centre.Y - d), XPt2D(centre.X + d, centre.Y - d),
                   XPt2D(centre.X + d, centre.Y + d), XPt2D(centre.X - d, centre.Y + d)};
  return Contains(square);
}

//-----------------------------------------------------------------------------
// Measures
//-----------------------------------------------------------------------------
double XPolyContour::ContourArea(uint32_t i) const {
  if (i >= m_Contours.size()) return 0.0;
  const std::vector<XPt2D>& v = m_Contours[i];
  const size_t n = v.size();
  if (n < 3) return 0.0;
  double area = 0.0;
  for (size_t k = 0; k < n; ++k) {
    const XPt2D& a = v[k];
    const XPt2D& b = v[(k + 1) % n];
    // Signed trapezoid between the edge and the X axis. For (0,0), (0,2), (2,2), (2,0) only the
    // top edge counts: 0.5 * (2 + 2) * 2 = 4, positive because the order is clockwise.
    area += 0.5 * (a.Y + b.Y) * (b.X - a.X);
  }
  return area;
}

double XPolyContour::Area() const {
  double area = 0.0;
  // Hole values are not consulted: a hole is subtracted only through its anticlockwise
  // orientation, which the sweep provides but a raw contour may lack.
  for (uint32_t i = 0; i < m_Contours.size(); ++i) area += ContourArea(i);
  return area;
}

XFrame XPolyContour::Frame() const {
  bool any = false;
  XFrame f;
  for (const std::vector<XPt2D>& c : m_Contours)
    for (const XPt2D& p : c) {
      if (!any) {
        // The first vertex seeds the frame; starting from zeros would pull the origin into it.
        f = XFrame(p.X, p.Y, p.X, p.Y);
        any = true;
        continue;
      }
      f.Xmin = std::min(f.Xmin, p.X);
      f.Ymin = std::min(f.Ymin, p.Y);
      f.Xmax = std::max(f.Xmax, p.X);
      f.Ymax = std::max(f.Ymax, p.Y);
    }
  return f;
}

void XPolyContour::SortByArea() {
  const size_t n = m_Contours.size();
  if (n < 2) return;
  std::vector<double> area(n);
  for (size_t i = 0; i < n; ++i) area[i] = ContourArea(static_cast<uint32_t>(i));
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t(0));
  // Sorts indices so that contours and hole values can follow the same permutation. Areas 1, 5, -2
  // give the order 1, 0, 2, which puts negative areas last.
  std::stable_sort(order.begin(), order.end(),
                   [&area](size_t a, size_t b) { return area[a] > area[b]; });
  std::vector<std::vector<XPt2D>> contours(n);
  std::vector<int32_t> holes(n);
  for (size_t i = 0; i < n; ++i) {
    contours[i] = std::move(m_Contours[order[i]]);
    holes[i] = m_Holes[order[i]];
  }
  m_Contours = std::move(contours);
  m_Holes = std::move(holes);
}

//-----------------------------------------------------------------------------
// Text forms
//-----------------------------------------------------------------------------
bool XPolyContour::XmlRead(XParserXML& parser, uint32_t index, XError* error) {
  static const char* kOrigin = "XPolyContour::XmlRead";
  XParserXML element = parser.FindSubParser("/poly_contour", static_cast<int>(index));
  if (element.IsEmpty()) return XErrorError(error, kOrigin, XErrFormat);
  for (int i = 0;; ++i) {
    XParserXML contour = element.FindSubParser("/poly_contour/contour", i);
    // The first index without a contour ends the reading, so an element with no contours succeeds
    // and adds nothing.
    if (contour.IsEmpty()) return true;
    const int32_t hole = contour.ReadNodeAsInt("/contour/hole");
    const int32_t count = contour.ReadNodeAsInt("/contour/nb_pt");
    std::vector<double> xs, ys;
    contour.ReadArrayNodeAsDouble("/contour/x", xs);
    contour.ReadArrayNodeAsDouble("/contour/y", ys);
    // The count is checked against the values read before anything is reserved, so
    // that a damaged count cannot ask for memory the element does not describe.
    if (count < 0 || xs.size() != static_cast<size_t>(count) ||
        ys.size() != static_cast<size_t>(count))
      return XErrorError(error, kOrigin, XErrCoherence);
    std::vector<XPt2D> points;
    try {
      points.reserve(static_cast<size_t>(count));
      for (int32_t k = 0; k < count; ++k) points.emplace_back(xs[k], ys[k]);
      AddContour(points, hole);
    } catch (const std::bad_alloc&) {
      return XErrorError(error, kOrigin, XErrAlloc);
    }
  }
}

bool XPolyContour::XmlWrite(std::ostream& out) const {
  FixedTwoDecimals format(out, true);
  out << "<poly_contour>\n";
  for (size_t i = 0; i < m_Contours.size(); ++i) {
    out << "<contour>\n";
    out << "<hole> " << m_Holes[i] << " </hole>\n";
    out << "<nb_pt> " << m_Contours[i].size() << " </nb_pt>\n";
    for (const XPt2D& p : m_Contours[i]) out << "<x> " << p.X << " </x><y> " << p.Y << " </y>\n";
    out << "</contour>\n";
  }
  out << "</poly_contour>\n";
  return out.good();
}

bool XPolyContour::WriteTxt(std::ostream& out) const {
  FixedTwoDecimals format(out, true);
  size_t written = 0;
  for (const std::vector<XPt2D>& c : m_Contours)
    if (!c.empty()) ++written;
  bool first = true;
  for (const std::vector<XPt2D>& c : m_Contours) {
    // Skipping empty contours also keeps c[0] valid and size() - 1 from wrapping below zero.
    if (c.empty()) continue;
    // The square (0,0), (0,2), (2,2), (2,0) gives 0.00 0.00 3, then the steps 0.00 2.00, 2.00 0.00
    // and 0.00 -2.00, separated by tabs.
    out << '\t' << c[0].X << '\t' << c[0].Y << '\t' << c.size() - 1;
    for (size_t k = 1; k < c.size(); ++k)
      out << '\t' << c[k].X - c[k - 1].X << '\t' << c[k].Y - c[k - 1].Y;
    if (first && written >= 2) out << '\t' << written - 1;
    first = false;
  }
  return out.good();
}

bool XPolyContour::WriteMif(std::ostream& out) const {
  FixedTwoDecimals format(out, true);
  out << "REGION " << m_Contours.size() << '\n';
  for (const std::vector<XPt2D>& c : m_Contours) {
    out << c.size() << '\n';
    for (const XPt2D& p : c) out << p.X << ' ' << p.Y << '\n';
  }
  return out.good();
}

bool XPolyContour::WritePoints(std::ostream& out, const char* prefix, char separator) const {
  FixedTwoDecimals format(out, false);
  for (size_t i = 0; i < m_Contours.size(); ++i)
    for (size_t k = 0; k < m_Contours[i].size(); ++k)
      out << (prefix ? prefix : "") << separator << i << separator << k << separator
          << m_Contours[i][k].X << separator << m_Contours[i][k].Y << '\n';
  return out.good();
}
