/*
 * Translates between a representation and a grid of controls, in both directions. SetRepres
 * spreads the fields over the controls with m_bActive off, and UpdateRepres gathers them again
 * into m_Repres and emits its address. The combo boxes depend on item order: the index of an item
 * is its code, except in the symbol box, which is shifted by 32. What the controls cannot show (no
 * pen colour, the exact font family, the drawing depth) is kept in members beside them, so that
 * loading a style and changing one control does not lose it.
 */
#include "TRepresWidget.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

#include "TDeviceContext.h"
#include "XAppPref.h"
#include "XBase.h"

namespace {

// The three counts fix how many items BuildIcons adds, and so which codes SelectCode can show.
constexpr int LineTypeCount = 20;    // codes 0 to 19
constexpr int FillTypeCount = 36;    // codes 0 to 35
constexpr int AlignmentCount = 9;    // codes 0 to 8
constexpr int FirstSymbolChar = 32;  // item k of the symbol box shows character k + 32
constexpr int LastSymbolChar = 255;
constexpr int IconSize = 32;
constexpr int SwatchSize = 16;
constexpr int MaxScale = 1000000;

// Makes the item of that code current, or none when the box has no such item.
void SelectCode(QComboBox* box, int code) {
  // Index -1 clears the selection, so an unknown code does not pass for a known one.
  box->setCurrentIndex(code >= 0 && code < box->count() ? code : -1);
}

// Code of the box's current item, 255 when it shows none.
uint32_t CurrentCode(const QComboBox* box) {
  // 255 lies beyond the 20, 36 and 9 items of the code boxes, so when it is loaded again
  // SelectCode shows no item once more.
  const int index = box->currentIndex();
  return index < 0 ? 255u : uint32_t(std::min(index, 255));
}

// Marks drawn over the line of the line-type icons 12 to 19, as two strokes or two
// circles (their bounding rectangles) in icon pixels.
struct LineMarks {
  bool circles;
  QPoint a0, a1, b0, b1;
};
const LineMarks* MarksOf(int code) {
  // The table starts at code 12, so code 14 reads marks[2]. It is static, which keeps the returned
  // pointer valid after the call; other codes give null and a plain line.
  static const LineMarks marks[] = {
      {false, {26, 11}, {30, 15}, {26, 19}, {30, 15}},  // 12 arrow head at the end
      {false, {5, 11}, {0, 15}, {5, 19}, {1, 15}},      // 13 arrow head at the start
      {false, {13, 11}, {17, 15}, {13, 19}, {17, 15}},  // 14 middle, pointing right
      {false, {17, 11}, {13, 15}, {17, 19}, {13, 15}},  // 15 middle, pointing left
      {false, {10, 12}, {10, 18}, {20, 12}, {20, 18}},  // 16 crossing ticks
      {true, {8, 12}, {12, 16}, {20, 12}, {24, 16}},    // 17 circles on the line
      {false, {10, 15}, {10, 18}, {20, 15}, {20, 18}},  // 18 ticks below
      {true, {8, 20}, {12, 24}, {20, 20}, {24, 24}},    // 19 circles below
  };
  return code >= 12 && code <= 19 ? &marks[code - 12] : nullptr;
}

void DrawLineIcon(QPainter& painter, int code) {
  painter.setPen(TDeviceContext::MakePen(code, Qt::red, 2, 1));
  // The marks in the table are placed around this line at y = 15.
  painter.drawLine(1, 15, 31, 15);
  const LineMarks* marks = MarksOf(code);
  if (!marks) return;
  if (marks->circles) {
    painter.drawEllipse(QRect(marks->a0, marks->a1));
    painter.drawEllipse(QRect(marks->b0, marks->b1));
  } else {
    painter.drawLine(marks->a0, marks->a1);
    painter.drawLine(marks->b0, marks->b1);
  }
}

// A dot in the middle and, for codes 0 to 7, the letter "a" in the direction of the
// label: (code + 1) x 45 degrees, counter-clockwise from the right.
void DrawAlignmentIcon(QPainter& painter, int code) {
  painter.setPen(QPen(Qt::red, 2));
  painter.drawEllipse(QRect(QPoint(15, 15), QPoint(16, 16)));
  if (code > 7) return;
  // Code 0 gives 45 degrees and a point near (22, 8), up and to the right of the dot; code 7 gives
  // 360 degrees and (25, 15). The sine is subtracted because y grows downwards in the icon.
  const double angle = (code + 1) * 45.0 * XGEO_DEG_TO_RAD;
  const int x = XRound(15 + 10 * std::cos(angle));
  const int y = XRound(15 - 10 * std::sin(angle));
  // The rectangle is empty: centring with TextDontClip puts the middle of the letter on the point
  // (x, y).
  painter.drawText(QRect(x, y, 0, 0), Qt::AlignCenter | Qt::TextDontClip, QStringLiteral("a"));
}

}  // namespace

