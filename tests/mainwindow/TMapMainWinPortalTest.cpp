// The window's side of the portal overview panel and of the INSPIRE dialog: a data-base
// refresh asks the portal once and never waits for it, a move of the map view reaches
// the panel's frame, and the INSPIRE command refreshes the window only when accepted.
#include <QDialog>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEvent>
#include <QSettings>
#include <QTabWidget>

#include <memory>
#include <string>

#include "TMapView.h"
#include "TSylvaneDlg.h"
#include "TWmscInspireDlg.h"
#include "WebServer.h"
#include "WindowHarness.h"
#include "XAppPref.h"
#include "XGeoBase.h"
#include "XGeoPref.h"

namespace {

constexpr char kPortalPath[] = "/mirablotel/sylvane/wmts";

// Counts the paint events of a widget.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) paints++;
    return false;
  }
};

class PortalWinTest : public vtest::MainWinTest {
 protected:
  void SetUp() override {
    vtest::MainWinTest::SetUp();
    m_Projection = XGeoPref::ProjDefault;
    XAppPref::WmsTimeout = 5000;
  }
  void TearDown() override {
    vtest::MainWinTest::TearDown();
    XGeoPref::ProjDefault = m_Projection;
    XAppPref::WmsTimeout = 5000;
  }
  // Points the portal at a local port before the window opens.
  static void PortalAt(const std::string& host) {
    QSettings().setValue("sylvaneHost", QString::fromStdString(host));
  }

 private:
  int m_Projection = 0;
};

TEST_F(PortalWinTest, ARefreshAsksThePortalOnceAndNeverWaitsForIt) {
  vtest::WebServer server({"localhost"});
  ASSERT_TRUE(server.Start(R"([{"path": "/mirablotel/sylvane/wmts", "silent": true}])"))
      << server.Error();
  PortalAt("localhost:" + std::to_string(server.HttpsPort()));
  TMapMainWin* win = OpenWindow();
  ASSERT_NE(win->SylvaneDlg, nullptr);
  for (int i = 0; i < 10; i++) {
    QElapsedTimer clock;
    clock.start();
    win->UpdateBase(false);
    EXPECT_LT(clock.elapsed(), 50) << "call " << i;
  }
  EXPECT_TRUE(win->SylvaneDlg->Pending());
  ASSERT_TRUE(vtest::WaitFor([&] { return server.Requests(kPortalPath).size() >= 1; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(server.Requests(kPortalPath).size(), 1u);  // one request while it is pending
  EXPECT_EQ(win->SylvaneDlg->Base().Maps.size(), 0u);
}

TEST_F(PortalWinTest, AMoveOfTheViewReachesThePanelWhichRepaintsOnlyWhenShown) {
  PortalAt("localhost:1");
  XGeoPref::ProjDefault = ProjLambert93;
  TMapMainWin* win = OpenWindow();
  TSylvaneDlg* panel = win->SylvaneDlg;
  ASSERT_NE(panel, nullptr);
  PaintCounter counter;
  panel->installEventFilter(&counter);

  // Hidden behind another tab: the frame follows, no paint.
  ASSERT_FALSE(panel->isVisible());
  XFrame area(650000., 6860000., 652000., 6861000.);
  win->View->ZoomFrame(&area);
  TSylvaneDlg expected;
  ASSERT_TRUE(vtest::WaitFor([&] {
    expected.UpdateFrame(win->View->GetViewFrame());
    return panel->ShownFrame().Xmin == expected.ShownFrame().Xmin &&
           panel->ShownFrame().Ymax == expected.ShownFrame().Ymax;
  }));
  EXPECT_EQ(panel->ShownFrame().Xmax, expected.ShownFrame().Xmax);
  EXPECT_EQ(panel->ShownFrame().Ymin, expected.ShownFrame().Ymin);
  EXPECT_GT(panel->ShownFrame().Xmax, panel->ShownFrame().Xmin);
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 0);

  // Its tab shown, in a dock tall enough to be painted: the next zoom repaints it.
  win->MoveTabs->setCurrentWidget(panel);
  auto* dock = qobject_cast<QDockWidget*>(win->MoveTabs->parentWidget());
  ASSERT_NE(dock, nullptr);
  dock->raise();
  win->resizeDocks({dock}, {400}, Qt::Vertical);
  QCoreApplication::processEvents();
  ASSERT_TRUE(vtest::WaitFor([&] { return panel->isVisible(); }));
  QCoreApplication::processEvents();
  counter.paints = 0;
  const double before = panel->ShownFrame().Xmax - panel->ShownFrame().Xmin;
  XFrame wider(650000., 6860000., 654000., 6862000.);
  win->View->ZoomFrame(&wider);
  ASSERT_TRUE(vtest::WaitFor([&] { return counter.paints > 0; }));
  expected.UpdateFrame(win->View->GetViewFrame());
  EXPECT_EQ(panel->ShownFrame().Xmin, expected.ShownFrame().Xmin);
  EXPECT_GT(panel->ShownFrame().Xmax - panel->ShownFrame().Xmin, before);

  // A change of the view's annotations repaints the panel without a rendering.
  counter.paints = 0;
  win->View->UpdateAnnotations();
  ASSERT_TRUE(vtest::WaitFor([&] { return counter.paints > 0; }));
  EXPECT_EQ(panel->Renderings(), 0);
  panel->removeEventFilter(&counter);
}

TEST_F(PortalWinTest, TheInspireCommandRefreshesTheWindowOnlyWhenAccepted) {
  PortalAt("localhost:1");  // refused at once: the panel's request ends quickly
  TMapMainWin* win = OpenWindow();
  QAction* action = win->Action("Connexion WMS Inspire");
  ASSERT_NE(action, nullptr);
  EXPECT_TRUE(action->isEnabled());
  ASSERT_TRUE(vtest::WaitFor([&] { return !win->SylvaneDlg->Pending(); }, 10000));

  XGeoBase* given = nullptr;
  auto seen = vtest::AnswerNextDialog([&](QDialog* dialog) {
    if (auto* dlg = qobject_cast<TWmscInspireDlg*>(dialog)) given = dlg->Base;
    dialog->reject();
  });
  action->trigger();
  EXPECT_TRUE(seen->shown);
  EXPECT_EQ(given, &win->Base);
  EXPECT_FALSE(win->SylvaneDlg->Pending());  // no refresh

  // Accepted: the window refreshes its panels, and the portal panel asks again.
  seen = vtest::AnswerNextDialog([](QDialog* dialog) { dialog->done(QDialog::Accepted); });
  action->trigger();
  EXPECT_TRUE(seen->shown);
  EXPECT_TRUE(win->SylvaneDlg->Pending());
}

}  // namespace
