// The overview panel: an image of the whole data base and, over it, where the map view
// is. The image is rendered by the map view: the panel asks for it through
// sgExportFrame, the view writes the image file, and the panel reads that file back. A
// left click centres the map view on the clicked place.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include "TViewMetaTypes.h"
#include "XFrame.h"
#include "XPt2D.h"

class XGeoBase;

class TQuickLookDlg : public QWidget {
  Q_OBJECT

 public:
  explicit TQuickLookDlg(QWidget* parent = nullptr);

  // The main window's data base (not owned).
  void SetBase(XGeoBase* base) { m_Base = base; }
  // The image file written by the view, the main window's temporary ".tif".
  void SetImageFile(const QString& file) { m_ImageFile = file; }
  QString ImageFile() const { return m_ImageFile; }
  // The frame of the map view, in the data projection; all zero shows no view. The main
  // window repaints the panel after setting it.
  void SetViewFrame(const XFrame& frame) { m_ViewFrame = frame; }
  const XFrame& ViewFrame() const { return m_ViewFrame; }
  // Pixels per ground unit of the last paint that drew the image; 0 before.
  double Scale() const { return m_dScale; }
  const QImage& Image() const { return m_Image; }

  // Reads the TIFF file into the image; a file that cannot be read leaves it empty.
  void LoadImage(const QString& file);

 signals:
  void sgCenterView(XPt2D);
  void sgExportFrame(const QString&, const XFrame&, double, int, int, int, bool);

 public slots:
  // Asks the view for a new overview of the whole data base, 512 pixels along its longer
  // side, and reads it.
  void UpdateImage();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // A double click is no second press: the view moves once.
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // The data base frame, or none (false) without a base or when it is all zero.
  bool BaseFrame(XFrame* frame) const;

  XGeoBase* m_Base = nullptr;  // not owned
  XFrame m_ViewFrame;
  double m_dScale = 0.;
  QImage m_Image;
  QString m_ImageFile;
};
