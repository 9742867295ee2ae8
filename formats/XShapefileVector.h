// The objects of a Shapefile source. Each keeps what finds its shape again in the
// .shp: its row (its place among the records, also its row in the .dbf) and, except
// for points, the file position of its part array (lines, polygons) or of its point
// array (multipoints), with its frame and counts. The coordinates are read through the
// source's pooled stream by LoadGeom and freed by Unload; points keep theirs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "XGeoLine.h"
#include "XGeoPoint.h"
#include "XGeoPoly.h"

class XGeoMap;
class XShapefile;

// What every Shapefile object keeps besides its geometry base.
class XShapefileVector {
 public:
  XShapefile* m_Owner = nullptr;  // the source, not owned
  uint32_t m_Row = 0;             // 0-based record position, and row of the .dbf

 protected:
  XGeoMap* OwnerMap() const;
  bool OwnerAttributes(std::vector<std::string>& list) const;
  std::string OwnerAttribute(const std::string& name, bool noCase) const;
};

// The attribute side, shared by the twelve classes.
template <class Base>
class XShapefileGeom : public Base, public XShapefileVector {
 public:
  XGeoMap* Map() const override { return OwnerMap(); }
  bool ReadAttributes(std::vector<std::string>& list) const override {
    return OwnerAttributes(list);
  }
  std::string FindAttribute(const std::string& name, bool noCase) const override {
    return OwnerAttribute(name, noCase);
  }
};

// Layout of the arrays that LoadGeom reads at the geometry offset.
enum class XShapeLayout { SinglePart, MultiPart, Points };

// The loader shared by the lines, polygons and multipoints. LoadGeom reads the whole
// geometry, LoadGeom2D X and Y only; an object already loaded reads nothing. The
// whole seek-and-read runs under the lock of the source's .shp file, so loads of one
// source from two threads follow each other on its one stream while other files are
// read meanwhile; Unload takes the same lock, so that an object is never freed while
// it is being loaded.
template <class Base, XShapeLayout Layout>
class XShapefileArrays : public XShapefileGeom<Base> {
 public:
  bool LoadGeom() override { return Load(this->Is3D()); }
  bool LoadGeom2D() override { return Load(false); }
  void Unload() override;

  uint64_t m_GeomOffset = 0;  // .shp position of the part array, or of the points

 private:
  bool Load(bool withZ);
};

class XShapefilePoint2D : public XShapefileGeom<XGeoPoint2D> {};
class XShapefilePoint3D : public XShapefileGeom<XGeoPoint3D> {};
class XShapefileMPoint2D : public XShapefileArrays<XGeoMPoint2D, XShapeLayout::Points> {};
class XShapefileMPoint3D : public XShapefileArrays<XGeoMPoint3D, XShapeLayout::Points> {};
class XShapefileLine2D : public XShapefileArrays<XGeoLine2D, XShapeLayout::SinglePart> {};
class XShapefileMLine2D : public XShapefileArrays<XGeoMLine2D, XShapeLayout::MultiPart> {};
class XShapefileLine3D : public XShapefileArrays<XGeoLine3D, XShapeLayout::SinglePart> {};
class XShapefileMLine3D : public XShapefileArrays<XGeoMLine3D, XShapeLayout::MultiPart> {};
class XShapefilePoly2D : public XShapefileArrays<XGeoPoly2D, XShapeLayout::SinglePart> {};
class XShapefileMPoly2D : public XShapefileArrays<XGeoMPoly2D, XShapeLayout::MultiPart> {};
class XShapefilePoly3D : public XShapefileArrays<XGeoPoly3D, XShapeLayout::SinglePart> {};
class XShapefileMPoly3D : public XShapefileArrays<XGeoMPoly3D, XShapeLayout::MultiPart> {};

extern template class XShapefileArrays<XGeoMPoint2D, XShapeLayout::Points>;
extern template class XShapefileArrays<XGeoMPoint3D, XShapeLayout::Points>;
extern template class XShapefileArrays<XGeoLine2D, XShapeLayout::SinglePart>;
extern template class XShapefileArrays<XGeoMLine2D, XShapeLayout::MultiPart>;
extern template class XShapefileArrays<XGeoLine3D, XShapeLayout::SinglePart>;
extern template class XShapefileArrays<XGeoMLine3D, XShapeLayout::MultiPart>;
extern template class XShapefileArrays<XGeoPoly2D, XShapeLayout::SinglePart>;
extern template class XShapefileArrays<XGeoMPoly2D, XShapeLayout::MultiPart>;
extern template class XShapefileArrays<XGeoPoly3D, XShapeLayout::SinglePart>;
extern template class XShapefileArrays<XGeoMPoly3D, XShapeLayout::MultiPart>;
