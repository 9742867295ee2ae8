/*
 * Turns a delimited text file into map points and later serves their attributes straight from the
 * file. FindColumns collects the titles and closes the file; Read goes through it again, cuts the
 * lines from firstLine on with SplitLine, converts X and Y, and creates points that keep the start
 * position of their line. The file stays open after Read because a point calls back ReadRow or
 * ReadValue, which seek to that position and split the line again with the same separator. Both
 * match fields to ColumnNames, filled here by FindColumns alone. Open and ReadLineAt take no lock:
 * their callers hold it.
 */
#include "XCsvFile.h"

#include <charconv>
#include <cmath>

#include "XBase.h"
#include "XError.h"
#include "XGeoClass.h"
#include "XGeoPref.h"
#include "XParserXML.h"
#include "XPath.h"

namespace {

// Reading walks the whole file through a large window; the attribute reads of one
// line at a time keep a small one for the source's life.
constexpr size_t kReadWindow = size_t(1) << 20;
constexpr size_t kRowWindow = size_t(16) << 10;

// Whether the bytes are ASCII or well-formed UTF-8; nonAscii is set when a byte above
// 127 is met.
bool Utf8Line(const std::string& s, bool& nonAscii) {
  // Each lead byte fixes the sequence length and its payload bits, and each following byte adds
  // six bits: C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9. A Latin-1 0xE9 followed by a plain
  // letter fails, because it announces three bytes and the letter is no continuation byte. Lead
  // bytes C0, C1 and F5 upwards can start no valid character.
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      i++;
      continue;
    }
    nonAscii = true;
    size_t len = 0;
    uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut by the end of the line is refused before its missing bytes are read.
    if (i + len > n) return false;
    for (size_t k = 1; k < len; k++) {
      const unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

// A coordinate text with a decimal comma ("2,35" where the separator is not the comma:
// one comma, no point) is read with a point.
std::string DecimalPoint(const std::string& text, char separator) {
  // With a comma separator, a comma left in a field came from inside quotes and is not taken for a
  // decimal mark. Otherwise "2,35" becomes "2.35", while "1,234,567" and "1,234.5" come back
  // unchanged.
  if (separator == ',') return text;
  const size_t comma = text.find(',');
  if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos ||
      text.find('.') != std::string::npos)
    return text;
  std::string out = text;
  out[comma] = '.';
  return out;
}

// A number as "%lf" reads it from p (blanks first, an optional sign); the end of the
// number, or null when none starts there.
const char* ScanNumber(const char* p, const char* end, double& v) {
  while (p < end && (*p == ' ' || *p == '\t')) p++;
  bool negative = false;
  // from_chars accepts a leading minus but no plus, so the sign is consumed by hand. A second sign
  // must then be refused here, or "--5" would be read as 5.
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p >= end || *p == '+' || *p == '-') return nullptr;
  const auto r = std::from_chars(p, end, v, std::chars_format::general);
  if (r.ec == std::errc::invalid_argument) return nullptr;
  // from_chars leaves v untouched when the number does not fit a double; without this assignment
  // the sign below would be applied to the caller's old value.
  if (r.ec == std::errc::result_out_of_range) v = HUGE_VAL;
  if (negative) v = -v;
  return r.ptr;
}

// An infinite coordinate is refused by the upper limit, and a value equal to XGEO_NO_DATA counts
// as missing.
bool Usable(double v) { return !std::isnan(v) && v > XGEO_NO_DATA && v <= 1e11; }

}  // namespace

//-----------------------------------------------------------------------------
// Units
//-----------------------------------------------------------------------------
double XCsvFile::DmsTextDegrees(const std::string& text, bool longitude) {
  const char* p = text.data();
  const char* end = p + text.size();
  const char* q = p;
  while (q < end && (*q == ' ' || *q == '\t')) q++;
  const bool minusFirst = q < end && *q == '-';

  // Parts that are not found stay 0, and a part is looked for only after the one before it and its
  // mark. For a longitude, "2°30'W" gives d = 2 and m = 30, finds no seconds, then reads the word
  // "W": the result is -(2 + 30/60) = -2.5.
  double d = 0, m = 0, s = 0;
  const char* at = ScanNumber(p, end, d);
  if (at) {
    p = at;
    // The degree sign: the Latin-1 byte, or the UTF-8 pair of the same character.
    const char* sign = nullptr;
    if (p < end && static_cast<unsigned char>(*p) == 0xB0)
      sign = p + 1;
    else if (end - p >= 2 && static_cast<unsigned char>(p[0]) == 0xC2 &&
             static_cast<unsigned char>(p[1]) == 0xB0)
      sign = p + 2;
    if (sign) {
      p = sign;
      if ((at = ScanNumber(p, end, m)) != nullptr) {
        p = at;
        if (p < end && *p == '\'') {
          p++;
          if ((at = ScanNumber(p, end, s)) != nullptr) p = at;
        }
      }
    }
  }
  // The word after what was read: only its last letter matters.
  while (p < end && (*p == ' ' || *p == '\t')) p++;
  const char* wordEnd = p;
  while (wordEnd < end && *wordEnd != ' ' && *wordEnd != '\t') wordEnd++;

  // The minus sign is noted from the text because -0.0 < 0 is false: "-0°30'" would otherwise give
  // +0.5 instead of -0.5. The sign is then applied to all three parts, with d taken as an absolute
  // value. A minus together with W or O cancels out.
  double sign = (minusFirst || d < 0) ? -1.0 : 1.0;
  if (wordEnd > p) {
    const char last = wordEnd[-1];
    if ((longitude && (last == 'W' || last == 'O')) || (!longitude && last == 'S')) sign = -sign;
  }
  return sign * std::fabs(d) + sign * m / 60.0 + sign * s / 3600.0;
}

