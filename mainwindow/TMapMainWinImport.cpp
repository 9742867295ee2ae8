// Imports, exports and web commands.
// The commands of this area still to come have empty bodies.
#include "TMapMainWin.h"

void TMapMainWin::TestNewVersion() {}

void TMapMainWin::UpdatePos() {}

void TMapMainWin::onImportShapefile() {}

void TMapMainWin::onImportShapefileFolder() {}

void TMapMainWin::onImportMifMid() {}

void TMapMainWin::onImportMifMidFolder() {}

void TMapMainWin::onImportGeocon() {}

void TMapMainWin::onImportDxf() {}

void TMapMainWin::onImportGeoJson() {}

void TMapMainWin::onImportGeoJsonFolder() {}

void TMapMainWin::onImportGpkg() {}

void TMapMainWin::onImportCsv() {}

void TMapMainWin::onImportTa() {}

void TMapMainWin::onImportGpx() {}

void TMapMainWin::onImportImage() {}

void TMapMainWin::onImportImageFolder() {}

void TMapMainWin::onImportImageCatalog() {}

void TMapMainWin::onImportDtm() {}

void TMapMainWin::onImportDtmFolder() {}

void TMapMainWin::onImportLas() {}

void TMapMainWin::onConnexionWms() {}

void TMapMainWin::onImportPostgre() {}

void TMapMainWin::onExportShapefile() {}

void TMapMainWin::onExportMifMid() {}

void TMapMainWin::onExportGeocon() {}

void TMapMainWin::onExportKml() {}

void TMapMainWin::onExportCsv() {}

void TMapMainWin::onExportImage() {}

void TMapMainWin::onExportImageCat() {}

void TMapMainWin::onExportRasterFile() {}

void TMapMainWin::onExportDecoupage() {}

void TMapMainWin::onExportMnt() {}

void TMapMainWin::onExportDecoupageMnt() {}

void TMapMainWin::onWmscInspire() {}

void TMapMainWin::onWmscSylvane() {}

void TMapMainWin::onWmscSylvane(QString) {}

void TMapMainWin::onWmsCadastre() {}

void TMapMainWin::onWmsCadastre(QString) {}

void TMapMainWin::onWmsCadastre(QString, bool, bool) {}

void TMapMainWin::onConnexionOsm() {}

void TMapMainWin::onConnexionOsm(QString, QString, QString, uint32_t, uint32_t, uint32_t, double) {}

void TMapMainWin::onConnexionVek() {}

void TMapMainWin::onConnexionTalvique() {}

void TMapMainWin::onGoogle() {}

void TMapMainWin::onVirtualEarth() {}

void TMapMainWin::onSylvane() {}

void TMapMainWin::onOpenStreetMap() {}

void TMapMainWin::onWikipedia() {}
