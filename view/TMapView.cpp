/*
 * Shows the map as an image computed by a render thread and paints over it what changes more
 * often: the selection frame, the annotations, the selected object and the target. The view is
 * placed by the ground position of pixel (0, 0), the ground units per pixel and the visible
 * rectangle; zooming and panning change these and ask for a repaint. paintEvent compares them, and
 * the base's update count, with the values kept with the last image and requests a new one when
 * they differ. updatePixmap receives that image and repaints. One request is pending at a time, so
 * whatever ends a pass has to clear m_bRenderRequested.
 */
#include "TMapView.h"

#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "TDeviceContext.h"
#include "XAppPref.h"
#include "XBase.h"
#include "XGeoBase.h"
#include "XGeoPref.h"
#include "XGeoVector.h"
#include "XStop.h"

namespace {

// The square root of 2: two steps in or out halve or double the resolution.
constexpr double kZoomStep = 1.4142135623730951;
constexpr double kMetresPerDegree = 111317.09969219835;

}  // namespace

TMapView::TMapView(QWidget* parent) : QWidget(parent), m_Scissors(new XScissors) {
  setAttribute(Qt::WA_MouseTracking);
  // Qt does not clear the widget before a paint, so paintEvent has to fill what the image leaves
  // uncovered.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);
  m_BusyIcon = QIcon(QStringLiteral(":/images/fan.png"));
  m_TextEditor = new QLineEdit(this);
  m_TextEditor->hide();
  connect(m_TextEditor, &QLineEdit::editingFinished, this, &TMapView::textAnnotation);
  m_ResizeTimer.setSingleShot(true);
  // Each resize event restarts this single shot, so resizeDone runs once, half a second after the
  // last one.
  m_ResizeTimer.setInterval(500);
  connect(&m_ResizeTimer, &QTimer::timeout, this, &TMapView::resizeDone);
  // Lets Qt carry the image in a queued signal from one thread to another.
  qRegisterMetaType<QImage>("QImage");
  connect(&m_Render, &TRenderThread::renderedMap, this, &TMapView::updatePixmap);
}

TMapView::~TMapView() {
  m_Render.Abort();
  m_Render.quit();
  delete m_TextEditor;
  m_TextEditor = nullptr;
  DeleteAnnotations();
}

void TMapView::DeleteAnnotations() {
  // Has to run while the list is still filled: afterwards m_Current would no longer be found in it
  // and an annotation already deleted would be deleted again.
  DropCurrent();
  for (XAnnotation* a : m_Annotations) delete a;
  m_Annotations.clear();
}

void TMapView::DropCurrent() {
  // A new annotation being drawn is the view's own until it joins the list.
  if (m_Current &&
      std::find(m_Annotations.begin(), m_Annotations.end(), m_Current) == m_Annotations.end())
    delete m_Current;
  m_Current = nullptr;
}

// Divides the resolution by the size of a screen pixel in metres. At 96 dpi a pixel is 2.54 / 96
// cm, about 0.000265 m, so 1 unit per pixel gives roughly 1 : 3780. The result is 0 when the dpi
// is unknown.
double TMapView::GetScale() const {
  const int dpi = physicalDpiX();
  return dpi > 0 ? m_dResolution / ((2.54 / dpi) * 0.01) : 0.;
}

// The inverse of GetScale, except that an unknown dpi counts as 96, so the resolution does not
// drop to 0 or divide by it.
double TMapView::ScaleToResolution(double scale) const {
  const int dpi = physicalDpiX();
  return (2.54 / (dpi > 0 ? dpi : 96)) * 0.01 * scale;
}

QString TMapView::ScaleText(double scale) const {
  // In this projection the ground unit is the degree, so the scale is brought to metres for
  // display; SetScale does the reverse.
  if (XGeoPref::ProjDefault == ProjRGF93) scale *= kMetresPerDegree;
  return QStringLiteral("1 : %1").arg(std::floor(scale + 0.5), 0, 'f', 0);
}

void TMapView::UpdateScaleText(double scale) {
  // Zero or less stands for the current scale of the view.
  if (scale <= 0.) scale = GetScale();
  emit sgUpdateScale(ScaleText(scale));
}

void TMapView::ZoomScale(double scale) {
  const double res = ScaleToResolution(scale);
  if (res == m_dResolution) return;
  const QRect v = ViewportRect();
  // The centre must be worked out with the old resolution, before it is replaced below.
  const XPt2D centre(m_Origin.X + m_dResolution * (v.width() / 2),
                     m_Origin.Y - m_dResolution * (v.height() / 2));
  m_dResolution = res;
  FitViewport();
  CenterView(centre);
  UpdateScaleText(scale);
}

void TMapView::FitViewport() {
  const QRect v = ViewportRect();
  resize(v.width(), v.height());
  update();
}

