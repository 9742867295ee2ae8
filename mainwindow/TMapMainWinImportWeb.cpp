// Web map layer commands: any WMS server through its dialog, the cadastre WMS of one
// municipality, and every layer of the data platform's WMTS service; with the service
// frame and the web-layer representation that every tiled-layer command shares.
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QMessageBox>

#include <string>

#include "TCommuneDlg.h"
#include "TFileDownloader.h"
#include "TFileTool.h"
#include "TImportWMSDlg.h"
#include "TMapMainWin.h"
#include "TMapView.h"
#include "TParamDlg.h"
#include "TTiledCapabilities.h"
#include "TWebAddress.h"
#include "TWmsCRaster.h"
#include "TWmsRaster.h"
#include "TWmtsSylvane.h"
#include "XAppPref.h"
#include "XGeoMap.h"
#include "XGeoPref.h"
#include "XParserXML.h"
#include "XPortalLayers.h"
#include "XWmsServer.h"

namespace {

const char* const kRasterLayer = "Raster";

// The cadastre command's one download thread, made at its first use and deleted when the
// application ends.
TFileDownloader* g_CadastreDownloader = nullptr;

void DeleteCadastreDownloader() {
  delete g_CadastreDownloader;
  g_CadastreDownloader = nullptr;
}

TFileDownloader* CadastreDownloader() {
  if (!g_CadastreDownloader) {
    g_CadastreDownloader = new TFileDownloader;
    qAddPostRoutine(DeleteCadastreDownloader);
  }
  return g_CadastreDownloader;
}

// Downloads a capabilities document into a new temporary file; "" when nothing usable
// came within the internet time-out (no file is left then).
QString DownloadCapabilities(const std::string& url) {
  // The name is taken at once, so that no other download of the user gets it meanwhile.
  const QString file = TFileTool::CreateTempFile(TFileTool::PrivateTempFolder(), ".xml");
  if (file.isEmpty()) return {};
  TFileDownloader* downloader = CadastreDownloader();
  downloader->SetUrl(QString::fromStdString(url), file);
  downloader->start();
  const bool ok = downloader->WaitFor(XAppPref::WmsTimeout);
  if (!ok) {
    // A run cut short has had its file deleted; a failed one may have left nothing.
    QFile::remove(file);
    return {};
  }
  return file;
}

// Asks for the INSEE code, proposing the one of the municipality at the view's centre;
// false when the dialog is cancelled.
bool AskInseeCode(TMapMainWin* window, QString* code) {
  std::string proposed;
  if (window->Base.NbClass() > 0) {
    const XFrame view = window->View->GetViewFrame();
    const double x = 0.5 * (view.Xmin + view.Xmax), y = 0.5 * (view.Ymin + view.Ymax);
    if (window->CommuneDlg) proposed = window->CommuneDlg->InseeCodeAt(x, y);
    proposed = proposed.substr(0, 5);
  }
  TParamDlg dlg(window);
  dlg.setWindowTitle("Connexion WMS Cadastre DGFIP");
  dlg.ShowTheme = dlg.ShowClass = dlg.ShowAttribute = false;
  dlg.OkMode = true;
  dlg.AddParameter("Code INSEE de la commune:" + QString::fromStdString(proposed), ParamText);
  dlg.InitDlg();
  dlg.SetBase(&window->Base);
  if (dlg.exec() != QDialog::Accepted) return false;
  *code = dlg.Value(0).toString();
  return true;
}

}  // namespace

XFrame TMapMainWin::ServiceFrame() {
  const XFrame frame = Base.Frame();
  if (frame.Xmin != 0. || frame.Ymin != 0. || frame.Xmax != 0. || frame.Ymax != 0.) return frame;
  // An empty data base: the territory of the data projection.
  const XFrame geo = XGeoPref::GeoFrame(XGeoPref::ProjDefault);
  XFrame out;
  XGeoPref pref;
  pref.Convert(0, XGeoPref::ProjDefault, geo.Xmin, geo.Ymin, &out.Xmin, &out.Ymin);
  pref.Convert(0, XGeoPref::ProjDefault, geo.Xmax, geo.Ymax, &out.Xmax, &out.Ymax);
  return out;
}

void TMapMainWin::SetWebLayerRepres(XGeoClass* cls, bool wmts) {
  XGeoRepres* repres = cls->Repres();
  repres->name = cls->Name();
  repres->zorder = 0;
  repres->color = -1;
  repres->fill_color = -1;
  if (wmts) repres->transparency = 0;
}

