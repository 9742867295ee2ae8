/*
 * Pairs the vertices of two outlines and writes the pairs as links and the densified outlines as
 * regions. For each departure part, Compute picks an arrival part, fits the frame transform, finds
 * the homologous pairs, filters them and writes the links, in that order, since each step reads
 * the members left by the one before. The four homologous lists run in parallel and must keep
 * equal lengths. Rings gather over all parts and are written once at the end, so OpenMif has to
 * come before the first Compute.
 */
#include "XAppariement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "XError.h"
#include "XFrame.h"
#include "XGeoVector.h"
#include "XMatchMif.h"
#include "XPolygonMapping.h"
#include "XPolygone2D.h"

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// The points of part p of a loaded object, closed by its first point when the last
// differs from it (exactly), as the vertex walks around the ring expect.
std::vector<XPt2D> ClosedPart(const XGeoVector* object, uint32_t p) {
  // The range is half open, and one more place is reserved for the closing point. A part of a
  // single point is not closed and is later turned away by FindHomologous.
  uint32_t first = 0, end = 0;
  object->PartRange(p, first, end);
  std::vector<XPt2D> points;
  points.reserve(end - first + 1);
  for (uint32_t i = first; i < end; i++) points.push_back(object->Pt(i));
  if (points.size() >= 2 && points.back() != points.front()) points.push_back(points.front());
  return points;
}

// Both frames must list their corners in the same order, because the fit pairs them by position.
std::vector<XPt2D> Corners(const XFrame& f) {
  return {XPt2D(f.Xmin, f.Ymin), XPt2D(f.Xmin, f.Ymax), XPt2D(f.Xmax, f.Ymax),
          XPt2D(f.Xmax, f.Ymin)};
}

// The difference of two directions in [0, 2 pi), taken round the circle.
double DirectionGap(double a, double b) {
  // Directions of 350 and 10 degrees differ by 340 one way and 20 the other; the smaller, 20, is
  // kept.
  const double d = std::fabs(a - b);
  return std::min(d, kTwoPi - d);
}

struct Candidate {
  double distance;
  double direction;
  int index;
};
}  // namespace

XAppariement::XAppariement(double alignmentAngle, double angularDifference, double minimumLink)
    : AlignmentAngle(alignmentAngle * kPi / 180.),
      AngularDifference(angularDifference * kPi / 180.),
      MinimumLink(minimumLink) {}

XAppariement::~XAppariement() {
  if (Mif.is_open()) Mif.close();
  if (Mid.is_open()) Mid.close();
}

bool XAppariement::OpenMif(const std::string& base, bool writePolygons) {
  WritePolygons = writePolygons;
  // The column order is the order in which WriteRow receives its values: key, part, number.
  return XMatchMif::Open(base, {"JOINT_VALUE char (40)", "PART Integer", "NUM Integer"}, Mif, Mid);
}

void XAppariement::FitFrames() {
  const XFrame fa = XPolygone2D::FrameOf(PartA), fb = XPolygone2D::FrameOf(PartB);
  if (FrameTransform.EstimateRobust(Corners(fb), Corners(fa), 3.) > 0) return;
  // A flat frame gives collinear corners and no affine fit: the part is carried by
  // the move of its frame's centre, never by the transform of another part.
  FrameTransform = XAffinity2D();
  // Identity plus a shift: a frame from 0 to 10 in X and one from 4 to 14 have centres 5 and 9, so
  // Tx is 4.
  FrameTransform.R11 = FrameTransform.R22 = 1.;
  FrameTransform.Tx = (fb.Xmin + fb.Xmax) / 2 - (fa.Xmin + fa.Xmax) / 2;
  FrameTransform.Ty = (fb.Ymin + fb.Ymax) / 2 - (fa.Ymin + fa.Ymax) / 2;
}

