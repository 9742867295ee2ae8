// A class groups, styles and draws vector objects: it carries its name and
// description, the representation of its objects that have none of their own, the
// schema of their attributes, the list of its objects (owned by their sources, not by
// the class) and an optional clip mask. It belongs to one layer, which deletes it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "XGeoObject.h"
#include "XGeoRepres.h"
#include "XGeoSchema.h"

class XGeoLayer;
class XGeoVector;

class XGeoClass : public XGeoObject {
 public:
  // Zero frame, initial state, the default representation, an empty schema, no mask
  // and no object.
  XGeoClass();
  // Frees the list; the objects themselves belong to their sources.
  ~XGeoClass() override;

  int ObjectType() const override { return XGeoObjectClass; }
  // Smallest (largest) Z of the objects that have one; -1e38 when none has.
  double ZMin() const override;
  double ZMax() const override;
  void SetName(const std::string& name) override { ClassName = name; }
  std::string Name() const override { return ClassName; }
  // The embedded representation, never null.
  XGeoRepres* Repres() override { return &ClassRepres; }

  // Reads the <xgeoclass> element that the parser's start node names; false, with
  // code 7 to the sink, when it is missing (the class is then unchanged).
  bool XmlRead(XParserXML& parser, uint32_t index = 0, XError* error = nullptr) override;
  // Writes the <xgeoclass> element: names, state, frame, representation and schema.
  bool XmlWrite(std::ostream& out) const override;

  // Appends the object and widens the frame by its frame. The object's OwnerClass is
  // set by whoever builds the object.
  bool AddVector(XGeoVector* obj);
  // Erases the first occurrence of the object, order kept; false when absent. O(n):
  // sources that empty themselves compact the list once instead.
  bool RemoveVector(XGeoVector* obj);
  // Empties the list without deleting any object; the frame is kept.
  bool ClearVector();
  // The frame becomes the union of the objects' frames.
  bool UpdateFrame();

  // Kind of the first object: image (13), terrain grid (14), or anything else but
  // 13, 14 and 15; all false for a class without objects.
  bool IsRaster() const;
  bool IsDtm() const;
  bool IsVector() const;

  // Stable sorts: by decreasing width + height of the frames, by decreasing length.
  bool SortBySize();
  bool SortByLength();
  // Empty the list, then append in order the objects whose first or last vertex is p
  // (FindObjects), or that are near p at distance d (FindNear); the list's size.
  size_t FindObjects(std::vector<XGeoVector*>& list, const XPt2D& p);
  size_t FindNear(std::vector<XGeoVector*>& list, const XPt2D& p, double d);

  std::string ClassName;
  std::string Description;
  XGeoLayer* OwnerLayer = nullptr;   // the layer that owns the class, not owned
  XGeoRepres ClassRepres;            // style of the objects without their own
  XGeoSchema Schema;                 // attribute definitions of the objects
  XGeoVector* ClipMask = nullptr;    // drawing is clipped to this object; not owned
  std::vector<XGeoVector*> Objects;  // the objects in insertion order; not owned
};

// Sort predicate: the larger (Xmax - Xmin) + (Ymax - Ymin) of the frames first.
bool CompareFrameSizeDesc(XGeoVector* a, XGeoVector* b);
