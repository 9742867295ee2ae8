// Stand-in of the maps panel: a plain widget with the signals, slots and setters the main
// window connects, until its subsystem builds the real one under this name.
#pragma once

#include <QWidget>

#include "XFrame.h"

class XGeoBase;

class TMapDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TMapDlg(QWidget* parent = nullptr) : QWidget(parent) {}
  void SetBase(XGeoBase* base) { m_Base = base; }
  void CopyClipboard() {}

 signals:
  void sgUpdateFrame(XFrame*);

 private:
  XGeoBase* m_Base = nullptr;
};
