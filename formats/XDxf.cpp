#include "XDxf.h"

#include <algorithm>
#include <unordered_map>

#include "XDxfPairs.h"
#include "XDxfVector.h"
#include "XError.h"
#include "XFileImport.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XParserXML.h"
#include "XPath.h"
#include "XStringTool.h"

namespace {

// Reading walks the whole file through a large window; the loads of one entity at a
// time keep a small one for the source's life.
constexpr size_t kReadWindow = size_t(1) << 20;
constexpr size_t kLoadWindow = size_t(16) << 10;

// Drawings of this version on store their texts in UTF-8.
constexpr uint32_t kUtf8Version = 1021;

enum class Entity { Other, Point, Insert, Text, Polyline, LwPolyline, Line };

Entity EntityKind(const std::string& lower) {
  if (lower == "point") return Entity::Point;
  if (lower == "insert") return Entity::Insert;
  if (lower == "text") return Entity::Text;
  if (lower == "polyline") return Entity::Polyline;
  if (lower == "lwpolyline") return Entity::LwPolyline;
  if (lower == "line") return Entity::Line;
  return Entity::Other;
}

// The bounds of the counted vertices of an entity. Kept apart from XFrame's widening,
// whose all-zero frame stands for "empty" and would drop a first vertex at (0, 0).
struct Extent {
  void Add(double x, double y) {
    if (!any) {
      frame = XFrame(x, y, x, y);
      any = true;
      return;
    }
    frame.Xmin = std::min(frame.Xmin, x);
    frame.Ymin = std::min(frame.Ymin, y);
    frame.Xmax = std::max(frame.Xmax, x);
    frame.Ymax = std::max(frame.Ymax, y);
  }
  bool any = false;
  XFrame frame;
};

// What a line reader gathers before it makes its object.
struct LineEntity {
  // A vertex completed by its Y; the previous X goes with it.
  void AddVertex(double y) {
    if (count == 0) firstX = x, firstY = y;
    lastX = x;
    lastY = y;
    extent.Add(x, y);
    count++;
  }

  std::string layer;
  uint64_t offset = 0;
  uint32_t count = 0;   // vertices counted
  uint32_t zCount = 0;  // Z values met
  double x = 0;
  double firstX = 0, firstY = 0, lastX = 0, lastY = 0;
  bool closed = false;
  bool is3D = false;
  Extent extent;
};

// One walk over the pairs of a file: the main loop and the entity readers. Each
// reader takes the pairs of its entity; the point reader stops on the code 0 pair
// that ends it and leaves it to the main loop, the line readers stop after the pair
// that completes their object.
class DxfReader {
 public:
  DxfReader(XDxf& source, XGeoBase* base, XDxfPairs& pairs)
      : m_Source(source), m_Base(base), m_Pairs(pairs) {}

  void Run();

 private:
  // Each returns whether a pair is in hand for the main loop.
  bool ReadPoint(Entity kind);
  void ReadPolyline(uint64_t offset);
  bool ReadLwPolyline(uint64_t offset);
  void ReadLine(uint64_t offset);

  // The value as a number, or the previous value when it is none.
  double Number(double previous) const {
    double v;
    return m_Pairs.Number(v) ? v : previous;
  }
  void WidenZ(double z);
  XGeoClass* LayerClass(const std::string& layer);
  void AddObject(XGeoVector* object, const std::string& layer);
  void AddLine(LineEntity& line, bool polyline);

