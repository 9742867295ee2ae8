#include "XGeocon.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "XError.h"
#include "XFileImport.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoconVector.h"
#include "XParserXML.h"
#include "XPath.h"

namespace {

// Reading walks the whole file through a large window; the loads of one line at a time
// keep a small one for the source's life.
constexpr size_t kReadWindow = size_t(1) << 20;
constexpr size_t kLoadWindow = size_t(16) << 10;

// A first vertex followed by fewer characters than this is a point.
constexpr size_t kPointRest = 6;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// A real as "%lf" reads it from the start of the field; false when none starts there.
bool Real(const char* b, const char* e, double& v) {
  const char* p = b;
  while (p < e && IsBlank(*p)) p++;
  const char* q = p;
  bool negative = false;
  if (q < e && (*q == '+' || *q == '-')) negative = *q++ == '-';
  if (q < e && ((*q >= '0' && *q <= '9') || *q == '.')) {
    const auto r = std::from_chars(q, e, v, std::chars_format::general);
    if (r.ec == std::errc()) {
      if (negative) v = -v;
      return true;
    }
  }
  // Hexadecimal, infinite, out of range or no number: the full conversion decides.
  return XScanDouble(std::string(p, e), v);
}

}  // namespace

// The buffers of the line being parsed, shared by every source.
struct XGeocon::WorkBuffers {
  std::string Line;
  std::vector<double> XY = std::vector<double>(2 * size_t(MaxVertices));
  std::vector<double> Z = std::vector<double>(MaxVertices);
  std::vector<int32_t> Rings = std::vector<int32_t>(MaxRings);
};

// The fields of a data line after its identifier, as a stream reads them with the
// separator as line end: a separator at the very end of the line leaves no empty field
// after it, two in a row leave one.
class XGeocon::Fields {
 public:
  Fields() = default;
  Fields(const char* begin, const char* end, char separator)
      : m_Cur(begin), m_End(end), m_Sep(separator) {}

  bool Next(const char*& b, const char*& e) {
    if (m_Cur >= m_End) return false;
    b = m_Cur;
    const char* s = static_cast<const char*>(std::memchr(m_Cur, m_Sep, size_t(m_End - m_Cur)));
    e = s ? s : m_End;
    m_Cur = s ? s + 1 : m_End;
    return true;
  }
  bool Text(std::string& text) {
    const char *b, *e;
    if (!Next(b, e)) return false;
    text.assign(b, e);
    return true;
  }
  // A vertex number: missing or unreadable fails.
  bool Number(double& v) {
    const char *b, *e;
    return Next(b, e) && Real(b, e, v);
  }
  // A Z: "NOZ" for none.
  bool Z(double& v) {
    const char *b, *e;
    if (!Next(b, e)) return false;
    if (e - b >= 3 && std::memcmp(b, "NOZ", 3) == 0) {
      v = XGEO_NO_DATA;
      return true;
    }
    return Real(b, e, v);
  }
  // Counts as "%u" and "%d" read them.
  bool Unsigned(uint32_t& v) {
    const char *b, *e;
    return Next(b, e) && XScanUInt32(std::string(b, e), v);
  }
  bool Signed(int32_t& v) {
    const char *b, *e;
    return Next(b, e) && XScanInt32(std::string(b, e), v);
  }
  // Nothing but blanks is left: a field that stands for none.
  bool OnlyBlanks() const {
    for (const char* p = m_Cur; p < m_End; p++)
      if (!IsBlank(*p)) return false;
    return true;
  }
  size_t Left() const { return size_t(m_End - m_Cur); }

 private:
  const char* m_Cur = nullptr;
  const char* m_End = nullptr;
  char m_Sep = '\t';
};

std::mutex XGeocon::s_Mutex;
XGeocon::WorkBuffers* XGeocon::s_Work = nullptr;
size_t XGeocon::s_Sources = 0;

