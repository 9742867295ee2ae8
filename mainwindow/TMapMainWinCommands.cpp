// The action catalogue, the menus, the tool bars and the status bar.
// The commands of this area still to come have empty bodies.
#include "TMapMainWin.h"

void TMapMainWin::createActions() {}

void TMapMainWin::createToolBarActions() {}

void TMapMainWin::createMenus() {}

void TMapMainWin::createToolBars() {}

void TMapMainWin::createStatusBar() {}
