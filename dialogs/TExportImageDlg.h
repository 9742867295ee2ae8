// Stand-in of the image export dialog: an empty dialog that keeps the frames and the
// resolution the main window gives it and declares the four signals the window connects
// to the map view, until its subsystem builds the real one under this name.
#pragma once

#include <QDialog>
#include <QString>

#include "XFrame.h"

class TExportImageDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TExportImageDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags())
      : QDialog(parent, flags) {
    setWindowTitle(tr("Export sous forme d'image"));
  }

  // The frame to export (the view's selection frame), the frame of the whole data used
  // when the first is empty, and the ground resolution.
  void SetFrame(XFrame current, XFrame whole, double resolution) {
    m_Current = current;
    m_Whole = whole;
    m_dResolution = resolution;
  }

  // What the window gave.
  const XFrame& Current() const { return m_Current; }
  const XFrame& Whole() const { return m_Whole; }
  double Resolution() const { return m_dResolution; }

 signals:
  void sgShowFrame();
  void sgUpdateSelectionFrame(XFrame*);
  void sgExportFrame(const QString&, const XFrame&, double, int, int, int, bool);
  void sgExportDallage(const QString&, const QString&, const QString&, const QString&, int, int,
                       const XFrame&, double, int, int, int, bool);

 private:
  XFrame m_Current, m_Whole;
  double m_dResolution = 0.;
};
