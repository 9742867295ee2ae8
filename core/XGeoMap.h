// A source: one opened file, database table, service answer or in-memory set of
// objects, named after where it comes from.
#pragma once

#include <string>

#include "XGeoObject.h"

class XGeoMap : public XGeoObject {
 public:
  // Zero frame, initial state, the given name, 8-bit texts.
  explicit XGeoMap(const std::string& name = std::string());
  ~XGeoMap() override;

  int ObjectType() const override { return XGeoObjectMap; }
  void SetName(const std::string& name) override { MapName = name; }
  std::string Name() const override { return MapName; }

  std::string MapName;
  // The attribute and name texts of the source's objects are UTF-8 (else 8-bit text).
  bool Utf8 = false;
};
