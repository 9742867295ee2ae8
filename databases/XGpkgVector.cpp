#include "XGpkgVector.h"

#include "XGpkgMap.h"
#include "XWKBGeom.h"

void XGpkgVector::SetGeom(uint32_t, double* xy, double* z, uint32_t, int32_t* parts) {
  delete[] xy;
  delete[] z;
  delete[] parts;
}

template <class Base>
XGeoMap* XGpkgObject<Base>::Map() const {
  return Source;
}

template <class Base>
bool XGpkgObject<Base>::ReadAttributes(std::vector<std::string>& list) const {
  return Source && Source->ReadAttributes(FeatureId, list, this->OwnerClass);
}

template <class Base>
bool XGpkgGeom<Base>::LoadGeom() {
  XGpkgMap* source = this->Source;
  if (!source) return false;
  std::lock_guard<std::recursive_mutex> lock(source->Lock());
  if (this->IsLoaded() && (!this->Is3D() || this->Zs())) return true;
  return source->LoadGeom(this->FeatureId, this);
}

template <class Base>
void XGpkgGeom<Base>::Unload() {
  if (!this->Source) return Base::Unload();
  std::lock_guard<std::recursive_mutex> lock(this->Source->Lock());
  Base::Unload();
}

template <class Base>
void XGpkgGeom<Base>::SetGeom(uint32_t nbPt, double* xy, double* z, uint32_t nbPart,
                              int32_t* parts) {
  XTakeWkbArrays<Base>(*this, nbPt, xy, z, nbPart, parts);
}

template class XGpkgObject<XGeoPoint2D>;
template class XGpkgObject<XGeoPoint3D>;
template class XGpkgObject<XGeoMPoint2D>;
template class XGpkgObject<XGeoMPoint3D>;
template class XGpkgObject<XGeoLine2D>;
template class XGpkgObject<XGeoLine3D>;
template class XGpkgObject<XGeoMLine2D>;
template class XGpkgObject<XGeoMLine3D>;
template class XGpkgObject<XGeoPoly2D>;
template class XGpkgObject<XGeoPoly3D>;
template class XGpkgObject<XGeoMPoly2D>;
template class XGpkgObject<XGeoMPoly3D>;
template class XGpkgGeom<XGeoMPoint2D>;
template class XGpkgGeom<XGeoMPoint3D>;
template class XGpkgGeom<XGeoLine2D>;
template class XGpkgGeom<XGeoLine3D>;
template class XGpkgGeom<XGeoMLine2D>;
template class XGpkgGeom<XGeoMLine3D>;
template class XGpkgGeom<XGeoPoly2D>;
template class XGpkgGeom<XGeoPoly3D>;
template class XGpkgGeom<XGeoMPoly2D>;
template class XGpkgGeom<XGeoMPoly3D>;
