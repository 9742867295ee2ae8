// Writes a .shp and its .shx record by record. Both files get room for their main
// header first; each record goes out as it comes (through large stream buffers), and
// the headers, whose shape type, length, box and Z range depend on every record, are
// written over that room at the end. A class of a million objects is thus written
// without holding its records, and the bytes are those a writer of held records gives.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "XShapefileRecord.h"

class XError;

class XShapefileWriter {
 public:
  XShapefileWriter();
  ~XShapefileWriter();
  XShapefileWriter(const XShapefileWriter&) = delete;
  XShapefileWriter& operator=(const XShapefileWriter&) = delete;

  // Opens stem.shp and stem.shx, truncating, and writes the room of their headers.
  // The reserved words of the header given are kept; the rest is computed from the
  // records. With a shape type other than 0, every record must be of that type or a
  // null shape. False, with Error "XShapefile::Write" code 3, when a file cannot be
  // opened (nothing is left open).
  bool Open(const std::string& stem, const XShapefileHeader& header = XShapefileHeader(),
            int32_t shapeType = XShapeNull, XError* error = nullptr);
  // Appends one record, numbered from 1. A record of an unknown type or without the
  // arrays its counts call for goes out as a null shape, so that the record keeps its
  // row and the file stays readable. A record of another shape type than the file's
  // (the first one that is not a null shape) is refused: Error "XShapefile::Write"
  // code 10, nothing written, false.
  bool Add(XShapefileRecord& record, XError* error = nullptr);
  // Appends a null-shape record.
  bool AddNull();
  // Writes both headers over their room and closes the files; false, with Error
  // "XShapefile::Write (m_Header)" code 6, when a write failed.
  bool Close(XError* error = nullptr);
  // Closes both files emptied, after a refused record.
  void Abort();

  // The header of the .shx, as Close writes it.
  const XShapefileHeader& Header() const { return m_Header; }
  uint32_t RecordCount() const { return m_Count; }

 private:
  bool WriteNull();

  std::string m_Stem;
  std::ofstream m_Shp;
  std::ofstream m_Shx;
  std::vector<char> m_ShpBuffer;
  std::vector<char> m_ShxBuffer;
  XShapefileHeader m_Header;
  uint64_t m_Bytes = 0;  // .shp bytes written, header included
  uint32_t m_Count = 0;
  bool m_HasBox = false;
};
