/*
 * Turns a representation into painter state and draws the line decorations and point symbols that
 * depend on it. SetRepres unpacks the colours and the packed symbol word into a pen, a brush, a
 * font and a decoration code, sets the first three on the painter, and remembers the
 * representation so that loading it again costs nothing. The drawing methods then work from that
 * state, so it has to be loaded before them. The point and part buffers are shared by successive
 * drawings and grow on demand.
 */
#include "TDeviceContext.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "XAppPref.h"
#include "XGeoRepres.h"

namespace {

// The word -1 seen as unsigned. It has to be tested before the colour is unpacked, since Opaque
// drops the top byte and would return plain white.
constexpr uint32_t NoColour = 0xFFFFFFFFu;
constexpr int SymbolPointSize = 12;
constexpr int LabelPointSize = 12;
constexpr int SmallLabelPointSize = 9;

// Rows of the 8 x 8 fill patterns 15 to 34, top row first, most significant bit leftmost.
constexpr uint8_t FillPatterns[20][8] = {
    {0x00, 0x00, 0x18, 0x24, 0x24, 0x18, 0x00, 0x00},  // 15
    {0x18, 0x24, 0xC3, 0x00, 0xC0, 0x21, 0x1E, 0x00},  // 16
    {0x00, 0x00, 0x10, 0x38, 0x10, 0x10, 0x10, 0x00},  // 17
    {0x80, 0x80, 0x88, 0x88, 0x08, 0x08, 0x00, 0x00},  // 18
    {0x80, 0x48, 0x50, 0x20, 0x00, 0x00, 0x00, 0x00},  // 19
    {0xDC, 0x00, 0x24, 0x14, 0x15, 0x3E, 0x00, 0x00},  // 20
    {0x00, 0x18, 0x18, 0x7E, 0x7E, 0x18, 0x18, 0x00},  // 21
    {0x00, 0x00, 0x10, 0x38, 0x10, 0x00, 0x00, 0x00},  // 22
    {0x80, 0x08, 0x20, 0x02, 0x88, 0x00, 0x20, 0x02},  // 23
    {0x00, 0x22, 0x77, 0x22, 0x00, 0x22, 0x77, 0x22},  // 24
    {0xBB, 0xEE, 0xBB, 0x00, 0xEE, 0xBB, 0xEE, 0x00},  // 25
    {0xCC, 0xCC, 0x00, 0x00, 0x33, 0x33, 0x00, 0x00},  // 26
    {0x22, 0x55, 0x88, 0x00, 0x00, 0x88, 0x55, 0x22},  // 27
    {0x00, 0x00, 0x28, 0x10, 0x28, 0x00, 0x00, 0x00},  // 28
    {0x00, 0x44, 0x28, 0x10, 0x28, 0x44, 0x00, 0x00},  // 29
    {0xC0, 0x98, 0x08, 0x00, 0x30, 0x20, 0x06, 0x02},  // 30
    {0xA0, 0x40, 0xA0, 0x00, 0x0A, 0x04, 0x0A, 0x00},  // 31
    {0x22, 0x55, 0x88, 0x00, 0x00, 0x00, 0x00, 0x00},  // 32
    {0x00, 0x00, 0x08, 0x10, 0x08, 0x10, 0x00, 0x00},  // 33
    {0xC3, 0x87, 0x0F, 0x1E, 0x3C, 0x78, 0xF0, 0xE1},  // 34
};
// The table row of a pattern is its type minus 15, so its 20 rows serve types 15 to 34 and the
// hatch texture starts right after them.
constexpr int FirstPattern = 15;
constexpr int FirstHatch = 35;

// Dash patterns of the line types 5 to 11 (dash, gap, ...), in dash units.
struct DashType {
  int type;
  std::vector<int> pattern;
  Qt::PenCapStyle cap;
};
// The type is used as an index without a check, so callers must pass 5 to 11, as MakePen does. The
// table is built once, on the first call.
const DashType& Dash(int type) {
  static const DashType dashes[] = {
      {5, {10, 5}, Qt::SquareCap},       {6, {10, 5, 5, 5}, Qt::SquareCap},
      {7, {10, 7, 2, 7}, Qt::SquareCap}, {8, {10, 2, 5, 2}, Qt::SquareCap},
      {9, {3, 2, 1, 2}, Qt::FlatCap},    {10, {1, 10}, Qt::RoundCap},
      {11, {1, 10}, Qt::SquareCap},
  };
  return dashes[type - 5];
}

// Half-up rounding of the mark arithmetic.
int RoundHalfUp(double v) { return int(std::floor(v + 0.5)); }

// The hatch texture, read once from the compiled-in resources.
const QImage& HatchImage() {
  // The mono format guarantees a two-colour image, which MakeHatchBrush recolours through its
  // colour table alone.
  static const QImage image = [] {
    QImage hatch(QStringLiteral(":/images/hatch0.png"));
    if (hatch.format() != QImage::Format_Mono) hatch = hatch.convertToFormat(QImage::Format_Mono);
    return hatch;
  }();
  return image;
}

}  // namespace

