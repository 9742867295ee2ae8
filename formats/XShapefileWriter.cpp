/*
 * Writes a .shp and its .shx in step, and builds two operations of the source on that: saving held
 * records, and converting a file to another one. Open reserves the headers, each append goes to
 * both files and updates the running length, count, box and Z range, and Close turns these into
 * the final headers. The order is therefore Open, appends, then Close, or Abort to leave both
 * files empty. Write checks its records before opening anything, whereas Convert holds one record
 * at a time and learns of a refusal only midway.
 */
#include "XShapefileWriter.h"

#include <algorithm>
#include <istream>
#include <limits>

#include "XError.h"
#include "XFile.h"
#include "XPath.h"
#include "XShapefile.h"

namespace {
constexpr size_t kShpBuffer = size_t(1) << 20;
// The index takes 8 bytes per record, so this smaller buffer still holds 8192 entries.
constexpr size_t kShxBuffer = size_t(1) << 16;

bool IsPointType(int32_t t) { return t == XShapePoint || t == XShapePointZ || t == XShapePointM; }
}  // namespace

XShapefileWriter::XShapefileWriter() = default;

// The buffers are declared after the streams and are destroyed before them, so the streams must be
// flushed and closed here while the buffers still exist. The headers are not written: without
// Close, their room stays zero-filled.
XShapefileWriter::~XShapefileWriter() {
  if (m_Shp.is_open()) m_Shp.close();
  if (m_Shx.is_open()) m_Shx.close();
}

bool XShapefileWriter::Open(const std::string& stem, const XShapefileHeader& header,
                            int32_t shapeType, XError* error) {
  m_Stem = stem;
  m_Header = XShapefileHeader();
  std::copy(std::begin(header.Reserved), std::end(header.Reserved), std::begin(m_Header.Reserved));
  m_Header.ShapeType = shapeType;
  // Starting from opposite infinities lets the first real Z replace both ends. Close changes an
  // end that was never touched to XGEO_NO_DATA.
  m_Header.Zmin = std::numeric_limits<double>::infinity();
  m_Header.Zmax = -std::numeric_limits<double>::infinity();
  m_Header.Mmin = m_Header.Mmax = XGEO_NO_DATA;
  m_Bytes = XShapefileHeader::Size;
  m_Count = 0;
  m_HasBox = false;
  // The buffers must be in place before the files open to be used.
  m_ShpBuffer.resize(kShpBuffer);
  m_ShxBuffer.resize(kShxBuffer);
  m_Shp.rdbuf()->pubsetbuf(m_ShpBuffer.data(), std::streamsize(m_ShpBuffer.size()));
  m_Shx.rdbuf()->pubsetbuf(m_ShxBuffer.data(), std::streamsize(m_ShxBuffer.size()));
  const auto mode = std::ios::out | std::ios::binary | std::ios::trunc;
  m_Shp.open(stem + ".shp", mode);
  if (m_Shp.is_open()) m_Shx.open(stem + ".shx", mode);
  // If the .shx cannot be opened, the .shp that already was is closed again.
  if (!m_Shp.is_open() || !m_Shx.is_open()) {
    if (m_Shp.is_open()) m_Shp.close();
    return XErrorError(error, "XShapefile::Write", XErrOpen);
  }
  const char room[XShapefileHeader::Size] = {};
  m_Shp.write(room, sizeof(room));
  m_Shx.write(room, sizeof(room));
  return m_Shp.good() && m_Shx.good();
}

bool XShapefileWriter::WriteNull() {
  XShapefileRecord null;
  XShapefileRecordHeader rh;
  rh.Number = int32_t(m_Count + 1);
  rh.ContentLength = int32_t(null.ContentLength() / 2);
  XShapefileRecordHeader index;
  // In an index entry the Number field carries the record's position in 16-bit words. The first
  // record starts at byte 100 and is stored as 50, so m_Bytes must be read before it is advanced.
  index.Number = int32_t(m_Bytes / 2);
  index.ContentLength = rh.ContentLength;
  rh.Write(&m_Shp);
  null.Write(&m_Shp);
  index.Write(&m_Shx);
  m_Bytes += 8 + uint64_t(null.ContentLength());
  m_Count++;
  return m_Shp.good();
}

