/*
 * Indexes the objects of a .mif in one pass and later goes back to the stored positions to parse
 * coordinates on demand, while attribute rows come from the paired .mid. Read has to succeed
 * first: it sets the path, delimiter and column lists on which SetClass, ReadRow and ReadValue
 * depend. Each indexed object carries its owner and .mid row, and the multi-vertex ones a stream
 * position to hand back to ParseLine or ParseSections. Both scanners, the .mid line counter and
 * the cached row are shared state under one mutex, which Read, ReadRow and ReadValue take
 * themselves and which callers of the two Parse methods must already hold.
 */
#include "XMifMid.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <limits>

#include "XError.h"
#include "XFileImport.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoSchema.h"
#include "XMifMidKeyword.h"
#include "XMifMidVector.h"
#include "XPath.h"
#include "XShapefile.h"
#include "XStringTool.h"

namespace {

// The window kept while the objects load: enough for a run of neighbouring objects,
// little for a source that stays open.
constexpr size_t kLoadChunk = size_t(64) << 10;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The text without its leading blanks and its trailing blanks and carriage return.
std::string Trimmed(const std::string& text) {
  // The kept range is [first, last); a text of blanks only makes the two meet and gives an empty
  // string.
  size_t first = 0, last = text.size();
  while (first < last && (text[first] == ' ' || text[first] == '\t')) first++;
  while (last > first &&
         (text[last - 1] == ' ' || text[last - 1] == '\t' || text[last - 1] == '\r'))
    last--;
  return text.substr(first, last - first);
}

// The integer that a text starts with (blanks and a sign allowed), 0 without one.
int32_t LeadingInt(const std::string& text, size_t from = 0) {
  while (from < text.size() && (text[from] == ' ' || text[from] == '\t')) from++;
  // std::from_chars accepts a minus sign but not a plus, so the plus is stepped over here.
  if (from < text.size() && text[from] == '+') from++;
  int32_t value = 0;
  const char* first = text.data() + from;
  // Parsing stops at the first character that is not a digit, so "10,2)" gives 10. A number too
  // large for 32 bits also gives 0.
  if (std::from_chars(first, text.data() + text.size(), value).ec != std::errc()) return 0;
  return value;
}

// Attribute type, length and decimals of a column type text. Only the two spellings
// "integer" and "Integer" (and likewise smallint, float) name the numeric types.
struct ColumnKind {
  uint32_t type;
  int32_t length;
  int32_t decimals;
};

// Both spellings must have the same length, since only the first one is measured. A text shorter
// than the prefix simply does not match.
bool StartsWith(const std::string& text, const char* lower, const char* capital) {
  const size_t n = std::strlen(lower);
  return text.compare(0, n, lower) == 0 || text.compare(0, n, capital) == 0;
}

// Numeric names are compared as whole texts, decimal and char as prefixes because their sizes
// follow. "Decimal (10,2)" has its parenthesis at 8 and its comma at 11, giving length 10 and 2
// decimals; "Char(30)" gives a string of 30.
ColumnKind KindOfColumn(const std::string& type) {
  if (type == "integer" || type == "Integer") return {XGeoAttributInt32, 11, 0};
  if (type == "smallint" || type == "Smallint") return {XGeoAttributInt16, 6, 0};
  if (type == "float" || type == "Float") return {XGeoAttributDouble, 20, 0};
  const size_t paren = type.find('(');
  if (StartsWith(type, "decimal", "Decimal")) {
    if (paren == std::string::npos) return {XGeoAttributString, 20, 0};
    const size_t comma = type.find(',', paren);
    return {XGeoAttributNumericN, LeadingInt(type, paren + 1),
            comma == std::string::npos ? 0 : LeadingInt(type, comma + 1)};
  }
  if (StartsWith(type, "char", "Char"))
    return {XGeoAttributString, paren == std::string::npos ? 20 : LeadingInt(type, paren + 1), 0};
  return {XGeoAttributString, 254, 0};  // Date, Logical and any other type
}

}  // namespace

//-----------------------------------------------------------------------------
// Reading
//-----------------------------------------------------------------------------
XMifMid::XMifMid() : XGeoMap("Inconnu"), m_strPath("Inconnu") {}

XMifMid::~XMifMid() {
  m_Mif.Close();
  m_Mid.Close();
}

std::unique_ptr<std::streambuf> XMifMid::OpenFile(const std::string& path) {
  auto file = std::make_unique<std::filebuf>();
  // Binary mode leaves line ends untranslated, so a position taken while indexing still finds the
  // same bytes on a later seek. It is also why carriage returns have to be handled throughout the
  // parsing.
  if (!file->open(path, std::ios::in | std::ios::binary)) return nullptr;
  return file;
}

