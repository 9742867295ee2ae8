// Stand-in of the terrain-model export dialog: an empty dialog that keeps the frame,
// resolution and data base the main window gives it and declares the two signals the
// window connects to the map view, until its subsystem builds the real one under this
// name.
#pragma once

#include <QDialog>

#include "XFrame.h"

class XGeoBase;

class TExportMntDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TExportMntDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags())
      : QDialog(parent, flags) {
    setWindowTitle(tr("Export MNT"));
  }

  // The frame to export and the step of the grid.
  void SetFrame(XFrame* frame, double resolution) {
    if (frame != nullptr) m_Frame = *frame;
    m_dResolution = resolution;
  }
  // The data base whose terrain models the export reads.
  void SetBase(XGeoBase* base) { m_Base = base; }

  // What the window gave.
  const XFrame& Frame() const { return m_Frame; }
  double Resolution() const { return m_dResolution; }
  XGeoBase* Base() const { return m_Base; }

 signals:
  void sgUpdateSelectionFrame(XFrame*);
  void sgShowFrame();

 private:
  XFrame m_Frame;
  double m_dResolution = 0.;
  XGeoBase* m_Base = nullptr;
};