XGeocon::WorkBuffers& XGeocon::Work() {
  if (!s_Work) s_Work = new WorkBuffers;
  return *s_Work;
}

const std::string& XGeocon::LineBuffer() { return Work().Line; }

XGeocon::XGeocon() : XGeoMap("GeoConcept"), m_In(kLoadWindow) {
  std::lock_guard<std::mutex> lock(s_Mutex);
  s_Sources++;
}

XGeocon::~XGeocon() {
  std::lock_guard<std::mutex> lock(s_Mutex);
  m_File.Close();
  if (--s_Sources == 0) {
    delete s_Work;
    s_Work = nullptr;
  }
}

bool XGeocon::Open(const char* path) {
  m_strPath = path ? path : "";
  MapName = XPath().Name(m_strPath.c_str());
  m_File.Close();
  return m_File.Open(m_strPath.c_str(), std::ios::in | std::ios::binary) && m_In.Open(&m_File);
}

bool XGeocon::NextLine() {
  return m_In.ReadLine(Work().Line, MaxLine, m_bTooLong) && !m_In.Failed();
}

//-----------------------------------------------------------------------------
// Parsing
//-----------------------------------------------------------------------------
bool XGeocon::ParseLine() {
  const std::string& line = Work().Line;
  m_nKind = XGeoconNone;
  m_nRingCount = 0;
  if (m_bTooLong) return false;  // a line longer than the format allows is refused
  if (StartsWith(line, "//")) {
    if (StartsWith(line, "//$3DOBJECT")) m_b3D = true;
    if (StartsWith(line, "//$FIELDS")) return ReadFieldsHeader();
    return true;
  }
  if (line.size() < 2) return true;
  if (ParseData()) return true;
  m_nKind = XGeoconNone;
  m_nRingCount = 0;
  return false;
}

bool XGeocon::ParseHead(Fields& fields) {
  const std::string& line = Work().Line;
  const char* p = line.data();
  const char* end = p + line.size();
  // The identifier as "%u" reads it, then the separator right after it.
  const char* q = p;
  while (q < end && IsBlank(*q)) q++;
  if (q < end && (*q == '+' || *q == '-')) q++;
  const char* digits = q;
  while (q < end && *q >= '0' && *q <= '9') q++;
  if (q == digits || q >= end) return false;
  m_nId = XScanUInt32(std::string(p, q));
  fields = Fields(q + 1, end, *q);
  int32_t count = 0;
  if (!fields.Text(m_strClass) || !fields.Text(m_strSubclass) || !fields.Text(m_strName) ||
      !fields.Signed(count))
    return false;
  m_nValueCount = static_cast<uint16_t>(count);
  return true;
}

bool XGeocon::ParseData() {
  Fields fields;
  if (!ParseHead(fields)) return false;
  m_Values.resize(m_nValueCount);
  for (std::string& value : m_Values)
    if (!fields.Text(value)) return false;
  WorkBuffers& w = Work();
  double* xy = w.XY.data();
  double* z = w.Z.data();
  w.Rings[0] = 0;
  z[0] = XGEO_NO_DATA;
  if (!fields.Number(xy[0]) || !fields.Number(xy[1]) || (m_b3D && !fields.Z(z[0]))) return false;
  m_nVertexCount = 1;
  if (fields.Left() < kPointRest) {
    m_nKind = XGeoconPoint;
    return true;
  }
  return ParseGeometry(fields);
}