// Moves the view by pixels, right and down for positive values: at 2 units per pixel, (10, 5) adds
// 20 to X and takes 10 from Y.
void TMapView::ShiftOrigin(int dx, int dy) {
  m_Origin.X += dx * m_dResolution;
  m_Origin.Y -= dy * m_dResolution;
  update();
}

void TMapView::SetSelection(XGeoVector* object, bool centre, bool emitSignal) {
  // Selecting the same object again does nothing and emits no signal, which also ends a loop
  // between views that pass the selection on to each other.
  if (object == m_Selected) return;
  update();
  // Only the pointer is kept and each full paint reads through it, so change the selection before
  // the object is destroyed.
  m_Selected = object;
  if (object && centre) {
    const XFrame f = object->Frame();
    CenterView(XPt2D((f.Xmin + f.Xmax) * 0.5, (f.Ymin + f.Ymax) * 0.5));
  }
  if (emitSignal) emit sgUpdateSelection(object);
}

// The part of the widget seen through its parent, in widget coordinates. With the widget at x =
// -30 in a parent 800 wide, it runs from 30 to 829, both included.
QRect TMapView::ViewportRect() const {
  const QWidget* p = parentWidget();
  const int w = p ? p->width() : width(), h = p ? p->height() : height();
  return QRect(QPoint(-x(), -y()), QPoint(w - 1 - x(), h - 1 - y()));
}

XFrame TMapView::GetViewFrame(const QRect& r) const {
  // QRect's right and bottom are the last pixels inside, hence the + 1: pixels 0 to 99 at 2 units
  // each cover 200 units.
  return XFrame(m_Origin.X + m_dResolution * r.left(),
                m_Origin.Y - m_dResolution * (r.bottom() + 1),
                m_Origin.X + m_dResolution * (r.right() + 1), m_Origin.Y - m_dResolution * r.top());
}

XPt2D TMapView::Pixel2Ground(int c, int r) const {
  return XPt2D(m_Origin.X + c * m_dResolution, m_Origin.Y - r * m_dResolution);
}

void TMapView::Ground2Pixel(double x, double y, double* c, double* r) const {
  *c = (x - m_Origin.X) / m_dResolution;
  *r = (m_Origin.Y - y) / m_dResolution;
}

QPoint TMapView::Ground2Point(double x, double y) const {
  double c, r;
  Ground2Pixel(x, y, &c, &r);
  return QPoint(XRound(c), XRound(r));
}

QPoint TMapView::ScrollPosition() const {
  if (!m_ScrollArea) return QPoint(0, 0);
  return QPoint(m_ScrollArea->horizontalScrollBar()->value(),
                m_ScrollArea->verticalScrollBar()->value());
}

void TMapView::Reset() {
  m_nPixmapCounter = 0;
  // An empty rectangle cannot match a real viewport, so the next ordinary paint asks for a new
  // image.
  m_PixmapRect = QRect();
  ClearAnnotations();
  DropCurrent();
  m_Target = XPt2D(XGEO_NO_DATA, XGEO_NO_DATA);
  m_AnnotationFile.clear();
  m_AnnotationBackup.clear();
}

void TMapView::StopAndWait() {
  m_Render.StopAndWait();
  // A stopped pass delivers no image: the next paint must ask again, or the view would
  // wait for an image that never comes.
  m_bRenderRequested = false;
  // The list holds plain pointers, which must not be followed once the objects are gone. It is
  // shared with the render thread, hence the lock.
  std::lock_guard<std::mutex> lock(m_Drawn.Mutex);
  m_Drawn.Objects.clear();
}

std::vector<XGeoVector*> TMapView::DrawnObjects() {
  // The copy is made under the lock, so the caller can go through it while a new pass refills the
  // list. The objects themselves are not protected.
  std::lock_guard<std::mutex> lock(m_Drawn.Mutex);
  return m_Drawn.Objects;
}

void TMapView::ZoomResol(double res) {
  m_dResolution = res;
  FitViewport();
  CenterView(m_Center);
  UpdateScaleText();
}

void TMapView::ZoomIn(XPt2D p) {
  m_dResolution /= kZoomStep;
  FitViewport();
  // Comes after the change of resolution, which CenterView uses to place the origin.
  CenterView(p);
  UpdateScaleText();
}

void TMapView::ZoomOut(XPt2D p) {
  m_dResolution *= kZoomStep;
  FitViewport();
  CenterView(p);
  UpdateScaleText();
}

void TMapView::CenterView(XPt2D p) {
  // A point outside the base leaves origin and centre as they are, so a zoom around it changes
  // only the resolution.
  if (!m_Base || !m_Base->Frame().IsIn(p)) return;
  const QRect v = ViewportRect();
  m_Origin = XPt2D(p.X - m_dResolution * (v.width() / 2), p.Y + m_dResolution * (v.height() / 2));
  m_Center = p;
  update();
}