TRepresWidget::TRepresWidget() : QWidget(nullptr) {
  qRegisterMetaType<XGeoRepres*>("XGeoRepres*");
  // Ordered as the grid reads them: two labels per row, left then right. QT_TR_NOOP only marks the
  // texts for translation; tr() below looks them up.
  const char* texts[12] = {
      QT_TR_NOOP("Couleur du stylo :"), QT_TR_NOOP("Type de stylo :"),
      QT_TR_NOOP("Couleur du fond :"),  QT_TR_NOOP("Type de fond :"),
      QT_TR_NOOP("Transparence :"),     QT_TR_NOOP("Symbole :"),
      QT_TR_NOOP("Epaisseur :"),        QT_TR_NOOP("Alignement :"),
      QT_TR_NOOP("Police :"),           QT_TR_NOOP("Echelle min. :"),
      QT_TR_NOOP("Taille de police :"), QT_TR_NOOP("Echelle max. :"),
  };
  for (int i = 0; i < 12; i++) m_Labels[i] = new QLabel(tr(texts[i]), this);

  m_PenButton = new QPushButton(this);
  m_PenButton->setObjectName(QStringLiteral("penColor"));
  m_FillButton = new QPushButton(this);
  m_FillButton->setObjectName(QStringLiteral("fillColor"));
  m_Transparency = new QSlider(Qt::Horizontal, this);
  m_Transparency->setObjectName(QStringLiteral("transparency"));
  m_Transparency->setRange(0, 100);
  m_Width = new QSlider(Qt::Horizontal, this);
  m_Width->setObjectName(QStringLiteral("width"));
  m_Width->setRange(0, 20);
  m_Font = new QFontComboBox(this);
  m_Font->setObjectName(QStringLiteral("font"));
  m_Font->setMinimumWidth(120);
  m_FontSize = new QSpinBox(this);
  m_FontSize->setObjectName(QStringLiteral("fontSize"));
  m_FontSize->setRange(6, 72);
  m_LineType = new QComboBox(this);
  m_LineType->setObjectName(QStringLiteral("lineType"));
  m_FillType = new QComboBox(this);
  m_FillType->setObjectName(QStringLiteral("fillType"));
  m_Symbol = new QComboBox(this);
  m_Symbol->setObjectName(QStringLiteral("symbol"));
  m_Alignment = new QComboBox(this);
  m_Alignment->setObjectName(QStringLiteral("alignment"));
  m_MinScale = new QSpinBox(this);
  m_MinScale->setObjectName(QStringLiteral("minScale"));
  m_MaxScale = new QSpinBox(this);
  m_MaxScale->setObjectName(QStringLiteral("maxScale"));
  for (QSpinBox* box : {m_MinScale, m_MaxScale}) {
    box->setRange(0, MaxScale);
    box->setSingleStep(1000);
    // Without keyboard tracking, typing 25000 announces one value when the entry is finished, not
    // one for every digit.
    box->setKeyboardTracking(false);
  }
  BuildIcons();

  // Before any representation is loaded the box shows the default family, which is
  // also what a report would write.
  m_strFamily = m_Repres.font.empty() ? XAppPref::DefaultFont() : m_Repres.font;
  m_Font->setCurrentFont(QFont(QString::fromLatin1(m_strFamily.c_str())));
  ShowSwatch(m_PenButton, m_PenColor);
  ShowSwatch(m_FillButton, m_FillColor);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  // Column 2 holds no widget; it is the gap between the two label and control pairs.
  grid->setColumnMinimumWidth(2, 10);
  QWidget* left[6] = {m_PenButton, m_FillButton, m_Transparency, m_Width, m_Font, m_FontSize};
  QWidget* right[6] = {m_LineType, m_FillType, m_Symbol, m_Alignment, m_MinScale, m_MaxScale};
  for (int row = 0; row < 6; row++) {
    // Row 1, for example, takes labels 2 and 3, the fill colour and the fill type.
    grid->addWidget(m_Labels[2 * row], row, 0);
    grid->addWidget(left[row], row, 1);
    grid->addWidget(m_Labels[2 * row + 1], row, 3);
    grid->addWidget(right[row], row, 4);
  }

  // The connections come after the items, the font and the ranges are set: m_bActive is already
  // true here, so a box that selects its first item while being filled would otherwise announce a
  // style. The sliders report on release, so a drag gives one announcement.
  connect(m_Width, &QSlider::sliderReleased, this, &TRepresWidget::UpdateRepres);
  connect(m_Transparency, &QSlider::sliderReleased, this, &TRepresWidget::UpdateRepres);
  // A font chosen in the box replaces the loaded family; the box's own changes while
  // a representation loads are not choices.
  connect(m_Font, &QFontComboBox::currentFontChanged, this, [this] {
    if (!m_bActive) return;
    m_bFontPicked = true;
    UpdateRepres();
  });
  connect(m_FontSize, &QSpinBox::valueChanged, this, &TRepresWidget::UpdateRepres);
  connect(m_FillType, &QComboBox::currentIndexChanged, this, &TRepresWidget::UpdateRepres);
  connect(m_LineType, &QComboBox::currentIndexChanged, this, &TRepresWidget::UpdateRepres);
  connect(m_PenButton, &QPushButton::clicked, this, &TRepresWidget::SetPenColor);
  connect(m_FillButton, &QPushButton::clicked, this, &TRepresWidget::SetFillColor);
  connect(m_Symbol, &QComboBox::currentIndexChanged, this, &TRepresWidget::UpdateRepres);
  connect(m_Alignment, &QComboBox::currentIndexChanged, this, &TRepresWidget::UpdateRepres);
  connect(m_MinScale, &QSpinBox::valueChanged, this, &TRepresWidget::UpdateRepres);
  connect(m_MaxScale, &QSpinBox::valueChanged, this, &TRepresWidget::UpdateRepres);
}

