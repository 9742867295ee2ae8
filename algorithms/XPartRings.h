// The parts of a surface object as rings, for the polygon classes that build
// themselves from an object part by part.
#pragma once

#include <cstdint>

#include "XGeoVector.h"
#include "XPolygone2D.h"

// Calls apply(ring) for each part of the object in order, the geometry loaded for the
// time of the call (and unloaded after when it was not loaded before). False for a null
// object, one that is not a surface, a geometry that does not load, or as soon as apply
// returns false.
template <class Apply>
bool ForEachPartRing(XGeoVector* object, Apply apply) {
  if (object == nullptr || !object->IsClosed()) return false;
  XGeoLoad load(object);
  if (!load.Ok()) return false;
  XPolygone2D ring;
  for (uint32_t part = 0; part < object->NbPart(); ++part) {
    uint32_t first = 0, end = 0;
    object->PartRange(part, first, end);
    ring.Points.clear();
    for (uint32_t i = first; i < end; ++i) ring.Points.push_back(object->Pt(i));
    if (!apply(static_cast<const XPolygone2D&>(ring))) return false;
  }
  return true;
}