double XCsvFile::UnitDegrees(const std::string& text, double v, int unit, bool longitude) {
  switch (unit) {
    case XCsvRadians:
      return 180.0 * v / XGEO_PI;
    case XCsvDegrees100000:
      return v / 100000.0;
    case XCsvDmsText:
      return DmsTextDegrees(text, longitude);
    case XCsvDmsDecimal: {
      // 45.1234 is 45°12'34": whole degrees, then two digits of minutes, then the
      // seconds. The minutes are taken with a tolerance, so that 45.30, whose
      // fraction is 0.2999..., gives 30 minutes and not 29 minutes and 100 seconds.
      const double d = std::trunc(v);
      const double t = (v - d) * 100.0;
      const double mm = std::trunc(t + std::copysign(1e-9, t));
      // f holds the seconds as hundredths, hence the division by 36 and not 3600: for 45.1234, t
      // is 12.34, mm is 12 and f is 0.34, and 0.34 / 36 equals 34 / 3600. With the tolerance f can
      // be a tiny negative number, which does no more than offset the rounding.
      const double f = t - mm;
      return d + mm / 60.0 + f / 36.0;
    }
    default:
      return v;
  }
}

//-----------------------------------------------------------------------------
// XCsvFile
//-----------------------------------------------------------------------------
XCsvFile::XCsvFile() : m_In(kReadWindow) {}

XCsvFile::~XCsvFile() { m_File.Close(); }

bool XCsvFile::Open(const char* path, char separator, bool& bom) {
  m_cSeparator = separator;
  m_strPath = path ? path : "";
  MapName = XPath().Name(m_strPath.c_str());
  bom = false;
  if (!m_File.Open(m_strPath.c_str(), std::ios::in | std::ios::binary) || !m_In.Open(&m_File))
    return false;
  m_In.SetWindowSize(kReadWindow);
  // The first byte is only peeked at, so a file without the mark is read from its start. When 0xEF
  // is not followed by BB BF, the bytes belong to the text and the window goes back to 0. Passing
  // over the mark keeps it out of the first title and the first field.
  if (m_In.Peek() == 0xEF) {
    m_In.Get();
    if (m_In.Get() == 0xBB && m_In.Get() == 0xBF) {
      bom = true;
    } else {
      m_In.Seek(0);
    }
  }
  return true;
}

bool XCsvFile::FindColumns(const char* path, uint32_t titleLine, char separator, XError* error) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  bool bom = false;
  if (!Open(path, separator, bom)) return XErrorError(error, "XCsvFile::FindColumns", XErrOpen);
  // Holds the title line's index until Read replaces it with the index of the first data line.
  m_nFirstLine = titleLine;
  std::string line;
  for (uint32_t i = 0; m_In.ReadLine(line); i++) {
    if (i == titleLine) {
      SplitLine(line, ColumnNames);
      break;
    }
  }
  m_In.Release();
  m_File.Close();
  return true;
}

bool XCsvFile::Read(const char* path, uint32_t firstLine, uint32_t xColumn, uint32_t yColumn,
                    bool geographic, char separator, int unit, uint32_t zColumn, bool is3D,
                    XError* error) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  bool bom = false;
  if (!Open(path, separator, bom)) return XErrorError(error, "XCsvFile::Read", XErrOpen);
  Bounds = XFrame();
  m_nFirstLine = firstLine;

  bool nonAscii = false, utf8 = true;
  XGeoPref pref;
  std::string line;
  std::vector<std::string> fields;
  for (uint64_t index = 0;; index++) {
    // Taken before ReadLine moves on, since the point must keep the start of its line. The index
    // counts the lines above firstLine too.
    const uint64_t position = m_In.Tell();
    if (!m_In.ReadLine(line)) break;
    // The title lines are checked as well. One malformed line settles the question for the whole
    // file, and later lines are no longer examined.
    if (utf8) utf8 = Utf8Line(line, nonAscii);
    if (index < firstLine) continue;
    SplitLine(line, fields);
    // Short lines are passed over here. A blank line still splits into one empty field, so with
    // column 0 chosen for both it is the empty-text test below that drops it.
    if (xColumn >= fields.size() || yColumn >= fields.size()) continue;
    const std::string xText = DecimalPoint(fields[xColumn], separator);
    const std::string yText = DecimalPoint(fields[yColumn], separator);
    // Only the exact text "0" counts as a missing coordinate; "0.0" goes on to the conversion.
    if (xText.empty() || yText.empty() || xText == "0" || yText == "0") continue;
    double x = 0, y = 0;
    const bool xRead = XScanDouble(xText, x), yRead = XScanDouble(yText, y);
    // Texts of degrees, minutes and seconds are parsed whole; any other needs numbers.
    if (!(geographic && unit == XCsvDmsText) && !(xRead && yRead)) continue;
    double z = 0;
    if (is3D && zColumn < fields.size()) XScanDouble(DecimalPoint(fields[zColumn], separator), z);
    // The text goes along with the number because the unit XCsvDmsText works from the text and the
    // other units from the number. The conversion overwrites x and y with map coordinates, and a
    // point it refuses is left out.
    if (geographic) {
      const double lon = UnitDegrees(xText, x, unit, true);
      const double lat = UnitDegrees(yText, y, unit, false);
      if (!pref.Convert(ProjRGF93, XGeoPref::ProjDefault, lon, lat, &x, &y)) continue;
    }
    if (!Usable(x) || !Usable(y)) continue;
    XCsvPoint2D* point =
        is3D ? new XCsvPoint3D(this, position, z) : new XCsvPoint2D(this, position);
    point->Bounds = XFrame(x, y, x, y);
    AddObject(point);
  }
  // A file of plain ASCII without a byte-order mark leaves Utf8 false, as nothing in it shows the
  // encoding.
  Utf8 = bom || (nonAscii && utf8);
  m_In.SetWindowSize(kRowWindow);
  m_In.Release();
  return true;
}

