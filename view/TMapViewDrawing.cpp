// Drawing and editing annotations in the map view: the drawing modes' presses and
// rubber band with the orthogonal constraint, vertex snapping and the live-wire path,
// the transform mode's moves and point edits, texts typed in place, the accept and
// reject polygons, and the end of a drawing.
#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

#include "TMapView.h"
#include "XGeoRepres.h"

namespace {

// Pick tolerance of vertices and annotations, and snapping tolerance, in pixels.
constexpr double kPickPixels = 3.0;
constexpr double kSnapPixels = 10.0;

bool FrameKind(uint32_t kind) { return kind == XAnnotationEllipse || kind == XAnnotationRectangle; }

// The style of one annotation given to another; each keeps its own.
void CopyStyle(XAnnotation* to, XAnnotation* from) {
  if (!to->OwnRepres || !from->OwnRepres) return;
  *to->OwnRepres = *from->OwnRepres;
  to->OwnRepres->owned = true;
}

}  // namespace

bool TMapView::SnapToVertex(XPt2D p, double distance, XPt2D* found) {
  const XFrame square(p.X - distance, p.Y - distance, p.X + distance, p.Y + distance);
  double best = distance * distance;
  bool snapped = false;
  auto consider = [&](XGeoVector* object) {
    if (!object->Frame().Intersect(square)) return;
    // Geometry this call loads is unloaded again; what was loaded stays.
    const bool loaded = object->IsLoaded();
    if (!loaded && !object->LoadGeom()) return;
    for (uint32_t i = 0; i < object->NbPt(); i++) {
      const XPt2D v = object->Pt(i);
      const double d2 = (v.X - p.X) * (v.X - p.X) + (v.Y - p.Y) * (v.Y - p.Y);
      if (d2 < best) {
        best = d2;
        if (found) *found = v;
        snapped = true;
      }
    }
    if (!loaded) object->Unload();
  };
  // A render pass loads and unloads the drawn objects: while one runs, only the
  // annotations, which it never touches, are taken.
  if (m_Render.Idle())
    for (XGeoVector* object : DrawnObjects())
      if (object->Selectable()) consider(object);
  for (XAnnotation* a : m_Annotations) consider(a);
  return snapped;
}

void TMapView::ScissorsPath(XPt2D p) {
  if (!m_Current) return;
  if (m_Current->Points().empty()) {
    m_Current->AddPt(p.X, p.Y);
    return;
  }
  // The rubber point of the plain moves gives way to the path.
  if (m_Current->Points().size() > 1 && m_Temporary.Points().empty()) m_Current->RemoveLastPt();
  const XPt2D seed = m_Current->Points().back();
  if (!m_Scissors->Built() && !m_Pixmap.isNull()) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QImage image = m_Pixmap.toImage().convertToFormat(QImage::Format_RGB888);
    const int w = image.width(), h = image.height();
    std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; y++)
      std::copy_n(image.constScanLine(y), size_t(w) * 3, pixels.data() + size_t(y) * w * 3);
    m_Scissors->SetWeights(0.4f, 0.4f, 0.2f);
    m_Scissors->SetGeoref(m_Origin.X, m_Origin.Y, m_dResolution);
    m_Scissors->ComputeCosts(w, h, 3, pixels.data());
    QApplication::restoreOverrideCursor();
  }
  m_Scissors->SetSeed(seed);
  std::vector<XPt2D> path;
  m_Scissors->FindPath(p, &path);
  m_Temporary.Clear();
  m_Temporary.SetType(XAnnotationPolyline);
  if (m_Temporary.OwnRepres) {
    *m_Temporary.OwnRepres = XGeoRepres();
    m_Temporary.OwnRepres->owned = true;
  }
  for (auto it = path.rbegin(); it != path.rend(); ++it) m_Temporary.AddPt(it->X, it->Y);
}

void TMapView::DrawPress(XPt2D p, Qt::KeyboardModifiers modifiers) {
  m_bDrawing = true;
  setCursor(Qt::PointingHandCursor);
  if (!m_Current) m_Current = new XAnnotation;
  m_Current->SetType(uint32_t(m_nDrawingType));
  // A new annotation takes the style of the one before it.
  if (!m_Annotations.empty()) CopyStyle(m_Current, m_Annotations.back());
  XPt2D vertex;
  if (modifiers == Qt::ControlModifier && SnapToVertex(p, kSnapPixels * m_dResolution, &vertex))
    p = vertex;
  if (modifiers == Qt::AltModifier) {
    m_Current->AppendPts(m_Temporary);
    m_Temporary.Clear();
  }
  m_Current->AddPt(p.X, p.Y);
}

