// The sample village through the window: opened offscreen as the command line opens it,
// one class per file with the peer's object counts; and the built program itself on an X
// server, started as the run command starts it, showing the village's colours and ending
// with its Quit shortcut.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GdalOracles.h"
#include "TestArtifacts.h"
#include "WindowHarness.h"
#include "XGeoClass.h"

namespace {

using vtest::MainWinTest;
using SampleWindow = MainWinTest;

const std::vector<std::string> Layers = {"parcelles", "batiments", "routes", "cours_eau", "lieux"};

std::string SampleFolder() {
  return QDir::cleanPath(QString::fromUtf8(VELMOR_TEST_DATA) + "/../../resources/sample")
      .toStdString();
}

TEST_F(SampleWindow, OpensAsOneClassPerFileWithThePeersCounts) {
  VTEST_REQUIRE_TOOL("ogrinfo");
  const std::string project = SampleFolder() + "/exemple.xap";
  std::unique_ptr<TMapMainWin> w(Start({QString::fromStdString(project)}));
  ASSERT_EQ(w->Base.NbClass(), Layers.size());
  for (const std::string& layer : Layers) {
    SCOPED_TRACE(layer);
    XGeoClass* cls = w->Base.FindClass("exemple", layer);
    ASSERT_NE(cls, nullptr);
    const long long count = vtest::OgrFeatureCount(SampleFolder() + "/exemple/" + layer + ".shp");
    EXPECT_GT(count, 0);
    EXPECT_EQ(static_cast<long long>(cls->Objects.size()), count);
    EXPECT_EQ(cls->ClassRepres.name, layer);
  }
  EXPECT_EQ(w->windowTitle(), "exemple.xap[*] - Velmor");
  EXPECT_FALSE(w->isWindowModified());
}

// Pixels of exactly one colour (0xRRGGBB).
long CountColour(const QImage& image, int rgb) {
  const QRgb wanted = qRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  long n = 0;
  for (int y = 0; y < image.height(); y++)
    for (int x = 0; x < image.width(); x++)
      if ((image.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF)) n++;
  return n;
}

// Run under an X server by the test below (CTest label "gui"): the built program on the
// sample, with a fresh home, as the run command starts it.
TEST_F(SampleWindow, DISABLED_RealWindowUnderX) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  VTEST_REQUIRE_TOOL("xdotool");
  VTEST_REQUIRE_TOOL("import");
  const std::string bin = VELMOR_BIN_DIR;
  const QString project = QFile::decodeName(QByteArray::fromStdString(bin)) + "/sample/exemple.xap";
  ASSERT_TRUE(QFile::exists(project));

  // The colours the program draws, from the classes the project makes: the fill of each
  // polygon class over 500 pixels, the pen of each line class over 50.
  struct Wanted {
    std::string layer;
    int rgb;
    long minimum;
  };
  std::vector<Wanted> wanted;
  {
    std::unique_ptr<TMapMainWin> w(Start({project}));
    for (const auto& [layer, polygon] : std::vector<std::pair<std::string, bool>>{
             {"parcelles", true}, {"batiments", true}, {"routes", false}, {"cours_eau", false}}) {
      XGeoClass* cls = w->Base.FindClass("exemple", layer);
      ASSERT_NE(cls, nullptr) << layer;
      wanted.push_back({layer, polygon ? cls->ClassRepres.fill_color : cls->ClassRepres.color,
                        polygon ? 500 : 50});
    }
  }

  const QString home = QFile::decodeName(QByteArray::fromStdString(m_Temp.Path())) + "/home";
  ASSERT_TRUE(QDir().mkpath(home));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home);
  env.insert("QT_QPA_PLATFORM", "xcb");
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) env.remove(name);
  QProcess velmor;
  velmor.setProcessEnvironment(env);
  velmor.setProcessChannelMode(QProcess::ForwardedChannels);
  velmor.start(QFile::decodeName(QByteArray::fromStdString(bin)) + "/Velmor", {project});
  ASSERT_TRUE(velmor.waitForStarted(10000));

  const vtest::ProgramResult search =
      vtest::RunProgram({"timeout", "60", "xdotool", "search", "--sync", "--onlyvisible", "--name",
                         "^exemple.xap - Velmor$"});
  const std::string id = search.out.substr(0, search.out.find('\n'));
  EXPECT_EQ(search.status, 0) << search.err;
  if (search.status != 0 || id.empty()) {
    velmor.kill();
    velmor.waitForFinished(10000);
    FAIL() << "no window titled \"exemple.xap - Velmor\"";
  }

  // Captures every half second until the colours show, for at most 20 seconds.
  const std::string capture = m_Temp.File("capture.png");
  QImage image;
  bool shown = false;
  std::map<std::string, long> counts;
  for (int attempt = 0; attempt < 40 && !shown; attempt++) {
    if (attempt > 0) QThread::msleep(500);
    if (vtest::RunProgram({"import", "-window", id, capture}).status != 0) continue;
    image = QImage(QString::fromStdString(capture)).convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) continue;
    shown = true;
    for (const Wanted& w : wanted) {
      counts[w.layer] = CountColour(image, w.rgb);
      if (counts[w.layer] < w.minimum) shown = false;
    }
  }
  ASSERT_FALSE(image.isNull());
  vtest::SaveArtifact(image, "mainwindow-sample");
  for (const Wanted& w : wanted) {
    EXPECT_GE(counts[w.layer], w.minimum) << w.layer;
  }

  const vtest::ProgramResult quit =
      vtest::RunProgram({"timeout", "30", "xdotool", "windowfocus", "--sync", id, "key", "ctrl+q"});
  EXPECT_EQ(quit.status, 0) << quit.err;
  const bool ended = velmor.waitForFinished(30000);
  if (!ended) {
    velmor.kill();
    velmor.waitForFinished(10000);
  }
  ASSERT_TRUE(ended);
  EXPECT_EQ(velmor.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(velmor.exitCode(), 0);
}

// Registered with the CTest label "gui" (tests/mainwindow/CMakeLists.txt): the test above
// under its own X server of 1280 x 800.
TEST(SampleWindowGui, DISABLED_TheProgramShowsTheVillageAndQuits) {
  VTEST_REQUIRE_TOOL("xvfb-run");
  VTEST_REQUIRE_TOOL("xdotool");
  VTEST_REQUIRE_TOOL("import");
  const std::string self = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
  const vtest::ProgramResult run = vtest::RunProgram(
      {"xvfb-run", "-a", "-s", "-screen 0 1280x800x24", self, "--gtest_also_run_disabled_tests",
       "--gtest_filter=SampleWindow.DISABLED_RealWindowUnderX"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out << run.err;
}

}  // namespace
