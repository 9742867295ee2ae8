#include "XGeoconConverter.h"

#include <fstream>

#include "XClassExport.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoPref.h"
#include "XGeoVector.h"
#include "XGeocon.h"
#include "XNumberText.h"
#include "XParserXML.h"

//-----------------------------------------------------------------------------
// XGeoconNumbers
//-----------------------------------------------------------------------------
std::string XGeoconNumbers::Fixed(double v) const { return XFixedText(v, m_nDecimals); }

std::string XGeoconNumbers::Z(double z) const { return z > XGEO_NO_DATA ? Fixed(z) : "NOZ"; }

std::string XGeoconNumbers::Start(double v, double& last) const {
  std::string text = Fixed(v);
  last = XScanDouble(text);
  return text;
}

std::string XGeoconNumbers::Offset(double v, double& last) const {
  std::string text = Fixed(v - last);
  last += XScanDouble(text);
  return text;
}

std::string XGeoconField(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return out;
}

//-----------------------------------------------------------------------------
// XGeoconConverter
//-----------------------------------------------------------------------------
namespace {

// The records of one object: its marker line and data line head, then geometry.
class RecordWriter {
 public:
  RecordWriter(std::ostream& out, XGeoVector* object, const std::string& head, int decimals)
      : m_Out(out), m_Object(object), m_Head(head), m_Num(decimals), m_b3D(object->Is3D()) {}

  // A point record of vertex i.
  void Point(uint32_t i) {
    std::string geometry = First(i);
    geometry += "0";
    Record(m_b3D, geometry);
  }
  // An open line over the vertices [first, end).
  void Line(uint32_t first, uint32_t end) {
    if (end - first == 1) return Point(first);
    std::string geometry = First(first);
    const XPt2D last = m_Object->Pt(end - 1);
    geometry += m_Num.Fixed(last.X) + "\t" + m_Num.Fixed(last.Y) + "\t";
    geometry += std::to_string(end - first - 1);
    Offsets(geometry, first, end);
    Record(m_b3D, geometry);
  }
  // A polygon of the rings, each [first, end), the first the outer one.
  void Polygon(const std::vector<std::pair<uint32_t, uint32_t>>& rings) {
    std::string geometry = First(rings[0].first);
    geometry += std::to_string(rings[0].second - rings[0].first - 1);
    Offsets(geometry, rings[0].first, rings[0].second);
    if (rings.size() > 1) {
      geometry += "\t" + std::to_string(rings.size() - 1);
      for (size_t r = 1; r < rings.size(); r++) {
        geometry += "\t" + First(rings[r].first);
        geometry += std::to_string(rings[r].second - rings[r].first - 1);
        Offsets(geometry, rings[r].first, rings[r].second);
      }
    }
    Record(m_b3D, geometry);
  }
  // The frame of an object without vertices (a raster's footprint) as a polygon of four
  // further vertices, without Z.
  void Frame() {
    const XFrame f = m_Object->Frame();
    std::string geometry = m_Num.FirstX(f.Xmin) + "\t" + m_Num.FirstY(f.Ymin) + "\t4";
    const double corners[4][2] = {
        {f.Xmin, f.Ymax}, {f.Xmax, f.Ymax}, {f.Xmax, f.Ymin}, {f.Xmin, f.Ymin}};
    for (const auto& c : corners)
      geometry += "\t" + m_Num.OffsetX(c[0]) + "\t" + m_Num.OffsetY(c[1]);
    Record(false, geometry);
  }

 private:
  // The first vertex of a record or ring, absolute, each number followed by a tab.
  std::string First(uint32_t i) {
    const XPt2D p = m_Object->Pt(i);
    std::string text = m_Num.FirstX(p.X) + "\t" + m_Num.FirstY(p.Y) + "\t";
    if (m_b3D) text += m_Num.Z(m_Object->Z(i)) + "\t";
    return text;
  }
  // The offsets of the vertices after the first of [first, end).
  void Offsets(std::string& geometry, uint32_t first, uint32_t end) {
    for (uint32_t k = first + 1; k < end; k++) {
      const XPt2D p = m_Object->Pt(k);
      geometry += "\t" + m_Num.OffsetX(p.X) + "\t" + m_Num.OffsetY(p.Y);
      if (m_b3D) geometry += "\t" + m_Num.Z(m_Object->Z(k));
    }
  }
  void Record(bool is3D, const std::string& geometry) {
    m_Out << (is3D ? "//$3DOBJECT\n" : "//$2DOBJECT\n") << m_Head << geometry << '\n';
  }

