// The settings of the real window across runs, and the preferences dialog it opens: its
// refresh and proxy requests, and the proxy password that never reaches a file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "TMainSettings.h"
#include "TPrefDlg.h"
#include "TProxySettings.h"
#include "WindowHarness.h"
#include "XAppPref.h"
#include "XGeoPref.h"

namespace {

using vtest::CloseAndDelete;
using vtest::MainWinTest;

const char* const kSecret = "Zq9!clear";

// The window with the base refreshes it is asked for.
class RefreshSpyWin : public TMapMainWin {
 public:
  using TMapMainWin::TMapMainWin;
  void UpdateBase(bool viewOnly) override {
    refreshes.push_back(viewOnly);
    TMapMainWin::UpdateBase(viewOnly);
  }
  std::vector<bool> refreshes;
};

// The texts of the tabs of the window's dock group (the tab bar the window owns).
QStringList DockTabs(TMapMainWin& window) {
  for (QTabBar* bar : window.findChildren<QTabBar*>()) {
    if (bar->parent() != &window || bar->count() == 0) continue;
    QStringList texts;
    for (int i = 0; i < bar->count(); i++) texts << bar->tabText(i);
    return texts;
  }
  return {};
}

// Whether the dock can be seen: the window lays out a dock behind another tab of its
// group outside its own area, hidden or not.
bool InSight(TMapMainWin& window, QDockWidget* dock) {
  return dock->isVisible() && window.rect().intersects(dock->geometry());
}

// Shows the window and lets it lay out its docks.
bool ShowAndLayOut(TMapMainWin& window) {
  window.show();
  if (!vtest::WaitFor([&] { return window.isVisible(); })) return false;
  for (int i = 0; i < 5; i++) QCoreApplication::processEvents();
  return true;
}

void Press(QDialog* dialog, const QString& text) {
  for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
    if (button->text() == text) button->click();
  }
}

class PreferencesTest : public MainWinTest {
 protected:
  void TearDown() override {
    TProxySettings::ForgetSessionPassword();
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    MainWinTest::TearDown();
  }
  // The keys the internet page writes for a proxy of the user's own.
  static void CustomProxy() {
    QSettings settings;
    settings.setValue("customProxy", true);
    settings.setValue("proxy", "127.0.0.1");
    settings.setValue("port", "8888");
    settings.setValue("user", "u");
  }
  std::string LogText() const {
    const QStringList logs = QDir(PrivateFolder()).entryList({"*.log"}, QDir::Files);
    if (logs.size() != 1) return "(" + std::to_string(logs.size()) + " logs)";
    return vtest::ReadFile(QFile::encodeName(PrivateFolder() + "/" + logs[0]).toStdString());
  }
};

}  // namespace

TEST_F(MainWinTest, AFirstStartPlacesTheWindowAndShowsEveryDock) {
  XGeoPref::ProjDefault = XGeoPref::ProjView = 2;
  XAppPref::BackgroundColor = 0x12345678;
  XAppPref::BingMode = 3;
  std::unique_ptr<TMapMainWin> window(Start());
  EXPECT_EQ(window->pos(), QPoint(200, 200));
  EXPECT_EQ(window->size(), QSize(400, 400));
  for (QDockWidget* dock : window->Docks())
    EXPECT_FALSE(dock->isHidden()) << dock->windowTitle().toStdString();
  EXPECT_EQ(XGeoPref::ProjDefault, 6);
  EXPECT_EQ(XGeoPref::ProjView, 6);
  EXPECT_TRUE(XGeoPref::GeorefTfw && XGeoPref::GeorefTab && XGeoPref::GeorefGxt &&
              XGeoPref::GeorefXml && XGeoPref::GeorefGrf);
  EXPECT_EQ(XAppPref::BackgroundColor, 0xFFFFFFFFu);
  EXPECT_TRUE(XAppPref::DynamicAnnotations && XAppPref::SmoothZoom);
  EXPECT_EQ(XAppPref::BingMode, 0);

  // Closed before it was ever shown: no dock is visible yet, and none is closed.
  ASSERT_TRUE(CloseAndDelete(window.release()));
  const std::string file = vtest::SettingsHome::Text();
  for (const char* key :
       {"tab_inspector=true", "tab_analyst=true", "tab_workspace=true", "tab_move=true",
        "pos=@Point(200 200)", "size=@Size(400 400)", "dc_fill_color=4294967295"}) {
    EXPECT_NE(file.find(key), std::string::npos) << key << "\n" << file;
  }
}

