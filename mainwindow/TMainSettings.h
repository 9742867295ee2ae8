// The main window's keys of the settings store (organisation "XUV", application
// "Movela": $XDG_CONFIG_HOME/XUV/Movela.conf), read once at start-up and written once
// at shut-down. Read and Write do all the work that does not need the window:
//
//   void TMapMainWin::readSettings() {
//     QSettings settings;
//     const TWindowPlace place = TMainSettings::Read(settings);
//     move(place.pos);
//     resize(place.size);
//     for (int i = 0; i < TMainSettings::DockCount; ++i) dock[i]->setVisible(place.docks[i]);
//   }
//   void TMapMainWin::writeSettings() {
//     TWindowPlace place{pos(), size()};
//     for (int i = 0; i < TMainSettings::DockCount; ++i) place.docks[i] = !dock[i]->isHidden();
//     QSettings settings;
//     TMainSettings::Write(settings, place);
//   }
//
// A dock counts as shown while it is not closed, also behind another tab of its group
// and before the window is first shown (isHidden, not isVisible).
//
// Keys, in the order of reading and writing: "pos", "size", "default_folder",
// "default_output_folder", "google_mode", "ve_mode", "sylvane_mode", "auto_synchro",
// "cadastre", "projection_default", "projection_view", "georef_tfw", "georef_tab",
// "georef_gxt", "georef_xml", "georef_grf", "dc_fill_color", "dynamic_annot",
// "smooth_zoom", then the four dock keys. The two projection keys are only read here:
// the geography page of the preferences writes them.
#pragma once

#include <QPoint>
#include <QSize>
#include <array>

class QSettings;

struct TWindowPlace {
  QPoint pos = QPoint(200, 200);
  QSize size = QSize(400, 400);
  // Whether each dock is shown, in the order of TMainSettings::Dock.
  std::array<bool, 4> docks = {true, true, true, true};
};

class TMainSettings {
 public:
  TMainSettings() = delete;

  // The docks: "Inspecteur d'objets", "Analyse et Requêtes", "Espace de travail",
  // "Déplacement".
  enum Dock { DockInspector, DockAnalyst, DockWorkspace, DockMove, DockCount };
  static const char* const DockKeys[DockCount];  // "tab_inspector" ... "tab_move"

  // Reads every key: the process-wide values (TFileTool's folders, XAppPref's modes,
  // synchronisation, cadastre, background colour, annotations and zoom, XGeoPref's
  // projections and side-file flags) take theirs at once; the window's own part comes
  // back. An absent key, or one that does not hold a number where one is expected,
  // gives its default.
  static TWindowPlace Read(const QSettings& settings);
  // Writes the same keys but the two projections.
  static void Write(QSettings& settings, const TWindowPlace& place);
};
