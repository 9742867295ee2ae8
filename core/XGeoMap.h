// A source: one opened file, database table, service answer or in-memory set of
// objects, named after where it comes from. It owns the objects it created and its
// sub-maps; the classes only list the objects. The format and service sources derive
// from it and add their file or connection state.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "XGeoObject.h"

class XGeoClass;
class XGeoVector;

class XGeoMap : public XGeoObject {
 public:
  // Zero frame, initial state, the given name, no Z range, 8-bit texts.
  explicit XGeoMap(const std::string& name = std::string());
  // Deletes every child in order without taking the objects out of their classes:
  // a source whose objects are listed by classes that outlive it is first emptied
  // with DeleteAll.
  ~XGeoMap() override;
  // A source owns its children: it is never copied.
  XGeoMap(const XGeoMap&) = delete;
  XGeoMap& operator=(const XGeoMap&) = delete;

  int ObjectType() const override { return XGeoObjectMap; }
  // Set or clear the bit on the source, then on every child (sub-maps pass it on).
  void SetVisible(bool on) override;
  void SetSelectable(bool on) override;
  double ZMin() const override { return MinZ; }
  double ZMax() const override { return MaxZ; }
  void SetName(const std::string& name) override { MapName = name; }
  std::string Name() const override { return MapName; }
  // A source is rebuilt from its file, not from XML: reads nothing, true.
  bool XmlRead(XParserXML& parser, uint32_t index = 0, XError* error = nullptr) override;
  // The <xgeomap> element with the elements of every child.
  bool XmlWrite(std::ostream& out) const override;

  // Widens the frame and the Z range by the object and appends it; true.
  bool AddObject(XGeoObject* obj);
  // Erases the first occurrence, order kept, without deleting it; false when absent.
  bool RemoveObject(XGeoObject* obj);
  bool Contains(const XGeoObject* obj) const;
  // Sub-maps: their number, and the i-th of them (null when there are fewer).
  uint32_t NbMap() const;
  XGeoMap* SubMap(uint32_t i) const;
  // The frame becomes the union of the children's frames; the Z range is kept.
  bool UpdateFrame();
  // Takes every object of this source and of its sub-maps out of its class's list,
  // then deletes the children and empties the list. Linear in the number of objects:
  // each class is compacted once, keeping its other objects in order. Objects without
  // a class are deleted too. Frame and Z range are kept.
  bool DeleteAll();
  // Takes out of the list every vector object of the class, keeping all other
  // children in order; the objects are not deleted. Only this map's own list.
  bool RemoveClassObjects(XGeoClass* cls);
  // Every vector object of this map's own list gets the class as its owner and is
  // appended to the class (XGeoClass::AddVector), in list order: the last step of
  // reading a file into one class.
  void JoinClass(XGeoClass* cls);

  // Every vector object of this source and of its sub-maps at every level, appended
  // to out in list order.
  void CollectVectors(std::vector<XGeoVector*>& out) const;
  // Takes the objects out of the lists of their classes (OwnerClass; objects without
  // a class are skipped). Each class is compacted once, keeping the others in order.
  static void UnlinkVectors(const std::vector<XGeoVector*>& leaving);

  std::vector<XGeoObject*> Objects;  // sub-maps and vector objects, owned
  std::string MapName;
  double MinZ;  // smallest Z of the added objects; -1e38 when none
  double MaxZ;  // largest Z of the added objects; -1e38 when none
  // The attribute and name texts of the source's objects are UTF-8 (else 8-bit text).
  bool Utf8 = false;
};
