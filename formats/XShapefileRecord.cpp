/*
 * Decodes Shapefile headers and records from a stream, builds records from vector objects in
 * memory, and writes both out. Read resets the record and lets ReadContent take type, box and
 * counts, check them against the content length, then fill the arrays in file order. SetObject
 * fills the same members from an object, Convert changes the coordinates in place, and Write puts
 * them out. XShapeContentBytes gives the sizes for the reader's checks and for ContentLength, so
 * it must change together with Write. Counts and arrays are separate state: Unload frees the
 * arrays but keeps the counts, and Coherent checks that they agree before a write.
 */
#include "XShapefileRecord.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <new>
#include <ostream>

#include "XBase.h"
#include "XEndian.h"
#include "XError.h"
#include "XGeodConverter.h"

namespace {
constexpr bool kBig = false;    // big-endian data
constexpr bool kLittle = true;  // little-endian data

// Content above this size is checked against the stream's length before its arrays
// are allocated, so that a forged count cannot make a large allocation.
constexpr int64_t kCheckedContent = int64_t(1) << 20;

// The sink is optional: without one the report is dropped and the caller's result is unchanged.
void Alert(XError* error, const char* origin, int code) {
  if (error) error->Alert(origin, code);
}

// Bytes left in the stream from its current position; -1 when unknown.
int64_t StreamRemaining(std::istream* in) {
  std::streamoff here = in->tellg();
  if (here < 0) return -1;
  in->seekg(0, std::ios::end);
  std::streamoff end = in->tellg();
  // The stream goes back to its place before the tests, since the caller reads on from there.
  in->seekg(here, std::ios::beg);
  if (end < 0 || !in->good()) return -1;
  return int64_t(end - here);
}

// The types with a part count and a parts array in the file. A multipatch is tested apart because
// a second array, the part types, follows its parts.
bool IsPolyType(int32_t t) {
  return t == XShapePolyLine || t == XShapePolygon || t == XShapePolyLineZ || t == XShapePolygonZ ||
         t == XShapePolyLineM || t == XShapePolygonM;
}

// The types with a Z range followed by one Z per point. Point Z is absent: its single value has no
// range in the file and is held in m_ZRange.
bool HasZPart(int32_t t) {
  return t == XShapePolyLineZ || t == XShapePolygonZ || t == XShapeMultiPointZ ||
         t == XShapeMultiPatch;
}

// Point Z is not listed because the single-point types are read and written in branches of their
// own, which do not reach this test.
bool MayCarryMeasures(int32_t t) {
  return t == XShapePolyLineZ || t == XShapePolygonZ || t == XShapeMultiPointZ ||
         t == XShapePointM || t == XShapePolyLineM || t == XShapePolygonM ||
         t == XShapeMultiPointM || t == XShapeMultiPatch;
}
}  // namespace

bool XShapeTypeKnown(int32_t type) {
  // The codes have gaps (2 and 4, for instance), so a range test would accept types that have no
  // layout here.
  switch (type) {
    case XShapeNull:
    case XShapePoint:
    case XShapePolyLine:
    case XShapePolygon:
    case XShapeMultiPoint:
    case XShapePointZ:
    case XShapePolyLineZ:
    case XShapePolygonZ:
    case XShapeMultiPointZ:
    case XShapePointM:
    case XShapePolyLineM:
    case XShapePolygonM:
    case XShapeMultiPointM:
    case XShapeMultiPatch:
      return true;
    default:
      return false;
  }
}

