// The radiometry panel's controls: building them, showing the working values in them,
// reading them back, and the curve picture.
#include "TGammaDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QDial>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Pixels 0 to 128 inclusive: one column or row for the axis and 128 for the curve.
constexpr int kCurveSize = 129;

// The display channels' tabs and their pens on the curve picture.
const char* const kChannelTabs[3] = {"Rouge", "Vert", "Bleu"};

// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3.
int RoundHalfUp(double v) { return int(std::floor(v + 0.5)); }

// The range comes before the value, because a new slider stops at 99 and would cut a start value
// of 255. Callers connect the slider afterwards, so setting the start value does not reach
// ChangeParameter while other controls are still missing.
QSlider* Slider(int min, int max, int value, const QString& name) {
  QSlider* slider = new QSlider(Qt::Horizontal);
  slider->setRange(min, max);
  slider->setSingleStep(1);
  slider->setValue(value);
  slider->setObjectName(name);
  return slider;
}

QSpinBox* Spin(int min, int max, int value, const QString& name) {
  QSpinBox* spin = new QSpinBox;
  spin->setRange(min, max);
  spin->setSingleStep(1);
  spin->setValue(value);
  spin->setObjectName(name);
  return spin;
}

QCheckBox* Check(const QString& text, const QString& name) {
  QCheckBox* box = new QCheckBox(text);
  box->setObjectName(name);
  return box;
}

}  // namespace

TGammaDlg::TGammaDlg(QWidget* parent) : QWidget(parent) {
  // Has to come before the tabs are built: the curve picture, the channel labels and the matrix
  // boxes take their first contents from these values.
  ResetValues();

  QVBoxLayout* layout = new QVBoxLayout(this);
  QHBoxLayout* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(tr("Image : ")));
  m_Name = new QLineEdit;
  m_Name->setReadOnly(true);
  m_Name->setObjectName("image_name");
  nameRow->addWidget(m_Name);
  layout->addLayout(nameRow);

  QTabWidget* tabs = new QTabWidget;
  tabs->setObjectName("main_tabs");
  layout->addWidget(tabs);
  BuildGeorefTab(tabs);
  BuildColourTab(tabs);
  BuildPixelTab(tabs);
  BuildStatTab(tabs);

  QAction* autoLevel = new QAction(tr("Niveaux automatiques"), this);
  autoLevel->setObjectName("auto_level");
  connect(autoLevel, &QAction::triggered, this, &TGammaDlg::AutoLevel);
  addAction(autoLevel);
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TGammaDlg::BuildGeorefTab(QTabWidget* tabs) {
  QWidget* page = new QWidget;
  QGridLayout* grid = new QGridLayout(page);
  // Numbers in the C locale, whatever the user's.
  QDoubleValidator* validator = new QDoubleValidator(page);
  // One validator serves the three fields and belongs to the page. Standard notation rules out
  // exponents.
  validator->setDecimals(6);
  validator->setNotation(QDoubleValidator::StandardNotation);
  validator->setLocale(QLocale::c());
  const char* const labels[3] = {"Xmin : ", "Ymax : ", "Résolution : "};
  const char* const names[3] = {"xmin", "ymax", "resolution"};
  for (int k = 0; k < 3; k++) {
    grid->addWidget(new QLabel(tr(labels[k])), k, 0);
    m_Georef[k] = new QLineEdit;
    m_Georef[k]->setValidator(validator);
    m_Georef[k]->setObjectName(names[k]);
    grid->addWidget(m_Georef[k], k, 1);
  }
  QLabel* rotation = new QLabel(tr("Rotation : "));
  rotation->setAlignment(Qt::AlignCenter);
  grid->addWidget(rotation, 0, 3);
  m_Dial = new QDial;
  // With wrapping, both ends of the range are the same point of the dial, and DialRotation gives 2
  // for 0 as well as for 4.
  m_Dial->setRange(0, 4);
  m_Dial->setWrapping(true);
  // Position 2 stands for rotation 0, see DialPosition.
  m_Dial->setValue(2);
  m_Dial->setObjectName("rotation");
  grid->addWidget(m_Dial, 1, 3);
  QPushButton* apply = new QPushButton(tr("Appliquer"));
  apply->setObjectName("apply_georef");
  grid->addWidget(apply, 2, 3);
  connect(apply, &QPushButton::pressed, this, &TGammaDlg::ApplyGeoref);
  tabs->addTab(page, tr("Géo-référencement"));
}

