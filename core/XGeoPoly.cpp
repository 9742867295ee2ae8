/*
 * Defines the constructors and destructors of the surface kinds; their behaviour stands in the
 * class definitions.
 */
#include "XGeoPoly.h"

XGeoPoly2D::XGeoPoly2D() = default;
XGeoPoly2D::~XGeoPoly2D() = default;
XGeoPoly3D::XGeoPoly3D() = default;
XGeoPoly3D::~XGeoPoly3D() = default;
XGeoMPoly2D::XGeoMPoly2D() = default;
XGeoMPoly2D::~XGeoMPoly2D() = default;
XGeoMPoly3D::XGeoMPoly3D() = default;
XGeoMPoly3D::~XGeoMPoly3D() = default;
