/*
 * Holds the explicit instantiations that match the extern template declarations of the header, so
 * the templates' code for the PostGIS object kinds is generated here and other units link to it.
 */
#include "XPostgreVector.h"

#include "XPostgreMap.h"

template class XDbObject<XGeoPoint2D, XPostgreVector>;
template class XDbObject<XGeoPoint3D, XPostgreVector>;
template class XDbObject<XGeoMPoint2D, XPostgreVector>;
template class XDbObject<XGeoMPoint3D, XPostgreVector>;
template class XDbObject<XGeoLine2D, XPostgreVector>;
template class XDbObject<XGeoLine3D, XPostgreVector>;
template class XDbObject<XGeoMLine2D, XPostgreVector>;
template class XDbObject<XGeoMLine3D, XPostgreVector>;
template class XDbObject<XGeoPoly2D, XPostgreVector>;
template class XDbObject<XGeoPoly3D, XPostgreVector>;
template class XDbObject<XGeoMPoly2D, XPostgreVector>;
template class XDbObject<XGeoMPoly3D, XPostgreVector>;
// The two single-point kinds are absent from this group because their classes derive from
// XDbObject directly. A kind declared extern in the header needs its line here as well, or its
// users may fail to link.
template class XDbGeom<XGeoMPoint2D, XPostgreVector>;
template class XDbGeom<XGeoMPoint3D, XPostgreVector>;
template class XDbGeom<XGeoLine2D, XPostgreVector>;
template class XDbGeom<XGeoLine3D, XPostgreVector>;
template class XDbGeom<XGeoMLine2D, XPostgreVector>;
template class XDbGeom<XGeoMLine3D, XPostgreVector>;
template class XDbGeom<XGeoPoly2D, XPostgreVector>;
template class XDbGeom<XGeoPoly3D, XPostgreVector>;
template class XDbGeom<XGeoMPoly2D, XPostgreVector>;
template class XDbGeom<XGeoMPoly3D, XPostgreVector>;