bool XShapefileWriter::AddNull() { return WriteNull(); }

bool XShapefileWriter::Add(XShapefileRecord& record, XError* error) {
  const int32_t type = record.m_ShapeType;
  if (type == XShapeNull || !XShapeTypeKnown(type) || !record.Coherent()) return WriteNull();
  // The first record that is not null fixes the type of the file. Null shapes before it leave the
  // type open.
  if (m_Header.ShapeType == XShapeNull) {
    m_Header.ShapeType = type;
  } else if (type != m_Header.ShapeType) {
    return XErrorError(error, "XShapefile::Write", XErrCoherence);
  }
  const int64_t content = record.ContentLength();
  XShapefileRecordHeader rh;
  rh.Number = int32_t(m_Count + 1);
  rh.ContentLength = int32_t(content / 2);
  XShapefileRecordHeader index;
  index.Number = int32_t(m_Bytes / 2);
  index.ContentLength = rh.ContentLength;
  rh.Write(&m_Shp);
  record.Write(&m_Shp, error);
  index.Write(&m_Shx);
  // The next index position rests on this sum, so ContentLength must agree with the bytes that the
  // record writes, plus 8 for its header.
  m_Bytes += 8 + uint64_t(content);
  m_Count++;

  // An empty line or polygon has no extent.
  if (IsPointType(type) || record.NbPt() > 0) {
    const XFrame& f = record.Frame();
    // The first extent is copied, not merged, so that the header's initial values never enter the
    // box.
    if (!m_HasBox) {
      m_Header.Xmin = f.Xmin, m_Header.Ymin = f.Ymin;
      m_Header.Xmax = f.Xmax, m_Header.Ymax = f.Ymax;
      m_HasBox = true;
    } else {
      m_Header.Xmin = std::min(m_Header.Xmin, f.Xmin);
      m_Header.Ymin = std::min(m_Header.Ymin, f.Ymin);
      m_Header.Xmax = std::max(m_Header.Xmax, f.Xmax);
      m_Header.Ymax = std::max(m_Header.Ymax, f.Ymax);
    }
  }
  if (record.m_ZRange) {
    // Each end is tested on its own, and a no-data value or a NaN fails the comparison and leaves
    // the range alone.
    if (record.m_ZRange[0] > XGEO_NO_DATA)
      m_Header.Zmin = std::min(m_Header.Zmin, record.m_ZRange[0]);
    if (record.m_ZRange[1] > XGEO_NO_DATA)
      m_Header.Zmax = std::max(m_Header.Zmax, record.m_ZRange[1]);
  }
  return m_Shp.good();
}

bool XShapefileWriter::Close(XError* error) {
  if (!m_Shp.is_open() || !m_Shx.is_open()) return false;
  XShapefileHeader header = m_Header;
  if (!(header.Zmin < std::numeric_limits<double>::infinity())) header.Zmin = XGEO_NO_DATA;
  if (!(header.Zmax > -std::numeric_limits<double>::infinity())) header.Zmax = XGEO_NO_DATA;
  header.FileLength = int32_t(uint32_t(m_Bytes / 2));
  m_Shp.seekp(0, std::ios::beg);
  bool ok = header.Write(&m_Shp);
  // The index length is also in 16-bit words, 50 for the header and 4 per entry: 3 records give
  // 62, or 124 bytes. The rest of the header is the same in both files.
  header.FileLength = int32_t(50 + 4 * m_Count);
  m_Shx.seekp(0, std::ios::beg);
  ok = header.Write(&m_Shx) && ok;
  m_Header = header;
  m_Shp.close();
  m_Shx.close();
  // Closing flushes the buffered bytes, so a full disk may show only now. The streams are tested
  // after the close for that reason.
  ok = ok && !m_Shp.fail() && !m_Shx.fail();
  if (!ok) XErrorError(error, "XShapefile::Write (m_Header)", XErrWrite);
  return ok;
}

