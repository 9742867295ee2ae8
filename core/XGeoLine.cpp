/*
 * Tests points against line segments and frees the vertex, part and Z arrays of the line classes.
 * Each Unload first calls its base's version, then frees the arrays its own class adds.
 */
#include "XGeoLine.h"

#include <algorithm>

XGeoLine2D::XGeoLine2D() = default;
XGeoLine2D::~XGeoLine2D() = default;

// No segment joins two parts or closes a ring. Near an end the test is a square
// corner of the widened box, not a rounded end.
bool XGeoLine2D::IsNear(const XPt2D& p, double d) {
  if (!XGeoVector::IsNear(p, d)) return false;
  // The vertices may not be in memory, so the load is requested before they are read, and only
  // after the cheaper frame test has passed.
  XGeoLoad load(this);
  if (!load.Ok()) return false;
  const double d2 = d * d;
  for (uint32_t part = 0; part < NbPart(); ++part) {
    uint32_t first, end;
    PartRange(part, first, end);
    for (uint32_t i = first; i + 1 < end; ++i) {
      const XPt2D a = Pt(i), b = Pt(i + 1);
      if (p.X < std::min(a.X, b.X) - d || p.X > std::max(a.X, b.X) + d ||
          p.Y < std::min(a.Y, b.Y) - d || p.Y > std::max(a.Y, b.Y) + d)
        continue;
      const double len2 = Dist2(a, b);
      // Two equal vertices give no direction to project on, and the division below would be by
      // zero.
      if (len2 == 0.0) continue;
      const double along = DotProduct(b - a, p - a);
      // Pythagoras without a square root: for a (0,0), b (10,0) and p (4,3), along is 40 and len2
      // 100, so 25 - 16 = 9, which passes when d is at least 3.
      if (Dist2(p, a) - along * along / len2 <= d2) return true;
    }
  }
  return false;
}

XGeoLine3D::XGeoLine3D() = default;
XGeoLine3D::~XGeoLine3D() = default;

void XGeoLine3D::Unload() {
  XGeoLine2D::Unload();
  FreeZ();
}

XGeoMLine2D::XGeoMLine2D() = default;
XGeoMLine2D::~XGeoMLine2D() { FreeParts(); }

int XGeoMLine2D::Part(int i) const {
  if (i < 0 || i >= PartCount || PartArray == nullptr) return 0;
  return PartArray[i];
}

void XGeoMLine2D::FreeParts() {
  delete[] PartArray;
  // The null lets the destructor call this again after an Unload without freeing the array twice.
  PartArray = nullptr;
}

void XGeoMLine2D::Unload() {
  XGeoLine2D::Unload();
  FreeParts();
}

XGeoMLine3D::XGeoMLine3D() = default;
XGeoMLine3D::~XGeoMLine3D() = default;

void XGeoMLine3D::Unload() {
  XGeoMLine2D::Unload();
  FreeZ();
}
