// Imports, exports and web commands.
// The commands of this area still to come have empty bodies.
#include "TMapMainWin.h"
#include "TMapView.h"
#include "TQuickLookDlg.h"
#include "TSylvaneDlg.h"
#include "TWmscInspireDlg.h"

void TMapMainWin::TestNewVersion() {}

void TMapMainWin::UpdatePos() {
  // 1. The visible frame of the view.
  const XFrame frame = View->GetViewFrame();
  // 2. The overview panel shows it.
  if (QuickLookDlg != nullptr) {
    QuickLookDlg->SetViewFrame(frame);
    if (QuickLookDlg->isVisible()) QuickLookDlg->update();
  }
  // 3. The portal overview shows the same area; only a visible panel repaints.
  if (SylvaneDlg != nullptr) {
    SylvaneDlg->UpdateFrame(frame);
    if (SylvaneDlg->isVisible()) SylvaneDlg->update();
  }
}

void TMapMainWin::onImportCsv() {}

void TMapMainWin::onImportTa() {}

void TMapMainWin::onImportGpx() {}

void TMapMainWin::onImportLas() {}

void TMapMainWin::onImportPostgre() {}

void TMapMainWin::onWmscInspire() {
  TWmscInspireDlg dlg(this);
  dlg.Base = &Base;
  if (dlg.exec() == QDialog::Accepted) UpdateBase(false);
}

void TMapMainWin::onWmscSylvane() {}

void TMapMainWin::onWmscSylvane(QString service) {
  // Reading a project has recorded the entry already.
  if (!Loading) InputData.insert(InputData.end(), {"sylvane", service.toStdString(), ""});
}

void TMapMainWin::onConnexionOsm() {}

void TMapMainWin::onConnexionOsm(QString server, QString, QString, uint32_t, uint32_t, uint32_t,
                                 double) {
  if (!Loading) InputData.insert(InputData.end(), {"openstreetmap", server.toStdString(), ""});
}

void TMapMainWin::onConnexionVek() {}

void TMapMainWin::onGoogle() {}

void TMapMainWin::onVirtualEarth() {}

void TMapMainWin::onSylvane() {}

void TMapMainWin::onOpenStreetMap() {}

void TMapMainWin::onWikipedia() {}

// The imports of the subsystems still to come: they add nothing.
bool TMapMainWin::ImportGpxKml(const std::string&) { return false; }

bool TMapMainWin::ImportTa(const std::string&, const std::string&) { return false; }
