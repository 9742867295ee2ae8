// Stand-in of the radiometry panel: a plain widget with the signals, slots and setters the main
// window connects, until its subsystem builds the real one under this name.
#pragma once

#include <QWidget>

#include "XGeoRaster.h"

class XGeoVector;

class TGammaDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TGammaDlg(QWidget* parent = nullptr) : QWidget(parent) {}
  void Update(XGeoVector*) {}

 public slots:
  void UpdatePix(double, double) {}

 signals:
  void sgUpdateGeoref(XGeoRaster*);
  void sgUpdateBase(bool);
};
