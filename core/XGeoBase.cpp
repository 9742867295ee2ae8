/*
 * Holds the loaded data as two views of the same vector objects: sources own them, while classes
 * grouped in layers list them for drawing and searching. Most questions are a walk over layers,
 * classes and objects through FindObject, with one test for what to pass over and one for what to
 * take. SortedClasses is a separate list, filled by SortClass, and the look-ups that depend on
 * drawing order read it instead. Since objects are named from several places, a removal first
 * clears masks, Selection and lists, and only then deletes.
 */
#include "XGeoBase.h"

#include <algorithm>
#include <unordered_set>

#include "XBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XGeoVector.h"
#include "XStringTool.h"

namespace {

// Reads the object's own bit only; a caller that cares about the class or layer above it must test
// those too.
bool Drawn(const XGeoObject* obj) { return (obj->State & XGeoStateVisible) != 0; }
bool CanSelect(const XGeoObject* obj) { return (obj->State & XGeoStateSelectable) != 0; }

// Walks every object of every class of every layer, in order, and returns the first
// for which found answers true (null when none does). A layer, class or object for
// which skip answers true is passed over with everything it holds.
template <class Skip, class Found>
XGeoVector* FindObject(const std::vector<XGeoLayer*>& layers, Skip skip, Found found) {
  // The skip test receives layers, classes and objects alike, so it must accept any XGeoObject.
  // Neither callback may add or remove entries, because the loops run over the live lists.
  for (XGeoLayer* layer : layers) {
    if (skip(layer)) continue;
    for (XGeoClass* cls : layer->Classes) {
      if (skip(cls)) continue;
      for (XGeoVector* obj : cls->Objects)
        if (!skip(obj) && found(obj)) return obj;
    }
  }
  return nullptr;
}

// Calls f on every object; with visibleOnly, hidden layers, classes and objects are
// skipped.
template <class F>
void ForEachObject(const std::vector<XGeoLayer*>& layers, bool visibleOnly, F f) {
  // The found test answers false each time, so the walk never stops early.
  FindObject(
      layers, [visibleOnly](const XGeoObject* o) { return visibleOnly && !Drawn(o); },
      [&f](XGeoVector* obj) {
        f(obj);
        return false;
      });
}

// Takes the class's objects out of the map and of its sub-maps at every level.
void RemoveClassObjectsEverywhere(XGeoMap* map, XGeoClass* cls) {
  // Sub-maps are handled first, and this map's own list is changed only after the loop over it has
  // ended.
  for (XGeoObject* child : map->Objects)
    if (child->ObjectType() == XGeoObjectMap)
      RemoveClassObjectsEverywhere(static_cast<XGeoMap*>(child), cls);
  map->RemoveClassObjects(cls);
}

}  // namespace

XGeoBase::XGeoBase() : MinZ(XGEO_NO_DATA), MaxZ(XGEO_NO_DATA) {}

// Within a destructor the virtual call runs this class's Clear, never an override in a derived
// class.
XGeoBase::~XGeoBase() { Clear(); }

void XGeoBase::Clear() {
  // Sources first: their destructors delete the objects without unlinking them; the
  // classes deleted next free their lists without reading them.
  for (XGeoMap* map : Maps) delete map;
  Maps.clear();
  for (XGeoLayer* layer : Layers) delete layer;
  Layers.clear();
  // These two lists only borrow pointers, which the deletes above have left dangling.
  SortedClasses.clear();
  Selection.clear();
  Bounds = XFrame();
  UpdateCount = 0;
  MaxZ = XGEO_NO_DATA;
  MinZ = XGEO_NO_DATA;
}

XGeoLayer* XGeoBase::AddLayer(const std::string& layerName) {
  for (XGeoLayer* layer : Layers)
    if (layer->LayerName == layerName) return layer;
  XGeoLayer* layer = new XGeoLayer;
  layer->SetName(layerName);
  Layers.push_back(layer);
  return layer;
}

XGeoClass* XGeoBase::AddClass(const std::string& layerName, const std::string& className) {
  return AddLayer(layerName)->AddClass(className);
}

void XGeoBase::TakeZRange(const XGeoMap* map) {
  const double zmin = map->ZMin();
  // The no-data value lies below every real Z, so std::min would keep it forever; the first real
  // minimum must replace it. The maximum needs no such case. From no data, a source of 120..450
  // gives 120 and 450, and a second of 80..300 gives 80 and 450.
  if (zmin > XGEO_NO_DATA) MinZ = (MinZ <= XGEO_NO_DATA) ? zmin : std::min(MinZ, zmin);
  const double zmax = map->ZMax();
  if (zmax > XGEO_NO_DATA) MaxZ = std::max(MaxZ, zmax);
}