void XShapefileWriter::Abort() {
  // The streams are closed before the files are truncated again, otherwise their pending bytes
  // could land in the emptied files.
  if (m_Shp.is_open()) m_Shp.close();
  if (m_Shx.is_open()) m_Shx.close();
  const auto mode = std::ios::out | std::ios::binary | std::ios::trunc;
  std::ofstream(m_Stem + ".shp", mode);
  std::ofstream(m_Stem + ".shx", mode);
}

//-----------------------------------------------------------------------------
// XShapefile: writing held records, and the reprojection
//-----------------------------------------------------------------------------
bool XShapefile::Write(const char* path, XError* error) {
  // An empty source succeeds without creating a file.
  if (Objects.empty()) return true;
  // Every record is checked before a file is opened, so that a refused source leaves
  // nothing behind.
  std::vector<XShapefileRecord*> records;
  records.reserve(Objects.size());
  int32_t type = XShapeNull;
  for (XGeoObject* object : Objects) {
    XShapefileRecord* record = dynamic_cast<XShapefileRecord*>(object);
    if (!record) return XErrorError(error, "XShapefile::Write", XErrCoherence);
    const int32_t t = record->m_ShapeType;
    // This is the test Add applies. A record that will go out as a null shape must neither set the
    // type nor clash with it.
    const bool written = t != XShapeNull && XShapeTypeKnown(t) && record->Coherent();
    if (written && type == XShapeNull) type = t;
    if (written && t != type) return XErrorError(error, "XShapefile::Write", XErrCoherence);
    records.push_back(record);
  }
  XShapefileWriter writer;
  if (!writer.Open(path ? path : "", m_Header, type, error)) return false;
  for (XShapefileRecord* record : records) writer.Add(*record, error);
  const bool ok = writer.Close(error);
  m_Header = writer.Header();
  return ok;
}

bool XShapefile::Convert(const char* input, const char* output, XGeodConverter* converter,
                         XError* error) {
  m_strPath = input ? input : "";
  MapName = XPath().Name(m_strPath.c_str());
  uint64_t fileSize = 0;
  if (!ReadHeader(error, fileSize)) return false;
  Bounds = XFrame(m_Header.Xmin, m_Header.Ymin, m_Header.Xmax, m_Header.Ymax);
  // Held for the whole conversion, since the loop relies on the shared stream staying where the
  // last record left it.
  XFileLock lock(m_File);
  std::istream* in = m_File.Stream();
  if (!in) return XErrorError(error, "XShapefile::Read", XErrOpen);
  in->seekg(XShapefileHeader::Size, std::ios::beg);

  XShapefileWriter writer;
  const std::string stem = XPath().RemoveExtension(output ? output : "");
  // The type is left open here, so the first record written as a real shape decides it.
  if (!writer.Open(stem, m_Header, XShapeNull, error)) return false;
  // Each record is read, converted and written before the next one is read.
  XShapefileRecord record;
  record.m_Owner = this;
  bool converted = true;
  // The header gives the length in 16-bit words. Taking it as unsigned keeps lengths of 2^31 words
  // and more positive.
  const uint64_t end = 2 * uint64_t(uint32_t(m_Header.FileLength));
  while (in->good() && uint64_t(in->tellg()) < end) {
    XShapefileRecordHeader rh;
    if (!rh.Read(in)) {
      XErrorError(error, "XShapefile::Read", XErrFormat);
      break;
    }
    const bool read = record.Read(in, rh.Number, rh.ContentLength, error);
    // What did not decode would go out with counts its arrays do not match.
    if (!record.m_Decoded) record.SetNull();
    // A record that fails to convert does not stop the loop, it only makes the final result false.
    if (!record.Convert(converter, error)) converted = false;
    if (!writer.Add(record, error)) {
      writer.Abort();
      return false;
    }
    // The record has already been added, as a null shape if it did not decode, so it keeps its row
    // before the loop ends.
    if (!read) break;
  }
  record.Unload();
  const bool written = writer.Close(error);
  m_Header = writer.Header();
  return written && converted;
}
