// The window's standard styles and schemas, object style commands, query and analysis
// runners and results list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTabWidget>

#include <fstream>
#include <functional>
#include <sstream>

#include "TMapView.h"
#include "TRepresQuickDlg.h"
#include "TestArtifacts.h"
#include "ViewFakes.h"
#include "WindowHarness.h"
#include "XGeoAnalyst.h"
#include "XGeoInfo.h"
#include "XGeoMap.h"
#include "XGeoQuery.h"
#include "XGeoRepres.h"
#include "XGeoSchema.h"

namespace {

using vtest::FakeVector;
using vtest::MainWinTest;

// Drives the main window through its query, analysis, results, standard file and object style
// commands and checks what each leaves in the window's lists. The query tests replace the window's
// factories with doubles that share one record, so a test sets what a run finds and counts runs
// and deletions. The standard file tests write XML into the program folder before the window
// starts, because the start already reads it. The style tests answer the modal dialog from a
// callback, then read a pixel of the next rendered image to see which style was drawn.
const std::string Shipped = std::string(VELMOR_TEST_DATA) + "/../../resources/";

// Binary mode keeps the bytes as given on every platform. An existing file is replaced, which lets
// one path serve several cases.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string ProgramFile(const char* name) {
  return QFile::encodeName(TFileTool::AppDir()).toStdString() + "/" + name;
}

// Queries and analyses whose runs find the test's objects, unless their name begins with
// "vide"; each run can call the test back; the test counts the deletions.
struct Doubles {
  // Either all of these or none are found by a run; QueriesTest puts three points here.
  std::vector<XGeoVector*> found;
  int runs = 0;
  int deleted = 0;
  // Called in the middle of a run with its number, counted from 1; an empty function is skipped.
  std::function<void(int)> onRun;
  // The count goes up before the callback, so the first run is announced as 1. The rfind from
  // position 0 is a prefix test: "vide1" returns 0, while "un" or an empty name returns
  // found.size(), 3 in these tests.
  uint32_t Run(const std::string& name) {
    ++runs;
    if (onRun) onRun(runs);
    return name.rfind("vide", 0) == 0 ? 0u : static_cast<uint32_t>(found.size());
  }
};

class DoubleQuery : public XGeoQuery {
 public:
  // The name is consulted when the query runs, not here, so one read from a list file after
  // construction still decides the outcome. The default empty name finds everything.
  explicit DoubleQuery(Doubles* d, const std::string& queryName = "") : m_D(d) { name = queryName; }
  // The shared record must outlive each double, since its deletion is written there.
  ~DoubleQuery() override { ++m_D->deleted; }
  uint32_t Run(XGeoBase*, bool) override {
    const uint32_t n = m_D->Run(name);
    // n is 0 or the full size, so the range stays inside found, and results is replaced rather
    // than extended on a second run.
    results.assign(m_D->found.begin(), m_D->found.begin() + n);
    return n;
  }

 private:
  Doubles* m_D;
};

class DoubleAnalyst : public XGeoAnalyst {
 public:
  explicit DoubleAnalyst(Doubles* d, const std::string& analystName = "") : m_D(d) {
    name = analystName;
  }
  ~DoubleAnalyst() override { ++m_D->deleted; }
  // Only the count is reported; unlike the query double, no result list is filled.
  int Compute(XGeoBase*) override { return static_cast<int>(m_D->Run(name)); }

 private:
  Doubles* m_D;
};

// Reading a list file makes the window create its own queries and analyses; overriding the two
// factories turns those into doubles as well.
class DoubleWin : public TMapMainWin {
 public:
  explicit DoubleWin(Doubles* d) : TMapMainWin(QStringList{"Velmor"}), m_D(d) {}
  XGeoQuery* NewQuery() override { return new DoubleQuery(m_D); }
  XGeoAnalyst* NewAnalyst() override { return new DoubleAnalyst(m_D); }

 private:
  Doubles* m_D;
};

