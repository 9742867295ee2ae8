// The source that a delimited text file of points (CSV, TXT) becomes in the data base:
// one point per line, X and Y (and Z) taken from chosen columns, either map coordinates
// or longitude and latitude in one of five units, converted to the data projection.
// The other columns are the attributes; no value stays in memory: each point keeps the
// position of its line and reads it again on request, under the source's lock, since
// the drawing thread (labels) and the main thread (information) both ask.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "XFile.h"
#include "XGeoMap.h"
#include "XGeoPoint.h"
#include "XReadWindow.h"

class XError;
class XGeoClass;

// Units of geographic values.
enum XCsvUnit : int {
  XCsvRadians = 0,
  XCsvDegrees = 1,        // 45.12345
  XCsvDegrees100000 = 2,  // 4512345
  XCsvDmsText = 3,        // 45°12'34.5
  XCsvDmsDecimal = 4      // 45.12345 for 45°12'34.5
};

class XCsvFile : public XGeoMap {
 public:
  XCsvFile();
  ~XCsvFile() override;

  // Reads the column titles from the line of that index (0-based) and closes the
  // file. Code 3 with origin "XCsvFile::FindColumns" when it cannot be opened. A file
  // that ends first leaves the titles unchanged.
  bool FindColumns(const char* path, uint32_t titleLine, char separator, XError* error = nullptr);
  // Reads one point per usable line from the line of index firstLine on; the file
  // stays open for the attribute reads. Code 3 with origin "XCsvFile::Read" when it
  // cannot be opened. Lines without usable coordinates are skipped without a message.
  bool Read(const char* path, uint32_t firstLine, uint32_t xColumn, uint32_t yColumn,
            bool geographic, char separator, int unit, uint32_t zColumn, bool is3D,
            XError* error = nullptr);
  // Every point gets the class as its class and joins its list; the schema is kept.
  void SetClass(XGeoClass* cls);

  // Cuts a line into its fields on the separator; fields may be enclosed in double
  // quotes (the separator then stays in them, a doubled quote stands for one quote).
  // Carriage returns and line feeds are dropped. Always true.
  bool SplitLine(const std::string& line, std::vector<std::string>& fields) const;
  // The title, value pairs of the line at that position (every title, the empty text
  // for a missing field); false when the line cannot be read.
  bool ReadRow(uint64_t position, std::vector<std::string>& list);
  // The value of the first column with exactly that title, the empty text when there
  // is none or the line cannot be read.
  std::string ReadValue(uint64_t position, const std::string& column);

  // The degrees of a text of degrees, minutes and seconds ("45°12'34.5", the degree
  // sign as the byte B0 or its UTF-8 pair C2 B0, then an optional word whose last
  // letter W or O (longitude) or S (latitude) turns the sign).
  static double DmsTextDegrees(const std::string& text, bool longitude);
  // The degrees of a value in one of the units.
  static double UnitDegrees(const std::string& text, double value, int unit, bool longitude);

  const std::string& Path() const { return m_strPath; }
  char Separator() const { return m_cSeparator; }
  uint32_t FirstLine() const { return m_nFirstLine; }

  std::vector<std::string> ColumnNames;  // fields of the title line; empty without one

 private:
  // Takes the path, its name and the separator, opens the file through the window and
  // passes over a UTF-8 byte-order mark; false when it cannot be opened. bom tells
  // whether there was one.
  bool Open(const char* path, char separator, bool& bom);
  bool ReadLineAt(uint64_t position, std::string& line);

  std::string m_strPath;
  char m_cSeparator = ',';
  uint32_t m_nFirstLine = 1;
  XFile m_File;
  XReadWindow m_In;
  std::mutex m_Mutex;  // held across every seek and read of m_In
};

class XCsvPoint2D : public XGeoPoint2D {
 public:
  XCsvPoint2D(XCsvFile* owner, uint64_t position);
  ~XCsvPoint2D() override;

  XGeoMap* Map() const override { return m_Owner; }
  bool ReadAttributes(std::vector<std::string>& list) const override;
  // The value of that column in the point's line.
  virtual std::string AttributeValue(const std::string& column) const;

  XCsvFile* m_Owner;    // the source, not owned
  uint64_t m_Position;  // file position of the start of the point's line
};

class XCsvPoint3D : public XCsvPoint2D {
 public:
  XCsvPoint3D(XCsvFile* owner, uint64_t position, double z);
  ~XCsvPoint3D() override;

  double ZMin() const override { return m_Z; }
  double ZMax() const override { return m_Z; }
  double Z(uint32_t) const override { return m_Z; }
  int TypeVector() const override { return XGeoVectorPoint3D; }
  bool Is3D() const override { return true; }

  double m_Z;
};