bool XMifMid::OpenMif(const char* path) {
  m_strPath = path ? path : "";
  MapName = XPath().Name(m_strPath.c_str());
  m_Mif.Close();
  std::unique_ptr<std::streambuf> file = OpenFile(m_strPath);
  if (!file) return false;
  m_Mif.Attach(std::move(file));
  return true;
}

// The lock is held for the whole read, and std::mutex is not recursive, so the caller must not
// hold Mutex() already. The header goes first because it leaves the scanner just after DATA, where
// the objects begin.
bool XMifMid::Read(const char* path, XError* error) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (!OpenMif(path)) return XErrorError(error, "XMifMid::Read", XErrOpen);
  if (!ReadHeader(error)) return false;
  Bounds = XFrame();
  ReadObjects();
  // The object loop normally ends on a failed or exhausted scanner; that state is cleared so that
  // later loads can seek and read again.
  m_Mif.Clear();
  m_Mif.SetChunkLimit(kLoadChunk);
  return true;
}

bool XMifMid::ReadHeader(XError* error) {
  m_Delimiter = '\t';
  std::string word;
  for (;;) {
    if (!m_Mif.Good()) return XErrorError(error, "XMifMid::ReadHeader", XErrFormat);
    // A failed token returns to the Good test above, which is where a header without DATA ends
    // with an error.
    if (!m_Mif.Token(word)) continue;
    const std::string key = XStringTool::AsciiLower(word);
    if (key == "version") {
      uint16_t version = 0;
      if (m_Mif.UInt16(version)) m_Version = version;
    } else if (key == "columns") {
      uint16_t count = 0;
      if (m_Mif.UInt16(count)) ReadColumns(count);
    } else if (key == "delimiter") {
      // The delimiter is written between quotes: the three characters "," give the comma at index
      // 1. A shorter word leaves the tab in place.
      if (m_Mif.Token(word) && word.size() >= 3) m_Delimiter = word[1];
    } else if (key == "data") {
      return true;
    } else if (key == "charset") {
      std::string rest;
      if (m_Mif.Line(rest)) m_strCharset = Trimmed(rest);
    } else {
      m_Mif.SkipLine();  // COORDSYS, INDEX, UNIQUE, TRANSFORM, BOUNDS...
    }
  }
}

void XMifMid::ReadColumns(uint16_t count) {
  m_ColumnNames.clear();
  m_ColumnTypes.clear();
  std::string name, type, rest;
  for (uint16_t i = 0; i < count; i++) {
    if (!m_Mif.Token(name) || !m_Mif.Token(type)) return;
    // The rest of the line belongs to the type: "Decimal (10,2)" keeps its blank.
    rest.clear();
    if (!m_Mif.Eof()) m_Mif.Line(rest);
    if (!rest.empty() && rest.back() == '\r') rest.pop_back();
    // Name and type are added together only once the line is read, so both vectors keep equal
    // lengths and can share an index.
    m_ColumnNames.push_back(name);
    m_ColumnTypes.push_back(type + rest);
  }
}

void XMifMid::ReadObjects() {
  XMifRows rows;
  std::string word, rest;
  char after = 0;
  while (m_Mif.Good()) {
    if (!m_Mif.Token(word) || !m_Mif.Get(after)) break;
    const XMifKeyword keyword = XMifKeywordOf(XStringTool::AsciiLower(word));
    // The row counter sees the keyword before the switch, so that rows.Row() below already stands
    // for this object.
    rows.Begins(keyword);
    switch (keyword) {
      case XMifKeyword::Point:
        ReadPoint(rows.Row());
        break;
      case XMifKeyword::Line:
        ReadLine(rows.Row());
        break;
      case XMifKeyword::Pline:
        ReadPline(after, rows.Row());
        break;
      case XMifKeyword::Region:
        ReadRegion(rows.Row());
        break;
      case XMifKeyword::Collection:
        if (!IsLineEnd(after) && m_Mif.Line(rest)) rows.OpenCollection(XMifCollectionParts(rest));
        break;
      default:
        // Style clauses, the objects that are not read, their number lines.
        if (!IsLineEnd(after)) m_Mif.SkipLine();
        break;
    }
  }
}

// A point or a line whose coordinates cannot all be read has no position to show: it
// is left out (the list ends there anyway).
void XMifMid::ReadPoint(uint32_t row) {
  double x = 0, y = 0;
  if (!m_Mif.Double(x) || !m_Mif.Double(y)) return;
  XMifMidPoint2D* p = new XMifMidPoint2D;
  p->m_Owner = this;
  p->m_Row = row;
  p->Bounds = XFrame(x, y, x, y);
  AddObject(p);
}

