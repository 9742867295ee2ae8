#include "XShapefile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>

#include "XDBaseFile.h"
#include "XEndian.h"
#include "XError.h"
#include "XFileImport.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoSchema.h"
#include "XPath.h"
#include "XShapefileVector.h"

namespace {

// Reads a file forward through one large buffer: record headers of a million small
// records come from a few large reads instead of one seek each (a seek drops the
// stream's buffer). Each refill is one seek and one read under the file's lock.
class XForwardReader {
 public:
  static constexpr uint64_t BufferSize = 1 << 20;

  XForwardReader(XFile& file, uint64_t fileSize)
      : m_File(file),
        m_FileSize(fileSize),
        m_Buffer(size_t(std::min<uint64_t>(BufferSize, fileSize))) {}

  // n bytes at the absolute position, or null when the file does not hold them.
  const uint8_t* At(uint64_t position, uint64_t n) {
    if (position + n > m_FileSize) return nullptr;
    if (position >= m_Start && position + n <= m_Start + m_Length)
      return m_Buffer.data() + (position - m_Start);
    const uint64_t want = std::min<uint64_t>(m_Buffer.size(), m_FileSize - position);
    XFileLock lock(m_File);
    m_Start = position;
    m_Length = 0;
    if (!m_File.Seek(position)) return nullptr;
    const int got = m_File.Read(reinterpret_cast<char*>(m_Buffer.data()), int(want));
    m_Length = got > 0 ? uint64_t(got) : 0;
    if (n > m_Length) return nullptr;  // n never exceeds the buffer: a few header bytes
    return m_Buffer.data();
  }

 private:
  XFile& m_File;
  uint64_t m_FileSize;
  std::vector<uint8_t> m_Buffer;
  uint64_t m_Start = 0;
  uint64_t m_Length = 0;
};

// The kind of object a file shape type gives.
enum class Kind { None, Point2D, Point3D, MPoint2D, MPoint3D, Line2D, Line3D, Poly2D, Poly3D };

Kind KindOf(int32_t fileType) {
  switch (fileType) {
    case XShapePoint:
    case XShapePointM:
      return Kind::Point2D;
    case XShapePointZ:
      return Kind::Point3D;
    case XShapeMultiPoint:
    case XShapeMultiPointM:
      return Kind::MPoint2D;
    case XShapeMultiPointZ:
      return Kind::MPoint3D;
    case XShapePolyLine:
    case XShapePolyLineM:
      return Kind::Line2D;
    case XShapePolyLineZ:
      return Kind::Line3D;
    case XShapePolygon:
    case XShapePolygonM:
      return Kind::Poly2D;
    case XShapePolygonZ:
      return Kind::Poly3D;
    default:
      return Kind::None;
  }
}

// What each object keeps: owner, row and, but for points, counts and file position.
struct Placement {
  XShapefile* owner;
  uint32_t row;
  int32_t parts;
  int32_t points;
  uint64_t offset;
};

template <class T>
T* NewPlaced(const Placement& at) {
  T* o = new T;
  o->m_Owner = at.owner;
  o->m_Row = at.row;
  return o;
}

template <class T>
XGeoVector* NewWithPoints(const Placement& at) {
  T* o = NewPlaced<T>(at);
  o->PtCount = uint32_t(at.points);
  o->m_GeomOffset = at.offset;
  return o;
}

// A record of exactly one part is held by the single-part class, any other part count
// (0 included) by the multi-part one.
template <class Single, class Multi>
XGeoVector* NewLine(const Placement& at) {
  if (at.parts == 1) return NewWithPoints<Single>(at);
  Multi* o = NewPlaced<Multi>(at);
  o->PtCount = uint32_t(at.points);
  o->PartCount = at.parts;
  o->m_GeomOffset = at.offset;
  return o;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The attribute type of a field type code.
uint32_t AttributeType(uint8_t code) {
  switch (code) {
    case XDBaseFloat:
      return XGeoAttributNumericF;
    case XDBaseNumeric:
      return XGeoAttributNumericN;
    case XDBaseInt16:
      return XGeoAttributInt16;
    case XDBaseInt32:
      return XGeoAttributInt32;
    case XDBaseDouble:
      return XGeoAttributDouble;
    default:
      return XGeoAttributString;
  }
}
}  // namespace

std::string XShapefileSideFile(const std::string& path) {
  if (FileExists(path)) return path;
  const size_t slash = path.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (SameNoCase(entry, name) && FileExists(it->path().string()))
      return slash == std::string::npos ? entry : folder + (folder == "/" ? "" : "/") + entry;
  }
  return path;
}

