// Terrain-model import commands: one DTM file, a virtual mosaic that lists DTM tiles, or
// every DTM file of a folder. Each DTM becomes one terrain-model object in a class of the
// layer "DTM"; the formats themselves are read by the terrain model's Import.
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <string>
#include <vector>

#include "TFilePrompter.h"
#include "TFileTool.h"
#include "TGeoFDtm.h"
#include "TMapMainWin.h"
#include "TWaitCursor.h"
#include "XGeoMap.h"
#include "XParserXML.h"
#include "XPath.h"
#include "XStringTool.h"

namespace {

const char* const kDtmLayer = "DTM";

// The tile names of a mosaic's first band: those of its complex sources, then those of
// its simple sources, each in document order, empty names left out. False when the file
// is no mosaic with a band.
bool MosaicTiles(const std::string& path, std::vector<std::string>& tiles) {
  XParserXML parser;
  if (!parser.Parse(path)) return false;
  XParserXML dataset = parser.FindSubParser("/VRTDataset");
  if (dataset.IsEmpty()) return false;
  XParserXML band = dataset.FindSubParser("/VRTDataset/VRTRasterBand");
  if (band.IsEmpty()) return false;
  for (const char* kind : {"ComplexSource", "SimpleSource"}) {
    std::vector<XParserXML> sources;
    band.FindAllSubParser(std::string("/VRTRasterBand/") + kind, sources);
    for (XParserXML& source : sources) {
      const std::string name = source.ReadNode(std::string("/") + kind + "/SourceFilename");
      if (!name.empty()) tiles.push_back(name);
    }
  }
  return true;
}

}  // namespace

bool TMapMainWin::ImportDtmFile(XGeoFDtm* dtm, const std::string& path, const std::string& temp) {
  return dtm->Import(path, temp);
}

XGeoClass* TMapMainWin::DtmClass(const std::string& name) {
  XGeoClass* cls = Base.AddClass(kDtmLayer, name);
  XGeoRepres* repres = cls->Repres();
  repres->name = "DTM";
  repres->zorder = 0;
  repres->size = 2;
  repres->color = int32_t(0xFFFF00FFu);  // magenta
  repres->fill_color = -1;
  Base.SortClass();
  return cls;
}

bool TMapMainWin::ImportDtm(const std::string& path, XGeoMap* map, XGeoClass* cls) {
  auto* dtm = new TGeoFDtm;
  // The converted formats are written there; the others leave the name unused.
  const std::string temp = QFile::encodeName(TFileTool::TempFileName(".tif")).toStdString();
  if (!ImportDtmFile(dtm, path, temp)) {
    delete dtm;
    QFile::remove(QFile::decodeName(QByteArray::fromStdString(temp)));
    return false;
  }
  if (!cls) cls = DtmClass(dtm->Name());
  if (!map) {
    map = new XGeoMap(path);
  } else {
    // A tile listed twice reads the same data file: keep the first.
    for (XGeoObject* obj : map->Objects) {
      if (obj->ObjectType() != XGeoObjectVector) continue;
      auto* vector = static_cast<XGeoVector*>(obj);
      auto* source = dynamic_cast<XDtmSource*>(vector);
      if (vector->TypeVector() == XGeoVectorDtm && source &&
          source->DataFilePath() == dtm->DataFilePath()) {
        delete dtm;
        return true;
      }
    }
  }
  cls->AddVector(dtm);
  dtm->OwnerClass = cls;
  map->AddObject(dtm);
  Base.AddMap(map);
  return true;
}

void TMapMainWin::onImportDtm() {
  QSettings settings;
  const QString file = AppFilePrompter().OpenFile(
      this, tr("Sélectionnez le fichier MNT"), settings.value("dtm_path").toString(),
      tr("Fichiers MNT (*.asc *.tif *.xml *.xyz *.hdr *.vrt *.cog)"));
  if (file.isEmpty()) return;
  const std::string path = ToStdString(file);
  settings.setValue("dtm_path", QFileInfo(file).absolutePath());
  const std::string ext = XStringTool::AsciiLower(XPath().Extension(path.c_str()));
  if (ext == ".vrt") {
    // A mosaic is not recorded: its tiles are.
    ImportVrt(path);
    Base.UpdateFrame();
    UpdateBase(false);
    return;
  }
  bool done = false;
  {
    const TWaitCursor cursor;
    done = ImportDtm(path, nullptr, nullptr);
  }
  if (!done) return;
  InputData.insert(InputData.end(), {"dtm", path, ""});
  setWindowModified(true);
  Base.UpdateFrame();
  UpdateBase(false);
}

bool TMapMainWin::ImportVrt(const std::string& path) {
  std::vector<std::string> tiles;
  if (!MosaicTiles(path, tiles)) return false;
  const XPath tool;
  XGeoClass* cls = DtmClass(tool.Name(path.c_str()));
  const std::string folder = tool.Path(path.c_str());
  if (!QFileInfo(QFile::decodeName(QByteArray::fromStdString(folder))).isDir()) return false;
  std::vector<GroupFile> files;
  for (const std::string& tile : tiles)
    files.push_back({tile.front() == '/' ? tile : folder + "/" + tile, tile});
  ImportGroup(path, cls, files, &TMapMainWin::ImportDtm);
  return true;
}

void TMapMainWin::onImportDtmFolder() {
  RunFolderImport("Répertoire des MNT", "dtm_folder", &TMapMainWin::ImportDtmFolder);
}

bool TMapMainWin::ImportDtmFolder(const std::string& folder, const std::string& className) {
  const std::vector<GroupFile> files = FolderFiles(folder, "*.xml *.asc *.xyz *.hdr *.tif *.cog");
  if (files.empty()) return true;
  XGeoClass* cls = DtmClass(className.empty() ? XPath().Name(folder.c_str()) : className);
  ImportGroup(folder, cls, files, &TMapMainWin::ImportDtm);
  return true;
}