// Closing "Déplacement" leaves the other three docks of the tab group for the next run,
// two of them behind the front tab: a dock behind a tab is out of sight, yet shown.
TEST_F(MainWinTest, GeometryAndAClosedDockSurviveARestart) {
  TMapMainWin* window = Start();
  ASSERT_TRUE(ShowAndLayOut(*window));
  std::array<QDockWidget*, 4> docks = window->Docks();
  for (int i : {TMainSettings::DockInspector, TMainSettings::DockAnalyst}) {
    EXPECT_FALSE(docks[i]->isHidden()) << i;
    EXPECT_FALSE(InSight(*window, docks[i])) << i;
  }
  EXPECT_TRUE(InSight(*window, docks[TMainSettings::DockWorkspace]));
  // A size the shown window can take: above the minimum its docks and panels ask for.
  const QSize size = window->minimumSize().expandedTo(window->minimumSizeHint()) + QSize(41, 29);
  window->move(310, 240);
  window->resize(size);
  docks[TMainSettings::DockMove]->close();
  QCoreApplication::processEvents();
  ASSERT_TRUE(CloseAndDelete(window));

  {
    QSettings settings;
    EXPECT_EQ(settings.value("pos").toPoint(), QPoint(310, 240));
    EXPECT_EQ(settings.value("size").toSize(), size);
    EXPECT_TRUE(settings.value("tab_inspector").toBool());
    EXPECT_TRUE(settings.value("tab_analyst").toBool());
    EXPECT_TRUE(settings.value("tab_workspace").toBool());
    EXPECT_FALSE(settings.value("tab_move", true).toBool());
  }
  EXPECT_NE(vtest::SettingsHome::Text().find("pos=@Point(310 240)"), std::string::npos);

  std::unique_ptr<TMapMainWin> again(Start());
  EXPECT_EQ(again->pos(), QPoint(310, 240));
  EXPECT_EQ(again->size(), size);
  docks = again->Docks();
  EXPECT_TRUE(docks[TMainSettings::DockMove]->isHidden());
  ASSERT_TRUE(ShowAndLayOut(*again));
  int behind = 0;
  for (int i = 0; i < TMainSettings::DockMove; i++) {
    EXPECT_FALSE(docks[i]->isHidden()) << i;
    if (!InSight(*again, docks[i])) behind++;
  }
  EXPECT_EQ(behind, 2);
  EXPECT_TRUE(InSight(*again, docks[TMainSettings::DockWorkspace]));
  EXPECT_FALSE(docks[TMainSettings::DockMove]->isVisible());
  EXPECT_EQ(DockTabs(*again),
            (QStringList{"Analyse et Requêtes", "Inspecteur d'objets", "Espace de travail"}));
}

