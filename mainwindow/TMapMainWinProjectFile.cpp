// The project file: a small XML document naming every opened source (type, path relative
// to the project folder, parameter), the view context, the classes whose state differs
// from the default and the style of every class. Writing goes through a save file, so a
// failed save leaves the previous project as it was; reading reopens the sources through
// the import functions and then applies the context to what is open.
#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <sstream>

#include "TKeychainStore.h"
#include "TMapMainWin.h"
#include "TMapView.h"
#include "TSelectionDlg.h"
#include "XCredentialStore.h"
#include "XDxf.h"
#include "XGeoAnalyst.h"
#include "XGeoJson.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XGeoPref.h"
#include "XGeoQuery.h"
#include "XGeoRepres.h"
#include "XGeoSchema.h"
#include "XGeocon.h"
#include "XMifMid.h"
#include "XNumberText.h"
#include "XParserXML.h"
#include "XPath.h"
#include "XPostgreReopen.h"
#include "XShapefile.h"

namespace {

// One context block: its type and its parameter, the parameter already escaped.
void WriteContext(std::ostream& out, const char* type, const std::string& param) {
  out << "\t<context>\n" << std::flush;
  out << "\t\t<type> " << type << " </type>\n" << std::flush;
  out << "\t\t<param> " << param << " </param>\n" << std::flush;
  out << "\t</context>\n" << std::flush;
}

// The scale in six significant digits, as a user reads it.
std::string ScaleText(double scale) {
  char text[64];
  std::snprintf(text, sizeof(text), "%g", scale);
  return text;
}

// The text split at each occurrence of the separator, empty fields kept.
std::vector<std::string> Split(const std::string& text, const std::string& sep) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t pos = text.find(sep, start);
    if (pos == std::string::npos) {
      fields.push_back(text.substr(start));
      return fields;
    }
    fields.push_back(text.substr(start, pos - start));
    start = pos + sep.size();
  }
}

std::string Slashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

}  // namespace

bool TMapMainWin::WriteProject(const std::string& path) {
  XPath tool;
  const std::string folder = tool.Path(path.c_str());
  QSaveFile file(QFile::decodeName(QByteArray::fromStdString(path)));
  if (!file.open(QIODevice::WriteOnly)) return false;

  // The lines go to memory first: the file is replaced only when every one was written.
  std::ostringstream out;
  out << "<map_project>\n" << std::flush;
  for (size_t i = 0; i + 2 < InputData.size(); i += 3) {
    const std::string rel = tool.RelativePath(folder.c_str(), InputData[i + 1].c_str());
    out << "\t<input_data>\n" << std::flush;
    out << "\t\t<type> " << XmlTextEscape(InputData[i]) << " </type>\n" << std::flush;
    out << "\t\t<path> " << XmlTextEscape(rel) << " </path>\n" << std::flush;
    out << "\t\t<param> " << XmlTextEscape(InputData[i + 2]) << " </param>\n" << std::flush;
    out << "\t</input_data>\n" << std::flush;
  }
  WriteContext(out, "projection", std::to_string(XGeoPref::ProjDefault));
  WriteContext(out, "scale", ScaleText(View->GetScale()));
  // The centre reads back exactly, so a reopened project shows the same place.
  const XFrame frame = View->GetViewFrame();
  WriteContext(out, "center",
               XRealText((frame.Xmin + frame.Xmax) * 0.5) + " " +
                   XRealText((frame.Ymin + frame.Ymax) * 0.5));
  const uint32_t drawnSelectable = XGeoStateVisible | XGeoStateSelectable;
  for (uint32_t i = 0; i < Base.NbClass(); i++) {
    XGeoClass* cls = Base.Class(i);
    if ((cls->State & drawnSelectable) == drawnSelectable) continue;
    const std::string layer = cls->OwnerLayer != nullptr ? cls->OwnerLayer->Name() : "";
    std::string flags = cls->IsVisible() ? "1" : "0";
    flags += cls->Selectable() ? "1" : "0";
    WriteContext(out, "class_visibility",
                 XmlTextEscape(layer) + ":" + XmlTextEscape(cls->Name()) + ":" + flags);
  }
  for (uint32_t i = 0; i < Base.NbClass(); i++) {
    XGeoRepres* repres = Base.Class(i)->Repres();
    if (repres != nullptr) repres->XmlWrite(out);
  }
  for (XGeoQuery* query : Queries) query->XmlWrite(out);
  for (XGeoAnalyst* analyst : Analysts) analyst->XmlWrite(out);
  // The DTM panel and the stereo viewer are stand-ins: they have no block yet.
  out << "</map_project>\n" << std::flush;
  if (!out.good()) return false;

  const std::string bytes = out.str();
  if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
      static_cast<qint64>(bytes.size()))
    return false;
  return file.commit();
}