bool XGeoBase::AddMap(XGeoMap* map) {
  // The same source is recognised by its pointer, not its name; listing it twice would make Clear
  // delete it twice.
  if (std::find(Maps.begin(), Maps.end(), map) != Maps.end()) return true;
  Bounds.Union(map->Frame());
  Maps.push_back(map);
  TakeZRange(map);
  return true;
}

void XGeoBase::ForgetObjects(const std::vector<XGeoVector*>& gone) {
  // The masks and the selection are few: look each deleted object up among them.
  std::unordered_set<const XGeoVector*> named(Selection.begin(), Selection.end());
  // Collecting the few named objects first means the long list of deleted ones is gone through
  // once, with one hash look-up each. Only pointers are compared here; no object is read.
  for (const XGeoLayer* layer : Layers)
    for (const XGeoClass* cls : layer->Classes)
      if (cls->ClipMask != nullptr) named.insert(cls->ClipMask);
  // With no mask and no selection there is nothing to clear, whatever is being deleted.
  if (named.empty()) return;
  std::unordered_set<const XGeoVector*> hit;
  for (const XGeoVector* obj : gone)
    if (named.count(obj) != 0) hit.insert(obj);
  if (hit.empty()) return;
  for (XGeoLayer* layer : Layers)
    for (XGeoClass* cls : layer->Classes)
      if (hit.count(cls->ClipMask) != 0) cls->ClipMask = nullptr;
  Selection.erase(std::remove_if(Selection.begin(), Selection.end(),
                                 [&hit](const XGeoVector* obj) { return hit.count(obj) != 0; }),
                  Selection.end());
}

bool XGeoBase::RemoveMap(XGeoMap* map) {
  auto it = std::find(Maps.begin(), Maps.end(), map);
  if (it == Maps.end()) return false;
  std::vector<XGeoVector*> gone;
  // The objects must be collected while the source still lists them, and forgotten before
  // DeleteAll makes their pointers invalid.
  map->CollectVectors(gone);
  ForgetObjects(gone);
  map->DeleteAll();
  delete map;
  Maps.erase(it);
  return true;
}

void XGeoBase::RemoveClass(const std::string& layerName, const std::string& className) {
  XGeoClass* cls = FindClass(layerName, className);
  if (cls == nullptr) return;

  // The sources own their objects, so they must let go of these before the deletes below;
  // otherwise a source's destructor would delete them a second time.
  for (XGeoMap* map : Maps) RemoveClassObjectsEverywhere(map, cls);

  // An object listed twice is deleted once.
  std::vector<XGeoVector*> gone;
  gone.reserve(cls->Objects.size());
  std::unordered_set<const XGeoVector*> seen;
  seen.reserve(cls->Objects.size());
  for (XGeoVector* obj : cls->Objects)
    if (seen.insert(obj).second) gone.push_back(obj);
  ForgetObjects(gone);
  for (XGeoVector* obj : gone) delete obj;
  // The list now holds only dangling pointers, so it is emptied before the class itself goes.
  cls->ClearVector();

  // The drawing order drops the class while its pointer is still valid, before the layer removes
  // it.
  SortedClasses.erase(std::remove(SortedClasses.begin(), SortedClasses.end(), cls),
                      SortedClasses.end());
  for (auto layer = Layers.begin(); layer != Layers.end(); ++layer) {
    if (!(*layer)->RemoveClass(cls)) continue;
    if ((*layer)->Classes.empty()) {
      delete *layer;
      // Erasing invalidates the loop's iterator; the break below leaves before it is used again.
      Layers.erase(layer);
    }
    break;
  }

  // Closes the gaps in place and keeps the order: if the second of three sources is empty, it is
  // deleted, the third moves to index 1 and the list is cut to 2.
  size_t kept = 0;
  for (XGeoMap* map : Maps) {
    if (map->Objects.empty())
      delete map;
    else
      Maps[kept++] = map;
  }
  Maps.resize(kept);
  // Each source refreshes its own frame first, because UpdateFrame then joins those frames.
  for (XGeoMap* map : Maps) map->UpdateFrame();
  UpdateFrame(nullptr);
}