void XCsvFile::SetClass(XGeoClass* cls) { JoinClass(cls); }

// The body runs at least once, so an empty line gives one empty field. An empty field between
// separators is kept ("a,,b" gives three), but a separator at the very end adds none: "a,b," gives
// two.
bool XCsvFile::SplitLine(const std::string& line, std::vector<std::string>& fields) const {
  fields.clear();
  const size_t n = line.size();
  size_t i = 0;
  do {
    std::string value;
    bool inQuotes = false;
    for (; i < n; i++) {
      const char c = line[i];
      if (c == '"') {
        if (inQuotes) {
          // Inside quotes, a pair of quotes yields one and the second is skipped; a single one
          // closes the quoted part. So "a ""b""" between separators becomes a "b".
          if (i + 1 < n && line[i + 1] == '"') {
            value.push_back('"');
            i++;
          } else {
            inQuotes = false;
          }
        } else if (value.empty()) {
          // A quote opens a quoted part only while the field is still empty; later it is an
          // ordinary character, so 5"x stays as it is.
          inQuotes = true;
        } else {
          value.push_back(c);
        }
        continue;
      }
      if (c == '\r' || c == '\n') continue;
      if (c == m_cSeparator && !inQuotes) break;
      value.push_back(c);
    }
    fields.push_back(std::move(value));
    i++;  // past the separator that ended the field
  } while (i < n);
  return true;
}

bool XCsvFile::ReadLineAt(uint64_t position, std::string& line) {
  return m_In.Seek(position) && m_In.ReadLine(line);
}

// The list follows ColumnNames and not the line: fields beyond the last title are left out, and
// without titles the list comes back empty with a true result. On a failed read the caller's list
// is left as it was.
bool XCsvFile::ReadRow(uint64_t position, std::vector<std::string>& list) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  std::string line;
  if (!ReadLineAt(position, line)) return false;
  std::vector<std::string> fields;
  SplitLine(line, fields);
  list.clear();
  for (size_t i = 0; i < ColumnNames.size(); i++) {
    list.push_back(ColumnNames[i]);
    list.push_back(i < fields.size() ? fields[i] : std::string());
  }
  return true;
}

std::string XCsvFile::ReadValue(uint64_t position, const std::string& column) {
  size_t index = 0;
  while (index < ColumnNames.size() && ColumnNames[index] != column) index++;
  // An unknown title returns before the lock is taken or the file is touched.
  if (index == ColumnNames.size()) return std::string();
  std::lock_guard<std::mutex> lock(m_Mutex);
  std::string line;
  if (!ReadLineAt(position, line)) return std::string();
  std::vector<std::string> fields;
  SplitLine(line, fields);
  return index < fields.size() ? fields[index] : std::string();
}

//-----------------------------------------------------------------------------
// Points
//-----------------------------------------------------------------------------
XCsvPoint2D::XCsvPoint2D(XCsvFile* owner, uint64_t position)
    : m_Owner(owner), m_Position(position) {}

XCsvPoint2D::~XCsvPoint2D() = default;

bool XCsvPoint2D::ReadAttributes(std::vector<std::string>& list) const {
  // The point stores no values, so without its owner it has nothing to give.
  if (!m_Owner) return false;
  return m_Owner->ReadRow(m_Position, list);
}

std::string XCsvPoint2D::AttributeValue(const std::string& column) const {
  if (!m_Owner) return std::string();
  return m_Owner->ReadValue(m_Position, column);
}

XCsvPoint3D::XCsvPoint3D(XCsvFile* owner, uint64_t position, double z)
    : XCsvPoint2D(owner, position), m_Z(z) {}

XCsvPoint3D::~XCsvPoint3D() = default;