void TGammaDlg::BuildColourTab(QTabWidget* tabs) {
  QWidget* page = new QWidget;
  QVBoxLayout* layout = new QVBoxLayout(page);
  QHBoxLayout* top = new QHBoxLayout;
  m_CurveLabel = new QLabel;
  m_CurveLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  m_CurveLabel->setLineWidth(2);
  m_CurveLabel->setAlignment(Qt::AlignCenter);
  // The frame takes 2 pixels on each side, so 133 pixels leave exactly 129 for the picture.
  m_CurveLabel->setFixedSize(kCurveSize + 4, kCurveSize + 4);
  m_CurveLabel->setObjectName("curves");
  top->addWidget(m_CurveLabel);
  DrawCurves();

  QVBoxLayout* boxes = new QVBoxLayout;
  m_Synchro = Check(tr("Synchronisation des canaux"), "synchro");
  m_ApplyImage = Check(tr("Appliquer à l'image"), "apply_image");
  m_ApplyClass = Check(tr("Appliquer à toute la classe"), "apply_class");
  m_AdditiveBox = Check(tr("Image additive"), "additive");
  for (QCheckBox* box : {m_Synchro, m_ApplyImage, m_ApplyClass, m_AdditiveBox})
    boxes->addWidget(box);
  top->addLayout(boxes);
  layout->addLayout(top);
  connect(m_Synchro, &QCheckBox::stateChanged, this, &TGammaDlg::CheckSynchro);
  connect(m_ApplyImage, &QCheckBox::stateChanged, this, &TGammaDlg::CheckApplyImage);
  // The additive box goes straight to CheckApplyImage; ChangeParameter does not read it.
  connect(m_AdditiveBox, &QCheckBox::stateChanged, this, &TGammaDlg::CheckApplyImage);
  connect(m_ApplyClass, &QCheckBox::stateChanged, this, &TGammaDlg::CheckApplyClass);

  m_ChannelTabs = new QTabWidget;
  m_ChannelTabs->setObjectName("channel_tabs");
  BuildChannelTabs(m_ChannelTabs);
  layout->addWidget(m_ChannelTabs);
  tabs->addTab(page, tr("Colorimétrie"));
}

