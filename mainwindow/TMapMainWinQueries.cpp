// The standard styles and schemas, the object style commands, the query and analysis
// runners and the results list.
#include <QDockWidget>
#include <QFile>
#include <QMessageBox>
#include <QTabWidget>

#include <algorithm>
#include <memory>

#include "TAnalystDlg.h"
#include "TFileTool.h"
#include "TInfoDlg.h"
#include "TMapMainWin.h"
#include "TQueryDlg.h"
#include "TRepresQuickDlg.h"
#include "TWaitCursor.h"
#include "TWinWait.h"
#include "XGeoAnalyst.h"
#include "XGeoInfo.h"
#include "XGeoQuery.h"
#include "XGeoRepres.h"
#include "XGeoSchema.h"
#include "XParserXML.h"

namespace {

// Holds queries, analyses and styles as heap objects in the window's pointer vectors, filled from
// XML files or from panels. A query or analysis is run against Base, kept if it yields more than
// zero and deleted otherwise, whether it comes alone or from a list file. The panels are given the
// addresses of these vectors, so after a run they are told to refresh if they exist. Changes to an
// object's style go between StopRendering and UpdateBase.
std::string DataPath(const char* name) {
  return QFile::encodeName(TFileTool::DataFile(QString::fromLatin1(name))).toStdString();
}

// Reads the entries of a list file in order: each element of the path is handed to read,
// which answers false to stop. False when the file does not parse.
template <class Read>
bool ReadEntries(const std::string& file, const std::string& path, Read read) {
  XParserXML parser;
  if (!parser.Parse(file)) return false;
  // The entry count is not asked for: an empty sub-parser marks the end. With three entries,
  // indexes 0 to 2 are read and index 3 stops the loop. A file without entries, or one where read
  // stops early, still gives true.
  for (int i = 0;; ++i) {
    XParserXML sub = parser.FindSubParser(path, i);
    if (sub.IsEmpty() || !read(sub)) break;
  }
  return true;
}

// Takes the pointer out of the list without freeing it; an item that is not listed changes
// nothing.
template <class T>
void EraseOne(std::vector<T*>& list, T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

}  // namespace

bool TMapMainWin::LoadStandardRepres() {
  XGeoRepres working;
  return ReadEntries(DataPath("repres_standard.xml"), "/style/xgeorepres", [&](XParserXML& sub) {
    if (!working.XmlRead(sub, 0, nullptr)) return false;
    // Each entry is stored as a separate copy, since the working style is read over again. An
    // unreadable entry ends the reading, and the styles before it stay.
    StandardRepres.push_back(new XGeoRepres(working));
    return true;
  });
}

bool TMapMainWin::LoadStandardSchema() {
  return ReadEntries(DataPath("schema_standard.xml"), "/schema/xgeoschema", [&](XParserXML& sub) {
    // The smart pointer frees the schema if XmlRead fails; release then hands it to the list.
    auto schema = std::make_unique<XGeoSchema>();
    if (!schema->XmlRead(sub, 0, nullptr)) return false;
    StandardSchemas.push_back(schema.release());
    return true;
  });
}

void TMapMainWin::UpdateRepres() {
  if (SelectedObject == nullptr) return;
  XGeoRepres working;
  // The dialog edits a copy, so cancelling leaves the object's style as it was. An object without
  // a style starts from a default one.
  if (XGeoRepres* current = SelectedObject->Repres()) working = *current;
  TRepresQuickDlg dlg(this);
  dlg.SetRepres(&working);
  if (dlg.exec() != QDialog::Accepted) return;
  // The object owns its copy and frees it when it gets another or goes.
  auto* own = new XGeoRepres(working);
  own->owned = true;
  // Drawing has to stop first, because SetRepres frees the style that the object owned.
  StopRendering();
  SelectedObject->SetRepres(own);
  UpdateBase(true);
}

void TMapMainWin::DeleteRepres() {
  if (SelectedObject == nullptr) return;
  StopRendering();
  SelectedObject->SetRepres(nullptr);
  UpdateBase(true);
}

XGeoQuery* TMapMainWin::NewQuery() { return new XGeoQuery; }

XGeoAnalyst* TMapMainWin::NewAnalyst() { return new XGeoAnalyst; }

// Takes over the query: on return it is either in Queries or deleted, and true does not tell
// which. False means only a null pointer. Running a listed query again does not list it twice.
bool TMapMainWin::RunQuery(XGeoQuery* query) {
  if (query == nullptr) return false;
  TWaitCursor wait;
  const bool kept = query->Run(&Base, true) > 0;
  if (kept) {
    if (std::find(Queries.begin(), Queries.end(), query) == Queries.end()) Queries.push_back(query);
    Selection = query->results;
  } else {
    // The pointer leaves the list before it is freed, so the panel is never handed a dead entry.
    EraseOne(Queries, query);
    delete query;
    Selection.clear();
  }
  if (QueryDlg != nullptr) QueryDlg->SetQueryList(&Queries);
  return true;
}

// Follows the ownership rule of RunQuery, but leaves Selection alone.
bool TMapMainWin::RunAnalyst(XGeoAnalyst* analyst) {
  if (analyst == nullptr) return false;
  TWaitCursor wait;
  if (analyst->Compute(&Base) > 0) {
    if (std::find(Analysts.begin(), Analysts.end(), analyst) == Analysts.end())
      Analysts.push_back(analyst);
  } else {
    EraseOne(Analysts, analyst);
    delete analyst;
  }
  if (AnalystDlg != nullptr) AnalystDlg->UpdateBase();
  return true;
}

// Only a file that does not parse gives false; one without the root node adds nothing and gives
// true. The make callback creates an item and keep decides, by running it, whether it joins the
// list.
template <class Item, class Make, class Keep>
bool TMapMainWin::RunListFile(const QString& fileName, const char* root, const char* path,
                              Make make, Keep keep, std::vector<Item*>& list) {
  XParserXML parser;
  if (!parser.Parse(QFile::encodeName(fileName).toStdString())) {
    QMessageBox::critical(this, "Velmor", tr("Le fichier XML est incorrect"), QMessageBox::Ok);
    return false;
  }
  if (!parser.FindNode(root)) return true;
  std::vector<XParserXML> elements;
  parser.FindAllSubParser(path, elements);
  TWinWait wait(this);
  wait.SetRange(0, static_cast<int>(elements.size()));
  // A list read while a project is read belongs to that read: the flag goes back to what
  // it was, so that the project's later entries still know they are being loaded.
  const bool wasLoading = Loading;
  Loading = true;
  for (XParserXML& element : elements) {
    if (element.IsEmpty()) continue;
    Item* item = make();
    if (!item->XmlRead(element, 0, nullptr)) {
      delete item;
      continue;
    }
    if (keep(item)) {
      list.push_back(item);
    } else {
      delete item;
    }
    wait.StepIt();
    // Cancelling is not a failure: items kept so far stay listed. Cancelled after the second of
    // five, the last three are not read.
    if (wait.CheckCancel()) break;
  }
  Loading = wasLoading;
  return true;
}

bool TMapMainWin::RunQuery(QString fileName) {
  const bool ok = RunListFile<XGeoQuery>(
      fileName, "/xgeoquery_list", "/xgeoquery_list/xgeoquery", [this] { return NewQuery(); },
      [this](XGeoQuery* q) { return q->Run(&Base, true) > 0; }, Queries);
  if (ok && QueryDlg != nullptr) QueryDlg->UpdateBase();
  return ok;
}

bool TMapMainWin::RunAnalyst(QString fileName) {
  const bool ok = RunListFile<XGeoAnalyst>(
      fileName, "/xgeoanalyst_list", "/xgeoanalyst_list/xgeoanalyst",
      [this] { return NewAnalyst(); }, [this](XGeoAnalyst* a) { return a->Compute(&Base) > 0; },
      Analysts);
  if (ok && AnalystDlg != nullptr) AnalystDlg->UpdateBase();
  return ok;
}

void TMapMainWin::DeleteQueries(bool refresh) {
  for (XGeoQuery* query : Queries) delete query;
  Queries.clear();
  if (refresh) UpdateBase(false);
}

void TMapMainWin::DeleteAnalysts(bool refresh) {
  for (XGeoAnalyst* analyst : Analysts) delete analyst;
  Analysts.clear();
  if (refresh) UpdateBase(false);
}

void TMapMainWin::ShowResults(const char* title) {
  const QString text = QString::fromLatin1(title != nullptr ? title : "");
  if (InfoDlg != nullptr) {
    InfoDlg->SetInfo(&Results);
    InfoDlg->Title = text;
  }
  if (AnalysisTabs == nullptr) return;
  if (auto* dock = qobject_cast<QDockWidget*>(AnalysisTabs->parentWidget())) {
    dock->show();
    dock->raise();
  }
  if (AnalysisTabs->count() > 1) {
    AnalysisTabs->setCurrentIndex(1);
    AnalysisTabs->setTabText(1, text);
  }
}

// The list owns its entries. With show set, the panel is then given the emptied list and a blank
// title.
void TMapMainWin::ClearResults(bool show) {
  for (XGeoInfo* info : Results) delete info;
  Results.clear();
  if (show) ShowResults("");
}