bool TMapMainWin::ReadProjectData(const std::string& path) {
  XParserXML parser;
  if (!parser.Parse(path)) return false;
  std::vector<XParserXML> inputs;
  parser.FindAllSubParser("/map_project/input_data", inputs);
  if (inputs.empty()) {
    ReadProjectContext(path);
    return false;
  }
  Loading = true;
  XPath tool;
  const std::string folder = tool.Path(Slashes(path).c_str());
  for (XParserXML& input : inputs) {
    const std::string type = XmlTextUnescape(input.ReadNode("/input_data/type"));
    const std::string stored = Slashes(XmlTextUnescape(input.ReadNode("/input_data/path")));
    const std::string param = XmlTextUnescape(input.ReadNode("/input_data/param"));
    InputData.push_back(type);
    InputData.push_back(stored);
    InputData.push_back(param);
    const std::string file = tool.AbsolutePath(folder.c_str(), stored.c_str());
    ReopenInput(type, file, param);
  }
  InitClassRepres();
  Loading = false;
  Base.UpdateFrame();
  UpdateBase(false);
  ReadProjectContext(path);
  return true;
}

bool TMapMainWin::ReopenInput(const std::string& type, const std::string& file,
                              const std::string& param) {
  // The folder imports put their files into one group map named after the folder; a
  // group left empty goes again.
  using FolderImport = bool (TMapMainWin::*)(const std::string&, XGeoMap*, XWait*);
  auto folderImport = [this, &file](FolderImport import) {
    XGeoMap* group = OpenImportGroup(file);
    const bool done = (this->*import)(file, group, nullptr);
    return CloseImportGroup(group) && done;
  };
  if (type == "image") {
    double x = 0, y = 0, gsd = 0;
    int rotation = 0;
    // A parameter read in part keeps what was read; the rest stays zero.
    if (!param.empty()) std::sscanf(param.c_str(), "%lf%lf%lf%d", &x, &y, &gsd, &rotation);
    return ImportImage(file, nullptr, nullptr, x, y, gsd, rotation);
  }
  if (type == "image_folder") return ImportImageFolder(file, param);
  if (type == "image_catalog") return ImportImageCatalog(file);
  if (type == "dtm") return ImportDtm(file, nullptr, nullptr);
  if (type == "dtm_folder") return ImportDtmFolder(file, param);
  if (type == "gpx") return ImportGpxKml(file);
  if (type == "ta") return ImportTa(file, param);
  if (type == "shapefile") return ImportShapefile(&Base, file) != nullptr;
  if (type == "shapefile_folder") return folderImport(&TMapMainWin::ImportShapefileFolder);
  if (type == "mifmid") return ImportMifMid(&Base, file) != nullptr;
  if (type == "mifmid_folder") return folderImport(&TMapMainWin::ImportMifMidFolder);
  if (type == "geoconcept") return ImportGeocon(&Base, file);
  if (type == "dxf") return ImportDxf(&Base, file);
  if (type == "geojson") return ImportGeoJson(&Base, file) != nullptr;
  if (type == "geojson_folder") return folderImport(&TMapMainWin::ImportGeoJsonFolder);
  if (type == "query") return RunQuery(QFile::decodeName(QByteArray::fromStdString(file)));
  if (type == "sylvane") {
    onWmscSylvane(QString::fromStdString(file));
    return true;
  }
  if (type == "cadastre") {
    onWmsCadastre(QString::fromStdString(file), true, false);
    return true;
  }
  if (type == "openstreetmap") {
    onConnexionOsm(QString::fromStdString(file), QString(), "png", 256, 256, 19, 1.0);
    return true;
  }
  if (type == "postgresql") return ReopenPostgre(file, param);
  // "geopackage", "las" and unknown types stay recorded without being opened.
  return false;
}

bool TMapMainWin::ReopenPostgre(const std::string& path, const std::string& param) {
  const std::vector<std::string> connection = Split(path, "::");
  if (connection.size() < 4) return false;
  const std::vector<std::string> table = Split(param, "::");
  if (table.size() < 3) return false;
  const std::string& host = connection[0];
  const std::string& database = connection[1];
  const std::string& user = connection[2];
  const std::string port = connection.size() > 4 ? connection[4] : std::string();
  std::string password = connection[3];
  const std::string key = XPostgreStoreName({host, port, database, user, "", "", ""});
  XCredentialStore& store = AppCredentialStore();
  if (!password.empty()) {
    // A password written into a project by hand moves to the credential store, and the
    // entry, which the next save writes again, no longer holds it.
    store.Write(XAppCredentialService, key, password);
    std::vector<std::string> kept = connection;
    kept[3].clear();
    std::string cleared = kept[0];
    for (size_t k = 1; k < kept.size(); k++) cleared += "::" + kept[k];
    for (size_t i = 0; i + 2 < InputData.size(); i += 3) {
      if (InputData[i] == "postgresql" && InputData[i + 1] == path) InputData[i + 1] = cleared;
    }
  } else if (store.Read(XAppCredentialService, key, password) != XSecretStatus::Found) {
    password.clear();
  }
  // The row filter is passed on as it was stored; the loader runs it on its own.
  return ReopenPostgreMap(host, port, database, user, password, table[0], table[1], table[2]);
}