class QueriesTest : public MainWinTest {
 protected:
  // The three points lie at (0,0), (1,1) and (2,2). The same pointers go to the map and to the
  // record, so the selection can be compared with found directly.
  void SetUp() override {
    MainWinTest::SetUp();
    m_Win = new DoubleWin(&m_D);
    for (int i = 0; i < 3; ++i) {
      auto* o = new FakeVector(XGeoVectorPoint2D, {XPt2D(i, i)});
      m_Map->AddObject(o);
      m_D.found.push_back(o);
    }
    m_Win->Base.AddMap(m_Map);
  }
  // The window goes first, while m_D is still there: doubles deleted along with it write their
  // count into that member.
  void TearDown() override {
    delete m_Win;
    MainWinTest::TearDown();
  }
  // A list file of the given root and element names, one element per name.
  std::string ListFile(const char* root, const char* element,
                       const std::vector<std::string>& names) {
    // The names go into the XML unescaped, so they must hold no markup characters. Both kinds of
    // list use the same path, each call replacing the previous file.
    std::string text = std::string("<") + root + ">\n";
    for (const std::string& n : names)
      text += std::string("<") + element + ">\n<name> " + n + " </name>\n<layer> l </layer>\n" +
              "<class> c </class>\n</" + element + ">\n";
    text += std::string("</") + root + ">\n";
    const std::string path = m_Temp.Path() + "/liste.xml";
    WriteText(path, text);
    return path;
  }

  Doubles m_D;
  DoubleWin* m_Win = nullptr;
  XGeoMap* m_Map = new XGeoMap("points");
};

TEST_F(QueriesTest, AQueryThatFindsBecomesTheSelectionOnce) {
  auto* query = new DoubleQuery(&m_D);
  ASSERT_TRUE(m_Win->RunQuery(query));
  // Running the same pointer again must not list it twice.
  ASSERT_TRUE(m_Win->RunQuery(query));
  EXPECT_EQ(m_Win->Queries, std::vector<XGeoQuery*>{query});
  EXPECT_EQ(m_Win->Selection, m_D.found);

  auto* empty = new DoubleQuery(&m_D, "vide");
  ASSERT_TRUE(m_Win->RunQuery(empty));
  // The window has deleted the query that found nothing, so the pointer "empty" must not be used
  // from here on.
  EXPECT_EQ(m_D.deleted, 1);
  EXPECT_TRUE(m_Win->Selection.empty());
  EXPECT_EQ(m_Win->Queries, std::vector<XGeoQuery*>{query});
  // The cast selects the overload taking a query, not the one taking a file name.
  EXPECT_FALSE(m_Win->RunQuery(static_cast<XGeoQuery*>(nullptr)));
}

TEST_F(QueriesTest, AnAnalysisIsKeptWhenItPlacesObjects) {
  auto* analyst = new DoubleAnalyst(&m_D);
  ASSERT_TRUE(m_Win->RunAnalyst(analyst));
  ASSERT_TRUE(m_Win->RunAnalyst(analyst));
  EXPECT_EQ(m_Win->Analysts, std::vector<XGeoAnalyst*>{analyst});
  ASSERT_TRUE(m_Win->RunAnalyst(new DoubleAnalyst(&m_D, "vide")));
  EXPECT_EQ(m_D.deleted, 1);
  EXPECT_EQ(m_Win->Analysts.size(), 1u);
  EXPECT_FALSE(m_Win->RunAnalyst(static_cast<XGeoAnalyst*>(nullptr)));
}

