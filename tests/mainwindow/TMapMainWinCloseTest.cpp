// The "-xuvlog" log of the start-up and the close sequence of the main window.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTimer>
#include <QXmlStreamReader>

#include <string>
#include <vector>

#include "RenderTestTools.h"
#include "TMapView.h"
#include "ViewFakes.h"
#include "WindowHarness.h"
#include "XAnnotation.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoMap.h"

namespace {

using vtest::CloseAndDelete;
using vtest::MainWinTest;

// The start-up steps' log entries, in order.
const QStringList StartUpEntries = {
    "Creation du fichier log",
    "Creation de la vue graphique",
    "Creation des actions",
    "Creation des actions des barres d'outils",
    "Creation des menus",
    "Creation des barres d'outils",
    "Creation de la barre de statut",
    "Creation de la fenetre d'information",
    "Creation de la liste de selection",
    "Creation de l'inspecteur de classes",
    "Creation de la fenetre de traitement d'images",
    "Creation de la fenetre de traitement de MNT",
    "Creation de la fenetre inspecteur",
    "Creation du gestionnaire de requetes",
    "Creation du gestionnaire danalyses",
    "Creation de la fenetre des resultats",
    "Creation du data analyst",
    "Creation de la fenetre Sentinel",
    "Creation de la fenetre Segmentation",
    "Creation de la fenetre d'analyse",
    "Creation de l'espace de travail",
    "Creation du catalogue des communes",
    "Creation du quicklook",
    "Creation de la vue Sylvane",
    "Creation de la vue 3D",
    "Creation de la vue Profil",
    "Creation de la vue Anaglyphe",
    "Creation du dock final",
};
// The last line of every <Info> entry of a log.
QStringList InfoTexts(const QString& path) {
  QFile file(path);
  // A marker in place of an empty list, so that a failed comparison says why.
  if (!file.open(QIODevice::ReadOnly)) return {"(unreadable)"};
  QXmlStreamReader xml(&file);
  QStringList texts;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == QStringLiteral("Info")) {
      // An entry of several lines gives its last one: "a\nb" gives "b". Text without a line break
      // is taken whole.
      const QString text = xml.readElementText().section('\n', -1);
      texts << text;
    }
  }
  // The error becomes one more entry, so a cut-off log cannot equal the expected list even when
  // its readable entries do.
  if (xml.hasError()) texts << "(error: " + xml.errorString() + ")";
  return texts;
}

// Takes a copy to sort; used where the order of dialog buttons may depend on the platform.
QStringList Sorted(QStringList list) {
  list.sort();
  return list;
}

bool XmlLintAccepts(const QString& path) {
  return vtest::RunProgram({"xmllint", "--noout", QFile::encodeName(path).toStdString()}).status ==
         0;
}

// Fixes the date that log names are built from, by replacing the function pointer
// TFileTool::CurrentDate for the length of a test. 5 July 2023 then gives "~5_07_2023_0.log" for
// the first log.
class LogTest : public MainWinTest {
 protected:
  void SetUp() override {
    MainWinTest::SetUp();
    m_SavedDate = TFileTool::CurrentDate;
    TFileTool::CurrentDate = [] { return QDate(2023, 7, 5); };
  }
  void TearDown() override {
    TFileTool::CurrentDate = m_SavedDate;
    MainWinTest::TearDown();
  }
  // QDir sorts by name unless told otherwise, so the log numbered 0 comes before the log numbered
  // 1.
  QStringList Logs() const { return QDir(PrivateFolder()).entryList({"*.log"}, QDir::Files); }

 private:
  QDate (*m_SavedDate)() = nullptr;
};

TEST_F(LogTest, EachRunWritesItsOwnWholeLog) {
  VTEST_REQUIRE_TOOL("xmllint");
  // The window is closed and deleted before the log is read, so the log of a finished run is what
  // gets checked.
  ASSERT_TRUE(CloseAndDelete(Start({"-xuvlog"})));
  EXPECT_EQ(Logs(), QStringList{"~5_07_2023_0.log"});
  const QString first = PrivateFolder() + "/~5_07_2023_0.log";
  EXPECT_TRUE(XmlLintAccepts(first));
  ASSERT_EQ(StartUpEntries.size(), 28);
  EXPECT_EQ(InfoTexts(first), StartUpEntries);
  // Only the user may read it.
  EXPECT_EQ(QFile::permissions(first) & 0x0077, QFileDevice::Permissions());

  // A second run of the day takes the next number; without the 3D view one entry less.
  ASSERT_TRUE(CloseAndDelete(Start({"-no3D", "-xuvlog"})));
  EXPECT_EQ(Logs(), (QStringList{"~5_07_2023_0.log", "~5_07_2023_1.log"}));
  QStringList no3D = StartUpEntries;
  no3D.removeAll("Creation de la vue 3D");
  const QString second = PrivateFolder() + "/~5_07_2023_1.log";
  EXPECT_TRUE(XmlLintAccepts(second));
  EXPECT_EQ(InfoTexts(second), no3D);
}