  XDxf& m_Source;
  XGeoBase* m_Base;
  XDxfPairs& m_Pairs;
  std::unordered_map<std::string, XGeoClass*> m_Classes;
  // The coordinates of the point entities: one without code 10, 20 or 30 keeps the
  // value of the one before it (0 for the first of the file).
  double m_X = 0, m_Y = 0, m_Z = 0;
  // The vertex count of the last LWPOLYLINE that gave one: an LWPOLYLINE without
  // code 90 takes it.
  bool m_bLwCount = false;
  uint32_t m_nLwCount = 0;
};

void DxfReader::Run() {
  bool inSection = false, inEntities = false, inHeader = false;
  bool sectionName = false;  // the pair after "SECTION", which names it
  bool version = false;      // the pair after "$ACADVER", which holds it
  bool held = m_Pairs.Next();
  while (held) {
    const bool nameHere = sectionName, versionHere = version;
    sectionName = version = false;
    if (!m_Pairs.CodeRead()) {
      held = m_Pairs.Next();
      continue;
    }
    const uint32_t code = m_Pairs.Code();
    if (code == 0) {
      const std::string lower = m_Pairs.LowerValue();
      if (lower == "section") {
        inSection = sectionName = true;
        inEntities = inHeader = false;
      } else if (lower == "endsec") {
        inSection = inEntities = inHeader = false;
      } else if (inSection && inEntities) {
        // Only a code 0 pair names an entity: code 2 values inside entities are
        // block, pattern or tag names.
        const uint64_t offset = m_Pairs.End();
        switch (const Entity kind = EntityKind(lower)) {
          case Entity::Point:
          case Entity::Insert:
          case Entity::Text:
            held = ReadPoint(kind);
            continue;
          case Entity::Polyline:
            ReadPolyline(offset);
            break;
          case Entity::LwPolyline:
            if (ReadLwPolyline(offset)) continue;
            break;
          case Entity::Line:
            ReadLine(offset);
            break;
          case Entity::Other:
            break;
        }
      }
    } else if (code == 2 && nameHere) {
      const std::string lower = m_Pairs.LowerValue();
      inEntities = lower == "entities";
      inHeader = lower == "header";
    } else if (code == 9 && inHeader) {
      version = XStringTool::EqualNoCaseAscii(m_Pairs.Value(), "$ACADVER");
    } else if (code == 1 && versionHere) {
      const std::string& v = m_Pairs.Value();
      uint32_t number = 0;
      if (v.size() > 2 && XStringTool::EqualNoCaseAscii(v.substr(0, 2), "AC") &&
          XScanUInt32(v.substr(2), number))
        m_Source.Utf8 = number >= kUtf8Version;
    }
    held = m_Pairs.Next();
  }
}

bool DxfReader::ReadPoint(Entity kind) {
  std::string layer, text;
  double height = 0;
  bool is3D = false;
  bool held = false;
  while ((held = m_Pairs.Next())) {
    if (!m_Pairs.CodeRead()) continue;
    const uint32_t code = m_Pairs.Code();
    if (code == 0) break;
    switch (code) {
      case 1:
        text = m_Pairs.Value();
        break;
      case 8:
        layer = m_Pairs.Value();
        break;
      case 10:
        m_X = Number(m_X);
        break;
      case 20:
        m_Y = Number(m_Y);
        break;
      case 30:
        m_Z = Number(m_Z);
        is3D = true;
        break;
      case 40:
        height = Number(0);
        break;
      default:
        break;
    }
  }
  // The height is an integer ("%u" of the value), within the 16 bits it is kept in.
  const uint16_t importance = !(height > 0)     ? 0
                              : height >= 65535 ? uint16_t(65535)
                                                : static_cast<uint16_t>(height);
  XGeoVector* object = nullptr;
  if (kind == Entity::Text) {
    if (is3D) {
      XDxfText3D* t = new XDxfText3D(&m_Source);
      t->PointZ = m_Z;
      t->m_strText = text;
      t->m_nHeight = importance;
      object = t;
    } else {
      XDxfText2D* t = new XDxfText2D(&m_Source);
      t->m_strText = text;
      t->m_nHeight = importance;
      object = t;
    }
  } else if (is3D) {
    XDxfPoint3D* p = new XDxfPoint3D(&m_Source);
    p->PointZ = m_Z;
    object = p;
  } else {
    object = new XDxfPoint2D(&m_Source);
  }
  object->Bounds = XFrame(m_X, m_Y, m_X, m_Y);
  AddObject(object, layer);
  return held;
}

void DxfReader::ReadPolyline(uint64_t offset) {
  LineEntity line;
  line.offset = offset;
  bool begun = false;     // the first VERTEX has come: the pairs before it are the polyline's own
  bool counting = false;  // inside the run of VERTEX entities
  while (m_Pairs.Next()) {
    if (!m_Pairs.CodeRead()) continue;
    switch (m_Pairs.Code()) {
      case 0:
        if (m_Pairs.Value() == "VERTEX") {
          counting = !begun || counting;
          begun = true;
        } else if (m_Pairs.Value() == "SEQEND") {
          AddLine(line, true);
          return;
        } else {
          // Another entity ends the run of vertices, as it ends their loading.
          counting = false;
        }
        break;
      case 8:
        line.layer = m_Pairs.Value();
        break;
      case 10:
        if (counting) line.x = Number(line.x);
        break;
      case 20:
        if (counting) line.AddVertex(Number(0));
        break;
      case 30:
        if (counting) {
          line.is3D = true;
          WidenZ(Number(0));
        }
        break;
      case 70:
        // Only the polyline's own flags close it: a vertex's bit 1 marks a vertex made
        // by curve fitting.
        if (!begun) line.closed = (XScanUInt32(m_Pairs.Value()) & 1) != 0;
        break;
      default:
        break;
    }
  }
}

bool DxfReader::ReadLwPolyline(uint64_t offset) {
  LineEntity line;
  line.offset = offset;
  bool counted = m_bLwCount;
  uint32_t expected = m_nLwCount;
  while (m_Pairs.Next()) {
    if (!m_Pairs.CodeRead()) continue;
    switch (m_Pairs.Code()) {
      case 0:
        // Without any vertex count yet, the entity ends here with the vertices met.
        if (!counted) {
          AddLine(line, false);
          return true;
        }
        break;
      case 8:
        line.layer = m_Pairs.Value();
        break;
      case 10:
        line.x = Number(line.x);
        break;
      case 20:
        line.AddVertex(Number(0));
        break;
      case 30:
        line.is3D = true;
        line.zCount++;
        WidenZ(Number(0));
        break;
      case 70:
        line.closed = (XScanUInt32(m_Pairs.Value()) & 1) != 0;
        break;
      case 90:
        expected = m_nLwCount = XScanUInt32(m_Pairs.Value());
        counted = m_bLwCount = true;
        break;
      default:
        break;
    }
    if (counted && line.count >= expected && (!line.is3D || line.zCount >= line.count)) {
      AddLine(line, false);
      return false;
    }
  }
  return false;
}

void DxfReader::ReadLine(uint64_t offset) {
  LineEntity line;
  line.offset = offset;
  while (m_Pairs.Next()) {
    if (!m_Pairs.CodeRead()) continue;
    switch (m_Pairs.Code()) {
      case 8:
        line.layer = m_Pairs.Value();
        break;
      case 10:
      case 11:
        line.x = Number(line.x);
        break;
      case 20:
      case 21:
        line.AddVertex(Number(0));
        break;
      case 30:
      case 31:
        line.is3D = true;
        line.zCount++;
        WidenZ(Number(0));
        break;
      default:
        break;
    }
    if (line.count >= 2 && (!line.is3D || line.zCount >= 2)) {
      AddLine(line, false);
      return;
    }
  }
}

void DxfReader::WidenZ(double z) {
  if (m_Source.MinZ <= XGEO_NO_DATA || z < m_Source.MinZ) m_Source.MinZ = z;
  if (m_Source.MaxZ <= XGEO_NO_DATA || z > m_Source.MaxZ) m_Source.MaxZ = z;
}

XGeoClass* DxfReader::LayerClass(const std::string& layer) {
  if (!m_Base) return nullptr;
  const std::string& name = layer.empty() ? std::string("LAYER0") : layer;
  auto it = m_Classes.find(name);
  if (it != m_Classes.end()) return it->second;
  XGeoClass* cls = m_Base->AddClass(m_Source.Name(), name);
  m_Classes.emplace(name, cls);
  return cls;
}

void DxfReader::AddObject(XGeoVector* object, const std::string& layer) {
  XGeoClass* cls = LayerClass(layer);
  object->OwnerClass = cls;
  m_Source.AddObject(object);
  if (cls) cls->AddVector(object);
}

template <class T>
T* NewLine(XDxf& source, const LineEntity& line, uint32_t count, bool polyline) {
  T* object = new T;
  object->m_Owner = &source;
  object->m_Offset = line.offset;
  object->m_bPolyline = polyline;
  object->PtCount = count;
  object->Bounds = line.extent.frame;
  return object;
}

void DxfReader::AddLine(LineEntity& line, bool polyline) {
  if (line.count == 0) return;  // no geometry
  uint32_t count = line.count;
  // Room for the closing vertex of a closed polyline that does not repeat its first.
  if (line.closed && (line.firstX != line.lastX || line.firstY != line.lastY)) {
    if (count == UINT32_MAX) return;
    count++;
  }
  XGeoVector* object = nullptr;
  if (line.closed)
    object = line.is3D
                 ? static_cast<XGeoVector*>(NewLine<XDxfPoly3D>(m_Source, line, count, polyline))
                 : NewLine<XDxfPoly2D>(m_Source, line, count, polyline);
  else
    object = line.is3D
                 ? static_cast<XGeoVector*>(NewLine<XDxfLine3D>(m_Source, line, count, polyline))
                 : NewLine<XDxfLine2D>(m_Source, line, count, polyline);
  AddObject(object, line.layer);
}

}  // namespace

