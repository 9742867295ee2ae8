#include "XShapefile.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "XDBaseFile.h"
#include "XEndian.h"
#include "XError.h"
#include "XFileImport.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoSchema.h"
#include "XPath.h"
#include "XShapefileVector.h"
#include "XStringTool.h"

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

// What the reader takes from the first bytes of a record: its own shape type, its
// placement and its values (the box, or X, Y and Z of a point).
struct RecordStart {
  int32_t type = XShapeNull;
  Placement at{};
  double values[4] = {};
};

// Why a record gives no object.
enum class Refusal { None, NullShape, TooShort, NotFinite };

// Reads and checks the beginning c (min(contentBytes, 48) bytes) of a record's content,
// which starts at contentStart: what the reader takes must lie inside the record, and
// the box or the point must be finite, since it becomes the object's frame.
Refusal CheckRecord(Kind kind, int32_t fileType, const uint8_t* c, uint64_t contentBytes,
                    uint64_t contentStart, RecordStart& r) {
  r.type = XEndian::LittleInt32(c);
  if (r.type == XShapeNull || kind == Kind::None) return Refusal::NullShape;
  const bool point = kind == Kind::Point2D || kind == Kind::Point3D;
  const bool multiPoint = kind == Kind::MPoint2D || kind == Kind::MPoint3D;
  r.at.offset = contentStart + (multiPoint ? 40 : 44);
  if (point) {
    if (int64_t(contentBytes) < XShapeContentBytes(fileType, 0, 0, false)) return Refusal::TooShort;
    const int n = kind == Kind::Point3D ? 3 : 2;
    for (int k = 0; k < n; k++) r.values[k] = XEndian::LittleDouble(c + 4 + 8 * k);
  } else {
    if (contentBytes < (multiPoint ? 40u : 44u)) return Refusal::TooShort;
    r.at.parts = multiPoint ? 0 : XEndian::LittleInt32(c + 36);
    r.at.points = XEndian::LittleInt32(multiPoint ? c + 36 : c + 40);
    if (r.at.parts < 0 || r.at.points < 0 ||
        XShapeContentBytes(fileType, r.at.parts, r.at.points, false) > int64_t(contentBytes))
      return Refusal::TooShort;
    for (int k = 0; k < 4; k++) r.values[k] = XEndian::LittleDouble(c + 4 + 8 * k);
  }
  for (double v : r.values)
    if (!std::isfinite(v)) return Refusal::NotFinite;
  return Refusal::None;
}

// The object of a record that CheckRecord accepted.
XGeoVector* BuildObject(Kind kind, const RecordStart& r) {
  const double* v = r.values;
  switch (kind) {
    case Kind::Point2D: {
      XShapefilePoint2D* p = NewPlaced<XShapefilePoint2D>(r.at);
      p->Bounds = XFrame(v[0], v[1], v[0], v[1]);
      return p;
    }
    case Kind::Point3D: {
      XShapefilePoint3D* p = NewPlaced<XShapefilePoint3D>(r.at);
      p->Bounds = XFrame(v[0], v[1], v[0], v[1]);
      p->PointZ = v[2];
      return p;
    }
    default:
      break;
  }
  XGeoVector* object = nullptr;
  switch (kind) {
    case Kind::MPoint2D:
      object = NewWithPoints<XShapefileMPoint2D>(r.at);
      break;
    case Kind::MPoint3D:
      object = NewWithPoints<XShapefileMPoint3D>(r.at);
      break;
    case Kind::Line2D:
      object = NewLine<XShapefileLine2D, XShapefileMLine2D>(r.at);
      break;
    case Kind::Line3D:
      object = NewLine<XShapefileLine3D, XShapefileMLine3D>(r.at);
      break;
    case Kind::Poly2D:
      object = NewLine<XShapefilePoly2D, XShapefileMPoly2D>(r.at);
      break;
    case Kind::Poly3D:
      object = NewLine<XShapefilePoly3D, XShapefileMPoly3D>(r.at);
      break;
    default:
      return nullptr;
  }
  object->Bounds = XFrame(v[0], v[1], v[2], v[3]);
  return object;
}

