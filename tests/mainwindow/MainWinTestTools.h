// The main window of the tests: a private settings store, a private temporary folder
// (where the "-xuvlog" log goes), a program folder of the test's choosing (with or
// without the grid), a credential store in memory and a clock whose second is fixed,
// so that no version check runs.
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

#include "DialogAnswer.h"
#include "SettingsHome.h"
#include "TFileTool.h"
#include "TKeychainStore.h"
#include "TMapMainWin.h"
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
    TMapMainWin::CurrentTime = [] { return QTime(10, 0, 10); };
    UseProgramFolder(true);
  }
  void TearDown() override {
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

  // The window on these arguments (the program comes first); the test deletes it.
  static TMapMainWin* Start(const QStringList& options = {}) {
    return new TMapMainWin(QStringList{"Velmor"} + options);
  }

  // The user's private temporary folder of this test.
  QString PrivateFolder() const { return TFileTool::PrivateTempFolder(); }

  TempDir m_Temp;
  XMemoryCredentialStore m_Store;

 private:
  std::string m_SavedTmp;
  QString (*m_SavedAppDir)() = nullptr;
  QTime (*m_SavedClock)() = nullptr;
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