XGeoLayer* XGeoBase::FindLayer(const std::string& name) const {
  for (XGeoLayer* layer : Layers)
    if (layer->LayerName == name) return layer;
  return nullptr;
}

XGeoMap* XGeoBase::FindMap(const std::string& name) const {
  for (XGeoMap* map : Maps)
    if (map->Name() == name) return map;
  return nullptr;
}

XGeoClass* XGeoBase::FindClass(const std::string& layerName, const std::string& className) const {
  for (XGeoLayer* layer : Layers) {
    if (layer->LayerName != layerName) continue;
    for (XGeoClass* cls : layer->Classes)
      if (cls->ClassName == className) return cls;
  }
  return nullptr;
}

uint32_t XGeoBase::SortClass() {
  if (Layers.empty()) return 0;
  SortedClasses.clear();
  for (XGeoLayer* layer : Layers)
    SortedClasses.insert(SortedClasses.end(), layer->Classes.begin(), layer->Classes.end());
  // A stable sort keeps classes of equal depth in layer order: depths 5, 1, 5 give the second,
  // first, third class. The list is rebuilt from the layers, so an order set through MoveClass
  // lasts only until the next call.
  std::stable_sort(SortedClasses.begin(), SortedClasses.end(), [](XGeoClass* a, XGeoClass* b) {
    return a->ClassRepres.zorder < b->ClassRepres.zorder;
  });
  return NbClass();
}

XGeoClass* XGeoBase::Class(uint32_t i) const {
  return i < SortedClasses.size() ? SortedClasses[i] : nullptr;
}

bool XGeoBase::MoveClass(uint32_t from, uint32_t to) {
  const size_t n = SortedClasses.size();
  if (from >= n || to >= n) return false;
  if (from == to) return true;
  XGeoClass* cls = SortedClasses[from];
  // Erasing shifts the later classes down by one. In A B C D, moving 0 to 2 gives B A C D, and
  // moving 3 to 1 gives A D B C.
  SortedClasses.erase(SortedClasses.begin() + from);
  // Before the class that stood at to, which moved down by one when it followed from.
  const size_t at = (to < from) ? to : to - 1;
  SortedClasses.insert(SortedClasses.begin() + static_cast<std::ptrdiff_t>(at), cls);
  return true;
}

bool XGeoBase::UpdateFrame(const XFrame* frame) {
  // Starting afresh keeps the margin added below from piling up over repeated calls without an
  // argument.
  Bounds = frame != nullptr ? *frame : XFrame();
  for (const XGeoMap* map : Maps) {
    Bounds.Union(map->Frame());
    TakeZRange(map);
  }
  Bounds.Scale(0.05);
  // The size tested already includes the margin: a width of 950 has become 1045 and passes.
  // Smaller frames stay unrounded, as steps of 10 would be coarse for them.
  if (Bounds.Width() > 1000.0 && Bounds.Height() > 1000.0) Bounds.RoundOut(10.0);
  return true;
}

void XGeoBase::ShowAll() {
  // Only the objects change; hidden layers and classes keep their own state.
  ForEachObject(Layers, false, [](XGeoVector* obj) { obj->SetVisible(true); });
}

void XGeoBase::HideOut(const XFrame& frame) {
  // Objects are only ever hidden here, so successive calls narrow what is shown until ShowAll. The
  // test uses bounding frames, not the geometry.
  ForEachObject(Layers, true, [&frame](XGeoVector* obj) {
    if (!obj->Frame().Intersect(frame)) obj->SetVisible(false);
  });
}

template <class Keep>
void XGeoBase::HideAgainst(XGeoVector* selection, Keep keep) {
  if (selection == nullptr || !selection->IsClosed()) return;
  // The outline is loaded once, before the walk, since the tests on the other objects all read its
  // points.
  XGeoLoad loadSelection(selection);
  if (!loadSelection.Ok()) return;
  const XFrame outline = selection->Frame();
  ForEachObject(Layers, true, [&](XGeoVector* obj) {
    if (obj == selection) return;
    // Disjoint frames settle the matter without loading the object.
    if (!obj->Frame().Intersect(outline)) {
      obj->SetVisible(false);
      return;
    }
    // An object without points gives the test nothing to judge and keeps its state.
    if (obj->NbPt() == 0) return;
    // The test reads whatever the object holds: a failed load is not a reason to stop.
    XGeoLoad load(obj);
    if (!keep(obj)) obj->SetVisible(false);
  });
}

