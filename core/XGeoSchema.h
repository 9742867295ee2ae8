// Attribute definitions of a class: a named, ordered list of attributes with their
// names, short column names, descriptions, value types, lengths and decimals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class XGeoAttribut {
 public:
  XGeoAttribut() = default;
  XGeoAttribut(const XGeoAttribut& other) = default;
  XGeoAttribut& operator=(const XGeoAttribut& other) = default;
  virtual ~XGeoAttribut();

  std::string name;         // attribute name as the source gives it
  std::string short_name;   // short column name; empty when the source gives none
  std::string description;  // free text
  uint32_t type = 4;        // value type (4: string)
  uint32_t length = 0;      // field width in characters
  uint8_t dec_count = 0;    // number of decimals
};

class XGeoSchema {
 public:
  XGeoSchema() = default;
  XGeoSchema(const XGeoSchema& other) = default;
  XGeoSchema& operator=(const XGeoSchema& other) = default;
  virtual ~XGeoSchema();

  // Name of attribute i; one blank when i is out of range.
  std::string AttributName(uint32_t i) const;

  std::string SchemaName;
  std::vector<XGeoAttribut> Attributes;
};
