#include "TMapMainWin.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>

#include <clocale>

#include "TAnaglyphDlg.h"
#include "TFileTool.h"
#include "TMapView.h"
#include "XError.h"
#include "XGeoPref.h"
#include "XGeoRepres.h"
#include "XGeoSchema.h"
#include "XPath.h"

namespace {

QTime Now() { return QTime::currentTime(); }

const char* const LogOption = "-xuvlog";
const char* const No3DOption = "-no3D";
const char* const InternalOption = "-xuvmode";

}  // namespace

QTime (*TMapMainWin::CurrentTime)() = Now;

TCommandLine TMapMainWin::ParseCommandLine(const QStringList& arguments) {
  TCommandLine line;
  line.log = arguments.contains(LogOption, Qt::CaseSensitive);
  line.no3D = arguments.contains(No3DOption, Qt::CaseSensitive);
  line.internal = arguments.contains(InternalOption, Qt::CaseSensitive);
  if (arguments.size() == 2 && !line.log && !line.no3D && !line.internal) {
    line.file = arguments[1];
    line.kind = line.file.right(3).compare("xap", Qt::CaseInsensitive) == 0
                    ? TCommandLine::Project
                    : TCommandLine::OtherFile;
  }
  return line;
}

QPoint TMapMainWin::StartPosition(const QPoint& stored) {
  QPoint place = stored;
  if (stored.x() < -100 || stored.x() > 1000) place = QPoint(0, 0);
  if (stored.y() < -100 || stored.y() > 1000) place = QPoint(0, 0);
  return place;
}

bool TMapMainWin::VersionCheckDue(const QTime& time) { return time.second() > 50; }

void TMapMainWin::UseCLocale() {
  QLocale::setDefault(QLocale::c());
  std::setlocale(LC_NUMERIC, "C");
}

TMapMainWin::TMapMainWin(const QStringList& arguments)
    : QMainWindow(nullptr), Arguments(arguments) {
  // The raster side-file names and every path the toolkit-free classes build rely on it.
  XPathSeparator = '/';
  const TCommandLine line = ParseCommandLine(arguments);
  if (line.log) OpenLog();
  Has3DView = !line.no3D;
  InternalMode = line.internal;
  LoadGrid();
  CreateUi();
  setCurrentFile(QString());
  CreateTempHtml();
  InitProxy();
  CreateTempFiles();
  LoadStandardRepres();
  LoadStandardSchema();
  ShowInfo(nullptr);
  if (line.kind == TCommandLine::Project) {
    loadFile(line.file);
  } else if (line.kind == TCommandLine::OtherFile) {
    OpenFile(QFile::encodeName(line.file).toStdString());
  }
  const QPoint place = StartPosition(pos());
  if (place != pos()) move(place);
  if (VersionCheckDue(CurrentTime())) TestNewVersion();
}

TMapMainWin::~TMapMainWin() {
  StopRendering();
  delete AnaglyphDlg;
  AnaglyphDlg = nullptr;
  // The view and the panels refer to Base, which goes before the toolkit frees the
  // window's children: they go first.
  for (QDockWidget* dock : Docks()) delete dock;
  delete ScrollArea;
  ScrollArea = nullptr;
  View = nullptr;
  Selection.clear();
  SelectedObject = nullptr;
  // Queries, analyses and result rows refer to the base's objects: they go before it.
  ClearResults(false);
  DeleteQueries(false);
  DeleteAnalysts(false);
  Base.Clear();
  for (XGeoRepres* repres : StandardRepres) delete repres;
  StandardRepres.clear();
  for (XGeoSchema* schema : StandardSchemas) delete schema;
  StandardSchemas.clear();
  delete Log;
  Log = nullptr;
  delete m_LogFile;
  m_LogFile = nullptr;
}

// The log lives in the user's private temporary folder, created exclusively with mode
// 0600 under the first free dated name, so that no other user can read it or plant a
// file or a link under the name. The stream is unbuffered and the sink rewrites the
// closing tag after each entry: the file is a whole document at every moment, also
// when the program is killed.
void TMapMainWin::OpenLog() {
  const QString name = TFileTool::CreateTempFile(TFileTool::PrivateTempFolder(), ".log");
  m_LogFile = new std::ofstream;
  m_LogFile->rdbuf()->pubsetbuf(nullptr, 0);
  if (!name.isEmpty()) {
    m_LogFile->open(QFile::encodeName(name).constData(),
                    std::ios::out | std::ios::binary | std::ios::trunc);
  }
  *m_LogFile << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<log> </log>";
  Log = new XErrorXml(m_LogFile, "</log>");
  LogInfo("Creation du fichier log");
}

void TMapMainWin::LogInfo(const char* text) {
  if (Log != nullptr) Log->Info(text, XErrNone);
}

void TMapMainWin::LoadGrid() {
  const QByteArray path = QFile::encodeName(TFileTool::DataFile("grid_rgf93.bin"));
  XGeoPref pref;
  if (!pref.LoadGrid(path.constData(), 6)) {
    QMessageBox::warning(this, "Velmor", tr("Impossible de charger la grille RGF93 !"));
  }
}

void TMapMainWin::StopRendering() {
  if (View != nullptr) View->StopAndWait();
}

std::array<QDockWidget*, 4> TMapMainWin::Docks() const {
  auto dock = [](QTabWidget* tabs) {
    return tabs != nullptr ? qobject_cast<QDockWidget*>(tabs->parentWidget()) : nullptr;
  };
  return {dock(InspectorTabs), dock(AnalysisTabs), dock(WorkspaceTabs), dock(MoveTabs)};
}

bool TMapMainWin::AskSaveProject() {
  if (!isWindowModified()) return true;
  QMessageBox box(QMessageBox::Warning, "Velmor",
                  tr("Le projet a été modifié.\nVoulez-vous l'enregistrer ?"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
  box.setDefaultButton(QMessageBox::Yes);
  box.button(QMessageBox::Yes)->setText(tr("Oui"));
  box.button(QMessageBox::No)->setText(tr("Non"));
  box.button(QMessageBox::Cancel)->setText(tr("Annuler"));
  const int answer = box.exec();
  if (answer == QMessageBox::Yes) return save();
  return answer == QMessageBox::No;
}

void TMapMainWin::closeEvent(QCloseEvent* event) {
  // The project question comes first, so that its Annuler leaves the annotations alone.
  if (!AskSaveProject() || !View->ClearAnnotations()) {
    event->ignore();
    return;
  }
  writeSettings();
  ClearResults(false);
  DeleteQueries(false);
  DeleteAnalysts(false);
  // The render thread reads the base: its pass ends before the sources go.
  StopRendering();
  View->SetSelection(nullptr, false, false);
  Selection.clear();
  SelectedObject = nullptr;
  Base.Clear();
  RemoveTempFiles();
  if (AnaglyphDlg != nullptr) {
    AnaglyphDlg->close();
    delete AnaglyphDlg;
    AnaglyphDlg = nullptr;
  }
  event->accept();
}

void TMapMainWin::RemoveTempFiles() {
  for (std::string* name : {&TempHtml1, &TempHtml2, &TempKml, &TempTif}) {
    if (!name->empty()) QFile::remove(QFile::decodeName(QByteArray::fromStdString(*name)));
  }
}