// The stand-in dialog runs modally over the window; what it announces while it runs
// reaches the window at once: a display change redraws, a proxy change stored by the
// internet page is applied.
TEST_F(PreferencesTest, TheDialogsRequestsReachTheWindowWhileItRuns) {
  std::unique_ptr<RefreshSpyWin> window(new RefreshSpyWin(QStringList{"Velmor"}));
  window->refreshes.clear();
  QPointer<QDialog> shown;
  bool modal = false;
  QNetworkProxy before, after;
  std::vector<bool> refreshesWhileOpen;
  auto seen = vtest::AnswerNextDialog([&](QDialog* dialog) {
    shown = dialog;
    modal = QApplication::activeModalWidget() == dialog && dialog->parentWidget() == window.get();
    auto* prefs = qobject_cast<TPrefDlg*>(dialog);
    if (prefs == nullptr) return;
    CustomProxy();
    ASSERT_TRUE(
        m_Store.Write(TProxySettings::CredentialService, TProxySettings::CredentialKey, "p"));
    prefs->UpdateBase();
    refreshesWhileOpen = window->refreshes;
    before = QNetworkProxy::applicationProxy();
    prefs->UpdateProxy();
    after = QNetworkProxy::applicationProxy();
    Press(dialog, "Appliquer");
  });
  window->Preferences();
  ASSERT_TRUE(seen->shown);
  EXPECT_TRUE(modal);
  EXPECT_TRUE(shown.isNull()) << "the dialog outlives its run";
  EXPECT_EQ(refreshesWhileOpen, std::vector<bool>{true});
  EXPECT_NE(before.hostName(), "127.0.0.1");
  EXPECT_EQ(after.type(), QNetworkProxy::HttpProxy);
  EXPECT_EQ(after.hostName(), "127.0.0.1");
  EXPECT_EQ(after.port(), 8888);
  EXPECT_EQ(after.user(), "u");
  EXPECT_EQ(after.password(), "p");

  // "Annuler" closes it as well, and nothing announced means nothing done.
  seen = vtest::AnswerNextDialog([&](QDialog* dialog) {
    shown = dialog;
    Press(dialog, "Annuler");
  });
  window->Preferences();
  ASSERT_TRUE(seen->shown);
  EXPECT_TRUE(shown.isNull());
  EXPECT_EQ(window->refreshes, std::vector<bool>{true});
}

// An old settings file with the proxy password in the clear: the start moves it into
// the credential store, the preferences' proxy change applies it again, and after the
// close neither the settings file nor the -xuvlog log holds it. A store that refuses it
// still gets the key removed; the value then serves this run only, and the log says so
// without quoting it.
TEST_F(PreferencesTest, AClearPasswordEndsInTheStoreAndNowhereElse) {
  for (const bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "store refuses" : "store takes it");
    vtest::SettingsHome::Reset();
    for (const QString& log : QDir(PrivateFolder()).entryList({"*.log"}, QDir::Files))
      QFile::remove(PrivateFolder() + "/" + log);
    m_Store.Remove(TProxySettings::CredentialService, TProxySettings::CredentialKey);
    m_Store.refuseWrites = refuse;
    TProxySettings::ForgetSessionPassword();
    CustomProxy();
    QSettings().setValue("password", kSecret);
    QSettings().sync();
    ASSERT_NE(vtest::SettingsHome::Text().find(kSecret), std::string::npos);

    TMapMainWin* window = Start({"-xuvlog"});
    EXPECT_EQ(QNetworkProxy::applicationProxy().password(), kSecret);
    QNetworkProxy applied;
    auto seen = vtest::AnswerNextDialog([&](QDialog* dialog) {
      QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
      if (auto* prefs = qobject_cast<TPrefDlg*>(dialog)) prefs->UpdateProxy();
      applied = QNetworkProxy::applicationProxy();
      Press(dialog, "Appliquer");
    });
    window->Preferences();
    ASSERT_TRUE(seen->shown);
    EXPECT_EQ(applied.password(), kSecret);
    EXPECT_EQ(applied.user(), "u");
    ASSERT_TRUE(CloseAndDelete(window));

    EXPECT_EQ(m_Store.Has(TProxySettings::CredentialService, TProxySettings::CredentialKey),
              !refuse);
    if (!refuse) {
      EXPECT_EQ(m_Store.Peek("XUV/Movela", "proxy"), kSecret);
    }
    const std::string file = vtest::SettingsHome::Text();
    EXPECT_NE(file.find("tab_move"), std::string::npos) << "the close wrote the settings";
    EXPECT_EQ(file.find(kSecret), std::string::npos);
    EXPECT_EQ(file.find("password"), std::string::npos);
    const std::string log = LogText();
    EXPECT_NE(log.find("Creation du dock final"), std::string::npos) << log;
    EXPECT_EQ(log.find(kSecret), std::string::npos);
    EXPECT_EQ(log.find("TMapMainWin::InitProxy") != std::string::npos, refuse) << log;
  }
}
