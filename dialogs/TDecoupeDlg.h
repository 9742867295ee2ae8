// Stand-in of the raster cut-out export dialog: an empty dialog that keeps the data
// base the main window gives it and declares the export signal the window connects to
// the map view, until its subsystem builds the real one under this name.
#pragma once

#include <QDialog>
#include <QString>

#include "XFrame.h"

class XGeoBase;

class TDecoupeDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TDecoupeDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags())
      : QDialog(parent, flags) {
    setWindowTitle(tr("Export d'un découpage raster"));
  }

  // The data base whose objects give the frames to cut.
  void SetBase(XGeoBase* base) { m_Base = base; }
  XGeoBase* Base() const { return m_Base; }

 signals:
  void sgExportFrame(const QString&, const XFrame&, double, int, int, int, bool);

 private:
  XGeoBase* m_Base = nullptr;
};
