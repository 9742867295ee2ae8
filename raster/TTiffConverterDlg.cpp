/*
 * Builds the batch conversion dialog and runs the batch from it. The browse slots fill the two
 * folder fields, and the values picked in TiffOptions wait in members until the batch reads them.
 * ConvertTiff turns the checked format into a code and a factor, lets ListFiles pair input paths
 * with output paths, then gives each pair to ConvertFile, which converts or copies it. Targets
 * that fail are collected along the way and shown once the progress object is gone.
 */
#include "TTiffConverterDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "TFailureBox.h"
#include "TFileTool.h"
#include "TRasterConvert.h"
#include "TTiffOptionsDlg.h"
#include "TWinWait.h"
#include "XGeoref.h"

namespace {

// The values serve as button ids in m_FormatGroup and as row numbers of the format grid, so they
// must stay distinct and small. The TIFF options button is placed in row 0 on the strength of
// FormatTiff being 0.
enum Format { FormatTiff = 0, FormatEcw = 1, FormatJpeg = 2, FormatJp2 = 3 };

// The file itself, else the first file of its folder whose name is the same ignoring
// case ("A.TFW" for "A.tfw"), else "".
QString FindIgnoringCase(const QString& path) {
  const QFileInfo info(path);
  // An exact match returns before the folder is listed.
  if (info.isFile()) return path;
  const QDir folder = info.dir();
  // Sorting by name makes the choice repeatable when several names differ only by case.
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name))
    if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0) return folder.filePath(name);
  return QString();
}

// The real path of a folder, or its clean absolute path when it does not exist.
QString RealFolder(const QString& folder) {
  // canonicalFilePath resolves links and ".." but returns an empty string for a path that does not
  // exist, hence the fallback for an output folder still to be created.
  const QString real = QFileInfo(folder).canonicalFilePath();
  return real.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : real;
}

// The parent owns the field. The validator is only referenced, so it must outlive the field.
QLineEdit* NumberField(const QString& text, QIntValidator* validator, QWidget* parent) {
  auto* field = new QLineEdit(text, parent);
  field->setValidator(validator);
  return field;
}

}  // namespace

