/*
 * Keeps an ordered list of column definitions, translates their types to and from names, and
 * stores both levels as XML. The position in Attributes is the index the look-ups take, so
 * replacing a definition keeps its place and new ones go to the end. ShortName supplies a label
 * where none is set, and SortAttributes uses it both to match an object's values to columns and to
 * relabel them.
 */
#include "XGeoSchema.h"

#include <ostream>
#include <string_view>
#include <unordered_map>

#include "XError.h"
#include "XParserXML.h"
#include "XStringTool.h"

namespace {

// Indexed by type code, so the order must follow XGeoAttributType; a new type takes the same
// position in both.
const char* const kTypeNames[] = {"bool",   "int16", "int32",    "double",
                                  "string", "list",  "numericN", "numericF"};
constexpr uint32_t kTypeCount = sizeof(kTypeNames) / sizeof(kTypeNames[0]);

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// ---------------------------------------------------------------------------------
// XGeoAttribut

XGeoAttribut::~XGeoAttribut() = default;

std::string XGeoAttribut::TypeName(uint32_t code) {
  return code < kTypeCount ? kTypeNames[code] : std::string();
}

// Because of the fallback to string, an unknown type name in a file does not make XmlRead fail.
uint32_t XGeoAttribut::TypeFromName(const std::string& text) {
  for (uint32_t code = 0; code < kTypeCount; ++code)
    if (XStringTool::EqualNoCaseAscii(text, kTypeNames[code])) return code;
  return XGeoAttributString;
}

// Name Code_Postal2 with n 3 gives CodePost3: the underscore is skipped and collecting stops at
// eight letters. The number is added on top, so a label can exceed eight characters. A short_name
// that is set comes back without n.
std::string XGeoAttribut::ShortName(uint32_t n) const {
  if (!short_name.empty()) return short_name;
  std::string s;
  for (char c : name) {
    if (s.size() == 8) break;
    if (IsAsciiLetter(c)) s.push_back(c);
  }
  if (n != 0) s += std::to_string(n);
  return s;
}

bool XGeoAttribut::XmlWrite(std::ostream& out) const {
  out << "<xgeoattribut>" << std::endl;
  out << "<name> " << XmlTextEscape(name) << "</name>" << std::endl;
  out << "<short_name> " << XmlTextEscape(short_name) << "</short_name>" << std::endl;
  out << "<description> " << XmlTextEscape(description) << "</description>" << std::endl;
  out << "<type> " << TypeName(type) << "</type>" << std::endl;
  out << "<length> " << length << "</length>" << std::endl;
  out << "<dec_count> " << static_cast<unsigned>(dec_count) << "</dec_count>" << std::endl;
  out << "</xgeoattribut>" << std::endl;
  return out.good();
}

bool XGeoAttribut::XmlRead(XParserXML& parser, uint32_t index, XError* error) {
  XParserXML sub = parser.FindSubParser("/xgeoattribut", static_cast<int>(index));
  if (sub.IsEmpty()) return XErrorError(error, "XGeoAttribut::XmlRead", XErrFormat);
  name = XmlTextUnescape(sub.ReadNode("/xgeoattribut/name", 0));
  short_name = XmlTextUnescape(sub.ReadNode("/xgeoattribut/short_name", 0));
  description = XmlTextUnescape(sub.ReadNode("/xgeoattribut/description", 0));
  length = sub.ReadNodeAsUInt32("/xgeoattribut/length", 0);
  // Only the low byte is kept, so 258 reads as 2.
  dec_count = static_cast<uint8_t>(sub.ReadNodeAsUInt32("/xgeoattribut/dec_count", 0) & 0xFF);
  type = TypeFromName(sub.ReadNode("/xgeoattribut/type", 0));
  return true;
}

// ---------------------------------------------------------------------------------
// XGeoSchema

XGeoSchema::~XGeoSchema() = default;

bool XGeoSchema::AddAttribut(const std::string& name, const std::string& shortName,
                             const std::string& description, uint32_t type, uint16_t length,
                             uint8_t decCount) {
  XGeoAttribut* target = nullptr;
  // The comparison is case-sensitive: Nom and NOM are two attributes.
  for (XGeoAttribut& a : Attributes)
    if (a.name == name) {
      target = &a;
      break;
    }
  if (target == nullptr) {
    Attributes.emplace_back();
    // The pointer is taken after the append, since growing the vector may move its elements.
    target = &Attributes.back();
  }
  target->name = name;
  target->short_name = shortName;
  target->description = description;
  target->type = type;
  target->length = length;
  target->dec_count = decCount;
  return true;
}

std::string XGeoSchema::AttributName(uint32_t i) const {
  if (i >= Attributes.size()) return " ";
  return Attributes[i].name;
}

std::string XGeoSchema::AttributShortName(uint32_t i) const {
  if (i >= Attributes.size()) return " ";
  // The index helps to tell apart names that share their first eight letters: without a short
  // name, Population at index 3 gives Populati3.
  return Attributes[i].ShortName(i);
}

uint32_t XGeoSchema::AttributType(uint32_t i) const {
  return i < Attributes.size() ? Attributes[i].type : static_cast<uint32_t>(XGeoAttributString);
}

std::string XGeoSchema::AttributTypeName(uint32_t i) const {
  return i < Attributes.size() ? XGeoAttribut::TypeName(Attributes[i].type) : std::string();
}

uint32_t XGeoSchema::AttributLength(uint32_t i) const {
  return i < Attributes.size() ? Attributes[i].length : 0;
}

uint32_t XGeoSchema::AttributDecCount(uint32_t i) const {
  return i < Attributes.size() ? Attributes[i].dec_count : 0;
}

// For one attribute Population without a short name, the list Populati, 12, Population, 15 becomes
// Populati, 12: the short name matches pair 0, ahead of the full name at pair 1. A last name
// without a value is ignored.
bool XGeoSchema::SortAttributes(std::vector<std::string>& list) const {
  // Index of the first pair of each name, so that wide tables stay linear per object.
  const size_t pairs = list.size() / 2;
  // The keys are views into the strings of list, so list must stay unchanged until the last
  // look-up; the output is therefore built apart and swapped in at the end.
  std::unordered_map<std::string_view, size_t> first;
  first.reserve(pairs);
  // emplace leaves an existing key alone, so a repeated name keeps its earliest pair.
  for (size_t k = 0; k < pairs; ++k) first.emplace(list[2 * k], k);

  std::vector<std::string> result;
  result.reserve(2 * Attributes.size());
  for (const XGeoAttribut& a : Attributes) {
    std::string s = a.ShortName(0);
    // The first pair in list order named by either the name or the short name.
    size_t match = pairs;
    auto byName = first.find(a.name);
    if (byName != first.end()) match = byName->second;
    auto byShort = first.find(s);
    if (byShort != first.end() && byShort->second < match) match = byShort->second;
    result.push_back(std::move(s));
    result.push_back(match < pairs ? list[2 * match + 1] : std::string(" "));
  }
  list.swap(result);
  return true;
}

bool XGeoSchema::XmlWrite(std::ostream& out) const {
  out << "<xgeoschema>" << std::endl;
  out << "<name> " << XmlTextEscape(SchemaName) << "</name>" << std::endl;
  for (const XGeoAttribut& a : Attributes) a.XmlWrite(out);
  out << "</xgeoschema>" << std::endl;
  return out.good();
}

bool XGeoSchema::XmlRead(XParserXML& parser, uint32_t index, XError* error) {
  XParserXML sub = parser.FindSubParser("/xgeoschema", static_cast<int>(index));
  if (sub.IsEmpty()) return XErrorError(error, "XGeoSchema::XmlRead", XErrFormat);
  SchemaName = XmlTextUnescape(sub.ReadNode("/xgeoschema/name", 0));
  std::vector<XParserXML> elements;
  sub.FindAllSubParser("/xgeoschema/xgeoattribut", elements);
  // Elements are appended directly, not through AddAttribut, so an attribute of the same name is
  // not replaced. One that cannot be read is skipped without a report, and the result is still
  // true.
  for (XParserXML& element : elements) {
    XGeoAttribut a;
    if (a.XmlRead(element, 0, nullptr)) Attributes.push_back(std::move(a));
  }
  return true;
}