void TMapView::Target(XPt2D p) {
  m_Target = p;
  update();
  emit sgTarget(p.X, p.Y);
}

void TMapView::MoveScreen(int nbx, int nby) {
  const QRect v = ViewportRect();
  const QPoint s = ScrollPosition();
  // A step is 80 % of the viewport, which keeps a fifth of the old view in sight. The minus sign
  // makes a positive nby go up, towards larger Y.
  ShiftOrigin(int(0.8 * v.width() * nbx + s.x()), int(-0.8 * v.height() * nby + s.y()));
}

void TMapView::ZoomTotal() {
  if (!m_Base) return;
  const XFrame f = m_Base->Frame();
  // A frame of zeros means an empty base, which would give a resolution of 0.
  if (f.Xmin == 0. && f.Ymin == 0. && f.Xmax == 0. && f.Ymax == 0.) return;
  const QRect v = ViewportRect();
  // The larger ratio makes both sides fit: 4000 by 1000 units in 800 by 500 pixels gives 5 and 2,
  // so 5 is taken.
  m_dResolution = std::max(f.Width() / v.width(), f.Height() / v.height());
  FitViewport();
  UpdateScaleText();
}

void TMapView::ZoomImage() {
  if (m_Base) ZoomResol(m_Base->Resolution());
}

void TMapView::ZoomFrame(XFrame* f) {
  if (!f) return;
  const QRect v = ViewportRect();
  m_dResolution = 1.1 * std::max(f->Width() / v.width(), f->Height() / v.height());
  FitViewport();
  CenterView(XPt2D((f->Xmin + f->Xmax) * 0.5, (f->Ymin + f->Ymax) * 0.5));
  UpdateScaleText();
}

void TMapView::ZoomObject(XGeoObject* o) {
  if (!o) return;
  XFrame f = o->Frame();
  ZoomFrame(&f);
}

void TMapView::SetScale(QString text) {
  // Saved first because ZoomScale recentres and may overwrite m_Center. Text that is not a number
  // leaves the scale alone.
  const XPt2D centre = m_Center;
  text.remove(QStringLiteral("1 :"));
  bool ok = false;
  double scale = text.trimmed().toDouble(&ok);
  if (ok) {
    if (XGeoPref::ProjDefault == ProjRGF93) scale /= kMetresPerDegree;
    ZoomScale(scale);
  }
  CenterView(centre);
}

void TMapView::updatePixmap(QImage image, double res, QRect rect, int counter, XFrame frame) {
  m_Pixmap = QPixmap::fromImage(image);
  m_dPixmapResolution = res;
  m_PixmapRect = rect;
  m_nPixmapCounter = counter;
  // The image belongs to the origin of its request, not to the view's origin now: after
  // a pan during the pass it is shown shifted, and the next paint asks again.
  m_PixmapOrigin = XPt2D(frame.Xmin - res * rect.left(), frame.Ymax + res * rect.top());
  m_bRenderRequested = false;
  m_Scissors->Clear();
  m_Scissors->SetBuilt(false);
  update();
  emit sgUpdatePos();
}

void TMapView::resizeDone() {
  m_bFrameDrag = false;
  update();
}

void TMapView::resizeEvent(QResizeEvent* event) {
  m_ResizeTimer.start();
  // Until the timer fires, paints show the old image instead of asking for a new one at each
  // intermediate size.
  m_bFrameDrag = true;
  QWidget::resizeEvent(event);
}

