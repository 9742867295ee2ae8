// The vector file imports: Shapefile, MIF/MID and GeoJSON for chosen files and for whole
// folder trees, DXF, GeoPackage and Geoconcept for chosen files with a progress dialog.
// Each hands the paths to the format's importer and ends with the common closing steps.
// A file that cannot be read is skipped without a word, as the format importers are
// given no error sink; the other files go on.
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "TFilePrompter.h"
#include "TFileTool.h"
#include "TMapMainWin.h"
#include "TWinWait.h"
#include "XDxf.h"
#include "XGeoJson.h"
#include "XGeoMap.h"
#include "XGeocon.h"
#include "XGpkgMap.h"
#include "XMifMid.h"
#include "XPath.h"
#include "XShapefile.h"

namespace {

bool ReadShapefile(XGeoBase* base, const std::string& path, XGeoMap* parent) {
  return ImportShapefile(base, path, parent) != nullptr;
}
bool ReadMifMid(XGeoBase* base, const std::string& path, XGeoMap* parent) {
  return ImportMifMid(base, path, parent) != nullptr;
}
bool ReadGeoJson(XGeoBase* base, const std::string& path, XGeoMap* parent) {
  return ImportGeoJson(base, path, parent) != nullptr;
}
bool ReadDxf(XGeoBase* base, const std::string& path, XGeoMap* parent) {
  return ImportDxf(base, path, parent);
}
bool ReadGpkg(XGeoBase* base, const std::string& path, XGeoMap* parent) {
  return ImportGpkg(base, path.c_str(), parent);
}
bool ReadGeocon(XGeoBase* base, const std::string& path, XGeoMap* parent) {
  return ImportGeocon(base, path, parent);
}

}  // namespace

void TMapMainWin::onImportShapefile() {
  ImportFileList("shp_path", tr("Sélectionnez le fichier Shapefile"),
                 tr("Fichiers Shapefile (*.shp)"), ReadShapefile, "shapefile");
}

void TMapMainWin::onImportMifMid() {
  ImportFileList("mif_path", tr("Sélectionnez le fichier MIF/MID"), tr("Fichiers MIF/MID (*.mif)"),
                 ReadMifMid, "mifmid");
}

void TMapMainWin::onImportGeoJson() {
  ImportFileList("geojson_path", tr("Sélectionnez le fichier GeoJSON"),
                 tr("Fichiers GeoJSON (*.json)"), ReadGeoJson, "geojson");
}

void TMapMainWin::onImportShapefileFolder() {
  ImportFolder(tr("Répertoire des fichiers Shapefile"), "*.shp",
               &TMapMainWin::ImportShapefileFolder, "shapefile_folder");
}

void TMapMainWin::onImportMifMidFolder() {
  ImportFolder(tr("Répertoire des fichiers MIF/MID"), "*.mif", &TMapMainWin::ImportMifMidFolder,
               "mifmid_folder");
}

void TMapMainWin::onImportGeoJsonFolder() {
  ImportFolder(tr("Répertoire des fichiers GeoJSON"), "*.json", &TMapMainWin::ImportGeoJsonFolder,
               "geojson_folder");
}

void TMapMainWin::onImportDxf() {
  ImportMultiFile("dxf_path", tr("Choisissez un ou plusieurs fichiers DXF"),
                  tr("Fichiers DXF (*.dxf)"), ReadDxf, "dxf");
}

void TMapMainWin::onImportGpkg() {
  ImportMultiFile("gpkg_path", tr("Choisissez un ou plusieurs fichiers GeoPackage"),
                  tr("Fichiers GeoPackage (*.gpkg *.gpk)"), ReadGpkg, "geopackage");
}

void TMapMainWin::onImportGeocon() {
  ImportMultiFile("geocon_path", tr("Choisissez un ou plusieurs fichiers GéoConcept"),
                  tr("Fichiers GéoConcept (*.txt *.gxt)"), ReadGeocon, "geoconcept");
}

bool TMapMainWin::ImportShapefileFolder(const std::string& folder, XGeoMap* group, XWait* wait) {
  return ImportFolderFiles(folder, "*.shp", ReadShapefile, group, wait);
}

