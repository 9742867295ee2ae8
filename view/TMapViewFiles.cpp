// The map view's annotation files: the ".xan" file and its automatic backup, the KML
// import and the KML, MIF/MID and CSV exports, and clearing the list.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <fstream>
#include <locale>

#include "TFileTool.h"
#include "TMapView.h"
#include "XGeoBase.h"
#include "XGeoPref.h"
#include "XKmlWriter.h"
#include "XMifMidWriter.h"
#include "XParserXML.h"

namespace {

// The macro only marks the string for translation; tr(kAnnotationFilter) looks it up at run time,
// so the context named here has to stay that of the class whose tr() is called.
const char* const kAnnotationFilter =
    QT_TRANSLATE_NOOP("TMapView", "Annotations Velmor (*.xan);;Tous les fichiers (*.*)");

// The file name as the C library takes it.
std::string Local8(const QString& name) { return QFile::encodeName(name).toStdString(); }

// Numbers of the text files: fixed, in the C locale, whatever the user's locale.
void SetNumbers(std::ostream& out, int decimals) {
  out.imbue(std::locale::classic());
  // With fixed set, the precision counts digits after the point: 1234.5 at 2 decimals is written
  // 1234.50. Without it, it would count significant digits and large coordinates would lose their
  // last ones.
  out.setf(std::ios::fixed, std::ios::floatfield);
  out.precision(decimals);
}

// An exact test, with no tolerance: UpdateFrameAnnotations starts from a frame of four zeros and
// asks whether it is still that one.
bool IsAllZero(const XFrame& f) {
  return f.Xmin == 0. && f.Ymin == 0. && f.Xmax == 0. && f.Ymax == 0.;
}

}  // namespace

// Shared by the save and the backup. It changes neither the current file name nor the modified
// mark, so a backup leaves the annotations marked unsaved; onSaveAnnotations updates both itself,
// after a success.
bool TMapView::WriteAnnotationFile(const QString& name) const {
  std::ofstream out(Local8(name), std::ios::out | std::ios::trunc | std::ios::binary);
  if (!out.is_open()) return false;
  SetNumbers(out, 6);
  // OpenAnnotations searches under this root element, so the name has to change in both places
  // together.
  out << "<annotations>\n";
  for (const XAnnotation* a : m_Annotations) a->XmlWrite(out);
  out << "</annotations>\n";
  // A full disk shows at the flush of the last bytes, so only a good close counts.
  if (!out.good()) return false;
  out.close();
  return !out.fail();
}

// Reads each element into a new annotation through the given member function, which lets the XML
// and KML readers share this loop. Accepted annotations go to the end of m_Annotations; refused
// ones are deleted at once. The frame, the signal and the repaint come once after the loop, even
// when nothing was added.
void TMapView::AppendAnnotations(std::vector<XParserXML> elements,
                                 bool (XAnnotation::*read)(XParserXML&, uint32_t, XError*)) {
  for (XParserXML& element : elements) {
    auto* a = new XAnnotation;
    if ((a->*read)(element, 0, nullptr))
      m_Annotations.push_back(a);
    else
      delete a;
  }
  UpdateFrameAnnotations();
  emit sgUpdateAnnotation();
  update();
}

// Adds the file's annotations to those already present; the list is not cleared first.
bool TMapView::OpenAnnotations(QString name) {
  XParserXML parser;
  if (!parser.Parse(Local8(name))) return false;
  m_AnnotationFile = name;
  // Set before the new ones are appended: a file opened into an empty list counts as unmodified,
  // while one added to existing annotations makes a mix that has not been saved together.
  m_bAnnotationsModified = !m_Annotations.empty();
  std::vector<XParserXML> elements;
  if (parser.FindAllSubParser("/annotations/xannotation", elements) == 0) return false;
  AppendAnnotations(elements, &XAnnotation::XmlRead);
  return true;
}

