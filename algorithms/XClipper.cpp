/*
 * Keeps two integer path lists in step: a boolean operation rounds its ring, clips m_Subject by it
 * and stores the output in both m_Subject and m_Solution. These operations meet in Run, which
 * works on a local result and commits it once the engine has succeeded. Offset is the exception,
 * since it writes to m_Solution alone. Area, the text output and the operand of Combine read
 * m_Solution, so they see an offset that the next boolean operation starts without.
 */
#include "XClipper.h"

#include <cmath>
#include <exception>
#include <locale>
#include <ostream>

#include "XPartRings.h"
#include "XPolygone2D.h"

namespace {

// The largest coordinate the library accepts (its 62-bit range).
const double kHighRange = 4611686018427387903.0;

ClipperLib::ClipType ToClipType(int clipType) {
  switch (clipType) {
    case XClipper::ClipUnion:
      return ClipperLib::ctUnion;
    case XClipper::ClipDifference:
      return ClipperLib::ctDifference;
    case XClipper::ClipXor:
      return ClipperLib::ctXor;
    default:
      return ClipperLib::ctIntersection;
  }
}

// Outer rings negative and holes positive, as the reversed output of every boolean
// operation gives them.
void AddOriented(const ClipperLib::PolyNode& node, ClipperLib::Paths& out) {
  // Nesting in the tree tells outer rings from holes, which a flat path list would not. Each path
  // goes out before the paths nested in it, so an outer ring precedes its holes.
  for (const ClipperLib::PolyNode* child : node.Childs) {
    ClipperLib::Path path = child->Contour;
    const bool positive = ClipperLib::Area(path) > 0;
    // An outer ring of area +50 gives true != false and is reversed to -50; a hole of area +50
    // gives true != true and stays.
    if (positive != child->IsHole()) ClipperLib::ReversePath(path);
    out.push_back(std::move(path));
    AddOriented(*child, out);
  }
}

}  // namespace

XClipper::XClipper(int scale, bool strictlySimple) : m_nScale(scale < 1 ? 1 : scale) {
  m_Clipper.StrictlySimple(strictlySimple);
  m_Clipper.PreserveCollinear(true);
  m_Clipper.ReverseSolution(true);
}

XClipper::~XClipper() { Reset(); }

void XClipper::Reset() {
  m_Clipper.Clear();
  m_Clipper.ReverseSolution(true);
  m_Subject.clear();
  m_Solution.clear();
}

bool XClipper::Round(double scaled, ClipperLib::cInt& value) {
  // A finite coordinate can still overflow to infinity once scaled; converting such a value to an
  // integer would be undefined.
  if (!std::isfinite(scaled)) return false;
  const double low = std::floor(scaled);
  // For 2.5 the remainder is 0.5, so it goes up to 3; for -2.5 the floor is -3 and the remainder
  // again 0.5, so it goes up to -2.
  const double r = scaled - low < 0.5 ? low : std::ceil(scaled);
  if (!(std::fabs(r) <= kHighRange)) return false;
  value = static_cast<ClipperLib::cInt>(r);
  return true;
}

bool XClipper::ToPath(const XPolygone2D& ring, ClipperLib::Path& path) const {
  // Points gather in a local path first, so a refused coordinate halfway through the ring leaves
  // the caller's path untouched.
  ClipperLib::Path points;
  points.reserve(ring.Points.size());
  for (const XPt2D& p : ring.Points) {
    ClipperLib::IntPoint q;
    if (!Round(p.X * m_nScale, q.X) || !Round(p.Y * m_nScale, q.Y)) return false;
    points.push_back(q);
  }
  path.insert(path.end(), points.begin(), points.end());
  return true;
}

void XClipper::Run(const ClipperLib::Paths& clip, int clipType) {
  ClipperLib::Paths result;
  bool ok = false;
  try {
    m_Clipper.Clear();
    m_Clipper.ReverseSolution(true);
    m_Clipper.AddPaths(m_Subject, ClipperLib::ptSubject, true);
    m_Clipper.AddPaths(clip, ClipperLib::ptClip, true);
    ok = m_Clipper.Execute(ToClipType(clipType), result, ClipperLib::pftEvenOdd,
                           ClipperLib::pftEvenOdd);
  } catch (const std::exception&) {
    ok = false;
  }
  m_Clipper.Clear();
  m_Clipper.ReverseSolution(true);
  if (!ok) return;
  // The copy has to come before the move, which empties result.
  m_Solution = result;
  m_Subject = std::move(result);
}

