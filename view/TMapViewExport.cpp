// The map view's exports: a frame of the data base as image files (through TViewExport,
// once the pass in progress is over), the whole data drawn into a file and shown, and
// the view copied to the clipboard with its georeference.
#include <QApplication>
#include <QClipboard>
#include <QImage>

#include "TMapView.h"
#include "TViewExport.h"
#include "XGeoBase.h"

namespace {

bool AllZero(const XFrame& f) {
  return f.Xmin == 0. && f.Ymin == 0. && f.Xmax == 0. && f.Ymax == 0.;
}

}  // namespace

bool TMapView::ExportFrame(QString file, XFrame frame, double resolution, int format,
                           int colourMode, int factor, bool sideFiles) {
  // The export loads the objects the render thread may be drawing.
  WaitIdle();
  TViewExport exporter(m_Base, &m_Annotations, this, m_bSilent);
  return exporter.ExportFrame(file, frame, resolution, format, colourMode, factor, sideFiles);
}

bool TMapView::ExportBigFrame(QString file, XFrame frame, double resolution, int format,
                              int colourMode, int factor, bool sideFiles) {
  WaitIdle();
  TViewExport exporter(m_Base, &m_Annotations, this, m_bSilent);
  return exporter.ExportBigFrame(file, frame, resolution, format, colourMode, factor, sideFiles);
}

bool TMapView::ExportDallage(QString folder, QString prefix, QString separator, QString suffix,
                             int tileWidth, int tileHeight, XFrame frame, double resolution,
                             int format, int colourMode, int factor, bool sideFiles) {
  WaitIdle();
  TViewExport exporter(m_Base, &m_Annotations, this, m_bSilent);
  return exporter.ExportDallage(folder, prefix, separator, suffix, tileWidth, tileHeight, frame,
                                resolution, format, colourMode, factor, sideFiles);
}

void TMapView::ZoomTotal(QString file) {
  // Paint events show the old image meanwhile and ask for none.
  m_bZoomDrag = true;
  ZoomTotal();
  const XFrame f = m_Base ? m_Base->Frame() : XFrame();
  if (AllZero(f)) {
    m_bZoomDrag = false;
    return;
  }
  // The drawn TIFF is the file (format 10, colour mode 3), read back by our own reader.
  const bool written = ExportFrame(file, f, m_dResolution, 10, 3, 100, false);
  m_bZoomDrag = false;
  const QImage image = written ? TViewExport::ReadImage(file) : QImage();
  if (image.isNull()) {
    update();
    return;
  }
  m_Pixmap = QPixmap::fromImage(image);
  m_dPixmapResolution = m_dResolution;
  m_nPixmapCounter = int(m_Base->UpdateCount.load());
  m_PixmapRect = ViewportRect();
  m_Origin = XPt2D(f.Xmin, f.Ymax);
  m_PixmapOrigin = m_Origin;
  update();
}

void TMapView::CopyClipboard() {
  const QImage grabbed = GrabView().toImage();
  if (grabbed.isNull()) return;
  // A selected raster gives its frame; else the selection frame, when there is one.
  XFrame frame = m_SelectionFrame;
  if (m_Selected && m_Selected->TypeVector() == XGeoVectorRaster) frame = m_Selected->Frame();
  QImage image;
  double xmin = 0., ymax = 0.;
  if (!AllZero(frame)) {
    double l = 0., t = 0., r = 0., b = 0.;
    Ground2Pixel(frame.Xmin, frame.Ymax, &l, &t);
    Ground2Pixel(frame.Xmax, frame.Ymin, &r, &b);
    const QPoint scroll = ScrollPosition();
    const QPoint topLeft(XRound(l) - scroll.x(), XRound(t) - scroll.y());
    const QPoint bottomRight(XRound(r) - scroll.x(), XRound(b) - scroll.y());
    image = grabbed.copy(QRect(topLeft, bottomRight));
    xmin = frame.Xmin;
    ymax = frame.Ymax;
  } else {
    // The ground point of the image's upper-left pixel.
    image = grabbed;
    xmin = m_PixmapOrigin.X + m_dPixmapResolution * m_PixmapRect.left();
    ymax = m_PixmapOrigin.Y - m_dPixmapResolution * m_PixmapRect.top();
  }
  image.setText("resolution", QString::asprintf("%g", m_dPixmapResolution));
  image.setText("xmin", QString::number(xmin, 'f', 6));
  image.setText("ymax", QString::number(ymax, 'f', 6));
  QApplication::clipboard()->setImage(image);
}