// The constants are sums of fixed fields: 44 is type 4, box 32 and two counts of 4; a multipoint
// has one count, hence 40. A Z or an M part adds 16 for its range and 8 per point. A polyline Z of
// 1 part and 2 points takes 60 + 4 + 48 = 112 bytes, or 76 + 4 + 64 = 144 with measures. The
// 64-bit arguments keep the largest 32-bit counts from overflowing.
int64_t XShapeContentBytes(int32_t type, int64_t p, int64_t n, bool m) {
  switch (type) {
    case XShapeNull:
      return 4;
    case XShapePoint:
      return 20;
    case XShapePointZ:
      return m ? 36 : 28;
    case XShapePointM:
      return m ? 28 : 20;
    case XShapePolyLine:
    case XShapePolygon:
      return 44 + 4 * p + 16 * n;
    case XShapeMultiPoint:
      return 40 + 16 * n;
    case XShapePolyLineZ:
    case XShapePolygonZ:
      return m ? 76 + 4 * p + 32 * n : 60 + 4 * p + 24 * n;
    case XShapeMultiPointZ:
      return m ? 72 + 32 * n : 56 + 24 * n;
    case XShapePolyLineM:
    case XShapePolygonM:
      return m ? 60 + 4 * p + 24 * n : 44 + 4 * p + 16 * n;
    case XShapeMultiPointM:
      return m ? 56 + 24 * n : 40 + 16 * n;
    case XShapeMultiPatch:
      return m ? 76 + 8 * p + 32 * n : 60 + 8 * p + 24 * n;
    default:
      // Zero is below any content length, so a size check alone would let an unknown type through;
      // ReadContent tests XShapeTypeKnown first.
      return 0;
  }
}

//-----------------------------------------------------------------------------
// XShapefileHeader
//-----------------------------------------------------------------------------
XShapefileHeader::XShapefileHeader() = default;
XShapefileHeader::~XShapefileHeader() = default;

// Values go straight into the fields, so after false the header may mix values just read with
// earlier ones. The sequence is the file layout: 4 + 20 + 4 + 4 + 4 + 64 = 100 bytes.
bool XShapefileHeader::Read(std::istream* in) {
  if (!in) return false;
  XEndian endian;
  if (!endian.Read(in, kBig, &FileCode, 4) || FileCode != Code) return false;
  for (int32_t& word : Reserved)
    if (!endian.Read(in, kBig, &word, 4)) return false;
  if (!endian.Read(in, kBig, &FileLength, 4)) return false;
  if (!endian.Read(in, kLittle, &Version, 4) || Version != CurrentVersion) return false;
  if (!endian.Read(in, kLittle, &ShapeType, 4)) return false;
  // The file stores both minima of the X, Y box before both maxima, then the Z pair and the M
  // pair; Write must keep the same sequence.
  for (double* v : {&Xmin, &Ymin, &Xmax, &Ymax, &Zmin, &Zmax, &Mmin, &Mmax})
    if (!endian.Read(in, kLittle, v, 8)) return false;
  return in->good();
}

bool XShapefileHeader::Write(std::ostream* out) const {
  if (!out) return false;
  XEndian endian;
  endian.Write(out, kBig, &FileCode, 4);
  for (const int32_t& word : Reserved) endian.Write(out, kBig, &word, 4);
  endian.Write(out, kBig, &FileLength, 4);
  endian.Write(out, kLittle, &Version, 4);
  endian.Write(out, kLittle, &ShapeType, 4);
  for (const double* v : {&Xmin, &Ymin, &Xmax, &Ymax, &Zmin, &Zmax, &Mmin, &Mmax})
    endian.Write(out, kLittle, v, 8);
  // A failed stream stays failed, so one test after the last field covers all the writes.
  return out->good();
}

//-----------------------------------------------------------------------------
// XShapefileRecordHeader
//-----------------------------------------------------------------------------
bool XShapefileRecordHeader::Read(std::istream* in) {
  if (!in) return false;
  XEndian endian;
  endian.Read(in, kBig, &Number, 4);
  endian.Read(in, kBig, &ContentLength, 4);
  // On false, Number and ContentLength must not be used: either may not have been read.
  return in->good();
}

bool XShapefileRecordHeader::Write(std::ostream* out) const {
  if (!out) return false;
  XEndian endian;
  endian.Write(out, kBig, &Number, 4);
  endian.Write(out, kBig, &ContentLength, 4);
  return out->good();
}

//-----------------------------------------------------------------------------
// XShapefileRecord
//-----------------------------------------------------------------------------
XShapefileRecord::XShapefileRecord() = default;

// Inside a destructor the virtual call runs this class's Unload, even when the object is of a
// derived class.
XShapefileRecord::~XShapefileRecord() { Unload(); }

