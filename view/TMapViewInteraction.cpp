// How the map view answers the mouse, the wheel and the keys: the modes, panning,
// zooming by click, rectangle and wheel, selection by click and by frame, the target,
// the cursor coordinate text, and the keys.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>
#include <mutex>

#include "TMapView.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoPref.h"
#include "XGeoVector.h"
#include "XStop.h"

namespace {

// A release within this many pixels of its press, in either direction, is a click.
constexpr int kClickSlack = 4;
// Wheel units of one notch.
constexpr int kWheelNotch = 120;

}  // namespace

// Closes a drawing in progress before the mode changes, since MouseMode answers m_nMode for as
// long as m_bDrawing holds. A drawingType of 0 keeps the previous type.
void TMapView::SetMode(int mode, int drawingType) {
  CloseDrawing();
  m_nMode = mode;
  if (drawingType != 0) m_nDrawingType = drawingType;
}

void TMapView::ModeHand() { SetMode(1); }
void TMapView::ModeZoom() { SetMode(2); }
void TMapView::ModeSelect() { SetMode(3); }
void TMapView::ModeTransform() { SetMode(5); }
// Polyline, arrow and curve share mode 7 and differ by the drawing type alone.
void TMapView::ModePolyline() { SetMode(7, XAnnotationPolyline); }
void TMapView::ModeArrow() { SetMode(7, XAnnotationArrow); }
void TMapView::ModeCurve() { SetMode(7, XAnnotationCurve); }
void TMapView::ModePolygon() { SetMode(8, XAnnotationPolygon); }
void TMapView::ModeEllipse() { SetMode(9, XAnnotationEllipse); }
void TMapView::ModeRect() { SetMode(10, XAnnotationRectangle); }
void TMapView::ModeText() { SetMode(11, XAnnotationText); }

void TMapView::UpdateSelectionFrame(XFrame* f) {
  if (!f) return;
  m_SelectionFrame = *f;
  SelectInFrame(&m_SelectionFrame);
}

// Gives the mode an event acts under. The order of the tests matters: a drag or drawing already
// begun keeps its mode even if the keys change or, at the release, the button has left buttons().
// After that, a plain left button and the modes above 4 give m_nMode. In modes 1 to 4, the left
// button with Ctrl gives 2, with Shift 3, with Alt 4, and the rest falls back to 1, the pan.
int TMapView::MouseMode(QMouseEvent* event) const {
  if (m_bZoomDrag) return 2;
  if (m_bFrameDrag) return 3;
  if (m_bDrawing) return m_nMode;
  const Qt::MouseButtons buttons = event->buttons();
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  if (buttons == Qt::LeftButton && modifiers == Qt::NoModifier) return m_nMode;
  if (m_nMode > 4) return m_nMode;
  if (buttons == Qt::LeftButton) {
    if (modifiers == Qt::ControlModifier) return 2;
    if (modifiers == Qt::ShiftModifier) return 3;
    if (modifiers == Qt::AltModifier) return 4;
  }
  return 1;
}

