// Attribute definitions of a class: a named, ordered list of attributes with their
// names, short column names, descriptions, value types, lengths and decimals. The
// format readers fill a class's schema from the source's columns; the writers use it
// to lay out columns and to put attribute values in column order.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class XParserXML;
class XError;

// Attribute value type (XGeoAttribut::type).
enum XGeoAttributType : uint32_t {
  XGeoAttributBool = 0,
  XGeoAttributInt16 = 1,
  XGeoAttributInt32 = 2,
  XGeoAttributDouble = 3,
  XGeoAttributString = 4,
  XGeoAttributList = 5,
  XGeoAttributNumericN = 6,
  XGeoAttributNumericF = 7
};

class XGeoAttribut {
 public:
  XGeoAttribut() = default;
  XGeoAttribut(const XGeoAttribut& other) = default;
  XGeoAttribut& operator=(const XGeoAttribut& other) = default;
  virtual ~XGeoAttribut();

  // Reads the <xgeoattribut> element that the parser's start node names; false, with
  // code 7 to the sink, when it is missing (the attribute is then unchanged).
  virtual bool XmlRead(XParserXML& parser, uint32_t index = 0, XError* error = nullptr);
  // Writes the <xgeoattribut> element; true when the stream is good.
  virtual bool XmlWrite(std::ostream& out) const;

  // Name of a type code ("bool" ... "numericF"); "" for any other code.
  static std::string TypeName(uint32_t code);
  // Code of a type name, letter case ignored; 4 (string) for any other text.
  static uint32_t TypeFromName(const std::string& text);
  // short_name when set; else the first eight ASCII letters of name, followed by n in
  // decimal when n is not 0.
  std::string ShortName(uint32_t n) const;

  std::string name;                    // attribute name as the source gives it
  std::string short_name;              // short column name; empty when the source gives none
  std::string description;             // free text
  uint32_t type = XGeoAttributString;  // value type (XGeoAttributType)
  uint32_t length = 0;                 // field width in characters
  uint8_t dec_count = 0;               // number of decimals
};

class XGeoSchema {
 public:
  XGeoSchema() = default;
  XGeoSchema(const XGeoSchema& other) = default;
  XGeoSchema& operator=(const XGeoSchema& other) = default;
  virtual ~XGeoSchema();

  // Reads the <xgeoschema> element that the parser's start node names; the attributes
  // read follow those already present. False, with code 7, when it is missing.
  virtual bool XmlRead(XParserXML& parser, uint32_t index = 0, XError* error = nullptr);
  // Writes the <xgeoschema> element; true when the stream is good.
  virtual bool XmlWrite(std::ostream& out) const;

  // Replaces in place the attribute of exactly that name, else appends one; true.
  bool AddAttribut(const std::string& name, const std::string& shortName,
                   const std::string& description, uint32_t type, uint16_t length,
                   uint8_t decCount);

  // Look-ups by index; out of range they give " ", " ", 4, "", 0 and 0.
  std::string AttributName(uint32_t i) const;
  // The short name built with the attribute's index (none for index 0).
  std::string AttributShortName(uint32_t i) const;
  uint32_t AttributType(uint32_t i) const;
  std::string AttributTypeName(uint32_t i) const;
  uint32_t AttributLength(uint32_t i) const;
  uint32_t AttributDecCount(uint32_t i) const;

  // Rewrites a flat list name, value, name, value... in schema order: for each
  // attribute its short name (built without index) and the value of the first pair
  // named by its name or that short name, or " " when none. Other pairs are dropped.
  bool SortAttributes(std::vector<std::string>& list) const;

  std::string SchemaName;
  std::vector<XGeoAttribut> Attributes;
};
