#include "XGeoSchema.h"

XGeoAttribut::~XGeoAttribut() = default;

XGeoSchema::~XGeoSchema() = default;

std::string XGeoSchema::AttributName(uint32_t i) const {
  if (i >= Attributes.size()) return " ";
  return Attributes[i].name;
}