//-----------------------------------------------------------------------------
// XDxf
//-----------------------------------------------------------------------------
XDxf::XDxf() : m_strPath("Inconnu"), m_In(kLoadWindow) {}

XDxf::~XDxf() { m_File.Close(); }

bool XDxf::Read(const char* path, XGeoBase* base, XError* error) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_strPath = path ? path : "";
  MapName = XPath().Name(m_strPath.c_str());
  if (!m_File.Open(m_strPath.c_str(), std::ios::in | std::ios::binary) || !m_In.Open(&m_File)) {
    if (error) error->Error("XDxf::Read", XErrOpen);
    return false;
  }
  Bounds = XFrame();
  if (base) base->AddClass(MapName, "LAYER0");
  m_In.SetWindowSize(kReadWindow);
  XDxfPairs pairs(m_In);
  DxfReader(*this, base, pairs).Run();
  m_In.SetWindowSize(kLoadWindow);
  m_In.Release();
  return true;
}

bool XDxf::ReadVertices(uint64_t offset, bool polyline, double* xy, uint32_t count, double* z,
                        double* zRange) {
  if (!xy) return false;
  std::lock_guard<std::mutex> lock(m_Mutex);
  // Seek clears the end state a previous read may have left.
  if (!m_In.Seek(offset)) return false;
  XDxfPairs pairs(m_In);
  bool begun = !polyline;
  uint32_t n = 0;
  double x = 0;
  while (pairs.Next()) {
    if (!pairs.CodeRead()) continue;
    const uint32_t code = pairs.Code();
    if (code == 0) {
      // Before its first VERTEX a POLYLINE's pairs are passed over; after it, any other
      // entity ends the vertices, as it ends them at reading.
      if (pairs.Value() == "VERTEX")
        begun = true;
      else if (begun)
        break;
      continue;
    }
    if (!begun) continue;  // the POLYLINE's own point and flags
    double v = 0;
    switch (code) {
      case 10:
      case 11:
        if (pairs.Number(v)) x = v;
        break;
      case 20:
      case 21:
        if (n == count) return false;  // more vertices than were counted at reading
        pairs.Number(v);
        xy[2 * size_t(n)] = x;
        xy[2 * size_t(n) + 1] = v;
        if (z) z[n] = 0;
        n++;
        break;
      case 30:
      case 31:
        if (z && n > 0) {
          pairs.Number(v);
          z[n - 1] = v;
        }
        break;
      default:
        break;
    }
  }
  if (m_In.Failed() || n == 0 || n + 1 < count) return count == 0 && !m_In.Failed();
  if (z && zRange) {
    zRange[0] = *std::min_element(z, z + n);
    zRange[1] = *std::max_element(z, z + n);
  }
  if (n + 1 == count) {
    // The closing vertex of a closed polyline that does not repeat its first.
    xy[2 * size_t(n)] = xy[0];
    xy[2 * size_t(n) + 1] = xy[1];
    if (z) z[n] = z[0];
  }
  return true;
}

bool ImportDxf(XGeoBase* base, const std::string& path, XGeoMap* parent) {
  return XFileImportInto<XDxf>(base, path, parent);
}
