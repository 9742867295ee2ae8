// The view commands of the window: saved sets of visible classes, typed positions,
// repaint on a changed frame, an image's new georeference, and the temporary files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "MapViewTestTools.h"
#include "TMapView.h"
#include "TQuickLookDlg.h"
#include "TRenderThread.h"
#include "TViewExport.h"
#include "ViewFakes.h"
#include "WindowHarness.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoMap.h"
#include "XGeoPref.h"
#include "XGeoRaster.h"

namespace {

using vtest::MainWinTest;

// A window whose base holds one map of points over 650000..660000 x 6860000..6870000
// (classes "routes"/A, "routes"/B, "eau"/C), shown at the whole data.
class ViewCommandsTest : public MainWinTest {
 protected:
  void SetUp() override {
    MainWinTest::SetUp();
    m_SavedDefault = XGeoPref::ProjDefault;
    m_SavedView = XGeoPref::ProjView;
  }
  void TearDown() override {
    XGeoPref::ProjDefault = m_SavedDefault;
    XGeoPref::ProjView = m_SavedView;
    MainWinTest::TearDown();
  }

  std::unique_ptr<TMapMainWin> StartWithClasses() {
    std::unique_ptr<TMapMainWin> w(Start());
    auto* map = new XGeoMap("points");
    const std::vector<std::pair<std::string, std::string>> names = {
        {"routes", "A"}, {"routes", "B"}, {"eau", "C"}};
    for (size_t i = 0; i < names.size(); i++) {
      XGeoClass* cls = w->Base.AddClass(names[i].first, names[i].second);
      for (const XPt2D& p : {XPt2D(650000. + i * 1000, 6860000.), XPt2D(660000., 6870000. - i)}) {
        auto* point = new vtest::FakeVector(XGeoVectorPoint2D, {p});
        map->AddObject(point);
        cls->AddVector(point);
        point->OwnerClass = cls;
      }
    }
    w->Base.AddMap(map);
    w->Base.SortClass();
    w->Base.UpdateFrame();
    w->View->ZoomFrame(&w->Base.Bounds);
    return w;
  }

  static XPt2D Centre(TMapView* view) {
    const XFrame f = view->GetViewFrame();
    return XPt2D((f.Xmin + f.Xmax) / 2, (f.Ymin + f.Ymax) / 2);
  }

