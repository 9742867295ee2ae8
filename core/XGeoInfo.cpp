/*
 * Turns the rows of result lists into cell texts, column titles and an ordering. Each row class
 * answers Title and Data by column number, and the base Compare works on whatever text Data
 * returns, so a derived row gets its ordering just by supplying its texts. Data rows also consult
 * the column kinds, which switch their Compare to numeric order. Titles and kinds are static, so
 * changing them also alters what existing rows report.
 */
#include "XGeoInfo.h"

#include <climits>
#include <cmath>

#include "XBase.h"
#include "XGeoClass.h"
#include "XGeoObject.h"
#include "XGeoVector.h"
#include "XNumberText.h"
#include "XParserXML.h"

std::string XGeoInfoString::StringTitle1;
std::string XGeoInfoString::StringTitle2;
std::string XGeoInfoString::InfoAttribute;
std::string XGeoInfoDouble::DoubleTitle1;
std::string XGeoInfoDouble::DoubleTitle2;
std::vector<std::string> XGeoInfoData::ColumnTitles;
std::vector<int32_t> XGeoInfoData::ColumnKinds;

namespace {

// Entry n (counting from 1) of a column list, the default for 0 and beyond the list.
template <typename T>
T ColumnEntry(const std::vector<T>& list, uint16_t column, T fallback) {
  // Columns count from 1 and the vector from 0: with three entries, column 3 reads list[2], while
  // columns 0 and 4 give the fallback. This also covers a row holding fewer values than there are
  // titles.
  if (column == 0 || column > list.size()) return fallback;
  return list[column - 1];
}

// A number read as "%lf" in the C locale; NaN counts as no number, so that the order
// of number columns stays total.
bool ReadNumber(const std::string& text, double& value) {
  return XScanDouble(text, value) && !std::isnan(value);
}

}  // namespace

//-----------------------------------------------------------------------------
// XGeoInfo
//-----------------------------------------------------------------------------
XGeoInfo::~XGeoInfo() = default;

std::string XGeoInfo::Title(uint16_t) const { return "Title"; }
std::string XGeoInfo::Data(uint16_t) const { return "Data"; }
int XGeoInfo::DataType(uint16_t) const { return 0; }

int XGeoInfo::Compare(const XGeoInfo* other, uint16_t column) const {
  // A null row compares as an empty text, so a non-empty cell is greater than it and an empty one
  // equal.
  return CompareText(Data(column), other != nullptr ? other->Data(column) : std::string());
}

XPt2D XGeoInfo::Position() const { return XPt2D(XGEO_NO_DATA, XGEO_NO_DATA); }

int XGeoInfo::CompareText(const std::string& a, const std::string& b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; i++) {
    // Plain char may be signed, and a byte such as 0xE9 would then be negative and sort before the
    // ASCII letters. Read as unsigned it is 233 and comes after 'z' (122).
    const int ca = static_cast<unsigned char>(a[i]);
    const int cb = static_cast<unsigned char>(b[i]);
    if (ca != cb) return ca - cb;
  }
  // One text is the beginning of the other: the difference of the lengths.
  const long long diff = static_cast<long long>(a.size()) - static_cast<long long>(b.size());
  // The 64-bit difference is clamped because narrowing it directly could change its sign for very
  // long texts. In the ordinary case "abc" against "ab" gives 1.
  if (diff > INT_MAX) return INT_MAX;
  if (diff < -INT_MAX) return -INT_MAX;
  return static_cast<int>(diff);
}

std::string XGeoInfo::ObjectName() const {
  if (InfoObject == nullptr) return std::string();
  switch (InfoObject->ObjectType()) {
    case XGeoObjectVector: {
      const XGeoVector* vector = dynamic_cast<const XGeoVector*>(InfoObject);
      // ObjectType only reports a kind, so the cast result is tested as well before OwnerClass is
      // reached through it.
      if (vector == nullptr || vector->OwnerClass == nullptr) return std::string();
      return vector->OwnerClass->Name();
    }
    case XGeoObjectMap:
    case XGeoObjectLayer:
    case XGeoObjectClass:
      return InfoObject->Name();
    default:
      return std::string();
  }
}