void TGammaDlg::BuildChannelTabs(QTabWidget* tabs) {
  for (int c = 0; c < 3; c++) {
    QWidget* page = new QWidget;
    QGridLayout* grid = new QGridLayout(page);
    const QString n = QString::number(c);
    m_GammaLabel[c] = new QLabel;
    m_MinLabel[c] = new QLabel;
    m_MaxLabel[c] = new QLabel;
    m_ChannelLabel[c] = new QLabel;
    // The gamma slider counts in tenths: 1 to 20 stand for 0.1 to 2.0, and the start value 10 for
    // 1.0.
    m_GammaSlider[c] = Slider(1, 20, 10, "gamma" + n);
    m_MinSlider[c] = Slider(0, 255, 0, "min" + n);
    m_MaxSlider[c] = Slider(0, 255, 255, "max" + n);
    m_ChannelSlider[c] = Slider(0, 255, c, "channel" + n);
    QLabel* labels[4] = {m_GammaLabel[c], m_MinLabel[c], m_MaxLabel[c], m_ChannelLabel[c]};
    QSlider* sliders[4] = {m_GammaSlider[c], m_MinSlider[c], m_MaxSlider[c], m_ChannelSlider[c]};
    for (int row = 0; row < 4; row++) {
      labels[row]->setObjectName(sliders[row]->objectName() + "_label");
      grid->addWidget(labels[row], row, 0);
      grid->addWidget(sliders[row], row, 1);
      connect(sliders[row], &QSlider::valueChanged, this, &TGammaDlg::ChangeParameter);
    }
    tabs->addTab(page, tr(kChannelTabs[c]));
  }
  // Writes the labels of all three channels at once, so it has to wait until the loop has created
  // them.
  ShowLabels();

  QWidget* median = new QWidget;
  QGridLayout* grid = new QGridLayout(median);
  m_RankBox = Check(tr("Filtre actif"), "rank_on");
  grid->addWidget(m_RankBox, 0, 0);
  grid->addWidget(new QLabel(tr("Fenêtre : ")), 1, 0);
  m_WindowSpin = Spin(1, 20, 5, "rank_window");
  grid->addWidget(m_WindowSpin, 1, 1);
  grid->addWidget(new QLabel(tr("Centile : ")), 2, 0);
  m_CentileSpin = Spin(1, 100, 50, "rank_centile");
  grid->addWidget(m_CentileSpin, 2, 1);
  tabs->addTab(median, tr("Median"));

  QWidget* matrix = new QWidget;
  grid = new QGridLayout(matrix);
  m_MatrixBox = Check(tr("Filtre actif"), "matrix_on");
  grid->addWidget(m_MatrixBox, 0, 0);
  for (int k = 0; k < 10; k++) {
    // Entry 5, for example, goes to row (5 - 1) / 3 = 1 and column 2 + 4 % 3 = 3, the middle of
    // the kernel, on the same row as the divisor.
    m_MatrixSpin[k] = Spin(-100, 100, m_Matrix[k], "matrix" + QString::number(k));
    // The divisor left of the kernel, the kernel in rows of three.
    if (k == 0)
      grid->addWidget(m_MatrixSpin[k], 1, 1);
    else
      grid->addWidget(m_MatrixSpin[k], (k - 1) / 3, 2 + (k - 1) % 3);
  }
  tabs->addTab(matrix, tr("Matrice"));

  QWidget* gradient = new QWidget;
  QVBoxLayout* column = new QVBoxLayout(gradient);
  m_MagnitudeBox = Check(tr("Norme du gradient"), "magnitude");
  m_DirectionBox = Check(tr("Direction du gradient"), "direction");
  column->addWidget(m_MagnitudeBox);
  column->addWidget(m_DirectionBox);
  tabs->addTab(gradient, tr("Gradient"));

  QWidget* palette = new QWidget;
  grid = new QGridLayout(palette);
  m_PaletteBox = Check(tr("Appliquer la palette"), "palette_on");
  grid->addWidget(m_PaletteBox, 0, 0);
  m_PaletteText = new QTextEdit;
  m_PaletteText->setAcceptRichText(false);
  m_PaletteText->setObjectName("palette");
  grid->addWidget(m_PaletteText, 1, 0, 3, 1);
  tabs->addTab(palette, tr("Palette"));

  // Connected last, since ChangeParameter reads every one of these controls whichever of them
  // changed. The palette text is not connected here, so typing in it does not run ChangeParameter.
  for (QSpinBox* spin : {m_WindowSpin, m_CentileSpin})
    connect(spin, &QSpinBox::valueChanged, this, &TGammaDlg::ChangeParameter);
  for (QSpinBox* spin : m_MatrixSpin)
    connect(spin, &QSpinBox::valueChanged, this, &TGammaDlg::ChangeParameter);
  for (QCheckBox* box : {m_RankBox, m_MatrixBox, m_MagnitudeBox, m_DirectionBox, m_PaletteBox})
    connect(box, &QCheckBox::stateChanged, this, &TGammaDlg::ChangeParameter);
}

