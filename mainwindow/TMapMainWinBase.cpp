// Standard styles and schemas, query and analysis runners, base refresh, selection and visibility.
// The commands of this area still to come have empty bodies.
#include "TMapMainWin.h"

bool TMapMainWin::LoadStandardRepres() { return false; }

bool TMapMainWin::LoadStandardSchema() { return false; }

void TMapMainWin::DeleteQueries(bool) {}

void TMapMainWin::DeleteAnalysts(bool) {}

void TMapMainWin::ShowResults(const char*) {}

void TMapMainWin::ClearResults(bool) {}

void TMapMainWin::ShowInfo(XGeoVector*) {}

void TMapMainWin::UpdateRepres() {}

void TMapMainWin::DeleteRepres() {}

bool TMapMainWin::RunQuery(XGeoQuery*) { return false; }

bool TMapMainWin::RunQuery(QString) { return false; }

bool TMapMainWin::RunAnalyst(XGeoAnalyst*) { return false; }

bool TMapMainWin::RunAnalyst(QString) { return false; }

void TMapMainWin::UpdateBase(bool) {}

void TMapMainWin::UpdateSelection(XGeoVector*) {}

void TMapMainWin::UndoSelection() {}

void TMapMainWin::ClearAllSelection() {}

void TMapMainWin::UpdateSelectionList(std::vector<XGeoVector*>*) {}

void TMapMainWin::RemoveClass(XGeoClass*) {
  // The render pass reads the class about to go.
  StopRendering();
}

void TMapMainWin::showAll() {}

void TMapMainWin::hideOut() {}

void TMapMainWin::hideSelectOut() {}

void TMapMainWin::hideSelectOutStrict() {}

void TMapMainWin::ToneMapping(bool) {}