void TMapView::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  m_nPressX = pos.x();
  m_nPressY = pos.y();
  const QPoint scroll = ScrollPosition();
  // The scroll position at the press. Moves subtract the drag from it, and the release hands the
  // result to ShiftOrigin.
  m_nPanStartX = scroll.x();
  m_nPanStartY = scroll.y();
  m_nPanX = m_nPanY = 0;
  const int m = MouseMode(event);
  const XPt2D p = Pixel2Ground(m_nPressX, m_nPressY);

  switch (event->button()) {
    case Qt::LeftButton:
      emit sgClickPt(p.X, p.Y);
      if (m == 1) {
        setCursor(Qt::OpenHandCursor);
      } else if (m == 2) {
        m_bZoomDrag = true;
        setCursor(Qt::CrossCursor);
      } else if (m == 3) {
        m_bFrameDrag = true;
        setCursor(Qt::PointingHandCursor);
        // From a corner of the frame, the drag redraws it against the opposite corner.
        const XFrame& f = m_SelectionFrame;
        // Each pair holds a corner and the one diagonally opposite, in ground coordinates.
        const XPt2D corners[4][2] = {{{f.Xmin, f.Ymax}, {f.Xmax, f.Ymin}},
                                     {{f.Xmin, f.Ymin}, {f.Xmax, f.Ymax}},
                                     {{f.Xmax, f.Ymax}, {f.Xmin, f.Ymin}},
                                     {{f.Xmax, f.Ymin}, {f.Xmin, f.Ymax}}};
        const double px = pos.x(), py = pos.y();
        for (const auto& pair : corners) {
          double c = 0., r = 0.;
          Ground2Pixel(pair[0].X, pair[0].Y, &c, &r);
          // The squared distance against 5 pixels squared: a press 3 pixels off both ways gives 18
          // and takes the corner, one 3 and 4 pixels off gives 25 and does not.
          if ((c - px) * (c - px) + (r - py) * (r - py) < 25.) {
            const QPoint opposite = Ground2Point(pair[1].X, pair[1].Y);
            // The press point becomes the opposite corner, so the moves and the release span the
            // frame from there with no special case.
            m_nPressX = opposite.x();
            m_nPressY = opposite.y();
          }
        }
      } else if (m == 4) {
        m_Target = p;
        update();
        emit sgTarget(p.X, p.Y);
      } else if (m == 5) {
        TransformPress(p);
      } else if (m >= 7 && m <= 10) {
        DrawPress(p, event->modifiers());
      } else if (m == 11) {
        TextPress(p);
      }
      break;
    case Qt::RightButton:
      if (event->modifiers() == Qt::ControlModifier && !m_bDrawing) ZoomOut(p);
      if (m == 5) TransformRightPress(p);
      break;
    case Qt::MiddleButton:
      emit sgClickPt(p.X, p.Y);
      setCursor(Qt::OpenHandCursor);
      break;
    default:
      break;
  }
}

void TMapView::UpdateCoordText(const QPointF& position) {
  double x = m_Origin.X + position.x() * m_dResolution;
  double y = m_Origin.Y - position.y() * m_dResolution;
  // The height is asked for before the conversion below, while x and y are still in the data
  // base's projection.
  const double z = m_Base ? m_Base->ZDtm(XPt2D(x, y)) : XGEO_NO_DATA;
  if (XGeoPref::ProjDefault != XGeoPref::ProjView) {
    double cx = 0., cy = 0.;
    XGeoPref().Convert(XGeoPref::ProjDefault, XGeoPref::ProjView, x, y, &cx, &cy);
    x = cx;
    y = cy;
  }
  // ProjRGF93 is in degrees, hence 6 decimals; other projections get 2.
  const int precision = XGeoPref::ProjView == ProjRGF93 ? 6 : 2;
  QString text = QStringLiteral("(%1 ; %2").arg(x, 0, 'f', precision).arg(y, 0, 'f', precision);
  // With no height at this point, the text closes after the two coordinates.
  if (z > XGEO_NO_DATA)
    text += QStringLiteral(" ; %1)").arg(z, 0, 'f', 2);
  else
    text += QLatin1Char(')');
  m_CoordText = text;
  emit sgUpdateCoord(text);
}

void TMapView::mouseMoveEvent(QMouseEvent* event) {
  UpdateCoordText(event->position());
  const QPointF at = event->position();
  // Taken from the unrounded position, so a drawing can follow the pointer more finely than one
  // pixel; x and y below are whole pixels.
  const XPt2D p(m_Origin.X + at.x() * m_dResolution, m_Origin.Y - at.y() * m_dResolution);
  // Done before the buttons are tested, because a drawing follows the pointer with no button held.
  // Mode 5 goes through TransformMove below, which needs one.
  if (m_bDrawing && m_Current && m_nMode != 5) DrawMove(p, event->modifiers());
  const Qt::MouseButtons buttons = event->buttons();
  if (buttons == Qt::NoButton || buttons == Qt::RightButton) return;
  const QPoint pos = event->position().toPoint();
  const int x = pos.x(), y = pos.y();
  const int m = MouseMode(event);
  if (m == 1 || buttons == Qt::MiddleButton) {
    // The slack is measured from the last position counted, and the press point then moves there.
    // After a press at 100, a move to 103 is ignored; one to 110 counts 10 and starts again from
    // 110, so small steps add up instead of being lost.
    if (std::abs(x - m_nPressX) <= kClickSlack && std::abs(y - m_nPressY) <= kClickSlack) return;
    m_nPanX -= x - m_nPressX;
    m_nPanY -= y - m_nPressY;
    m_nPanStartX -= x - m_nPressX;
    m_nPanStartY -= y - m_nPressY;
    m_nPressX = x;
    m_nPressY = y;
    m_bPanning = true;
    update();
  } else if (m == 2 || m == 3) {
    const QRect r = QRect(QPoint(m_nPressX, m_nPressY), QPoint(x, y)).normalized();
    if (r.isEmpty()) return;
    if (m == 2) {
      m_bZoomDrag = true;
      m_Rubber = r;
    } else {
      m_bFrameDrag = true;
      // Pixel rows grow downward and ground Y upward, so the rectangle's bottom gives Ymin and its
      // top Ymax.
      m_SelectionFrame =
          XFrame(m_Origin.X + m_dResolution * r.left(), m_Origin.Y - m_dResolution * r.bottom(),
                 m_Origin.X + m_dResolution * r.right(), m_Origin.Y - m_dResolution * r.top());
    }
    update();
  } else if (m == 5 && m_Current) {
    TransformMove(p, pos);
  }
}

