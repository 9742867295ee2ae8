// The map view drawn synchronously, in the GUI thread: on a printer page with its
// border, scale and legend, into a copy of the view image with the annotations, and
// around a point, on a painter or as a highlight. Each first waits for the render pass
// in progress to end (without aborting it): a pass loads and unloads the same objects,
// and their geometry has no lock.
#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>

#include <mutex>

#include "TDeviceContext.h"
#include "TMapView.h"
#include "XAppPref.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"

namespace {

// Sets a process-wide value for its lifetime and restores the one it found, on every
// way out.
template <class T, class V>
class ScopedValue {
 public:
  ScopedValue(T& target, V value) : m_Target(target), m_Saved(target) { m_Target = value; }
  ~ScopedValue() { m_Target = m_Saved; }
  ScopedValue(const ScopedValue&) = delete;
  ScopedValue& operator=(const ScopedValue&) = delete;

 private:
  T& m_Target;
  V m_Saved;
};

// A class drawn by the synchronous drawings: visible, in a visible layer, meeting the frame.
bool Drawable(XGeoClass* cls, const XFrame& frame) {
  return cls && cls->IsVisible() && cls->OwnerLayer && cls->OwnerLayer->IsVisible() &&
         cls->Frame().Intersect(frame);
}

// Page time-out of the web layers while a page is printed: they fetch at print size.
constexpr int kPrintTimeout = 60000;

}  // namespace

void TMapView::PrintView(QPrinter* printer) {
  if (!printer) return;
  WaitIdle();
  ScopedValue<std::atomic<int>, int> timeout(XAppPref::WmsTimeout, kPrintTimeout);
  QPainter painter;
  // A printer that cannot begin (an output file that cannot be written) gets nothing.
  if (!painter.begin(printer)) return;
  TDeviceContext dc(&painter);
  const double dpi = printer->resolution() > 0 ? printer->resolution() : 96;
  const double res = m_dResolution * physicalDpiX() / dpi;
  QRect page = printer->pageRect(QPrinter::DevicePixel).toRect();
  page.moveTo(0, 0);
  painter.setClipRect(page);
  QRect area = page;
  area.moveTo(ViewportRect().topLeft());
  const XFrame frame = GetViewFrame(area);

  for (uint32_t i = 0; m_Base && i < m_Base->NbClass(); i++) {
    XGeoClass* cls = m_Base->Class(i);
    if (!Drawable(cls, frame)) continue;
    // The bottom class is opaque, by class index as the screen's first class.
    dc.UseTransparency = i > 0;
    for (XGeoVector* obj : cls->Objects) dc.DrawObject(obj, frame, res);
  }
  for (XAnnotation* a : m_Annotations) dc.DrawAnnotation(a, frame, res, false);

  // The objects leave their transparency on the painter: the frame, scale and legend
  // are opaque.
  painter.setOpacity(1.);
  const QPen border(QColor(0, 0, 0), 5);
  painter.setPen(border);
  painter.setBrush(Qt::NoBrush);
  painter.drawRects(&page, 1);
  painter.setFont(QFont(QStringLiteral("Arial"), 18));
  painter.drawText(page, Qt::AlignHCenter | Qt::AlignBottom, ScaleText(GetScale()));

  // The legend lists the named annotations; texts are left out of the rows as they are
  // of the count, so each row keeps its place in the box.
  int n = 0;
  for (XAnnotation* a : m_Annotations)
    if (!a->Text().empty() && a->Kind() != XAnnotationText) n++;
  painter.setBrush(QBrush(QColor(255, 255, 200), Qt::SolidPattern));
  painter.setPen(border);
  painter.drawRect(TDeviceContext::Corners(QPoint(page.right() - 310, page.bottom() - 100 * n),
                                           QPoint(page.right() - 1, page.bottom() + 99)));
  int k = 0;
  for (XAnnotation* a : m_Annotations) {
    if (a->Kind() == XAnnotationText) continue;
    const QRect entry =
        TDeviceContext::Corners(QPoint(page.right() - 300, page.bottom() + 10 - 100 * (n - k)),
                                QPoint(page.right() - 201, page.bottom() + 59 - 100 * (n - k)));
    if (dc.DrawLegendEntry(a, entry)) k++;
  }
}

QPixmap TMapView::GrabView() {
  QPixmap copy = m_Pixmap;
  if (copy.isNull()) return copy;
  QPainter painter(&copy);
  const QPoint scroll = ScrollPosition();
  painter.translate(-scroll.x(), -scroll.y());
  DrawAnnotations(painter, GetViewFrame());
  return copy;
}

void TMapView::RenderAround(QImage* image, XPt2D centre, double resolution, bool marker,
                            XAnnotation* annotation, bool rastersOnly, XGeoVector* mask) {
  if (!image || image->isNull()) return;
  WaitIdle();
  ScopedValue<std::atomic<bool>, bool> exporting(ExportInProgress, true);
  QPainter painter(image);
  TDeviceContext dc(&painter);
  painter.setOpacity(1.);
  painter.fillRect(image->rect(), QColor(255, 255, 255));
  const int w = image->width(), h = image->height();
  const XFrame frame(centre.X - 0.5 * w * resolution, centre.Y - 0.5 * h * resolution,
                     centre.X + 0.5 * w * resolution, centre.Y + 0.5 * h * resolution);
  if (mask) dc.ClipObject(mask, frame, resolution);
  bool first = true;
  for (uint32_t i = 0; m_Base && i < m_Base->NbClass(); i++) {
    XGeoClass* cls = m_Base->Class(i);
    if (!Drawable(cls, frame)) continue;
    dc.UseTransparency = !first;
    first = false;
    for (XGeoVector* obj : cls->Objects)
      if (!rastersOnly || obj->TypeVector() == XGeoVectorRaster)
        dc.DrawObject(obj, frame, resolution);
    if (annotation) dc.DrawAnnotation(annotation, frame, resolution, false);
    if (marker) {
      painter.save();
      painter.setPen(QColor(255, 0, 0));
      painter.setBrush(QColor(255, 0, 0));
      painter.drawEllipse(
          TDeviceContext::Corners(QPoint(w / 2 - 5, h / 2 - 5), QPoint(w / 2 + 4, h / 2 + 4)));
      painter.restore();
    }
  }
}

void TMapView::RenderNow(QPainter* painter, XFrame* frame) {
  if (!painter || !frame) return;
  WaitIdle();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TDeviceContext dc(painter);
  std::vector<XGeoVector*> drawn;
  for (uint32_t i = 0; m_Base && i < m_Base->NbClass(); i++) {
    XGeoClass* cls = m_Base->Class(i);
    if (!Drawable(cls, *frame)) continue;
    dc.UseTransparency = i > 0;
    for (XGeoVector* obj : cls->Objects)
      if (dc.DrawObject(obj, *frame, m_dResolution)) drawn.push_back(obj);
  }
  {
    std::lock_guard<std::mutex> lock(m_Drawn.Mutex);
    m_Drawn.Objects.swap(drawn);
  }
  QApplication::restoreOverrideCursor();
}

void TMapView::PaintHighlight(QPainter* painter, XFrame* frame) {
  if (!painter || !frame || !m_Selected) return;
  WaitIdle();
  TDeviceContext dc(painter);
  dc.DrawHighlight(m_Selected, *frame, m_dResolution);
}
