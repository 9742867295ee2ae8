// Stand-in of the results panel: a plain widget with the signals, slots and setters the main
// window connects, until its subsystem builds the real one under this name.
#pragma once

#include <QWidget>

#include <vector>

#include "XFrame.h"
#include "XGeoInfo.h"
#include "XGeoVector.h"
#include "XPt2D.h"

class XGeoBase;

class TInfoDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TInfoDlg(QWidget* parent = nullptr) : QWidget(parent) {}
  void SetBase(XGeoBase* base) { m_Base = base; }
  void SetInfo(std::vector<XGeoInfo*>* results) { m_Results = results; }
  QString Title;  // the title of the list shown

 signals:
  void sgUpdateSelection(XGeoVector*);
  void sgUpdateFrame(XFrame*);
  void sgUpdatePosition(double, double);
  void sgUpdateTarget(XPt2D);
  void sgUpdateBase(bool);

 private:
  XGeoBase* m_Base = nullptr;
  std::vector<XGeoInfo*>* m_Results = nullptr;
};
