/*
 * Generates, once for the whole program, the template code behind the GeoPackage object classes;
 * the matching extern declarations in XGpkgVector.h keep other units from instantiating it
 * implicitly.
 */
#include "XGpkgVector.h"

#include "XGpkgMap.h"

// Each line here pairs with an extern line in the header: an extern left without its definition
// can end in unresolved symbols at link time.
template class XDbObject<XGeoPoint2D, XGpkgVector>;
template class XDbObject<XGeoPoint3D, XGpkgVector>;
template class XDbObject<XGeoMPoint2D, XGpkgVector>;
template class XDbObject<XGeoMPoint3D, XGpkgVector>;
template class XDbObject<XGeoLine2D, XGpkgVector>;
template class XDbObject<XGeoLine3D, XGpkgVector>;
template class XDbObject<XGeoMLine2D, XGpkgVector>;
template class XDbObject<XGeoMLine3D, XGpkgVector>;
template class XDbObject<XGeoPoly2D, XGpkgVector>;
template class XDbObject<XGeoPoly3D, XGpkgVector>;
template class XDbObject<XGeoMPoly2D, XGpkgVector>;
template class XDbObject<XGeoMPoly3D, XGpkgVector>;
// The two single-point kinds have no line here, since their classes derive from XDbObject
// directly.
template class XDbGeom<XGeoMPoint2D, XGpkgVector>;
template class XDbGeom<XGeoMPoint3D, XGpkgVector>;
template class XDbGeom<XGeoLine2D, XGpkgVector>;
template class XDbGeom<XGeoLine3D, XGpkgVector>;
template class XDbGeom<XGeoMLine2D, XGpkgVector>;
template class XDbGeom<XGeoMLine3D, XGpkgVector>;
template class XDbGeom<XGeoPoly2D, XGpkgVector>;
template class XDbGeom<XGeoPoly3D, XGpkgVector>;
template class XDbGeom<XGeoMPoly2D, XGpkgVector>;
template class XDbGeom<XGeoMPoly3D, XGpkgVector>;