// The states are tried in order: zoom rectangle, resizing, panning, outdated image, and last the
// complete picture. Each of the first four returns early, so the full set of overlays appears only
// over an up-to-date image.
void TMapView::paintEvent(QPaintEvent*) {
  XStopRequested = false;
  const QRect v = ViewportRect();
  const XFrame frame = GetViewFrame(v);
  // Refreshed at each paint, so that after ShiftOrigin a later ZoomResol keeps the centre now on
  // screen.
  m_Center = XPt2D((frame.Xmin + frame.Xmax) * 0.5, (frame.Ymin + frame.Ymax) * 0.5);
  const int counter = m_Base ? int(m_Base->UpdateCount.load()) : 0;
  QPainter painter(this);

  if (m_bZoomDrag) {
    painter.setPen(Qt::DashLine);
    painter.drawPixmap(v.topLeft(), m_Pixmap);
    painter.drawRect(m_Rubber);
    return;
  }
  if (m_bFrameDrag) {
    painter.drawPixmap(v.topLeft(), m_Pixmap);
    PaintSelectionFrame(painter);
    return;
  }
  if (m_bPanning) {
    painter.fillRect(v, Qt::gray);
    painter.drawPixmap(m_PixmapRect.left() - m_nPanX, m_PixmapRect.top() - m_nPanY, m_Pixmap);
    return;
  }
  const bool current = m_dPixmapResolution == m_dResolution && m_PixmapOrigin.X == m_Origin.X &&
                       m_PixmapOrigin.Y == m_Origin.Y && m_PixmapRect == v &&
                       m_nPixmapCounter == counter;
  if (!current) {
    // A view that changes again during the pass is not lost: updatePixmap repaints, the comparison
    // fails once more and a new request goes out.
    if (!m_bRenderRequested) {
      m_Render.Render(m_Base, &m_Drawn, frame, m_dResolution, v.left(), v.top(), v.right(),
                      v.bottom());
      m_bRenderRequested = true;
    }
    // The old image serves as a preview only at the same resolution, where a shift is enough to
    // line it up.
    if (m_dPixmapResolution == m_dResolution && !m_Pixmap.isNull())
      painter.drawPixmap(XRound((m_PixmapOrigin.X - m_Origin.X) / m_dResolution),
                         XRound((m_Origin.Y - m_PixmapOrigin.Y) / m_dResolution), m_Pixmap);
    // 32 is half the 64 pixel icon, which centres it in the viewport.
    painter.drawPixmap(v.left() + v.width() / 2 - 32, v.top() + v.height() / 2 - 32,
                       m_BusyIcon.pixmap(64, 64, QIcon::Normal, QIcon::Off));
    return;
  }
  if (!(m_Pixmap.width() > v.right() - v.left() && m_Pixmap.height() > v.bottom() - v.top()))
    painter.fillRect(v, Qt::white);
  painter.drawPixmap(v.topLeft(), m_Pixmap);

  // Later calls paint over earlier ones, so the target stays on top.
  PaintSelectionFrame(painter);
  DrawAnnotations(painter, frame);
  if (m_bDrawing && m_Current)
    PaintAnnotation(painter, m_Current, frame, XAppPref::DynamicAnnotations);
  PaintAnnotation(painter, &m_Temporary, frame, false);
  PaintSelection(painter, frame);
  PaintTarget(painter);
}

void TMapView::PaintSelectionFrame(QPainter& painter) {
  const XFrame& f = m_SelectionFrame;
  // Four zeros mean that no frame is set.
  if (f.Xmin == 0. && f.Ymin == 0. && f.Xmax == 0. && f.Ymax == 0.) return;
  const QPoint a = Ground2Point(f.Xmin, f.Ymax), b = Ground2Point(f.Xmax, f.Ymin);
  QPen pen(QColor(40, 40, 40), 2, Qt::DashDotLine);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(TDeviceContext::Corners(a, b));
  pen.setStyle(Qt::SolidLine);
  painter.setPen(pen);
  for (const QPoint& c : {a, b, QPoint(a.x(), b.y()), QPoint(b.x(), a.y())})
    painter.drawRect(TDeviceContext::Corners(c - QPoint(3, 3), c + QPoint(2, 2)));
}

void TMapView::DrawAnnotations(QPainter& painter, const XFrame& view) {
  for (XAnnotation* a : m_Annotations) PaintAnnotation(painter, a, view, false);
}

void TMapView::PaintAnnotation(QPainter& painter, XAnnotation* annotation, const XFrame& view,
                               bool labels) {
  if (!annotation) return;
  // The device context changes the painter's pen, brush and modes; save and restore keep that from
  // the next overlay.
  painter.save();
  TDeviceContext dc(&painter);
  dc.DrawAnnotation(annotation, view, m_dResolution, labels);
  painter.restore();
}

void TMapView::PaintSelection(QPainter& painter, const XFrame& view) {
  if (!m_Selected) return;
  painter.save();
  TDeviceContext dc(&painter);
  dc.DrawSelection(m_Selected, view, m_dResolution);
  painter.restore();
}

void TMapView::PaintTarget(QPainter& painter) {
  // XGEO_NO_DATA marks the absence of a target, as Reset sets it; the negated test also turns away
  // NaN.
  if (!(m_Target.X > XGEO_NO_DATA)) return;
  const QPoint p = Ground2Point(m_Target.X, m_Target.Y);
  const int x = p.x(), y = p.y();
  painter.save();
  painter.setBrush(Qt::NoBrush);
  painter.setOpacity(1.);
  auto ring = [&](int d0, int d1, const QColor& colour) {
    painter.setPen(QPen(colour));
    painter.drawEllipse(TDeviceContext::Corners(QPoint(x - d0, y - d0), QPoint(x + d1, y + d1)));
  };
  ring(1, 0, Qt::black);
  ring(5, 4, Qt::black);
  ring(3, 2, Qt::white);
  ring(6, 5, QColor(0, 0, 255));
  painter.restore();
}