// The item lists: icons drawn one after the other into one white 32 x 32 pixmap, the
// code as user data; the symbol box shows the characters in the symbol font.
void TRepresWidget::BuildIcons() {
  QPixmap pixmap(IconSize, IconSize);
  auto icon = [&pixmap](auto draw) {
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    draw(painter);
    painter.end();
    // The pixmap is filled again for the next icon, so each icon takes a copy with pixels of its
    // own.
    return QIcon(pixmap.copy());
  };
  for (QComboBox* box : {m_LineType, m_FillType, m_Alignment})
    box->setIconSize(QSize(IconSize, IconSize));
  // Items are added in code order from 0, since SelectCode and CurrentCode work with the index and
  // do not read the user data.
  for (int code = 0; code < FillTypeCount; code++) {
    m_FillType->addItem(icon([code](QPainter& p) {
                          p.fillRect(QRect(0, 0, IconSize, IconSize),
                                     TDeviceContext::MakeBrush(code, Qt::red));
                        }),
                        QString(), code);
  }
  for (int code = 0; code < LineTypeCount; code++)
    m_LineType->addItem(icon([code](QPainter& p) { DrawLineIcon(p, code); }), QString(), code);
  for (int code = 0; code < AlignmentCount; code++)
    m_Alignment->addItem(icon([code](QPainter& p) { DrawAlignmentIcon(p, code); }), QString(),
                         code);

  m_Symbol->setFont(QFont(TDeviceContext::SymbolFamily(), 24));
  // Item 0 stands for the blank, character 32; the loop adds 33 to 255, so item 33 shows character
  // 65.
  m_Symbol->addItem(QStringLiteral(" "));
  for (int c = FirstSymbolChar + 1; c <= LastSymbolChar; c++)
    m_Symbol->addItem(QString(QChar(char16_t(c))));
}

// Rebuilds the colour from its three components, which leaves out any transparency. A colour not
// yet set has components of 0 and gives a black swatch.
void TRepresWidget::ShowSwatch(QPushButton* button, const QColor& colour) {
  QPixmap swatch(SwatchSize, SwatchSize);
  swatch.fill(QColor(colour.red(), colour.green(), colour.blue()));
  button->setIcon(QIcon(swatch));
}