// The number of records the triple declares besides the .shp: from the size of the
// .shx (100 bytes and 8 per record), else from the record count of the .dbf header;
// -1 when neither tells.
int64_t DeclaredRecords(const std::string& shpPath) {
  const std::string stem = XPath().RemoveExtension(shpPath.c_str());
  struct stat st;
  const std::string shx = XShapefileSideFile(stem + ".shx");
  if (::stat(shx.c_str(), &st) == 0 && st.st_size >= 100 && (st.st_size - 100) % 8 == 0)
    return (int64_t(st.st_size) - 100) / 8;
  std::ifstream dbf(XShapefileSideFile(stem + ".dbf"), std::ios::binary);
  char head[8];
  if (dbf.read(head, sizeof head)) return XEndian::Decode<uint32_t>(head + 4, true);
  return -1;
}

// Says in the sink that the walk stopped before the end the header declares: how many
// records are lost (when the .shx or the .dbf tells how many there are) and why.
void ReportLost(XError* error, const std::string& path, uint32_t whole, const char* why) {
  if (!error) return;
  error->Alert("XShapefile::Read", XErrFormat);
  const int64_t declared = DeclaredRecords(path);
  std::string text = "XShapefile::Read : " + path + " : ";
  if (declared > int64_t(whole))
    text += std::to_string(declared - int64_t(whole)) + " enregistrement(s) perdu(s) sur " +
            std::to_string(declared);
  else
    text += "enregistrements perdus depuis l'enregistrement " + std::to_string(whole + 1);
  text += " (" + std::string(why) + ")";
  error->Info(text.c_str(), XErrFormat);
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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
// The entries of a folder by their names in lower case, as one listing found them. Each
// shapefile of a folder asks for its missing side files (a .cpg, often), so opening the
// files of a folder one by one would list it once per file: one listing serves them all
// while the folder stays as it was. A listing is kept only when the folder had not
// changed for a while before it was taken, since a change within the clock's resolution
// could leave the folder's times as they were; a later change gives the folder new times
// and the listing is taken again.
class FolderListings {
 public:
  // The entries of the folder whose lowered name is the key, in listing order; empty when
  // none or when the folder cannot be read.
  std::vector<std::string> Find(const std::string& folder, const std::string& lowered) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) return {};
    const Stamp stamp{st.st_dev,          st.st_ino,         st.st_mtim.tv_sec,
                      st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      const auto found = m_Listings.find(folder);
      if (found != m_Listings.end() && found->second.stamp == stamp)
        return Names(found->second, lowered);
    }
    Listing listing;
    listing.stamp = stamp;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      const std::string entry = it->path().filename().string();
      listing.entries[XStringTool::AsciiLower(entry)].push_back(entry);
    }
    std::vector<std::string> names = Names(listing, lowered);
    if (!ec && Settled(st)) {
      std::lock_guard<std::mutex> lock(m_Mutex);
      if (m_Listings.size() >= kMaxFolders) m_Listings.clear();
      m_Listings[folder] = std::move(listing);
    }
    return names;
  }

 private:
  struct Stamp {
    dev_t device;
    ino_t inode;
    time_t mtime;
    long mtimeNs;
    time_t ctime;
    long ctimeNs;
    bool operator==(const Stamp& o) const {
      return device == o.device && inode == o.inode && mtime == o.mtime && mtimeNs == o.mtimeNs &&
             ctime == o.ctime && ctimeNs == o.ctimeNs;
    }
  };
  struct Listing {
    Stamp stamp{};
    std::unordered_map<std::string, std::vector<std::string>> entries;
  };
  static constexpr size_t kMaxFolders = 256;

  static std::vector<std::string> Names(const Listing& listing, const std::string& lowered) {
    const auto found = listing.entries.find(lowered);
    return found != listing.entries.end() ? found->second : std::vector<std::string>();
  }
  // The folder's last change lies two seconds or more in the past.
  static bool Settled(const struct stat& st) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const time_t last = std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec);
    return now.tv_sec - last >= 2;
  }

  std::mutex m_Mutex;
  std::unordered_map<std::string, Listing> m_Listings;
};

FolderListings& Listings() {
  static FolderListings listings;
  return listings;
}

}  // namespace