bool XGeocon::ParseGeometry(Fields& fields) {
  WorkBuffers& w = Work();
  double* xy = w.XY.data();
  double* z = w.Z.data();
  // A whole number from 0 below the vertex limit counts the further vertices of a
  // polygon; anything else is the end vertex of a line, followed by the count. A
  // negative value is a western X, never a count.
  double v = 0;
  if (!fields.Number(v)) return false;
  uint32_t further = 0;
  if (v >= 0 && v < double(MaxVertices) && v == std::floor(v)) {
    m_nKind = XGeoconPolygon;
    further = static_cast<uint32_t>(v);
  } else {
    m_nKind = XGeoconLine;
    double endY = 0;
    if (!fields.Number(endY) || !fields.Unsigned(further)) return false;
  }
  if (further >= MaxVertices) return false;
  uint32_t n = further + 1;
  // Relative offsets unless the second X is of the order of the first: the coding is
  // decided on magnitudes, so that western (negative) coordinates are told apart too.
  bool relative = true;
  for (uint32_t i = 1; i < n; i++) {
    double x = 0, y = 0;
    if (!fields.Number(x)) return false;
    if (i == 1) relative = !(std::fabs(x) / std::max(std::fabs(xy[0]), 0.1) > 0.3);
    if (!fields.Number(y)) return false;
    if (relative) {
      x += xy[2 * (i - 1)];
      y += xy[2 * (i - 1) + 1];
    }
    xy[2 * i] = x;
    xy[2 * i + 1] = y;
    z[i] = XGEO_NO_DATA;
    if (m_b3D && !fields.Z(z[i])) return false;
  }
  m_nVertexCount = n;
  // The ring section: none when the line ends (or holds only blanks) here.
  if (fields.OnlyBlanks()) return true;
  double h = 0;
  if (!fields.Number(h)) return false;
  if (!(h >= 0 && h <= MaxRings && h == std::floor(h))) return true;  // no ring section
  const int32_t rings = static_cast<int32_t>(h) + 1;
  if (rings > MaxRings) return false;
  for (int32_t r = 1; r < rings; r++) {
    if (n >= MaxVertices) return false;
    w.Rings[r] = int32_t(n);
    z[n] = XGEO_NO_DATA;
    int32_t count = 0;
    if (!fields.Number(xy[2 * n]) || !fields.Number(xy[2 * n + 1]) || (m_b3D && !fields.Z(z[n])) ||
        !fields.Signed(count) || count < 0 || uint64_t(n) + 1 + uint64_t(count) > MaxVertices)
      return false;
    n++;
    for (int32_t k = 0; k < count; k++, n++) {
      double x = 0, y = 0;
      if (!fields.Number(x) || !fields.Number(y)) return false;
      if (relative) {
        x += xy[2 * (n - 1)];
        y += xy[2 * (n - 1) + 1];
      }
      xy[2 * n] = x;
      xy[2 * n + 1] = y;
      z[n] = XGEO_NO_DATA;
      if (m_b3D && !fields.Z(z[n])) return false;
    }
  }
  m_nRingCount = rings;
  m_nVertexCount = n;
  return true;
}