TDeviceContext::TDeviceContext(QPainter* painter) : Painter(painter) {
  const QString family = QString::fromLatin1(XAppPref::DefaultFont().c_str());
  m_SymbolFont = QFont(SymbolFamily(), SymbolPointSize);
  m_LabelFont = QFont(family, LabelPointSize);
  m_SmallLabelFont = QFont(family, SmallLabelPointSize);
  m_Font = m_LabelFont;
  m_Points.reset(new QPoint[1000]);
  m_nPointCapacity = 1000;
  m_Parts.reset(new int32_t[100]());
  m_nPartCapacity = 100;
}

TDeviceContext::~TDeviceContext() = default;

// The top byte is ignored: 0xFF8000 gives red 255, green 128, blue 0.
QColor TDeviceContext::Opaque(int32_t word) {
  const uint32_t c = uint32_t(word);
  return QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF));
}

int32_t TDeviceContext::ColourWord(const QColor& colour) {
  const int r = std::min(colour.red(), 255);
  const int g = std::min(colour.green(), 255);
  const int b = std::min(colour.blue(), 255);
  return int32_t(r * 65536 + g * 256 + b);
}

QString TDeviceContext::SymbolFamily() {
  static const QString family = [] {
    const QString wanted = QStringLiteral("Webdings");
    // QFontInfo reports the family the system really matched, so a substituted font shows up as a
    // different name. The answer is kept for the life of the process.
    const QFontInfo info{QFont(wanted)};
    return info.family().compare(wanted, Qt::CaseInsensitive) == 0 ? wanted
                                                                   : QStringLiteral("DejaVu Sans");
  }();
  return family;
}

bool TDeviceContext::ScaleVisible(const XGeoRepres* repres, double resolution) {
  if (!repres) return false;
  if (repres->min_scale == 0 && repres->max_scale == 0) return true;
  // Gives the scale denominator, with ground units taken as metres and 0.0254 m to the inch. At 1
  // unit a pixel it is about 3780, which a max_scale of 5000 lets through; at 2 units it is about
  // 7559 and the object is hidden.
  const double scale = resolution * 96. / 0.0254;
  if (repres->max_scale != 0 && scale > double(repres->max_scale)) return false;
  if (scale < double(repres->min_scale)) return false;
  return true;
}

// Qt measures dash patterns in pen widths: type 5 with unit 1 on a pen 2 wide draws 20 pixels and
// skips 10. Types 0 and 12 upwards match no case and keep the solid style of a new pen.
QPen TDeviceContext::MakePen(int type, const QColor& color, int width, int unit) {
  QPen pen(color);
  pen.setWidth(width);
  switch (type) {
    case 1:
      pen.setStyle(Qt::DashLine);
      break;
    case 2:
      pen.setStyle(Qt::DotLine);
      break;
    case 3:
      pen.setStyle(Qt::DashDotLine);
      break;
    case 4:
      pen.setStyle(Qt::DashDotDotLine);
      break;
    default:
      if (type >= 5 && type <= 11) {
        const DashType& dash = Dash(type);
        QVector<qreal> pattern;
        for (int v : dash.pattern) pattern.append(qreal(v) * unit);
        pen.setDashPattern(pattern);
        // Types 5 to 8 want the square cap, which a new QPen already has.
        if (type >= 9) pen.setCapStyle(dash.cap);
      }
      break;
  }
  return pen;
}

QBrush TDeviceContext::MakeBrush(int type, const QColor& color) {
  // Qt's brush styles from 15 on are gradients and textures, which a colour alone cannot describe,
  // so the direct cast stops at 14.
  if (type >= 0 && type < FirstPattern) return QBrush(color, Qt::BrushStyle(type));
  // Negative types go to the hatch too, which leaves only 15 to 34 for the table lookup below.
  if (type >= FirstHatch || type < 0) return MakeHatchBrush(color);
  QImage pattern(8, 8, QImage::Format_Mono);
  pattern.setColorCount(2);
  pattern.setColor(0, qRgb(255, 255, 255));
  pattern.setColor(1, color.rgba());
  const uint8_t* rows = FillPatterns[type - FirstPattern];
  // One byte fills a row of 8 one-bit pixels, the highest bit on the left: 0x18 colours the pixels
  // 3 and 4. Rows are written through scanLine because Qt pads each one to 4 bytes.
  for (int y = 0; y < 8; y++) *pattern.scanLine(y) = rows[y];
  return QBrush(pattern);
}

