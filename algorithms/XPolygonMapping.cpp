/*
 * Matches two outlines point by point and computes a displacement field between them. Transform
 * empties the work arrays, lets EdgeIntegral append one weight and two weighted displacements per
 * contributing source edge, then divides the sums; an edge that holds the point answers alone
 * through EdgeResult. Densify and PairByProjection turn both rings the same way, cut them with
 * Section between consecutive homologous points and append matched points to the caller's lists,
 * which they do not clear. The work arrays and EdgeResult are members, so a later transform on the
 * same object overwrites them.
 */
#include "XPolygonMapping.h"

#include <algorithm>
#include <cmath>

namespace {
// Independent of the member Tolerance, because IsCounterClockwise is static and has no object to
// read it from.
constexpr double kOrientationTolerance = 1e-6;

bool Near(const XPt2D& a, const XPt2D& b, double tolerance) {
  return std::fabs(a.X - b.X) < tolerance && std::fabs(a.Y - b.Y) < tolerance;
}
}  // namespace

XPolygonMapping::XPolygonMapping(double tolerance) : Tolerance(tolerance) {}

XPolygonMapping::~XPolygonMapping() = default;

bool XPolygonMapping::IsCounterClockwise(const std::vector<XPt2D>& ring) {
  const size_t n = ring.size();
  if (n < 3) return false;
  // The lowest vertex; the last point, which may close the ring, is not examined.
  size_t b = 0;
  // Since b stays at or below n - 2, b + 1 further down is a valid index.
  for (size_t i = 1; i + 1 < n; i++) {
    const double dy = ring[i].Y - ring[b].Y;
    if (std::fabs(dy) < kOrientationTolerance ? ring[i].X < ring[b].X : dy < 0) b = i;
  }
  const XPt2D& low = ring[b];
  size_t prev, next;
  if (b > 0) {
    prev = b - 1;
    next = b + 1;
  } else {
    next = 1;
    // When the last point repeats the first, it would give an edge of zero length, so the arriving
    // edge starts one point earlier.
    prev = Near(ring[n - 1], low, kOrientationTolerance) ? n - 2 : n - 1;
  }
  // A doubled lowest vertex would make the division below 0 / 0; the point after it is taken
  // instead.
  if (Near(ring[next], low, kOrientationTolerance)) next = (b + 2) % n;
  const XPt2D& pn = ring[next];
  const XPt2D& pp = ring[prev];
  // Both neighbours lie at or above the lowest vertex, so their directions span 0 to 180 degrees,
  // where the cosine falls as the angle grows. The ring is counter-clockwise when the leaving edge
  // has the smaller angle: for (0,0), (1,0), (1,1), (0,1) the cosines are 1 and 0, giving true.
  return (pn.X - low.X) / Dist(pn, low) > (pp.X - low.X) / Dist(pp, low);
}

void XPolygonMapping::Reverse(std::vector<XPt2D>& ring) { std::reverse(ring.begin(), ring.end()); }

double XPolygonMapping::CumulativeLength(const std::vector<XPt2D>& line, std::vector<double>& cum) {
  if (line.size() < 2) return 0.;
  cum.assign(line.size(), 0.);
  double total = 0.;
  for (size_t i = 1; i < line.size(); i++) {
    total += Dist(line[i - 1], line[i]);
    cum[i] = total;
  }
  if (total != 0.) {
    // Edges of length 3 and 1 give 0, 0.75, 1.
    for (double& c : cum) c /= total;
    cum.back() = 1.0;
  }
  return total;
}