//-----------------------------------------------------------------------------
// XShapefile
//-----------------------------------------------------------------------------
XShapefile::XShapefile() = default;

XShapefile::~XShapefile() {
  delete m_DBase;
  m_DBase = nullptr;
  m_File.Close();
}

XShapefileRecord* XShapefile::NewRecord() { return new XShapefileRecord; }

bool XShapefile::Read(const char* path, XError* error) {
  m_strPath = path ? path : "";
  MapName = XPath().Name(m_strPath.c_str());

  uint64_t fileSize = 0;
  {
    XFileLock lock(m_File);
    std::istream* in =
        m_File.Open(m_strPath.c_str(), std::ios::in | std::ios::binary) ? m_File.Stream() : nullptr;
    if (!in || !in->good()) return XErrorError(error, "XShapefile::Read", XErrOpen);
    in->seekg(0, std::ios::beg);
    if (!m_Header.Read(in)) return XErrorError(error, "XShapefile::Read (m_Header)", XErrRead);
    in->seekg(0, std::ios::end);
    const std::streamoff end = in->tellg();
    if (end < 0 || !in->good()) return XErrorError(error, "XShapefile::Read", XErrRead);
    fileSize = uint64_t(end);
  }
  Bounds = XFrame(m_Header.Xmin, m_Header.Ymin, m_Header.Xmax, m_Header.Ymax);

  const Kind kind = KindOf(m_Header.ShapeType);
  const uint64_t declaredWords = uint32_t(m_Header.FileLength);
  XForwardReader reader(m_File, fileSize);
  uint64_t position = XShapefileHeader::Size;
  uint32_t row = 0;
  // The walk ends where the header's file length says; a file that holds no record
  // ends at once.
  while (position / 2 < declaredWords) {
    const uint8_t* rh = reader.At(position, 8);
    if (!rh) return XErrorError(error, "XShapefile::Read", XErrFormat);
    const int32_t words = XEndian::BigInt32(rh + 4);
    // A content too short for its shape type, or running past the end of the file,
    // leaves the next record nowhere to be found.
    const uint64_t contentStart = position + 8;
    if (words < 2 || contentStart + 2 * uint64_t(words) > fileSize)
      return XErrorError(error, "XShapefile::Read", XErrFormat);
    const uint64_t contentBytes = 2 * uint64_t(words);

    // The beginning of the content: shape type, then coordinates or box and counts.
    const uint64_t head = std::min<uint64_t>(contentBytes, 48);
    const uint8_t* c = reader.At(contentStart, head);
    if (!c) return XErrorError(error, "XShapefile::Read", XErrFormat);
    const int32_t recordType = XEndian::LittleInt32(c);
    XGeoVector* object = nullptr;
    if (recordType != XShapeNull && kind != Kind::None) {
      const bool point = kind == Kind::Point2D || kind == Kind::Point3D;
      const bool multiPoint = kind == Kind::MPoint2D || kind == Kind::MPoint3D;
      // What the reader takes from the record must lie inside it.
      Placement at{this, row, 0, 0, contentStart + (multiPoint ? 40 : 44)};
      bool fits = false;
      if (point) {
        fits = int64_t(contentBytes) >= XShapeContentBytes(m_Header.ShapeType, 0, 0, false);
      } else if (contentBytes >= (multiPoint ? 40u : 44u)) {
        at.parts = multiPoint ? 0 : XEndian::LittleInt32(c + 36);
        at.points = XEndian::LittleInt32(multiPoint ? c + 36 : c + 40);
        fits = at.parts >= 0 && at.points >= 0 &&
               XShapeContentBytes(m_Header.ShapeType, at.parts, at.points, false) <=
                   int64_t(contentBytes);
      }
      if (!fits) {
        if (error) error->Alert("XShapefile::Read", XErrFormat);
      } else if (point) {
        const double x = XEndian::LittleDouble(c + 4), y = XEndian::LittleDouble(c + 12);
        XGeoPoint2D* p = nullptr;
        if (kind == Kind::Point3D) {
          XShapefilePoint3D* p3 = NewPlaced<XShapefilePoint3D>(at);
          p3->PointZ = XEndian::LittleDouble(c + 20);
          p = p3;
        } else {
          p = NewPlaced<XShapefilePoint2D>(at);
        }
        p->Bounds = XFrame(x, y, x, y);
        object = p;
      } else {
        switch (kind) {
          case Kind::MPoint2D:
            object = NewWithPoints<XShapefileMPoint2D>(at);
            break;
          case Kind::MPoint3D:
            object = NewWithPoints<XShapefileMPoint3D>(at);
            break;
          case Kind::Line2D:
            object = NewLine<XShapefileLine2D, XShapefileMLine2D>(at);
            break;
          case Kind::Line3D:
            object = NewLine<XShapefileLine3D, XShapefileMLine3D>(at);
            break;
          case Kind::Poly2D:
            object = NewLine<XShapefilePoly2D, XShapefileMPoly2D>(at);
            break;
          case Kind::Poly3D:
            object = NewLine<XShapefilePoly3D, XShapefileMPoly3D>(at);
            break;
          default:
            break;
        }
        if (object)
          object->Bounds = XFrame(XEndian::LittleDouble(c + 4), XEndian::LittleDouble(c + 12),
                                  XEndian::LittleDouble(c + 20), XEndian::LittleDouble(c + 28));
      }
    }
    if (object) Objects.push_back(object);
    row++;
    position = contentStart + contentBytes;
  }
  return true;
}