bool XGeocon::ReadFieldsHeader() {
  const std::string& line = Work().Line;
  // The text after the key up to the next ";" or the end of the line.
  const auto value = [&line](const char* key, size_t from, size_t& at) {
    at = line.find(key, from);
    if (at == std::string::npos) return std::string();
    at += std::strlen(key);
    const size_t end = line.find(';', at);
    return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
  };
  size_t at = 0;
  if (value("Class=", 0, at).empty()) return false;
  const std::string subclass = value("Subclass=", at, at);
  if (subclass.empty()) return false;
  const size_t fields = line.find("Fields=", at);
  if (fields == std::string::npos) return false;
  XGeoSchema schema;
  schema.SchemaName = subclass;
  // Names between tabs, an empty one after a final tab included; the export's own
  // system fields carry a "#" and are left out.
  size_t start = fields + 7;
  if (start < line.size()) {
    for (;;) {
      const size_t tab = line.find('\t', start);
      const std::string name =
          line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
      if (name.find('#') == std::string::npos)
        schema.AddAttribut(name, "", "", XGeoAttributString, 40, 0);
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
  }
  m_HeaderSchemas.push_back(schema);
  return true;
}

void XGeocon::UpdateZRange() {
  const double* z = Work().Z.data();
  double lo = XGEO_NO_DATA, hi = XGEO_NO_DATA;
  for (uint32_t i = 0; i < m_nVertexCount; i++) {
    if (!(z[i] > XGEO_NO_DATA)) continue;
    if (lo <= XGEO_NO_DATA || z[i] < lo) lo = z[i];
    if (hi <= XGEO_NO_DATA || z[i] > hi) hi = z[i];
  }
  m_ZRange[0] = lo;
  m_ZRange[1] = hi;
  if (lo > XGEO_NO_DATA && (MinZ <= XGEO_NO_DATA || lo < MinZ)) MinZ = lo;
  if (hi > XGEO_NO_DATA && (MaxZ <= XGEO_NO_DATA || hi > MaxZ)) MaxZ = hi;
}

XGeoconGeometry XGeocon::Geometry() const {
  XGeoconGeometry g;
  g.Kind = m_nKind;
  g.Count = m_nVertexCount;
  g.XY = s_Work->XY.data();
  g.Z = s_Work->Z.data();
  g.ZRange = m_ZRange;
  g.RingCount = m_nRingCount;
  g.Rings = s_Work->Rings.data();
  return g;
}

//-----------------------------------------------------------------------------
// Reading
//-----------------------------------------------------------------------------
namespace {

template <class T>
T* NewArrayObject(XGeocon* owner, uint64_t offset, uint32_t count) {
  T* object = new T;
  object->m_Owner = owner;
  object->m_Offset = offset;
  object->PtCount = count;
  return object;
}

template <class T>
T* NewPoint(XGeocon* owner, uint64_t offset) {
  T* object = new T;
  object->m_Owner = owner;
  object->m_Offset = offset;
  return object;
}

}  // namespace

XGeoVector* XGeocon::NewObject(uint64_t offset) const {
  XGeocon* self = const_cast<XGeocon*>(this);
  const double* xy = s_Work->XY.data();
  XGeoVector* object = nullptr;
  if (m_nKind == XGeoconPoint) {
    if (m_b3D) {
      XGeoconPoint3D* p = NewPoint<XGeoconPoint3D>(self, offset);
      p->PointZ = s_Work->Z[0];
      object = p;
    } else {
      object = NewPoint<XGeoconPoint2D>(self, offset);
    }
    object->Bounds = XFrame(xy[0], xy[1], xy[0], xy[1]);
    return object;
  }
  const uint32_t n = m_nVertexCount;
  if (m_nKind == XGeoconLine) {
    object = m_b3D ? static_cast<XGeoVector*>(NewArrayObject<XGeoconLine3D>(self, offset, n))
                   : NewArrayObject<XGeoconLine2D>(self, offset, n);
  } else if (m_nRingCount < 1) {
    object = m_b3D ? static_cast<XGeoVector*>(NewArrayObject<XGeoconPoly3D>(self, offset, n))
                   : NewArrayObject<XGeoconPoly2D>(self, offset, n);
  } else if (m_b3D) {
    XGeoconMPoly3D* p = NewArrayObject<XGeoconMPoly3D>(self, offset, n);
    p->PartCount = m_nRingCount;
    object = p;
  } else {
    XGeoconMPoly2D* p = NewArrayObject<XGeoconMPoly2D>(self, offset, n);
    p->PartCount = m_nRingCount;
    object = p;
  }
  XFrame frame(xy[0], xy[1], xy[0], xy[1]);
  for (uint32_t i = 1; i < n; i++) {
    frame.Xmin = std::min(frame.Xmin, xy[2 * i]);
    frame.Xmax = std::max(frame.Xmax, xy[2 * i]);
    frame.Ymin = std::min(frame.Ymin, xy[2 * i + 1]);
    frame.Ymax = std::max(frame.Ymax, xy[2 * i + 1]);
  }
  object->Bounds = frame;
  return object;
}

bool XGeocon::Read(const char* path, XGeoBase* base, XError* error) {
  uint64_t next = 0;
  {
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (!Open(path)) return XErrorError(error, "XGeocon::Read", XErrOpen);
    Bounds = XFrame();
    m_In.SetWindowSize(kReadWindow);
  }
  // The marker of the line before: a "//$3DOBJECT" line gives the next data line Z
  // values. Kept here, as the window's place, since a load between two lines of the
  // reading may parse another line of this source.
  bool marker = false;
  for (;;) {
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (m_In.Tell() != next && !m_In.Seek(next)) break;
    const uint64_t offset = next;
    if (!NextLine()) break;
    next = m_In.Tell();
    m_b3D = marker;
    const bool ok = ParseLine();
    if (!ok) XErrorError(error, "XGeocon::Read", XErrFormat);
    const std::string& line = Work().Line;
    const bool dataLine = m_bTooLong || (line.size() >= 2 && !StartsWith(line, "//"));
    marker = dataLine ? false : m_b3D;
    if (m_nKind == XGeoconNone) continue;
    if (m_b3D) UpdateZRange();
    XGeoClass* cls = base ? base->AddClass(m_strClass, m_strSubclass) : nullptr;
    if (cls && cls->Objects.empty()) {
      for (const XGeoSchema& schema : m_HeaderSchemas)
        if (schema.SchemaName == cls->Name()) {
          cls->Schema.SchemaName = schema.SchemaName;
          cls->Schema.Attributes = schema.Attributes;
          break;
        }
    }
    XGeoVector* object = NewObject(offset);
    AddObject(object);
    object->OwnerClass = cls;
    if (cls) cls->AddVector(object);
  }
  std::lock_guard<std::mutex> lock(s_Mutex);
  m_b3D = false;
  m_In.SetWindowSize(kLoadWindow);
  m_In.Release();
  return true;
}

bool XGeocon::LoadObject(uint64_t offset, bool is3D,
                         const std::function<bool(const XGeoconGeometry&)>& setter) {
  std::lock_guard<std::mutex> lock(s_Mutex);
  // Seek clears the end state a previous read may have left.
  if (!m_In.Seek(offset) || !NextLine()) return false;
  m_b3D = is3D;
  const bool ok = ParseLine() && m_nKind != XGeoconNone;
  if (ok && is3D) UpdateZRange();
  const bool set = ok && setter(Geometry());
  m_b3D = false;
  return set;
}

bool XGeocon::ReadAttributes(uint64_t offset, std::vector<std::string>& list,
                             const XGeoClass* cls) {
  std::lock_guard<std::mutex> lock(s_Mutex);
  list.clear();
  m_nKind = XGeoconNone;
  if (!m_In.Seek(offset) || !NextLine() || m_bTooLong) return false;
  const std::string& line = Work().Line;
  if (line.size() < 2 || StartsWith(line, "//")) return false;
  Fields fields;
  if (!ParseHead(fields)) return false;
  list.push_back("Nom");
  list.push_back(m_strName);
  const XGeoSchema* header = nullptr;
  for (const XGeoSchema& schema : m_HeaderSchemas)
    if (schema.SchemaName == m_strSubclass) {
      header = &schema;
      break;
    }
  std::string value;
  bool stored = false;
  for (uint32_t i = 0; i < m_nValueCount && fields.Text(value); i++) {
    if (!stored && value.empty()) continue;
    stored = true;
    std::string name;
    if (header)
      name = header->AttributName(i);
    else if (cls)
      name = cls->Schema.AttributName(uint32_t(list.size() / 2));
    if (name.empty() || name == " ") {
      char buf[16];
      std::snprintf(buf, sizeof buf, "Att%02u", i);
      name = buf;
    }
    list.push_back(name);
    list.push_back(value);
  }
  list.push_back("Identifiant G\xE9oConcept");
  list.push_back(std::to_string(m_nId));
  return true;
}

bool ImportGeocon(XGeoBase* base, const std::string& path, XGeoMap* parent) {
  return XFileImportInto<XGeocon>(base, path, parent);
}