bool TMapMainWin::ImportMifMidFolder(const std::string& folder, XGeoMap* group, XWait* wait) {
  return ImportFolderFiles(folder, "*.mif", ReadMifMid, group, wait);
}

bool TMapMainWin::ImportGeoJsonFolder(const std::string& folder, XGeoMap* group, XWait* wait) {
  return ImportFolderFiles(folder, "*.json", ReadGeoJson, group, wait);
}

// Each chosen file ends with its own closing steps; the start folder becomes the folder
// of the last one, read or not.
void TMapMainWin::ImportFileList(const char* key, const QString& caption, const QString& filter,
                                 FileImporter importer, const char* type) {
  QSettings settings;
  QString folder = settings.value(key).toString();
  const QStringList files = AppFilePrompter().OpenFiles(this, caption, folder, filter);
  if (files.isEmpty()) return;
  StopRendering();
  XPath tool;
  for (const QString& file : files) {
    const std::string path = ToStdString(file);
    folder = QFile::decodeName(QByteArray::fromStdString(tool.Path(path.c_str())));
    if (importer(&Base, path, nullptr)) FinishImport(type, path);
  }
  settings.setValue(key, folder);
}

// The whole tree goes into one group; the closing steps run once, and only when a file
// was read. The walk does not stop on "Annuler".
void TMapMainWin::ImportFolder(const QString& caption, const QString& pattern,
                               VectorFolderWorker worker, const char* type) {
  const QString folder = TFileTool::ChooseFolder(caption, QString(), false);
  if (folder.isEmpty()) return;
  StopRendering();
  TWinWait wait(this);
  const std::string path = QFile::encodeName(folder).toStdString();
  wait.SetRange(0, TFileTool::CountFilesRecursive(folder, pattern));
  Loading = true;
  XGeoMap* group = OpenImportGroup(path);
  (this->*worker)(path, group, &wait);
  if (CloseImportGroup(group)) {
    InputData.insert(InputData.end(), {type, path, ""});
    setWindowModified(true);
    InitClassRepres();
    Base.UpdateFrame();
  }
  Loading = false;
  UpdateBase(false);
}

bool TMapMainWin::ImportFolderFiles(const std::string& folder, const QString& pattern,
                                    FileImporter importer, XGeoMap* group, XWait* wait) {
  const QString dir = QFile::decodeName(QByteArray::fromStdString(folder));
  if (!QFileInfo(dir).isDir()) return false;
  // The walk visits each folder once by its real path, so a link back to a parent
  // folder cannot make it go round for ever.
  std::vector<std::string> files;
  TFileTool::FindFiles(dir, files, pattern, true);
  for (const std::string& file : files) {
    XWaitStatus(wait, file.c_str());
    importer(&Base, file, group);
    XWaitStepIt(wait);
  }
  return true;
}

// Two or more files go into one group named with the first file; the loop stops after
// the current file once "Annuler" was pressed. The classes are coloured and the window
// marked modified whatever the number of files read.
void TMapMainWin::ImportMultiFile(const char* key, const QString& caption, const QString& filter,
                                  FileImporter importer, const char* type) {
  QSettings settings;
  const QStringList files =
      AppFilePrompter().OpenFiles(this, caption, settings.value(key).toString(), filter);
  if (files.isEmpty()) return;
  // The next dialog of the command opens on this name.
  settings.setValue(key, QFileInfo(files.front()).fileName());
  StopRendering();
  XGeoMap* group =
      files.size() >= 2 ? OpenImportGroup(QFile::encodeName(files.front()).toStdString()) : nullptr;
  TWinWait wait(this);
  wait.SetRange(0, static_cast<int>(files.size()));
  for (const QString& file : files) {
    const std::string path = QFile::encodeName(file).toStdString();
    wait.SetLabel(tr("Traitement de ") + QFileInfo(file).fileName());
    if (importer(&Base, path, group)) InputData.insert(InputData.end(), {type, path, ""});
    wait.StepIt();
    if (wait.CheckCancel()) break;
  }
  // With a single file the source widened the frame when it was added.
  if (group != nullptr && CloseImportGroup(group)) Base.UpdateFrame();
  InitClassRepres();
  setWindowModified(true);
  UpdateBase(false);
}