// Type, counts and Bounds stay as they were; a caller that wants an empty record clears the counts
// itself, as Read, SetObject and SetNull do. The pointers are set to null so that a second call
// frees nothing twice.
void XShapefileRecord::Unload() {
  delete[] m_Pt;
  delete[] m_Z;
  delete[] m_ZRange;
  delete[] m_M;
  delete[] m_MRange;
  delete[] m_Parts;
  delete[] m_PartTypes;
  m_Pt = m_Z = m_ZRange = m_M = m_MRange = nullptr;
  m_Parts = m_PartTypes = nullptr;
}

// The count is signed as in the file; a negative one is given as no points, so that index tests
// and sizes stay valid.
uint32_t XShapefileRecord::NbPt() const { return m_NbPoints > 0 ? uint32_t(m_NbPoints) : 0; }

XPt2D XShapefileRecord::Pt(uint32_t i) const {
  // Single-point records have no m_Pt and always answer no-data here: their coordinates are in
  // Bounds, and the height of a point Z is in m_ZRange.
  if (!m_Pt || i >= NbPt()) return XPt2D(XGEO_NO_DATA, XGEO_NO_DATA);
  return XPt2D(m_Pt[2 * size_t(i)], m_Pt[2 * size_t(i) + 1]);
}

double XShapefileRecord::Z(uint32_t i) const {
  if (!m_Z || i >= NbPt()) return XGEO_NO_DATA;
  return m_Z[i];
}

uint32_t XShapefileRecord::NbPart() const { return m_NbParts > 0 ? uint32_t(m_NbParts) : 0; }

int XShapefileRecord::Part(int i) const {
  // An index outside the table gives 0, which is also the usual start of the first part, so
  // callers should bound the index with NbPart.
  if (!m_Parts || i < 0 || i >= m_NbParts) return 0;
  return m_Parts[i];
}

// Replaces the two-value array of a Z or M range. On failure, unload decides whether the whole
// geometry is dropped or the arrays already read are kept.
bool XShapefileRecord::AllocRange(double*& range, const char* origin, bool unload, XError* error) {
  delete[] range;
  range = XNewArray<double>(2);
  if (range) return true;
  if (error) error->Error(origin, XErrAlloc);
  if (unload) Unload();
  return false;
}

bool XShapefileRecord::ReadPoints(std::istream* in) {
  delete[] m_Pt;
  m_Pt = XNewArray<double>(2 * int64_t(m_NbPoints));
  // False has two causes, which ReadContent tells apart by the pointer: null is a failed
  // allocation, reported and followed by Unload; non-null is a failed stream. ReadParts follows
  // the same convention.
  if (!m_Pt) return false;
  // The array exists even without points, so that IsLoaded is true for an empty geometry that was
  // read.
  if (m_NbPoints == 0) return true;
  XEndian endian;
  return endian.ReadArray(in, kLittle, m_Pt, 8, 2 * uint32_t(m_NbPoints));
}

bool XShapefileRecord::ReadParts(std::istream* in) {
  delete[] m_Parts;
  m_Parts = XNewArray<int32_t>(m_NbParts);
  if (!m_Parts) return false;
  if (m_NbParts == 0) return true;
  XEndian endian;
  return endian.ReadArray(in, kLittle, m_Parts, 4, uint32_t(m_NbParts));
}

// The Z part: the range always, the values when there is at least one point.
bool XShapefileRecord::ReadZ(std::istream* in) {
  XEndian endian;
  // No sink is passed: the failure unloads the record, and ReadContent reports it on finding
  // m_ZRange null.
  if (!AllocRange(m_ZRange, "XShapefileRecord::ReadZGeom (m_ZRange)", true, nullptr)) return false;
  endian.ReadArray(in, kLittle, m_ZRange, 8, 2);
  if (m_NbPoints >= 1) {
    m_Z = XNewArray<double>(m_NbPoints);
    if (!m_Z) return false;
    endian.ReadArray(in, kLittle, m_Z, 8, uint32_t(m_NbPoints));
  }
  // The array reads above are not tested one by one; the state of the stream judges them together.
  return in->good();
}

