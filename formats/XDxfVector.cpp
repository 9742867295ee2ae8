/*
 * Loads line and polygon vertices on demand: LoadGeom sizes the arrays from PtCount and has the
 * owning XDxf fill them from the entity's stored offset.
 */
#include "XDxfVector.h"

#include <new>

#include "XDxf.h"

XGeoMap* XDxfPoint2D::Map() const { return m_Owner; }

XGeoMap* XDxfPoint3D::Map() const { return m_Owner; }

template <class Base, bool WithZ>
XGeoMap* XDxfArrays<Base, WithZ>::Map() const {
  return m_Owner;
}

template <class Base, bool WithZ>
bool XDxfArrays<Base, WithZ>::LoadGeom() {
  if (!m_Owner) return false;
  if (this->XYArray) return true;
  const uint32_t n = this->PtCount;
  // A PtCount of 0 still gets room for one vertex, here two doubles in XYArray.
  const size_t room = n > 0 ? n : 1;
  this->XYArray = new (std::nothrow) double[2 * room];
  if (!this->XYArray) return false;
  bool ok = false;
  if constexpr (WithZ) {
    this->ZArray = new (std::nothrow) double[room];
    this->ZRangeArray = new (std::nothrow) double[2];
    if (this->ZArray && this->ZRangeArray) {
      this->ZRangeArray[0] = this->ZRangeArray[1] = XGEO_NO_DATA;
      ok = m_Owner->ReadVertices(m_Offset, m_bPolyline, this->XYArray, n, this->ZArray,
                                 this->ZRangeArray);
    }
  } else {
    ok = m_Owner->ReadVertices(m_Offset, m_bPolyline, this->XYArray, n, nullptr, nullptr);
  }
  // A failed load keeps nothing: arrays filled in part would be drawn as they are.
  if (!ok) this->Unload();
  return ok;
}

// The template members are defined in this source file, so a pairing used elsewhere needs its
// explicit instantiation here to link.
template class XDxfArrays<XGeoLine2D, false>;
template class XDxfArrays<XGeoLine3D, true>;
template class XDxfArrays<XGeoPoly2D, false>;
template class XDxfArrays<XGeoPoly3D, true>;
