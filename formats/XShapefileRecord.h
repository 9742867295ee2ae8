// The two binary files of a Shapefile triple as they are read and written: the main
// header shared by the .shp and the .shx (100 bytes), the 8-byte record header, and
// one whole record (shape type, counts, coordinates, parts, Z and M values) as the
// writers and the reprojection hold it in memory.
//
// Byte orders are fixed by the format: the file code, the file length and the record
// header are big-endian, everything else little-endian.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "XGeoVector.h"

class XError;
class XGeodConverter;
class XShapefile;

// Shape type codes of the main file.
enum XShapeType : int32_t {
  XShapeNull = 0,
  XShapePoint = 1,
  XShapePolyLine = 3,
  XShapePolygon = 5,
  XShapeMultiPoint = 8,
  XShapePointZ = 11,
  XShapePolyLineZ = 13,
  XShapePolygonZ = 15,
  XShapeMultiPointZ = 18,
  XShapePointM = 21,
  XShapePolyLineM = 23,
  XShapePolygonM = 25,
  XShapeMultiPointM = 28,
  XShapeMultiPatch = 31
};

// The type is one of the codes above.
bool XShapeTypeKnown(int32_t type);

// Content length in bytes (shape type included) of a record of the type with the
// given part and point counts; withMeasures adds the optional M part (for point Z and
// point M, the single M value). 0 for a code outside the table.
int64_t XShapeContentBytes(int32_t type, int64_t parts, int64_t points, bool withMeasures);

// The main header, at offset 0 of the .shp and of the .shx.
class XShapefileHeader {
 public:
  static constexpr int32_t Code = 9994;
  static constexpr int32_t CurrentVersion = 1000;
  static constexpr int Size = 100;

  XShapefileHeader();
  virtual ~XShapefileHeader();

  // Reads the 100 bytes, stopping at the first failed check: a wrong file code stops
  // before the reserved words, a wrong version before the shape type. False on a
  // wrong code, a wrong version or a stream failure.
  bool Read(std::istream* in);
  // Writes the held fields; whether the stream is good.
  bool Write(std::ostream* out) const;

  int32_t FileCode = Code;
  int32_t Reserved[5] = {0, 0, 0, 0, 0};
  int32_t FileLength = 0;  // in 16-bit words, header included; compared unsigned
  int32_t Version = CurrentVersion;
  int32_t ShapeType = XShapeNull;
  double Xmin = 0., Ymin = 0., Xmax = 0., Ymax = 0.;
  double Zmin = 0., Zmax = 0., Mmin = 0., Mmax = 0.;
};

// The 8 bytes in front of every record of the .shp (both big-endian).
class XShapefileRecordHeader {
 public:
  bool Read(std::istream* in);
  bool Write(std::ostream* out) const;

  int32_t Number = 0;         // 1 for the first record
  int32_t ContentLength = 0;  // in 16-bit words, the record header not counted
};

// One record held whole in memory. It owns its arrays; Unload frees all seven.
class XShapefileRecord : public XGeoVector {
 public:
  XShapefileRecord();
  ~XShapefileRecord() override;

  // Reads the content of the record whose header (number, content length in words)
  // was just read; the stream stands at the first byte of the content. A shape type
  // outside the table, a content shorter than its counts need, or a failed array gets
  // an Alert ("XShapefileRecord::Read", 7) and leaves the record with what was read.
  // The stream is always left at the end of the content. False when the content
  // length leaves no room for the shape type, or when the stream fails.
  bool Read(std::istream* in, int32_t number, int32_t contentLength, XError* error = nullptr);
  // Writes the shape type and the content (ContentLength bytes). A type outside the
  // table writes the shape type only, with an Alert.
  bool Write(std::ostream* out, XError* error = nullptr);
  // Content length in bytes, shape type included; the M part counts when m_M exists.
  int64_t ContentLength() const;
  // Fills the record from an object whose geometry is loaded (points, multipoints,
  // lines and polygons; any other kind becomes its frame as one ring).
  bool SetObject(XGeoVector* object);
  // The shape type SetObject gives an object of that kind (XGeoVector::TypeVector),
  // known without loading the object.
  static int32_t ShapeTypeOf(int typeVector);
  // Converts every X, Y in place (heights from the Z values when present); the frame
  // becomes that of the new points. Z, measures and parts are kept. A point that the
  // converter refuses makes the record a null shape, with an Alert
  // ("XShapefileRecord::Convert", 2), and the result false.
  bool Convert(XGeodConverter* converter, XError* error = nullptr);
  // Frees the arrays and makes the record a null shape.
  void SetNull();
  // Every array that the type and counts call for is present, so that Write gives a
  // record of exactly ContentLength bytes.
  bool Coherent() const;

  uint32_t NbPt() const override;
  XPt2D Pt(uint32_t i) const override;
  double* Pts() const override { return m_Pt; }
  double Z(uint32_t i) const override;
  double* Zs() const override { return m_Z; }
  double* ZRange() const override { return m_ZRange; }
  uint32_t NbPart() const override;
  int Part(int i) const override;
  int* Parts() const override { return m_Parts; }
  bool IsLoaded() const override { return m_Pt != nullptr; }
  void Unload() override;

  int32_t m_ShapeType = XShapeNull;
  int32_t m_NbPoints = 0;
  int32_t m_NbParts = 0;
  double* m_Pt = nullptr;          // X, Y of each point
  double* m_Z = nullptr;           // one Z per point
  double* m_ZRange = nullptr;      // Zmin, Zmax
  double* m_M = nullptr;           // one M per point
  double* m_MRange = nullptr;      // Mmin, Mmax
  int32_t* m_Parts = nullptr;      // first point of each part
  int32_t* m_PartTypes = nullptr;  // multipatch part types, as found in the file
  uint64_t m_GeomOffset = 0;       // file position of the geometry arrays
  int32_t m_Number = 0;            // record number; 0 when built from an object
  XShapefile* m_Owner = nullptr;   // the source that holds the record, not owned
  bool m_Decoded = false;          // the last Read decoded the whole content

 private:
  bool ReadContent(std::istream* in, int64_t bytes, XError* error);
  bool ReadMeasures(std::istream* in, int64_t remaining, XError* error);
  bool ReadPoints(std::istream* in);
  bool ReadParts(std::istream* in);
  bool ReadZ(std::istream* in);
  bool AllocRange(double*& range, const char* origin, bool unload, XError* error);
  bool CopyFrom(XGeoVector* object, bool withZ, bool withParts);
};
