/*
 * Supplies the neutral answers a kind keeps until it overrides them: overlap computed from Bounds,
 * no-data for Z, and XML, click and page operations that touch nothing.
 */
#include "XGeoObject.h"

#include "XBase.h"

XGeoObject::~XGeoObject() = default;

bool XGeoObject::Intersect(const XFrame& f) const {
  return Bounds.Xmin <= f.Xmax && f.Xmin <= Bounds.Xmax && Bounds.Ymin <= f.Ymax &&
         f.Ymin <= Bounds.Ymax;
}

double XGeoObject::ZMin() const { return XGEO_NO_DATA; }
double XGeoObject::ZMax() const { return XGEO_NO_DATA; }

bool XGeoObject::XmlRead(XParserXML&, uint32_t, XError*) { return true; }
bool XGeoObject::XmlWrite(std::ostream&) const { return true; }
bool XGeoObject::IsNear(const XPt2D&, double) { return false; }
bool XGeoObject::WriteHtml(std::ostream&) { return false; }
