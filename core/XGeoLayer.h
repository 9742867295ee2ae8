// A layer (theme) is a named group of classes.
#pragma once

#include <string>

#include "XGeoObject.h"

class XGeoLayer : public XGeoObject {
 public:
  // Zero frame, initial state, the default name.
  XGeoLayer();
  ~XGeoLayer() override;

  int ObjectType() const override { return XGeoObjectLayer; }
  void SetName(const std::string& name) override { LayerName = name; }
  std::string Name() const override { return LayerName; }

  std::string LayerName = "Sans nom";
};