TEST_F(QueriesTest, ListFilesKeepWhatFindsEveryTime) {
  // Three names find objects and two begin with "vide", so a full reading makes 5 runs, deletes 2
  // and keeps 3.
  const std::vector<std::string> names = {"un", "vide1", "deux", "vide2", "trois"};
  struct Kind {
    const char* root;
    const char* element;
    std::function<bool(QString)> run;
    std::function<size_t()> count;
  } kinds[] = {
      {"xgeoquery_list", "xgeoquery", [&](QString f) { return m_Win->RunQuery(f); },
       [&] { return m_Win->Queries.size(); }},
      {"xgeoanalyst_list", "xgeoanalyst", [&](QString f) { return m_Win->RunAnalyst(f); },
       [&] { return m_Win->Analysts.size(); }},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.root);
    // The record is shared by both kinds, so the second would otherwise start from the first one's
    // counts.
    m_D.runs = m_D.deleted = 0;
    const QString file = QString::fromStdString(ListFile(k.root, k.element, names));
    // Loading is restored, not ended, by a list read during a project read.
    m_Win->Loading = true;
    ASSERT_TRUE(k.run(file));
    EXPECT_TRUE(m_Win->Loading);
    EXPECT_EQ(m_D.runs, 5);
    EXPECT_EQ(m_D.deleted, 2);
    EXPECT_EQ(k.count(), 3u);
    m_Win->Loading = false;
    ASSERT_TRUE(k.run(file));
    EXPECT_FALSE(m_Win->Loading);
    // Each reading creates new objects and appends them: 3 + 3, even though the names are the
    // same.
    EXPECT_EQ(k.count(), 6u);

    // "Annuler" during the third run: the loop stops after it.
    m_D.runs = 0;
    m_D.onRun = [](int run) {
      // Cancelling from inside run 3 means that run still finishes and its result is kept.
      if (run != 3) return;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<QProgressDialog*>(w)) progress->cancel();
    };
    ASSERT_TRUE(k.run(file));
    // Without this, the next kind's full reading would be cancelled at its third run too.
    m_D.onRun = nullptr;
    EXPECT_EQ(m_D.runs, 3);
    // The cancelled reading ran "un", "vide1" and "deux"; two of them find objects, so 6 becomes
    // 8.
    EXPECT_EQ(k.count(), 8u);
  }
  // Files do not change the selection.
  EXPECT_TRUE(m_Win->Selection.empty());
}

TEST_F(QueriesTest, ListFilesThatAreNotLists) {
  const std::string broken = m_Temp.Path() + "/casse.xml";
  WriteText(broken, "pas du XML");
  auto box = vtest::AnswerMessageBox(QMessageBox::Ok);
  EXPECT_FALSE(m_Win->RunQuery(QString::fromStdString(broken)));
  EXPECT_TRUE(box->shown);
  EXPECT_EQ(box->title, "Velmor");
  EXPECT_EQ(box->text, "Le fichier XML est incorrect");
  EXPECT_EQ(box->buttons, QStringList{"OK"});
  // A fresh answer, so that "shown" tells about the analysis call and not the query call before
  // it.
  box = vtest::AnswerMessageBox(QMessageBox::Ok);
  EXPECT_FALSE(m_Win->RunAnalyst(QString::fromStdString(broken)));
  EXPECT_TRUE(box->shown);

  const std::string other = m_Temp.Path() + "/autre.xml";
  // Well-formed XML under another root is accepted as a list with nothing to run, even with a
  // query element inside; only unreadable XML fails and shows the box.
  WriteText(other, "<autre>\n<xgeoquery>\n<name> a </name>\n</xgeoquery>\n</autre>\n");
  EXPECT_TRUE(m_Win->RunQuery(QString::fromStdString(other)));
  EXPECT_TRUE(m_Win->RunAnalyst(QString::fromStdString(other)));
  EXPECT_EQ(m_D.runs, 0);
  EXPECT_TRUE(m_Win->Queries.empty());
  EXPECT_TRUE(m_Win->Analysts.empty());
}

// A result row that tells when it goes.
class CountedInfo : public XGeoInfo {
 public:
  explicit CountedInfo(int* deleted) : m_Deleted(deleted) {}
  ~CountedInfo() override { ++*m_Deleted; }

 private:
  int* m_Deleted;
};

