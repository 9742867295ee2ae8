// Rows of the result lists that the data tests and measuring tools produce and the
// information panel shows, one column per cell. Column 0 holds the row's mark in the
// panel and no data. A producer fills the program-wide column titles (and, for data
// rows, the column kinds) before it builds its rows, so every row shown at one time
// shares them; they are used on the main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "XPt2D.h"

class XGeoObject;

class XGeoInfo {
 public:
  explicit XGeoInfo(XGeoObject* object = nullptr, bool mark = false)
      : InfoObject(object), Mark(mark) {}
  virtual ~XGeoInfo();

  // Number of columns, column 0 included.
  virtual int NbColumn() const { return 2; }
  virtual std::string Title(uint16_t column) const;
  virtual std::string Data(uint16_t column) const;
  // Kind of the column: 0 text, any other value a number.
  virtual int DataType(uint16_t column) const;
  // Negative, 0 or positive as this row's column is smaller than, equal to or greater
  // than the other's. Here: the texts compared byte by byte as unsigned bytes, a
  // prefix first; case counts and numbers compare as texts (10 before 9).
  virtual int Compare(const XGeoInfo* other, uint16_t column) const;
  virtual XGeoObject* Object() const { return InfoObject; }
  // The row's place; (-1e38, -1e38) when it has none.
  virtual XPt2D Position() const;

  XGeoObject* InfoObject = nullptr;  // the object the row stands for; not owned, may be null
  bool Mark = false;                 // the row's mark, toggled by the panel

 protected:
  // The text comparison of two rows' column texts.
  static int CompareText(const std::string& a, const std::string& b);
  // Column 1 of the object rows: the class of a vector object, the name of a source,
  // layer or class; empty for a row without object, a plain object or a vector object
  // without class.
  std::string ObjectName() const;
};

// A row with one text: column 1 the object's name, 2 the text, 3 (when InfoAttribute
// is set) the value of that attribute on the object.
class XGeoInfoString : public XGeoInfo {
 public:
  explicit XGeoInfoString(XGeoObject* object = nullptr, const std::string& text = std::string(),
                          bool mark = false)
      : XGeoInfo(object, mark), Text(text) {}
  ~XGeoInfoString() override;

  int NbColumn() const override { return InfoAttribute.empty() ? 3 : 4; }
  std::string Title(uint16_t column) const override;
  std::string Data(uint16_t column) const override;

  std::string Text;

  static std::string StringTitle1;  // title of column 1
  static std::string StringTitle2;  // title of column 2
  // Title of column 3 and the name of the attribute it shows.
  static std::string InfoAttribute;
};

// A row with a text and a number (written with two decimals, compared as text).
class XGeoInfoDouble : public XGeoInfo {
 public:
  explicit XGeoInfoDouble(XGeoObject* object = nullptr, const std::string& text = std::string(),
                          double value = 0.0, bool mark = false)
      : XGeoInfo(object, mark), Text(text), Value(value) {}
  ~XGeoInfoDouble() override;

  int NbColumn() const override { return 4; }
  // DoubleTitle1 for column 1, DoubleTitle2 for every other column.
  std::string Title(uint16_t column) const override;
  std::string Data(uint16_t column) const override;

  std::string Text;
  double Value = 0.0;

  static std::string DoubleTitle1;
  static std::string DoubleTitle2;
};

// A row of texts, one per data column, under the program-wide ColumnTitles and
// ColumnKinds. Number columns compare by value.
class XGeoInfoData : public XGeoInfo {
 public:
  explicit XGeoInfoData(XGeoObject* object = nullptr, const std::vector<std::string>& values = {},
                        bool mark = true)
      : XGeoInfo(object, mark), Values(values) {}
  ~XGeoInfoData() override;

  int NbColumn() const override { return static_cast<int>(Values.size()) + 1; }
  std::string Title(uint16_t column) const override;
  std::string Data(uint16_t column) const override;
  int DataType(uint16_t column) const override;
  // In a number column both texts are read as numbers in the C locale: the greater
  // number is the greater row and equal numbers are equal; a text holding no number
  // sorts before every number, and such texts compare as texts among themselves. In
  // a text column, the text comparison.
  int Compare(const XGeoInfo* other, uint16_t column) const override;

  // Appends a column to the program-wide lists, whatever row it is called on.
  static void AddColumn(const char* title, int32_t kind);

  std::vector<std::string> Values;  // column 1 onwards

  static std::vector<std::string> ColumnTitles;
  static std::vector<int32_t> ColumnKinds;  // 0 text; 2 counts, 3 measures
};

// A data row with a place.
class XGeoInfoDataXY : public XGeoInfoData {
 public:
  explicit XGeoInfoDataXY(XGeoObject* object = nullptr, const std::vector<std::string>& values = {},
                          bool mark = true);
  ~XGeoInfoDataXY() override;

  XPt2D Position() const override { return Point; }

  XPt2D Point;  // (-1e38, -1e38) until the producer sets it
};