void TMapMainWin::onConnexionWms() {
  TImportWMSDlg dlg(this);
  dlg.Base = &Base;
  // The accepted dialog has added its layers to the data base.
  if (dlg.exec() == QDialog::Accepted) UpdateBase(false);
}

void TMapMainWin::onWmsCadastre() { onWmsCadastre(QString(), true, false); }

void TMapMainWin::onWmsCadastre(QString code) { onWmsCadastre(code, true, false); }

void TMapMainWin::onWmsCadastre(QString code, bool updateFrame, bool merge) {
  if (code.isEmpty() && !AskInseeCode(this, &code)) return;
  const std::string typed = code.toStdString();
  // The code is one encoded segment of the path, whatever was typed or recorded.
  const std::string base = TWebAddress::CadastreAddress(typed);
  const QString file =
      DownloadCapabilities(base + "EXCEPTIONS=text/xml&SERVICE=WMS&REQUEST=GetCapabilities");
  if (file.isEmpty()) return;
  const std::string path = QFile::encodeName(file).toStdString();
  {
    XParserXML parser;
    if (!parser.Parse(path)) {
      QFile::remove(file);
      return;
    }
  }
  XWmsServer server;
  if (!server.ReadCapabilities(path, nullptr, merge)) {
    QMessageBox::warning(this, "Connexion WMS", "Impossible de lire les données du serveur !",
                         QMessageBox::Ok);
  }
  QFile::remove(file);

  const std::string name = (merge ? "WMSF_DGFIP_" : "WMS_DGFIP_") + typed;
  XGeoMap* map = Base.FindMap(name);
  if (!map) {
    map = new XGeoMap(name);
    Base.AddMap(map);
  }
  const uint32_t classes = Base.NbClass();
  for (uint32_t row = 0; row < server.NbLayerRows(); row++) {
    uint32_t first = 0;
    const XWmsLayer* layer = server.FindLayerRow(row, first);
    if (!layer) continue;
    const uint32_t style = row - first;
    auto* raster = new TWmsRaster(base, *layer, style);
    if (!raster->SetCrs(XGeoPref::ProjDefault)) {
      delete raster;
      continue;
    }
    raster->MaxSize = 1024;
    const std::string className =
        merge ? std::string("Cadastre DGFIP")
              : layer->Name + "_" + (style < layer->Styles.size() ? layer->Styles[style].Name : "");
    XGeoClass* cls = Base.AddClass(kRasterLayer, className);
    if (cls->Objects.empty()) {
      // Only a new class is styled: a second call keeps what the user changed.
      XGeoRepres* repres = cls->Repres();
      repres->name = className;
      repres->fill_color = 0xFFFFFF;  // white is drawn transparent
      repres->transparency = 0;
      if (merge) {
        repres->min_scale = 0;
        repres->max_scale = 10000;
      }
    }
    cls->AddVector(raster);
    raster->OwnerClass = cls;
    map->AddObject(raster);
  }
  Base.SortClass();
  if (updateFrame) Base.UpdateFrame();
  UpdateBase(Base.NbClass() <= classes);
  if (!Loading && !merge) {
    InputData.insert(InputData.end(), {"cadastre", typed, ""});
    setWindowModified(true);
  }
}

void TMapMainWin::onConnexionTalvique() {
  XWmtsCapabilities caps;
  if (!ReadWmtsCapabilities(caps, TWebAddress::TalviqueAddress(), "", "", 0)) return;
  auto* map = new XGeoMap("TALVIQUE");
  const XFrame frame = ServiceFrame();
  for (TWmsCRaster* description : caps.Layers) {
    auto* layer = new TWmtsSylvane(false);
    layer->TiledLayer.reset(description);
    layer->Bounds = frame;
    layer->MaxQuality = false;
    XGeoClass* cls = Base.AddClass(kRasterLayer, description->Name());
    if (!Loading) {
      // Only the orthophotos are drawn at first.
      cls->SetVisible(description->Name() == XPortalLayers::Orthophotos);
    }
    SetWebLayerRepres(cls, true);
    cls->AddVector(layer);
    layer->OwnerClass = cls;
    map->AddObject(layer);
  }
  Base.AddMap(map);
  Base.SortClass();
  Base.UpdateFrame();
  UpdateBase(false);
  if (!Loading) {
    InputData.insert(InputData.end(), {"talvique", "", ""});
    setWindowModified(true);
  }
}
