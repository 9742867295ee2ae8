#include "TQuickLookDlg.h"

#include <QAction>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "TViewExport.h"
#include "XGeoBase.h"

namespace {

// The image's margin in the widget, in pixels.
constexpr int kMargin = 5;
// Longer side of the exported overview, in pixels.
constexpr double kImageSide = 512.;

bool AllZero(const XFrame& f) {
  return f.Xmin == 0. && f.Ymin == 0. && f.Xmax == 0. && f.Ymax == 0.;
}

}  // namespace

TQuickLookDlg::TQuickLookDlg(QWidget* parent) : QWidget(parent) {
  QAction* update = new QAction(tr("Mettre à jour"), this);
  connect(update, &QAction::triggered, this, &TQuickLookDlg::UpdateImage);
  addAction(update);
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

bool TQuickLookDlg::BaseFrame(XFrame* frame) const {
  if (m_Base == nullptr) return false;
  *frame = m_Base->Frame();
  return !AllZero(*frame);
}

void TQuickLookDlg::LoadImage(const QString& file) {
  // Read through the program's own TIFF reader (no toolkit plugin); ReadImage gives a
  // copy that owns its pixels.
  m_Image = TViewExport::ReadImage(file);
  update();
}

void TQuickLookDlg::UpdateImage() {
  XFrame frame;
  if (!BaseFrame(&frame)) return;
  const double resolution = std::max(frame.Width(), frame.Height()) / kImageSide;
  // A TIFF written directly (format 10, variant 3), quality 100, no side files. The
  // connection is direct: the file is written when the signal returns.
  emit sgExportFrame(m_ImageFile, frame, resolution, 10, 3, 100, false);
  LoadImage(m_ImageFile);
}

void TQuickLookDlg::paintEvent(QPaintEvent*) {
  XFrame frame;
  if (!BaseFrame(&frame)) return;
  const double scale = std::min((width() - 2. * kMargin) / frame.Width(),
                                (height() - 2. * kMargin) / frame.Height());
  // A base frame without width or height, or a widget too small, has no picture.
  if (!(scale > 0.) || !std::isfinite(scale)) return;
  m_dScale = scale;
  QPainter painter(this);
  const QRect target(kMargin, kMargin, int(scale * frame.Width()), int(scale * frame.Height()));
  if (!m_Image.isNull()) painter.drawImage(target, m_Image);
  painter.setPen(QPen(QColor(0, 0, 255), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(target);

  if (AllZero(m_ViewFrame)) return;
  const QPen red(QColor(255, 0, 0), 2), white(QColor(255, 255, 255), 1);
  const double d = scale * m_ViewFrame.Width(), f = scale * m_ViewFrame.Height();
  if (int(std::max(d, f)) < 6) {
    // Too small to show as a frame: rings around its centre.
    const int cx =
        int(kMargin + scale * ((m_ViewFrame.Xmin + m_ViewFrame.Xmax) * 0.5 - frame.Xmin));
    const int cy =
        int(kMargin + scale * (frame.Ymax - (m_ViewFrame.Ymin + m_ViewFrame.Ymax) * 0.5));
    painter.setPen(red);
    painter.drawEllipse(QRect(QPoint(cx - 5, cy - 5), QPoint(cx + 4, cy + 4)));
    painter.setPen(white);
    painter.drawEllipse(QRect(QPoint(cx - 4, cy - 4), QPoint(cx + 3, cy + 3)));
    painter.drawEllipse(QRect(QPoint(cx - 6, cy - 6), QPoint(cx + 5, cy + 5)));
    return;
  }
  const int left = int(kMargin + scale * (m_ViewFrame.Xmin - frame.Xmin));
  const int top = int(kMargin + scale * (frame.Ymax - m_ViewFrame.Ymax));
  const int right = left + int(d) - 1, bottom = top + int(f) - 1;
  painter.setPen(red);
  painter.drawRect(QRect(QPoint(left, top), QPoint(right, bottom)));
  painter.setPen(white);
  painter.drawRect(QRect(QPoint(left + 1, top + 1), QPoint(right - 2, bottom - 2)));
  painter.drawRect(QRect(QPoint(left - 2, top - 2), QPoint(right + 1, bottom + 1)));
}

void TQuickLookDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || m_dScale == 0.) return;
  XFrame frame;
  if (!BaseFrame(&frame)) return;
  const QPointF p = event->position();
  const double x = (p.x() - kMargin) / m_dScale + frame.Xmin;
  const double y = frame.Ymax - (p.y() - kMargin) / m_dScale;
  emit sgCenterView(XPt2D(x, y));
}

void TQuickLookDlg::mouseDoubleClickEvent(QMouseEvent*) {}