//-----------------------------------------------------------------------------
// XGeoInfoString
//-----------------------------------------------------------------------------
XGeoInfoString::~XGeoInfoString() = default;

std::string XGeoInfoString::Title(uint16_t column) const {
  switch (column) {
    case 1:
      return StringTitle1;
    case 2:
      return StringTitle2;
    case 3:
      return InfoAttribute;
    default:
      return std::string();
  }
}

std::string XGeoInfoString::Data(uint16_t column) const {
  switch (column) {
    case 1:
      return ObjectName();
    case 2:
      return Text;
    case 3: {
      // The order of the tests matters: InfoObject is dereferenced only once it is known not to be
      // null.
      if (InfoAttribute.empty() || InfoObject == nullptr ||
          InfoObject->ObjectType() != XGeoObjectVector)
        return std::string();
      const XGeoVector* vector = dynamic_cast<const XGeoVector*>(InfoObject);
      return vector != nullptr ? vector->FindAttribute(InfoAttribute, false) : std::string();
    }
    default:
      return std::string();
  }
}

//-----------------------------------------------------------------------------
// XGeoInfoDouble
//-----------------------------------------------------------------------------
XGeoInfoDouble::~XGeoInfoDouble() = default;

std::string XGeoInfoDouble::Title(uint16_t column) const {
  return column == 1 ? DoubleTitle1 : DoubleTitle2;
}

std::string XGeoInfoDouble::Data(uint16_t column) const {
  switch (column) {
    case 1:
      return ObjectName();
    case 2:
      return Text;
    case 3: {
      return XFixedText(Value, 2);  // "%.2lf", in the C locale
    }
    default:
      return std::string();
  }
}

//-----------------------------------------------------------------------------
// XGeoInfoData
//-----------------------------------------------------------------------------
XGeoInfoData::~XGeoInfoData() = default;

std::string XGeoInfoData::Title(uint16_t column) const {
  return ColumnEntry(ColumnTitles, column, std::string());
}
std::string XGeoInfoData::Data(uint16_t column) const {
  return ColumnEntry(Values, column, std::string());
}
int XGeoInfoData::DataType(uint16_t column) const {
  // A column with no recorded kind counts as text, so Compare then orders it byte by byte.
  return ColumnEntry(ColumnKinds, column, int32_t(0));
}

int XGeoInfoData::Compare(const XGeoInfo* other, uint16_t column) const {
  const std::string mine = Data(column);
  const std::string theirs = other != nullptr ? other->Data(column) : std::string();
  if (DataType(column) == 0) return CompareText(mine, theirs);
  double a = 0.0;
  double b = 0.0;
  const bool hasA = ReadNumber(mine, a);
  const bool hasB = ReadNumber(theirs, b);
  // The sign comes from comparisons, not from a - b, which would truncate to 0 as an int for 0.4
  // against 0.1 and make them equal.
  if (hasA && hasB) return a > b ? 1 : (a < b ? -1 : 0);
  // Exactly one cell holds a number here, and it is the greater: "abc" sorts before -5.
  if (hasA != hasB) return hasA ? 1 : -1;
  return CompareText(mine, theirs);
}

void XGeoInfoData::AddColumn(const char* title, int32_t kind) {
  // Title and kind are appended together so that both lists keep the same length and one column
  // number serves for both.
  ColumnTitles.push_back(title != nullptr ? title : "");
  ColumnKinds.push_back(kind);
}

//-----------------------------------------------------------------------------
// XGeoInfoDataXY
//-----------------------------------------------------------------------------
XGeoInfoDataXY::XGeoInfoDataXY(XGeoObject* object, const std::vector<std::string>& values,
                               bool mark)
    : XGeoInfoData(object, values, mark), Point(XGEO_NO_DATA, XGEO_NO_DATA) {}

XGeoInfoDataXY::~XGeoInfoDataXY() = default;