std::string XShapefileSideFile(const std::string& path) {
  if (FileExists(path)) return path;
  const size_t slash = path.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (const std::string& entry : Listings().Find(folder, XStringTool::AsciiLower(name))) {
    const std::string found =
        slash == std::string::npos ? entry : folder + (folder == "/" ? "" : "/") + entry;
    if (FileExists(found)) return found;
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
  if (!ReadHeader(error, fileSize)) return false;
  Bounds = XFrame(m_Header.Xmin, m_Header.Ymin, m_Header.Xmax, m_Header.Ymax);

  const Kind kind = KindOf(m_Header.ShapeType);
  const uint64_t declaredWords = uint32_t(m_Header.FileLength);
  XForwardReader reader(m_File, fileSize);
  uint64_t position = XShapefileHeader::Size;
  uint32_t row = 0;
  uint32_t notFinite = 0;
  // The walk ends where the header's file length says; a file that holds no record
  // ends at once. A record that cannot be had whole (a cut file, a length that points
  // nowhere) ends it early: the records before it are kept and the loss is reported.
  while (position / 2 < declaredWords) {
    const uint8_t* rh = reader.At(position, 8);
    if (!rh) {
      ReportLost(error, m_strPath, row, "fichier tronqu\xE9");
      break;
    }
    const int32_t words = XEndian::BigInt32(rh + 4);
    const uint64_t contentStart = position + 8;
    if (words < 2) {
      ReportLost(error, m_strPath, row, "longueur d'enregistrement invalide");
      break;
    }
    const uint64_t contentBytes = 2 * uint64_t(words);
    if (contentStart + contentBytes > fileSize) {
      ReportLost(error, m_strPath, row, "fichier tronqu\xE9");
      break;
    }
    const uint8_t* c = reader.At(contentStart, std::min<uint64_t>(contentBytes, 48));
    if (!c) {
      ReportLost(error, m_strPath, row, "fichier illisible");
      break;
    }
    RecordStart r;
    r.at.owner = this;
    r.at.row = row;
    switch (CheckRecord(kind, m_Header.ShapeType, c, contentBytes, contentStart, r)) {
      case Refusal::None:
        Objects.push_back(BuildObject(kind, r));
        break;
      case Refusal::NullShape:
        break;
      case Refusal::NotFinite:
        notFinite++;
        if (error) error->Alert("XShapefile::Read", XErrFormat);
        break;
      case Refusal::TooShort:
        if (error) error->Alert("XShapefile::Read", XErrFormat);
        break;
    }
    row++;
    position = contentStart + contentBytes;
  }
  if (notFinite > 0 && error) {
    const std::string text = "XShapefile::Read : " + m_strPath + " : " + std::to_string(notFinite) +
                             " enregistrement(s) refus\xE9(s) : cadre ou point non fini";
    error->Info(text.c_str(), XErrFormat);
  }
  return true;
}

bool XShapefile::ReadHeader(XError* error, uint64_t& fileSize) {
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
  return true;
}

bool XShapefile::OpenDBase(XError* error) {
  // Two threads asking first open the table once; the table never changes afterwards.
  std::lock_guard<std::mutex> lock(m_DBaseMutex);
  if (m_DBase) return true;
  XPath path;
  const std::string stem = path.RemoveExtension(m_strPath.c_str());
  std::unique_ptr<XDBaseFile> table(new XDBaseFile);
  if (!table->Read(XShapefileSideFile(stem + ".dbf").c_str(), error)) return false;
  m_DBase = table.release();
  std::ifstream cpg(XShapefileSideFile(stem + ".cpg"), std::ios::binary);
  std::string word;
  if (cpg.is_open() && (cpg >> word)) {
    if (word.compare(0, 3, "\xEF\xBB\xBF") == 0) word.erase(0, 3);
    if (word.empty() && !(cpg >> word)) word.clear();
    if (word == "UTF-8" || word == "utf-8") Utf8 = true;
  }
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

void XShapefile::SetClass(XGeoClass* cls, XError* error) {
  if (!cls) return;
  JoinClass(cls);
  if (!OpenDBase(error)) return;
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

XGeoClass* ImportShapefile(XGeoBase* base, const std::string& path, XGeoMap* parent,
                           XError* error) {
  if (!base) return nullptr;
  std::unique_ptr<XShapefile> source(new XShapefile);
  if (!source->Read(path.c_str(), error)) return nullptr;
  XGeoClass* cls = XFileImportClass(base, path);
  if (!cls) return nullptr;
  source->SetClass(cls, error);  // a table that cannot be read is reported
  XFileImportAdd(base, source.release(), parent);
  return cls;
}