bool XShapefile::OpenDBase() {
  // Two threads asking first open the table once; the table never changes afterwards.
  std::lock_guard<std::mutex> lock(m_DBaseMutex);
  if (m_DBase) return true;
  XPath path;
  const std::string stem = path.RemoveExtension(m_strPath.c_str());
  std::unique_ptr<XDBaseFile> table(new XDBaseFile);
  if (!table->Read(XShapefileSideFile(stem + ".dbf").c_str(), nullptr)) return false;
  m_DBase = table.release();
  std::ifstream cpg(XShapefileSideFile(stem + ".cpg"));
  std::string word;
  if (cpg.is_open() && (cpg >> word) && (word == "UTF-8" || word == "utf-8")) Utf8 = true;
  return true;
}

bool XShapefile::ReadAttributes(uint32_t row, std::vector<std::string>& list) {
  list.clear();
  if (!OpenDBase()) return false;
  return m_DBase->ReadRecord(row, list);
}

int XShapefile::FindField(const std::string& name, bool noCase) {
  if (!OpenDBase()) return 0;
  return m_DBase->FindField(name, noCase);
}

void XShapefile::SetClass(XGeoClass* cls) {
  if (!cls) return;
  JoinClass(cls);
  if (!OpenDBase()) return;
  XGeoSchema schema;
  for (uint32_t i = 0; i < m_DBase->NbFields(); i++) {
    std::string name;
    uint8_t type = 0, dec = 0;
    uint16_t length = 0;
    m_DBase->FieldInfo(i, name, type, length, dec);
    schema.AddAttribut(name, name, "", AttributeType(type), length, dec);
  }
  cls->Schema.SchemaName = schema.SchemaName;
  cls->Schema.Attributes = schema.Attributes;
}

XGeoClass* ImportShapefile(XGeoBase* base, const std::string& path, XGeoMap* parent) {
  if (!base) return nullptr;
  std::unique_ptr<XShapefile> source(new XShapefile);
  if (!source->Read(path.c_str(), nullptr)) return nullptr;
  return XFileImport(base, path, std::move(source), parent);
}
