// The shape every object of a database source (GeoPackage, PostGIS) shares: a geometry
// class of the data model (Base) joined to its source's link (Link: the source and the
// row's identifier), so that its geometry and its attributes are fetched from the
// database by identifier when it is drawn or inspected.
//
// Link derives from XDbLink and provides Source (the source, with Lock, LoadGeom,
// LoadGeom2D and ReadAttributes taking the identifier), Id() and SetId() (the row's
// identifier). The member functions are instantiated by each source's file for its
// twelve classes.
#pragma once

#include <cstdint>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "XFrame.h"
#include "XGeoPoint.h"
#include "XWKBGeom.h"

class XGeoClass;
class XGeoMap;

// The two operations a database object adds to its geometry base.
class XDbLink {
 public:
  // The class of the object (none for the link itself).
  virtual XGeoClass* Class() const { return nullptr; }
  // Takes over decoded arrays (XWKBGeom): the object frees them from then on. The link
  // itself, and the point classes, keep nothing and free them at once.
  virtual void SetGeom(uint32_t nbPt, double* xy, double* z, uint32_t nbPart, int32_t* parts);

 protected:
  XDbLink() = default;
  ~XDbLink() = default;
};

// A new object of class T for a row, unloaded: its source, its identifier, its frame,
// its point count (kinds with vertices) and, for the 3D kinds, its Z range (a 3D point
// its Z). Null when memory runs out.
template <class T, class Source, class Id>
XGeoVector* XDbNewObject(Source* source, const Id& id, const XFrame& frame, uint32_t points,
                         double zmin, double zmax) {
  T* object = new (std::nothrow) T;
  if (!object) return nullptr;
  object->Source = source;
  object->SetId(id);
  object->Bounds = frame;
  if constexpr (std::is_base_of<XGeoPoint3D, T>::value) {
    object->PointZ = zmin;
  } else if constexpr (std::is_base_of<XGeoXYArray, T>::value) {
    object->PtCount = points;
    if constexpr (std::is_base_of<XGeoZArrays, T>::value) {
      object->ZRangeArray = new (std::nothrow) double[2];
      if (object->ZRangeArray) {
        object->ZRangeArray[0] = zmin;
        object->ZRangeArray[1] = zmax;
      }
    }
  }
  return object;
}

// Every object: its source, its attributes by identifier, its class. Points are their
// frame and need nothing more.
template <class Base, class Link>
class XDbObject : public Base, public Link {
 public:
  XGeoMap* Map() const override;
  bool ReadAttributes(std::vector<std::string>& list) const override;
  XGeoClass* Class() const override { return this->OwnerClass; }
};

// The objects with vertices. LoadGeom reads the whole geometry; LoadGeom2D of a 3D
// object asks the source for X and Y (a 2D object reads its geometry whole); an object
// loaded already reads nothing. SetGeom keeps what the geometry base holds and frees the
// other arrays at once. Unload runs under the source's lock, so that an object is never
// freed while another thread loads it.
template <class Base, class Link>
class XDbGeom : public XDbObject<Base, Link> {
 public:
  bool LoadGeom() override;
  bool LoadGeom2D() override;
  void Unload() override;
  void SetGeom(uint32_t nbPt, double* xy, double* z, uint32_t nbPart, int32_t* parts) override {
    XTakeWkbArrays<Base>(*this, nbPt, xy, z, nbPart, parts);
  }
};

template <class Base, class Link>
XGeoMap* XDbObject<Base, Link>::Map() const {
  return this->Source;
}

template <class Base, class Link>
bool XDbObject<Base, Link>::ReadAttributes(std::vector<std::string>& list) const {
  return this->Source && this->Source->ReadAttributes(this->Id(), list, this->OwnerClass);
}

template <class Base, class Link>
bool XDbGeom<Base, Link>::LoadGeom() {
  auto* source = this->Source;
  if (!source) return false;
  std::lock_guard<std::recursive_mutex> lock(source->Lock());
  if (this->IsLoaded() && (!this->Is3D() || this->Zs())) return true;
  return source->LoadGeom(this->Id(), this);
}

template <class Base, class Link>
bool XDbGeom<Base, Link>::LoadGeom2D() {
  if (!this->Is3D()) return LoadGeom();
  auto* source = this->Source;
  if (!source) return false;
  std::lock_guard<std::recursive_mutex> lock(source->Lock());
  if (this->IsLoaded()) return true;
  return source->LoadGeom2D(this->Id(), this);
}

template <class Base, class Link>
void XDbGeom<Base, Link>::Unload() {
  if (!this->Source) return Base::Unload();
  std::lock_guard<std::recursive_mutex> lock(this->Source->Lock());
  Base::Unload();
}