TEST_F(LogTest, NoLogWithoutTheOption) {
  ASSERT_TRUE(CloseAndDelete(Start()));
  // An option that shares its beginning with "-xuvlog" must not be taken for it.
  ASSERT_TRUE(CloseAndDelete(Start({"-xuvmode"})));
  EXPECT_TRUE(Logs().isEmpty()) << Logs().join(' ').toStdString();
}

// The program killed after its start-up leaves a log that reads as a whole document.
TEST_F(LogTest, AKilledProgramLeavesAWholeLog) {
  VTEST_REQUIRE_TOOL("xmllint");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The offscreen platform needs no display. The folders set below send the child's files into the
  // test's temporary folder, where PrivateFolder() looks for the log.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("TMPDIR", QString::fromStdString(m_Temp.Path()));
  env.insert("HOME", QString::fromStdString(m_Temp.Path()));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(m_Temp.Path()) + "/config");
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(QString::fromUtf8(VELMOR_BIN_DIR) + "/Velmor", {"-xuvlog"});
  ASSERT_TRUE(program.waitForStarted(10000));
  QString log;
  const bool started = vtest::WaitFor(
      [&] {
        // The log is found by listing, not by name: the fixed date holds in this process, while
        // the child uses its own. The list may still be empty at the first tries.
        const QStringList logs = QDir(PrivateFolder()).entryList({"*.log"}, QDir::Files);
        if (logs.size() != 1) return false;
        log = PrivateFolder() + '/' + logs[0];
        return QString::fromStdString(vtest::ReadFile(log.toStdString()))
            .contains("Creation du dock final");
      },
      30000);
  // Killing gives the program no chance to finish its file, so the log must already be whole on
  // disk. It comes before the check of started, so a failed wait does not leave the program
  // running.
  program.kill();
  program.waitForFinished(10000);
  ASSERT_TRUE(started) << program.readAllStandardError().toStdString();
  // Shows that the program was ended by the kill and had not left by itself before.
  EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
  EXPECT_TRUE(XmlLintAccepts(log));
  EXPECT_EQ(InfoTexts(log), StartUpEntries);
}

// A source that tells when it goes.
class WatchedMap : public XGeoMap {
 public:
  // The flag is written from the destructor, so it must outlive the map; here it belongs to the
  // fixture.
  explicit WatchedMap(bool* deleted) : XGeoMap("watched"), m_Deleted(deleted) {}
  ~WatchedMap() override { *m_Deleted = true; }

 private:
  bool* m_Deleted;
};

class CloseTest : public MainWinTest {
 protected:
  // A window with one source and one modified annotation.
  TMapMainWin* StartWithData() {
    TMapMainWin* window = Start();
    m_Map = new WatchedMap(&m_MapDeleted);
    window->Base.AddMap(m_Map);
    auto* note = new XAnnotation;
    window->View->AddAnnotation(note);
    // Marks the annotations as unsaved, which is what makes the close ask about them.
    window->View->AnnotationsModified();
    return window;
  }
  WatchedMap* m_Map = nullptr;
  bool m_MapDeleted = false;
};