QBrush TDeviceContext::MakeHatchBrush(const QColor& color) {
  // Works on a copy, since the cached image is shared by the hatch brushes of all colours.
  QImage hatch = HatchImage().copy();
  if (hatch.colorCount() < 2) hatch.setColorCount(2);
  hatch.setColor(0, qRgb(255, 255, 255));
  hatch.setColor(1, color.rgba());
  return QBrush(hatch);
}

// Null returns before anything is touched, so the painter keeps the previous representation's
// settings.
bool TDeviceContext::SetRepres(XGeoRepres* repres) {
  if (repres == m_Repres && repres) return true;
  if (!repres) return false;
  const QColor line = Opaque(repres->color);
  const QColor fill = Opaque(repres->fill_color);
  // A transparency of 25 gives an opacity of 0.75. With the flag off, the opacity the painter
  // already has stays in force.
  if (UseTransparency) Painter->setOpacity(1. - 0.01 * repres->transparency);

  m_nDecoration = 0;
  if (uint32_t(repres->color) == NoColour) {
    m_Pen = QPen(Qt::NoPen);
  } else {
    m_Pen = QPen(line);
  }
  m_Pen.setWidth(repres->size);
  // The symbol word packs three numbers: bits 16 to 23 the line type, bits 8 to 15 the fill type,
  // bits 0 to 7 the point symbol. 0x051041 means line type 5, fill type 16 and character 0x41.
  const int lineType = int((repres->symbol >> 16) & 0xFF);
  if (lineType >= 1 && lineType <= 20) {
    m_Pen = MakePen(lineType, line, repres->size, 1);
    // Line types 12 to 20 become the decoration codes 1 to 9, so 12 is an arrow head at the last
    // point and 16 the first of the repeated marks.
    if (lineType >= 12) m_nDecoration = lineType - 11;
  }
  Painter->setPen(m_Pen);

  if (uint32_t(repres->fill_color) == NoColour) {
    m_Brush = QBrush(Qt::NoBrush);
    m_bBrushEmpty = true;
  } else {
    const int fillType = int((repres->symbol >> 8) & 0xFF);
    // A fill type of 0 means solid here, whereas MakeBrush would turn it into Qt::NoBrush.
    m_Brush = fillType != 0 ? MakeBrush(fillType, fill) : QBrush(fill, Qt::SolidPattern);
    m_bBrushEmpty = false;
  }
  Painter->setBrush(m_Brush);

  if (!repres->font.empty()) {
    m_Font = QFont(QString::fromLatin1(repres->font.c_str()));
    // A size of 0 points cannot be drawn: such a font keeps the label size.
    m_Font.setPointSize(repres->font_size > 0 ? repres->font_size : LabelPointSize);
  } else {
    m_Font = m_LabelFont;
  }
  Painter->setFont(m_Font);
  m_Repres = repres;
  return true;
}

bool TDeviceContext::AllocPoints(uint32_t nbPt, uint32_t nbPart) {
  if (nbPt == 0 || nbPart == 0) return false;
  if (nbPt > m_nPointCapacity) {
    // The old buffer is freed first, so the two never exist together and the old points are lost.
    // With the capacity already at 0, a failed allocation leaves a consistent state. Pointers
    // taken earlier from Points() are invalid after growth.
    m_Points.reset();
    m_nPointCapacity = 0;
    m_Points.reset(new (std::nothrow) QPoint[nbPt]);
    if (!m_Points) return false;
    m_nPointCapacity = nbPt;
  }
  // The part capacity is signed, so a larger count would turn negative in the comparison below and
  // pass as small enough.
  if (nbPart > uint32_t(INT32_MAX)) return false;
  if (int32_t(nbPart) > m_nPartCapacity) {
    m_Parts.reset();
    m_nPartCapacity = 0;
    m_Parts.reset(new (std::nothrow) int32_t[nbPart]);
    if (!m_Parts) return false;
    m_nPartCapacity = int32_t(nbPart);
  }
  return true;
}

bool TDeviceContext::NoClip() {
  Painter->setClipping(false);
  return true;
}

bool TDeviceContext::DrawLineDecoration(const QPoint* pts, uint32_t count, int code) {
  if (code == 0) return true;
  if (!pts || count < 2) return true;
  if (code > 4) return DrawPatternLine(pts, count, code);
  if (code < 0) return true;

  QPointF tip, towards;
  // At least two points make half at least 1, so half - 1 is a valid index. Five points give 2,
  // and the head sits midway between the points 1 and 2.
  const uint32_t half = count / 2;
  switch (code) {
    case 1:
      tip = pts[count - 1];
      towards = pts[count - 2];
      break;
    case 2:
      tip = pts[0];
      towards = pts[1];
      break;
    default:
      tip = (QPointF(pts[half - 1]) + QPointF(pts[half])) / 2.;
      towards = code == 3 ? QPointF(pts[half - 1]) : QPointF(pts[half]);
      break;
  }
  QPointF armA, armB;
  ArrowArms(tip, towards, 10., &armA, &armB);
  const QPointF head[3] = {armA, tip, armB};
  Painter->drawPolyline(head, 3);
  return true;
}

