// Stand-in of the class inspector: a plain widget with the signals, slots and setters the main
// window connects, until its subsystem builds the real one under this name.
#pragma once

#include <QWidget>

#include "XFrame.h"
#include "XGeoVector.h"

class XGeoBase;

class TClassDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TClassDlg(QWidget* parent = nullptr) : QWidget(parent) {}
  void SetBase(XGeoBase* base) { m_Base = base; }

 public slots:
  void UpdateBase() {}

 signals:
  void sgUpdateSelection(XGeoVector*);
  void sgUpdateFrame(XFrame*);
  void sgZoomFrame(XFrame*);

 private:
  XGeoBase* m_Base = nullptr;
};
