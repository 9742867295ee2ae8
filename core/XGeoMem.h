// In-memory vector objects: they hold their geometry for their whole life and their
// attributes in memory. They serve the sources that are read whole (KML, GPX), the
// tie-point documents and the objects that tools compute (flow lines, copies given
// heights). Each derives from the geometry class of its kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "XGeoLine.h"
#include "XGeoPoint.h"
#include "XGeoPoly.h"
#include "XGeoRepres.h"

class XParserXML;
class XError;

// What every in-memory object adds to its geometry class: its attributes held in
// memory, and its own representation, which belongs to it whatever that
// representation's owned-by-object flag says (every path that gives one makes a fresh
// copy): the object deletes it when it is replaced and when the object dies.
template <class Base>
class XGeoMemObject : public Base {
 public:
  ~XGeoMemObject() override { DeleteOwnRepres(); }

  // The list becomes a copy of the attributes.
  bool ReadAttributes(std::vector<std::string>& list) const override {
    list = AttributList;
    return true;
  }
  // The attributes become a copy of the list.
  bool WriteAttributes(const std::vector<std::string>& list) override {
    AttributList = list;
    return true;
  }
  void SetRepres(XGeoRepres* repres) override {
    if (repres == this->OwnRepres) return;
    DeleteOwnRepres();
    this->OwnRepres = repres;
  }

  std::vector<std::string> AttributList;  // name, value, name, value...

 protected:
  XGeoMemObject() = default;
  void DeleteOwnRepres() {
    delete this->OwnRepres;
    this->OwnRepres = nullptr;
  }
};

// In-memory objects whose geometry stays loaded while KeepGeom is set: the draw and
// test loops, which unload after every use, never lose it.
template <class Base>
class XGeoMemKept : public XGeoMemObject<Base> {
 public:
  ~XGeoMemKept() override {
    KeepGeom = false;
    XGeoMemKept::Unload();
  }
  bool LoadGeom() override { return true; }
  void Unload() override {
    if (!KeepGeom) Base::Unload();
  }

  bool KeepGeom = true;  // while true, Unload leaves the geometry in memory

 protected:
  XGeoMemKept() { this->State |= XGeoStateMarker; }
};

// Room of the vertex arrays that AddPt grows geometrically: they may hold more
// vertices than PtCount. It applies only to the arrays it was taken for.
struct XGeoMemRoom {
  uint32_t Capacity = 0;
  const double* XY = nullptr;
  const double* Z = nullptr;
};

// Lines and polygons built point by point.
template <class Base>
class XGeoMemBuilt : public XGeoMemKept<Base> {
 public:
  // Appends a vertex, widening the frame and the Z range; false, nothing changed, when
  // memory is short. Building n vertices costs amortised constant time per vertex.
  bool AddPt(double x, double y, double z);
  void Unload() override {
    if (!this->KeepGeom) m_Room = XGeoMemRoom();
    XGeoMemKept<Base>::Unload();
  }

 protected:
  XGeoMemBuilt() = default;
  // Copy of the geometry of source; close appends the first vertex when the first and
  // last differ. False (nothing changed) below minPts vertices or when memory is short.
  bool CopyLine(XGeoVector* source, uint32_t minPts, bool close);

  XGeoMemRoom m_Room;
};

// Defined for the two kinds built point by point.
extern template class XGeoMemBuilt<XGeoLine3D>;
extern template class XGeoMemBuilt<XGeoPoly3D>;

// An object of any geometry kind in memory, its kind given by TypeCode: the copies of
// the Z attribution and the objects read from <xgeovector> elements.
class XGeoMemVector : public XGeoMemObject<XGeoMLine3D> {
 public:
  XGeoMemVector();
  ~XGeoMemVector() override;

  // Reads an <xgeovector> element. On failure (element missing, negative counts, part
  // starts or coordinates short of the counts, memory short) the object is cleared.
  bool XmlRead(XParserXML& parser, uint32_t index = 0, XError* error = nullptr) override;
  int TypeVector() const override { return TypeCode; }
  bool LoadGeom() override { return true; }
  void Unload() override {}
  bool IsLoaded() const override { return true; }

  // Releases the geometry and the own representation; counts and TypeCode become 0.
  // The frame, the attributes and the names stay.
  void Clear();
  // Becomes a loaded 3D copy of source (whose geometry the caller has loaded): frame,
  // vertices, parts, heights (0 for a 2D source) and attributes; the type is the 3D
  // kind of the source's. False, the object cleared, when memory is short.
  bool CopyGeom(XGeoVector* source);

  int32_t TypeCode = 0;   // the geometry kind answered by TypeVector
  std::string ClassName;  // class and layer names read from the element
  std::string LayerName;

 private:
  bool ReadElement(XParserXML& element);
};

class XGeoMemPoint3D : public XGeoMemObject<XGeoPoint3D> {
 public:
  // No height, marker bit set, attributes "Nom" = "" and "Importance" = "10".
  XGeoMemPoint3D();
  ~XGeoMemPoint3D() override;

  bool SetPosition(double x, double y, double z);
  // The first vertex of source (whose geometry the caller has loaded), its height when
  // source is 3D, its attributes, and a copy of its own representation.
  bool CopyGeom(XGeoVector* source);
  // The attribute "rotation" (any case) read as a decimal integer, low 16 bits; 0 when
  // it is missing or does not begin with an integer.
  uint16_t Rotation() const override;
};

class XGeoMemLine3D : public XGeoMemBuilt<XGeoLine3D> {
 public:
  XGeoMemLine3D();
  ~XGeoMemLine3D() override;

  // Releases the geometry; KeepGeom is set again afterwards.
  void ClearGeom();
  // Drops the last vertex (frame and Z range unchanged); empties a line of one vertex.
  void RemoveLastPt();
  // Copy of a source of two vertices or more (loaded by the caller), with its
  // attributes and a copy of its own representation.
  bool CopyGeom(XGeoVector* source);
};

class XGeoMemPoly3D : public XGeoMemBuilt<XGeoPoly3D> {
 public:
  XGeoMemPoly3D();
  ~XGeoMemPoly3D() override;

  // Copy of a source of three vertices or more, closed by its first vertex when open.
  bool CopyGeom(XGeoVector* source);
};

class XGeoMemMPoly2D : public XGeoMemKept<XGeoMPoly2D> {
 public:
  XGeoMemMPoly2D();
  ~XGeoMemMPoly2D() override;

  // Allocates the arrays for nbPart parts and nbPt vertices and sets the frame to zero;
  // false, nothing changed, when the object has vertices, a count is negative or
  // memory is short.
  virtual bool Alloc(int32_t nbPart, int32_t nbPt);
  // Stores vertex index and widens the frame; false when index is not below PtCount.
  bool SetPt(double x, double y, uint32_t index);
  // Stores the first vertex of part index; false when index is not below PartCount.
  bool SetPart(int32_t first, uint32_t index);

 private:
  bool m_bFrameSet = false;  // a vertex has been stored since Alloc
};

class XGeoMemMPoly3D : public XGeoMemKept<XGeoMPoly3D> {
 public:
  XGeoMemMPoly3D();
  ~XGeoMemMPoly3D() override;
};
