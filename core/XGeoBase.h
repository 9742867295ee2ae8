// The data base: the whole loaded data set that a map window shows. It owns the
// sources (which own the vector objects) and the layers (which own the classes), keeps
// every class in drawing order, the frame of all sources and their Z range, answers
// look-ups by name, spatial and elevation questions, and hides or shows objects.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "XFrame.h"
#include "XGeoObject.h"
#include "XPt2D.h"

class XGeoClass;
class XGeoLayer;
class XGeoMap;
class XGeoVector;

class XGeoBase : public XGeoObject {
 public:
  // Zero frame, empty lists, no Z range, never shown.
  XGeoBase();
  // Runs Clear.
  ~XGeoBase() override;
  // A base owns its sources and layers: it is never copied.
  XGeoBase(const XGeoBase&) = delete;
  XGeoBase& operator=(const XGeoBase&) = delete;

  // Deletes every source, then every layer with its classes; empties every list;
  // zero frame, UpdateCount 0, no Z range. The state bits are kept.
  virtual void Clear();

  // Finds the layer of that name, or creates it at the end of Layers.
  XGeoLayer* AddLayer(const std::string& layerName);
  // Finds or creates the layer, then finds or creates the class in it. A new class
  // takes part in the drawing order only after the next SortClass.
  XGeoClass* AddClass(const std::string& layerName, const std::string& className);
  // Appends the source unless it is already there, widening the frame and Z range.
  bool AddMap(XGeoMap* map);
  // Empties and deletes the source: its objects leave their classes, every class mask
  // naming one of them is cleared, and they leave Selection. False when unknown.
  bool RemoveMap(XGeoMap* map);
  // Deletes the class with its objects (held at any depth of the sources), the layer
  // and the sources it leaves empty, and clears masks and Selection of those objects.
  void RemoveClass(const std::string& layerName, const std::string& className);

  XGeoLayer* FindLayer(const std::string& name) const;
  XGeoMap* FindMap(const std::string& name) const;
  XGeoClass* FindClass(const std::string& layerName, const std::string& className) const;

  // Rebuilds the drawing order: every class of every layer, sorted stably by the
  // unsigned depth order of its representation. The number of classes; 0, with the
  // list kept, when there is no layer.
  uint32_t SortClass();
  // The class at that place of the drawing order; null out of range.
  XGeoClass* Class(uint32_t i) const;
  uint32_t NbClass() const { return static_cast<uint32_t>(SortedClasses.size()); }
  // Moves the class at from to just before the one that stood at to; false when an
  // index is out of range.
  bool MoveClass(uint32_t from, uint32_t to);
  // The frame becomes the given frame (or zero), widened by every source and then by
  // 5 % on each side, snapped outwards to tens when wider and higher than 1000. The Z
  // range takes in the sources' ranges and never narrows.
  bool UpdateFrame(const XFrame* frame = nullptr);

  void ShowAll();
  // Hides the visible objects (of visible classes and layers) outside the frame.
  void HideOut(const XFrame& frame);
  // Hides what neither lies in nor crosses the closed object.
  void HideSelectOut(XGeoVector* selection);
  // Hides what does not lie wholly inside the closed object.
  void HideSelectOutStrict(XGeoVector* selection);

  // Rebuilds Selection from the selectable objects meeting the frame; their number.
  uint32_t SelectFrame(const XFrame& frame, bool visibleOnly);
  bool IntersectFrame(const XFrame& frame, bool visibleOnly);
  int CountObjectsInFrame(const XFrame& frame, bool visibleOnly) const;
  size_t FindObjectsInFrame(std::vector<XGeoVector*>& out, const XFrame& frame) const;
  size_t FindNear(std::vector<XGeoVector*>& out, const XPt2D& p, double d) const;
  // The object whose frame centre is nearest (the first in walking order of equal
  // distances); null when there is none.
  XGeoVector* ClosestObject(const XPt2D& p) const;
  // The topmost visible image meeting the frame; null when none.
  XGeoVector* FindRaster(const XFrame& frame) const;
  // Name of the last image class in drawing order; "" when none.
  std::string TopRasterName() const;
  // The first object of a class of that (lower-case) name whose attribute has the value.
  XGeoVector* FindObjectByAttribute(const std::string& className, const std::string& attName,
                                    const std::string& value) const;
  // Finest pixel size of the objects of visible classes of visible layers, at most 10.
  double Resolution() const;
  // Z of the terrain grids of the layer "DTM" at the point; -1e38 when none answers.
  double ZDtm(const XPt2D& p) const;
  // Fills width x height values of ZDtm, row i at y = origin.Y - i * step, column j
  // at x = origin.X + j * step; false without a "DTM" layer.
  bool ZDtmGrid(const XPt2D& origin, float* grid, double step, uint32_t width,
                uint32_t height) const;
  // Z of the nearest point of the clouds of the layer "LAS"; -1e38 when none.
  double ZLas(const XPt2D& p) const;

  std::vector<XGeoMap*> Maps;             // the sources in order of addition; owned
  std::vector<XGeoLayer*> Layers;         // the layers in creation order; owned
  std::vector<XGeoVector*> Selection;     // objects chosen by SelectFrame; not owned
  std::vector<XGeoClass*> SortedClasses;  // drawing order, lowest first; not owned
  double MinZ;                            // smallest Z of the sources; -1e38 when none
  double MaxZ;                            // largest Z of the sources; -1e38 when none
  // Changes made by the window showing it; the render threads read it while the GUI
  // thread counts.
  std::atomic<uint32_t> UpdateCount{0};

 private:
  // Widens the Z range by the source's range.
  void TakeZRange(const XGeoMap* map);
  // Before objects are deleted: clears every class mask naming one of them, in every
  // class of every layer, and drops them from Selection.
  void ForgetObjects(const std::vector<XGeoVector*>& gone);
  // Hides the objects failing the test against the selected closed object.
  template <class Keep>
  void HideAgainst(XGeoVector* selection, Keep keep);
};
