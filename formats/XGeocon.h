// The source that a Geoconcept text export becomes in the data base: one object per data
// line, in the class named by the line's class and subclass fields. Reading keeps, per
// object, its frame, its counts and where its line starts; vertices and attributes are
// parsed again from that line on every request.
//
// A data line is an identifier, the separator character right after it, then the
// fields: class, subclass, object name, value count, the values, the first vertex (X, Y
// and, after a "//$3DOBJECT" line, Z or "NOZ"), then for lines and polygons the further
// vertices, relative to the previous one or absolute, and an optional ring section.
// Lines starting with "//" are headers and markers; "//$FIELDS" lines name the values
// of a subclass.
//
// Every parse (a line of Read or Convert, a load, an attribute read) fills the source's
// current fields and work buffers shared by all sources; one process-wide lock covers
// each parse, since the drawing thread loads objects while the main thread reads their
// attributes. The buffers are made on first use and freed with the last source.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "XBase.h"
#include "XFile.h"
#include "XFrame.h"
#include "XGeoMap.h"
#include "XGeoSchema.h"
#include "XReadWindow.h"

class XError;
class XGeoBase;
class XGeoClass;
class XGeodConverter;
class XGeoVector;

// The kind of the line last parsed.
enum XGeoconKind : int32_t {
  XGeoconNone = 0,  // comment, header, empty or refused line
  XGeoconPoint = 1,
  XGeoconLine = 2,
  XGeoconPolygon = 3
};

// The geometry of the line last parsed, in the work buffers (valid under the lock).
struct XGeoconGeometry {
  int32_t Kind = XGeoconNone;
  uint32_t Count = 0;              // vertices, every ring together
  const double* XY = nullptr;      // 2 x Count
  const double* Z = nullptr;       // Count; -1e38 for "NOZ" and for 2D lines
  const double* ZRange = nullptr;  // smallest and largest Z above -1e38
  int32_t RingCount = 0;           // 0 without a ring section, else 1 + inner rings
  const int32_t* Rings = nullptr;  // RingCount ring starts, the first 0
};

class XGeocon : public XGeoMap {
 public:
  // The format's limits: characters of a line, vertices and rings of an object.
  static constexpr size_t MaxLine = 3600000;
  static constexpr uint32_t MaxVertices = 120000;
  static constexpr int32_t MaxRings = 200;

  // Named "GeoConcept", no path.
  XGeocon();
  // Frees the work buffers when it is the last source.
  ~XGeocon() override;

  // Reads the file into objects of the classes of the base. Code 3 with origin
  // "XGeocon::Read" when it cannot be opened; code 7 for each refused line or bad
  // "//$FIELDS" line, reading going on. The file stays open for the on-demand reads.
  bool Read(const char* path, XGeoBase* base, XError* error = nullptr);

  // Parses the object's line at the offset (with Z values for a 3D object) and hands
  // its geometry to the setter, which copies it into the object's arrays. False when
  // the line cannot be read or no longer gives an object.
  bool LoadObject(uint64_t offset, bool is3D,
                  const std::function<bool(const XGeoconGeometry&)>& setter);
  // "Nom", the name, value pairs of the object's values, then "Identifiant GéoConcept"
  // (the list emptied first). The value names come from the "//$FIELDS" schema of the
  // line's subclass, else from the class's schema; "Att%02d" where neither has one.
  // Empty values before the first one are left out.
  bool ReadAttributes(uint64_t offset, std::vector<std::string>& list, const XGeoClass* cls);

  // Writes a copy of the source file with every vertex converted; "//$FIELDS" lines are
  // copied, marker lines are written anew before each object, other header lines are
  // dropped. Code 3 with origin "XGeocon::Convert" when a file cannot be opened, 7 for
  // each line that cannot be parsed, 2 for each object a point of which the converter
  // refuses (the object is left out), 6 when the copy cannot be written whole. True
  // when every object was written.
  bool Convert(const char* source, const char* target, XGeodConverter* converter,
               XError* error = nullptr);

  const std::string& Path() const { return m_strPath; }
  // The "//$FIELDS" schemas met, one per such line, named after their subclass.
  const std::vector<XGeoSchema>& HeaderSchemas() const { return m_HeaderSchemas; }

 private:
  struct WorkBuffers;
  class Fields;

  // The buffers shared by every source; made on first use, under the lock.
  static WorkBuffers& Work();
  // The line last read, under the lock.
  static const std::string& LineBuffer();
  static std::mutex s_Mutex;  // held across every parse of any source
  static WorkBuffers* s_Work;
  static size_t s_Sources;

  // Opens the path through the window; false when it cannot be opened.
  bool Open(const char* path);
  // Reads the line at the window's cursor into the line buffer; false at the end.
  bool NextLine();
  // Parses the line buffer (kind, current fields, buffers); false for a refused object
  // or a bad "//$FIELDS" line.
  bool ParseLine();
  // Identifier, separator, class, subclass, object name and value count of a data line.
  bool ParseHead(Fields& fields);
  bool ParseData();
  bool ParseGeometry(Fields& fields);
  // Parses the "//$FIELDS" line in the line buffer into a header schema.
  bool ReadFieldsHeader();
  // The Z range of the parsed object; widens the source's Z range.
  void UpdateZRange();
  XGeoconGeometry Geometry() const;
  // The object the parsed line makes.
  XGeoVector* NewObject(uint64_t offset) const;
  // The parsed object of Convert converted and written; false when a point is refused.
  bool WriteConverted(std::ostream& out, XGeodConverter* converter, int decimals);

  std::string m_strPath;
  XFile m_File;
  XReadWindow m_In;
  bool m_bTooLong = false;  // the last line read was cut at MaxLine

  // The current fields: what the last parse of this source found.
  bool m_b3D = false;
  int32_t m_nKind = XGeoconNone;
  uint32_t m_nId = 0;
  std::string m_strClass;
  std::string m_strSubclass;
  std::string m_strName;
  uint16_t m_nValueCount = 0;
  uint32_t m_nVertexCount = 0;
  double m_ZRange[2] = {XGEO_NO_DATA, XGEO_NO_DATA};
  int32_t m_nRingCount = 0;
  std::vector<std::string> m_Values;
  std::vector<XGeoSchema> m_HeaderSchemas;
};

// Reads the file into a new source and adds it to the parent map or, without one, to
// the base; false, the source deleted, when the file cannot be opened.
bool ImportGeocon(XGeoBase* base, const std::string& path, XGeoMap* parent = nullptr);
