/*
 * Builds the label's attribute list as alternating names and values, replacing whatever the
 * caller's list held before.
 */
#include "XGeoLabel.h"

XGeoLabel::XGeoLabel() = default;
XGeoLabel::~XGeoLabel() = default;

bool XGeoLabel::ReadAttributes(std::vector<std::string>& list) const {
  list.clear();
  list.push_back("Nom");
  list.push_back(LabelText);
  list.push_back("Importance");
  list.push_back(std::to_string(static_cast<int>(LabelImportance)));
  return true;
}
