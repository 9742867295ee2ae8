// Stand-in of the elevation profile panel: a plain widget with the signals, slots and setters the
// main window connects, until its subsystem builds the real one under this name.
#pragma once

#include <QWidget>

#include "XPt2D.h"

class XGeoBase;
class XGeoVector;

class TProfilDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TProfilDlg(QWidget* parent = nullptr) : QWidget(parent) {}
  void Update(XGeoVector*) {}
  void SetBase(XGeoBase* base) { m_Base = base; }
  void CopyClipboard() {}

 signals:
  void sgUpdateTarget(XPt2D);

 private:
  XGeoBase* m_Base = nullptr;
};
