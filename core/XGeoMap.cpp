#include "XGeoMap.h"

#include <algorithm>
#include <ostream>
#include <unordered_map>
#include <unordered_set>

#include "XBase.h"
#include "XGeoClass.h"
#include "XGeoVector.h"
#include "XParserXML.h"

namespace {

// Takes the leaving objects out of one class's list in one pass, keeping the other
// objects in order. Readers add each object to its source and to its class in the
// same loop, so the leaving objects usually stand in the class list in the order of
// the source: a cursor over them answers most entries without a look-up. A set of
// the leaving objects is built only when an entry does not match the cursor (objects
// of other sources in the class, another order, an object listed twice).
void CompactClass(XGeoClass* cls, const std::vector<XGeoVector*>& leaving) {
  std::vector<XGeoVector*>& list = cls->Objects;
  std::unordered_set<const XGeoVector*> set;
  bool haveSet = false;
  size_t cursor = 0;
  size_t kept = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    XGeoVector* obj = list[i];
    if (cursor < leaving.size() && obj == leaving[cursor]) {
      ++cursor;
      continue;
    }
    if (!haveSet) {
      set.reserve(leaving.size());
      set.insert(leaving.begin(), leaving.end());
      haveSet = true;
    }
    if (set.count(obj) != 0) continue;
    list[kept++] = obj;
  }
  list.resize(kept);
}

}  // namespace

XGeoMap::XGeoMap(const std::string& name) : MapName(name), MinZ(XGEO_NO_DATA), MaxZ(XGEO_NO_DATA) {}

XGeoMap::~XGeoMap() {
  for (XGeoObject* child : Objects) delete child;
  Objects.clear();
}

void XGeoMap::SetVisible(bool on) {
  XGeoObject::SetVisible(on);
  for (XGeoObject* child : Objects) child->SetVisible(on);
}

void XGeoMap::SetSelectable(bool on) {
  XGeoObject::SetSelectable(on);
  for (XGeoObject* child : Objects) child->SetSelectable(on);
}

bool XGeoMap::XmlRead(XParserXML&, uint32_t, XError*) { return true; }

bool XGeoMap::XmlWrite(std::ostream& out) const {
  out << "<xgeomap>" << std::endl;
  out << "<name> " << XmlTextEscape(MapName) << " </name>" << std::endl;
  for (const XGeoObject* child : Objects) child->XmlWrite(out);
  out << "</xgeomap>" << std::endl;
  return out.good();
}

bool XGeoMap::AddObject(XGeoObject* obj) {
  Bounds.Union(obj->Frame());
  Objects.push_back(obj);
  const double zmin = obj->ZMin();
  if (zmin > XGEO_NO_DATA) MinZ = (MinZ <= XGEO_NO_DATA) ? zmin : std::min(MinZ, zmin);
  const double zmax = obj->ZMax();
  if (zmax > XGEO_NO_DATA) MaxZ = std::max(MaxZ, zmax);
  return true;
}

bool XGeoMap::RemoveObject(XGeoObject* obj) {
  auto it = std::find(Objects.begin(), Objects.end(), obj);
  if (it == Objects.end()) return false;
  Objects.erase(it);
  return true;
}

bool XGeoMap::Contains(const XGeoObject* obj) const {
  return std::find(Objects.begin(), Objects.end(), obj) != Objects.end();
}

uint32_t XGeoMap::NbMap() const {
  uint32_t n = 0;
  for (const XGeoObject* child : Objects)
    if (child->ObjectType() == XGeoObjectMap) ++n;
  return n;
}

XGeoMap* XGeoMap::SubMap(uint32_t i) const {
  uint32_t n = 0;
  for (XGeoObject* child : Objects) {
    if (child->ObjectType() != XGeoObjectMap) continue;
    if (n == i) return static_cast<XGeoMap*>(child);
    ++n;
  }
  return nullptr;
}

bool XGeoMap::UpdateFrame() {
  Bounds = XFrame();
  for (const XGeoObject* child : Objects) Bounds.Union(child->Frame());
  return true;
}

void XGeoMap::CollectVectors(std::vector<XGeoVector*>& out) const {
  for (XGeoObject* child : Objects) {
    if (child->ObjectType() == XGeoObjectMap)
      static_cast<const XGeoMap*>(child)->CollectVectors(out);
    else if (child->ObjectType() == XGeoObjectVector)
      out.push_back(static_cast<XGeoVector*>(child));
  }
}

void XGeoMap::UnlinkVectors(const std::vector<XGeoVector*>& leaving) {
  // The leaving objects of each class, in source order.
  std::vector<XGeoClass*> classes;
  std::vector<std::vector<XGeoVector*>> groups;
  std::unordered_map<XGeoClass*, size_t> slot;
  XGeoClass* last = nullptr;
  size_t lastSlot = 0;
  for (XGeoVector* obj : leaving) {
    XGeoClass* cls = obj->OwnerClass;
    if (cls == nullptr) continue;
    if (cls != last) {
      auto found = slot.emplace(cls, classes.size());
      if (found.second) {
        classes.push_back(cls);
        groups.emplace_back();
      }
      last = cls;
      lastSlot = found.first->second;
    }
    groups[lastSlot].push_back(obj);
  }
  for (size_t k = 0; k < classes.size(); ++k) CompactClass(classes[k], groups[k]);
}

bool XGeoMap::DeleteAll() {
  std::vector<XGeoVector*> leaving;
  CollectVectors(leaving);
  UnlinkVectors(leaving);
  // Every object is out of its class now: the children go with their own lists.
  for (XGeoObject* child : Objects) delete child;
  Objects.clear();
  return true;
}

void XGeoMap::JoinClass(XGeoClass* cls) {
  if (!cls) return;
  cls->Objects.reserve(cls->Objects.size() + Objects.size());
  for (XGeoObject* child : Objects) {
    if (child->ObjectType() != XGeoObjectVector) continue;
    XGeoVector* v = static_cast<XGeoVector*>(child);
    v->OwnerClass = cls;
    cls->AddVector(v);
  }
}

bool XGeoMap::RemoveClassObjects(XGeoClass* cls) {
  auto leaves = [cls](XGeoObject* child) {
    return child->ObjectType() == XGeoObjectVector &&
           static_cast<XGeoVector*>(child)->OwnerClass == cls;
  };
  Objects.erase(std::remove_if(Objects.begin(), Objects.end(), leaves), Objects.end());
  return true;
}