TTiffConverterDlg::TTiffConverterDlg(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags) {
  setWindowTitle(tr("Conversion TIFF"));
  // One validator, owned by the dialog, limits all three number fields to 1 to 100.
  m_Validator = new QIntValidator(1, 100, this);

  auto* options = new QGroupBox(tr("Options"), this);
  auto* optionsLayout = new QVBoxLayout(options);
  m_CopyAll = new QCheckBox(tr("Copie de tous les fichiers"), options);
  m_SubFolders = new QCheckBox(tr("Traitement des sous-répertoires"), options);
  m_CopyAll->setObjectName("copyAll");
  m_SubFolders->setObjectName("subFolders");
  m_CopyAll->setChecked(true);
  m_SubFolders->setChecked(true);
  optionsLayout->addWidget(m_CopyAll);
  optionsLayout->addWidget(m_SubFolders);

  auto* format = new QGroupBox(tr("Format de sortie"), this);
  auto* formatGrid = new QGridLayout(format);
  m_FormatGroup = new QButtonGroup(this);
  m_FormatGroup->setExclusive(true);
  // The fields are made before the table below because the table stores their pointers.
  m_EcwFactor = NumberField("10", m_Validator, format);
  m_JpegQuality = NumberField("90", m_Validator, format);
  m_Jp2Factor = NumberField("10", m_Validator, format);
  m_EcwFactor->setObjectName("ecwFactor");
  m_JpegQuality->setObjectName("jpegQuality");
  m_Jp2Factor->setObjectName("jp2Factor");
  const struct {
    QString text;
    int id;
    const char* name;
    QString label;
    QLineEdit* field;
  } formats[] = {
      {tr("TIFF"), FormatTiff, "formatTiff", QString(), nullptr},
      {tr("Compression ECW"), FormatEcw, "formatEcw", tr("Facteur : "), m_EcwFactor},
      {tr("Compression JPEG"), FormatJpeg, "formatJpeg", tr("Qualité : "), m_JpegQuality},
      {tr("Compression JPEG 2000"), FormatJp2, "formatJp2", tr("Facteur : "), m_Jp2Factor},
  };
  for (const auto& f : formats) {
    auto* button = new QRadioButton(f.text, format);
    button->setObjectName(f.name);
    m_FormatGroup->addButton(button, f.id);
    formatGrid->addWidget(button, f.id, 0);
    // TIFF has no number field, which leaves column 2 of its row free for the options button.
    if (!f.field) continue;
    formatGrid->addWidget(new QLabel(f.label, format), f.id, 1, Qt::AlignRight);
    formatGrid->addWidget(f.field, f.id, 2);
  }
  // With a button checked from the start in an exclusive group, checkedId() gives ConvertTiff a
  // real format.
  m_FormatGroup->button(FormatTiff)->setChecked(true);
  auto* tiffOptions = new QPushButton(tr("Options"), format);
  formatGrid->addWidget(tiffOptions, 0, 2);
  connect(tiffOptions, &QPushButton::clicked, this, &TTiffConverterDlg::TiffOptions);

  auto* folders = new QGridLayout;
  m_InputFolder = new QLineEdit(this);
  m_OutputFolder = new QLineEdit(this);
  m_InputFolder->setObjectName("inputFolder");
  m_OutputFolder->setObjectName("outputFolder");
  // Each row pairs a field with the slot that fills it, so one loop can build both lines.
  const struct {
    QString label;
    QLineEdit* field;
    void (TTiffConverterDlg::*browse)();
  } rows[] = {
      {tr("Répertoire en entrée : "), m_InputFolder, &TTiffConverterDlg::BrowseFolderIn},
      {tr("Répertoire en sortie : "), m_OutputFolder, &TTiffConverterDlg::BrowseFolderOut},
  };
  for (int row = 0; row < 2; row++) {
    // Filled by the browse buttons only.
    rows[row].field->setEnabled(false);
    auto* browse = new QToolButton(this);
    browse->setIcon(QIcon(QStringLiteral(":/images/save.png")));
    connect(browse, &QToolButton::clicked, this, rows[row].browse);
    folders->addWidget(new QLabel(rows[row].label, this), row, 0);
    folders->addWidget(rows[row].field, row, 1);
    folders->addWidget(browse, row, 2);
  }
  folders->setColumnStretch(0, 1);
  // The stretch of 1, 100 and 1 gives nearly all spare width to the path field.
  folders->setColumnStretch(1, 100);
  folders->setColumnStretch(2, 1);

  auto* cancel = new QPushButton(tr("Annuler"), this);
  auto* convert = new QPushButton(tr("Convertir"), this);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(convert, &QPushButton::clicked, this, &TTiffConverterDlg::ConvertTiff);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cancel, 0, Qt::AlignLeft);
  buttons->addSpacing(100);
  buttons->addWidget(convert, 0, Qt::AlignRight);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(options);
  layout->addWidget(format);
  layout->addLayout(folders);
  layout->addLayout(buttons);
}

// The members change only on acceptance, so cancelling keeps the previous pair. The true argument
// selects the "Originale" label for colour mode 3.
void TTiffConverterDlg::TiffOptions() {
  TTiffOptionsDlg dialog(m_nCompression, m_nColour, true, this);
  if (dialog.exec() != QDialog::Accepted) return;
  m_nColour = dialog.Colour();
  m_nCompression = dialog.Compression();
}

void TTiffConverterDlg::BrowseFolderIn() {
  const QString folder = TFileTool::ChooseFolder(tr("Répertoire en entrée"), QString(), false);
  // An empty answer leaves the folder chosen earlier in place.
  if (!folder.isEmpty()) m_InputFolder->setText(folder);
}

void TTiffConverterDlg::BrowseFolderOut() {
  const QString folder = TFileTool::ChooseFolder(tr("Répertoire en sortie"), QString(), true);
  if (!folder.isEmpty()) m_OutputFolder->setText(folder);
}

// Appends to two parallel lists: outputs[i] is the target of inputs[i]. Paths travel through the
// file tool as encoded byte strings and are decoded again at the end.
void TTiffConverterDlg::ListFiles(const QString& input, const QString& output, QStringList& inputs,
                                  QStringList& outputs) const {
  const QString filter = m_CopyAll->isChecked() ? "*.*" : "*.tif";
  std::vector<std::string> in, out;
  if (m_SubFolders->isChecked()) {
    // The sub-folder tree is made under the output folder; an output tree inside the
    // input tree is left out of the listing.
    TFileTool::PrepareOutputTree(input, output, in, out, filter);
  } else {
    // Without sub-folders the output keeps just the file name: "in/a.tif" goes to "out/a.tif".
    TFileTool::FindFiles(input, in, filter, false);
    const QDir outDir(output);
    for (const std::string& path : in)
      out.push_back(
          QFile::encodeName(outDir.filePath(QFileInfo(QFile::decodeName(path.c_str())).fileName()))
              .toStdString());
  }
  for (size_t i = 0; i < in.size() && i < out.size(); i++) {
    // Input and output are skipped together, which keeps the two lists aligned.
    if (out[i].empty()) continue;  // outside the input folder
    inputs << QFile::decodeName(in[i].c_str());
    outputs << QFile::decodeName(out[i].c_str());
  }
}

