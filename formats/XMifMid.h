// The source that a MIF/MID pair becomes in the data base. Reading the .mif keeps,
// per object, only what finds it again: its kind, its frame, its .mid row and, for
// lines and areas, the position of its coordinates. Vertices are parsed again from the
// .mif on every load, attribute values read from the .mid when asked for. The same
// class rewrites a .mif with converted coordinates for the batch reprojection.
//
// The coordinate system and character set clauses are not interpreted on import.
//
// Every object of the file (point, line, polyline, region, arc, ellipse, rectangle,
// rounded rectangle, text, multipoint, collection, none) takes the next .mid row; the
// parts of a collection take none, its areas and lines becoming objects of its row.
// Only points, lines, polylines and regions become objects; the other kinds keep their
// row so that the rows after them stay paired.
//
// The drawing thread loads geometry while the main thread reads attributes: one lock
// per source is held across every seek and read of either file, and guards the .mid
// line counter and the cached row too.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>
#include <vector>

#include "XGeoMap.h"
#include "XTextScanner.h"

class XError;
class XGeoBase;
class XGeoClass;
class XGeodConverter;
class XGeoMLine2D;

class XMifMid : public XGeoMap {
 public:
  XMifMid();
  ~XMifMid() override;

  // Reads the header and the objects. Errors: "XMifMid::Read" code 3 (open) and the
  // header's. A number that cannot be read ends the object list; the objects read
  // until then stay, and the result is true.
  bool Read(const char* path, XError* error = nullptr);
  // Reads header keywords from the current position up to and including DATA; the
  // delimiter starts as a tab. "XMifMid::ReadHeader" code 7 when the header ends first.
  bool ReadHeader(XError* error);
  // Reads that many column lines (name, type and the rest of the line) into the
  // column vectors, emptied first; stops at the first line that cannot be read.
  void ReadColumns(uint16_t count);
  // Puts every object into the class and replaces the class schema by the columns.
  void SetClass(XGeoClass* cls);

  // The name, value pairs of a .mid row (list emptied first); false when the .mid
  // cannot be opened or has no such row. The last row read is kept.
  bool ReadRow(uint32_t row, std::vector<std::string>& list);
  // The value of the first column of exactly that name in a row; "" when there is
  // none or the row cannot be read.
  std::string ReadValue(uint32_t row, const std::string& name);

  // Writes a copy of the source .mif with every coordinate converted by the converter
  // (its codes set). Errors: "XMifMid::Convert" code 3 (open, create), 7 (a number that
  // cannot be read: the copy ends), 2 (a point the converter refuses: its object is
  // written as NONE and the copy goes on), 6 (the copy cannot be written); false after
  // any of them.
  bool Convert(const char* source, const char* destination, XGeodConverter* converter,
               XError* error = nullptr);

  // Loading, for the objects: the caller holds Mutex() and has sized the arrays by the
  // object's counts. False when a number is missing or a count differs.
  bool ParseLine(uint64_t position, double* xy);
  bool ParseSections(uint64_t position, bool withCount, int32_t parts, uint32_t points,
                     int32_t* starts, double* xy);
  std::mutex& Mutex() { return m_Mutex; }

  const std::string& Path() const { return m_strPath; }
  uint16_t Version() const { return m_Version; }
  char Delimiter() const { return m_Delimiter; }
  // The text after CHARSET, as the header gives it; "" when there is none.
  const std::string& Charset() const { return m_strCharset; }
  const std::vector<std::string>& ColumnNames() const { return m_ColumnNames; }
  const std::vector<std::string>& ColumnTypes() const { return m_ColumnTypes; }

 protected:
  // Opens a file of the pair for reading, in binary mode; null when it cannot be.
  virtual std::unique_ptr<std::streambuf> OpenFile(const std::string& path);

 private:
  bool OpenMif(const char* path);
  void ReadObjects();
  void ReadPoint(uint32_t row);
  void ReadLine(uint32_t row);
  void ReadPline(char after, uint32_t row);
  void ReadRegion(uint32_t row);
  // Reads up to count sections (point count, then pairs) into the object's counts and
  // frame; stops at the first number that fails.
  void ReadSections(XGeoMLine2D* object, uint32_t count);
  // The .mid line of the row, through the line counter.
  bool MidLine(uint32_t row, std::string& line);
  // The values of the line, up to column last included.
  void SplitValues(const std::string& line, size_t last, std::vector<std::string>& values) const;

  std::string m_strPath;
  uint16_t m_Version = 0;
  char m_Delimiter = '\t';
  std::string m_strCharset;
  std::vector<std::string> m_ColumnNames;
  std::vector<std::string> m_ColumnTypes;

  std::mutex m_Mutex;
  XTextScanner m_Mif;
  XTextScanner m_Mid;
  uint32_t m_MidLine = 0;  // the .mid line at which the scanner stands
  int64_t m_CachedRow = -1;
  std::vector<std::string> m_CachedValues;
};

// Reads the .mif into a new source, puts its objects into the class named after the
// file in the layer named after its folder, and adds the source to the parent map or,
// without one, to the base. The class, or null when the file cannot be read.
XGeoClass* ImportMifMid(XGeoBase* base, const std::string& path, XGeoMap* parent = nullptr);