bool XShapefileRecord::Read(std::istream* in, int32_t number, int32_t contentLength,
                            XError* error) {
  // One record object can serve for many reads: what the last one held goes first, so that a
  // failure cannot leave old arrays under a new number.
  Unload();
  m_NbPoints = m_NbParts = 0;
  m_GeomOffset = 0;
  m_ShapeType = XShapeNull;
  m_Number = number;
  m_Decoded = false;
  if (!in || !in->good()) return false;
  std::streamoff start = in->tellg();
  if (start < 0) return false;
  if (contentLength < 2) {
    // Not even room for the shape type: the next record cannot be found.
    Alert(error, "XShapefileRecord::Read", XErrFormat);
    return false;
  }
  // The length counts 16-bit words: 64 words are 128 bytes. Doubling in 64 bits keeps a length
  // above 2^30 from overflowing.
  const int64_t bytes = 2 * int64_t(contentLength);
  const bool read = ReadContent(in, bytes, error);
  // The state is noted before clear() wipes it; clear() is needed because a seek on a failed
  // stream does nothing.
  const bool streamFailed = in->fail();
  in->clear();
  in->seekg(start + std::streamoff(bytes), std::ios::beg);
  // A content that runs past the end of the stream fails the read too.
  const bool ok = !streamFailed && in->good();
  // Two results are kept apart: m_Decoded tells whether this content was understood, the return
  // value whether the stream can go on to the next record. A content with an unknown type gives an
  // Alert and m_Decoded false, yet true here, and the caller can read on.
  m_Decoded = read && ok;
  if (!m_Decoded) Alert(error, "XShapefileRecord::Read", XErrFormat);
  return ok;
}

bool XShapefileRecord::ReadContent(std::istream* in, int64_t bytes, XError* error) {
  XEndian endian;
  const std::streamoff start = in->tellg();
  if (!endian.Read(in, kLittle, &m_ShapeType, 4)) return false;
  const int32_t type = m_ShapeType;
  if (!XShapeTypeKnown(type)) return false;
  // Bytes after a null type are not looked at; Read seeks past them.
  if (type == XShapeNull) return true;
  // The fixed part (coordinates, or box and counts) must lie inside the content.
  if (XShapeContentBytes(type, 0, 0, false) > bytes) return false;

  double box[4];
  if (type == XShapePoint || type == XShapePointZ || type == XShapePointM) {
    if (!endian.ReadArray(in, kLittle, box, 8, 2)) return false;
    // A point has no box in the file, so its frame has equal minima and maxima. Write and Convert
    // take the coordinates back from there.
    Bounds = XFrame(box[0], box[1], box[0], box[1]);
    if (type == XShapePoint) return true;
    if (type == XShapePointZ) {
      m_GeomOffset = uint64_t(in->tellg());
      double z = XGEO_NO_DATA;
      if (!endian.Read(in, kLittle, &z, 8)) return false;
      if (!AllocRange(m_ZRange, "XShapefileRecord::ReadPoint3D", false, error)) return false;
      m_ZRange[0] = m_ZRange[1] = z;
    }
    return ReadMeasures(in, bytes - int64_t(in->tellg() - start), error);
  }

  if (!endian.ReadArray(in, kLittle, box, 8, 4)) return false;
  Bounds = XFrame(box[0], box[1], box[2], box[3]);
  const bool multiPatch = type == XShapeMultiPatch;
  // The part count comes before the point count. A multipoint has none, and m_NbParts keeps the 0
  // that Read gave it.
  if (IsPolyType(type) || multiPatch) {
    if (!endian.Read(in, kLittle, &m_NbParts, 4)) return false;
  }
  if (!endian.Read(in, kLittle, &m_NbPoints, 4)) return false;
  // A polygon announcing 1 part and 5 points needs 44 + 4 + 80 = 128 bytes; in a content of 100
  // bytes it is refused. Measures are left out of the sum because they are optional.
  if (m_NbParts < 0 || m_NbPoints < 0 ||
      XShapeContentBytes(type, m_NbParts, m_NbPoints, false) > bytes) {
    // Counts that the content cannot hold: nothing is allocated.
    m_NbParts = m_NbPoints = 0;
    return false;
  }
  // An unknown length, -1, is below what is still needed, so a large content is refused on a
  // stream that cannot tell its size.
  if (bytes > kCheckedContent && StreamRemaining(in) < bytes - int64_t(in->tellg() - start)) {
    m_NbParts = m_NbPoints = 0;
    return false;
  }
  m_GeomOffset = uint64_t(in->tellg());

  if (IsPolyType(type) || multiPatch) {
    if (multiPatch) {
      // Allocated ahead of the parts but filled after them, as the file stores all part starts and
      // then all part types.
      m_PartTypes = XNewArray<int32_t>(m_NbParts);
      if (!m_PartTypes) {
        if (error) error->Error("ReadMultiPatch::ReadPolyLine3D (m_PartTypes)", XErrAlloc);
        return false;
      }
    }
    if (!ReadParts(in)) {
      if (!m_Parts) {
        if (error) error->Error("XShapefileRecord::ReadPolyLine3D (m_Parts)", XErrAlloc);
        Unload();
      }
      return false;
    }
    if (multiPatch) {
      if (m_NbParts > 0 && !endian.ReadArray(in, kLittle, m_PartTypes, 4, uint32_t(m_NbParts)))
        return false;
      // For a multipatch the offset moves on to the points; for lines and polygons it stays at the
      // parts array.
      m_GeomOffset = uint64_t(in->tellg());
    }
  }
  if (!ReadPoints(in)) {
    if (!m_Pt) {
      if (error) error->Error("XShapefileRecord::ReadXYGeom (m_Pt)", XErrAlloc);
      Unload();
    }
    return false;
  }
  if (HasZPart(type)) {
    if (!ReadZ(in)) {
      // A missing array means a failed allocation, and the record is emptied. With both present
      // the stream failed, and what was read is kept.
      if (!m_ZRange || (m_NbPoints >= 1 && !m_Z)) {
        if (error)
          error->Error(m_ZRange ? "XShapefileRecord::ReadZGeom (m_Z)"
                                : "XShapefileRecord::ReadZGeom (m_ZRange)",
                       XErrAlloc);
        Unload();
      }
      return false;
    }
  }
  if (!MayCarryMeasures(type)) return true;
  // Only the length tells whether measures follow. For a polyline Z of 1 part and 2 points, 112
  // bytes are read by now: a content of 144 leaves 32, exactly the range and two values, while a
  // content of 112 leaves 0.
  return ReadMeasures(in, bytes - int64_t(in->tellg() - start), error);
}