void TMapView::onOpenAnnotations() {
  const QStringList names =
      QFileDialog::getOpenFileNames(this, tr("Ouverture d'un fichier d'annotations Velmor"),
                                    m_AnnotationFile, tr(kAnnotationFilter));
  // With several files, the last one parsed gives the current name. Into an empty list, the first
  // file leaves the mark clear and the second, finding the first one's annotations there, sets it.
  for (const QString& name : names) OpenAnnotations(name);
}

// Returns true only once the file is written. ClearAnnotations relies on false, for a cancelled
// dialog as for a failed write, to keep the annotations.
bool TMapView::onSaveAnnotations() {
  const QString name = QFileDialog::getSaveFileName(this, tr("Enregistrer sous"), m_AnnotationFile,
                                                    tr(kAnnotationFilter));
  if (name.isEmpty()) return false;
  if (!WriteAnnotationFile(name)) {
    // Nothing changes: the annotations stay marked unsaved under their old name.
    QMessageBox::warning(this, tr("Annotations"),
                         tr("Le fichier %1 n'a pas pu être écrit.\n"
                            "Les annotations ne sont pas sauvegardées.")
                             .arg(QDir::toNativeSeparators(name)));
    return false;
  }
  m_AnnotationFile = name;
  m_bAnnotationsModified = false;
  return true;
}

void TMapView::SaveBackupAnnotation() {
  if (!m_AnnotationFile.isEmpty()) {
    // Worked out again at each backup, so it follows a change of file: plan.xan gives plan.xan.bak
    // beside it.
    m_AnnotationBackup = m_AnnotationFile + QStringLiteral(".bak");
  } else if (m_AnnotationBackup.isEmpty()) {
    // Made at once (mode 0600) in the private folder, so no other user can take or read
    // the name; kept for every later backup of the run.
    m_AnnotationBackup =
        TFileTool::CreateTempFile(TFileTool::PrivateTempFolder(), QStringLiteral(".xan"));
    if (m_AnnotationBackup.isEmpty()) return;
  }
  WriteAnnotationFile(m_AnnotationBackup);
}

bool TMapView::ImportAnnotations(QString name) {
  m_bAnnotationsModified = true;
  // The case is ignored, so zone.KML is read as KML too.
  if (QFileInfo(name).suffix().compare(QStringLiteral("kml"), Qt::CaseInsensitive) == 0) {
    XParserXML parser;
    if (!parser.Parse(Local8(name))) return false;
    std::vector<XParserXML> placemarks, folders;
    // When there is a Document, it becomes the root of the search, hence the paths that start at
    // /Document; otherwise placemarks and folders are sought directly under kml.
    XParserXML document = parser.FindSubParser("/kml/Document", 0);
    if (!document.IsEmpty()) {
      document.FindAllSubParser("/Document/Placemark", placemarks);
      document.FindAllSubParser("/Document/Folder", folders);
    } else {
      parser.FindAllSubParser("/kml/Placemark", placemarks);
      parser.FindAllSubParser("/kml/Folder", folders);
    }
    // The folders' placemarks join those already found in the same vector, so a single append
    // handles them all and the view is refreshed once.
    for (XParserXML& folder : folders) folder.FindAllSubParser("/Folder/Placemark", placemarks);
    AppendAnnotations(placemarks, &XAnnotation::KmlRead);
  } else {
    AppendAnnotations({}, &XAnnotation::KmlRead);
  }
  return true;
}

void TMapView::onImportAnnotations() {
  // Static, so the last name is shared by all map views and kept until the program ends.
  static QString lastImport;
  const QString name =
      QFileDialog::getOpenFileName(this, tr("Import d'un fichier"), lastImport,
                                   tr("Fichier KML (*.kml);;Fichier MIF/MID (*.mif)"));
  if (name.isEmpty()) return;
  lastImport = name;
  ImportAnnotations(name);
}

