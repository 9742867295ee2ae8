// Stand-in of the data analyst panel: a plain widget with the signals, slots and setters the main
// window connects, until its subsystem builds the real one under this name.
#pragma once

#include <QWidget>

#include <vector>

#include "XGeoVector.h"
#include "XPt2D.h"

class TDataAnalyst : public QWidget {
  Q_OBJECT

 public:
  explicit TDataAnalyst(QWidget* parent = nullptr) : QWidget(parent) {}
  void SetClass(std::vector<XGeoVector*>*) {}

 signals:
  void sgUpdateTarget(XPt2D);
};
