// The keywords of the object section of a .mif, and the pairing of its objects with
// the rows of the .mid, shared by the reader and the reprojection.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

enum class XMifKeyword {
  Other,  // a style clause, a text attribute, a number line of an object
  None,
  Point,
  Line,
  Pline,
  Region,
  Arc,
  Ellipse,
  Rect,
  RoundRect,
  Text,
  MultiPoint,
  Collection,
  Center
};

// The keyword of a lower-case word.
inline XMifKeyword XMifKeywordOf(const std::string& lower) {
  struct Entry {
    const char* word;
    XMifKeyword keyword;
  };
  static const Entry kTable[] = {{"none", XMifKeyword::None},
                                 {"point", XMifKeyword::Point},
                                 {"line", XMifKeyword::Line},
                                 {"pline", XMifKeyword::Pline},
                                 {"region", XMifKeyword::Region},
                                 {"arc", XMifKeyword::Arc},
                                 {"ellipse", XMifKeyword::Ellipse},
                                 {"rect", XMifKeyword::Rect},
                                 {"roundrect", XMifKeyword::RoundRect},
                                 {"text", XMifKeyword::Text},
                                 {"multipoint", XMifKeyword::MultiPoint},
                                 {"collection", XMifKeyword::Collection},
                                 {"center", XMifKeyword::Center}};
  if (lower.empty() || lower.size() > 10) return XMifKeyword::Other;
  for (const Entry& e : kTable)
    if (lower == e.word) return e.keyword;
  return XMifKeyword::Other;
}

// The part count of a collection, from the rest of its line; 0 without one.
inline uint32_t XMifCollectionParts(const std::string& rest) {
  uint32_t parts = 0;
  const size_t p = rest.find_first_not_of(" \t");
  if (p != std::string::npos) std::from_chars(rest.data() + p, rest.data() + rest.size(), parts);
  return parts;
}

// Counts the rows as the objects come: every object takes the next row, except the
// parts of a collection (its next regions, polylines and multipoints), which belong to
// the collection's row.
class XMifRows {
 public:
  // Whether the keyword begins an object of its own, which then takes the next row.
  bool Begins(XMifKeyword k) {
    switch (k) {
      case XMifKeyword::Region:
      case XMifKeyword::Pline:
      case XMifKeyword::MultiPoint:
        if (m_PartsLeft > 0) {
          m_PartsLeft--;
          return false;
        }
        break;
      case XMifKeyword::Other:
      case XMifKeyword::Center:
        return false;
      default:
        break;
    }
    m_PartsLeft = 0;  // a new object ends a collection that was short of parts
    m_Row = m_Next++;
    return true;
  }
  // The collection just begun has that many parts.
  void OpenCollection(uint32_t parts) { m_PartsLeft = parts; }
  // Row of the object being read.
  uint32_t Row() const { return m_Row; }

 private:
  uint32_t m_Next = 0;
  uint32_t m_Row = 0;
  uint32_t m_PartsLeft = 0;
};
