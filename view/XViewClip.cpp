/*
 * Cuts ground geometry down to a rectangle, keeping no state between calls. An open line is
 * clipped segment by segment to a parameter range, which is turned back into points and joined
 * into pieces. A ring goes through four half-plane passes, each working on the result of the one
 * before, and stays a single ring.
 */
#include "XViewClip.h"

#include <functional>

namespace {

// Liang-Barsky: the part of segment a-b inside the frame, as parameters t0 <= t1.
bool ClipSegment(const XPt2D& a, const XPt2D& b, const XFrame& f, double& t0, double& t1) {
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  t0 = 0.;
  t1 = 1.;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.X - f.Xmin, f.Xmax - a.X, a.Y - f.Ymin, f.Ymax - a.Y};
  for (int k = 0; k < 4; k++) {
    // Parallel to this side: the segment is wholly out or this side sets no limit, and dividing by
    // zero is avoided.
    if (p[k] == 0.) {
      if (q[k] < 0.) return false;
      continue;
    }
    const double t = q[k] / p[k];
    // Negative p enters through this side, positive p leaves. For x from -5 to 15 in a frame 0 to
    // 10, t0 = 5/20 = 0.25 and t1 = 15/20 = 0.75.
    if (p[k] < 0.) {
      if (t > t1) return false;
      if (t > t0) t0 = t;
    } else {
      if (t < t0) return false;
      if (t < t1) t1 = t;
    }
  }
  return true;
}

// Ends are returned unrounded, because Polyline joins segments by exact equality.
XPt2D At(const XPt2D& a, const XPt2D& b, double t) {
  if (t == 0.) return a;
  if (t == 1.) return b;
  return XPt2D(a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y));
}

bool Same(const XPt2D& a, const XPt2D& b) { return a.X == b.X && a.Y == b.Y; }

}  // namespace

std::vector<std::vector<XPt2D>> XViewClip::Polyline(const std::vector<XPt2D>& line,
                                                    const XFrame& frame) {
  std::vector<std::vector<XPt2D>> pieces;
  if (line.size() == 1) {
    if (frame.IsIn(line[0])) pieces.push_back(line);
    return pieces;
  }
  std::vector<XPt2D> piece;
  for (size_t i = 0; i + 1 < line.size(); i++) {
    double t0, t1;
    if (!ClipSegment(line[i], line[i + 1], frame, t0, t1)) {
      if (!piece.empty()) pieces.push_back(std::move(piece));
      piece.clear();
      continue;
    }
    const XPt2D a = At(line[i], line[i + 1], t0), b = At(line[i], line[i + 1], t1);
    if (piece.empty() || !Same(piece.back(), a)) {
      if (!piece.empty()) pieces.push_back(std::move(piece));
      piece = {a};
    }
    piece.push_back(b);
    // The line leaves the frame within this segment, so a later re-entry must start a new piece.
    if (t1 < 1.) {
      pieces.push_back(std::move(piece));
      piece.clear();
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

std::vector<XPt2D> XViewClip::Ring(const std::vector<XPt2D>& ring, const XFrame& frame) {
  std::vector<XPt2D> out = ring;
  // A repeated first point would come out twice, since each pass already joins the last point to
  // the first.
  if (out.size() >= 2 && Same(out.front(), out.back())) out.pop_back();
  // One pass per side: keep what lies inside it, cutting the edges that cross it.
  using Inside = std::function<bool(const XPt2D&)>;
  using Cut = std::function<XPt2D(const XPt2D&, const XPt2D&)>;
  auto pass = [&out](const Inside& inside, const Cut& cut) {
    if (out.empty()) return;
    std::vector<XPt2D> next;
    XPt2D prev = out.back();
    for (const XPt2D& p : out) {
      const bool in = inside(p), prevIn = inside(prev);
      if (in) {
        if (!prevIn) next.push_back(cut(prev, p));
        next.push_back(p);
      } else if (prevIn) {
        next.push_back(cut(prev, p));
      }
      prev = p;
    }
    out.swap(next);
  };
  // The divisor cannot be zero: a cut is asked only when the two ends lie on different sides of
  // the bound.
  auto atX = [](double x) {
    return [x](const XPt2D& a, const XPt2D& b) {
      return XPt2D(x, a.Y + (b.Y - a.Y) * (x - a.X) / (b.X - a.X));
    };
  };
  auto atY = [](double y) {
    return [y](const XPt2D& a, const XPt2D& b) {
      return XPt2D(a.X + (b.X - a.X) * (y - a.Y) / (b.Y - a.Y), y);
    };
  };
  pass([&](const XPt2D& p) { return p.X >= frame.Xmin; }, atX(frame.Xmin));
  pass([&](const XPt2D& p) { return p.X <= frame.Xmax; }, atX(frame.Xmax));
  pass([&](const XPt2D& p) { return p.Y >= frame.Ymin; }, atY(frame.Ymin));
  pass([&](const XPt2D& p) { return p.Y <= frame.Ymax; }, atY(frame.Ymax));
  return out;
}