// Each call writes two regions, even when an object is null, fails to load or gives no pair; their
// ring list is then empty.
bool XAppariement::Compute(XGeoVector* departure, XGeoVector* arrival, const std::string& key) {
  RingSizes.clear();
  RingsA.clear();
  RingsB.clear();
  if (departure && arrival) {
    XGeoLoad loadA(departure, true), loadB(arrival, true);
    if (loadA.Ok() && loadB.Ok()) {
      // The arrival parts are closed and framed once, then compared with every departure part.
      // None is marked as taken, so several departure parts may choose the same one.
      std::vector<std::vector<XPt2D>> arrivalParts;
      std::vector<XFrame> arrivalFrames;
      for (uint32_t q = 0; q < arrival->NbPart(); q++) {
        arrivalParts.push_back(ClosedPart(arrival, q));
        arrivalFrames.push_back(XPolygone2D::FrameOf(arrivalParts.back()));
      }
      for (uint32_t p = 0; p < departure->NbPart(); p++) {
        PartA = ClosedPart(departure, p);
        const XFrame fa = XPolygone2D::FrameOf(PartA);
        // The arrival part of the nearest frame, the first one on ties.
        PartB.clear();
        double best = std::numeric_limits<double>::infinity();
        for (size_t q = 0; q < arrivalParts.size(); q++) {
          const double d = fa.CornerDistance(arrivalFrames[q]);
          if (d < best) {
            best = d;
            PartB = arrivalParts[q];
          }
        }
        FitFrames();
        HomologousA.clear();
        HomologousB.clear();
        IndicesA.clear();
        IndicesB.clear();
        if (FindHomologous() > 0) {
          FilterMonotone();
          // The links are written after the filter, so their numbers refer to the kept pairs, and
          // before the closing pair is added below, which must not become a link.
          const int written = WriteLinks(key, int(p));
          if (WritePolygons && written > 0) {
            XPolygonMapping mapping(0.001);
            // Repeating the first pair closes the sequence, so that the section from the last pair
            // back to the first is densified too. The lists cannot be empty here, as at least one
            // link was written.
            HomologousA.push_back(HomologousA.front());
            HomologousB.push_back(HomologousB.front());
            mapping.Densify(PartA, PartB, HomologousA, HomologousB, DenseA, DenseB);
            // A part whose sections all failed gives no ring rather than an empty one.
            if (!DenseA.empty() && DenseA.size() == DenseB.size()) {
              // One size serves both the A ring and the B ring, hence the test for equal lengths.
              RingSizes.push_back(int(DenseA.size()));
              RingsA.insert(RingsA.end(), DenseA.begin(), DenseA.end());
              RingsB.insert(RingsB.end(), DenseB.begin(), DenseB.end());
            }
            DenseA.clear();
            DenseB.clear();
          }
        } else if (Error) {
          Error->Alert(("Pas de points homologues pour " + key).c_str(), XErrNone);
        }
      }
    }
  }
  WriteRegions(key);
  return true;
}

int XAppariement::FindHomologous() {
  const size_t n = PartA.size(), m = PartB.size();
  if (n < 2 || m < 2) return 0;
  std::vector<Candidate> candidates;
  candidates.reserve(m);
  for (size_t i = 0; i + 1 < n; i++) {
    const XPt2D& p = PartA[i];
    // The ring repeats its first point at n - 1, so the vertex before index 0 is n - 2: for a
    // square stored as 5 points, it is index 3.
    const XPt2D& prev = PartA[i == 0 ? n - 2 : i - 1];
    const XPt2D& next = PartA[i + 1];
    const double toPrev = Dist(p, prev), toNext = Dist(p, next);
    // A vertex beside an edge of no length has no angle.
    if (toPrev == 0. || toNext == 0.) continue;
    const double cosine = DotProduct(prev - p, next - p) / (toNext * toPrev);
    // Rounding can push the cosine slightly past 1 or -1, where acos would give NaN.
    double angle = std::acos(std::max(-1., std::min(1., cosine)));
    // The sign of the cross product extends the angle to a full turn. The test against pi treats
    // both sides alike: with an alignment angle of 10 degrees, 175 and 185 are dropped, 165 and
    // 195 kept.
    if (CrossProduct(prev, p, next) < 0) angle = kTwoPi - angle;
    if (std::fabs(angle - kPi) < AlignmentAngle) continue;  // not characteristic
    const double bisector = BisectorAngle(prev, p, next);
    const XPt2D moved = FrameTransform.Direct(p);

    candidates.clear();
    for (size_t j = 0; j + 1 < m; j++) {
      const XPt2D& bp = PartB[j == 0 ? m - 2 : j - 1];
      candidates.push_back(
          {Dist(moved, PartB[j]), BisectorAngle(bp, PartB[j], PartB[j + 1]), int(j)});
    }
    // Equal distances keep the order of the vertices.
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    // The search reaches three times as far as the transform moved the vertex, and at least 1 data
    // unit: a move of 5 gives 15, a move of 0.2 gives 1.
    const double radius = std::max(3. * Dist(moved, p), 1.);
    // The candidates are sorted, so the first one with a fitting direction is the nearest, and the
    // first one beyond the radius ends the search. A vertex of part B may be taken by several
    // vertices of part A.
    for (const Candidate& c : candidates) {
      if (c.distance > radius) break;
      if (DirectionGap(bisector, c.direction) < AngularDifference) {
        HomologousA.push_back(p);
        HomologousB.push_back(PartB[size_t(c.index)]);
        IndicesA.push_back(int(i));
        IndicesB.push_back(c.index);
        break;
      }
    }
  }
  return int(HomologousA.size());
}