bool XPolygonMapping::Resample(const std::vector<XPt2D>& line, std::vector<XPt2D>& out,
                               const std::vector<double>& positions) {
  out.clear();
  if (line.empty()) return false;
  std::vector<double> cum;
  const double total = CumulativeLength(line, cum);
  out.push_back(line.front());
  // Compared with normalised positions here, so it acts as a fraction of the polyline's length.
  const double t = Tolerance;
  for (const double s : positions) {
    if (std::fabs(s) < t) continue;  // the first point stands for it
    if (cum.empty() || s <= t + cum[0]) return false;
    // The search restarts for each position, so positions need not be sorted.
    size_t k = 1;
    while (k < cum.size() && s > t + cum[k]) k++;
    if (k == cum.size()) return false;
    const double edge = Dist(line[k - 1], line[k]);
    if (std::fabs(s - cum[k]) < t || edge == 0.) {
      out.push_back(line[k]);
    } else {
      // Multiplying by total turns the normalised offset back into a length, and dividing by edge
      // makes it a fraction of this edge. With edges 3 and 1, position 0.9375 gives (0.9375 -
      // 0.75) * 4 / 1 = 0.75 of the second edge.
      out.push_back(line[k - 1] + (line[k] - line[k - 1]) * (((s - cum[k - 1]) * total) / edge));
    }
  }
  return true;
}

int XPolygonMapping::EdgeIntegral(const XPt2D& p1, const XPt2D& q1, const XPt2D& p2,
                                  const XPt2D& q2, const XPt2D& x) {
  const double t = Tolerance;
  const double length = Dist(p1, p2);
  if (length < t) return 0;
  const XPt2D d1 = q1 - p1, d2 = q2 - p2;
  // Squared distance from x to the point at u along the edge: a u^2 + b u + c.
  const double a = length * length;
  const double b = 2. * DotProduct(p1 - x, p2 - p1);
  const double c = Dist2(p1, x);
  // Equals (2 * length * h) squared, h being the distance from x to the edge's line, so it
  // vanishes on that line. For p1 (0,0), p2 (2,0) and x (1,1): a = 4, b = -4, c = 2 and disc = 16.
  const double disc = c * (a * 4.0) - b * b;
  if (disc > -t && disc < t) {
    // x on the edge's line: the edge's own displacement where x lies, if it lies on it.
    const double from1 = Dist(x, p1), from2 = Dist(x, p2);
    if (from1 > length || from2 > length) return 0;
    // Linear interpolation: on an edge of length 10, x at 3 from p1 gets 0.7 d1 + 0.3 d2.
    EdgeResult = ((length - from1) * d1 + (length - from2) * d2) / length;
    return 2;
  }
  // A primitive of 1 / (a u^2 + b u + c).
  auto primitive = [&](double u) {
    if (disc > 0.) {
      const double root = std::sqrt(disc);
      return 2. * std::atan((2. * a * u + b) / root) / root;
    }
    const double root = std::sqrt(-disc);
    const double w = (2. * a * u + b) / root;
    return 0.5 * (-2.0) * std::log(std::fabs((1. + w) / (1. - w))) / root;
  };
  const double f0 = primitive(0.), f1 = primitive(1.);
  // The factor length converts from u to arc length. The weight is the angle the edge subtends at
  // x divided by the distance to its line; in the example above, pi / 2.
  Weights.push_back(length * (f1 - f0));
  // The integral over u of (d1 + u r) / (a u^2 + b u + c), with r = d2 - d1.
  const double log1 = std::log(a + b + c), log0 = std::log(c);
  auto integral = [&](double first, double second) {
    const double r = second - first;
    // The numerator is split into a multiple of the denominator's derivative, which integrates to
    // the logarithm, and a constant e, which integrates to the primitive.
    const double e = first + b * r / (a * (-2.0));
    return length * (r / (2. * a) * log1 + e * f1 - r / (2. * a) * log0 - e * f0);
  };
  WeightedX.push_back(integral(d1.X, d2.X));
  WeightedY.push_back(integral(d1.Y, d2.Y));
  return 1;
}