void XGeoBase::HideSelectOut(XGeoVector* selection) {
  HideAgainst(selection, [selection](XGeoVector* obj) {
    const uint32_t n = obj->NbPt();
    for (uint32_t i = 0; i < n; ++i)
      if (selection->IsIn(obj->Pt(i))) return true;
    // Catches a line that crosses the outline with all its points outside. Writing i + 1 < n
    // rather than i < n - 1 avoids the unsigned wrap at n = 0.
    for (uint32_t i = 0; i + 1 < n; ++i)
      if (selection->IntersectSegment(obj->Pt(i), obj->Pt(i + 1))) return true;
    return false;
  });
}

void XGeoBase::HideSelectOutStrict(XGeoVector* selection) {
  HideAgainst(selection, [selection](XGeoVector* obj) {
    const uint32_t n = obj->NbPt();
    for (uint32_t i = 0; i < n; ++i)
      if (!selection->IsIn(obj->Pt(i))) return false;
    // Having every point inside is not enough: where the outline is concave, a segment between two
    // inside points can leave it.
    for (uint32_t i = 0; i + 1 < n; ++i)
      if (selection->IntersectSegment(obj->Pt(i), obj->Pt(i + 1))) return false;
    return true;
  });
}

uint32_t XGeoBase::SelectFrame(const XFrame& frame, bool visibleOnly) {
  Selection.clear();
  // A layer or class that is not selectable shuts out everything it holds.
  auto skip = [visibleOnly](const XGeoObject* o) {
    return !CanSelect(o) || (visibleOnly && !Drawn(o));
  };
  FindObject(Layers, skip, [&](XGeoVector* obj) {
    if (!obj->Frame().Intersect(frame)) return false;
    const int type = obj->TypeVector();
    // For these types meeting the bounding frame is enough; the others must also pass their own
    // geometric test.
    const bool whole = type == XGeoVectorRaster || type == XGeoVectorDtm || type == 15;
    if (whole || obj->IntersectFrame(frame)) Selection.push_back(obj);
    return false;
  });
  return static_cast<uint32_t>(Selection.size());
}

bool XGeoBase::IntersectFrame(const XFrame& frame, bool visibleOnly) {
  auto skip = [visibleOnly](const XGeoObject* o) { return visibleOnly && !Drawn(o); };
  // Bounding frames are compared first, as the cheaper test, and the walk ends at the first object
  // that passes both.
  return FindObject(Layers, skip, [&frame](XGeoVector* obj) {
           return obj->Frame().Intersect(frame) && obj->IntersectFrame(frame);
         }) != nullptr;
}

int XGeoBase::CountObjectsInFrame(const XFrame& frame, bool visibleOnly) const {
  int n = 0;
  ForEachObject(Layers, visibleOnly, [&](XGeoVector* obj) {
    // Counts by bounding frame alone, so an object whose geometry misses the frame can be
    // included.
    if (obj->Frame().Intersect(frame)) ++n;
  });
  return n;
}

size_t XGeoBase::FindObjectsInFrame(std::vector<XGeoVector*>& out, const XFrame& frame) const {
  out.clear();
  ForEachObject(Layers, false, [&](XGeoVector* obj) {
    if (obj->Frame().Intersect(frame)) out.push_back(obj);
  });
  return out.size();
}

size_t XGeoBase::FindNear(std::vector<XGeoVector*>& out, const XPt2D& p, double d) const {
  out.clear();
  ForEachObject(Layers, false, [&](XGeoVector* obj) {
    if (obj->IsNear(p, d)) out.push_back(obj);
  });
  return out.size();
}

XGeoVector* XGeoBase::ClosestObject(const XPt2D& p) const {
  XGeoVector* best = nullptr;
  double bestDist = 1e38;
  ForEachObject(Layers, false, [&](XGeoVector* obj) {
    const XFrame f = obj->Frame();
    const double dx = p.X - (f.Xmin + f.Xmax) * 0.5;
    const double dy = p.Y - (f.Ymin + f.Ymax) * 0.5;
    // Squared distances rank the same as real ones, so no root is needed. For a frame of 0..10 by
    // 0..20, the centre is (5, 10) and the point (8, 14) gives 9 + 16 = 25.
    const double dist = dx * dx + dy * dy;
    if (dist < bestDist) {
      bestDist = dist;
      best = obj;
    }
  });
  return best;
}

