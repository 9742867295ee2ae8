// The objects of a MIF/MID source. Each keeps its row in the .mid and its source;
// lines and areas also keep the .mif position of their coordinates, with their frame
// and counts, and read their vertices again from the .mif each time they are loaded.
// Points keep their position in their frame.
//
// Several objects can share a row: the areas and lines of one collection are objects
// of the collection's row. A row is therefore not the object's index in its source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "XGeoLine.h"
#include "XGeoPoint.h"
#include "XGeoPoly.h"

class XGeoMap;
class XMifMid;

// What every MIF/MID object keeps besides its geometry base.
class XMifMidVector {
 public:
  virtual ~XMifMidVector() = default;

  // The value of the named column in the object's row; "" when there is none.
  virtual std::string AttributeValue(const std::string& name) const;

  XMifMid* m_Owner = nullptr;  // the source, not owned
  uint32_t m_Row = 0;          // 0-based row in the .mid

 protected:
  XGeoMap* OwnerMap() const;
  bool OwnerAttributes(std::vector<std::string>& list) const;
};

// The attribute side, shared by the four classes.
template <class Base>
class XMifMidGeom : public Base, public XMifMidVector {
 public:
  XGeoMap* Map() const override { return OwnerMap(); }
  bool ReadAttributes(std::vector<std::string>& list) const override {
    return OwnerAttributes(list);
  }
};

class XMifMidPoint2D : public XMifMidGeom<XGeoPoint2D> {};

// A LINE: two vertices, read from the first coordinate after the keyword.
class XMifMidLine2D : public XMifMidGeom<XGeoLine2D> {
 public:
  // Reads the two vertices; true at once when they are loaded.
  bool LoadGeom() override;

  uint64_t m_Position = 0;  // .mif position of the first coordinate
};

// A PLINE: its sections, read from the first section's point count.
class XMifMidMLine2D : public XMifMidGeom<XGeoMLine2D> {
 public:
  // Reads the sections into arrays sized by the counts found on reading; false when
  // the file's counts differ from them. True at once when loaded.
  bool LoadGeom() override;

  uint64_t m_Position = 0;  // .mif position of the first section's point count
};

// A REGION: its polygons, read from the polygon count.
class XMifMidMPoly2D : public XMifMidGeom<XGeoMPoly2D> {
 public:
  // As the PLINE, the polygon count being read again and checked first.
  bool LoadGeom() override;

  uint64_t m_Position = 0;  // .mif position of the polygon count
};