TEST_F(QueriesTest, ResultsPageShowsAndClears) {
  m_Win->show();
  int deleted = 0;
  m_Win->Results = {new CountedInfo(&deleted), new CountedInfo(&deleted)};
  QDockWidget* dock = m_Win->Docks()[1];
  // The dock is hidden and the other tab chosen first, so ShowResults has to change both for the
  // checks to pass.
  dock->hide();
  m_Win->AnalysisTabs->setCurrentIndex(0);
  m_Win->ShowResults("Doublons");
  EXPECT_TRUE(dock->isVisible());
  EXPECT_EQ(dock->windowTitle(), QString::fromUtf8("Analyse et Requêtes"));
  EXPECT_EQ(m_Win->AnalysisTabs->currentIndex(), 1);
  EXPECT_EQ(m_Win->AnalysisTabs->tabText(1), "Doublons");
  m_Win->ClearResults(true);
  // Clearing deletes the rows as well as emptying the list, so the window owns what is put in
  // Results.
  EXPECT_EQ(deleted, 2);
  EXPECT_TRUE(m_Win->Results.empty());
  EXPECT_EQ(m_Win->AnalysisTabs->tabText(1), "");
}

class StandardTest : public MainWinTest {};

TEST_F(StandardTest, EntriesReadInFileOrder) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
  const std::string style = "<xgeorepres>\n<name> a </name>\n<size> 2 </size>\n</xgeorepres>\n";
  const std::string schema = "<xgeoschema>\n<name> a </name>\n</xgeoschema>\n";
  struct Case {
    const char* file;
    std::string text;  // empty: no file
    bool result;
    size_t entries;
  } cases[] = {
      {"repres_standard.xml", "", false, 0},
      {"repres_standard.xml", head + "<style/>\n", true, 0},
      // An element without content is an entry without name (the readers refuse only a
      // missing element): the entries after it are read too.
      {"repres_standard.xml",
       head + "<style>\n" + style + style + "<xgeorepres/>\n" + style + "</style>\n", true, 4},
      {"repres_standard.xml", "pas du XML", false, 0},
      {"schema_standard.xml", "", false, 0},
      {"schema_standard.xml", head + "<schema/>\n", true, 0},
      {"schema_standard.xml",
       head + "<schema>\n" + schema + schema + "<xgeoschema/>\n" + schema + "</schema>\n", true, 4},
      {"schema_standard.xml", "pas du XML", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Both files go before each case: the previous one may have left its own, and the cases
    // without text need none to exist.
    QFile::remove(QString::fromStdString(ProgramFile("repres_standard.xml")));
    QFile::remove(QString::fromStdString(ProgramFile("schema_standard.xml")));
    if (!c.text.empty()) WriteText(ProgramFile(c.file), c.text);
    auto box = vtest::AnswerMessageBox(QMessageBox::Ok, 200);
    TMapMainWin* win = Start();
    const bool repres = std::string(c.file) == "repres_standard.xml";
    EXPECT_EQ(repres ? win->StandardRepres.size() : win->StandardSchemas.size(), c.entries);
    EXPECT_EQ(repres ? win->LoadStandardRepres() : win->LoadStandardSchema(), c.result);
    // The start has loaded the file once and the explicit call appends to that, so 4 entries
    // become 8 and 0 stays 0.
    EXPECT_EQ(repres ? win->StandardRepres.size() : win->StandardSchemas.size(), 2 * c.entries);
    if (repres && c.entries > 0) {
      EXPECT_EQ(win->StandardRepres[1]->size, 2);
    }
    // The condition is never true, so this waits its full time and a box that comes late is still
    // noticed.
    vtest::WaitFor([] { return false; }, 250);
    EXPECT_FALSE(box->shown);
    delete win;
  }
}

// The bytes of each element of the path in a shipped file, in order.
std::vector<std::string> Elements(const std::string& text, const std::string& open,
                                  const std::string& close) {
  std::vector<std::string> out;
  for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    // The end lies past the closing tag, so each piece can be compared whole with what XmlWrite
    // produces.
    const size_t end = text.find(close, at) + close.size();
    out.push_back(text.substr(at, end - at));
  }
  return out;
}

