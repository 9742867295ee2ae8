// The objects of a DXF source. Points and texts keep their position (and height, for
// the 3D classes) as the point classes do. Lines and polygons keep their frame, their
// vertex count and where their entity's group codes begin in the file; LoadGeom reads
// the vertices again from there through the source, and Unload frees them. DXF objects
// have no attributes.
#pragma once

#include <cstdint>
#include <string>

#include "XGeoLine.h"
#include "XGeoPoint.h"
#include "XGeoPoly.h"

class XDxf;
class XGeoMap;

// POINT or INSERT.
class XDxfPoint2D : public XGeoPoint2D {
 public:
  explicit XDxfPoint2D(XDxf* owner) : m_Owner(owner) {}
  XGeoMap* Map() const override;

  XDxf* m_Owner;  // the source, not owned
};

class XDxfPoint3D : public XGeoPoint3D {
 public:
  explicit XDxfPoint3D(XDxf* owner) : m_Owner(owner) {}
  XGeoMap* Map() const override;

  XDxf* m_Owner;  // the source, not owned
};

// TEXT: a point whose name is its text and whose importance is its height.
template <class Point>
class XDxfText : public Point {
 public:
  explicit XDxfText(XDxf* owner) : Point(owner) {}
  void SetName(const std::string& name) override { m_strText = name; }
  std::string Name() const override { return m_strText; }
  uint16_t Importance() const override { return m_nHeight; }

  std::string m_strText;
  uint16_t m_nHeight = 0;
};

class XDxfText2D : public XDxfText<XDxfPoint2D> {
 public:
  using XDxfText<XDxfPoint2D>::XDxfText;
};

class XDxfText3D : public XDxfText<XDxfPoint3D> {
 public:
  using XDxfText<XDxfPoint3D>::XDxfText;
};

// LINE, POLYLINE or LWPOLYLINE: the vertices read again from the entity's group codes.
template <class Base, bool WithZ>
class XDxfArrays : public Base {
 public:
  XGeoMap* Map() const override;
  // Allocates the arrays of the vertex count and reads them through the source; an
  // object already loaded reads nothing. On failure nothing stays allocated.
  bool LoadGeom() override;

  XDxf* m_Owner = nullptr;   // the source, not owned
  uint64_t m_Offset = 0;     // file position just after the entity's name line
  bool m_bPolyline = false;  // a POLYLINE: its vertices come from its VERTEX entities
};

class XDxfLine2D : public XDxfArrays<XGeoLine2D, false> {};
class XDxfLine3D : public XDxfArrays<XGeoLine3D, true> {};
class XDxfPoly2D : public XDxfArrays<XGeoPoly2D, false> {};
class XDxfPoly3D : public XDxfArrays<XGeoPoly3D, true> {};

extern template class XDxfArrays<XGeoLine2D, false>;
extern template class XDxfArrays<XGeoLine3D, true>;
extern template class XDxfArrays<XGeoPoly2D, false>;
extern template class XDxfArrays<XGeoPoly3D, true>;