// The optional M part, read when the content goes on after what was read; a part that
// the rest of the content cannot hold whole is not read.
bool XShapefileRecord::ReadMeasures(std::istream* in, int64_t remaining, XError* error) {
  if (remaining <= 0) return true;
  XEndian endian;
  const int32_t type = m_ShapeType;
  if (type == XShapePointM || type == XShapePointZ) {
    if (remaining < 8) return false;
    double m = XGEO_NO_DATA;
    if (!endian.Read(in, kLittle, &m, 8)) return false;
    const char* origin =
        type == XShapePointM ? "XShapefileRecord::ReadPoint2DM" : "XShapefileRecord::ReadPoint3D";
    if (!AllocRange(m_MRange, origin, false, error)) return false;
    m_MRange[0] = m_MRange[1] = m;
    return true;
  }
  // Five points need 16 + 40 = 56 bytes. With fewer left the record counts as not decoded, though
  // its coordinates stay in memory.
  if (remaining < 16 + 8 * int64_t(m_NbPoints)) return false;
  // For polyline M and polygon M a failed allocation keeps the coordinates already read; for the
  // other types that reach this point it empties the record.
  const bool keepOnFailure = type == XShapePolyLineM || type == XShapePolygonM;
  const char* rangeOrigin = keepOnFailure ? "XShapefileRecord::ReadPolyLine2DM"
                                          : "XShapefileRecord::ReadMGeom (m_MRange)";
  const char* valuesOrigin =
      keepOnFailure ? "XShapefileRecord::ReadPolyLine2DM" : "XShapefileRecord::ReadMGeom (m_M)";
  if (!AllocRange(m_MRange, rangeOrigin, !keepOnFailure, error)) return false;
  if (!endian.ReadArray(in, kLittle, m_MRange, 8, 2)) return false;
  m_M = XNewArray<double>(m_NbPoints);
  if (!m_M) {
    if (error) error->Error(valuesOrigin, XErrAlloc);
    if (!keepOnFailure) Unload();
    return false;
  }
  if (m_NbPoints == 0) return true;
  return endian.ReadArray(in, kLittle, m_M, 8, uint32_t(m_NbPoints));
}

