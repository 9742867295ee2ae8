/*
 * Writes vector objects as GeoJSON text, one FeatureCollection file per class. ConvertClass has
 * WriteFeature build each Feature in a string stream and copies it to the file only on success.
 * WriteFeature loads the object, picks the coordinate nesting from its type and lets
 * PositionWriter turn the vertices into degrees, then adds the attributes as properties. The
 * vertices are read while the XGeoLoad guard lives.
 */
#include "XGeoJsonConverter.h"

#include <fstream>
#include <locale>
#include <ostream>
#include <sstream>

#include "XClassExport.h"
#include "XGeoClass.h"
#include "XGeoPref.h"
#include "XGeoVector.h"
#include "XStringTool.h"
#include "XXmlText.h"

namespace {

// Positions of one object, in degrees.
class PositionWriter {
 public:
  PositionWriter(std::ostream& out, const XGeoVector* object) : m_Out(out), m_Object(object) {}

  void Position(double x, double y, double z) {
    double lon = 0.0, lat = 0.0;
    m_Pref.Convert(XGeoPref::ProjDefault, ProjRGF93, x, y, &lon, &lat, 0.0);
    m_Out << "[" << lon << "," << lat;
    // A height at or below XGEO_NO_DATA is left out, giving a two-number position.
    if (z > XGEO_NO_DATA) m_Out << "," << z;
    m_Out << "]";
  }
  void Vertex(uint32_t i) {
    const XPt2D p = m_Object->Pt(i);
    Position(p.X, p.Y, m_Object->Z(i));
  }
  // The array of the vertices first..end-1.
  void Vertices(uint32_t first, uint32_t end) {
    m_Out << "[";
    for (uint32_t i = first; i < end; i++) {
      if (i > first) m_Out << ",";
      Vertex(i);
    }
    m_Out << "]";
  }
  // One array of vertices per part; an object without parts is one part.
  void Parts() {
    m_Out << "[";
    const uint32_t parts = m_Object->NbPart();
    // With 0 parts the second test lets p = 0 through once, and the range stays 0 to NbPt.
    for (uint32_t p = 0; p < parts || (p == 0 && parts == 0); p++) {
      uint32_t first = 0, end = m_Object->NbPt();
      if (parts > 0) m_Object->PartRange(p, first, end);
      if (p > 0) m_Out << ",";
      Vertices(first, end);
    }
    m_Out << "]";
  }
  // One polygon per outer ring, its holes after it: islands stay islands.
  void Polygons() {
    const std::vector<XGeoPolygonRings> polygons = m_Object->GroupRings();
    // Without grouped rings, the added brackets make all parts one polygon, so the nesting depth
    // stays the same.
    if (polygons.empty()) {
      m_Out << "[";
      Parts();
      m_Out << "]";
      return;
    }
    m_Out << "[";
    for (size_t k = 0; k < polygons.size(); k++) {
      if (k > 0) m_Out << ",";
      m_Out << "[";
      uint32_t first, end;
      m_Object->PartRange(polygons[k].Outer, first, end);
      Vertices(first, end);
      // Outer ring 0 with hole 1, then outer ring 2, come out as [[0,1],[2]].
      for (uint32_t hole : polygons[k].Holes) {
        m_Out << ",";
        m_Object->PartRange(hole, first, end);
        Vertices(first, end);
      }
      m_Out << "]";
    }
    m_Out << "]";
  }

 private:
  std::ostream& m_Out;
  const XGeoVector* m_Object;
  XGeoPref m_Pref;
};

void SetNumberFormat(std::ostream& out) {
  // The classic locale keeps the decimal point: with a decimal comma, 2.5 would read as two
  // values. Six decimals of latitude are about 0.11 m.
  out.imbue(std::locale::classic());
  out.setf(std::ios::fixed, std::ios::floatfield);
  out.precision(6);
}

}  // namespace

// False comes before the first byte is written, so a refused object leaves out untouched.
bool XGeoJsonConverter::WriteFeature(XGeoVector* object, std::ostream& out) {
  if (object == nullptr) return false;
  const int type = object->TypeVector();
  const char* name = XGeoVector::GeoJsonType(type);
  if (name == nullptr) return false;
  std::vector<std::string> list;
  {
    XGeoLoad load(object);
    if (!load.Ok()) return false;
    object->ReadAttributes(list);
    SetNumberFormat(out);
    out << "{\"type\":\"Feature\",\"geometry\":{\"type\":\"" << name << "\",\"coordinates\":";
    PositionWriter w(out, object);
    const uint32_t n = object->NbPt();
    // The <= tests below rely on the numeric order of the type constants; moving one can change
    // its nesting.
    if (type == XGeoVectorPoint2D || type == XGeoVectorPoint3D) {
      // A point keeps its position in its frame.
      const XFrame frame = object->Frame();
      w.Position(frame.Xmin, frame.Ymax, n > 0 ? object->Z(0) : XGEO_NO_DATA);
    } else if (type <= XGeoVectorLine3D) {
      w.Vertices(0, n);
    } else if (type <= XGeoVectorPoly3D) {
      w.Parts();
    } else {
      w.Polygons();
    }
    out << "}";
  }
  if (list.size() < 2) {
    out << "}";
    return true;
  }
  const bool utf8 = XXmlText::SourceIsUtf8(object);
  auto text = [utf8](const std::string& s) {
    // Converted to UTF-8 before escaping; every value becomes a JSON string, so 12 is written
    // "12".
    return "\"" + XStringTool::JsonEscape(XStringTool::SourceTextToUtf8(s, utf8)) + "\"";
  };
  out << ",\"properties\": {";
  // A last name without a value is dropped: 5 strings give 2 pairs.
  for (size_t i = 0; i + 1 < list.size(); i += 2) {
    if (i > 0) out << ",";
    out << text(list[i]) << ":" << text(list[i + 1]);
  }
  out << "}}";
  return true;
}

bool XGeoJsonConverter::ConvertClass(XGeoClass* cls, const std::string& folder) {
  if (cls == nullptr) return false;
  const std::string path = XClassExport::ClassStem(folder, cls) + ".json";
  std::ofstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!out.is_open()) return false;
  SetNumberFormat(out);
  out << "{\"type\":\"FeatureCollection\",\"features\":[\n";
  bool written = false;
  std::ostringstream feature;
  for (XGeoVector* object : cls->Objects) {
    if (VisibleOnly && !object->IsVisible()) continue;
    // The separator goes before a Feature only once it is known to be written.
    feature.str(std::string());
    if (!WriteFeature(object, feature)) continue;
    if (written) out << ",\n";
    out << feature.str();
    written = true;
  }
  out << "]}\n";
  out.close();
  // Closing flushes the buffer first, so a write that fails only then still gives false; skipped
  // objects do not.
  return !out.fail();
}

bool XGeoJsonConverter::ConvertBase(XGeoBase* base, const std::string& folder, XWait* wait,
                                    std::vector<std::string>* failed) {
  return XClassExport::ConvertBase(*this, base, folder, wait, failed);
}