// Walks the pairs from the smallest part B index, so that the passage over the ring's start does
// not count as a fall, and sorts each step by whether the index rises. For 0, 2, 1, 3 the steps to
// 2 and 3 rise and the step to 1 does not, so the pair with 1 goes. An equal index counts as not
// rising. The starting pair is never removed.
void XAppariement::FilterMonotone() {
  const size_t count = IndicesB.size();
  if (count <= 1) return;
  const std::vector<int>& s = IndicesB;
  const size_t h = size_t(std::min_element(s.begin(), s.end()) - s.begin());
  std::vector<size_t> increasing, other;
  for (size_t l = 0; l + 1 < count; l++) {
    const size_t from = (h + l) % count, to = (h + l + 1) % count;
    (s[from] < s[to] ? increasing : other).push_back(to);
  }
  if (increasing.empty() || other.empty()) return;
  // The smaller direction goes; on a tie the increasing one stays.
  std::vector<size_t> removed = increasing.size() < other.size() ? increasing : other;
  // Highest position first, so that an erasure does not shift the positions still to be erased.
  std::sort(removed.rbegin(), removed.rend());
  for (const size_t at : removed) {
    HomologousA.erase(HomologousA.begin() + long(at));
    HomologousB.erase(HomologousB.begin() + long(at));
    IndicesA.erase(IndicesA.begin() + long(at));
    IndicesB.erase(IndicesB.begin() + long(at));
  }
}

int XAppariement::WriteLinks(const std::string& key, int part) {
  if (HomologousA.size() != HomologousB.size() || HomologousA.empty()) return 0;
  int written = 0;
  for (size_t i = 0; i < HomologousA.size(); i++) {
    // A link exactly as long as the minimum is left out, and so is one whose length is NaN.
    if (!(Dist(HomologousA[i], HomologousB[i]) > MinimumLink)) continue;
    XMatchMif::WriteLink(Mif, HomologousA[i], HomologousB[i]);
    // The number is the pair's place in the list, not a count of written links: when pair 1 of 0,
    // 1, 2 is too short, the rows carry 0 and 2.
    XMatchMif::WriteRow(Mid, key, {long(part), long(i)});
    written++;
  }
  return written;
}

// Each region is followed at once by its row, because MIF objects and MID rows correspond by order
// alone.
void XAppariement::WriteRegions(const std::string& key) {
  XMatchMif::WriteRegion(Mif, RingSizes, RingsA);
  XMatchMif::WriteRow(Mid, key, {0, 0});
  XMatchMif::WriteRegion(Mif, RingSizes, RingsB);
  XMatchMif::WriteRow(Mid, key, {0, 1});
}

void XAppariement::WritePartRegions(const std::string& key, int part) {
  // Both rings hold the points the two lists have in common.
  const size_t n = std::min(DenseA.size(), DenseB.size());
  // The shared count sets the ring's length, not the lists themselves: 12 and 10 points give two
  // rings of 10.
  const std::vector<int> size = {int(n)};
  XMatchMif::WriteRegion(Mif, size, DenseA);
  XMatchMif::WriteRow(Mid, key, {long(part), 0});
  XMatchMif::WriteRegion(Mif, size, DenseB);
  XMatchMif::WriteRow(Mid, key, {long(part), 1});
}