  int32_t m_SavedDefault = 0, m_SavedView = 0;
};

QStringList Hidden(TMapMainWin& w) {
  QStringList hidden;
  for (uint32_t i = 0; i < w.Base.NbClass(); i++) {
    if (!w.Base.Class(i)->IsVisible()) hidden << QString::fromStdString(w.Base.Class(i)->Name());
  }
  hidden.sort();
  return hidden;
}

TEST_F(ViewCommandsTest, ViewsKeepTheirHiddenClasses) {
  std::unique_ptr<TMapMainWin> window = StartWithClasses();
  TMapMainWin& w = *window;
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  w.Base.FindClass("routes", "A")->SetVisible(false);
  w.Base.FindClass("routes", "B")->SetVisible(false);
  // The view buttons' shortcuts.
  // A button's shortcut clicks it a moment later, as a click seen on screen.
  QTest::keyClick(&w, Qt::Key_2, Qt::ControlModifier);
  EXPECT_TRUE(vtest::WaitFor([&] { return w.CurrentView == 2; }));
  EXPECT_EQ(Hidden(w), QStringList());
  w.Base.FindClass("eau", "C")->SetVisible(false);
  QTest::keyClick(&w, Qt::Key_1, Qt::ControlModifier);
  EXPECT_TRUE(vtest::WaitFor([&] { return w.CurrentView == 1; }));
  EXPECT_EQ(Hidden(w), (QStringList{"A", "B"}));

  // The button of the view in use saves and restores the same set.
  auto* views = w.findChild<QButtonGroup*>();
  ASSERT_NE(views, nullptr);
  views->button(1)->click();
  EXPECT_EQ(w.CurrentView, 1);
  EXPECT_EQ(Hidden(w), (QStringList{"A", "B"}));

  // A class of a saved set that is gone is skipped.
  views->button(2)->click();
  EXPECT_EQ(Hidden(w), QStringList{"C"});
  w.StopRendering();
  w.Base.RemoveClass("routes", "A");
  views->button(1)->click();
  EXPECT_EQ(Hidden(w), QStringList{"B"});
  EXPECT_EQ(w.CurrentView, 1);
}

TEST_F(ViewCommandsTest, TypedPositionsCentreTheView) {
  std::unique_ptr<TMapMainWin> window = StartWithClasses();
  TMapMainWin& w = *window;
  XGeoPref::ProjDefault = 6;
  XGeoPref::ProjView = 6;
  const double pixel = w.View->Resolution();
  auto goTo = [&](const QString& text) {
    w.PositionEdit->setText(text);
    QTest::keyClick(w.PositionEdit, Qt::Key_Return);
    return Centre(w.View);
  };
  XPt2D c = goTo("(651000;6862000)");
  EXPECT_NEAR(c.X, 651000., pixel);
  EXPECT_NEAR(c.Y, 6862000., pixel);
  c = goTo("( 655000.5 ; 6865000 )");
  EXPECT_NEAR(c.X, 655000.5, pixel);
  EXPECT_NEAR(c.Y, 6865000., pixel);
  // Not a number, a point outside the data, a missing coordinate: the view stays.
  for (const char* text : {"abc", "(700000;6862000)", "(651000)", ""}) {
    c = goTo(text);
    EXPECT_NEAR(c.X, 655000.5, 1e-6) << text;
    EXPECT_NEAR(c.Y, 6865000., 1e-6) << text;
  }
}

TEST_F(ViewCommandsTest, TypedGeographicPositionIsConvertedToTheData) {
  VTEST_REQUIRE_TOOL("cs2cs");
  std::unique_ptr<TMapMainWin> window = StartWithClasses();
  TMapMainWin& w = *window;
  XGeoPref::ProjDefault = 6;
  XGeoPref::ProjView = 0;
  const vtest::ProgramResult peer =
      vtest::RunProgram({"cs2cs", "-f", "%.3f", "EPSG:4171", "EPSG:2154"}, "48.85 2.35\n");
  ASSERT_EQ(peer.status, 0);
  std::istringstream in(peer.out);
  double x = 0., y = 0.;
  in >> x >> y;
  ASSERT_GT(x, 650000.);
  w.PositionEdit->setText("(2.35;48.85)");
  w.GoToPos();
  const XPt2D c = Centre(w.View);
  EXPECT_NEAR(c.X, x, w.View->Resolution());
  EXPECT_NEAR(c.Y, y, w.View->Resolution());
}

TEST_F(ViewCommandsTest, AChangedFrameRepaintsOnlyWhenSeen) {
  std::unique_ptr<TMapMainWin> window = StartWithClasses();
  TMapMainWin& w = *window;
  w.resize(1000, 700);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QSignalSpy rendered(&w.View->RenderThread(), &TRenderThread::renderedMap);
  ASSERT_TRUE(rendered.wait(5000));
  vtest::WaitFor([] { return false; }, 300);
  rendered.clear();
  // The data changed: a repaint renders again, and only a frame in sight asks for it.
  w.Base.UpdateCount++;
  XFrame outside(700000., 6900000., 710000., 6910000.);
  w.UpdateFrame(&outside);
  vtest::WaitFor([] { return false; }, 400);
  EXPECT_EQ(rendered.count(), 0);
  XFrame inside(651000., 6861000., 652000., 6862000.);
  w.UpdateFrame(&inside);
  EXPECT_TRUE(vtest::WaitFor([&] { return rendered.count() > 0; }));
  vtest::WaitFor([] { return false; }, 300);
  EXPECT_EQ(rendered.count(), 1);
}

// The command of the tool bar: the view takes the scale of the whole data again.
TEST_F(ViewCommandsTest, ZoomToTheWholeData) {
  std::unique_ptr<TMapMainWin> window = StartWithClasses();
  TMapMainWin& w = *window;
  w.View->ZoomScale(500.);
  ASSERT_FALSE(w.Base.Bounds.IsInside(w.View->GetViewFrame()));
  w.Action("Zoom sur l'ensemble du chantier")->trigger();
  const XFrame f = w.View->GetViewFrame();
  const double pixel = w.View->Resolution();
  const XFrame& data = w.Base.Bounds;
  EXPECT_GE(f.Xmax - f.Xmin, data.Xmax - data.Xmin - pixel);
  EXPECT_GE(f.Ymax - f.Ymin, data.Ymax - data.Ymin - pixel);
  EXPECT_TRUE(f.Xmax - f.Xmin < data.Xmax - data.Xmin + 2 * pixel ||
              f.Ymax - f.Ymin < data.Ymax - data.Ymin + 2 * pixel);
}

TEST_F(ViewCommandsTest, NewGeoreferenceRewritesTheFirstImageEntry) {
  std::unique_ptr<TMapMainWin> window(Start());
  TMapMainWin& w = *window;
  const std::string folder = m_Temp.Path() + "/projet";
  w.CurFile = QFile::decodeName(QByteArray::fromStdString(folder + "/p.xap"));
  w.InputData = {"vector", "./img/a.tif", "kept",           // another type
                 "image",  "./img/b.tif", "kept",           // another image
                 "image",  "./img/a.tif", "1 2 3 0",        // the one
                 "image",  "./img/a.tif", "second match"};  // only the first changes
  XGeoRaster raster;
  raster.SetFilename(folder + "/img/a.tif");
  raster.SetGeoref(650000., 6860000., 0.5);
  w.UpdateGeoref(&raster);
  EXPECT_EQ(w.InputData, (std::vector<std::string>{"vector", "./img/a.tif", "kept", "image",
                                                   "./img/b.tif", "kept", "image", "./img/a.tif",
                                                   "650000.000000 6860000.000000 0.500000 0",
                                                   "image", "./img/a.tif", "second match"}));
  EXPECT_FALSE(w.isWindowModified());
  // No entry names it: nothing changes.
  const std::vector<std::string> before = w.InputData;
  raster.SetFilename(folder + "/img/c.tif");
  w.UpdateGeoref(&raster);
  EXPECT_EQ(w.InputData, before);
}

// The whole data drawn into the last temporary file: a TIFF that libtiff reads, shown
// by the view and by the quick look.
TEST_F(ViewCommandsTest, ZoomTotalDrawsTheDataIntoTheLastTemporaryFile) {
  VTEST_REQUIRE_TOOL("tiffinfo");
  std::unique_ptr<TMapMainWin> window = StartWithClasses();
  TMapMainWin& w = *window;
  ASSERT_FALSE(w.TempTif.empty());
  EXPECT_EQ(vtest::ReadFile(w.TempTif), "");
  w.ZoomTotal();
  const QString file = QFile::decodeName(QByteArray::fromStdString(w.TempTif));
  const QImage image = TViewExport::ReadImage(file);
  ASSERT_FALSE(image.isNull());
  const vtest::ProgramResult info = vtest::RunProgram({"tiffinfo", w.TempTif});
  ASSERT_EQ(info.status, 0) << info.err;
  // Only warnings (the georeference tags are not libtiff's own), no error.
  std::istringstream err(info.err);
  for (std::string line; std::getline(err, line);) {
    EXPECT_NE(line.find("Warning"), std::string::npos) << line;
  }
  std::ostringstream size;
  size << "Image Width: " << image.width() << " Image Length: " << image.height();
  EXPECT_NE(info.out.find(size.str()), std::string::npos) << info.out;
  // The view shows it from the data's upper-left corner; the quick look reads that file.
  EXPECT_DOUBLE_EQ(w.View->Origin().X, w.Base.Frame().Xmin);
  EXPECT_DOUBLE_EQ(w.View->Origin().Y, w.Base.Frame().Ymax);
  EXPECT_EQ(w.View->GrabView().toImage().convertToFormat(QImage::Format_RGB888),
            image.convertToFormat(QImage::Format_RGB888));
  EXPECT_EQ(w.QuickLookDlg->ImageFile(), file);
}

// Run alone under an X server by the test below (the clipboard of the offscreen platform
// is the process's own): the copy with the focus on no panel owns the X clipboard with
// the view image and its georeference, and says so in the file it is given.
TEST_F(ViewCommandsTest, DISABLED_CopyOnTheX11Clipboard) {
  const char* out = std::getenv("VELMOR_TEST_COPY_OUT");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  std::unique_ptr<TMapMainWin> window = StartWithClasses();
  TMapMainWin& w = *window;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // The first pass starts at the first exposure: wait for its image.
  ASSERT_TRUE(vtest::WaitFor([&] { return !w.View->GrabView().isNull(); }));
  ASSERT_TRUE(vtest::Settle(w.View));
  w.PositionEdit->clearFocus();
  w.View->setFocus();
  w.onCopy();
  QClipboard* clipboard = QApplication::clipboard();
  EXPECT_TRUE(clipboard->ownsClipboard());
  ASSERT_TRUE(clipboard->mimeData()->hasImage());
  const QImage copied = clipboard->image();
  EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32),
            w.View->GrabView().toImage().convertToFormat(QImage::Format_RGB32));
  EXPECT_FALSE(copied.text("resolution").isEmpty());
  EXPECT_FALSE(copied.text("xmin").isEmpty());
  if (!HasFailure()) vtest::WriteFile(out, "copied");
}

