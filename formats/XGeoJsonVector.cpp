/*
 * Fetches the vertices and attributes of GeoJSON objects on request, handing the source the stored
 * position of the Feature. LoadGeom sizes its arrays from counts the object already holds, so
 * these must be set before it runs. Once the arrays are filled, further calls return at once.
 */
#include "XGeoJsonVector.h"

#include <new>

#include "XGeoJson.h"

//-----------------------------------------------------------------------------
// XGeoJsonVector
//-----------------------------------------------------------------------------
XGeoMap* XGeoJsonVector::SourceMap() const { return m_Source; }

bool XGeoJsonVector::ReadAttributes(std::vector<std::string>& list) const {
  list.clear();
  if (!m_Source) return false;
  return m_Source->ReadProperties(m_Position, list);
}

//-----------------------------------------------------------------------------
// XGeoJsonArrays
//-----------------------------------------------------------------------------
template <class Base, bool WithParts>
bool XGeoJsonArrays<Base, WithParts>::LoadGeom() {
  XGeoJson* source = this->m_Source;
  if (!source) return false;
  if (this->XYArray) return true;
  const uint32_t n = this->PtCount;
  // 3 vertices take 6 doubles; a count of 0 still takes 2.
  this->XYArray = new (std::nothrow) double[2 * size_t(n > 0 ? n : 1)];
  if (!this->XYArray) return false;
  bool ok = false;
  if constexpr (WithParts) {
    const uint32_t parts = this->PartCount > 0 ? uint32_t(this->PartCount) : 0;
    this->PartArray = new (std::nothrow) int32_t[parts > 0 ? parts : 1];
    ok = this->PartArray &&
         source->LoadCoordinates(this->m_Position, n, this->XYArray, parts, this->PartArray);
  } else {
    ok = source->LoadCoordinates(this->m_Position, n, this->XYArray, 1, nullptr);
  }
  // A non-null XYArray passes for loaded in the test above, so a half-filled one must not outlast
  // a failure.
  if (!ok) this->Unload();
  return ok;
}

// LoadGeom's body is visible only here, so another base needs its own instantiation to link.
template class XGeoJsonArrays<XGeoMPoint2D, false>;
template class XGeoJsonArrays<XGeoLine2D, false>;
template class XGeoJsonArrays<XGeoPoly2D, false>;
template class XGeoJsonArrays<XGeoMLine2D, true>;
template class XGeoJsonArrays<XGeoMPoly2D, true>;
