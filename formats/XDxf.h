// The source that an ASCII DXF drawing becomes in the data base. Reading walks the
// group-code pairs once and turns the POINT, INSERT, TEXT, LINE, POLYLINE and
// LWPOLYLINE entities of the ENTITIES section into objects, one class per DXF layer in
// the data-base layer named after the file; everything else is passed over. Lines and
// polygons keep where their group codes begin and read their vertices again from there.
//
// The drawing thread and the main thread both load geometry, so every on-demand read
// holds the source's lock from its seek to its last line.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "XFile.h"
#include "XGeoMap.h"
#include "XReadWindow.h"

class XError;
class XGeoBase;
class XGeodConverter;

class XDxf : public XGeoMap {
 public:
  XDxf();
  ~XDxf() override;

  // Reads the file into objects of the classes of the base (one per DXF layer, with
  // "LAYER0", created even when it stays empty, for entities without a layer). Code 3
  // with origin "XDxf::Read" when the file cannot be opened; any content reads, what
  // is not understood being passed over. The file stays open for LoadGeom. Drawings
  // of version AC1021 on hold UTF-8 texts and set the source's UTF-8 flag.
  bool Read(const char* path, XGeoBase* base, XError* error = nullptr);

  // Reads the vertices of the entity whose group codes begin at offset into arrays of
  // count vertices (xy: 2 x count; z, when given: count; zRange, when given: 2). For a
  // POLYLINE only the pairs from its first VERTEX on count. The reading ends at a code
  // 0 pair that is not a VERTEX, or at the end of the file. True when exactly count
  // vertices were found, or count - 1, the last place then taking a copy of the first
  // (the closing vertex of a closed polyline that does not repeat its first). Never
  // stores past count: more vertices give false.
  bool ReadVertices(uint64_t offset, bool polyline, double* xy, uint32_t count, double* z,
                    double* zRange);

  // Writes a copy of the source file with the points of its HEADER, TABLES and
  // ENTITIES sections converted by the converter; every other line is copied as read.
  // Creates no object. Code 3 with origin "XDxf::Convert" when a file cannot be
  // opened, code 2 for each point the converter refuses (it keeps its own values and
  // the copy goes on), code 6 when the copy cannot be written whole. True when every
  // point converted and the copy was written.
  bool Convert(const char* source, const char* target, XGeodConverter* converter,
               XError* error = nullptr);

  // "Inconnu" until Read or Convert sets it.
  const std::string& Path() const { return m_strPath; }

 private:
  std::string m_strPath;
  XFile m_File;
  XReadWindow m_In;
  std::mutex m_Mutex;  // held across every seek and read of m_In
};

// Reads the file into a new source and adds it to the parent map or, without one, to
// the base; false, the source deleted, when the file cannot be opened.
bool ImportDxf(XGeoBase* base, const std::string& path, XGeoMap* parent = nullptr);
