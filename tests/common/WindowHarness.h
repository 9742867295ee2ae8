// The main window of the tests (the library velmor_test_window, linked by the window
// test programs only): a private home and settings store, a private temporary folder
// (where the "-xuvlog" log goes), a program folder of the test's choosing (with or
// without the grid), a credential store in memory and a clock at second 0, so that no
// version check runs.
//
//   TEST_F(MainWinTest, ...) {
//     WriteProgramFile("repres_standard.xml", "...");   // before the window starts
//     TMapMainWin* win = OpenWindow();                  // "-no3D", shown offscreen
//     TScriptedFilePrompter files; SetAppFilePrompter(&files);  // file questions
//     WaitWatch progress; progress.CancelAt("Traitement de 2.gpkg");
//     win->onImportGpkg();
//     EXPECT_EQ(InputRecords(*win), ...); EXPECT_EQ(DumpBase(win->Base), ...);
//     win = SaveAndReopen(win, project);                // the same dump again
//   }
//
// The fixture deletes the windows of OpenWindow and SaveAndReopen; message boxes and
// modal dialogs are answered through DialogAnswer.h.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QStringList>
#include <QTime>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DialogAnswer.h"
#include "SettingsHome.h"
#include "TFilePrompter.h"
#include "TFileTool.h"
#include "TKeychainStore.h"
#include "TMapMainWin.h"
#include "TWinWait.h"
#include "TestTools.h"
#include "XCredentialStore.h"
#include "XGeoPref.h"

namespace vtest {

class MainWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SettingsHome::Reset();
    SetAppCredentialStore(&m_Store);
    m_SavedTmp = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", m_Temp.Path().c_str(), 1);
    m_SavedAppDir = TFileTool::AppDir;
    m_SavedClock = TMapMainWin::CurrentTime;
    TMapMainWin::CurrentTime = [] { return QTime(10, 0, 0); };
    UseProgramFolder(true);
  }
  void TearDown() override {
    for (QPointer<TMapMainWin>& win : m_Windows) {
      if (!win.isNull()) DeleteWindow(win.data());
    }
    m_Windows.clear();
    SetAppFilePrompter(nullptr);
    TWinWait::SetTestObserver(nullptr);
    TFileTool::AppDir = m_SavedAppDir;
    TMapMainWin::CurrentTime = m_SavedClock;
    if (m_SavedTmp.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", m_SavedTmp.c_str(), 1);
    }
    SetAppCredentialStore(nullptr);
    CancelDialogAnswers();
  }

  // The program folder: a fresh folder of this test, holding the shipped grid or not.
  void UseProgramFolder(bool withGrid) {
    static QString folder;
    // An accented name: the grid's path goes to the C library in the file-name encoding.
    folder = QFile::decodeName(QByteArray::fromStdString(m_Temp.Path())) +
             (withGrid ? QString::fromUtf8("/Données/bin") : QString("/bare"));
    QDir().mkpath(folder);
    const QString grid = folder + "/grid_rgf93.bin";
    if (withGrid && !QFile::exists(grid)) {
      QFile::copy(QString::fromUtf8(VELMOR_BIN_DIR) + "/grid_rgf93.bin", grid);
    }
    TFileTool::AppDir = [] { return folder; };
  }
  // The program folder in use, and a file written into it (before the window starts,
  // for the files that the start-up reads).
  static QString ProgramFolder() { return TFileTool::AppDir(); }
  static void WriteProgramFile(const QString& name, const std::string& bytes) {
    QFile file(ProgramFolder() + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }

  // The window of a test: started with "-no3D" (W takes the argument list), given a
  // fixed size and shown offscreen; the fixture deletes it.
  template <class W = TMapMainWin>
  W* OpenWindow() {
    W* win = new W(QStringList{"Velmor", "-no3D"});
    win->resize(900, 700);
    win->show();
    QCoreApplication::processEvents();
    m_Windows.emplace_back(win);
    return win;
  }
  // Saves the project of win to path, stops its drawing, deletes it and opens the
  // project in a fresh window of the same kind, which the fixture deletes. Null, after a
  // failure of the test, when the project could not be written or read.
  template <class W = TMapMainWin>
  W* SaveAndReopen(W* win, const QString& path) {
    const bool saved = win->saveFile(path);
    EXPECT_TRUE(saved) << path.toStdString();
    DeleteWindow(win);
    if (!saved) return nullptr;
    W* fresh = OpenWindow<W>();
    const bool read = fresh->loadFile(path);
    EXPECT_TRUE(read) << path.toStdString();
    return read ? fresh : nullptr;
  }

  // The window on these arguments (the program comes first); the test deletes it.
  static TMapMainWin* Start(const QStringList& options = {}) {
    return new TMapMainWin(QStringList{"Velmor"} + options);
  }

  // The user's private temporary folder of this test.
  QString PrivateFolder() const { return TFileTool::PrivateTempFolder(); }

  TempDir m_Temp;
  XMemoryCredentialStore m_Store;

 private:
  // Stops the window's drawing and deletes it without the close questions.
  static void DeleteWindow(TMapMainWin* win);

  std::string m_SavedTmp;
  QString (*m_SavedAppDir)() = nullptr;
  QTime (*m_SavedClock)() = nullptr;
  std::vector<QPointer<TMapMainWin>> m_Windows;
};

// The input-data list of the window, one "type|path|param" text per record.
std::vector<std::string> InputRecords(const TMapMainWin& win);

// The data base as text, one line each: every source ("map", its name, its number of
// objects that are not sources) with its sub-maps indented beneath; every layer with
// its classes (name, objects, representation: name, pen, fill, zorder, transparency;
// schema: name and attribute count); then the drawing order by class name. Two bases
// built from the same data give the same text.
std::string DumpBase(const XGeoBase& base);

// Follows the program's progress dialogs while it lives (TWinWait's test observer):
// the ranges set, the labels shown, the steps, and "Annuler" pressed at a chosen label.
class WaitWatch {
 public:
  WaitWatch();
  ~WaitWatch();
  WaitWatch(const WaitWatch&) = delete;
  WaitWatch& operator=(const WaitWatch&) = delete;

  // Presses "Annuler" once a dialog shows this label (SetStatus or SetLabel).
  void CancelAt(const QString& label) { m_CancelAt = label; }

  std::vector<std::pair<int, int>> ranges;  // each SetRange, in order
  QStringList labels;                       // each label shown, in order
  int steps = 0;                            // StepIt calls
  bool pressed = false;                     // "Annuler" was pressed

 private:
  QString m_CancelAt;
};

// Runs the event loop until the condition holds; false after the time-out.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Closes the window and lets the toolkit delete it; false when it stays open.
inline bool CloseAndDelete(TMapMainWin* window) {
  QPointer<TMapMainWin> alive(window);
  window->close();
  return WaitFor([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return alive.isNull();
  });
}

}  // namespace vtest
