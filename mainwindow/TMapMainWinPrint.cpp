// Printing, PDF export, full screen, side panels, About and help.
// The commands of this area still to come have empty bodies.
#include "TMapMainWin.h"

void TMapMainWin::filePrint() {}

void TMapMainWin::filePrintPreview() {}

void TMapMainWin::printPreview(QPrinter*) {}

void TMapMainWin::filePrintPDF() {}

void TMapMainWin::FullScreen(bool) {}

void TMapMainWin::SetFullScreen() {}

void TMapMainWin::HideSidebar(bool) {}

void TMapMainWin::ShowAnaglyph() {}

void TMapMainWin::about() {}

void TMapMainWin::help() {}