void TMapView::TextPress(XPt2D p) {
  m_bDrawing = true;
  ShowTextEditor(p, QString());
  update();
}

void TMapView::ShowTextEditor(XPt2D p, const QString& text) {
  const QPoint at = Ground2Point(p.X, p.Y);
  m_TextEditor->setText(text);
  m_TextEditor->show();
  // Shown, it has its height.
  m_TextEditor->move(at.x(), at.y() - m_TextEditor->height());
  m_TextEditor->setFocus(Qt::OtherFocusReason);
}

void TMapView::TransformPress(XPt2D p) {
  m_bDrawing = true;
  if (m_Current) m_nMovedPoint = m_Current->FindHandle(p, kPickPixels * m_dResolution);
  if (!m_Current || m_nMovedPoint == -1) SelectAnnotation(nullptr, p);
  update();
}

void TMapView::TransformRightPress(XPt2D p) {
  if (!m_Current) return;
  const double d = kPickPixels * m_dResolution;
  const int i = m_Current->FindHandle(p, d);
  bool changed = true;
  if (i == -1)
    changed = m_Current->InsertPt(p, d);
  else
    m_Current->RemovePt(uint32_t(i));
  // A point inserted or removed is a change to save, as every other edit.
  if (changed) {
    m_bAnnotationsModified = true;
    emit sgUpdateAnnotation();
  }
  update();
}

void TMapView::DrawMove(XPt2D p, Qt::KeyboardModifiers modifiers) {
  const uint32_t kind = m_Current->Kind();
  const std::vector<XPt2D>& points = m_Current->Points();
  if (modifiers == Qt::ShiftModifier && !FrameKind(kind) && points.size() > 1) {
    // Horizontal or vertical from the point before the rubber one.
    const XPt2D q = points[points.size() - 2];
    if (std::fabs(p.X - q.X) >= std::fabs(p.Y - q.Y))
      p.Y = q.Y;
    else
      p.X = q.X;
  }
  XPt2D vertex;
  if (modifiers == Qt::ControlModifier && SnapToVertex(p, kSnapPixels * m_dResolution, &vertex))
    p = vertex;
  if (modifiers == Qt::AltModifier && !FrameKind(kind)) {
    ScissorsPath(p);
    update();
    return;
  }
  m_Temporary.Clear();
  m_Current->MoveLastPt(p.X, p.Y);
  update();
}

void TMapView::TransformMove(XPt2D p, QPoint position) {
  if (m_nMovedPoint == -1) {
    if (!m_Current->Selectable()) return;
    const XPt2D press = Pixel2Ground(m_nPressX, m_nPressY);
    m_Current->Translate(p.X - press.X, p.Y - press.Y);
    m_nPressX = position.x();
    m_nPressY = position.y();
  } else {
    m_Current->MovePt(m_nMovedPoint, p.X, p.Y);
  }
  emit sgUpdateAnnotation();
  update();
  m_bAnnotationsModified = true;
}

void TMapView::TransformRelease() {
  if (!m_Current || m_Current->Kind() != XAnnotationText) return;
  ShowTextEditor(m_Current->CentroidFiltered(0.), QString::fromLatin1(m_Current->Text().c_str()));
  update();
}

void TMapView::CloseDrawing() {
  m_bPanning = false;
  m_bZoomDrag = false;
  m_bFrameDrag = false;
  m_Rubber = QRect();
  m_bDrawing = false;
  m_nMovedPoint = -1;
  if (!m_Current) return;
  if (m_Current->IsSelected()) m_Current->SetSelected(false);
  if (std::find(m_Annotations.begin(), m_Annotations.end(), m_Current) != m_Annotations.end()) {
    m_Current = nullptr;
    return;
  }
  if (m_Current->RemoveDoublePoints())
    m_Annotations.push_back(m_Current);
  else
    delete m_Current;
  m_Current = nullptr;
  m_bAnnotationsModified = true;
  m_Temporary.Clear();
  SaveBackupAnnotation();
}

