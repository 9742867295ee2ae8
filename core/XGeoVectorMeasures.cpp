// Base bodies of the geometric tests and measures of XGeoVector. They are written
// against the vector interface alone (counts, Pt, Z, Part, the frame and the load
// operations), so that every geometry, format and in-memory class shares them. Every
// operation that reads vertices loads the geometry only when it is not loaded and
// unloads only what it loaded itself, so calls can be chained inside one load.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <queue>

#include "XBase.h"
#include "XGeoVector.h"
#include "XPolygone2D.h"

namespace {

// Stands for no answer: Centroid gives it when the load fails, InteriorPoint when every candidate
// fell outside.
XPt2D NoPoint() { return XPt2D(XGEO_NO_DATA, XGEO_NO_DATA); }

XPt2D Middle(const XPt2D& a, const XPt2D& b) { return (a + b) * 0.5; }

XPt2D FrameCentre(const XFrame& f) {
  return XPt2D((f.Xmin + f.Xmax) * 0.5, (f.Ymin + f.Ymax) * 0.5);
}

// Calls f(A, B) for every edge of every part, in order, until f answers true.
template <class F>
bool ForEachEdge(const XGeoVector& v, F f) {
  for (uint32_t p = 0; p < v.NbPart(); ++p) {
    uint32_t first, end;
    v.PartRange(p, first, end);
    // A part of one vertex, or an empty one, has no edge. The test also guards the read of the
    // first vertex.
    if (end - first < 2) continue;
    XPt2D a = v.Pt(first);
    for (uint32_t i = first; i + 1 < end; ++i) {
      XPt2D b = v.Pt(i + 1);
      if (f(a, b)) return true;
      a = b;
    }
  }
  return false;
}

// Calls f(i, jump) for every step from vertex i to vertex i + 1 over the whole vertex
// list; jump is true when vertex i + 1 starts a part other than the first.
template <class F>
void ForEachStep(const XGeoVector& v, F f) {
  const uint32_t n = v.NbPt();
  // Sorted starts let one index move forward along with i instead of searching the parts at every
  // step. With starts 0, 4, 4, 9 the jumps fall at i = 3 and i = 8, and the doubled 4 is passed
  // over.
  std::vector<int64_t> starts;
  for (uint32_t k = 1; k < v.NbPart(); ++k) starts.push_back(v.Part(static_cast<int>(k)));
  std::sort(starts.begin(), starts.end());
  size_t s = 0;
  for (uint32_t i = 0; i + 1 < n; ++i) {
    const int64_t next = static_cast<int64_t>(i) + 1;
    while (s < starts.size() && starts[s] < next) ++s;
    f(i, s < starts.size() && starts[s] == next);
  }
}

// The angle in whole degrees, counter-clockwise from 0 to 360, of the segment AB read
// from left to right: rising to the right 0 to 90, falling to the right 270 to 360.
int SegmentAngle(const XPt2D& A, const XPt2D& B) {
  double dist = Dist(A, B);
  int a = 0;
  if (dist > 0.0) {
    // Rounding may carry the ratio just past 1 on a vertical segment, and asin would then give
    // NaN. Two equal points skip this and keep angle 0.
    double ratio = std::min(1.0, std::fabs(B.Y - A.Y) / dist);
    a = XRound(std::asin(ratio) * 180.0 / XGEO_PI);
  }
  // From (0, 0) to (10, -10) the asin gives 45 and the answer is 315. From (0, 0) to (-10, 10) it
  // is 315 too, since both run along the same slope.
  if ((B.X > A.X && A.Y > B.Y) || (B.X < A.X && B.Y > A.Y)) a = 360 - a;
  return a;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Point in surface

// Parity of the crossings of the ring's edges with the half-line of slope 1 that
// starts at p towards growing X and Y. A vertex lying exactly on the half-line's line
// counts as lying below it (half-open rule), so a ray through a vertex counts it once
// or not at all, whatever the data unit. onVertex is set when p equals the first vertex
// of an edge, which counts as inside.
bool XGeoVector::IsInRing(uint32_t first, uint32_t end, const XPt2D& p, bool& onVertex) const {
  onVertex = false;
  if (end - first < 2) return false;
  // On the half-line X - Y is constant, so the sign of (X - Y) - c tells the side of a vertex. In
  // the square from (0, 0) to (10, 10) with p = (2, 5), c is -3, and the half-line leaves through
  // the top edge at (7, 10): one crossing, so inside.
  const double c = p.X - p.Y;
  bool odd = false;
  XPt2D a = Pt(first);
  double ua = (a.X - a.Y) - c;
  for (uint32_t i = first; i + 1 < end; ++i) {
    if (a == p) {
      onVertex = true;
      return true;
    }
    XPt2D b = Pt(i + 1);
    double ub = (b.X - b.Y) - c;
    // Zero goes with the positive side, so two edges that meet on the line never both claim the
    // shared vertex when the ring merely passes through it.
    if ((ua < 0.0) != (ub < 0.0)) {
      XPt2D e;
      // A vertex exactly on the line is taken as it stands, so that interpolation adds no rounding
      // to it.
      if (ub == 0.0) {
        e = b;
      } else if (ua == 0.0) {
        e = a;
      } else {
        // The signs differ here, so ua - ub cannot be zero and t lies between 0 and 1.
        double t = ua / (ua - ub);
        e = XPt2D(a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y));
      }
      // The line through p also runs backwards; only crossings ahead of p in both X and Y count.
      if (e.X - p.X > 0.0 && e.Y - p.Y > 0.0) odd = !odd;
    }
    a = b;
    ua = ub;
  }
  return odd;
}

bool XGeoVector::IsIn(const XPt2D& p) {
  // The frame test comes before the load, so a point far from the object costs no read of its
  // geometry.
  if (!IsClosed() || !Frame().IsIn(p)) return false;
  XGeoLoad load(this);
  if (!load.Ok()) return false;
  // Parity runs over all parts together: inside an outer ring and one hole makes two, hence
  // outside, and an island within that hole makes three, hence inside. No grouping of rings is
  // needed.
  bool odd = false;
  for (uint32_t part = 0; part < NbPart(); ++part) {
    uint32_t first, end;
    PartRange(part, first, end);
    bool onVertex = false;
    bool ringOdd = IsInRing(first, end, p, onVertex);
    // A vertex of any ring counts as inside, a hole's included, and settles the answer at once.
    if (onVertex) return true;
    if (ringOdd) odd = !odd;
  }
  return odd;
}

bool XGeoVector::IsInRadius(const XPt2D& p, double d) {
  if (!IsClosed() || !Frame().IsIn(p)) return false;
  // This load is held for the whole test, so the up to nine calls of IsIn below do not each load
  // and unload.
  XGeoLoad load(this);
  if (!load.Ok() || !IsIn(p)) return false;
  // Nine points stand for the disc: its centre and eight on its rim. For d = 10 the diagonal ones
  // are offset by 7.07 in X and Y, which puts them at distance 10 as well.
  const double r = d / std::sqrt(2.0);
  const XPt2D around[8] = {XPt2D(p.X - r, p.Y - r), XPt2D(p.X + r, p.Y - r),
                           XPt2D(p.X + r, p.Y + r), XPt2D(p.X - r, p.Y + r),
                           XPt2D(p.X - d, p.Y),     XPt2D(p.X + d, p.Y),
                           XPt2D(p.X, p.Y - d),     XPt2D(p.X, p.Y + d)};
  for (const XPt2D& q : around)
    if (!IsIn(q)) return false;
  return true;
}

// ---------------------------------------------------------------------------------
// Segment and frame tests

bool XGeoVector::IntersectSegment(const XPt2D& a, const XPt2D& b) {
  XGeoLoad load(this);
  if (!load.Ok()) return false;
  return ForEachEdge(*this, [&](const XPt2D& A, const XPt2D& B) {
    // The ends a and b must lie on opposite sides of the edge's line or on it, while A and B must
    // lie strictly on opposite sides of the line ab. An edge that only touches that line, or runs
    // along it, does not count.
    return CrossProduct(a, A, B) * CrossProduct(b, A, B) <= 0.0 &&
           CrossProduct(A, a, b) * CrossProduct(B, a, b) < 0.0;
  });
}

bool XGeoVector::ContainsFrame(const XFrame& f) {
  if (!IsClosed()) return false;
  XGeoLoad load(this);
  if (!load.Ok()) return false;
  // The four corners stand for the whole frame; what the surface does between them is not looked
  // at.
  return IsIn(XPt2D(f.Xmin, f.Ymin)) && IsIn(XPt2D(f.Xmax, f.Ymin)) &&
         IsIn(XPt2D(f.Xmin, f.Ymax)) && IsIn(XPt2D(f.Xmax, f.Ymax));
}

bool XGeoVector::IntersectFrame(const XFrame& f) {
  const XFrame F = Frame();
  if (F.IsInside(f)) return true;
  int corners = 0;
  for (const XPt2D& c :
       {XPt2D(F.Xmin, F.Ymin), XPt2D(F.Xmin, F.Ymax), XPt2D(F.Xmax, F.Ymax), XPt2D(F.Xmax, F.Ymin)})
    if (f.IsIn(c)) ++corners;
  // Two corners in f put a whole side of the object's frame in f. The geometry reaches every side
  // of its frame, so it meets f, and no load is needed.
  if (corners >= 2) return true;

  XGeoLoad load(this);
  if (!load.Ok()) return false;
  const XPt2D bl(f.Xmin, f.Ymin), br(f.Xmax, f.Ymin), tl(f.Xmin, f.Ymax), tr(f.Xmax, f.Ymax);
  // Finds the case where f lies within the surface and no edge crosses its sides. For open
  // geometries IsIn answers false and the edge tests decide.
  if (IsIn(bl) || IsIn(br) || IsIn(tl) || IsIn(tr)) return true;
  if (IntersectSegment(bl, br) || IntersectSegment(bl, tl) || IntersectSegment(tl, tr) ||
      IntersectSegment(br, tr))
    return true;
  return NbPt() > 0 && f.IsIn(Pt(0));
}

bool XGeoVector::IsEndPoint(const XPt2D& p) {
  if (!Frame().IsIn(p)) return false;
  XGeoLoad load(this, true);
  if (!load.Ok()) return false;
  const uint32_t n = NbPt();
  if (n == 0) return false;
  // The ends are those of the whole vertex list, so the inner ends of a multi-part line do not
  // count.
  return Pt(0) == p || Pt(n - 1) == p;
}

int XGeoVector::SegmentRelation(const XPt2D& a, const XPt2D& b, double tol) {
  XGeoLoad load(this);
  if (!load.Ok()) return 0;
  // A mere touch is only noted, because a later edge may still give a stronger relation. The first
  // edge that answers 3, -1 or 1 ends the search.
  bool touched = false;
  int answer = 0;
  // One shared end: the same edge, a collinear continuation, or a touch.
  auto sharedEnd = [&](const XPt2D& otherEdgeEnd, const XPt2D& otherSegEnd, const XPt2D& A,
                       const XPt2D& B) {
    if (Equal(otherEdgeEnd, otherSegEnd, tol)) {
      answer = 3;
      return true;
    }
    // Edge (0, 0)-(10, 0) with segment (10, 0)-(20, 0): the far end (20, 0) lies on the edge's
    // line, so the answer is -1. With the far end at (10, 5) it is only a touch.
    if (std::fabs(CrossProduct(otherSegEnd, A, B)) < tol) {
      answer = -1;
      return true;
    }
    touched = true;
    return false;
  };
  bool found = ForEachEdge(*this, [&](const XPt2D& A, const XPt2D& B) {
    // An edge and a segment may share an end in four ways, since either can run in either
    // direction. Each call passes the two ends that are left over.
    if (Equal(A, a, tol) && sharedEnd(B, b, A, B)) return true;
    if (Equal(A, b, tol) && sharedEnd(B, a, A, B)) return true;
    if (Equal(B, a, tol) && sharedEnd(A, b, A, B)) return true;
    if (Equal(B, b, tol) && sharedEnd(A, a, A, B)) return true;
    if (CrossProduct(a, A, B) * CrossProduct(b, A, B) <= 0.0 &&
        CrossProduct(A, a, b) * CrossProduct(B, a, b) < 0.0) {
      answer = 1;
      return true;
    }
    return false;
  });
  if (found) return answer;
  return touched ? 2 : 0;
}

bool XGeoVector::FindPoint(const XPt2D& p, uint32_t& index, double tol) {
  if (!Frame().IsIn(p)) return false;
  XGeoLoad load(this, true);
  if (!load.Ok()) return false;
  for (uint32_t i = 0; i < NbPt(); ++i) {
    XPt2D q = Pt(i);
    // The tolerance applies to X and Y separately, so it is a square around p. The lowest matching
    // index is the one given.
    if (std::fabs(q.X - p.X) <= tol && std::fabs(q.Y - p.Y) <= tol) {
      index = i;
      return true;
    }
  }
  return false;
}

bool XGeoVector::IsNear3D(const XPt2D& p, double d, const XFrame& f, double, double zref,
                          const XPt3D& u, const XPt3D& v, double zscale) {
  if (!Is3D()) return false;
  XGeoLoad load(this);
  if (!load.Ok()) return false;
  for (uint32_t i = 0; i < NbPt(); ++i) {
    XPt2D q = Pt(i);
    // Offsets are taken from the top left corner of f, with Y growing downwards and heights
    // measured down from zref. The vectors u and v then give the two screen coordinates.
    double dx = q.X - f.Xmin;
    double dy = f.Ymax - q.Y;
    double dz = zref - Z(i) * zscale;
    XPt2D screen(u.X * dx + u.Y * dy + u.Z * dz, v.X * dx + v.Y * dy + v.Z * dz);
    // Squared distances avoid a root for each vertex. Only vertices are tested, so a click on the
    // middle of a long edge finds nothing.
    if (Dist2(screen, p) < d * d) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------
// Lengths, area, slopes

double XGeoVector::Length() {
  // This relies on the order of XGeoVectorType: the codes below XGeoVectorLine2D are the empty,
  // point and multipoint kinds, which have no length.
  if (NbPt() < 2 || TypeVector() < XGeoVectorLine2D) return 0.0;
  XGeoLoad load(this);
  if (!load.Ok()) return 0.0;
  double total = 0.0;
  ForEachStep(*this, [&](uint32_t i, bool jump) {
    // The step from the last vertex of one part to the first of the next is no edge and adds
    // nothing.
    if (!jump) total += Dist(Pt(i), Pt(i + 1));
  });
  return total;
}

double XGeoVector::Length3D() {
  if (!Is3D()) return Length();
  if (NbPt() < 2 || TypeVector() < XGeoVectorLine2D) return 0.0;
  XGeoLoad load(this);
  if (!load.Ok()) return 0.0;
  double total = 0.0;
  ForEachStep(*this, [&](uint32_t i, bool jump) {
    if (jump) return;
    XPt2D a = Pt(i), b = Pt(i + 1);
    total += Dist(XPt3D(a.X, a.Y, Z(i)), XPt3D(b.X, b.Y, Z(i + 1)));
  });
  return total;
}

double XGeoVector::LengthMinMax(double& shortest, double& longest) {
  shortest = 0.0;
  longest = 0.0;
  if (NbPt() < 2 || TypeVector() < XGeoVectorLine2D) return 0.0;
  XGeoLoad load(this);
  if (!load.Ok()) return 0.0;
  const XFrame F = Frame();
  shortest = std::max(F.Width(), F.Height());
  double total = 0.0;
  ForEachStep(*this, [&](uint32_t i, bool jump) {
    if (jump) return;
    double s = Dist(Pt(i), Pt(i + 1));
    // Repeated vertices give steps of zero length, which would otherwise make the shortest one 0.
    if (s > 0.0) {
      shortest = std::min(shortest, s);
      longest = std::max(longest, s);
      total += s;
    }
  });
  return total;
}

double XGeoVector::Area() {
  XGeoLoad load(this);
  if (!load.Ok()) return 0.0;
  double area = 0.0;
  XPolygone2D ring;
  for (uint32_t p = 0; p < NbPart(); ++p) {
    uint32_t first, end;
    PartRange(p, first, end);
    // One ring object serves all parts, so it must be emptied before each or the vertices of the
    // last part would be counted again.
    ring.Points.clear();
    for (uint32_t i = first; i < end; ++i) ring.Points.push_back(Pt(i));
    area += ring.Area();
  }
  return area;
}

double XGeoVector::Slope(double& min, double& max) {
  min = 0.0;
  max = 0.0;
  const uint32_t n = NbPt();
  if (!Is3D() || n <= 1) return 0.0;
  XGeoLoad load(this);
  if (!load.Ok()) return 0.0;
  double total = 0.0;
  for (uint32_t i = 0; i + 1 < n; ++i) {
    double s = Dist(Pt(i), Pt(i + 1));
    // Two vertices at the same place have no slope; the division below would give infinity or NaN.
    if (s <= 0.0) continue;
    double slope = (Z(i + 1) - Z(i)) / s;
    // Both extremes start at 0, so slopes of 0.02 and 0.05 give min 0 and max 0.05.
    min = std::min(min, slope);
    max = std::max(max, slope);
    total += s;
  }
  return total > 0.0 ? (Z(n - 1) - Z(0)) / total : 0.0;
}

// A stretch runs from its anchor to the first vertex farther (straight) from the anchor
// than the longest segment; its slope is the height change over the path length along
// the vertices between them.
double XGeoVector::SlopeStat(double& min, double& max) {
  min = 0.0;
  max = 0.0;
  const uint32_t n = NbPt();
  if (!Is3D() || n < 2) return 0.0;
  XGeoLoad load(this);
  if (!load.Ok()) return 0.0;
  double shortest = 0.0, longest = 0.0;
  // The longest segment sets the length of a stretch. Slopes over very short steps, where small
  // errors in height weigh most, are thus evened out.
  const double L = LengthMinMax(shortest, longest);
  uint32_t anchor = 0;
  XPt2D anchorPt = Pt(0);
  double stretch = 0.0;
  ForEachStep(*this, [&](uint32_t i, bool jump) {
    XPt2D b = Pt(i + 1);
    if (!jump) stretch += Dist(Pt(i), b);
    // With a longest segment of 10 and steps of 4 along a straight line, the stretch closes at 12,
    // the first distance above 10. A last stretch that never gets that far adds no slope.
    if (Dist(anchorPt, b) > longest) {
      if (stretch > 0.0) {
        double slope = (Z(i + 1) - Z(anchor)) / stretch;
        min = std::min(min, slope);
        max = std::max(max, slope);
      }
      // The vertex that closes a stretch anchors the next one, so consecutive stretches share it.
      anchor = i + 1;
      anchorPt = b;
      stretch = 0.0;
    }
  });
  return L != 0.0 ? (Z(n - 1) - Z(0)) / L : 0.0;
}

double XGeoVector::Denivele(double& climb, double& descent) {
  climb = 0.0;
  descent = 0.0;
  const uint32_t n = NbPt();
  if (!Is3D() || n < 2) return 0.0;
  XGeoLoad load(this);
  if (!load.Ok()) return 0.0;
  for (uint32_t i = 1; i < n; ++i) {
    double dz = Z(i) - Z(i - 1);
    if (dz > 0.0)
      climb += dz;
    else
      descent -= dz;
  }
  return Z(n - 1) - Z(0);
}

// ---------------------------------------------------------------------------------
// Representative points

XPt2D XGeoVector::Centroid() {
  const uint32_t n = NbPt();
  // A single point is its own frame, so a corner of the frame gives its place without a load.
  if (n < 2) return XPt2D(Bounds.Xmin, Bounds.Ymax);
  XGeoLoad load(this);
  if (!load.Ok()) return NoPoint();
  double sx = 0.0, sy = 0.0;
  for (uint32_t i = 0; i < n; ++i) {
    XPt2D p = Pt(i);
    sx += p.X;
    sy += p.Y;
  }
  // This is the mean of the vertices, not the centre of gravity of the surface: densely drawn
  // stretches pull it, and it may fall outside. InteriorPoint tests it for that reason.
  return XPt2D(sx / n, sy / n);
}

XPt2D XGeoVector::CentroidFiltered(double d) {
  const uint32_t n = NbPt();
  if (n < 2) return XPt2D(Bounds.Xmin, Bounds.Ymax);
  XGeoLoad load(this);
  if (!load.Ok()) return NoPoint();
  XPt2D last = Pt(0);
  double sx = last.X, sy = last.Y;
  uint32_t count = 1;
  for (uint32_t i = 1; i + 1 < n; ++i) {
    XPt2D p = Pt(i);
    // The distance is taken from the last counted vertex. With d = 5 and X at 0, 2, 6, 20, the
    // vertex at 2 is passed over and the mean is (0 + 6 + 20) / 3 = 8.67. The first and last
    // vertices count at any distance.
    if (Dist2(p, last) >= d * d) {
      sx += p.X;
      sy += p.Y;
      ++count;
      last = p;
    }
  }
  XPt2D end = Pt(n - 1);
  sx += end.X;
  sy += end.Y;
  ++count;
  return XPt2D(sx / count, sy / count);
}

XPt2D XGeoVector::LabelPosition(uint16_t* angle) {
  const uint32_t n = NbPt();
  if (n < 2) {
    if (angle != nullptr) *angle = 0;
    return XPt2D(Bounds.Xmin, Bounds.Ymax);
  }
  if (n == 2) {
    if (angle != nullptr) {
      XGeoLoad load(this);
      if (load.Ok()) {
        int a = SegmentAngle(Pt(0), Pt(1));
        *angle = static_cast<uint16_t>(XRound(a * 0.1) * 10);
      }
    }
    return FrameCentre(Frame());
  }
  XGeoLoad load(this);
  if (!load.Ok()) return NoPoint();
  const double half = Length() * 0.5;
  double sum = 0.0;
  XPt2D a = Pt(0), b = Pt(1);
  for (uint32_t i = 0; i + 1 < n; ++i) {
    a = Pt(i);
    b = Pt(i + 1);
    sum += Dist(a, b);
    // Stops at the segment that holds the half-way point. For segments of 10, 10 and 40 the half
    // is 30, the sums are 10, 20, 60, and the label goes to the middle of the third.
    if (sum > half) break;
  }
  if (angle != nullptr) *angle = static_cast<uint16_t>(SegmentAngle(a, b));
  return Middle(a, b);
}

XPt2D XGeoVector::InteriorPoint() {
  const XFrame F = Frame();
  const XPt2D c = FrameCentre(F);
  if (!IsClosed()) return c;
  XGeoLoad load(this);
  if (!load.Ok()) return c;
  // Candidates run from cheap and central to remote, and the first one inside wins: the frame's
  // centre, the mean of the vertices, the point between them, then wider rings.
  if (IsIn(c)) return c;
  const XPt2D m = Centroid();
  if (IsIn(m)) return m;
  const XPt2D cm = Middle(c, m);
  if (IsIn(cm)) return cm;
  for (int k = 0; k < 10; ++k) {
    // The rings grow by 5 % of the frame up to 45 % on each side, so every point tried stays
    // within the frame.
    const double dx = 0.05 * k * F.Width();
    const double dy = 0.05 * k * F.Height();
    const XPt2D ring[8] = {XPt2D(c.X - dx, c.Y), XPt2D(c.X - dx, c.Y + dy),
                           XPt2D(c.X, c.Y + dy), XPt2D(c.X + dx, c.Y + dy),
                           XPt2D(c.X + dx, c.Y), XPt2D(c.X + dx, c.Y - dy),
                           XPt2D(c.X, c.Y - dy), XPt2D(c.X - dx, c.Y - dy)};
    for (const XPt2D& q : ring)
      if (IsIn(q)) return q;
  }
  const uint32_t n = NbPt();
  for (uint32_t j = 1; j + 1 < n; ++j) {
    // The last resort follows the outline: the middle between the two neighbours of a vertex falls
    // inside at many convex corners, even of a thin shape that the rings missed.
    XPt2D q = Middle(Pt(j - 1), Pt(j + 1));
    if (IsIn(q)) return q;
  }
  return NoPoint();
}

XPt2D XGeoVector::LabelPoint(double d) {
  const XFrame F = Frame();
  const XPt2D c = FrameCentre(F);
  if (!IsClosed()) return c;
  XGeoLoad load(this);
  if (!load.Ok()) return c;
  const double W = F.Width(), H = F.Height();
  const XPt2D m = Centroid();
  const XPt2D cm = Middle(c, m);
  // The grid step is 2.5 % of the frame. With 19 rings the search reaches 47.5 % of the width and
  // height on each side of the centre.
  const double sx = 0.025 * W, sy = 0.025 * H;
  // On a frame of zero size, or with an infinite distance, no point clears the distance
  // and the search would never end: it goes straight to the interior point, which it
  // would give anyway.
  while (W * 0.01 <= d && H * 0.01 <= d && (W > 0.0 || H > 0.0) && std::isfinite(d)) {
    for (const XPt2D& q : {c, m, cm})
      if (IsInRadius(q, d)) return q;
    // Ring j is walked as its full top and bottom rows and then its two side columns without their
    // corners, so no point is tested twice. Points near the centre are tried first.
    for (int j = 1; j < 20; ++j) {
      for (int i = -j; i <= j; ++i) {
        XPt2D q(c.X + i * sx, c.Y + j * sy);
        if (IsInRadius(q, d)) return q;
      }
      for (int i = -j; i <= j; ++i) {
        XPt2D q(c.X + i * sx, c.Y - j * sy);
        if (IsInRadius(q, d)) return q;
      }
      for (int i = j - 1; i >= -(j - 1); --i) {
        XPt2D q(c.X - j * sx, c.Y + i * sy);
        if (IsInRadius(q, d)) return q;
      }
      for (int i = j - 1; i >= -(j - 1); --i) {
        XPt2D q(c.X + j * sx, c.Y + i * sy);
        if (IsInRadius(q, d)) return q;
      }
    }
    // When no place clears d, the demand is lowered by a quarter. For a frame of 200 x 400 and d =
    // 10, the distances tried are 10, 7.5, 5.63 and 4.22; the next, 3.16, is under 1 % of 400 and
    // ends the loop.
    d *= 0.75;
  }
  return InteriorPoint();
}

// ---------------------------------------------------------------------------------
// Simplification, filtering, crossings and coverage

bool XGeoVector::Simplify(std::vector<XPt2D>& out, uint32_t n) {
  out.clear();
  XGeoLoad load(this);
  if (!load.Ok()) return false;
  const uint32_t count = NbPt();
  if (count < 3) {
    for (uint32_t i = 0; i < count; ++i) out.push_back(Pt(i));
    return true;
  }
  // Only the first part is simplified; the others do not appear in out.
  uint32_t end = count;
  if (NbPart() > 1) {
    uint32_t first;
    PartRange(0, first, end);
  }
  std::vector<XPt2D> w;
  for (uint32_t i = 0; i < end; ++i) w.push_back(Pt(i));
  // The closing vertex repeats the first. Left in, it would form a triangle of zero area and be
  // removed as if it were a real vertex.
  if (IsClosed() && !w.empty()) w.pop_back();

  // Repeatedly remove the first vertex whose triangle with its two ring neighbours is
  // smallest: a heap ordered by (measure, position) over a circular list, with stale
  // entries skipped, gives the same removals as rescanning the ring each time.
  const size_t size = w.size();
  if (size > n) {
    std::vector<size_t> prev(size), next(size);
    // The heap cannot change an entry in place. A vertex whose neighbours change gets a new entry
    // with a higher version, and the older one is passed over when it surfaces.
    std::vector<uint32_t> version(size, 0);
    std::vector<bool> removed(size, false);
    for (size_t i = 0; i < size; ++i) {
      prev[i] = (i + size - 1) % size;
      next[i] = (i + 1) % size;
    }
    struct Entry {
      double measure;
      size_t index;
      uint32_t version;
      bool operator>(const Entry& o) const {
        // Equal measures are ordered by position, so the result does not depend on how the heap
        // arranges ties.
        return measure > o.measure || (measure == o.measure && index > o.index);
      }
    };
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap;
    auto measure = [&](size_t i) { return TriangleArea(w[prev[i]], w[i], w[next[i]]); };
    for (size_t i = 0; i < size; ++i) heap.push({measure(i), i, 0});
    size_t alive = size;
    while (alive > n && !heap.empty()) {
      Entry e = heap.top();
      heap.pop();
      if (removed[e.index] || e.version != version[e.index]) continue;
      removed[e.index] = true;
      --alive;
      size_t p = prev[e.index], q = next[e.index];
      // The neighbours must be linked to each other before they are measured again, since measure
      // reads prev and next.
      next[p] = q;
      prev[q] = p;
      for (size_t k : {p, q}) {
        if (removed[k]) continue;
        heap.push({measure(k), k, ++version[k]});
      }
    }
    std::vector<XPt2D> kept;
    kept.reserve(alive);
    for (size_t i = 0; i < size; ++i)
      if (!removed[i]) kept.push_back(w[i]);
    w.swap(kept);
  }
  // Happens when n is 0 or the part is empty: out stays empty, and this still counts as success.
  if (w.empty()) return true;

  if (IsClosed()) {
    double ymin = w[0].Y;
    for (const XPt2D& p : w) ymin = std::min(ymin, p.Y);
    // The ring is turned to start at its leftmost vertex among those within 0.01 of the lowest Y,
    // whichever vertex the data began with.
    size_t lowest = w.size();
    for (size_t i = 0; i < w.size(); ++i) {
      if (w[i].Y - ymin > 0.01) continue;
      if (lowest == w.size() || w[i].X < w[lowest].X) lowest = i;
    }
    std::rotate(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(lowest), w.end());
    if (w.back().X > w.front().X) std::reverse(w.begin(), w.end());
    w.push_back(w.front());
  }

  out.push_back(w[0]);
  for (size_t i = 1; i + 1 < w.size(); ++i)
    if (DistToLine(w[i - 1], w[i + 1], w[i]) > 0.1) out.push_back(w[i]);
  out.push_back(w[0]);
  // A closed triangle takes four points. When the alignment filter leaves fewer, the unfiltered
  // vertices are given instead.
  if (out.size() < 4) out = w;
  return true;
}

bool XGeoVector::FilterByAngle(std::vector<XPt2D>& out, double tol) {
  out.clear();
  XGeoLoad load(this);
  if (!load.Ok()) return false;
  if (NbPt() < 3) {
    for (uint32_t i = 0; i < NbPt(); ++i) out.push_back(Pt(i));
    return true;
  }
  for (uint32_t part = 0; part < NbPart(); ++part) {
    uint32_t first, end;
    PartRange(part, first, end);
    const uint32_t m = end - first;
    for (uint32_t k = 0; k + 1 < m; ++k) {
      const XPt2D cur = Pt(first + k);
      const XPt2D next = Pt(first + k + 1);
      XPt2D prev;
      // The vertex behind is the last one kept, not the last one read, so a bend made of many
      // small steps adds up until it passes tol.
      if (!out.empty())
        prev = out.back();
      else
        prev = (k == 0) ? Pt(first + m - 2) : Pt(first + k - 1);
      double cosine = DotProduct(next - cur, prev - cur) / (Dist(cur, prev) * Dist(cur, next));
      // Rounding may carry an aligned triple just past +-1.
      if (cosine > 1.0) cosine = 1.0;
      if (cosine < -1.0) cosine = -1.0;
      double angle = std::acos(cosine);
      if (CrossProduct(prev, cur, next) < 0.0) angle = 2.0 * XGEO_PI - angle;
      // Tol is in radians. An aligned vertex has an angle of pi and is dropped; a right angle
      // differs from pi by 1.57 and stays for any smaller tol.
      if (std::fabs(angle - XGEO_PI) >= tol) out.push_back(cur);
    }
  }
  return true;
}

bool XGeoVector::CrossingsAtY(std::vector<double>& out, double y, double tol) {
  out.clear();
  XGeoLoad load(this, true);
  if (!load.Ok()) return false;
  ForEachEdge(*this, [&](const XPt2D& A, const XPt2D& B) {
    // An edge that ends exactly at y is not skipped, so a vertex at that height is given by both
    // of its edges.
    if ((A.Y > y && B.Y > y) || (A.Y < y && B.Y < y)) return false;
    // This comes before the flat test, so an edge shorter than tol in both directions still gives
    // a crossing.
    if (std::fabs(B.X - A.X) < tol) {
      out.push_back((A.X + B.X) * 0.5);
      return false;
    }
    if (std::fabs(B.Y - A.Y) < tol) return false;
    // For the edge (0, 0)-(10, 5) and y = 2 the slope is 0.5 and the crossing X = 4. Crossings
    // come in edge order, so a caller that pairs them must sort them first.
    out.push_back(A.X + (y - A.Y) / ((B.Y - A.Y) / (B.X - A.X)));
    return false;
  });
  return true;
}

bool XGeoVector::Rasterize(double res, double& x0, double& y0, uint32_t& width, uint32_t& height,
                           uint8_t*& mask) {
  // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
  if (!IsClosed() || !(res > 0.0) || !std::isfinite(res)) return false;
  XGeoLoad load(this, true);
  if (!load.Ok()) return false;
  const XFrame F = Frame();
  const double left = std::floor(F.Xmin / res) * res;
  const double top = std::ceil(F.Ymax / res) * res;
  // The extra column covers the shift of the origin to a multiple of res. From 19 to 41 with res
  // 10, left is 10 and three columns would stop at 40; the fourth reaches 50. Rows work the same
  // way.
  const double w = std::ceil((F.Xmax - F.Xmin) / res) + 1.0;
  const double h = std::ceil((F.Ymax - F.Ymin) / res) + 1.0;
  const double limit = static_cast<double>(std::numeric_limits<uint32_t>::max());
  // The sizes are checked as doubles because converting a value out of range to an integer is
  // undefined. NaN fails the test too.
  if (!(w >= 1.0 && w <= limit && h >= 1.0 && h <= limit)) return false;
  const uint32_t cols = static_cast<uint32_t>(w);
  const uint32_t rows = static_cast<uint32_t>(h);
  const uint64_t cells = static_cast<uint64_t>(cols) * rows;
  if (cells > std::numeric_limits<size_t>::max()) return false;
  // A mask too large for memory gives a false answer instead of an exception.
  uint8_t* data = new (std::nothrow) uint8_t[static_cast<size_t>(cells)];
  if (data == nullptr) return false;
  std::fill(data, data + cells, 0);

  std::vector<double> xs;
  std::vector<int32_t> columns;
  for (uint32_t j = 0; j < rows; ++j) {
    uint8_t* row = data + static_cast<uint64_t>(j) * cols;
    const double ytop = top - j * res;
    // Four sampling lines inside the row's band, from its top edge downwards.
    for (int k = 0; k < 4; ++k) {
      // With res 10 and a row whose top is 40, the lines lie at 40, 37.5, 35 and 32.5.
      CrossingsAtY(xs, ytop - k * res * 0.25, 0.001);
      if (xs.size() < 2) continue;
      std::sort(xs.begin(), xs.end());
      columns.clear();
      for (double x : xs) columns.push_back(XRound((x - left) / res));
      // A boundary that passes through a vertex on the sampling line gives the same X twice.
      // Dropping the repeat keeps the pairs of entry and exit in step.
      columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
      for (size_t c = 0; c + 1 < columns.size(); c += 2) {
        int64_t c0 = std::max<int64_t>(columns[c], 0);
        int64_t c1 = std::min<int64_t>(columns[c + 1], cols);
        // Pairs on one line never overlap, so a cell gains at most one per line and four in all,
        // far from overflowing its byte.
        for (int64_t col = c0; col < c1; ++col) ++row[col];
      }
    }
    // The counts become the mask: a cell is covered when at least two of its four lines cross it
    // within the surface.
    for (uint32_t col = 0; col < cols; ++col) row[col] = row[col] >= 2 ? 255 : 0;
  }
  // The outputs are set only here, so a false answer leaves the caller's arguments untouched. From
  // here on the caller owns the mask.
  x0 = left;
  y0 = top;
  width = cols;
  height = rows;
  mask = data;
  return true;
}
