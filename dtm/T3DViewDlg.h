// Stand-in of the 3D view panel: a plain widget with the signals, slots and setters the main
// window connects, until its subsystem builds the real one under this name.
#pragma once

#include <QWidget>

#include "XFrame.h"
#include "XPt2D.h"

class XGeoBase;
class XGeoVector;

class T3DViewDlg : public QWidget {
  Q_OBJECT

 public:
  explicit T3DViewDlg(QWidget* parent = nullptr) : QWidget(parent) {}
  void Update(XGeoVector*) {}
  void ClearVectors() {}
  void AddVector(XGeoVector*, const XFrame&) {}
  void UpdateGL() {}
  void SetBase(XGeoBase* base) { m_Base = base; }
  void CopyClipboard() {}

 signals:
  void sgUpdateTarget(XPt2D);

 private:
  XGeoBase* m_Base = nullptr;
};