void TMapView::onExportAnnotations() {
  static QString lastExport;
  const QString name = QFileDialog::getSaveFileName(
      this, tr("Exporter"), lastExport,
      tr("Fichier KML (*.kml);;Fichier MIF/MID (*.mif);;Fichier CSV (*.csv)"));
  if (name.isEmpty()) return;
  lastExport = name;
  ExportAnnotations(name);
}

// Only visible annotations are written. The extension of the name picks the format, not the filter
// chosen in the dialog, and an extension other than the three below returns false before a file is
// opened.
bool TMapView::ExportAnnotations(const QString& name) {
  std::vector<XAnnotation*> visible;
  for (XAnnotation* a : m_Annotations)
    if (a->IsVisible()) visible.push_back(a);
  const QString suffix = QFileInfo(name).suffix().toLower();
  if (suffix == QLatin1String("kml")) {
    XKmlWriter writer(false);
    writer.Objects.assign(visible.begin(), visible.end());
    return writer.Write(Local8(name).c_str());
  }
  if (suffix == QLatin1String("mif")) {
    std::ofstream mif, mid;
    if (!XMifMidWriter::Open(Local8(name).c_str(), mif, mid)) return false;
    // The header declares a single attribute, so each row of the MID file has to carry exactly one
    // field.
    mif << "COLUMNS 1\n"
        << "NOM char (80)\n"
        << "DATA\n";
    for (XAnnotation* a : visible) a->WriteMif(mif, mid);
    mif.close();
    mid.close();
    return !mif.fail() && !mid.fail();
  }
  if (suffix == QLatin1String("csv")) {
    std::ofstream out(Local8(name), std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out.is_open()) return false;
    // Degrees need 6 decimals: 2 would round to about a kilometre.
    SetNumbers(out, XGeoPref::ProjDefault == ProjRGF93 ? 6 : 2);
    for (XAnnotation* a : visible) a->WriteCsv(out);
    out.close();
    return !out.fail();
  }
  return false;
}

// Returns false with the list and the selection untouched when the user backs out, so a caller
// about to drop the annotations has to stop there.
bool TMapView::ClearAnnotations() {
  if (m_bAnnotationsModified) {
    // An empty list leaves nothing to save, so the mark is dropped without a question.
    if (m_Annotations.empty()) {
      m_bAnnotationsModified = false;
      return true;
    }
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, tr("Annotations"),
        tr("Les annotations n'ont pas été sauvegardées.\nVoulez-vous les sauvegarder ?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Cancel) return false;
    // A save that did not happen (cancelled, or the file could not be written) keeps
    // everything, as Cancel does.
    if (answer == QMessageBox::Yes && !onSaveAnnotations()) return false;
  }
  // The selection may be one of them: it must not outlive them.
  for (XAnnotation* a : m_Annotations)
    if (m_Selected == a) SetSelection(nullptr, false, true);
  DeleteAnnotations();
  m_bAnnotationsModified = false;
  return true;
}

void TMapView::onClearAnnotations() {
  const QMessageBox::StandardButton answer =
      QMessageBox::question(this, tr("Annotations"),
                            tr("Toutes les annotations vont être effacées.\nÊtes-vous certains ?"),
                            QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
  if (answer != QMessageBox::Yes) return;
  // The user has just agreed to lose them: clearing the mark first keeps ClearAnnotations from
  // asking a second question, about saving.
  m_bAnnotationsModified = false;
  ClearAnnotations();
  emit sgUpdateAnnotation();
  update();
}

void TMapView::UpdateFrameAnnotations() {
  XFrame f(0., 0., 0., 0.);
  for (XAnnotation* a : m_Annotations) f.Union(a->Frame());
  if (m_Base) m_Base->UpdateFrame(&f);
  FitViewport();
  // The middle of the joined frame: X from 100 to 300 and Y from 40 to 80 centre the view on (200,
  // 60). With no annotations the frame stays at zero and the view is not recentred.
  if (!IsAllZero(f)) CenterView(XPt2D((f.Xmin + f.Xmax) * 0.5, (f.Ymin + f.Ymax) * 0.5));
}
