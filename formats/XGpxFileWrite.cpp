// GPX 1.1 writing of XGpxFile: the one-call Write and the writers on the source's own
// output stream.
#include <locale>
#include <ostream>

#include "XError.h"
#include "XGeoPref.h"
#include "XGpxFile.h"
#include "XParserXML.h"

namespace {

// Opens the document (created or truncated) with the number format of GPX and writes
// its header; false when the file cannot be opened.
bool OpenDocument(std::ofstream& out, const char* path) {
  if (path == nullptr) return false;
  out.open(path, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!out.is_open()) return false;
  out.imbue(std::locale::classic());
  out.setf(std::ios::fixed, std::ios::floatfield);
  out.precision(6);
  XmlWriteHeader(out, "");
  out << "<gpx version=\"1.1\" creator=\"Velmor\">\n";
  return out.good();
}

// Rasters and DTM grids have no place in a GPX document.
bool Skipped(const XGeoVector* object) {
  const int type = object->TypeVector();
  return type == XGeoVectorRaster || type == XGeoVectorDtm;
}

// The lines of one object's points, its texts in the encoding of its source.
class PointWriter {
 public:
  PointWriter(std::ostream& out, const XGeoVector* object)
      : m_Out(out), m_Object(object), m_bUtf8(XXmlText::SourceIsUtf8(object)) {}

  // "<tag lat="…" lon="…">" for vertex i.
  void Start(const char* tag, uint32_t i) {
    const XPt2D p = m_Object->Pt(i);
    double lon = 0.0, lat = 0.0;
    XGeoPref().Convert(XGeoPref::ProjDefault, ProjRGF93, p.X, p.Y, &lon, &lat, 0.0);
    m_Out << "<" << tag << " lat=\"" << lat << "\" lon=\"" << lon << "\">\n";
  }
  // The height of vertex i, 0 where it has none.
  void Elevation(uint32_t i) {
    const double z = m_Object->Z(i);
    m_Out << "<ele> " << (z > XGEO_NO_DATA ? z : 0.0) << " </ele>\n";
  }
  void Name(const std::string& name) {
    m_Out << "<name> " << XXmlText::Write(name, m_bUtf8) << " </name>\n";
  }
  void End(const char* tag) { m_Out << "</" << tag << ">\n"; }

  // A waypoint: position, height, name.
  void WayPoint(const std::string& name) {
    Start("wpt", 0);
    Elevation(0);
    Name(name);
    End("wpt");
  }

 private:
  std::ostream& m_Out;
  const XGeoVector* m_Object;
  bool m_bUtf8;
};

// Calls write(object, vertex count, writer) for every object that has a place in the
// document, its geometry loaded; objects whose geometry cannot be loaded are left out.
template <class Fn>
void ForEachWritten(std::ostream& out, const std::vector<XGeoVector*>& objects, Fn write) {
  for (XGeoVector* object : objects) {
    if (object == nullptr || Skipped(object)) continue;
    XGeoLoad load(object);
    if (!load.Ok()) continue;
    PointWriter writer(out, object);
    write(object, object->NbPt(), writer);
  }
}

}  // namespace

bool XGpxFile::Write(const char* path, const std::vector<XGeoVector*>& objects, XError* error) {
  std::ofstream out;
  if (!OpenDocument(out, path) && !out.is_open()) {
    XErrorError(error, "XGpxFile::Write", XErrOpen);
    return false;
  }
  ForEachWritten(out, objects, [&out](XGeoVector* object, uint32_t n, PointWriter& w) {
    if (n == 1) {
      w.WayPoint(object->Name());
    } else if (n > 1) {
      out << "<rte>\n";
      w.Name(object->Name());
      for (uint32_t i = 0; i < n; i++) {
        w.Start("rtept", i);
        w.Elevation(i);
        w.End("rtept");
      }
      out << "</rte>\n";
    }
  });
  out << "</gpx>";
  out.close();
  return !out.fail();
}

bool XGpxFile::OpenFile(const char* path, XError* error) {
  if (m_Out.is_open()) m_Out.close();
  m_Out.clear();
  if (!OpenDocument(m_Out, path) && !m_Out.is_open()) {
    XErrorError(error, "XGpxFile::OpenFile", XErrOpen);
    return false;
  }
  return m_Out.good();
}

bool XGpxFile::WriteWayPoints(const std::vector<XGeoVector*>& objects,
                              const std::string& attribute) {
  ForEachWritten(m_Out, objects, [&attribute](XGeoVector* object, uint32_t n, PointWriter& w) {
    if (n == 1) w.WayPoint(object->FindAttribute(attribute, false));
  });
  return m_Out.good();
}

bool XGpxFile::WriteRoutes(const std::vector<XGeoVector*>& objects, const std::string& attribute) {
  std::ostream& out = m_Out;
  ForEachWritten(out, objects, [&](XGeoVector* object, uint32_t n, PointWriter& w) {
    if (n == 0) return;
    const std::string name = object->FindAttribute(attribute, false);
    out << "<rte>\n";
    if (n == 1) {
      // A route of one place: the point as its start and its end.
      for (int k = 0; k < 2; k++) {
        w.Start("rtept", 0);
        if (!name.empty()) w.Name(name);
        w.End("rtept");
      }
    } else {
      w.Name(name);
      for (uint32_t i = 0; i < n; i++) {
        w.Start("rtept", i);
        w.End("rtept");
      }
    }
    out << "</rte>\n";
  });
  return m_Out.good();
}

bool XGpxFile::WriteRoute(const std::vector<XGeoVector*>& objects, const std::string& attribute) {
  m_Out << "<rte>\n";
  ForEachWritten(m_Out, objects, [&attribute](XGeoVector* object, uint32_t n, PointWriter& w) {
    if (n == 1) {
      const std::string name = object->FindAttribute(attribute, false);
      w.Start("rtept", 0);
      if (!name.empty()) w.Name(name);
      w.End("rtept");
      return;
    }
    for (uint32_t i = 0; i < n; i++) {
      w.Start("rtept", i);
      w.End("rtept");
    }
  });
  m_Out << "</rte>\n";
  return m_Out.good();
}

bool XGpxFile::WriteTracks(const std::vector<XGeoVector*>& objects, const std::string& attribute) {
  std::ostream& out = m_Out;
  out << "<trk>\n";
  ForEachWritten(out, objects, [&](XGeoVector* object, uint32_t n, PointWriter& w) {
    if (n == 0) return;
    out << "<trkseg>\n";
    w.Name(object->FindAttribute(attribute, false));
    for (uint32_t i = 0; i < n; i++) {
      w.Start("trkpt", i);
      w.End("trkpt");
    }
    out << "</trkseg>\n";
  });
  out << "</trk>\n";
  return m_Out.good();
}

bool XGpxFile::CloseFile() {
  m_Out << "</gpx>";
  m_Out.close();
  return true;
}
