#include "XWKBGeom.h"

#include <climits>
#include <cstring>
#include <new>

#include "XEndian.h"

namespace {

enum class Shape { Point, LineString, Polygon, MultiPoint, MultiLineString, MultiPolygon };

struct Layout {
  Shape shape;
  size_t pointBytes;  // 16 (X, Y), 24 (X, Y, Z) or 32 (X, Y, Z, M)
  bool hasZ;
};

// The accepted type codes. Every number is read little-endian whatever the byte-order
// byte says, so big-endian data shows a code that is not here and is refused.
bool LayoutOf(uint32_t code, Layout& layout) {
  static const Shape kShapes[] = {Shape::Point,      Shape::LineString,      Shape::Polygon,
                                  Shape::MultiPoint, Shape::MultiLineString, Shape::MultiPolygon};
  const uint32_t kind = code % 1000, family = code / 1000;
  if (kind < 1 || kind > 6) return false;
  layout.shape = kShapes[kind - 1];
  switch (family) {
    case 0:
      layout.pointBytes = 16;
      break;
    case 1:
      layout.pointBytes = 24;
      break;
    case 3:
      if (kind == 1) return false;  // the point with Z and M is not read
      layout.pointBytes = 32;
      break;
    default:
      return false;
  }
  layout.hasZ = family != 0;
  return true;
}

// One pass over the geometry. The first pass (no arrays) checks every count against
// the bytes left and totals the points and parts; the second writes into arrays sized
// by those totals. Members of a multi-geometry are taken to have the container's
// dimension: their byte-order byte and type code are skipped unread.
class WkbWalk {
 public:
  WkbWalk(const unsigned char* data, size_t size, const Layout& layout)
      : m_Data(data), m_Size(size), m_Layout(layout) {}

  // Arrays for the second pass; null for the first.
  void SetArrays(double* xy, double* z, int32_t* parts) {
    m_XY = xy;
    m_Z = z;
    m_Parts = parts;
    m_Points = 0;
    m_PartCount = 0;
  }

  bool Walk() {
    const size_t point = m_Layout.pointBytes;
    switch (m_Layout.shape) {
      case Shape::Point:
        if (m_Size - 5 < point) return false;
        Store(m_Data + 5, 0);
        return Add(1);
      case Shape::LineString: {
        size_t at = 5;
        return Sequence(at, false);
      }
      case Shape::Polygon: {
        size_t at = 5;
        return Rings(at);
      }
      case Shape::MultiPoint: {
        // Each member is a whole Point: 5 bytes of head, then its coordinates.
        uint32_t n = 0;
        if (!Count(5, 5 + point, n)) return false;
        for (uint32_t i = 0; i < n; i++) Store(m_Data + 9 + size_t(i) * (5 + point) + 5, i);
        return Add(n);
      }
      case Shape::MultiLineString:
      case Shape::MultiPolygon: {
        uint32_t n = 0;
        if (!Count(5, 9, n)) return false;  // a member holds at least a head and a count
        size_t at = 9;
        for (uint32_t i = 0; i < n; i++) {
          at += 5;
          const bool ok = m_Layout.shape == Shape::MultiLineString ? Sequence(at, true) : Rings(at);
          if (!ok) return false;
        }
        return true;
      }
    }
    return false;
  }

  uint64_t Points() const { return m_Points; }
  uint64_t PartCount() const { return m_PartCount; }

 private:
  // The count at `at`, true when the bytes after it can hold that many items of
  // itemBytes each.
  bool Count(size_t at, size_t itemBytes, uint32_t& n) const {
    if (at > m_Size || m_Size - at < 4) return false;
    n = XEndian::LittleUInt32(m_Data + at);
    return uint64_t(n) <= (m_Size - at - 4) / itemBytes;
  }

  // A point count and its points from `at`; `at` moves past them.
  bool Sequence(size_t& at, bool part) {
    uint32_t n = 0;
    const size_t point = m_Layout.pointBytes;
    if (!Count(at, point, n)) return false;
    if (part && !AddPart()) return false;
    at += 4;
    if (m_XY) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      // Two-dimensional points are stored as the array holds them: one block.
      if (point == 16 && n > 0) std::memcpy(m_XY + 2 * m_Points, m_Data + at, size_t(n) * 16);
      if (point != 16)
#endif
        for (uint32_t i = 0; i < n; i++) Store(m_Data + at + size_t(i) * point, i);
    }
    at += size_t(n) * point;
    return Add(n);
  }