void TMapView::mouseReleaseEvent(QMouseEvent* event) {
  setCursor(Qt::ArrowCursor);
  // The mode and both ground points are taken first: the steps below clear the drag flags, shift
  // the origin and change the resolution they depend on.
  const int m = MouseMode(event);
  const QPoint pos = event->position().toPoint();
  const XPt2D p0 = Pixel2Ground(m_nPressX, m_nPressY);
  const XPt2D p1 = Pixel2Ground(pos.x(), pos.y());
  // One short direction is enough: a drag of 200 by 3 pixels counts as a click, so a nearly flat
  // rectangle sets neither a zoom nor a selection frame.
  const bool click =
      std::abs(pos.x() - m_nPressX) <= kClickSlack || std::abs(pos.y() - m_nPressY) <= kClickSlack;
  const Qt::MouseButton button = event->button();

  if (button == Qt::LeftButton || button == Qt::MiddleButton) {
    if (m_bPanning) {
      m_bPanning = false;
      ShiftOrigin(m_nPanStartX, m_nPanStartY);
    }
    if (m == 2) {
      m_bZoomDrag = false;
      if (click) {
        ZoomIn(p0);
      } else {
        const QRect v = ViewportRect();
        // The larger ratio makes the whole rectangle fit. In a view of 1000 by 500 pixels, a
        // rectangle of 400 by 300 on the ground gives 0.4 and 0.6; at 0.6 it covers about 667 by
        // 500 pixels.
        m_dResolution =
            std::max(std::fabs(p1.X - p0.X) / v.width(), std::fabs(p1.Y - p0.Y) / v.height());
        FitViewport();
        CenterView(XPt2D((p0.X + p1.X) * 0.5, (p0.Y + p1.Y) * 0.5));
        UpdateScaleText();
      }
      m_Rubber = QRect();
    } else if (m == 3) {
      m_bFrameDrag = false;
      if (click) {
        SelectAt(p0);
      } else {
        m_SelectionFrame = XFrame(0., 0., 0., 0.);
        m_SelectionFrame.AddPoint(p1);
        m_SelectionFrame.AddPoint(p0);
        SelectInFrame(&m_SelectionFrame);
        update();
      }
    } else if (m == 5) {
      TransformRelease();
    }
  } else if (button == Qt::RightButton) {
    m_bFrameDrag = false;
    m_bZoomDrag = false;
    m_bPanning = false;
    // A right click ends the drawing in progress. Mode 5 has its own answer to the right button,
    // in mousePressEvent.
    if (m_bDrawing && m_Current && m != 5) {
      CloseDrawing();
      emit sgUpdateAnnotation();
      emit sgUpdatePos();
    }
  }
}

void TMapView::wheelEvent(QWheelEvent* event) {
  // With a button held, a zoom would change the origin and the resolution under a drag in
  // progress.
  if (event->buttons() != Qt::NoButton) {
    event->ignore();
    return;
  }
  event->accept();
  const int delta = event->angleDelta().y();
  // A horizontal scroll neither zooms nor leaves units behind.
  if (delta == 0) return;
  // Units gathered from small steps (touchpads, fine wheels) make a notch; a turn back
  // starts again from nothing.
  if ((delta < 0) != (m_nWheelDelta < 0)) m_nWheelDelta = 0;
  // Steps of 50 reach 150 at the third: one zoom, and 30 kept towards the next. A single step of
  // 240 zooms twice.
  m_nWheelDelta += delta;
  const QPointF pos = event->position();
  // The ground point under the pointer, worked out once at the resolution before the zoom and used
  // for each notch of this event.
  const XPt2D p(m_Origin.X + pos.x() * m_dResolution, m_Origin.Y - pos.y() * m_dResolution);
  while (m_nWheelDelta >= kWheelNotch) {
    m_nWheelDelta -= kWheelNotch;
    ZoomIn(p);
  }
  while (m_nWheelDelta <= -kWheelNotch) {
    m_nWheelDelta += kWheelNotch;
    ZoomOut(p);
  }
}