void TGammaDlg::BuildPixelTab(QTabWidget* tabs) {
  QWidget* page = new QWidget;
  QVBoxLayout* layout = new QVBoxLayout(page);
  QHBoxLayout* row = new QHBoxLayout;
  row->addWidget(new QLabel(tr("Colonne :")));
  m_ColumnSpin = Spin(0, 1, 0, "column");
  row->addWidget(m_ColumnSpin);
  row->addWidget(new QLabel(tr("Ligne :")));
  m_RowSpin = Spin(0, 1, 0, "row");
  row->addWidget(m_RowSpin);
  layout->addLayout(row);
  connect(m_ColumnSpin, &QSpinBox::valueChanged, this, &TGammaDlg::SpinChanged);
  connect(m_RowSpin, &QSpinBox::valueChanged, this, &TGammaDlg::SpinChanged);

  m_PixelTable = new QTableWidget(5, 5);
  m_PixelTable->setObjectName("pixels");
  m_PixelTable->setAlternatingRowColors(true);
  const QStringList offsets = {"-2", "-1", "0", "+1", "+2"};
  m_PixelTable->setHorizontalHeaderLabels(offsets);
  m_PixelTable->setVerticalHeaderLabels(offsets);
  // Every cell gets an item now, because item() returns null for a cell without one, and the next
  // step already uses the middle cell.
  for (int i = 0; i < 5; i++)
    for (int j = 0; j < 5; j++) m_PixelTable->setItem(i, j, new QTableWidgetItem("#"));
  // Row 2 and column 2 carry the offset 0 in both headers, so the tinted cell is the chosen pixel
  // itself.
  m_PixelTable->item(2, 2)->setBackground(QColor(255, 255, 200));
  layout->addWidget(m_PixelTable);
  tabs->addTab(page, tr("Pixels"));
}

void TGammaDlg::BuildStatTab(QTabWidget* tabs) {
  QWidget* page = new QWidget;
  QGridLayout* grid = new QGridLayout(page);
  QPushButton* compute = new QPushButton(tr("Calculer"));
  compute->setObjectName("compute_stat");
  grid->addWidget(compute, 0, 0);
  m_StatText = new QTextEdit;
  m_StatText->setReadOnly(true);
  m_StatText->setObjectName("statistics");
  grid->addWidget(m_StatText, 1, 0, 5, 1);
  connect(compute, &QPushButton::pressed, this, &TGammaDlg::ComputeStat);
  tabs->addTab(page, tr("Statistiques"));
}

// Touches the working values only, no control, which is why the constructor can call it before any
// control exists. ShowValues is what carries values to the controls.
void TGammaDlg::ResetValues() {
  for (int c = 0; c < 3; c++) {
    m_Gamma[c] = 1.0;
    m_Min[c] = 0;
    m_Max[c] = 255;
    m_Channel[c] = uint8_t(c);
  }
  m_RankOn = false;
  m_RankWindow = 5;
  m_RankCentile = 50;
  m_MatrixOn = false;
  // Divisor 1 and a kernel with 1 in the middle (entry 5) and 0 elsewhere: each pixel keeps its
  // own value.
  const int32_t identity[10] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  for (int k = 0; k < 10; k++) m_Matrix[k] = identity[k];
  m_Additive = false;
  m_Magnitude = false;
  m_Direction = false;
  m_PaletteOn = false;
}

// Takes the text from the working values, not from the sliders, so a gamma that falls between two
// slider steps is still shown exactly.
void TGammaDlg::ShowLabels() {
  for (int c = 0; c < 3; c++) {
    m_GammaLabel[c]->setText(tr("Gamma : %1").arg(QString::number(m_Gamma[c])));
    m_MinLabel[c]->setText(tr("Min : %1").arg(m_Min[c]));
    m_MaxLabel[c]->setText(tr("Max : %1").arg(m_Max[c]));
    m_ChannelLabel[c]->setText(tr("Canal : %1").arg(m_Channel[c]));
  }
}