int64_t XShapefileRecord::ContentLength() const {
  // Write gives these two types their M value even when none is held, as no-data, so it is always
  // counted. Elsewhere the M part is written only when m_M exists.
  const bool fixedM = m_ShapeType == XShapePointZ || m_ShapeType == XShapePointM;
  return XShapeContentBytes(m_ShapeType, NbPart(), NbPt(), fixedM || m_M != nullptr);
}

// Every array that the counts call for is present.
bool XShapefileRecord::Coherent() const {
  const int32_t t = m_ShapeType;
  // Single points need no array: Write takes them from Bounds and replaces a missing range by
  // no-data. For the same reason the ranges are not checked below.
  if (t == XShapeNull || t == XShapePoint || t == XShapePointZ || t == XShapePointM) return true;
  if (m_NbPoints < 0 || m_NbParts < 0) return false;
  if (m_NbPoints > 0 && !m_Pt) return false;
  if ((IsPolyType(t) || t == XShapeMultiPatch) && m_NbParts > 0 && !m_Parts) return false;
  if (t == XShapeMultiPatch && m_NbParts > 0 && !m_PartTypes) return false;
  if (HasZPart(t) && m_NbPoints > 0 && !m_Z) return false;
  return true;
}

bool XShapefileRecord::Write(std::ostream* out, XError* error) {
  if (!out) return false;
  XEndian endian;
  const int32_t type = m_ShapeType;
  if (!XShapeTypeKnown(type)) {
    endian.Write(out, kLittle, &type, 4);
    Alert(error, "XShapefileRecord::Write", XErrFormat);
    return out->good();
  }
  // Tested before the first byte goes out, so a refused record leaves nothing in the stream.
  if (!Coherent()) {
    // Counts without their arrays (a record whose geometry failed to read) would
    // give a record of the wrong length.
    if (error) error->Error("XShapefileRecord::Write", XErrCoherence);
    return false;
  }
  endian.Write(out, kLittle, &type, 4);
  const double noData = XGEO_NO_DATA;
  // Arrays go out in one block when the machine's order is the file's.
  auto writeDoubles = [&](const double* v, int64_t n) {
    // With no values v may be null, since Coherent accepts a missing array when its count is zero.
    if (n <= 0) return;
    if (endian.LittleEndian())
      out->write(reinterpret_cast<const char*>(v), std::streamsize(8 * n));
    else
      for (int64_t i = 0; i < n; i++) endian.Write(out, kLittle, &v[i], 8);
  };
  auto writeInts = [&](const int32_t* v, int64_t n) {
    if (n <= 0) return;
    if (endian.LittleEndian())
      out->write(reinterpret_cast<const char*>(v), std::streamsize(4 * n));
    else
      for (int64_t i = 0; i < n; i++) endian.Write(out, kLittle, &v[i], 4);
  };
  const int64_t n = NbPt(), p = NbPart();
  switch (type) {
    case XShapeNull:
      break;
    case XShapePoint:
    case XShapePointZ:
    case XShapePointM: {
      endian.Write(out, kLittle, &Bounds.Xmin, 8);
      endian.Write(out, kLittle, &Bounds.Ymin, 8);
      // The no-data value fills the place of a missing Z or M, so that the length stays the 36 or
      // 28 bytes that ContentLength announces.
      if (type == XShapePointZ) endian.Write(out, kLittle, m_ZRange ? &m_ZRange[0] : &noData, 8);
      if (type != XShapePoint) endian.Write(out, kLittle, m_MRange ? &m_MRange[0] : &noData, 8);
      break;
    }
    default: {
      const double box[4] = {Bounds.Xmin, Bounds.Ymin, Bounds.Xmax, Bounds.Ymax};
      writeDoubles(box, 4);
      if (IsPolyType(type) || type == XShapeMultiPatch) endian.Write(out, kLittle, &m_NbParts, 4);
      endian.Write(out, kLittle, &m_NbPoints, 4);
      // A multipoint built by SetObject may hold a part count, but its layout has no place for
      // parts, so neither count nor array is written.
      if (IsPolyType(type) || type == XShapeMultiPatch) writeInts(m_Parts, p);
      if (type == XShapeMultiPatch) writeInts(m_PartTypes, p);
      writeDoubles(m_Pt, 2 * n);
      if (HasZPart(type)) {
        const double range[2] = {m_ZRange ? m_ZRange[0] : noData, m_ZRange ? m_ZRange[1] : noData};
        writeDoubles(range, 2);
        writeDoubles(m_Z, n);
      }
      if (MayCarryMeasures(type) && m_M) {
        const double range[2] = {m_MRange ? m_MRange[0] : noData, m_MRange ? m_MRange[1] : noData};
        writeDoubles(range, 2);
        writeDoubles(m_M, n);
      }
      break;
    }
  }
  return out->good();
}

