// The export commands: the classes of the data base to Shapefile, MIF/MID and Geoconcept
// folders, the image catalogue, the copy of the drawn raster files with their side files,
// and the six export dialogs opened with their inputs and their links to the map view.
//
// The commands go on past a file they cannot write, as the user expects of a batch, and
// then list what was not written in one failure box; a cancel is not a failure. None
// marks the project modified or refreshes the panels.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "TDecoupeDlg.h"
#include "TDecoupeMntDlg.h"
#include "TExportCsvDlg.h"
#include "TExportImageDlg.h"
#include "TExportKmlDlg.h"
#include "TExportMntDlg.h"
#include "TFailureBox.h"
#include "TFilePrompter.h"
#include "TFileTool.h"
#include "TGeoRaster.h"
#include "TMapMainWin.h"
#include "TMapView.h"
#include "TWinWait.h"
#include "XClassExport.h"
#include "XEndian.h"
#include "XGeoLayer.h"
#include "XGeoconConverter.h"
#include "XMifMidWriter.h"
#include "XPath.h"
#include "XShapefileConverter.h"

namespace {

const char* const FailureTitle = "Velmor";

QString DestinationCaption() { return QString::fromUtf8("Répertoire de destination"); }

QString Decoded(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

QStringList Decoded(const std::vector<std::string>& paths) {
  QStringList list;
  for (const std::string& path : paths) list << Decoded(path);
  return list;
}

bool HasDrawnClass(const XGeoLayer* layer) {
  for (const XGeoClass* cls : layer->Classes)
    if (cls->IsVisible()) return true;
  return false;
}

// The folder of every drawn layer that has a drawn class, inside the chosen folder (an
// existing one is no error); the folders that could not be made. A layer's name is data
// (a project, a DXF or a GeoPackage may give "../x"): it becomes one path component.
std::vector<std::string> MakeLayerFolders(const XGeoBase& base, const std::string& folder) {
  std::vector<std::string> failed;
  for (const XGeoLayer* layer : base.Layers) {
    if (!layer->IsVisible() || !HasDrawnClass(layer)) continue;
    const std::string layerFolder = XClassExport::LayerFolder(folder, layer);
    const QString path = Decoded(layerFolder);
    if (!QFileInfo(path).isDir() && !QDir().mkdir(path)) failed.push_back(layerFolder);
  }
  return failed;
}

// The drawn classes of the drawn layers into the chosen folder, one folder per layer and
// one file set per class, by the format's converter.
template <class Converter>
void ExportClassFolders(TMapMainWin& win) {
  const QString chosen = TFileTool::ChooseFolder(DestinationCaption(), QString(), true);
  if (chosen.isEmpty()) return;
  const std::string folder = QFile::encodeName(chosen).toStdString();
  const std::vector<std::string> folders = MakeLayerFolders(win.Base, folder);
  std::vector<std::string> classes;
  {
    TWinWait wait(&win);
    Converter converter;
    converter.VisibleOnly = true;
    converter.ConvertBase(&win.Base, folder, &wait, &classes);
  }
  // A layer folder that could not be made fails its classes too; its classes name it
  // when it had any to write.
  QStringList failed = Decoded(classes);
  for (const std::string& layerFolder : folders) {
    bool named = false;
    for (const std::string& cls : classes) named = named || cls.rfind(layerFolder + "/", 0) == 0;
    if (!named) failed.prepend(Decoded(layerFolder));
  }
  TFailureBox::FilesNotWritten(&win, FailureTitle, failed);
}

// The rasters of the catalogue, in the order of the sorted class list, drawn or not.
// Web layers (WMS, WMTS, tiles) are rasters without an image file: a record of them
// would come back as a raster that never draws, so they are left out.
std::vector<TGeoRaster*> CatalogRasters(const XGeoBase& base) {
  std::vector<TGeoRaster*> rasters;
  for (uint32_t i = 0; i < base.NbClass(); ++i) {
    for (XGeoVector* object : base.Class(i)->Objects) {
      if (object->TypeVector() != XGeoVectorRaster || object->Filename().empty()) continue;
      if (auto* raster = dynamic_cast<TGeoRaster*>(object)) rasters.push_back(raster);
    }
  }
  return rasters;
}

// The name a copied image takes in the destination folder: the raster's name, kept to
// one path component.
std::string CopyName(const std::string& name) {
  if (name.find('/') == std::string::npos && name != "." && name != ".." && !name.empty())
    return name;
  return XPath::NameComponent(name);
}

// Copies the file, an existing destination replaced. A destination that is the source
// itself, under another spelling of its path, is left alone: replacing it would remove
// the source.
bool CopyOver(const QString& source, const QString& target) {
  const QString from = QFileInfo(source).canonicalFilePath();
  if (!from.isEmpty() && from == QFileInfo(target).canonicalFilePath()) return true;
  return TFileTool::CopyFile(source, target, false);
}

// Copies the image of each drawn raster of each drawn class, and its side files, into
// the folder; the targets that could not be written. Stops after the raster in hand
// when the user cancels.
QStringList CopyRasterFiles(const XGeoBase& base, const QString& folder) {
  static const char* const SideFiles[] = {".tfw", ".tab", ".gxt", ".txt", ".hdr"};
  const QString destination = folder + "/";
  const XPath path;
  QStringList failed;
  TWinWait wait;
  wait.SetRange(0, static_cast<int>(base.NbClass()));
  for (uint32_t i = 0; i < base.NbClass(); ++i) {
    XGeoClass* cls = base.Class(i);
    if (!cls->IsVisible()) continue;
    for (XGeoVector* raster : cls->Objects) {
      if (raster->TypeVector() != XGeoVectorRaster || !raster->IsVisible()) continue;
      const std::string image = raster->Filename();
      // A web layer has no file to copy.
      if (image.empty()) continue;
      wait.SetStatus(raster->Name().c_str());
      const QString target = destination + Decoded(CopyName(raster->Name()));
      if (!CopyOver(Decoded(image), target)) failed << target;
      const std::string stem = path.Path(image.c_str()) + "/" + path.BaseName(image.c_str());
      const QString baseName = Decoded(path.BaseName(image.c_str()));
      for (const char* extension : SideFiles) {
        const QString side = Decoded(stem + extension);
        if (!QFileInfo::exists(side)) continue;
        const QString sideTarget = destination + baseName + extension;
        if (!CopyOver(side, sideTarget)) failed << sideTarget;
      }
      // The progress only hears its button while events run: let a press on "Annuler"
      // arrive before the check, so that the copy stops after this image.
      QCoreApplication::processEvents();
      if (wait.CheckCancel()) return failed;
    }
    wait.StepIt();
  }
  return failed;
}

}  // namespace

void TMapMainWin::onExportShapefile() { ExportClassFolders<XShapefileConverter>(*this); }

void TMapMainWin::onExportMifMid() { ExportClassFolders<XMifMidConverter>(*this); }

void TMapMainWin::onExportGeocon() { ExportClassFolders<XGeoconConverter>(*this); }

void TMapMainWin::onExportImageCat() {
  const QString file = AppFilePrompter().SaveFile(
      this, QString::fromUtf8("Nom du fichier catalogue"), QString(), QString());
  if (file.isEmpty()) return;
  const std::vector<TGeoRaster*> rasters = CatalogRasters(Base);
  bool written = false;
  {
    std::ofstream out(QFile::encodeName(file).toStdString(),
                      std::ios::binary | std::ios::out | std::ios::trunc);
    if (out) {
      const int32_t count = static_cast<int32_t>(rasters.size());
      written = XEndian().Write(&out, true, &count, sizeof(count));
      for (TGeoRaster* raster : rasters) written = raster->WriteBin(out) && written;
      out.close();
      written = written && !out.fail();
    }
  }
  if (!written) TFailureBox::FilesNotWritten(this, FailureTitle, {file});
}

void TMapMainWin::onExportRasterFile() {
  const QString chosen = TFileTool::ChooseFolder(DestinationCaption(), QString(), true);
  if (chosen.isEmpty()) return;
  TFailureBox::FilesNotWritten(this, FailureTitle, CopyRasterFiles(Base, chosen));
}

void TMapMainWin::onExportImage() {
  TExportImageDlg dlg(this);
  dlg.SetFrame(View->SelectionFrame(), Base.Frame(), View->Resolution());
  connect(&dlg, &TExportImageDlg::sgShowFrame, View, &TMapView::ZoomSelectionFrame);
  connect(&dlg, &TExportImageDlg::sgUpdateSelectionFrame, View, &TMapView::UpdateSelectionFrame);
  connect(&dlg, &TExportImageDlg::sgExportFrame, View, &TMapView::ExportFrame);
  connect(&dlg, &TExportImageDlg::sgExportDallage, View, &TMapView::ExportDallage);
  dlg.exec();
}

void TMapMainWin::onExportMnt() {
  TExportMntDlg dlg(this);
  XFrame frame = View->SelectionFrame();
  dlg.SetFrame(&frame, View->Resolution());
  dlg.SetBase(&Base);
  connect(&dlg, &TExportMntDlg::sgShowFrame, View, &TMapView::ZoomSelectionFrame);
  connect(&dlg, &TExportMntDlg::sgUpdateSelectionFrame, View, &TMapView::UpdateSelectionFrame);
  dlg.exec();
}

void TMapMainWin::onExportDecoupage() {
  TDecoupeDlg dlg(this);
  dlg.SetBase(&Base);
  connect(&dlg, &TDecoupeDlg::sgExportFrame, View, &TMapView::ExportFrame);
  dlg.exec();
}

void TMapMainWin::onExportDecoupageMnt() {
  TDecoupeMntDlg dlg(this);
  dlg.SetBase(&Base);
  dlg.exec();
}

void TMapMainWin::onExportCsv() {
  TExportCsvDlg dlg(this);
  dlg.SetBase(&Base);
  dlg.SetSelection(&Selection);
  dlg.exec();
}

void TMapMainWin::onExportKml() {
  TExportKmlDlg dlg(this);
  dlg.SetBase(&Base);
  dlg.SetSelection(&Selection);
  dlg.exec();
}
