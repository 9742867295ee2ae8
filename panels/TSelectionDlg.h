// Stand-in of the selection panel: a plain widget with the signals, slots and setters the main
// window connects, until its subsystem builds the real one under this name.
#pragma once

#include <QWidget>

#include <vector>

#include "XFrame.h"
#include "XGeoVector.h"
#include "XPt2D.h"

class XGeoBase;

class TSelectionDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TSelectionDlg(QWidget* parent = nullptr) : QWidget(parent) {}
  void SetBase(XGeoBase* base) { m_Base = base; }
  void SetSelection(std::vector<XGeoVector*>* selection) { m_Selection = selection; }
  void SetFrame(const XFrame&) {}

 signals:
  void sgUpdateSelection(XGeoVector*);
  void sgUpdateSelectionFrame(XFrame*);
  void sgShowFrame();
  void sgCenterView(XPt2D);
  void sgUpdateFrame(XFrame*);

 private:
  XGeoBase* m_Base = nullptr;
  std::vector<XGeoVector*>* m_Selection = nullptr;
};