bool XShapefileRecord::CopyFrom(XGeoVector* object, bool withZ, bool withParts) {
  const uint32_t n = object->NbPt();
  // Twice the point count, the number of coordinates, must still fit in 32 signed bits.
  if (n > uint32_t(INT32_MAX / 2)) return false;
  m_NbPoints = int32_t(n);
  const double* pts = object->Pts();
  if (n > 0 && !pts) return false;  // the caller did not load the geometry
  m_Pt = XNewArray<double>(2 * int64_t(n));
  if (!m_Pt) return false;
  if (n > 0) std::memcpy(m_Pt, pts, sizeof(double) * 2 * size_t(n));
  if (withZ) {
    m_Z = XNewArray<double>(n);
    m_ZRange = XNewArray<double>(2);
    if (!m_Z || !m_ZRange) return false;
    const double* zs = object->Zs();
    // Objects without a Z array are asked point by point instead.
    for (uint32_t i = 0; i < n; i++) m_Z[i] = zs ? zs[i] : object->Z(i);
    m_ZRange[0] = object->ZMin();
    m_ZRange[1] = object->ZMax();
  }
  if (withParts) {
    const uint32_t parts = object->NbPart();
    if (parts > uint32_t(INT32_MAX)) return false;
    m_NbParts = int32_t(parts);
    m_Parts = XNewArray<int32_t>(parts > 0 ? parts : 1);
    if (!m_Parts) return false;
    // The first part starts at point 0, so the source's own table is needed only from two parts
    // on.
    m_Parts[0] = 0;
    if (parts >= 2) {
      const int* src = object->Parts();
      if (!src) return false;
      std::memcpy(m_Parts, src, sizeof(int32_t) * parts);
    }
  }
  return true;
}

// Single and multiple lines share one code, as a record holds any number of parts. SetObject
// switches on the same kinds and takes its Z choice from this code, so a kind added here must be
// added there too.
int32_t XShapefileRecord::ShapeTypeOf(int typeVector) {
  switch (typeVector) {
    case XGeoVectorPoint2D:
      return XShapePoint;
    case XGeoVectorPoint3D:
      return XShapePointZ;
    case XGeoVectorMPoint2D:
      return XShapeMultiPoint;
    case XGeoVectorMPoint3D:
      return XShapeMultiPointZ;
    case XGeoVectorLine2D:
    case XGeoVectorMLine2D:
      return XShapePolyLine;
    case XGeoVectorLine3D:
    case XGeoVectorMLine3D:
      return XShapePolyLineZ;
    case XGeoVectorPoly3D:
    case XGeoVectorMPoly3D:
      return XShapePolygonZ;
    default:
      // Polygons, and rasters, grids and unknown kinds as their frame.
      return XShapePolygon;
  }
}

