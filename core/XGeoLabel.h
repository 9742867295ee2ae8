// A text label placed at a point, created by the label tools, the information panel
// and the navigation panel. Its frame is its position.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "XGeoPoint.h"

class XGeoLabel : public XGeoPoint2D {
 public:
  XGeoLabel();
  ~XGeoLabel() override;

  void SetName(const std::string& name) override { LabelText = name; }
  std::string Name() const override { return LabelText; }
  uint16_t Importance() const override { return LabelImportance; }
  uint16_t Rotation() const override { return LabelRotation; }
  // Exactly "Nom", the text, "Importance" and the importance in decimal.
  bool ReadAttributes(std::vector<std::string>& list) const override;

  std::string LabelText;
  uint16_t LabelImportance = 0;
  // Degrees; the label is drawn turned counter-clockwise on the screen.
  uint16_t LabelRotation = 0;
};
