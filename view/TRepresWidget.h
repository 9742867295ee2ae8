// The style editor embedded wherever a representation is edited (the quick style
// dialog, the annotation panel, the representation panel). It shows the colours, line
// and fill types, transparency, symbol, label alignment, width, font, font size and
// scale range of one representation and, after every change the user makes, writes
// the controls into a representation of its own and announces it. It never writes
// into the representation it was loaded from: receivers copy what they keep.
#pragma once

#include <QColor>
#include <QWidget>

#include <string>

#include "TViewMetaTypes.h"

class QComboBox;
class QFontComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

class TRepresWidget : public QWidget {
  Q_OBJECT

 public:
  // Starts from a copy of the program-wide default representation; no parent (the
  // embedder's layout adopts the widget). Nothing is announced while it is built.
  TRepresWidget();

  // Loads the controls from the representation; null does nothing. Announces nothing.
  void SetRepres(const XGeoRepres* repres);

 public slots:
  // Writes the controls into the working representation and announces it (not while
  // SetRepres loads the controls).
  void UpdateRepres();
  // Choose the pen or the fill colour in the colour dialog; an accepted colour is
  // announced, a cancelled dialog changes nothing.
  void SetPenColor();
  void SetFillColor();

 signals:
  // The widget's own representation, valid while the widget lives.
  void sgUpdateRepres(XGeoRepres* repres);

 private:
  void BuildIcons();
  void ShowSwatch(QPushButton* button, const QColor& colour);

  XGeoRepres m_Repres;
  bool m_bActive = true;
  QLabel* m_Labels[12] = {};
  QPushButton* m_PenButton = nullptr;
  QPushButton* m_FillButton = nullptr;
  QSlider* m_Transparency = nullptr;
  QSlider* m_Width = nullptr;
  QFontComboBox* m_Font = nullptr;
  QSpinBox* m_FontSize = nullptr;
  QComboBox* m_LineType = nullptr;
  QComboBox* m_FillType = nullptr;
  QComboBox* m_Symbol = nullptr;
  QComboBox* m_Alignment = nullptr;
  QSpinBox* m_MinScale = nullptr;
  QSpinBox* m_MaxScale = nullptr;
  QColor m_PenColor;
  QColor m_FillColor;
  int32_t m_nDepth = 0;
  // A representation loaded without a pen colour keeps none until the user accepts a
  // colour in the pen dialog: the editor has no control that removes the pen, so
  // writing the white of the swatch would give the style an outline it never had.
  bool m_bNoPen = false;
  // The family written back into the font field: the one the loaded representation
  // held (the default family for an empty field), until the user picks a font in the
  // box. The box may show a local substitute of that family, which style and project
  // files must not receive.
  std::string m_strFamily;
  bool m_bFontPicked = false;
};
