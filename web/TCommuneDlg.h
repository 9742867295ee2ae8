// Stand-in of the municipality and address search panel: a plain widget with the signals, slots and
// setters the main window connects, until its subsystem builds the real one under this name.
#pragma once

#include <QString>
#include <QWidget>

#include "XFrame.h"
#include "XGeoVector.h"

class TCommuneDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TCommuneDlg(QWidget* parent = nullptr) : QWidget(parent) {}

 signals:
  void sgUpdateSelection(XGeoVector*);
  void sgLoadCadastre(QString);
  void sgUpdateSelectionFrame(XFrame*);
  void sgShowFrame();
  void sgHideOutFrame();
  void sgExportRasterData();
  void sgShowAll();
};
