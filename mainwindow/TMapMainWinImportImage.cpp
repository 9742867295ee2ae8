// Image import commands: one or more image files, every image of a folder, an image
// catalogue written by the catalogue export, and the image named by a clicked link.
// Each image becomes one raster object in a class of the layer "Raster".
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QUrl>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "TFilePrompter.h"
#include "TFileTool.h"
#include "TGeoRaster.h"
#include "TMapMainWin.h"
#include "TWinWait.h"
#include "XAppPref.h"
#include "XGeoMap.h"
#include "XPath.h"

namespace {

const char* const kRasterLayer = "Raster";
// Above this many images in one source, rasters open their file only while it is read.
const size_t kOpenImageLimit = 256;

// The depth of a catalogue class from its folder name: the number that begins the text
// after the first "-" ("plan-2-1998" gives 2), when that "-" is not the first character;
// 0 otherwise, and 0 when no number follows.
uint32_t CatalogueDepth(const std::string& folder) {
  const size_t dash = folder.find('-');
  if (dash == std::string::npos || dash == 0) return 0;
  size_t i = dash + 1;
  while (i < folder.size() && folder[i] == ' ') i++;
  uint64_t depth = 0;
  for (; i < folder.size() && std::isdigit(static_cast<unsigned char>(folder[i])); i++) {
    depth = depth * 10 + uint64_t(folder[i] - '0');
    if (depth > UINT32_MAX) return UINT32_MAX;
  }
  return uint32_t(depth);
}

}  // namespace

XGeoClass* TMapMainWin::RasterClass(const std::string& name, uint32_t zorder) {
  XGeoClass* cls = Base.AddClass(kRasterLayer, name);
  XGeoRepres* repres = cls->Repres();
  repres->name = cls->Name();
  repres->zorder = zorder;
  repres->color = -1;
  repres->fill_color = -1;
  Base.SortClass();
  return cls;
}

bool TMapMainWin::ImportImage(const std::string& path, XGeoMap* map, XGeoClass* cls, double x0,
                              double y0, double gsd, int rotation, XFrame*) {
  auto* raster = new TGeoRaster;
  if (!raster->Open(path.c_str())) {
    delete raster;
    return false;
  }
  if (!cls) cls = RasterClass(raster->Name(), 0);
  if (gsd > 0.) {
    raster->SetGeoref(x0, y0, gsd);
    raster->SetRotation(int16_t(rotation));
  }
  // An image without georeference in a folder goes next to the ones before it, in rows
  // of five, each row below everything placed so far.
  const XFrame own = raster->Frame();
  if (map && !map->Objects.empty() && own.Xmin == 0. && own.Ymax == 0. &&
      raster->PixelSize() == 1.) {
    const size_t n = map->Objects.size();
    if (n % 5 == 0) {
      raster->SetGeoref(map->Frame().Xmin, map->Frame().Ymin, 1.);
    } else {
      const XFrame last = map->Objects.back()->Frame();
      raster->SetGeoref(last.Xmax, last.Ymax, 1.);
    }
  }
  if (!map) map = new XGeoMap(path);
  cls->AddVector(raster);
  raster->OwnerClass = cls;
  map->AddObject(raster);
  Base.AddMap(map);
  // ECW files are read by regions of their own: many of them stay light while open.
  if (raster->Format() != "ECW" && map->Objects.size() > kOpenImageLimit) {
    XAppPref::DynamicLoading = true;
    raster->CloseImage();
  }
  return true;
}

void TMapMainWin::onImportImage() {
  QSettings settings;
  QString folder = settings.value("image_path").toString();
  const QStringList files =
      AppFilePrompter().OpenFiles(this, tr("Sélectionnez le fichier image"), folder,
                                  tr("Images (*.tif *.jpg *.jp2 *.ecw *.png *.cog *.webp)"));
  if (files.isEmpty()) return;
  for (const QString& file : files) {
    const std::string path = ToStdString(file);
    folder = QFileInfo(file).absolutePath();
    if (!ImportImage(path, nullptr, nullptr, 0., 0., -1., 0)) continue;
    InputData.insert(InputData.end(), {"image", path, ""});
    setWindowModified(true);
    Base.UpdateFrame();
    UpdateBase(false);
  }
  settings.setValue("image_path", folder);
}

void TMapMainWin::onImportImageFolder() {
  RunFolderImport("Répertoire des images", "image_folder", &TMapMainWin::ImportImageFolder);
}

void TMapMainWin::RunFolderImport(const char* title, const char* type, FolderWorker worker) {
  const QString chosen = TFileTool::ChooseFolder(title, QString(), false);
  if (chosen.isEmpty()) return;
  const std::string folder = QFile::encodeName(QDir(chosen).absolutePath()).toStdString();
  Loading = true;
  if ((this->*worker)(folder, "")) {
    InputData.insert(InputData.end(), {type, folder, ""});
    setWindowModified(true);
    Base.UpdateFrame();
  }
  Loading = false;
  UpdateBase(false);
}

