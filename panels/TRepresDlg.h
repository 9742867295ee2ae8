// Stand-in of the representation panel: a plain widget with the signals, slots and setters the main
// window connects, until its subsystem builds the real one under this name.
#pragma once

#include <QWidget>

#include "XFrame.h"
#include "XGeoClass.h"

class XGeoBase;

class TRepresDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TRepresDlg(QWidget* parent = nullptr) : QWidget(parent) {}
  void SetBase(XGeoBase* base) { m_Base = base; }

 signals:
  void sgUpdateFrame(XFrame*);
  void sgUpdateBase(bool);
  void sgRemoveClass(XGeoClass*);

 private:
  XGeoBase* m_Base = nullptr;
};