void TRepresWidget::SetRepres(const XGeoRepres* repres) {
  if (!repres) return;
  // Setting a control emits its change signal at once; with the flag on, UpdateRepres would write
  // a mixture of new and old controls over m_Repres.
  m_bActive = false;
  m_Width->setValue(repres->size);
  m_Transparency->setValue(repres->transparency);

  m_PenColor = TDeviceContext::Opaque(repres->color);  // no pen: white
  m_bNoPen = repres->color == -1;
  ShowSwatch(m_PenButton, m_PenColor);
  m_FillColor = TDeviceContext::Opaque(repres->fill_color);
  ShowSwatch(m_FillButton, m_FillColor);

  m_strFamily = repres->font.empty() ? XAppPref::DefaultFont() : repres->font;
  m_bFontPicked = false;
  m_Font->setCurrentFont(QFont(QString::fromLatin1(m_strFamily.c_str())));

  m_FontSize->setValue(repres->font_size);
  // The symbol word packs four codes, from the high byte down: alignment, line type, fill type,
  // character. 0x08020341 loads alignment 8, line type 2, fill type 3 and character 65.
  SelectCode(m_LineType, int((repres->symbol >> 16) & 0xFF));

  const int fillType = int((repres->symbol >> 8) & 0xFF);
  // Item 0 means "no fill" to UpdateRepres, which then writes -1. A style with a fill colour but
  // type 0 is therefore shown as type 1, or its colour would be lost at the next change.
  SelectCode(m_FillType, repres->fill_color == -1 ? 0 : (fillType != 0 ? fillType : 1));

  // Bytes 1 to 31 have no item (negative index) and select nothing.
  const int cell = int(repres->symbol & 0xFF);
  // Character 65 selects item 33; 0 and 32 both select the blank item.
  SelectCode(m_Symbol, cell != 0 ? cell - FirstSymbolChar : 0);

  SelectCode(m_Alignment, int((repres->symbol >> 24) & 0xFF));
  // The limit is applied while the value is still unsigned: 4000000000 becomes 1000000, where a
  // direct conversion to int would turn negative.
  m_MinScale->setValue(int(std::min<uint32_t>(repres->min_scale, MaxScale)));
  m_MaxScale->setValue(int(std::min<uint32_t>(repres->max_scale, MaxScale)));
  // No control shows the depth; it is held here so that UpdateRepres can write it back unchanged.
  m_nDepth = int32_t(repres->zorder);
  m_bActive = true;
}

// Rebuilds the style fields from all the controls, whichever one changed. The name and the
// ownership flag of m_Repres are not set here, so a receiver that copies the whole object has to
// keep its own.
void TRepresWidget::UpdateRepres() {
  if (!m_bActive) return;
  m_Repres.size = uint8_t(m_Width->value() & 0xFF);
  m_Repres.transparency = uint8_t(std::min(m_Transparency->value(), 100));
  m_Repres.font =
      m_bFontPicked ? m_Font->currentFont().family().toLatin1().toStdString() : m_strFamily;
  m_Repres.font_size = uint8_t(m_FontSize->value() & 0xFF);

  m_Repres.color = m_bNoPen ? -1 : TDeviceContext::ColourWord(m_PenColor);
  m_Repres.fill_color =
      m_FillType->currentIndex() == 0 ? -1 : TDeviceContext::ColourWord(m_FillColor);

  const int symbolIndex = m_Symbol->currentIndex();
  // The blank item and no selection both give 0; item 33 gives 65.
  const uint32_t cell =
      symbolIndex <= 0 ? 0u : uint32_t(std::min(symbolIndex + FirstSymbolChar, 255));
  // The reverse of the unpacking in SetRepres: alignment 2, line type 12, fill type 1 and
  // character 65 give 0x020C0141.
  m_Repres.symbol = (CurrentCode(m_Alignment) << 24) | (CurrentCode(m_LineType) << 16) |
                    (CurrentCode(m_FillType) << 8) | cell;

  m_Repres.min_scale = uint32_t(m_MinScale->value());
  m_Repres.max_scale = uint32_t(m_MaxScale->value());
  m_Repres.zorder = uint32_t(m_nDepth);
  // The next change overwrites the same object, so a receiver has to copy during the call.
  emit sgUpdateRepres(&m_Repres);
}

void TRepresWidget::SetPenColor() {
  const QColor colour = QColorDialog::getColor(m_PenColor, this, tr("Couleur de stylo"));
  if (!colour.isValid()) return;
  m_PenColor = colour;
  // Cleared before UpdateRepres, which would otherwise still write -1 instead of the chosen
  // colour.
  m_bNoPen = false;
  UpdateRepres();
  ShowSwatch(m_PenButton, m_PenColor);
}

void TRepresWidget::SetFillColor() {
  const QColor colour = QColorDialog::getColor(m_FillColor, this, tr("Couleur de fond"));
  if (!colour.isValid()) return;
  // The colour is kept even while the fill type is item 0: the announced fill stays -1 until
  // another type is chosen, which then brings this colour in.
  m_FillColor = colour;
  UpdateRepres();
  ShowSwatch(m_FillButton, m_FillColor);
}