void XMifMid::ReadLine(uint32_t row) {
  // Taken before the first number, because ParseLine reads all four coordinates again from here.
  const uint64_t position = m_Mif.Tell();
  double v[4];
  for (double& d : v)
    if (!m_Mif.Double(d)) return;
  XMifMidLine2D* line = new XMifMidLine2D;
  line->m_Owner = this;
  line->m_Row = row;
  line->m_Position = position;
  line->PtCount = 2;
  // The ends may come in any order: a line from (5,1) to (2,4) gets the frame 2, 1, 5, 4.
  line->Bounds = XFrame(std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]),
                        std::max(v[1], v[3]));
  AddObject(line);
}

void XMifMid::ReadPline(char after, uint32_t row) {
  uint32_t sections = 1;
  if (after != '\n') {
    // Telling "Pline Multiple 2" from "Pline 3" takes reading one more word; when it is not
    // "multiple", the scanner returns here so that the word is read again as a point count.
    const uint64_t at = m_Mif.Tell();
    std::string word;
    if (m_Mif.Token(word) && XStringTool::AsciiLower(word) == "multiple") {
      if (!m_Mif.UInt32(sections)) sections = 0;
    } else {
      m_Mif.Seek(at);  // the point count of the single section
    }
  }
  XMifMidMLine2D* line = new XMifMidMLine2D;
  line->m_Owner = this;
  line->m_Row = row;
  // This position lies after any section count, at the first point count, so it suits
  // ParseSections without withCount.
  line->m_Position = m_Mif.Tell();
  ReadSections(line, sections);
  AddObject(line);
}

void XMifMid::ReadRegion(uint32_t row) {
  XMifMidMPoly2D* area = new XMifMidMPoly2D;
  area->m_Owner = this;
  area->m_Row = row;
  // Unlike a polyline, the position is that of the section count itself, so reloading has to pass
  // withCount.
  area->m_Position = m_Mif.Tell();
  int32_t count = 0;
  if (m_Mif.Int32(count)) {
    if (count < 0)
      m_Mif.SetFail();  // ends the list as a number that cannot be read
    else
      ReadSections(area, uint32_t(count));
  }
  AddObject(area);
}

void XMifMid::ReadSections(XGeoMLine2D* object, uint32_t count) {
  // The counts are those actually read, never those announced: a count larger than
  // the file ends with the file, and the loader sizes its arrays by what was found.
  constexpr uint32_t kMaxCount = uint32_t(std::numeric_limits<int32_t>::max());
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  uint32_t points = 0;
  int32_t parts = 0;
  for (uint32_t i = 0; i < count; i++) {
    uint32_t n = 0;
    if (!m_Mif.UInt32(n)) break;
    // A section counts as soon as its point count is read, even if its points are cut short. With
    // 3 points, then a section announcing 5 of which 2 can be read, the object gets 2 parts and 5
    // points.
    parts++;
    uint32_t j = 0;
    for (; j < n; j++) {
      double x, y;
      if (!m_Mif.Double(x) || !m_Mif.Double(y)) break;
      // Part starts are stored as int32_t, so the total number of points must stay within that
      // range.
      if (points == kMaxCount) {
        m_Mif.SetFail();
        break;
      }
      if (points == 0) {
        xmin = xmax = x;
        ymin = ymax = y;
      } else {
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
      }
      points++;
    }
    if (j < n || parts == int32_t(kMaxCount)) break;
  }
  object->PartCount = parts;
  object->PtCount = points;
  object->Bounds = XFrame(xmin, ymin, xmax, ymax);
}

//-----------------------------------------------------------------------------
// Loading
//-----------------------------------------------------------------------------
bool XMifMid::ParseLine(uint64_t position, double* xy) {
  if (!m_Mif.Seek(position)) return false;
  for (int i = 0; i < 4; i++)
    if (!m_Mif.Double(xy[i])) return false;
  return true;
}

bool XMifMid::ParseSections(uint64_t position, bool withCount, int32_t parts, uint32_t points,
                            int32_t* starts, double* xy) {
  if (!m_Mif.Seek(position)) return false;
  if (withCount) {
    int32_t count = 0;
    if (!m_Mif.Int32(count) || count != parts) return false;
  }
  uint32_t running = 0;
  for (int32_t i = 0; i < parts; i++) {
    uint32_t n = 0;
    // running never exceeds points, so the subtraction cannot wrap, and a section larger than the
    // room left is refused before anything is written past the arrays.
    if (!m_Mif.UInt32(n) || n > points - running) return false;
    // Starts count points, not doubles: sections of 3 and 2 points start at 0 and 3, and the
    // second one writes from xy[6].
    starts[i] = int32_t(running);
    double* p = xy + 2 * size_t(running);
    for (uint32_t j = 0; j < 2 * n; j++)
      if (!m_Mif.Double(p[j])) return false;
    running += n;
  }
  // A total below the expected count is a failure too, as the end of the array would stay
  // unfilled.
  return running == points;
}

