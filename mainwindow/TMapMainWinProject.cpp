// Current project, recent files, opening, saving, new project, and the files named on
// the command line or dropped on the window.
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QUrl>

#include <algorithm>

#include "TFilePrompter.h"
#include "TGammaDlg.h"
#include "TMapMainWin.h"
#include "TMapView.h"
#include "XDxf.h"
#include "XMifMid.h"
#include "XParserXML.h"
#include "XPath.h"
#include "XShapefile.h"
#include "XStringTool.h"

namespace {

const char* const kRecentKey = "recentFileList";
const int kMaxRecent = 5;
const char* const kProjectFilter = "Projet Velmor (*.xap);;Tous les fichiers (*.*)";

int g_UntitledCounter = 1;  // the number of the next untitled project
QString g_OpenFolder;       // the folder of the last project opened

// Whether the file is a project: its root element is <map_project>.
bool IsProjectFile(const std::string& path) {
  XParserXML parser;
  return parser.Parse(path) && parser.FindNode("/map_project");
}

}  // namespace

void TMapMainWin::setCurrentFile(const QString& fileName) {
  QString current;
  if (!fileName.isEmpty()) {
    // The canonical path, so that the recent list names a file once, from any folder.
    current = QFileInfo(fileName).canonicalFilePath();
    if (current.isEmpty()) current = QFileInfo(fileName).absoluteFilePath();
    Untitled = false;
  } else {
    current = QString("document%1.xap").arg(g_UntitledCounter++);
    Untitled = true;
  }
  setWindowModified(false);
  setWindowTitle(QString("%1[*] - %2").arg(strippedName(current), QString("Velmor")));
  CurFile = current;
  if (Untitled) return;

  QSettings settings;
  QStringList files = settings.value(kRecentKey).toStringList();
  files.removeAll(current);
  files.prepend(current);
  while (files.size() > kMaxRecent) files.removeLast();
  settings.setValue(kRecentKey, files);
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (TMapMainWin* win = qobject_cast<TMapMainWin*>(widget)) win->updateRecentFileActions();
  }
}

void TMapMainWin::updateRecentFileActions() {
  const QStringList files = QSettings().value(kRecentKey).toStringList();
  const int shown = std::min<int>(files.size(), kMaxRecent);
  for (int i = 0; i < kMaxRecent; i++) {
    QAction* action = RecentFileActs[size_t(i)];
    if (action == nullptr) continue;
    if (i < shown) {
      action->setText(tr("&%1 %2").arg(i + 1).arg(strippedName(files[i])));
      action->setData(files[i]);
    }
    action->setVisible(i < shown);
  }
  if (RecentFilesSeparator != nullptr) RecentFilesSeparator->setVisible(shown > 0);
}

QString TMapMainWin::strippedName(const QString& fullFileName) const {
  return QFileInfo(fullFileName).fileName();
}

bool TMapMainWin::loadFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QFile::ReadOnly | QFile::Text)) {
    QMessageBox::warning(
        this, "Velmor",
        tr("Impossible de lire le fichier %1:\n%2.").arg(fileName, file.errorString()));
    return false;
  }
  file.close();
  const std::string path = QFile::encodeName(fileName).toStdString();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Only a project becomes the current one: another file made current would be
  // overwritten by the next save.
  const bool project = IsProjectFile(path);
  if (project) ReadProjectData(path);
  QApplication::restoreOverrideCursor();
  if (!project) {
    QMessageBox::warning(this, "Velmor",
                         tr("Impossible de lire le fichier %1:\n%2.")
                             .arg(fileName, tr("format de projet non reconnu")));
    return false;
  }
  setCurrentFile(fileName);
  statusBar()->showMessage(tr("Projet chargé"), 2000);
  return true;
}