void TMapView::DeleteAnnotation() {
  if (!m_Current) return;
  SetSelection(nullptr, false, true);
  auto it = std::find(m_Annotations.begin(), m_Annotations.end(), m_Current);
  if (it != m_Annotations.end()) m_Annotations.erase(it);
  delete m_Current;
  m_Current = nullptr;
  m_bAnnotationsModified = true;
  CloseDrawing();
  emit sgUpdateAnnotation();
  m_TextEditor->clear();
  m_TextEditor->hide();
  update();
}

void TMapView::SelectAnnotation(XAnnotation* a, XPt2D p) {
  // A new annotation being drawn is ended first: it would be lost as current.
  if (m_Current &&
      std::find(m_Annotations.begin(), m_Annotations.end(), m_Current) == m_Annotations.end())
    CloseDrawing();
  const size_t n = m_Annotations.size();
  size_t s = 0;
  for (size_t i = 0; i < n; i++)
    if (m_Annotations[i]->IsSelected()) {
      s = i;
      break;
    }
  if (!a) {
    const double d = kPickPixels * m_dResolution;
    for (size_t k = 1; k <= n && !a; k++) {
      XAnnotation* candidate = m_Annotations[(s + k) % n];
      if (!candidate->IsSelected() && candidate->IsNear(p, d)) a = candidate;
    }
    if (!a) {
      if (m_Current && m_Current->IsSelected()) m_Current->SetSelected(false);
      m_Current = nullptr;
      SetSelection(nullptr, false, true);
      return;
    }
  }
  for (XAnnotation* other : m_Annotations)
    if (other->IsSelected()) other->SetSelected(false);
  a->SetSelected(true);
  m_Current = a;
  SetSelection(a, false, true);
  update();
}

void TMapView::AddAnnotation(XAnnotation* a) {
  if (!a) return;
  m_Annotations.push_back(a);
  // Added by a tool, it is unsaved as a drawn one is.
  m_bAnnotationsModified = true;
  emit sgUpdateAnnotation();
  update();
}

void TMapView::ValidateScreen(bool accepted) {
  const QRect v = ViewportRect();
  const double w = v.width(), h = v.height();
  const QPoint s = ScrollPosition();
  auto* a = new XAnnotation;
  a->SetType(XAnnotationPolygon);
  const double corners[4][2] = {{s.x() + 0.1 * w, s.y() + 0.1 * h},
                                {s.x() + 0.9 * w, s.y() + 0.1 * h},
                                {s.x() + 0.9 * w, s.y() + 0.9 * h},
                                {s.x() + 0.1 * w, s.y() + 0.9 * h}};
  for (const auto& c : corners)
    a->AddPt(m_Origin.X + c[0] * m_dResolution, m_Origin.Y - c[1] * m_dResolution);
  a->RemoveDoublePoints();
  if (XGeoRepres* r = a->Repres()) {
    const int32_t colour = accepted ? 0x00C800 : 0xC80000;
    r->color = colour;
    r->fill_color = colour;
    r->symbol = accepted ? 0xC00 : 0xD00;
  }
  a->SetSelectable(false);
  m_Annotations.push_back(a);
  m_bAnnotationsModified = true;
  emit sgUpdateAnnotation();
  update();
  setFocus(Qt::OtherFocusReason);
}

void TMapView::textAnnotation() {
  // Return and then the focus leaving the hidden editor both end the editing: the
  // editor is emptied first, so the second call finds nothing to do.
  const QString text = m_TextEditor->text();
  m_TextEditor->hide();
  m_TextEditor->clear();
  if (text.isEmpty()) return;
  const std::string latin1 = text.toLatin1().toStdString();
  if (m_Current) {
    m_Current->SetText(latin1);
  } else {
    auto* a = new XAnnotation;
    a->SetType(XAnnotationText);
    const XPt2D p = Pixel2Ground(m_nPressX, m_nPressY);
    a->AddPt(p.X, p.Y);
    a->SetText(latin1);
    if (!m_Annotations.empty()) CopyStyle(a, m_Annotations.back());
    m_Annotations.push_back(a);
    SaveBackupAnnotation();
  }
  m_Current = nullptr;
  m_bAnnotationsModified = true;
  emit sgUpdateAnnotation();
  update();
}