bool TMapMainWin::ReadProjectContext(const std::string& path) {
  XParserXML parser;
  if (!parser.Parse(path)) return false;
  std::vector<XParserXML> contexts;
  parser.FindAllSubParser("/map_project/context", contexts);
  for (XParserXML& context : contexts) {
    const std::string type = context.ReadNode("/context/type");
    const std::string param = context.ReadNode("/context/param");
    if (type == "projection") {
      int32_t code = 0;
      if (XScanInt32(param, code)) XGeoPref::ProjDefault = code;
    } else if (type == "scale") {
      double scale = 0;
      if (XScanDouble(param, scale) && scale > 0) View->ZoomScale(scale);
    } else if (type == "center") {
      double x = 0, y = 0;
      size_t pos = 0;
      if (XScanDouble(param, pos, x) && XScanDouble(param, pos, y)) {
        const XFrame frame = Base.Frame();
        if (x >= frame.Xmin && x <= frame.Xmax && y >= frame.Ymin && y <= frame.Ymax)
          View->CenterView(x, y);
      }
    } else if (type == "class_visibility") {
      const size_t first = param.find(':');
      const size_t last = param.rfind(':');
      if (first == std::string::npos || first == last) continue;
      const std::string layer = XmlTextUnescape(param.substr(0, first));
      const std::string name = XmlTextUnescape(param.substr(first + 1, last - first - 1));
      const std::string flags = param.substr(last + 1);
      XGeoClass* cls = Base.FindClass(layer, name);
      if (cls == nullptr) continue;
      if (flags == "00" || flags == "01") cls->SetVisible(false);
      if (flags == "00" || flags == "10") cls->SetSelectable(false);
    } else if (type == "no_raster_select") {
      XGeoLayer* raster = Base.FindLayer("Raster");
      if (raster != nullptr) raster->SetSelectable(false);
    }
  }

  // The project's styles join the standard list by name and stay there for the rest of
  // the run, so that later imports of a class of that name take them too.
  std::vector<XParserXML> styles;
  parser.FindAllSubParser("/map_project/xgeorepres", styles);
  for (XParserXML& element : styles) {
    XGeoRepres read;
    if (!read.XmlRead(element)) continue;
    bool merged = false;
    for (XGeoRepres* standard : StandardRepres) {
      if (standard->name != read.name) continue;
      const bool owned = standard->owned;
      *standard = read;
      standard->owned = owned;
      merged = true;
      break;
    }
    if (!merged) StandardRepres.push_back(new XGeoRepres(read));
  }
  for (uint32_t i = 0; i < Base.NbClass(); i++) FindStandardRepres(Base.Class(i));
  Base.SortClass();

  // The queries that find objects are kept and their objects become the selection; the
  // analyses that place objects are kept.
  Selection.clear();
  std::vector<XParserXML> queries;
  parser.FindAllSubParser("/map_project/xgeoquery", queries);
  for (XParserXML& element : queries) {
    XGeoQuery* query = NewQuery();
    if (query->XmlRead(element) && query->Run(&Base, true) > 0) {
      Queries.push_back(query);
      Selection.insert(Selection.end(), query->results.begin(), query->results.end());
    } else {
      delete query;
    }
  }
  std::vector<XParserXML> analyses;
  parser.FindAllSubParser("/map_project/xgeoanalyst", analyses);
  for (XParserXML& element : analyses) {
    XGeoAnalyst* analyst = NewAnalyst();
    if (analyst->XmlRead(element) && analyst->Compute(&Base) > 0) {
      Analysts.push_back(analyst);
    } else {
      delete analyst;
    }
  }

  std::vector<XParserXML> schemas;
  parser.FindAllSubParser("/map_project/xgeoschema", schemas);
  for (XParserXML& element : schemas) {
    XGeoSchema schema;
    if (schema.XmlRead(element)) StandardSchemas.push_back(new XGeoSchema(schema));
  }
  if (!Selection.empty() && SelectionDlg != nullptr) SelectionDlg->SetSelection(&Selection);
  return true;
}