bool XShapefileRecord::SetObject(XGeoVector* object) {
  Unload();
  m_NbPoints = m_NbParts = 0;
  m_GeomOffset = 0;
  m_Number = 0;
  m_Owner = nullptr;
  m_ShapeType = XShapeNull;
  if (!object) return false;
  // For a 2D point this frame is the whole geometry, which is why its case below copies nothing.
  Bounds = object->Frame();
  bool ok = true;
  const int kind = object->TypeVector();
  m_ShapeType = ShapeTypeOf(kind);
  switch (kind) {
    case XGeoVectorPoint2D:
      break;
    case XGeoVectorPoint3D:
      m_ZRange = XNewArray<double>(2);
      ok = m_ZRange != nullptr;
      if (ok) {
        m_ZRange[0] = object->ZMin();
        m_ZRange[1] = object->ZMax();
      }
      break;
    case XGeoVectorMPoint2D:
    case XGeoVectorMPoint3D: {
      const uint32_t parts = object->NbPart();
      m_NbParts = parts > uint32_t(INT32_MAX) ? 0 : int32_t(parts);
      ok = CopyFrom(object, m_ShapeType == XShapeMultiPointZ, false);
      break;
    }
    case XGeoVectorLine2D:
    case XGeoVectorMLine2D:
    case XGeoVectorLine3D:
    case XGeoVectorMLine3D:
    case XGeoVectorPoly2D:
    case XGeoVectorMPoly2D:
    case XGeoVectorPoly3D:
    case XGeoVectorMPoly3D:
      ok = CopyFrom(object, m_ShapeType == XShapePolyLineZ || m_ShapeType == XShapePolygonZ, true);
      break;
    default: {
      // Rasters, grids and unknown kinds: the frame as one closed ring.
      m_NbPoints = 5;
      m_NbParts = 1;
      m_Pt = XNewArray<double>(10);
      m_Parts = XNewArray<int32_t>(1);
      ok = m_Pt && m_Parts;
      if (ok) {
        const XFrame& f = Bounds;
        // The corners run clockwise, the direction of an outer ring in a Shapefile, and the first
        // is repeated to close it. A frame from (0, 0) to (10, 5) gives (0, 5), (10, 5), (10, 0),
        // (0, 0), (0, 5).
        const double ring[10] = {f.Xmin, f.Ymax, f.Xmax, f.Ymax, f.Xmax,
                                 f.Ymin, f.Xmin, f.Ymin, f.Xmin, f.Ymax};
        std::memcpy(m_Pt, ring, sizeof(ring));
        m_Parts[0] = 0;
      }
      break;
    }
  }
  // CopyFrom may stop with counts set and arrays missing; both are cleared together so that no
  // count outlives its array.
  if (!ok) {
    Unload();
    m_NbPoints = m_NbParts = 0;
  }
  return ok;
}

// The record number is kept, so the record holds its place in the file.
void XShapefileRecord::SetNull() {
  Unload();
  m_ShapeType = XShapeNull;
  m_NbPoints = m_NbParts = 0;
  Bounds = XFrame();
}

bool XShapefileRecord::Convert(XGeodConverter* converter, XError* error) {
  if (!converter || m_ShapeType == XShapeNull) return true;
  bool ok = true;
  if (m_Pt) {
    // The frame starts inverted so that the first point sets all four sides.
    XFrame frame(1e99, 1e99, -1e99, -1e99);
    for (int32_t i = 0; i < m_NbPoints && ok; i++) {
      double& x = m_Pt[2 * size_t(i)];
      double& y = m_Pt[2 * size_t(i) + 1];
      // A missing or no-data height is converted as 0 and not passed on as a real one; the stored
      // Z is not changed.
      const double z = m_Z && m_Z[i] > XGEO_NO_DATA ? m_Z[i] : 0.;
      ok = converter->ConvertDeg(x, y, &x, &y, z);
      frame.Xmin = std::min(frame.Xmin, x);
      frame.Ymin = std::min(frame.Ymin, y);
      frame.Xmax = std::max(frame.Xmax, x);
      frame.Ymax = std::max(frame.Ymax, y);
    }
    Bounds = frame;
  } else {
    // Without a point array this is a single point, held in Bounds with its height in m_ZRange.
    const double z = m_ZRange && m_ZRange[0] > XGEO_NO_DATA ? m_ZRange[0] : 0.;
    double x = Bounds.Xmin, y = Bounds.Ymin;
    ok = converter->ConvertDeg(x, y, &x, &y, z);
    Bounds = XFrame(x, y, x, y);
  }
  if (ok) return true;
  // A refused point has no place in the target system: the record keeps its row as a
  // null shape rather than a vertex at the no-data value.
  SetNull();
  Alert(error, "XShapefileRecord::Convert", XErrRange);
  return false;
}
