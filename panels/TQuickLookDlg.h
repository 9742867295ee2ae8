// Stand-in of the overview panel: a plain widget with the signals, slots and setters the main
// window connects, until its subsystem builds the real one under this name.
#pragma once

#include <QString>
#include <QWidget>

#include "XFrame.h"
#include "XPt2D.h"

class XGeoBase;

class TQuickLookDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TQuickLookDlg(QWidget* parent = nullptr) : QWidget(parent) {}
  void SetBase(XGeoBase* base) { m_Base = base; }
  void SetImageFile(const QString& file) { m_ImageFile = file; }
  QString ImageFile() const { return m_ImageFile; }
  void LoadImage(const QString&) {}

 signals:
  void sgCenterView(XPt2D);
  void sgExportFrame(const QString&, const XFrame&, double, int, int, int, bool);

 private:
  XGeoBase* m_Base = nullptr;
  QString m_ImageFile;
};
