// View commands around the central map: repaint on a changed frame, copy, the zoom to
// the whole data with its overview image, typed positions, the three saved sets of
// visible classes, an image's new georeference, and the four temporary files that the
// outside-page, export and overview commands use.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>

#include <cstdio>

#include "T3DViewDlg.h"
#include "TBaseDlg.h"
#include "TFileTool.h"
#include "TMapDlg.h"
#include "TMapMainWin.h"
#include "TMapView.h"
#include "TProfilDlg.h"
#include "TQuickLookDlg.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XGeoPref.h"
#include "XPath.h"

namespace {

// The widget is the panel or one of its direct children.
bool InPanel(const QWidget* focus, const QWidget* panel) {
  return panel != nullptr && focus != nullptr && (focus == panel || focus->parentWidget() == panel);
}

// The text up to the first ';' or between the first and the second, as a number in the
// C notation with blanks around it allowed; 0 when it does not read as one.
double Coordinate(const QString& text, int field) {
  return text.section(';', field, field).trimmed().toDouble();
}

}  // namespace

void TMapMainWin::UpdateFrame(XFrame* frame) {
  if (frame != nullptr && frame->Intersect(View->GetViewFrame())) View->update();
}

void TMapMainWin::onCopy() {
  const QWidget* focus = QApplication::focusWidget();
  if (InPanel(focus, BaseDlg)) {
    BaseDlg->CopyClipboard();
  } else if (InPanel(focus, MapDlg)) {
    MapDlg->CopyClipboard();
  } else if (InPanel(focus, View3DDlg)) {
    View3DDlg->CopyClipboard();
  } else if (InPanel(focus, ProfilDlg)) {
    ProfilDlg->CopyClipboard();
  } else {
    View->CopyClipboard();
  }
}

void TMapMainWin::ZoomTotal() {
  const QString file = QFile::decodeName(QByteArray::fromStdString(TempTif));
  View->ZoomTotal(file);
  QuickLookDlg->LoadImage(file);
}

void TMapMainWin::GoToPos() {
  QString text = PositionEdit->text();
  text.remove('(');
  text.remove(')');
  double x = Coordinate(text, 0), y = Coordinate(text, 1);
  if (XGeoPref::ProjView != XGeoPref::ProjDefault) {
    double xData = 0., yData = 0.;
    XGeoPref pref;
    if (!pref.Convert(XGeoPref::ProjView, XGeoPref::ProjDefault, x, y, &xData, &yData)) return;
    x = xData;
    y = yData;
  }
  View->CenterView(XPt2D(x, y));
}

void TMapMainWin::SetView(int view) {
  if (view < 1 || view > 3) return;
  // The view being left records its hidden classes by layer and class names.
  std::vector<std::string>& leaving = HiddenClasses[CurrentView - 1];
  leaving.clear();
  for (uint32_t i = 0; i < Base.NbClass(); i++) {
    XGeoClass* cls = Base.Class(i);
    if (cls->IsVisible()) continue;
    leaving.push_back(cls->OwnerLayer != nullptr ? cls->OwnerLayer->Name() : std::string());
    leaving.push_back(cls->Name());
  }
  for (uint32_t i = 0; i < Base.NbClass(); i++) Base.Class(i)->SetVisible(true);
  const std::vector<std::string>& entering = HiddenClasses[view - 1];
  for (size_t i = 0; i + 1 < entering.size(); i += 2) {
    if (XGeoClass* cls = Base.FindClass(entering[i], entering[i + 1])) cls->SetVisible(false);
  }
  CurrentView = view;
  UpdateBase(false);
}

void TMapMainWin::UpdateGeoref(XGeoRaster* raster) {
  if (raster == nullptr) return;
  for (XGeoMap* map : Base.Maps) {
    if (map->Contains(raster)) {
      map->UpdateFrame();
      break;
    }
  }
  if (raster->OwnerClass != nullptr) raster->OwnerClass->UpdateFrame();
  Base.UpdateFrame();
  Base.UpdateCount++;
  View->update();
  SetImageGeoref(raster->Filename(), raster->XMin(), raster->YMax(), raster->PixelSize(),
                 static_cast<uint16_t>(raster->Rotation()));
}

void TMapMainWin::SetImageGeoref(const std::string& image, double x, double y, double pixel,
                                 uint16_t rotation) {
  XPath path;
  const std::string folder = path.Path(QFile::encodeName(CurFile).constData());
  for (size_t i = 0; i + 2 < InputData.size(); i += 3) {
    if (InputData[i] != "image") continue;
    if (path.AbsolutePath(folder.c_str(), InputData[i + 1].c_str()) != image) continue;
    char parameter[256];
    std::snprintf(parameter, sizeof parameter, "%lf %lf %lf %d", x, y, pixel, int(rotation));
    InputData[i + 2] = parameter;
    return;
  }
}

// Each temporary file is made exclusively, with mode 0600, in the user's private
// temporary folder under the first free dated name: nothing planted there, a link
// included, is opened or overwritten.
bool TMapMainWin::CreateTempFile(const char* suffix, std::string* name) {
  const QString made = TFileTool::CreateTempFile(TFileTool::PrivateTempFolder(), suffix);
  if (made.isEmpty()) {
    const QString tried = QDir::tempPath() + '/' + TFileTool::DateStem() + '0' + suffix;
    QMessageBox::warning(this, tr("Erreur"),
                         tr("Impossible de créer le fichier temporaire ") + tried);
    return false;
  }
  *name = QFile::encodeName(made).toStdString();
  return true;
}

bool TMapMainWin::CreateTempHtml() {
  if (!CreateTempFile(".html", &TempHtml1)) return false;
  QFile page(QFile::decodeName(QByteArray::fromStdString(TempHtml1)));
  if (!page.open(QIODevice::WriteOnly | QIODevice::ExistingOnly) ||
      page.write("<HTML><BODY>Test</BODY></HTML>") < 0) {
    QMessageBox::warning(this, tr("Erreur"),
                         tr("Impossible de créer le fichier temporaire ") + page.fileName());
    return false;
  }
  return true;
}

bool TMapMainWin::CreateTempFiles() {
  if (!CreateTempFile(".html", &TempHtml2) || !CreateTempFile(".kml", &TempKml) ||
      !CreateTempFile(".tif", &TempTif)) {
    return false;
  }
  QuickLookDlg->SetImageFile(QFile::decodeName(QByteArray::fromStdString(TempTif)));
  return true;
}