// Each setValue below would otherwise run ChangeParameter, which reads all the controls back:
// after the first one, the sliders not yet set would overwrite the working values with their old
// positions. m_Updating holds that off until the end.
void TGammaDlg::ShowValues() {
  m_Updating = true;
  for (int c = 0; c < 3; c++) {
    // Rounded to the nearest tenth: 1.26 gives 12.6 and so position 13. A gamma of 2.5 stops at
    // position 20, but the working value stays 2.5 until ChangeParameter next reads the slider.
    m_GammaSlider[c]->setValue(RoundHalfUp(10. * m_Gamma[c]));
    m_MinSlider[c]->setValue(m_Min[c]);
    m_MaxSlider[c]->setValue(m_Max[c]);
    m_ChannelSlider[c]->setValue(m_Channel[c]);
  }
  ShowLabels();
  m_RankBox->setChecked(m_RankOn);
  m_WindowSpin->setValue(m_RankWindow);
  m_CentileSpin->setValue(m_RankCentile);
  m_MatrixBox->setChecked(m_MatrixOn);
  // Its state change runs CheckApplyImage at once, with the values of this moment.
  m_AdditiveBox->setChecked(m_Additive);
  for (int k = 0; k < 10; k++) m_MatrixSpin[k]->setValue(m_Matrix[k]);
  m_Updating = false;
}

// m_Channel is left out on purpose of the link: gamma and bounds become common, while each display
// channel keeps its own source channel. With a first minimum of 30, all three minima are 30 and
// the sources may still be 0, 1 and 2.
void TGammaDlg::CopyFirstChannel() {
  for (int c = 1; c < 3; c++) {
    m_Gamma[c] = m_Gamma[0];
    m_Min[c] = m_Min[0];
    m_Max[c] = m_Max[0];
  }
}

void TGammaDlg::ChangeParameter(int) {
  if (m_Updating) return;
  // With linked channels only the first one's sliders are read; the other two take their gamma and
  // bounds from it.
  const int last = m_Synchro->isChecked() ? 0 : 2;
  for (int c = 0; c <= last; c++) {
    // The reverse of the scaling in ShowValues: position 13 gives 1.3.
    m_Gamma[c] = 0.1 * m_GammaSlider[c]->value();
    m_Min[c] = uint8_t(m_MinSlider[c]->value());
    m_Max[c] = uint8_t(m_MaxSlider[c]->value());
    m_Channel[c] = uint8_t(m_ChannelSlider[c]->value());
  }
  if (m_Synchro->isChecked()) {
    CopyFirstChannel();
    ShowValues();
  }
  ShowLabels();
  m_RankOn = m_RankBox->isChecked();
  m_RankWindow = uint16_t(m_WindowSpin->value());
  m_RankCentile = uint16_t(m_CentileSpin->value());
  m_MatrixOn = m_MatrixBox->isChecked();
  for (int k = 0; k < 10; k++) m_Matrix[k] = m_MatrixSpin[k]->value();
  m_Magnitude = m_MagnitudeBox->isChecked();
  m_Direction = m_DirectionBox->isChecked();
  m_PaletteOn = m_PaletteBox->isChecked();
  DrawCurves();
  // Without the image box, a change stays in the working values and the curve picture.
  if (m_ApplyImage->isChecked()) CheckApplyImage(0);
}

// Any state but 0 counts as linked. Linking overwrites the gamma and bounds of the second and
// third channels with the first one's; unlinking only enables their tabs again and brings no old
// values back.
void TGammaDlg::CheckSynchro(int state) {
  const bool linked = state != 0;
  m_ChannelTabs->setTabEnabled(1, !linked);
  m_ChannelTabs->setTabEnabled(2, !linked);
  if (!linked) return;
  CopyFirstChannel();
  ShowValues();
}

