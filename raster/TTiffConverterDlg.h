// The batch TIFF converter ("Conversion TIFF"): every TIFF of an input folder, with its
// sub-folders when asked, becomes a TIFF with other options, an ECW, a JPEG or a JPEG
// 2000 file in the output folder, georeferenced from its world file; the other files
// are copied along when asked. A file that fails does not stop the batch: the failures
// are listed at the end. Cancelling the progress stops after the current TIFF.
//
// The output folder is compared with the input folder by their real paths, and the
// outputs are placed by their path relative to the input folder, so that no output is
// ever written over an input.
#pragma once

#include <QDialog>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QIntValidator;
class QLineEdit;

class TTiffConverterDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TTiffConverterDlg(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

  // The TIFF options of the batch (3 and 10 at construction).
  int Colour() const { return m_nColour; }
  int Compression() const { return m_nCompression; }

 public slots:
  // The TIFF options dialog, showing "Originale"; its values when it is accepted.
  void TiffOptions();
  void BrowseFolderIn();
  void BrowseFolderOut();
  // Runs the batch; the dialog closes at its end.
  void ConvertTiff();

 private:
  // One file: the conversion by the format code, or a copy for a file that is not a
  // TIFF. False when its output could not be written.
  bool ConvertFile(const QString& input, QString& output, int code, int factor);
  // The input and output paths of the batch, in listing order.
  void ListFiles(const QString& input, const QString& output, QStringList& inputs,
                 QStringList& outputs) const;

  int m_nColour = 3;
  int m_nCompression = 10;
  QButtonGroup* m_FormatGroup;
  QLineEdit* m_EcwFactor;
  QLineEdit* m_JpegQuality;
  QLineEdit* m_Jp2Factor;
  QCheckBox* m_CopyAll;
  QCheckBox* m_SubFolders;
  QLineEdit* m_InputFolder;
  QLineEdit* m_OutputFolder;
  QIntValidator* m_Validator;
};
