// Base bodies of the data tests and height tools of XGeoVector: aberrant and missing
// heights, repeated vertices, filling of missing heights, sampling along a line and
// height statistics. Like the measures they are written against the vector interface
// alone. Every operation that reads vertices loads the geometry only when it is not
// loaded and unloads only what it loaded, except InterpolateZ, whose new heights live
// in the loaded arrays and so leaves the geometry loaded.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "XGeoVector.h"

namespace {

// Heights under these values count as missing for the missing-height test and for the
// filling: data that use 0 for an unknown height.
constexpr double kNoZLimit = 0.001;
constexpr double kInterpolateLimit = 0.1;

constexpr uint32_t kNone = 0xFFFFFFFFu;

// Bits of a coordinate as a hash key: 0 and -0 are the same position.
uint64_t CoordBits(double v) {
  if (v == 0.0) v = 0.0;
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

uint64_t Mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Height tests

bool XGeoVector::FindZAberrant(XPt3D& where, double zlimit) {
  where = XPt3D(XGEO_NO_DATA, XGEO_NO_DATA, XGEO_NO_DATA);
  const uint32_t n = NbPt();
  if (!Is3D() || n < 2) return true;
  XGeoLoad load(this);
  if (!load.Ok()) return false;
  double sum = 0.0, sum2 = 0.0;
  for (uint32_t i = 0; i < n; ++i) {
    const double z = Z(i);
    if (z <= zlimit) return false;
    sum += z;
    sum2 += z * z;
  }
  const double mean = sum / n;
  // Population standard deviation; rounding must not make a flat line's variance negative.
  const double sd = std::sqrt(std::max(0.0, sum2 / n - mean * mean));
  if (sd < 1.0) return true;
  for (uint32_t i = 0; i + 1 < n; ++i) {
    const double jump = std::fabs(Z(i + 1) - Z(i));
    if (jump > 3.0 * sd) {
      const XPt2D p = Pt(i + 1);
      where = XPt3D(p.X, p.Y, jump);
      return false;
    }
  }
  return true;
}

bool XGeoVector::CheckNoZ(std::string& source) {
  if (!Is3D()) return true;
  XGeoLoad load(this);
  if (!load.Ok()) return false;
  const uint32_t n = NbPt();
  for (uint32_t i = 0; i < n; ++i) {
    if (Z(i) >= kNoZLimit) continue;
    source = "inconnue";
    std::vector<std::string> list;
    if (ReadAttributes(list)) {
      for (size_t k = 0; k + 1 < list.size(); k += 2) {
        if (list[k] == "SOURCE") {
          source = list[k + 1];
          break;
        }
      }
    }
    return false;
  }
  return true;
}

// The geometry is loaded when needed and left loaded: the filled heights live in its
// arrays. An object the caller had loaded is not reloaded, so its arrays stay valid.
bool XGeoVector::InterpolateZ() {
  const uint32_t n = NbPt();
  if (!Is3D() || n < 2) return false;
  if (!IsLoaded() && !LoadGeom()) return false;
  double* z = Zs();
  if (z == nullptr) return false;

  uint32_t missing = 0;
  uint32_t firstPresent = kNone, lastPresent = kNone;
  for (uint32_t i = 0; i < n; ++i) {
    if (z[i] < kInterpolateLimit) ++missing;
    if (z[i] > kInterpolateLimit) {
      if (firstPresent == kNone) firstPresent = i;
      lastPresent = i;
    }
  }
  if (missing == 0) return true;
  if (missing == n || firstPresent == kNone) return false;

  for (uint32_t i = 0; i < firstPresent; ++i) z[i] = z[firstPresent];
  for (uint32_t i = lastPresent + 1; i < n; ++i) z[i] = z[lastPresent];

  // Plane path length from vertex 0 to each vertex, and for each vertex the next one
  // whose height is present: each inner run is filled in one pass.
  std::vector<double> along(n, 0.0);
  XPt2D prev = Pt(0);
  for (uint32_t i = 1; i < n; ++i) {
    const XPt2D p = Pt(i);
    along[i] = along[i - 1] + Dist(prev, p);
    prev = p;
  }
  std::vector<uint32_t> nextPresent(n, kNone);
  for (uint32_t i = n; i-- > 0;) {
    if (i + 1 < n) nextPresent[i] = (z[i + 1] > kInterpolateLimit) ? i + 1 : nextPresent[i + 1];
  }
  for (uint32_t i = 1; i + 1 < n; ++i) {
    if (z[i] > kInterpolateLimit) continue;
    const uint32_t j = nextPresent[i];
    if (j == kNone) break;  // cannot happen: the trailing run is filled
    const double d1 = along[i] - along[i - 1];
    const double D = d1 + (along[j] - along[i]);
    // Vertices at one place: the height of the vertex before.
    z[i] = (D > 0.0) ? z[i - 1] + (z[j] - z[i - 1]) * d1 / D : z[i - 1];
  }

  double* range = ZRange();
  if (range != nullptr) {
    range[0] = *std::min_element(z, z + n);
    range[1] = *std::max_element(z, z + n);
  }
  return true;
}

// ---------------------------------------------------------------------------------
// Repeated vertices

// Same answer as comparing every pair (i, j), i from 0 and j from i + 2 (i + 1 with
// adjacent) up to the vertex before the last, in that order, and stopping at the first
// pair that counts: equal vertices are chained through a hash of their exact position,
// so each vertex meets only its equals. where follows the pairwise loop too: the
// vertex of the counted pair, else of the last equal pair met.
bool XGeoVector::FindAutoIntersection(XPt2D& where, bool adjacent) {
  const uint32_t n = NbPt();
  if (n < 3) return false;
  XGeoLoad load(this);
  if (!load.Ok()) return false;

  const uint32_t m = n - 1;  // the last vertex is never compared
  std::vector<double> xy(2 * static_cast<size_t>(m));
  for (uint32_t i = 0; i < m; ++i) {
    const XPt2D p = Pt(i);
    xy[2 * static_cast<size_t>(i)] = p.X;
    xy[2 * static_cast<size_t>(i) + 1] = p.Y;
  }
  auto same = [&xy](uint32_t a, uint32_t b) {
    return xy[2 * static_cast<size_t>(a)] == xy[2 * static_cast<size_t>(b)] &&
           xy[2 * static_cast<size_t>(a) + 1] == xy[2 * static_cast<size_t>(b) + 1];
  };

  // next[i]: the next vertex at the same position, in vertex order.
  size_t size = 16;
  while (size < 2 * static_cast<size_t>(m)) size *= 2;
  const size_t mask = size - 1;
  std::vector<uint32_t> last(size, kNone), next(m, kNone);
  for (uint32_t i = 0; i < m; ++i) {
    const double x = xy[2 * static_cast<size_t>(i)], y = xy[2 * static_cast<size_t>(i) + 1];
    if (x != x || y != y) continue;  // a NaN coordinate equals nothing
    size_t h = Mix(CoordBits(x) ^ Mix(CoordBits(y) + 0x9E3779B97F4A7C15ull)) & mask;
    while (last[h] != kNone && !same(last[h], i)) h = (h + 1) & mask;
    if (last[h] != kNone) next[last[h]] = i;
    last[h] = i;
  }

  // Pairs that do not count: a part's first vertex with its last (the closing vertex of
  // a ring), for every part but the last, when there are several parts.
  std::vector<std::pair<int64_t, int64_t>> closing;
  const uint32_t parts = NbPart();
  if (parts >= 2) {
    for (uint32_t p = 0; p + 1 < parts; ++p)
      closing.emplace_back(Part(static_cast<int>(p)),
                           static_cast<int64_t>(Part(static_cast<int>(p + 1))) - 1);
    std::sort(closing.begin(), closing.end());
  }
  auto counts = [&closing](uint32_t i, uint32_t j) {
    auto it = std::lower_bound(closing.begin(), closing.end(),
                               std::make_pair(static_cast<int64_t>(i), INT64_MIN));
    for (; it != closing.end() && it->first == i; ++it)
      if (it->second == j) return false;
    return true;
  };

  const uint32_t gap = adjacent ? 1 : 2;
  bool met = false;
  XPt2D lastMet;
  for (uint32_t i = 0; i < m; ++i) {
    uint32_t j = next[i];
    while (j != kNone && j - i < gap) j = next[j];
    if (j == kNone) continue;
    met = true;
    lastMet = XPt2D(xy[2 * static_cast<size_t>(i)], xy[2 * static_cast<size_t>(i) + 1]);
    for (; j != kNone; j = next[j]) {
      if (counts(i, j)) {
        where = lastMet;
        return true;
      }
    }
  }
  if (met) where = lastMet;
  return false;
}

bool XGeoVector::FindDoublon(XPt2D& where) {
  if (NbPt() < 2) return false;
  XGeoLoad load(this);
  if (!load.Ok()) return false;
  for (uint32_t p = 0; p < NbPart(); ++p) {
    uint32_t first, end;
    PartRange(p, first, end);
    if (end - first < 2) continue;
    XPt2D before = Pt(first);
    for (uint32_t i = first + 1; i < end; ++i) {
      const XPt2D cur = Pt(i);
      if (cur == before) {
        where = cur;
        return true;
      }
      before = cur;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------
// Sampling along a line

namespace {

// Room for count more values in out; false when the count cannot be held (a far too
// long line for the step, or coordinates out of all measure).
template <class T>
bool Reserve(std::vector<T>& out, double count) {
  if (!(count >= 0.0) || count >= static_cast<double>(out.max_size() - out.size())) return false;
  try {
    out.reserve(out.size() + static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

bool XGeoVector::SampleZ(std::vector<double>& out, double step) {
  const uint32_t n = NbPt();
  if (!Is3D() || n <= 1 || !(step > 0.1)) return false;
  XGeoLoad load(this);
  if (!load.Ok()) return false;
  if (!InterpolateZ()) return false;
  if (Length() < 2.0 * step) return false;

  // Lengths run along the whole vertex list; each multiple of step gives one value.
  double path = 0.0;
  for (uint32_t i = 1; i < n; ++i) path += Dist(Pt(i - 1), Pt(i));
  const size_t held = out.size();
  if (!Reserve(out, std::floor(path / step) + 2.0)) return false;
  try {
    out.push_back(Z(0));
    uint64_t k = 1;
    double s0 = 0.0;
    XPt2D a = Pt(0);
    for (uint32_t i = 1; i < n; ++i) {
      const XPt2D b = Pt(i);
      const double s1 = s0 + Dist(a, b);
      for (double t = static_cast<double>(k) * step; t <= s1; t = static_cast<double>(++k) * step) {
        if (t == s1)
          out.push_back(Z(i));
        else
          out.push_back(((t - s0) * Z(i) + (s1 - t) * Z(i - 1)) / (s1 - s0));
      }
      s0 = s1;
      a = b;
    }
  } catch (const std::bad_alloc&) {
    out.resize(held);
    return false;
  }
  return true;
}

bool XGeoVector::Densify3D(std::vector<XPt3D>& out, double step) {
  out.clear();
  const uint32_t n = NbPt();
  if (n <= 1 || !(step > 0.1)) return false;
  XGeoLoad load(this);
  if (!load.Ok()) return false;
  double count = 1.0;
  for (uint32_t i = 1; i < n; ++i) {
    const double d = Dist(Pt(i - 1), Pt(i));
    count += 1.0 + (d >= step ? std::floor(d / step) : 0.0);
  }
  if (!Reserve(out, count)) return false;
  XPt2D a = Pt(0);
  for (uint32_t i = 1; i < n; ++i) {
    const XPt2D b = Pt(i);
    out.emplace_back(a.X, a.Y, 0.0);
    const double d = Dist(a, b);
    if (d >= step) {
      const uint64_t steps = static_cast<uint64_t>(std::floor(d / step));
      for (uint64_t k = 1; k <= steps; ++k) {
        const double f = static_cast<double>(k) * step / d;
        out.emplace_back(a.X + (b.X - a.X) * f, a.Y + (b.Y - a.Y) * f, 0.0);
      }
    }
    a = b;
  }
  out.emplace_back(a.X, a.Y, 0.0);
  return true;
}

// ---------------------------------------------------------------------------------
// Height statistics

double XGeoVector::ZMean() {
  if (!Is3D()) return XGEO_NO_DATA;
  XGeoLoad load(this);
  if (!load.Ok()) return XGEO_NO_DATA;
  double sum = 0.0;
  uint64_t count = 0;
  for (uint32_t i = 0; i < NbPt(); ++i) {
    const double z = Z(i);
    if (z > XGEO_NO_DATA) {
      sum += z;
      ++count;
    }
  }
  return count > 0 ? sum / static_cast<double>(count) : XGEO_NO_DATA;
}

uint32_t XGeoVector::ZInFrame(const XFrame& f, double& zmax, double& zmin, double& zmean) {
  zmax = zmin = zmean = XGEO_NO_DATA;
  if (!Is3D() || !IntersectFrame(f)) return 0;
  XGeoLoad load(this);
  if (!load.Ok()) return 0;
  uint32_t count = 0;
  double sum = 0.0, high = -1e31, low = 1e31;
  for (uint32_t i = 0; i < NbPt(); ++i) {
    const double z = Z(i);
    if (!(z > XGEO_NO_DATA) || !f.IsIn(Pt(i))) continue;
    ++count;
    sum += z;
    high = std::max(high, z);
    low = std::min(low, z);
  }
  if (count == 0) return 0;
  zmax = high;
  zmin = low;
  zmean = sum / count;
  return count;
}
