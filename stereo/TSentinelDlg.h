// Stand-in of the Sentinel-2 scene panel: a plain widget with the signals, slots and setters the
// main window connects, until its subsystem builds the real one under this name.
#pragma once

#include <QWidget>

#include "XFrame.h"
#include "XGeoVector.h"

class XGeoBase;

class TSentinelDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TSentinelDlg(QWidget* parent = nullptr) : QWidget(parent) {}
  void Update(XGeoVector*) {}
  void UpdateFrame(const XFrame&) {}
  void SetBase(XGeoBase* base) { m_Base = base; }

 public slots:
  void UpdatePix(double, double) {}

 signals:
  void sgUpdateBase(bool);
  void sgUpdateFrame(XFrame*);
  void sgUpdateSelection(XGeoVector*);

 private:
  XGeoBase* m_Base = nullptr;
};