//-----------------------------------------------------------------------------
// Class and attributes
//-----------------------------------------------------------------------------
void XMifMid::SetClass(XGeoClass* cls) {
  if (!cls) return;
  JoinClass(cls);
  XGeoSchema schema;
  for (size_t i = 0; i < m_ColumnNames.size(); i++) {
    const ColumnKind kind = KindOfColumn(m_ColumnTypes[i]);
    schema.AddAttribut(m_ColumnNames[i], m_ColumnNames[i], "", kind.type, uint16_t(kind.length),
                       uint8_t(kind.decimals));
  }
  cls->Schema.SchemaName.clear();
  cls->Schema.Attributes = schema.Attributes;
}

// The caller holds m_Mutex. Rows read in ascending order cost only the lines between them: after
// row 5 the counter is 6, so row 8 skips two lines, while row 2 starts over from the top of the
// file.
bool XMifMid::MidLine(uint32_t row, std::string& line) {
  if (!m_Mid.IsOpen()) {
    XPath path;
    const std::string mid = XShapefileSideFile(path.RemoveExtension(m_strPath.c_str()) + ".mid");
    std::unique_ptr<std::streambuf> file = OpenFile(mid);
    if (!file) return false;
    m_Mid.Attach(std::move(file));
    m_MidLine = 0;
  }
  m_Mid.Clear();
  if (row < m_MidLine) {
    m_Mid.Seek(0);
    m_MidLine = 0;
  }
  bool ok = true;
  while (ok && m_MidLine < row) {
    ok = m_Mid.SkipLine();
    if (ok) m_MidLine++;
  }
  if (ok) ok = m_Mid.Line(line);
  if (!ok) {
    m_Mid.Close();  // the next call opens the file again, which may have grown
    return false;
  }
  m_MidLine = row + 1;
  return true;
}

// Gives exactly last + 1 values, empty ones where the line is too short, so callers can index
// without a check. With a comma as delimiter, "5"" pipe",12 splits into 5" pipe and 12: the outer
// quotes only switch the state and are dropped.
void XMifMid::SplitValues(const std::string& line, size_t last,
                          std::vector<std::string>& values) const {
  values.clear();
  size_t p = 0;
  bool quoted = false;  // carried from one value to the next
  for (size_t column = 0; column <= last; column++) {
    std::string value;
    while (p < line.size()) {
      const char c = line[p];
      if (c == '"') {
        // Inside quotes, a doubled quote is one quote character.
        if (quoted && p + 1 < line.size() && line[p + 1] == '"') {
          value.push_back('"');
          p += 2;
          continue;
        }
        quoted = !quoted;
      } else if (c == m_Delimiter && !quoted) {
        break;
      } else if (c != '\r' && c != '\n') {
        value.push_back(c);
      }
      p++;
    }
    if (p < line.size()) p++;  // past the delimiter
    values.push_back(std::move(value));
  }
}

bool XMifMid::ReadRow(uint32_t row, std::vector<std::string>& list) {
  list.clear();
  std::lock_guard<std::mutex> lock(m_Mutex);
  // The comparison is made in 64 bits so that the initial -1 matches no row number.
  if (int64_t(row) == m_CachedRow) {
    list = m_CachedValues;
    return true;
  }
  std::string line;
  if (!MidLine(row, line)) return false;
  std::vector<std::string> values;
  // Splitting up to the last column yields one value per name, which keeps m_ColumnNames[i] below
  // in range. Without columns the row must still exist, and its list is empty.
  if (!m_ColumnNames.empty()) SplitValues(line, m_ColumnNames.size() - 1, values);
  list.reserve(2 * values.size());
  for (size_t i = 0; i < values.size(); i++) {
    list.push_back(m_ColumnNames[i]);
    list.push_back(std::move(values[i]));
  }
  m_CachedRow = row;
  m_CachedValues = list;
  return true;
}

// Splits the line only as far as the wanted column and neither uses nor changes the cached row.
std::string XMifMid::ReadValue(uint32_t row, const std::string& name) {
  const auto it = std::find(m_ColumnNames.begin(), m_ColumnNames.end(), name);
  if (it == m_ColumnNames.end()) return std::string();
  const size_t column = size_t(it - m_ColumnNames.begin());
  std::lock_guard<std::mutex> lock(m_Mutex);
  std::string line;
  if (!MidLine(row, line)) return std::string();
  std::vector<std::string> values;
  SplitValues(line, column, values);
  return values[column];
}

// The file is read before the base is involved, so a failed read frees the source and leaves the
// base as it was. On success, ownership of the source passes to XFileImport.
XGeoClass* ImportMifMid(XGeoBase* base, const std::string& path, XGeoMap* parent) {
  if (!base) return nullptr;
  std::unique_ptr<XMifMid> source(new XMifMid);
  if (!source->Read(path.c_str(), nullptr)) return nullptr;
  return XFileImport(base, path, std::move(source), parent);
}
