// Runs the PostGIS connection dialog on the session's keyring, so that the tests can
// run it inside a session bus of their own (dbus-run-session):
//   velmor_postgis_dialog_probe save <user>   the password on standard input: Connect,
//                                             then "OK" with no row; prints "accepted"
//   velmor_postgis_dialog_probe show <user>   prints the password field of a new dialog
// The server, port and database come from the VELMOR_PG_* variables. A refused
// connection prints "refused" (the dialog is not run, as its box would wait for a user).
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>

#include <QComboBox>
#include <QLineEdit>

#include "TPostgreDlg.h"
#include "XGeoBase.h"
#include "XPostgreMap.h"

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName("XUV");
  QCoreApplication::setApplicationName("Movela");
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s save|show user\n", argv[0]);
    return 2;
  }
  const std::string verb = argv[1], user = argv[2];
  const std::string host = Env("VELMOR_PG_HOST"), port = Env("VELMOR_PG_PORT"),
                    database = Env("VELMOR_PG_DATABASE");
  XGeoBase base;
  TPostgreDlg dlg;
  dlg.GeoBase = &base;
  dlg.ServerBox()->setEditText(QString::fromStdString(host));
  dlg.PortBox()->setEditText(QString::fromStdString(port));
  dlg.DatabaseBox()->setEditText(QString::fromStdString(database));
  dlg.UserBox()->setEditText(QString::fromStdString(user));
  if (verb == "show") {
    std::cout << dlg.PasswordField()->text().toStdString() << std::endl;
    return 0;
  }
  const std::string password((std::istreambuf_iterator<char>(std::cin)),
                             std::istreambuf_iterator<char>());
  {
    XPostgreMap check;
    if (!check.Connect(host.c_str(), port.c_str(), database.c_str(), user.c_str(),
                       password.c_str())) {
      std::cout << "refused" << std::endl;
      return 1;
    }
  }
  dlg.PasswordField()->setText(QString::fromStdString(password));
  dlg.Connect();
  dlg.accept();
  std::cout << (dlg.result() == QDialog::Accepted ? "accepted" : "open") << std::endl;
  return 0;
}