XPt2D XPolygonMapping::Transform(const double* source, const double* target, uint32_t n,
                                 const XPt2D& x) {
  Weights.clear();
  WeightedX.clear();
  WeightedY.clear();
  if (!source || !target || n == 0) return XPt2D(0., 0.);
  auto at = [](const double* xy, uint32_t i) {
    return XPt2D(xy[2 * size_t(i)], xy[2 * size_t(i) + 1]);
  };
  for (uint32_t i = 0; i < n; i++) {
    // If the source repeats its first point at the end, this closing edge has no length and
    // EdgeIntegral drops it.
    const uint32_t j = i + 1 < n ? i + 1 : 0;
    if (EdgeIntegral(at(source, i), at(target, i), at(source, j), at(target, j), x) == 2)
      return EdgeResult;
  }
  double w = 0., wx = 0., wy = 0.;
  for (size_t i = 0; i < Weights.size(); i++) {
    w += Weights[i];
    wx += WeightedX[i];
    wy += WeightedY[i];
  }
  // No edge long enough to carry a displacement: none is given.
  if (w == 0.) return XPt2D(0., 0.);
  return XPt2D(wx / w, wy / w);
}

XPt2D XPolygonMapping::Transform(const std::vector<XPt2D>& source, const std::vector<XPt2D>& target,
                                 const XPt2D& x) {
  if (source.size() != target.size()) {
    // Emptied here too, so that the arrays never show the weights of an earlier transform.
    Weights.clear();
    WeightedX.clear();
    WeightedY.clear();
    return XPt2D(0., 0.);
  }
  std::vector<double> s, t;
  s.reserve(2 * source.size());
  t.reserve(2 * target.size());
  for (size_t i = 0; i < source.size(); i++) {
    s.push_back(source[i].X);
    s.push_back(source[i].Y);
    t.push_back(target[i].X);
    t.push_back(target[i].Y);
  }
  return Transform(s.data(), t.data(), uint32_t(source.size()), x);
}

std::vector<XPt2D> XPolygonMapping::Oriented(const std::vector<XPt2D>& ring,
                                             bool counterClockwise) {
  std::vector<XPt2D> out = ring;
  if (IsCounterClockwise(out) != counterClockwise) Reverse(out);
  return out;
}

bool XPolygonMapping::Section(const std::vector<XPt2D>& ring, const XPt2D& p, const XPt2D& q,
                              std::vector<XPt2D>& section) const {
  section.clear();
  size_t m = ring.size();
  // Without this, a walk passing the ring's start would list that vertex twice.
  if (m >= 2 && ring.front() == ring.back()) m--;  // the closing point is vertex 0 again
  size_t start = 0;
  while (start < m && !Equal(ring[start], p, Tolerance)) start++;
  if (start == m) return false;
  section.push_back(p);
  // One turn at most: a q that is no vertex is never met.
  for (size_t step = 1; step <= m; step++) {
    const XPt2D& v = ring[(start + step) % m];
    section.push_back(v);
    if (Equal(v, q, Tolerance)) return true;
  }
  section.clear();
  return false;
}

void XPolygonMapping::Densify(const std::vector<XPt2D>& a, const std::vector<XPt2D>& b,
                              const std::vector<XPt2D>& ha, const std::vector<XPt2D>& hb,
                              std::vector<XPt2D>& outA, std::vector<XPt2D>& outB) {
  const bool ccw = IsCounterClockwise(ha);
  const std::vector<XPt2D> ra = Oriented(a, ccw), rb = Oriented(b, ccw);
  const size_t pairs = std::min(ha.size(), hb.size());
  std::vector<XPt2D> sa, sb, resA, resB;
  std::vector<double> cumA, cumB, merged;
  for (size_t k = 0; k + 1 < pairs; k++) {
    if (!Section(ra, ha[k], ha[k + 1], sa) || !Section(rb, hb[k], hb[k + 1], sb)) continue;
    cumA.clear();
    cumB.clear();
    CumulativeLength(sa, cumA);
    CumulativeLength(sb, cumB);
    // Both sections' positions in one ascending list (A's first on equal values).
    merged.clear();
    std::merge(cumA.begin(), cumA.end(), cumB.begin(), cumB.end(), std::back_inserter(merged));
    // Positions 0, 0.5, 1 and 0, 0.25, 1 merge to 0, 0.25, 0.5, 1, so both sections are resampled
    // to four points. Only exactly equal values are dropped.
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    Resample(sa, resA, merged);
    Resample(sb, resB, merged);
    // Resample can stop early; appending unequal results would shift the later points of outA
    // against those of outB.
    if (resA.size() != resB.size() || resA.empty()) continue;
    // A section's first point is normally the previous section's last, so it is added only while
    // the list is empty.
    if (outA.empty()) outA.push_back(resA.front());
    if (outB.empty()) outB.push_back(resB.front());
    outA.insert(outA.end(), resA.begin() + 1, resA.end());
    outB.insert(outB.end(), resB.begin() + 1, resB.end());
  }
}