// The output parameter is also a result: for a TIFF it comes back with the extension of the chosen
// format, and the caller reports that name on failure. The choice between copying and converting
// rests on the extension of the output path.
bool TTiffConverterDlg::ConvertFile(const QString& input, QString& output, int code, int factor) {
  if (!output.endsWith(".tif", Qt::CaseInsensitive))
    return TFileTool::CopyFile(input, output, false);
  // The georeference of the world file; without one the values stay 0 and the
  // output is not georeferenced.
  XGeorefTfw georef;
  // Dropping three characters keeps the dot, so "in/a.tif" looks for "in/a.tfw" and also accepts
  // "in/a.TFW".
  const QString world = FindIgnoringCase(input.left(input.size() - 3) + "tfw");
  if (!world.isEmpty()) georef.Read(QFile::encodeName(world).constData());
  // The name is changed before converting, so a failed conversion already carries its final name.
  output = output.left(output.size() - 3) + ImageFormatExtension(code);
  switch (code) {
    case ExportEcw:
      return ConvertToEcw(input, output, factor);
    case ExportJpeg:
      return ConvertJpeg(input, output, factor);
    case ExportJpeg2000:
      return ConvertJp2(input, output, factor, georef.XMin, georef.YMax, georef.PixelSize);
    default:
      // Codes other than the three above are TIFF compressions. The leading "::" is needed because
      // the slot of the same name hides the free function inside the class.
      return ::ConvertTiff(input, output, code, m_nColour);
  }
}

// With a folder missing, the click opens that folder's chooser and returns, so the user has to
// press the button again to start the batch.
void TTiffConverterDlg::ConvertTiff() {
  const QString input = m_InputFolder->text(), output = m_OutputFolder->text();
  if (input.isEmpty()) return BrowseFolderIn();
  if (output.isEmpty()) return BrowseFolderOut();
  // "in/", "in/../in" and a link to "in" are the input folder too.
  if (RealFolder(input) == RealFolder(output)) {
    QMessageBox::warning(this, tr("Conversion TIFF"),
                         tr("<b>Les répertoires d'entrée et de sortie sont identiques</b>"));
    return;
  }

  // For TIFF the code is the compression itself and ConvertFile does not use the factor.
  int code = m_nCompression, factor = 1;
  switch (m_FormatGroup->checkedId()) {
    case FormatEcw:
      code = ExportEcw;
      factor = m_EcwFactor->text().toInt();
      break;
    case FormatJpeg:
      code = ExportJpeg;
      factor = m_JpegQuality->text().toInt();
      break;
    case FormatJp2:
      code = ExportJpeg2000;
      factor = m_Jp2Factor->text().toInt();
      break;
    default:
      break;
  }

  QStringList inputs, outputs, failures;
  // The folder is created only after the comparison above, so a refused run creates nothing.
  QDir().mkpath(output);
  ListFiles(input, output, inputs, outputs);
  {
    // The block destroys the progress object before the failure list is shown.
    TWinWait wait(this);
    wait.SetRange(0, int(inputs.size()));
    for (int i = 0; i < inputs.size(); i++) {
      wait.SetLabel(inputs[i]);
      wait.StepIt();
      const bool tiff = outputs[i].endsWith(".tif", Qt::CaseInsensitive);
      // ConvertFile rewrites the extension, so it gets a copy and the list keeps the planned path.
      QString target = outputs[i];
      if (!ConvertFile(inputs[i], target, code, factor)) failures << target;
      // Cancellation is looked at after a TIFF only; a run of copied files continues to the next
      // TIFF.
      if (tiff && wait.CheckCancel()) break;
    }
  }
  TFailureBox::FilesNotWritten(this, tr("Conversion TIFF"), failures);
  // Zero is QDialog::Rejected, so exec() returns the same value after a batch as after "Annuler".
  done(0);
}