XGeoVector* XGeoBase::FindRaster(const XFrame& frame) const {
  XGeoVector* found = nullptr;
  for (XGeoClass* cls : SortedClasses) {
    if (!Drawn(cls) || cls->OwnerLayer == nullptr || !Drawn(cls->OwnerLayer)) continue;
    for (XGeoVector* obj : cls->Objects) {
      if (!Drawn(obj)) continue;
      const XGeoMap* map = obj->Map();
      if (map != nullptr && !Drawn(map)) continue;
      // The search goes on after a hit: classes run lowest first, so the last match is the
      // topmost.
      if (obj->Frame().Intersect(frame) && obj->TypeVector() == XGeoVectorRaster) found = obj;
    }
  }
  return found;
}

std::string XGeoBase::TopRasterName() const {
  // Goes from the top down and ignores visibility.
  for (auto it = SortedClasses.rbegin(); it != SortedClasses.rend(); ++it)
    if ((*it)->IsRaster()) return (*it)->Name();
  return std::string();
}

XGeoVector* XGeoBase::FindObjectByAttribute(const std::string& className,
                                            const std::string& attName,
                                            const std::string& value) const {
  for (XGeoClass* cls : SortedClasses) {
    if (cls->Objects.empty()) continue;
    // Only the class's name is lowered, so a className holding capitals matches nothing.
    if (XStringTool::AsciiLower(cls->Name()) != className) continue;
    // The first object speaks for its class: when its value is empty, the others are not searched.
    if (cls->Objects.front()->FindAttribute(attName, true).empty()) continue;
    for (XGeoVector* obj : cls->Objects)
      if (obj->FindAttribute(attName, true) == value) return obj;
  }
  return nullptr;
}

double XGeoBase::Resolution() const {
  // Start value and upper limit: pixel sizes 0.5 and 25 give 0.5, while 25 alone gives 10.
  double res = 10.0;
  // Hidden layers and classes count for nothing; the objects' own state is not read.
  auto skip = [](const XGeoObject* o) { return o->ObjectType() != XGeoObjectVector && !Drawn(o); };
  FindObject(Layers, skip, [&res](XGeoVector* obj) {
    res = std::min(res, obj->PixelSize());
    return false;
  });
  return res;
}

double XGeoBase::ZDtm(const XPt2D& p) const {
  const XGeoLayer* layer = FindLayer("DTM");
  if (layer == nullptr) return XGEO_NO_DATA;
  for (const XGeoClass* cls : layer->Classes)
    for (XGeoVector* obj : cls->Objects) {
      if (!Drawn(obj) || obj->TypeVector() != XGeoVectorDtm) continue;
      const double z = obj->ZAt(p);
      // The first grid with a value wins; one without data at the point passes the question to the
      // next.
      if (z > XGEO_NO_DATA) return z;
    }
  return XGEO_NO_DATA;
}

bool XGeoBase::ZDtmGrid(const XPt2D& origin, float* grid, double step, uint32_t width,
                        uint32_t height) const {
  if (FindLayer("DTM") == nullptr) return false;
  for (uint32_t i = 0; i < height; ++i) {
    // Rows run downwards in Y: from origin.Y = 1000 with step 25, row 2 lies at 950. Cells without
    // a Z hold the no-data value rounded to float, so compare them with that value cast the same
    // way.
    const double y = origin.Y - i * step;
    for (uint32_t j = 0; j < width; ++j)
      grid[static_cast<size_t>(i) * width + j] =
          static_cast<float>(ZDtm(XPt2D(origin.X + j * step, y)));
  }
  return true;
}

double XGeoBase::ZLas(const XPt2D& p) const {
  const XGeoLayer* layer = FindLayer("LAS");
  if (layer == nullptr || layer->Classes.empty()) return XGEO_NO_DATA;
  double best = 9e99;
  double z = XGEO_NO_DATA;
  for (const XGeoClass* cls : layer->Classes) {
    if (!Drawn(cls)) continue;
    for (XGeoVector* obj : cls->Objects) {
      double zObj = 0.0, dist = 0.0;
      if (!obj->FindNearest(p, zObj, dist)) continue;
      // The nearest answer over all clouds wins, and the first of equals stays: distances 4 and
      // 1.5 with Z 101 and 99 give 99.
      if (dist < best) {
        best = dist;
        z = zObj;
      }
    }
  }
  return z;
}