// Replaces the picture and draws each channel as a filled area, one vertical line per column from
// the base line up to the curve. Row 0 is the top, so a small y means a high output.
void TGammaDlg::PaintCurves(QImage& picture, const double* gamma, const uint8_t* min,
                            const uint8_t* max) {
  picture = QImage(kCurveSize, kCurveSize, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawLine(0, 0, 0, 128);
  painter.drawLine(0, 128, 128, 128);
  // Green and blue are partly transparent, so that the areas painted before them still show
  // through.
  const QColor pens[3] = {QColor(255, 0, 0), QColor(0, 255, 0, 150), QColor(0, 0, 255, 150)};
  for (int c = 0; c < 3; c++) {
    painter.setPen(QPen(pens[c], 1));
    // Bounds go from 0..255 to 0..128 pixels. A minimum of 51 gives 25.6, so low is 26; a maximum
    // of 204 gives 102.4, so high is 102. Columns below 26 stay on the base line, 26 to 101 follow
    // the curve, and from 102 on they are full height. If the minimum is not below the maximum,
    // the curve part vanishes and a step at low remains.
    const double lo = 128. * min[c] / 255., hi = 128. * max[c] / 255.;
    const int low = RoundHalfUp(lo);
    const int high = int(hi);
    for (int i = 0; i < 128; i++) {
      // Full height, kept by the columns from high on.
      int y = 0;
      if (i < low) {
        y = 128;
      } else if (i < high) {
        // high > low here, so hi - lo is not zero.
        y = RoundHalfUp(127. - 128. * std::pow((i - low) / (hi - lo), gamma[c]));
        // A small gamma near the top can round to -1: with bounds 0 and 255 and gamma 0.1, column
        // 127 gives about -0.9.
        if (y < 0) y = 0;
      }
      // Shifted by one column, so that the vertical axis in column 0 is not painted over.
      painter.drawLine(i + 1, 128, i + 1, y);
    }
  }
}

// Needs m_CurveLabel, so BuildColourTab calls it only once the label exists.
void TGammaDlg::DrawCurves() {
  PaintCurves(m_Curves, m_Gamma, m_Min, m_Max);
  m_CurveLabel->setPixmap(QPixmap::fromImage(m_Curves));
}

// Rotations 0, 1, 2, 3 give positions 2, 1, 0, 3. The remainder of a negative number is negative
// in C++, hence the added 4: for rotation 3, -1 becomes 3.
int TGammaDlg::DialPosition(int rotation) { return ((2 - rotation) % 4 + 4) % 4; }

// The same formula undoes itself, since 2 - (2 - r) is r. It also accepts the dial's end position
// 4, which gives -2 and so rotation 2.
int TGammaDlg::DialRotation(int position) { return ((2 - position) % 4 + 4) % 4; }

// Each line holds an index and three colour values; rgb must have room for 768 bytes, three for
// each of 256 entries. Entries that no line names stay white, and a later line for the same index
// replaces an earlier one.
void TGammaDlg::ParsePalette(const QString& text, uint8_t* rgb) {
  std::fill(rgb, rgb + 768, uint8_t(255));
  const QStringList lines = text.split('\n');
  for (const QString& line : lines) {
    QStringList parts = line.split(',');
    // Commas are tried first, then single spaces. "12, 255, 0, 0" works because the fields are
    // trimmed, but two spaces in a row between space-separated fields make an extra empty part,
    // and the line is skipped.
    if (parts.size() != 4) parts = line.split(' ');
    if (parts.size() != 4) continue;
    uint16_t v[4];
    for (int k = 0; k < 4; k++) {
      bool ok = false;
      v[k] = parts[k].trimmed().toUShort(&ok);
      // An unreadable field counts as 0: "7,x,10,20" gives entry 7 the colour 0, 10, 20.
      if (!ok) v[k] = 0;
    }
    // Drops the whole line, and keeps the index within the table: entry 255 ends at byte 3 * 255 +
    // 2 = 767.
    if (v[0] > 255 || v[1] > 255 || v[2] > 255 || v[3] > 255) continue;
    for (int k = 0; k < 3; k++) rgb[3 * v[0] + k] = uint8_t(v[k + 1]);
  }
}