void TMapView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      XStopRequested = true;
      m_Render.Abort();
      m_bRenderRequested = false;
      break;
    case Qt::Key_Backspace:
      if (m_bDrawing && m_Current) {
        m_Current->RemoveLastPt();
        update();
      }
      break;
    case Qt::Key_C:
      // The text UpdateCoordText kept at the last mouse move, in the view's projection.
      QApplication::clipboard()->setText(m_CoordText, QClipboard::Clipboard);
      break;
    // The arguments follow the digit's place on a numeric keypad: -1 for the left column and the
    // bottom row, +1 for the right column and the top row. The 5, in the middle, is left to
    // QWidget.
    case Qt::Key_1:
      MoveScreen(-1, -1);
      break;
    case Qt::Key_2:
      MoveScreen(0, -1);
      break;
    case Qt::Key_3:
      MoveScreen(1, -1);
      break;
    case Qt::Key_4:
      MoveScreen(-1, 0);
      break;
    case Qt::Key_6:
      MoveScreen(1, 0);
      break;
    case Qt::Key_7:
      MoveScreen(-1, 1);
      break;
    case Qt::Key_8:
      MoveScreen(0, 1);
      break;
    case Qt::Key_9:
      MoveScreen(1, 1);
      break;
    case Qt::Key_Plus:
      ValidateScreen(true);
      break;
    case Qt::Key_Minus:
      ValidateScreen(false);
      break;
    default:
      // Keys without a use here go to the base class, which lets the event pass on to the parent
      // widget.
      QWidget::keyPressEvent(event);
      break;
  }
}

void TMapView::SelectAt(XPt2D p) {
  // Three pixels in ground units: 1.5 at a resolution of 0.5.
  const double tolerance = 3.0 * m_dResolution;
  XGeoVector* found = nullptr;
  {
    // RenderNow swaps this list under the same mutex, so it is searched and reordered only while
    // the lock is held.
    std::lock_guard<std::mutex> lock(m_Drawn.Mutex);
    std::vector<XGeoVector*>& list = m_Drawn.Objects;
    for (size_t i = 0; i < list.size(); i++) {
      XGeoVector* object = list[i];
      if ((object->State & XGeoStateVisible) && object->Selectable() &&
          object->IsNear(p, tolerance)) {
        // At the end, the next click on the same place finds the object under it.
        list.erase(list.begin() + long(i));
        list.push_back(object);
        found = object;
        break;
      }
    }
  }
  // Called once the lock is released, since a std::mutex cannot be taken again by the thread that
  // holds it. A click that finds nothing passes null and so clears the selection.
  SetSelection(found, false, true);
  if (found) {
    const QString name =
        found->OwnerClass ? QString::fromLatin1(found->OwnerClass->Name().c_str()) : QString();
    const QPoint at = Ground2Point(p.X, p.Y);
    QToolTip::showText(mapToGlobal(at), name, this);
  }
}

// Searches only the objects in m_Drawn, not the whole data base: an object absent from the last
// drawn list cannot be selected here.
void TMapView::SelectInFrame(XFrame* frame) {
  if (!frame) return;
  std::vector<XGeoVector*> selected;
  {
    std::lock_guard<std::mutex> lock(m_Drawn.Mutex);
    for (XGeoVector* object : m_Drawn.Objects) {
      if (!(object->State & XGeoStateVisible) || !object->Selectable()) continue;
      const XFrame f = object->Frame();
      // A point cloud is taken when it meets the frame: its frame seldom lies inside.
      if (f.IsInside(*frame) || (object->TypeVector() == XGeoVectorMPoint3D && f.Intersect(*frame)))
        selected.push_back(object);
    }
  }
  // The list is a local passed by address, so a slot has to use or copy it during the signal. It
  // is sent even when empty, which tells the receivers that the frame holds nothing.
  emit sgUpdateSelectionList(&selected);
}
