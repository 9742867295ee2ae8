// Current project, recent files, opening, saving, new project and dropped files.
// The commands of this area still to come have empty bodies.
#include "TMapMainWin.h"

void TMapMainWin::setCurrentFile(const QString&) {}

void TMapMainWin::updateRecentFileActions() {}

QString TMapMainWin::strippedName(const QString&) const { return QString(); }

bool TMapMainWin::loadFile(const QString&) { return false; }

bool TMapMainWin::saveFile(const QString&) { return false; }

bool TMapMainWin::OpenFile(const std::string&) { return false; }

void TMapMainWin::newFile() {
  // The render pass reads the base that a new project empties.
  StopRendering();
}

void TMapMainWin::open() {}

void TMapMainWin::openRecentFile() {}

bool TMapMainWin::save() { return false; }

bool TMapMainWin::saveAs() { return false; }

void TMapMainWin::dragEnterEvent(QDragEnterEvent*) {}

void TMapMainWin::dropEvent(QDropEvent*) {}
