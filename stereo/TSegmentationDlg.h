// Stand-in of the segmentation panel: a plain widget with the signals, slots and setters the main
// window connects, until its subsystem builds the real one under this name.
#pragma once

#include <QWidget>

#include "XAnnotation.h"
#include "XFrame.h"

class XGeoBase;

class TSegmentationDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TSegmentationDlg(QWidget* parent = nullptr) : QWidget(parent) {}
  void SetFrame(const XFrame&) {}
  void SetBase(XGeoBase* base) { m_Base = base; }

 public slots:
  void UpdatePos() {}
  void UpdateTarget(double, double) {}

 signals:
  void sgCopyClipboard();
  void sgUpdateBase(bool);
  void sgAddAnnotation(XAnnotation*);

 private:
  XGeoBase* m_Base = nullptr;
};