std::vector<TMapMainWin::GroupFile> TMapMainWin::FolderFiles(const std::string& folder,
                                                             const char* patterns) {
  std::vector<std::string> paths;
  TFileTool::FindFiles(QFile::decodeName(QByteArray::fromStdString(folder)), paths, patterns,
                       false);
  std::vector<GroupFile> files;
  const XPath tool;
  for (const std::string& path : paths) files.push_back({path, tool.Name(path.c_str())});
  return files;
}

void TMapMainWin::ImportGroup(const std::string& name, XGeoClass* cls,
                              const std::vector<GroupFile>& files, GroupWorker worker) {
  // The group joins the data base with its first object, and is dropped when none opens.
  auto* group = new XGeoMap(name);
  TWinWait wait(this);
  wait.SetRange(0, int(files.size()));
  for (const GroupFile& file : files) {
    wait.SetStatus(("Import du fichier " + file.label).c_str());
    (this->*worker)(file.path, group, cls);
    wait.StepIt();
    if (wait.CheckCancel()) break;
  }
  if (group->Objects.empty()) delete group;
}

bool TMapMainWin::ImportImageFolder(const std::string& folder, const std::string& className) {
  const std::vector<GroupFile> files =
      FolderFiles(folder, "*.tif *.ecw *.jp2 *.jpg *.png *.bmp *.cog *.webp");
  if (files.empty()) return true;
  XGeoClass* cls = RasterClass(className.empty() ? XPath().Name(folder.c_str()) : className, 0);
  ImportGroup(folder, cls, files, &TMapMainWin::ImportFolderImage);
  return true;
}

bool TMapMainWin::ImportFolderImage(const std::string& path, XGeoMap* group, XGeoClass* cls) {
  return ImportImage(path, group, cls, 0., 0., -1., 0);
}

void TMapMainWin::onImportImageCatalog() {
  QSettings settings;
  const QString file = AppFilePrompter().OpenFile(this, "Fichier catalogue",
                                                  settings.value("image_catalog").toString(), "");
  if (file.isEmpty()) return;
  const std::string path = ToStdString(file);
  if (!ImportImageCatalog(path)) return;
  InputData.insert(InputData.end(), {"image_catalog", path, ""});
  settings.setValue("image_catalog", QFileInfo(file).absolutePath());
}

bool TMapMainWin::ImportImageCatalog(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  uint8_t bytes[4] = {0, 0, 0, 0};
  in.read(reinterpret_cast<char*>(bytes), 4);
  const uint32_t count = in ? uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 |
                                  uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24
                            : 0;
  if (count > kOpenImageLimit) XAppPref::DynamicLoading = true;
  const XPath tool;
  auto* map = new XGeoMap(tool.Name(path.c_str()));
  XGeoClass* cls = nullptr;
  std::string previous;
  for (uint32_t i = 0; i < count; i++) {
    auto* raster = new TGeoRaster;
    if (!raster->ReadBin(in)) {
      // A cut record ends the catalogue; the records before it stay.
      delete raster;
      break;
    }
    const std::string folder = tool.Name(raster->Folder().c_str());
    if (!cls || folder != previous) cls = RasterClass(folder, CatalogueDepth(folder));
    previous = folder;
    cls->AddVector(raster);
    raster->OwnerClass = cls;
    map->AddObject(raster);
  }
  Base.AddMap(map);
  Base.SortClass();
  Base.UpdateFrame();
  setWindowModified(true);
  UpdateBase(false);
  return true;
}

void TMapMainWin::ClickImageLink(const QUrl& link) {
  const XPath tool;
  const std::string base = tool.BaseName(QFile::encodeName(link.path()).constData());
  // The first of the three image forms of that name in a folder; "" when none is there.
  auto find = [&base](const QString& folder) {
    for (const char* ext : {".jp2", ".ecw", ".tif"}) {
      const QString path = folder + "/" + QFile::decodeName(QByteArray::fromStdString(base)) + ext;
      if (TFileTool::FileExists(path)) return path;
    }
    return QString();
  };
  QString image;
  for (const QString& folder : ImageFolders) {
    image = find(folder);
    if (!image.isEmpty()) break;
  }
  if (image.isEmpty()) {
    const QString folder = TFileTool::ChooseFolder("Répertoire des images", QString(), false);
    if (folder.isEmpty()) return;
    image = find(folder);
    if (image.isEmpty()) {
      QMessageBox::warning(this, tr("Import d'une image"),
                           tr("Impossible de trouver l'image dans le répertoire"), QMessageBox::Ok);
      return;
    }
    ImageFolders << folder;
  }
  const XFrame place = SelectedObject ? SelectedObject->Frame() : Base.Frame();
  ImportImage(ToStdString(image), nullptr, nullptr, place.Xmin, place.Ymax, 1., 0);
}