TEST_F(StandardTest, ShippedFilesReadAndWriteBackUnchanged) {
  VTEST_REQUIRE_TOOL("xmllint");
  for (const char* name : {"repres_standard.xml", "schema_standard.xml"})
    EXPECT_EQ(vtest::RunProgram({"xmllint", "--noout", Shipped + name}).status, 0) << name;

  const std::string styles = vtest::ReadFile(Shipped + "repres_standard.xml");
  // The leading tabs are part of the markers because a style is written back with its indentation;
  // schemas have none.
  const auto styleBytes = Elements(styles, "\t<xgeorepres>\n", "\t</xgeorepres>\n");
  const std::string schemas = vtest::ReadFile(Shipped + "schema_standard.xml");
  const auto schemaBytes = Elements(schemas, "<xgeoschema>\n", "</xgeoschema>\n");
  // If the markers stopped matching the files, the comparison loops below would pass without
  // comparing anything.
  ASSERT_GE(styleBytes.size(), 5u);
  ASSERT_GE(schemaBytes.size(), 5u);

  QFile::copy(QString::fromStdString(Shipped + "repres_standard.xml"),
              QString::fromStdString(ProgramFile("repres_standard.xml")));
  QFile::copy(QString::fromStdString(Shipped + "schema_standard.xml"),
              QString::fromStdString(ProgramFile("schema_standard.xml")));
  TMapMainWin* win = Start();
  // The loops index the window's lists by the number of pieces in the text, so differing sizes
  // must stop the test here.
  ASSERT_EQ(win->StandardRepres.size(), styleBytes.size());
  ASSERT_EQ(win->StandardSchemas.size(), schemaBytes.size());
  for (size_t i = 0; i < styleBytes.size(); ++i) {
    std::ostringstream out;
    win->StandardRepres[i]->XmlWrite(out);
    EXPECT_EQ(out.str(), styleBytes[i]);
  }
  for (size_t i = 0; i < schemaBytes.size(); ++i) {
    std::ostringstream out;
    win->StandardSchemas[i]->XmlWrite(out);
    EXPECT_EQ(out.str(), schemaBytes[i]);
  }
  // The sample's classes are among them.
  for (const char* cls : {"parcelles", "batiments", "routes", "cours_eau", "lieux"}) {
    bool found = false;
    for (XGeoRepres* r : win->StandardRepres) found = found || r->name == cls;
    EXPECT_TRUE(found) << cls;
  }
  delete win;
}

class StyleTest : public MainWinTest {
 protected:
  void SetUp() override {
    MainWinTest::SetUp();
    m_Win = Start();
    m_Win->resize(400, 300);
    m_Win->show();
    // The ring is closed by repeating its first point, and its centre (500, 500) is where
    // CentrePixel looks.
    m_Polygon = new FakeVector(XGeoVectorPoly2D, {XPt2D(0, 0), XPt2D(1000, 0), XPt2D(1000, 1000),
                                                  XPt2D(0, 1000), XPt2D(0, 0)});
    auto* map = new XGeoMap("zone");
    map->AddObject(m_Polygon);
    m_Class = m_Win->Base.AddClass("couche", "zone");
    // Fill and outline share one opaque colour, so the pixel read equals the class colour exactly,
    // with no blending.
    m_Class->ClassRepres.fill_color = 0x00FF00;
    m_Class->ClassRepres.color = 0x00FF00;
    m_Class->ClassRepres.transparency = 0;
    map->JoinClass(m_Class);
    m_Win->Base.AddMap(map);
    m_Win->Base.SortClass();
    m_Win->Base.UpdateFrame();
    // Listening starts before UpdateBase, so the first image it leads to is not missed.
    m_Spy = std::make_unique<QSignalSpy>(&m_Win->View->RenderThread(), &TRenderThread::renderedMap);
    m_Win->UpdateBase();
  }
  void TearDown() override {
    // The spy watches an object reached through the window's view, so it is released before the
    // window.
    m_Spy.reset();
    delete m_Win;
    MainWinTest::TearDown();
  }
  // The colour at the polygon's centre in the next image drawn.
  QRgb CentrePixel(const char* artifact) {
    // Images already received must not satisfy the wait below.
    m_Spy->clear();
    // A drawing under the sanitizers on a loaded machine can take seconds. The view is
    // painted while waiting: on the offscreen platform an update may find nothing exposed,
    // and only a paint asks for the drawing (a paint while one is asked for adds none).
    if (!vtest::WaitFor(
            [&] {
              if (m_Spy->count() > 0) return true;
              m_Win->View->grab();
              return false;
            },
            20000))
      return 0;
    // Lets a further image arrive, so that last() is the most recent one.
    vtest::WaitFor([] { return false; }, 100);
    const QImage image = m_Spy->last()[0].value<QImage>();
    vtest::SaveArtifact(image, artifact);
    const QRect rect = m_Spy->last()[2].value<QRect>();
    double c = 0, r = 0;
    m_Win->View->Ground2Pixel(500., 500., &c, &r);
    // Ground2Pixel gives view pixels, while the image starts at rect's corner: with c = 200 and a
    // left edge of -50, the column is 250. The mask drops alpha, so 0xFFFF0000 compares as
    // 0xFF0000. The timeout's 0 matches neither colour the tests expect.
    return image.pixel(int(c) - rect.left(), int(r) - rect.top()) & 0xFFFFFF;
  }
  // Answers the style dialog with the given fill colour, or cancels it for -2.
  std::shared_ptr<vtest::DialogSeen> AnswerStyle(int32_t fill) {
    return vtest::AnswerNextDialog([fill](QDialog* d) {
      auto* dlg = qobject_cast<TRepresQuickDlg*>(d);
      // An unexpected dialog is also rejected, since leaving it open would block the command that
      // is running it.
      if (dlg == nullptr || fill == -2) {
        d->reject();
        return;
      }
      // -3 leaves the dialog's contents as they were opened, then confirms them.
      if (fill != -3) {
        XGeoRepres style;
        style.fill_color = fill;
        style.color = fill;
        style.transparency = 0;
        dlg->UpdateRepres(&style);
      }
      dlg->Compute();
    });
  }

