// The objects of a GeoJSON source. Each keeps its source and the file position where
// its Feature's text starts; besides the frame and the counts nothing stays in memory.
// LoadGeom parses the Feature's coordinates again, ReadAttributes its properties.
// Every object is 2D: a third coordinate is read and dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "XGeoLine.h"
#include "XGeoPoint.h"
#include "XGeoPoly.h"

class XGeoJson;
class XGeoMap;

// What every GeoJSON object keeps besides its geometry base.
class XGeoJsonVector {
 public:
  XGeoJson* m_Source = nullptr;  // the source, not owned
  uint64_t m_Position = 0;       // file position of the Feature, blanks before it included

  // The Feature's properties as name, value pairs (the list emptied first); false
  // without a source or when the Feature cannot be read.
  bool ReadAttributes(std::vector<std::string>& list) const;

 protected:
  XGeoMap* SourceMap() const;
};

// The source side, shared by the six classes.
template <class Base>
class XGeoJsonGeom : public Base, public XGeoJsonVector {
 public:
  XGeoMap* Map() const override { return SourceMap(); }
  bool ReadAttributes(std::vector<std::string>& list) const override {
    return XGeoJsonVector::ReadAttributes(list);
  }
};

// The loader of the classes with vertex arrays; with parts, the part starts too. An
// object already loaded reads nothing.
template <class Base, bool WithParts>
class XGeoJsonArrays : public XGeoJsonGeom<Base> {
 public:
  bool LoadGeom() override;
};

class XGeoJsonPoint2D : public XGeoJsonGeom<XGeoPoint2D> {};
class XGeoJsonMPoint2D : public XGeoJsonArrays<XGeoMPoint2D, false> {};
class XGeoJsonLine2D : public XGeoJsonArrays<XGeoLine2D, false> {};
class XGeoJsonPoly2D : public XGeoJsonArrays<XGeoPoly2D, false> {};
class XGeoJsonMLine2D : public XGeoJsonArrays<XGeoMLine2D, true> {};
class XGeoJsonMPoly2D : public XGeoJsonArrays<XGeoMPoly2D, true> {};

extern template class XGeoJsonArrays<XGeoMPoint2D, false>;
extern template class XGeoJsonArrays<XGeoLine2D, false>;
extern template class XGeoJsonArrays<XGeoPoly2D, false>;
extern template class XGeoJsonArrays<XGeoMLine2D, true>;
extern template class XGeoJsonArrays<XGeoMPoly2D, true>;