bool TMapMainWin::saveFile(const QString& fileName) {
  if (!WriteProject(QFile::encodeName(fileName).toStdString())) {
    QMessageBox::warning(this, "Velmor", tr("Impossible d'écrire le fichier %1.").arg(fileName));
    return false;
  }
  setCurrentFile(fileName);
  statusBar()->showMessage(tr("Fichier sauvegardé"), 2000);
  return true;
}

bool TMapMainWin::OpenFile(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = XStringTool::AsciiLower(path.substr(dot));
  auto record = [this, &path](const char* type) {
    InputData.insert(InputData.end(), {type, path, ""});
  };
  bool done = false;
  if (ext == ".xap") {
    done = ReadProjectData(path);
  } else if (ext == ".xml") {
    done = ReadProjectData(path) || ImportTa(path, "");
  } else if (ext == ".tif" || ext == ".jpg" || ext == ".ecw" || ext == ".jp2" || ext == ".png") {
    done = ImportImage(path, nullptr, nullptr, 0, 0, -1, 0);
    record("image");
  } else if (ext == ".shp") {
    done = ImportShapefile(&Base, path) != nullptr;
    record("shapefile");
  } else if (ext == ".mif") {
    done = ImportMifMid(&Base, path) != nullptr;
    record("mifmid");
  } else if (ext == ".asc") {
    done = ImportDtm(path, nullptr, nullptr);
    record("dtm");
  } else if (ext == ".dxf") {
    done = ImportDxf(&Base, path);
    record("dxf");
  } else if (ext == ".kml") {
    done = View->ImportAnnotations(QFile::decodeName(QByteArray::fromStdString(path)));
  } else if (ext == ".xan") {
    done = View->OpenAnnotations(QFile::decodeName(QByteArray::fromStdString(path)));
  }
  if (!done) return false;
  UpdateBase(false);
  return true;
}

void TMapMainWin::newFile() {
  // The render pass reads the base that a new project empties.
  StopRendering();
  setCurrentFile(QString());
  Loading = false;
  InputData.clear();
  Selection.clear();
  SelectedObject = nullptr;
  // The radiometry panel lets go of its raster before the base is emptied.
  if (GammaDlg != nullptr) GammaDlg->Update(nullptr);
  ClearResults(true);
  DeleteQueries(false);
  DeleteAnalysts(false);
  if (!Base.Maps.empty()) {
    Base.Clear();
    UpdateBase(false);
  }
  View->Reset();
  View->SetSelection(nullptr, true, true);
  ShowInfo(nullptr);
  if (ToolWindow != nullptr) {
    ToolWindow->close();
    delete ToolWindow;
    ToolWindow = nullptr;
  }
  for (std::vector<std::string>& hidden : HiddenClasses) hidden.clear();
}

void TMapMainWin::open() {
  const QString name = AppFilePrompter().OpenFile(this, tr("Ouverture d'un projet Velmor"),
                                                  g_OpenFolder, tr(kProjectFilter));
  if (name.isEmpty()) return;
  XPath tool;
  g_OpenFolder =
      QFile::decodeName(QByteArray::fromStdString(tool.Path(QFile::encodeName(name).constData())));
  loadFile(name);
}

void TMapMainWin::openRecentFile() {
  QAction* action = qobject_cast<QAction*>(sender());
  if (action != nullptr) loadFile(action->data().toString());
}

bool TMapMainWin::save() {
  if (Untitled) return saveAs();
  return saveFile(CurFile);
}

bool TMapMainWin::saveAs() {
  const QString name =
      AppFilePrompter().SaveFile(this, tr("Enregistrer sous"), CurFile, tr(kProjectFilter));
  if (name.isEmpty()) return false;
  return saveFile(name);
}

void TMapMainWin::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat("text/uri-list")) event->acceptProposedAction();
}

void TMapMainWin::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  for (const QUrl& url : urls) {
    const QString local = url.toLocalFile();
    if (!local.isEmpty()) OpenFile(QFile::encodeName(local).toStdString());
  }
  if (urls.isEmpty()) return;
  InitClassRepres();
  UpdateBase(false);
}