  // A ring count and its rings from `at`, each ring a part; `at` moves past them.
  bool Rings(size_t& at) {
    uint32_t rings = 0;
    if (!Count(at, 4, rings)) return false;
    at += 4;
    for (uint32_t r = 0; r < rings; r++)
      if (!Sequence(at, true)) return false;
    return true;
  }

  // Point `i` after those already counted, in the second pass.
  void Store(const unsigned char* p, uint64_t i) {
    if (!m_XY) return;
    const uint64_t k = m_Points + i;
    m_XY[2 * k] = XEndian::LittleDouble(p);
    m_XY[2 * k + 1] = XEndian::LittleDouble(p + 8);
    if (m_Z) m_Z[k] = XEndian::LittleDouble(p + 16);
  }

  // The totals must stay within the objects' 32-bit counts and part starts.
  bool Add(uint64_t n) {
    m_Points += n;
    return m_Points <= uint64_t(INT32_MAX);
  }

  bool AddPart() {
    if (m_Parts) m_Parts[m_PartCount] = int32_t(m_Points);
    m_PartCount++;
    return m_PartCount <= uint64_t(INT32_MAX);
  }

  const unsigned char* m_Data;
  size_t m_Size;
  Layout m_Layout;
  double* m_XY = nullptr;
  double* m_Z = nullptr;
  int32_t* m_Parts = nullptr;
  uint64_t m_Points = 0;
  uint64_t m_PartCount = 0;
};

template <class T>
T* NewArray(uint64_t n) {
  return new (std::nothrow) T[size_t(n)];
}

}  // namespace

XWKBGeom::~XWKBGeom() {
  TypeCode = 0;
  if (Owner) Release();
}

void XWKBGeom::Release() {
  delete[] XY;
  delete[] Z;
  delete[] Parts;
  XY = nullptr;
  Z = nullptr;
  Parts = nullptr;
  NbPoint = 0;
  NbPart = 0;
}

bool XWKBGeom::Read(const unsigned char* wkb, size_t size) {
  if (!wkb || size < 5 || wkb[0] > 1) return false;
  TypeCode = XEndian::LittleInt32(wkb + 1);
  Layout layout;
  if (!LayoutOf(uint32_t(TypeCode), layout)) return false;

  WkbWalk walk(wkb, size, layout);
  if (!walk.Walk()) return false;
  const uint64_t points = walk.Points(), parts = walk.PartCount();
  const bool hasParts = layout.shape == Shape::Polygon || layout.shape == Shape::MultiLineString ||
                        layout.shape == Shape::MultiPolygon;

  double* xy = NewArray<double>(2 * points);
  double* z = layout.hasZ ? NewArray<double>(points) : nullptr;
  int32_t* starts = hasParts ? NewArray<int32_t>(parts) : nullptr;
  if (!xy || (layout.hasZ && !z) || (hasParts && !starts)) {
    delete[] xy;
    delete[] z;
    delete[] starts;
    return false;
  }
  walk.SetArrays(xy, z, starts);
  walk.Walk();
  XY = xy;
  Z = z;
  Parts = starts;
  NbPoint = uint32_t(points);
  NbPart = uint32_t(parts);
  return true;
}

bool XWKBGeom::Frame(XFrame& frame) const {
  if (NbPoint == 0 || !XY) return false;
  XFrame f(XY[0], XY[1], XY[0], XY[1]);
  for (uint32_t i = 1; i < NbPoint; i++) {
    const double x = XY[2 * i], y = XY[2 * i + 1];
    if (x < f.Xmin) f.Xmin = x;
    if (x > f.Xmax) f.Xmax = x;
    if (y < f.Ymin) f.Ymin = y;
    if (y > f.Ymax) f.Ymax = y;
  }
  frame = f;
  return true;
}

bool XWKBGeom::ZRange(double& zmin, double& zmax) const {
  if (NbPoint == 0 || !Z) return false;
  double lo = Z[0], hi = Z[0];
  for (uint32_t i = 1; i < NbPoint; i++) {
    if (Z[i] < lo) lo = Z[i];
    if (Z[i] > hi) hi = Z[i];
  }
  zmin = lo;
  zmax = hi;
  return true;
}