void XClipper::Execute(const XPolygone2D& ring, int clipType) {
  ClipperLib::Path path;
  if (!ToPath(ring, path)) return;
  Run(ClipperLib::Paths{path}, clipType);
}

void XClipper::Union(const XPolygone2D& ring) { Execute(ring, ClipUnion); }
void XClipper::Xor(const XPolygone2D& ring) { Execute(ring, ClipXor); }
void XClipper::Intersection(const XPolygone2D& ring) { Execute(ring, ClipIntersection); }
void XClipper::Difference(const XPolygone2D& ring) { Execute(ring, ClipDifference); }

void XClipper::Combine(const XClipper& other, int clipType) {
  // A copy, since the other instance may be this one.
  const ClipperLib::Paths clip = other.m_Solution;
  Run(clip, clipType);
}

bool XClipper::SetVector(XGeoVector* object) {
  Reset();
  // The subject is empty after Reset, so the first ring passes through the exclusive-or as itself
  // and later rings toggle the area they cover.
  const bool ok = ForEachPartRing(object, [this](const XPolygone2D& ring) {
    ClipperLib::Path path;
    if (!ToPath(ring, path)) return false;
    Run(ClipperLib::Paths{path}, ClipXor);
    return true;
  });
  if (!ok) Reset();
  return ok;
}

void XClipper::Offset(double distance) {
  const double delta = distance * m_nScale;
  if (!std::isfinite(delta)) return;
  ClipperLib::PolyTree tree;
  try {
    // The second argument is the arc tolerance in integer units: at scale 100, round joins stay
    // within 0.0025 data units of the true arc.
    ClipperLib::ClipperOffset offset(2.0, 0.25);
    // Reads m_Solution, so consecutive offsets add up.
    offset.AddPaths(m_Solution, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    offset.Execute(tree, delta);
  } catch (const std::exception&) {
    return;
  }
  m_Solution.clear();
  AddOriented(tree, m_Solution);
}

double XClipper::Area() const {
  double area = 0.0;
  for (const ClipperLib::Path& p : m_Solution) area += ClipperLib::Area(p);
  // Areas grow with the square of the scale: at 100, a unit square measures 10000. The product is
  // formed in 64 bits because a scale of 50000 already gives 2500000000, beyond 32 bits.
  const int64_t units = int64_t(m_nScale) * int64_t(m_nScale);
  return area / static_cast<double>(units);
}

int XClipper::Decimals() const {
  int decimals = 0;
  // Scale 100 gives 2 decimals, 250 gives 3 and 1 gives none.
  for (int64_t power = 1; power < m_nScale; power *= 10) ++decimals;
  return decimals;
}

bool XClipper::Write(std::ostream& out, bool mif) const {
  // The classic locale ensures a decimal point and no digit grouping; the stream's own settings
  // are put back at the end.
  const std::locale locale = out.imbue(std::locale::classic());
  const std::ios_base::fmtflags flags = out.flags();
  const std::streamsize precision = out.precision();
  out.setf(std::ios_base::fixed, std::ios_base::floatfield);
  out.precision(Decimals());
  const double scale = m_nScale;
  size_t written = 0;
  for (const ClipperLib::Path& p : m_Solution)
    if (!p.empty()) ++written;
  if (mif) out << "REGION " << written << '\n';
  bool first = true;
  for (const ClipperLib::Path& p : m_Solution) {
    if (p.empty()) continue;
    const double x0 = p[0].X / scale, y0 = p[0].Y / scale;
    if (mif) {
      out << p.size() + 1 << '\n';
      for (const ClipperLib::IntPoint& q : p) out << q.X / scale << ' ' << q.Y / scale << '\n';
      out << x0 << ' ' << y0 << '\n';
      continue;
    }
    // At scale 100 the unit square (0,0), (0,1), (1,1), (1,0) gives 0.00 0.00 3, then the steps
    // 0.00 1.00, 1.00 0.00 and 0.00 -1.00, separated by tabs.
    out << '\t' << x0 << '\t' << y0 << '\t' << p.size() - 1;
    for (size_t k = 1; k < p.size(); ++k)
      out << '\t' << p[k].X / scale - p[k - 1].X / scale << '\t'
          << p[k].Y / scale - p[k - 1].Y / scale;
    if (first && written >= 2) out << '\t' << written - 1;
    first = false;
  }
  out.precision(precision);
  out.flags(flags);
  out.imbue(locale);
  return out.good();
}

bool XClipper::WriteTxt(std::ostream& out) const { return Write(out, false); }
bool XClipper::WriteMif(std::ostream& out) const { return Write(out, true); }
