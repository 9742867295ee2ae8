/*
 * Builds two exclusive groups of radio buttons whose ids are the option values themselves, so
 * reading a choice needs no translation. The constructor checks the buttons that match the given
 * values, and accept() copies the checked ids into the members that the caller reads after exec().
 */
#include "TTiffOptionsDlg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "TRasterConvert.h"

// The keepSamples flag changes only the label of mode 3; its id is the same either way.
TTiffOptionsDlg::TTiffOptionsDlg(int compression, int colour, bool keepSamples, QWidget* parent,
                                 Qt::WindowFlags flags)
    : QDialog(parent, flags), m_nCompression(compression), m_nColour(colour) {
  auto* colourBox = new QGroupBox(tr("Colorimétrie"), this);
  auto* colourGrid = new QGridLayout(colourBox);
  m_ColourGroup = new QButtonGroup(this);
  m_ColourGroup->setExclusive(true);
  const struct {
    QString text;
    int id, row, column;
  } colours[] = {
      {tr("1 bit"), 0, 0, 0},
      {tr("8 bits N&&B"), 1, 0, 1},  // "&&" shows one "&"
      {tr("8 bits couleur"), 2, 1, 0},
      {keepSamples ? tr("Originale") : tr("24 bits"), 3, 1, 1},
  };
  for (const auto& c : colours) {
    auto* button = new QRadioButton(c.text, colourBox);
    m_ColourGroup->addButton(button, c.id);
    colourGrid->addWidget(button, c.row, c.column);
  }

  auto* compressionBox = new QGroupBox(tr("Compression"), this);
  auto* compressionRow = new QHBoxLayout(compressionBox);
  m_CompressionGroup = new QButtonGroup(this);
  m_CompressionGroup->setExclusive(true);
  const struct {
    QString text;
    int id;
  } compressions[] = {
      {tr("Aucune"), ExportTiffNone},
      {tr("Packbits"), ExportTiffPackBits},
      {tr("LZW"), ExportTiffLzw},
  };
  for (const auto& c : compressions) {
    auto* button = new QRadioButton(c.text, compressionBox);
    m_CompressionGroup->addButton(button, c.id);
    compressionRow->addWidget(button);
  }

  // button() returns null for an id that is not in the group, so an unknown compression must be
  // replaced before setChecked is called on the result.
  const bool knownCompression = compression == ExportTiffNone ||
                                compression == ExportTiffPackBits || compression == ExportTiffLzw;
  m_CompressionGroup->button(knownCompression ? compression : ExportTiffNone)->setChecked(true);
  // Only the button falls back, not the member: opened with colour 7, the dialog shows "1 bit",
  // cancelling still returns 7 and accepting returns 0.
  m_ColourGroup->button(colour >= 1 && colour <= 3 ? colour : 0)->setChecked(true);

  auto* cancel = new QPushButton(tr("Annuler"), this);
  auto* ok = new QPushButton(tr("OK"), this);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ok, &QPushButton::clicked, this, &TTiffOptionsDlg::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cancel, 0, Qt::AlignLeft);
  buttons->addSpacing(100);
  buttons->addWidget(ok, 0, Qt::AlignRight);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(colourBox);
  layout->addWidget(compressionBox);
  layout->addLayout(buttons);
}

// The ids are read before the base call ends the dialog, so the getters are up to date when exec()
// returns. One button per group is checked from construction, so neither id is -1.
void TTiffOptionsDlg::accept() {
  m_nCompression = m_CompressionGroup->checkedId();
  m_nColour = m_ColourGroup->checkedId();
  QDialog::accept();
}
