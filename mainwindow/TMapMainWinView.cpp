// View commands, saved views and temporary files.
// The commands of this area still to come have empty bodies.
#include "TMapMainWin.h"

bool TMapMainWin::CreateTempHtml() { return false; }

bool TMapMainWin::CreateTempFiles() { return false; }

void TMapMainWin::UpdateFrame(XFrame*) {}

void TMapMainWin::onCopy() {}

void TMapMainWin::ZoomTotal() {}

void TMapMainWin::GoToPos() {}

void TMapMainWin::SetView(int) {}

void TMapMainWin::UpdateGeoref(XGeoRaster*) {}
