// Stand-in of the DTM display panel: a plain widget with the signals, slots and setters the main
// window connects, until its subsystem builds the real one under this name.
#pragma once

#include <QWidget>

class XGeoVector;

class TMntDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TMntDlg(QWidget* parent = nullptr) : QWidget(parent) {}
  void Update(XGeoVector*) {}

 public slots:
  void UpdatePix(double, double) {}

 signals:
  void sgUpdateBase(bool);
};
