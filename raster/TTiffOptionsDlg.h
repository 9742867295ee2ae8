// The dialog that asks for the compression (10 none, 11 PackBits, 12 LZW) and the
// colour mode (0 one bit, 1 grey, 2 colour palette, 3 twenty-four bits) of a TIFF
// output. The image export, cut-out, raster reprojection and TIFF converter dialogs
// open it from their "Options" buttons; the converter's shows "Originale" for mode 3,
// since it keeps the samples of its inputs unchanged.
#pragma once

#include <QDialog>

class QButtonGroup;

class TTiffOptionsDlg : public QDialog {
  Q_OBJECT

 public:
  // Checks the buttons of the given values ("Aucune" for a compression other than 10,
  // 11 or 12, "1 bit" for a colour mode other than 1, 2 or 3) and keeps the values.
  TTiffOptionsDlg(int compression, int colour, bool keepSamples, QWidget* parent = nullptr,
                  Qt::WindowFlags flags = Qt::WindowFlags());

  // The values given, or those checked when the dialog was accepted.
  int Compression() const { return m_nCompression; }
  int Colour() const { return m_nColour; }

 public slots:
  // Takes the checked ids, then closes the dialog with a positive result.
  void accept() override;

 private:
  int m_nCompression;
  int m_nColour;
  QButtonGroup* m_CompressionGroup;
  QButtonGroup* m_ColourGroup;
};