// Walks the line and sets a mark each time 10 pixels have been covered, carrying the remainder
// across vertices. For (0,0), (6,0), (26,0) the first segment carries 6, the marks fall at x = 10
// and x = 20, and the 6 pixels left end the walk.
bool TDeviceContext::DrawPatternLine(const QPoint* pts, uint32_t count, int code) {
  if (!pts || count < 2) return true;
  std::vector<QPoint> marks, offsets;
  double carried = 0.;
  for (uint32_t i = 0; i + 1 < count; i++) {
    const bool last = i + 2 == count;
    QPoint from = pts[i];
    const QPoint to = pts[i + 1];
    bool stop = false;
    for (;;) {
      const double dx = double(to.x() - from.x());
      const double dy = double(to.y() - from.y());
      const double length = std::sqrt(dx * dx + dy * dy);
      // Less than 10 pixels before the end of the line no further mark is set, even if the carried
      // distance would complete a step.
      if (last && length < 10.) {
        stop = true;
        break;
      }
      if (carried + length < 10.) {
        carried += length;
        break;
      }
      // Carried always stays below 10, so reaching this line means that length is above 0 and the
      // divisions are defined.
      const double step = 10. - carried;
      const QPoint mark = from + QPoint(RoundHalfUp(RoundHalfUp(step * dx) / length),
                                        RoundHalfUp(RoundHalfUp(step * dy) / length));
      // The offset point lies 5 pixels to the side of the mark, at right angles to the segment: a
      // mark at (10,0) on a line running right gets (10,5).
      const QPoint offset = mark + QPoint(RoundHalfUp(RoundHalfUp(-5. * dy) / length),
                                          RoundHalfUp(RoundHalfUp(5. * dx) / length));
      marks.push_back(mark);
      offsets.push_back(offset);
      carried = 0.;
      from = mark;
    }
    if (stop) break;
  }

  for (size_t k = 0; k < marks.size(); k++) {
    const QPoint& m = marks[k];
    const QPoint& o = offsets[k];
    switch (code) {
      case 5:
        // 2 * m - o mirrors the offset point through the mark, which makes a stroke across the
        // line, from (10,-5) to (10,5) in the same example.
        Painter->drawLine(2 * m - o, o);
        break;
      case 6:
        Painter->drawEllipse(QRect(QPoint(m.x() - 3, m.y() - 3), QPoint(m.x() + 2, m.y() + 2)));
        break;
      case 7:
        Painter->drawLine(m, o);
        break;
      case 8:
        Painter->drawEllipse(QRect(QPoint(o.x() - 3, o.y() - 3), QPoint(o.x() + 2, o.y() + 2)));
        break;
      default:
        break;
    }
  }
  return true;
}

void TDeviceContext::DrawSymbol(const QPoint& p, const XGeoRepres* repres) {
  const int s = repres ? repres->size : 0;
  const int c = repres ? int(repres->symbol & 0xFF) : 0;
  if (c == 0) {
    m_Pen.setWidth(1);
    Painter->setPen(m_Pen);
    // The box is 2 * s - 1 wide, 5 for a size of 3; a size of 0 draws nothing.
    if (s > 0) Painter->drawEllipse(QRect(p.x() - s, p.y() - s, 2 * s - 1, 2 * s - 1));
    return;
  }
  m_SymbolFont.setPointSize(2 * s + 12);
  Painter->setFont(m_SymbolFont);
  Painter->setPen(QPen(repres ? Opaque(repres->color) : QColor(Qt::black)));
  if (m_bBrushEmpty || !repres) {
    Painter->setBackgroundMode(Qt::TransparentMode);
  } else {
    // In opaque mode the painter fills the background of the character with the fill colour.
    Painter->setBackgroundMode(Qt::OpaqueMode);
    Painter->setBackground(QBrush(Opaque(repres->fill_color)));
  }
  const QString text = QString(QChar(char16_t(uint8_t(c))));
  // The box is only 10 pixels wide, but centring without clipping lets a larger character spill
  // over evenly on all sides.
  Painter->drawText(QRect(QPoint(p.x() - 5, p.y() - 5), QPoint(p.x() + 4, p.y() + 4)),
                    Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
}
