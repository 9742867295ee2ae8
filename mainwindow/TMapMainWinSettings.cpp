// Settings and preferences: the window keys, the process-wide preferences, the proxy and
// the preferences dialog.
#include <QDockWidget>
#include <QPointer>
#include <QSettings>

#include <array>

#include "TKeychainStore.h"
#include "TMainSettings.h"
#include "TMapMainWin.h"
#include "TPrefDlg.h"
#include "TProxySettings.h"

void TMapMainWin::readSettings() {
  QSettings settings;
  const TWindowPlace place = TMainSettings::Read(settings);
  move(place.pos);
  resize(place.size);
  // A dock that is to stay shown is left as the layout made it (it may sit behind
  // another tab of its group).
  const std::array<QDockWidget*, 4> docks = Docks();
  for (int i = 0; i < TMainSettings::DockCount; ++i) {
    if (docks[i] != nullptr && docks[i]->isHidden() == place.docks[i]) {
      docks[i]->setVisible(place.docks[i]);
    }
  }
}

void TMapMainWin::writeSettings() {
  TWindowPlace place;
  place.pos = pos();
  place.size = size();
  const std::array<QDockWidget*, 4> docks = Docks();
  for (int i = 0; i < TMainSettings::DockCount; ++i) {
    place.docks[i] = docks[i] != nullptr && !docks[i]->isHidden();
  }
  QSettings settings;
  TMainSettings::Write(settings, place);
}

bool TMapMainWin::InitProxy() {
  QSettings settings;
  return TProxySettings::Apply(settings, AppCredentialStore(), Log);
}

// The dialog stores what its pages change itself; it asks the window to redraw after a
// display change and to apply the proxy again after an internet change.
void TMapMainWin::Preferences() {
  QPointer<TPrefDlg> dialog = new TPrefDlg(this);
  connect(dialog, &TPrefDlg::sgUpdateBase, this, &TMapMainWin::UpdateBase);
  connect(dialog, &TPrefDlg::sgUpdateProxy, this, &TMapMainWin::InitProxy);
  dialog->exec();
  // Null when the dialog deleted itself on closing.
  delete dialog;
}
