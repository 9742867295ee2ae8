// Decoder of one geometry in well-known binary (WKB) into the flat arrays of the vector
// objects: a point count, X,Y pairs, Z values for the Z kinds and part starts for the
// kinds with parts. Both database sources use it, to measure a geometry (frame, kind)
// and to load an object's vertices.
//
// Accepted: little-endian Point, LineString, Polygon, MultiPoint, MultiLineString and
// MultiPolygon in 2D (codes 1 to 6), with Z (1001 to 1006) and, but for the point,
// with Z and M (3002 to 3006, M dropped). Anything else is refused, as is a geometry
// whose counts the given bytes cannot hold: every count is checked against the bytes
// left before anything is allocated, and a refused geometry allocates nothing.
//
// An owning decoder frees its arrays when destroyed (geometries decoded only to be
// measured); a non-owning one hands them to the object that loads them (SetGeom of
// the database geometry classes), which frees them from then on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "XFrame.h"
#include "XGeoLine.h"
#include "XGeoVector.h"

class XWKBGeom {
 public:
  explicit XWKBGeom(bool owner) : Owner(owner) {}
  virtual ~XWKBGeom();
  XWKBGeom(const XWKBGeom&) = delete;
  XWKBGeom& operator=(const XWKBGeom&) = delete;

  // Decodes the size bytes at wkb; true when decoded. Called once per decoder. A
  // refused geometry leaves the counts at 0 and the arrays null.
  bool Read(const unsigned char* wkb, size_t size);
  // The bounds of the decoded points; false, the frame untouched, without points.
  bool Frame(XFrame& frame) const;
  // The smallest and largest Z of the decoded points; false, both untouched, without Z
  // values.
  bool ZRange(double& zmin, double& zmax) const;

  bool Owner;                // the destructor frees the arrays
  int32_t TypeCode = 0;      // WKB type code of the last decode
  uint32_t NbPoint = 0;      // points decoded
  double* XY = nullptr;      // X then Y of each point; present after a decode
  double* Z = nullptr;       // Z of each point, for the Z and ZM codes only
  uint32_t NbPart = 0;       // rings of polygons, lines of a MultiLineString
  int32_t* Parts = nullptr;  // first point of each part, ascending from 0

 private:
  void Release();
};

// Hands the arrays of a non-owning decode to an object of a database source, which
// owns them from then on: it keeps what its geometry base holds (replacing what it
// held), and the arrays its kind has no place for are freed at once. A 3D object whose
// Z range is unknown, or was released by Unload, takes it from its Z values.
template <class Base>
void XTakeWkbArrays(Base& object, uint32_t nbPt, double* xy, double* z, uint32_t nbPart,
                    int32_t* parts) {
  if constexpr (std::is_base_of<XGeoXYArray, Base>::value) {
    delete[] object.XYArray;
    object.PtCount = nbPt;
    object.XYArray = xy;
  } else {
    delete[] xy;
  }
  if constexpr (std::is_base_of<XGeoZArrays, Base>::value) {
    delete[] object.ZArray;
    object.ZArray = z;
    const bool unknown = !object.ZRangeArray || object.ZRangeArray[0] == XGEO_NO_DATA;
    if (z && nbPt > 0 && unknown) {
      if (!object.ZRangeArray) object.ZRangeArray = new (std::nothrow) double[2];
      if (double* range = object.ZRangeArray) {
        range[0] = range[1] = z[0];
        for (uint32_t i = 1; i < nbPt; i++) {
          if (z[i] < range[0]) range[0] = z[i];
          if (z[i] > range[1]) range[1] = z[i];
        }
      }
    }
  } else {
    delete[] z;
  }
  if constexpr (std::is_base_of<XGeoMLine2D, Base>::value) {
    delete[] object.PartArray;
    object.PartCount = int32_t(nbPart);
    object.PartArray = parts;
  } else {
    (void)nbPart;
    delete[] parts;
  }
}