TEST_F(ViewCommandsTest, CopyWithNoPanelFocusedPutsTheViewOnTheClipboard) {
  VTEST_REQUIRE_TOOL("xvfb-run");
  const std::string out = m_Temp.File("copy.txt");
  const std::string self = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
  const vtest::ProgramResult run =
      vtest::RunProgram({"xvfb-run", "-a", "env", "QT_QPA_PLATFORM=xcb",
                         "VELMOR_TEST_COPY_OUT=" + out, self, "--gtest_also_run_disabled_tests",
                         "--gtest_filter=ViewCommandsTest.DISABLED_CopyOnTheX11Clipboard"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(vtest::ReadFile(out), "copied") << run.out << run.err;
}

class TempFilesTest : public MainWinTest {
 protected:
  static std::vector<std::string> Names(const TMapMainWin& w) {
    return {w.TempHtml1, w.TempHtml2, w.TempKml, w.TempTif};
  }
  static QString Q(const std::string& name) {
    return QFile::decodeName(QByteArray::fromStdString(name));
  }
  // Closes the window and lets the toolkit delete it; false when it stays open.
  static bool CloseAndDelete(TMapMainWin* window) {
    QPointer<TMapMainWin> alive(window);
    window->close();
    return vtest::WaitFor([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return alive.isNull();
    });
  }
};

TEST_F(TempFilesTest, FourPrivateFilesMadeAtStartAndRemovedAtClose) {
  TMapMainWin* first = Start();
  const std::vector<std::string> names = Names(*first);
  const QStringList suffixes = {".html", ".html", ".kml", ".tif"};
  for (size_t i = 0; i < names.size(); i++) {
    SCOPED_TRACE(names[i]);
    const QFileInfo info(Q(names[i]));
    ASSERT_TRUE(info.isFile());
    EXPECT_EQ(info.absolutePath(), PrivateFolder());
    EXPECT_TRUE(info.fileName().startsWith(TFileTool::DateStem()));
    EXPECT_TRUE(info.fileName().endsWith(suffixes[int(i)]));
    struct stat st {};
    ASSERT_EQ(::stat(names[i].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(vtest::ReadFile(names[i]), i == 0 ? "<HTML><BODY>Test</BODY></HTML>" : "");
    for (size_t j = 0; j < i; j++) EXPECT_NE(names[i], names[j]);
  }
  EXPECT_EQ(first->QuickLookDlg->ImageFile(), Q(first->TempTif));

  // A second window takes other counters, and passes over a link planted at the next
  // page name without touching its target.
  const QString planted = PrivateFolder() + '/' + TFileTool::DateStem() + "2.html";
  const std::string target = m_Temp.Path() + "/target.txt";
  vtest::WriteFile(target, "keep");
  ASSERT_TRUE(QFile::link(Q(target), planted));
  TMapMainWin* second = Start();
  for (const std::string& name : Names(*second)) {
    EXPECT_TRUE(QFileInfo(Q(name)).isFile());
    for (const std::string& taken : names) EXPECT_NE(name, taken);
    EXPECT_NE(Q(name), planted);
  }
  EXPECT_EQ(vtest::ReadFile(target), "keep");
  EXPECT_TRUE(QFileInfo(planted).isSymLink());

  ASSERT_TRUE(CloseAndDelete(first));
  for (const std::string& name : names) EXPECT_FALSE(QFileInfo::exists(Q(name))) << name;
  const std::vector<std::string> others = Names(*second);
  ASSERT_TRUE(CloseAndDelete(second));
  for (const std::string& name : others) EXPECT_FALSE(QFileInfo::exists(Q(name))) << name;
  EXPECT_TRUE(QFileInfo(planted).isSymLink());
  EXPECT_EQ(vtest::ReadFile(target), "keep");
}

// No temporary folder can be made: the test page and the second page each say so, and
// the start-up goes on.
TEST_F(TempFilesTest, UnwritableTemporaryFolderWarnsTwice) {
  setenv("TMPDIR", "/proc/self", 1);
  auto seen = vtest::AnswerDialogs(
      {vtest::PressButton(QMessageBox::Ok), vtest::PressButton(QMessageBox::Ok)});
  std::unique_ptr<TMapMainWin> window(Start());
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& box : seen) {
    ASSERT_TRUE(box->shown);
    EXPECT_EQ(box->title, "Erreur");
    EXPECT_TRUE(box->text.startsWith("Impossible de créer le fichier temporaire /proc/"))
        << box->text.toStdString();
  }
  EXPECT_TRUE(seen[0]->text.endsWith(".html"));
  EXPECT_TRUE(seen[1]->text.endsWith(".html"));
  EXPECT_TRUE(window->TempHtml1.empty());
  EXPECT_TRUE(window->TempTif.empty());
  EXPECT_NE(window->statusBar(), nullptr);
  EXPECT_NE(window->MoveTabs, nullptr);
}

}  // namespace
