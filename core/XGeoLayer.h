// A layer (theme) is a named group of classes: the folder of an imported file, or a
// fixed theme name for images, terrain grids, point clouds, labels and the like. It
// owns its classes.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "XGeoObject.h"

class XGeoClass;

class XGeoLayer : public XGeoObject {
 public:
  // Zero frame, initial state, the default name and description, no class.
  XGeoLayer();
  // Deletes the classes in order.
  ~XGeoLayer() override;
  // A layer owns its classes: it is never copied.
  XGeoLayer(const XGeoLayer&) = delete;
  XGeoLayer& operator=(const XGeoLayer&) = delete;

  int ObjectType() const override { return XGeoObjectLayer; }
  // The union of the classes' frames; the stored frame itself stays zero.
  XFrame Frame() const override;
  void SetName(const std::string& name) override { LayerName = name; }
  std::string Name() const override { return LayerName; }

  // Reads the <xgeolayer> element that the parser's start node names: the names, and
  // its classes appended after those already present. False, with code 7 to the sink,
  // when it is missing (the layer is then unchanged).
  bool XmlRead(XParserXML& parser, uint32_t index = 0, XError* error = nullptr) override;
  // Writes the <xgeolayer> element with every class.
  bool XmlWrite(std::ostream& out) const override;

  // The first class of exactly that name (case-sensitive), else a new class of that
  // name appended to the layer.
  XGeoClass* AddClass(const std::string& name);
  // Deletes the class and erases it from the list, order kept; false when absent.
  bool RemoveClass(XGeoClass* cls);
  // Number of objects listed by the classes.
  uint32_t NbObject() const;

  std::string LayerName = "Sans nom";
  std::string Description = "Pas de description";
  std::vector<XGeoClass*> Classes;  // owned, in insertion order

 private:
  // A new class of this layer with the defaults, not yet in the list.
  XGeoClass* NewClass();
};
