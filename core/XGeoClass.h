// A class groups, styles and draws vector objects: it carries its name, the
// representation of its objects that have none of their own and the schema of their
// attributes, and belongs to one layer.
#pragma once

#include <string>

#include "XGeoObject.h"
#include "XGeoRepres.h"
#include "XGeoSchema.h"

class XGeoLayer;

class XGeoClass : public XGeoObject {
 public:
  // Zero frame, initial state, the default representation and an empty schema.
  XGeoClass();
  ~XGeoClass() override;

  int ObjectType() const override { return XGeoObjectClass; }
  void SetName(const std::string& name) override { ClassName = name; }
  std::string Name() const override { return ClassName; }
  // The embedded representation, never null.
  XGeoRepres* Repres() override { return &ClassRepres; }

  std::string ClassName;
  XGeoLayer* OwnerLayer = nullptr;  // the layer that owns the class, not owned
  XGeoRepres ClassRepres;           // style of the objects without their own
  XGeoSchema Schema;                // attribute definitions of the objects
};