void XPolygonMapping::PairByProjection(const std::vector<XPt2D>& a, const std::vector<XPt2D>& b,
                                       const std::vector<XPt2D>& ha, const std::vector<XPt2D>& hb,
                                       std::vector<XPt2D>& outA, std::vector<XPt2D>& outB) {
  const double tolerance = kOrientationTolerance;
  const bool ccw = IsCounterClockwise(ha);
  const std::vector<XPt2D> ra = Oriented(a, ccw), rb = Oriented(b, ccw);
  const size_t pairs = std::min(ha.size(), hb.size());
  std::vector<XPt2D> sa, sb;
  for (size_t k = 0; k + 1 < pairs; k++) {
    if (!Section(ra, ha[k], ha[k + 1], sa) || !Section(rb, hb[k], hb[k + 1], sb)) continue;
    outA.push_back(sa.front());
    outB.push_back(sb.front());
    // Indices of the current vertices, and the current points (a projection may stand
    // between two vertices). Each step moves at least one index on, towards the last
    // point of its section, which the next pair starts from.
    size_t ia = 0, ib = 0;
    XPt2D ca = sa[0], cb = sb[0];
    const size_t lastA = sa.size() - 1, lastB = sb.size() - 1;
    // Only interior vertices are consumed here; the section's end is added as the next pair's
    // start or after the outer loop.
    while (ia + 1 < lastA || ib + 1 < lastB) {
      const bool endA = ia + 1 >= lastA, endB = ib + 1 >= lastB;
      const XPt2D& na = sa[std::min(ia + 1, lastA)];
      const XPt2D& nb = sb[std::min(ib + 1, lastB)];
      if (!endA && Near(na, ca, tolerance)) {
        ia++;  // a repeated vertex is passed over
      } else if (!endB && Near(nb, cb, tolerance)) {
        ib++;
      } else if (!endA && !endB && Near(na, nb, tolerance)) {
        outA.push_back(na);
        outB.push_back(nb);
        ca = na, cb = nb;
        ia++, ib++;
      } else if (!endA && ProjectsInSegment(cb, nb, na)) {
        // The position on B moves to the projection while ib stays, as the rest of that edge is
        // still to be walked. With cb (0,0), nb (10,0) and na (4,1), cb becomes (4,0) and the edge
        // left runs from 4 to 10.
        cb = ProjectOnLine(cb, nb, na);
        ca = na;
        outA.push_back(ca);
        outB.push_back(cb);
        ia++;
      } else if (!endB && ProjectsInSegment(ca, na, nb)) {
        ca = ProjectOnLine(ca, na, nb);
        cb = nb;
        outA.push_back(ca);
        outB.push_back(cb);
        ib++;
      } else {
        // Paired in turn; a ring already at its section's end stays at its point.
        if (!endA) ca = na, ia++;
        if (!endB) cb = nb, ib++;
        outA.push_back(ca);
        outB.push_back(cb);
      }
    }
  }
  if (pairs > 0) {
    outA.push_back(ha[pairs - 1]);
    outB.push_back(hb[pairs - 1]);
  }
}