TEST_F(CloseTest, AnnulerKeepsTheWindowAndItsData) {
  TMapMainWin* window = StartWithData();
  // QPointer becomes null when the window is destroyed, so it can be tested without touching a
  // deleted object.
  QPointer<TMapMainWin> alive(window);
  // The answer is prepared before close(), which does not return until the message box has been
  // answered.
  auto box = vtest::AnswerMessageBox(QMessageBox::Cancel);
  EXPECT_FALSE(window->close());
  ASSERT_TRUE(box->shown);
  EXPECT_EQ(box->title, "Annotations");
  EXPECT_EQ(box->text,
            "Les annotations n'ont pas été sauvegardées.\nVoulez-vous les sauvegarder ?");
  // No event loop runs here, so a deletion the close had put off would stay pending; delivering it
  // now makes a wrongly deleted window show in the next check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(alive.isNull());
  EXPECT_EQ(window->Base.FindMap("watched"), m_Map);
  EXPECT_FALSE(m_MapDeleted);
  EXPECT_EQ(window->View->Annotations().size(), 1u);
  // A cancelled close must not store the window's place either.
  EXPECT_FALSE(QSettings().contains("pos"));
  delete window;
  EXPECT_TRUE(m_MapDeleted);
}

TEST_F(CloseTest, NonDeletesTheSourcesAndTheWindowAndTheLoopEnds) {
  TMapMainWin* window = StartWithData();
  QPointer<TMapMainWin> alive(window);
  window->show();
  auto box = vtest::AnswerMessageBox(QMessageBox::No);
  // With no delay the close is queued, and runs once exec() has started the loop.
  QTimer::singleShot(0, window, &QWidget::close);
  QTimer guard;
  guard.setSingleShot(true);
  // If the loop does not end by itself, the guard leaves it with code 7 after 20 seconds, so the
  // test fails instead of hanging; code 0 means that closing the window ended it.
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
  guard.start(20000);
  const int code = QCoreApplication::exec();
  guard.stop();
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(box->shown);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
  EXPECT_TRUE(m_MapDeleted);
  EXPECT_TRUE(QSettings().contains("pos"));
}

// The close stops the render pass before the sources go; under the address sanitizer a
// pass still reading the objects shows as a use after free.
TEST_F(CloseTest, ClosingDuringARenderPassIsClean) {
  TMapMainWin* window = Start();
  vtest::Latch latch;
  vtest::AddLatchedPoints(window->Base, &latch);
  window->View->ZoomFrame(&window->Base.Bounds);
  window->resize(800, 600);
  window->show();
  // The close starts once the render thread is inside a latched object, hence during the pass.
  ASSERT_TRUE(vtest::WaitFor([&] { return latch.Entered() > 0; }, 10000));
  EXPECT_TRUE(CloseAndDelete(window));
}

TEST_F(CloseTest, AModifiedProjectIsAskedAboutFirst) {
  TMapMainWin* window = StartWithData();
  QPointer<TMapMainWin> alive(window);
  // The project's question depends on this mark. With the annotations modified too, both questions
  // are due, and their order can be seen.
  window->setWindowModified(true);
  // Annuler: nothing happens, the annotation question does not come.
  auto box = vtest::AnswerMessageBox(QMessageBox::Cancel);
  EXPECT_FALSE(window->close());
  ASSERT_TRUE(box->shown);
  EXPECT_EQ(box->title, "Velmor");
  EXPECT_EQ(box->text, "Le projet a été modifié.\nVoulez-vous l'enregistrer ?");
  EXPECT_EQ(Sorted(box->buttons), (QStringList{"Annuler", "Non", "Oui"}));
  EXPECT_EQ(box->defaultButton, QMessageBox::Yes);
  EXPECT_EQ(window->View->Annotations().size(), 1u);
  EXPECT_FALSE(m_MapDeleted);
  // Oui: the project is not saved (no file name was chosen), so the window stays.
  auto seen = vtest::AnswerDialogs({vtest::PressButton(QMessageBox::Yes), vtest::ChooseFile("")});
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(seen[0]->shown);
  EXPECT_TRUE(seen[1]->shown);
  EXPECT_EQ(seen[1]->title, "Enregistrer sous");
  EXPECT_EQ(window->View->Annotations().size(), 1u);
  EXPECT_FALSE(m_MapDeleted);
  // Non, with the annotations saved meanwhile: the window closes.
  for (XAnnotation* a : window->View->Annotations()) delete a;
  // The list holds plain pointers, so the annotations are deleted before it is cleared. Once it is
  // empty, the annotation question is no longer due.
  window->View->Annotations().clear();
  // The window is still marked modified, so the project question comes once more; this time the
  // answer lets the close go through.
  box = vtest::AnswerMessageBox(QMessageBox::No);
  EXPECT_TRUE(CloseAndDelete(window));
  EXPECT_TRUE(box->shown);
  EXPECT_TRUE(m_MapDeleted);
}

}  // namespace
