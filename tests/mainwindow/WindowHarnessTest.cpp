// The window harness itself: the window it opens, its private home and clock, the
// progress watcher, the base dump and the save-and-reopen round trip.
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "WindowHarness.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XShapefile.h"

namespace vtest {
namespace {

TEST_F(MainWinTest, TheHarnessWindowRunsWithoutTheThreeDimensionalViewInAPrivateHome) {
  WriteProgramFile("marker.txt", "x");
  TMapMainWin* win = OpenWindow();
  EXPECT_FALSE(win->Has3DView);
  EXPECT_TRUE(win->isVisible());
  EXPECT_EQ(TMapMainWin::CurrentTime().second(), 0);
  EXPECT_TRUE(QFile::exists(ProgramFolder() + "/marker.txt"));
  // HOME and the settings lie in the private folder, not in the user's home.
  const QString home = QDir::homePath();
  EXPECT_TRUE(home.endsWith("/home")) << home.toStdString();
  EXPECT_TRUE(SettingsHome::File().find(std::getenv("XDG_CONFIG_HOME")) == 0);
  EXPECT_TRUE(InputRecords(*win).empty());
  EXPECT_EQ(DumpBase(win->Base), "order\n");
}

TEST_F(MainWinTest, TheWaitWatchRecordsTheProgressAndPressesCancelAtItsLabel) {
  TMapMainWin* win = OpenWindow();
  WaitWatch watch;
  watch.CancelAt("deux");
  TWinWait wait(win);
  wait.SetRange(0, 3);
  int done = 0;
  for (const char* label : {"un", "deux", "trois"}) {
    wait.SetStatus(label);
    done++;
    wait.StepIt();
    if (wait.CheckCancel()) break;
  }
  EXPECT_EQ(done, 2);
  EXPECT_TRUE(watch.pressed);
  EXPECT_EQ(watch.labels, (QStringList{"un", "deux"}));
  EXPECT_EQ(watch.steps, 2);
  EXPECT_EQ(watch.ranges, (std::vector<std::pair<int, int>>{{0, 3}}));
}

TEST_F(MainWinTest, SaveAndReopenGiveTheSameDump) {
  const QString data = QString::fromStdString(m_Temp.Path()) + "/data";
  QDir().mkpath(data);
  const QString sample = QString::fromUtf8(VELMOR_TEST_DATA) + "/../../resources/sample/exemple/";
  for (const char* ext : {".shp", ".shx", ".dbf", ".cpg"}) {
    ASSERT_TRUE(QFile::copy(sample + "parcelles" + ext, data + "/parcelles" + ext));
  }
  TMapMainWin* win = OpenWindow();
  const std::string path = QFile::encodeName(data + "/parcelles.shp").toStdString();
  ASSERT_NE(ImportShapefile(&win->Base, path), nullptr);
  win->InputData.insert(win->InputData.end(), {"shapefile", path, ""});
  win->InitClassRepres();
  win->Base.UpdateFrame();
  const std::string before = DumpBase(win->Base);
  EXPECT_NE(before.find("class parcelles objects "), std::string::npos) << before;
  EXPECT_NE(before.find("\nlayer data\n"), std::string::npos) << before;

  TMapMainWin* fresh = SaveAndReopen(win, QString::fromStdString(m_Temp.Path()) + "/p.xap");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(DumpBase(fresh->Base), before);
  // The reader keeps the record's path as the project file holds it: relative to it.
  EXPECT_EQ(InputRecords(*fresh), (std::vector<std::string>{"shapefile|./data/parcelles.shp|"}));
}

}  // namespace
}  // namespace vtest