  std::ostream& m_Out;
  XGeoVector* m_Object;
  const std::string& m_Head;
  XGeoconNumbers m_Num;
  bool m_b3D;
};

// The identifier, layer and class, then the values; the object name field stays empty.
std::string Head(XGeoVector* object, size_t index) {
  const XGeoClass* cls = object->OwnerClass;
  const XGeoLayer* layer = cls ? cls->OwnerLayer : nullptr;
  std::string head = std::to_string(index) + "\t" +
                     XGeoconField(layer ? layer->Name() : std::string()) + "\t" +
                     XGeoconField(cls ? cls->Name() : std::string()) + "\t";
  std::vector<std::string> list;
  if (!object->ReadAttributes(list)) list.clear();
  if (list.size() >= 2) {
    head += "\t" + std::to_string(list.size() / 2) + "\t";
    for (size_t i = 1; i < list.size(); i += 2) head += XGeoconField(list[i]) + "\t";
  } else if (!object->Name().empty()) {
    head +=
        "\t2\t" + XGeoconField(object->Name()) + "\t" + std::to_string(object->Importance()) + "\t";
  } else {
    head += "\t0\t";
  }
  return head;
}

}  // namespace

void XGeoconConverter::WriteObject(std::ostream& out, XGeoVector* object, size_t index,
                                   int decimals) const {
  XGeoLoad load(object);
  if (!load.Ok()) return;  // no geometry: no record
  const uint32_t n = object->NbPt();
  // The reader takes no more vertices or rings than this: such an object cannot be
  // written as one record.
  if (n == 0 || n > XGeocon::MaxVertices || object->NbPart() > uint32_t(XGeocon::MaxRings)) return;
  if (!object->Pts() && n > 1) {
    RecordWriter(out, object, Head(object, index), decimals).Frame();
    return;
  }
  if (object->Is3D() && !object->Zs() && n > 1) return;  // 3D without its Z values
  const std::string head = Head(object, index);
  RecordWriter writer(out, object, head, decimals);
  if (n == 1) return writer.Point(0);
  const uint32_t parts = object->NbPart();
  if (!object->IsClosed()) {
    if (parts == 0) {
      for (uint32_t i = 0; i < n; i++) writer.Point(i);  // a multipoint: a record per point
      return;
    }
    for (uint32_t p = 0; p < parts; p++) {
      uint32_t first = 0, end = 0;
      object->PartRange(p, first, end);
      if (end > first) writer.Line(first, end);
    }
    return;
  }
  // A surface: its parts as rings, the first the outer one; without parts, one ring.
  std::vector<std::pair<uint32_t, uint32_t>> rings;
  if (parts <= 1) {
    rings.emplace_back(0, n);
  } else {
    for (uint32_t p = 0; p < parts; p++) {
      uint32_t first = 0, end = 0;
      object->PartRange(p, first, end);
      if (end > first) rings.emplace_back(first, end);
    }
  }
  if (!rings.empty()) writer.Polygon(rings);
}

bool XGeoconConverter::ConvertClass(XGeoClass* cls, const std::string& layerFolder) {
  if (!cls) return false;
  const std::string path = XClassExport::ClassStem(layerFolder, cls) + ".gxt";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const int decimals = XGeoPref::ProjDefault == ProjRGF93 ? 6 : 2;
  for (size_t i = 0; i < cls->Objects.size(); i++) {
    XGeoVector* object = cls->Objects[i];
    if (VisibleOnly && !object->IsVisible()) continue;
    WriteObject(out, object, i, decimals);
  }
  out.close();
  return !out.fail();
}

bool XGeoconConverter::ConvertBase(XGeoBase* base, const std::string& folder, XWait* wait,
                                   std::vector<std::string>* failed) {
  return XClassExport::ConvertBase(*this, base, folder, wait, failed);
}