  TMapMainWin* m_Win = nullptr;
  FakeVector* m_Polygon = nullptr;
  XGeoClass* m_Class = nullptr;
  std::unique_ptr<QSignalSpy> m_Spy;
};

TEST_F(StyleTest, AnObjectGetsAndLosesAStyleOfItsOwn) {
  // Nothing selected: no dialog.
  auto seen = AnswerStyle(0xFF0000);
  // With no selection, both commands must return without opening a dialog.
  m_Win->UpdateRepres();
  m_Win->DeleteRepres();
  vtest::WaitFor([] { return false; }, 300);
  EXPECT_FALSE(seen->shown);
  // The answer was not used; left waiting, it could reply to the next dialog in place of the one
  // meant for it.
  vtest::CancelDialogAnswers();

  m_Win->UpdateSelection(m_Polygon);
  seen = AnswerStyle(0xFF0000);
  m_Win->UpdateRepres();
  EXPECT_TRUE(seen->shown);
  XGeoRepres* own = m_Polygon->Repres();
  // Until it has a style of its own, the object returns the address of the class style, so
  // comparing addresses tells which one applies.
  ASSERT_NE(own, &m_Class->ClassRepres);
  EXPECT_EQ(own->fill_color, 0xFF0000);
  EXPECT_TRUE(own->owned);
  EXPECT_EQ(CentrePixel("style_own_red"), 0xFF0000u);

  // The next edit starts from the object's style: OK without a change keeps red.
  seen = AnswerStyle(-3);
  m_Win->UpdateRepres();
  EXPECT_TRUE(seen->shown);
  EXPECT_EQ(m_Polygon->Repres()->fill_color, 0xFF0000);
  EXPECT_TRUE(m_Polygon->Repres()->owned);

  // Cancel changes nothing.
  own = m_Polygon->Repres();
  seen = AnswerStyle(-2);
  m_Win->UpdateRepres();
  EXPECT_TRUE(seen->shown);
  // Compares addresses: cancelling must keep the very same style object, not an equal copy.
  EXPECT_EQ(m_Polygon->Repres(), own);

  m_Win->DeleteRepres();
  EXPECT_EQ(m_Polygon->Repres(), &m_Class->ClassRepres);
  // The image must follow too: the polygon turns from its own red back to the class green.
  EXPECT_EQ(CentrePixel("style_class_back"), 0x00FF00u);
}

}  // namespace
