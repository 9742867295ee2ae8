// The Velmor program: the main window runs its whole start-up in its constructor, is
// shown, and deletes itself once its close is accepted; the event loop's result is the
// exit code.
#include <QApplication>

#include "TMapMainWin.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // The application object has taken the C library's locale from the environment; the
  // toolkit-free classes read and write numbers through the C library.
  TMapMainWin::UseCLocale();
  auto* window = new TMapMainWin(QApplication::arguments());
  window->show();
  return app.exec();
}
