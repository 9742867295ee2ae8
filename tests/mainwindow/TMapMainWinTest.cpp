/*
 * Checks the main window from its start-up rules to its wiring. The plain tests feed tables of
 * values to static functions and need no window; the fixture tests build a real window with
 * Start() and look at its docks, tabs, central view and signal connections. Whatever start-up
 * reads, such as the stored position, the clock, the program folder or the locale, has to be set
 * before Start() is called. A unique_ptr owns each window, so it is gone before the next one is
 * built or the locale is put back.
 */
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QDoubleValidator>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "T3DViewDlg.h"
#include "TAnaglyphDlg.h"
#include "TAnalystDlg.h"
#include "TAnnotationDlg.h"
#include "TBaseDlg.h"
#include "TClassDlg.h"
#include "TCommuneDlg.h"
#include "TDataAnalyst.h"
#include "TGammaDlg.h"
#include "TInfoDlg.h"
#include "TMapDlg.h"
#include "TMapView.h"
#include "TMntDlg.h"
#include "TProfilDlg.h"
#include "TQueryDlg.h"
#include "TQuickLookDlg.h"
#include "TRepresDlg.h"
#include "TSegmentationDlg.h"
#include "TSelectionDlg.h"
#include "TSentinelDlg.h"
#include "TSylvaneDlg.h"
#include "WindowHarness.h"

namespace {

using vtest::MainWinTest;

// Switches are matched with their case and the project extension without it: "-XUVLOG" is taken
// for a file name, while "a.XAP" is a project. A file is opened only when it is the single
// argument after the program name, so "-xuvlog a.xap" turns the log on but opens nothing.
TEST(TMapMainWinRules, CommandLineOpensOnlyASingleArgument) {
  // One command line, with the program name first as in QCoreApplication::arguments(), and the
  // result expected from it.
  struct Case {
    QStringList arguments;
    TCommandLine::FileKind kind;
    bool log, no3D, internal;
  };
  const std::vector<Case> cases = {
      {{"Velmor", "a.XAP"}, TCommandLine::Project, false, false, false},
      {{"Velmor", "projet.xap"}, TCommandLine::Project, false, false, false},
      {{"Velmor", "roads.shp"}, TCommandLine::OtherFile, false, false, false},
      {{"Velmor", "-foo"}, TCommandLine::OtherFile, false, false, false},
      {{"Velmor", "-XUVLOG"}, TCommandLine::OtherFile, false, false, false},
      {{"Velmor", "-xuvlog", "a.xap"}, TCommandLine::NoFile, true, false, false},
      {{"Velmor", "-no3D"}, TCommandLine::NoFile, false, true, false},
      {{"Velmor", "-xuvmode"}, TCommandLine::NoFile, false, false, true},
      {{"Velmor", "a.xap", "b.xap"}, TCommandLine::NoFile, false, false, false},
      {{"Velmor"}, TCommandLine::NoFile, false, false, false},
  };
  for (const Case& c : cases) {
    // Adds the joined arguments to any failure message in this pass, since the checks below don't
    // say which row they belong to.
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const TCommandLine line = TMapMainWin::ParseCommandLine(c.arguments);
    EXPECT_EQ(line.kind, c.kind);
    EXPECT_EQ(line.log, c.log);
    EXPECT_EQ(line.no3D, c.no3D);
    EXPECT_EQ(line.internal, c.internal);
    // The file is compared only where one is expected. Those rows have exactly two entries,
    // whereas the last NoFile row holds the program name alone and has no arguments[1] to read.
    if (c.kind != TCommandLine::NoFile) {
      EXPECT_EQ(line.file, c.arguments[1]);
    }
  }
}

// Each coordinate may run from -100 to 1000, both ends included. One coordinate out of range
// resets both: (1001, 50) becomes (0, 0), not (1000, 50) or (0, 50).
TEST(TMapMainWinRules, PositionOutsideTheScreenRangeGoesToTheCorner) {
  const std::vector<std::pair<QPoint, QPoint>> cases = {
      {{1001, 50}, {0, 0}},         {{50, -101}, {0, 0}},         {{-101, 500}, {0, 0}},
      {{1000, -100}, {1000, -100}}, {{-100, 1000}, {-100, 1000}}, {{200, 200}, {200, 200}}};
  for (const auto& c : cases) {
    EXPECT_EQ(TMapMainWin::StartPosition(c.first), c.second) << c.first.x() << "," << c.first.y();
  }
}

// The check is due when the seconds are greater than 50, so 50 itself gives false and 51 gives
// true. Hour and minute stay at 12:30, which leaves the seconds as the only thing that varies.
TEST(TMapMainWinRules, VersionCheckAfterSecondFifty) {
  const std::vector<std::pair<int, bool>> cases = {{0, false}, {50, false}, {51, true}, {59, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(TMapMainWin::VersionCheckDue(QTime(12, 30, c.first)), c.second) << c.first;
  }
}

TEST_F(MainWinTest, StartUpPlacesTheWindowAndReadsTheClockOnce) {
  // The clock function below captures nothing, so it can reach this counter only because it is
  // static.
  static int clockReads;
  // A static keeps its value when the test is repeated in the same process, hence the explicit
  // reset.
  clockReads = 0;
  // Start-up takes the time from this replaceable function, which lets the test count the reads.
  // Second 51 is one for which VersionCheckDue answers true.
  TMapMainWin::CurrentTime = [] {
    clockReads++;
    return QTime(9, 15, 51);
  };
  for (const auto& c :
       std::vector<std::pair<QPoint, QPoint>>{{{1001, 50}, {0, 0}}, {{1000, -100}, {1000, -100}}}) {
    // The position has to be in the settings before Start(), because the window is placed from it
    // while starting. The first pair is out of range and ends in the corner; the second lies on
    // both limits and is kept.
    QSettings().setValue("pos", c.first);
    std::unique_ptr<TMapMainWin> window(Start());
    EXPECT_EQ(window->pos(), c.second);
  }
  // Two windows were started, so two reads in all means one for each.
  EXPECT_EQ(clockReads, 2);
}

// The layout of a first start, with the 3D view and without.
TEST_F(MainWinTest, DocksTabsAndPagesAsBuilt) {
  for (const bool no3D : {false, true}) {
    SCOPED_TRACE(no3D ? "-no3D" : "with 3D");
    // Each pass gets its own window, destroyed at the end of the pass, so nothing built with the
    // 3D view carries over to the "-no3D" one.
    std::unique_ptr<TMapMainWin> window(Start(no3D ? QStringList{"-no3D"} : QStringList{}));
    TMapMainWin& w = *window;

    // Gathers the tab titles from left to right, so that one comparison checks the number, the
    // wording and the order of the tabs.
    auto titles = [](QTabWidget* tabs) {
      QStringList list;
      for (int i = 0; i < tabs->count(); i++) list << tabs->tabText(i);
      return list;
    };
    EXPECT_EQ(titles(w.InspectorTabs), (QStringList{"Objet sélectionné", "Liste de sélection",
                                                    "Inspecteur de classes", "Image", "MNT"}));
    // Titles alone don't prove which panel lies behind a tab, so some pages are also compared by
    // pointer.
    EXPECT_EQ(w.InspectorTabs->widget(0), w.InfoText);
    EXPECT_EQ(w.InspectorTabs->widget(4), w.MntDlg);
    EXPECT_TRUE(w.InfoText->isReadOnly());
    EXPECT_EQ(titles(w.AnalysisTabs), (QStringList{"Requêtes", "Résultats", "Analyse",
                                                   "Data Analyst", "Sentinel", "Segmentation"}));
    EXPECT_EQ(w.AnalysisTabs->widget(3), w.DataAnalyst);
    EXPECT_EQ(titles(w.WorkspaceTabs),
              (QStringList{"Représentations", "Cartes", "Base de données", "Annotations"}));
    EXPECT_EQ(w.WorkspaceTabs->widget(3), w.AnnotationDlg);
    QStringList move = {"Catalogue des communes", "Vue Globale", "Sylvane", "Vue 3D", "Profil"};
    // Without the 3D view its tab is left out and the others close up: "Profil" moves from index 4
    // to index 3.
    if (no3D) move.removeAll("Vue 3D");
    EXPECT_EQ(titles(w.MoveTabs), move);
    // Both sides are booleans: the panel must be null with "-no3D" and must exist without it. Code
    // using View3DDlg therefore has to allow for null.
    EXPECT_EQ(w.View3DDlg == nullptr, no3D);
    EXPECT_TRUE(w.InspectorTabs->isMovable());
    EXPECT_TRUE(w.AnalysisTabs->isMovable());
    EXPECT_FALSE(w.WorkspaceTabs->isMovable());
    EXPECT_FALSE(w.MoveTabs->isMovable());

    const QStringList dockTitles = {"Inspecteur d'objets", "Analyse et Requêtes",
                                    "Espace de travail", "Déplacement"};
    QStringList toggles;
    for (QDockWidget* dock : w.Docks()) {
      // Stops the test here, as the following lines dereference the dock.
      ASSERT_NE(dock, nullptr);
      EXPECT_EQ(dock->parent(), &w);
      // The user may move a dock to either side, but not to the top or bottom; all of them start
      // on the right.
      EXPECT_EQ(dock->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
      EXPECT_EQ(w.dockWidgetArea(dock), Qt::RightDockWidgetArea);
      EXPECT_TRUE(dock->objectName().isEmpty());
      toggles << dock->windowTitle();
    }
    EXPECT_EQ(toggles, dockTitles);
    // The bare "&Affichage" menu holds the four toggles, in the order of creation.
    ASSERT_NE(w.ViewMenu, nullptr);
    EXPECT_EQ(w.ViewMenu->title(), "&Affichage");
    QStringList menu;
    for (QAction* a : w.ViewMenu->actions()) menu << a->text();
    // Only the first four entries are compared, so the menu may go on with other commands after
    // the dock toggles.
    EXPECT_EQ(menu.mid(0, 4), dockTitles);

    // Shown: one tabbed place, "Espace de travail" in front.
    w.show();
    ASSERT_TRUE(vtest::WaitFor([&] { return w.isVisible(); }));
    // The tab bar shared by the docks is made by the main window's own layout, so pending events
    // are handled before looking for it.
    QCoreApplication::processEvents();
    QTabBar* bar = nullptr;
    // The search goes down through all descendants and also finds the bars inside the four tab
    // widgets. The one that joins the docks is a direct child of the window, and the count leaves
    // out a bar that has no tabs.
    for (QTabBar* b : w.findChildren<QTabBar*>()) {
      if (b->parent() == &w && b->count() > 0) bar = b;
    }
    ASSERT_NE(bar, nullptr);
    QStringList docked;
    for (int i = 0; i < bar->count(); i++) docked << bar->tabText(i);
    // The order on the bar is not the order of creation: "Déplacement", created last, comes first,
    // and "Espace de travail" sits at index 3, the current one.
    EXPECT_EQ(docked, (QStringList{"Déplacement", "Analyse et Requêtes", "Inspecteur d'objets",
                                   "Espace de travail"}));
    EXPECT_EQ(bar->currentIndex(), 3);
    EXPECT_EQ(bar->shape(), QTabBar::TriangularNorth);
  }
}

TEST_F(MainWinTest, CentralViewScrollAreaAndIdentity) {
  std::unique_ptr<TMapMainWin> window(Start());
  TMapMainWin& w = *window;
  ASSERT_NE(w.ScrollArea, nullptr);
  EXPECT_EQ(w.centralWidget(), w.ScrollArea);
  EXPECT_EQ(w.ScrollArea->widget(), w.View);
  // With a resizable widget the scroll area fits the view to its viewport, so the view's size
  // follows the window.
  EXPECT_TRUE(w.ScrollArea->widgetResizable());
  EXPECT_GE(w.ScrollArea->minimumWidth(), 600);
  for (QScrollBar* bar : {w.ScrollArea->horizontalScrollBar(), w.ScrollArea->verticalScrollBar()}) {
    // Without tracking, a scroll bar reports its new value when the slider is released, not at
    // each step of the drag.
    EXPECT_FALSE(bar->hasTracking());
    EXPECT_EQ(bar->singleStep(), 10);
  }
  EXPECT_NEAR(w.View->GetScale(), 10000., 1e-6);
  // The view works on the window's own Base member through a pointer, so it holds no data of its
  // own and must not be used after the window is gone.
  EXPECT_EQ(w.View->GeoBase(), &w.Base);
  // Qt offers a drag to the nearest ancestor that accepts drops. The view refuses them, so a file
  // dropped on the map reaches the window.
  EXPECT_FALSE(w.View->acceptDrops());
  EXPECT_TRUE(w.acceptDrops());

  // A QSettings made without arguments finds its store from these names, so changing one would
  // make the window look elsewhere for its saved position.
  EXPECT_EQ(QCoreApplication::organizationName(), "XUV");
  EXPECT_EQ(QCoreApplication::applicationName(), "Movela");
  EXPECT_EQ(QCoreApplication::organizationDomain(), "xuv.invalid");
  // Closing such a window deletes it. A test that owns the window through a unique_ptr must
  // therefore not close it, or it would be deleted twice.
  EXPECT_TRUE(w.testAttribute(Qt::WA_DeleteOnClose));
  ASSERT_NE(w.AnaglyphDlg, nullptr);
  // Having no parent makes this panel a window of its own, and Qt's parent ownership will not
  // delete it.
  EXPECT_EQ(w.AnaglyphDlg->parent(), nullptr);
  EXPECT_TRUE(w.AnaglyphDlg->isHidden());
  EXPECT_EQ(QString::fromStdString(w.AppDir), TFileTool::AppDir());
}

// Every row of the connection table made by the layout, undone with the same function
// pointers: a row that is missing, goes elsewhere or names another overload gives false.
TEST_F(MainWinTest, ConnectionTableRows) {
  using W = TMapMainWin;
  using V = TMapView;
  using Row = std::function<bool(W&)>;
  // The number labels a row in failure messages and lets the loop below pick out row 61. Labels 3,
  // 4 and 65 are not used, and the rows beyond the table share the label 0.
  const std::vector<std::pair<int, Row>> rows = {
      {1,
       [](W& w) {
         // disconnect() returns true only if it found the connection, and it removes it in doing
         // so. A row can therefore succeed only once for a given window.
         return QObject::disconnect(w.View, &V::sgUpdateSelection, &w, &W::UpdateSelection);
       }},
      {2,
       [](W& w) {
         return QObject::disconnect(w.View, &V::sgUpdateSelectionList, &w, &W::UpdateSelectionList);
       }},
      {5, [](W& w) { return QObject::disconnect(w.View, &V::sgUpdatePos, &w, &W::UpdatePos); }},
      {6,
       [](W& w) {
         return QObject::disconnect(w.SelectionDlg, &TSelectionDlg::sgUpdateSelection, &w,
                                    &W::UpdateSelection);
       }},
      {7,
       [](W& w) {
         return QObject::disconnect(w.SelectionDlg, &TSelectionDlg::sgUpdateSelectionFrame, w.View,
                                    &V::UpdateSelectionFrame);
       }},
      {8,
       [](W& w) {
         return QObject::disconnect(w.SelectionDlg, &TSelectionDlg::sgShowFrame, w.View,
                                    &V::ZoomSelectionFrame);
       }},
      {9,
       [](W& w) {
         // CenterView has a version taking a point and one taking two doubles, so its bare address
         // would be ambiguous. This row expects the point version; row 28 expects the other.
         return QObject::disconnect(w.SelectionDlg, &TSelectionDlg::sgCenterView, w.View,
                                    qOverload<XPt2D>(&V::CenterView));
       }},
      {10,
       [](W& w) {
         return QObject::disconnect(w.SelectionDlg, &TSelectionDlg::sgUpdateFrame, &w,
                                    &W::UpdateFrame);
       }},
      {11,
       [](W& w) {
         return QObject::disconnect(w.ClassDlg, &TClassDlg::sgUpdateSelection, &w,
                                    &W::UpdateSelection);
       }},
      {12,
       [](W& w) {
         return QObject::disconnect(w.ClassDlg, &TClassDlg::sgUpdateFrame, &w, &W::UpdateFrame);
       }},
      {13,
       [](W& w) {
         return QObject::disconnect(w.ClassDlg, &TClassDlg::sgZoomFrame, w.View, &V::ZoomFrame);
       }},
      {14,
       [](W& w) {
         return QObject::disconnect(w.GammaDlg, &TGammaDlg::sgUpdateGeoref, &w, &W::UpdateGeoref);
       }},
      {15,
       [](W& w) {
         return QObject::disconnect(w.GammaDlg, &TGammaDlg::sgUpdateBase, &w, &W::UpdateBase);
       }},
      {16,
       [](W& w) {
         // The view's click goes to three panels at once, here and in rows 18 and 35. Each link is
         // a separate connection and needs its own row.
         return QObject::disconnect(w.View, &V::sgClickPt, w.GammaDlg, &TGammaDlg::UpdatePix);
       }},
      {17,
       [](W& w) {
         return QObject::disconnect(w.MntDlg, &TMntDlg::sgUpdateBase, &w, &W::UpdateBase);
       }},
      {18,
       [](W& w) {
         return QObject::disconnect(w.View, &V::sgClickPt, w.MntDlg, &TMntDlg::UpdatePix);
       }},
      {19,
       [](W& w) {
         return QObject::disconnect(w.QueryDlg, &TQueryDlg::sgUpdateFrame, &w, &W::UpdateFrame);
       }},
      {20,
       [](W& w) {
         return QObject::disconnect(w.QueryDlg, &TQueryDlg::sgUpdateSelectionList, &w,
                                    &W::UpdateSelectionList);
       }},
      {21,
       [](W& w) {
         // A query arrives either as a file name or as a ready object, through two signals tied to
         // two overloads of RunQuery. The analyst panel follows the same pattern in rows 24 and
         // 25.
         return QObject::disconnect(w.QueryDlg, &TQueryDlg::sgOpenQueryFile, &w,
                                    qOverload<QString>(&W::RunQuery));
       }},
      {22,
       [](W& w) {
         return QObject::disconnect(w.QueryDlg, &TQueryDlg::sgRunQuery, &w,
                                    qOverload<XGeoQuery*>(&W::RunQuery));
       }},
      {23,
       [](W& w) {
         return QObject::disconnect(w.AnalystDlg, &TAnalystDlg::sgUpdateFrame, &w, &W::UpdateFrame);
       }},
      {24,
       [](W& w) {
         return QObject::disconnect(w.AnalystDlg, &TAnalystDlg::sgOpenAnalystFile, &w,
                                    qOverload<QString>(&W::RunAnalyst));
       }},
      {25,
       [](W& w) {
         return QObject::disconnect(w.AnalystDlg, &TAnalystDlg::sgRunAnalyst, &w,
                                    qOverload<XGeoAnalyst*>(&W::RunAnalyst));
       }},
      {26,
       [](W& w) {
         return QObject::disconnect(w.InfoDlg, &TInfoDlg::sgUpdateSelection, &w,
                                    &W::UpdateSelection);
       }},
      {27,
       [](W& w) {
         return QObject::disconnect(w.InfoDlg, &TInfoDlg::sgUpdateFrame, &w, &W::UpdateFrame);
       }},
      {28,
       [](W& w) {
         return QObject::disconnect(w.InfoDlg, &TInfoDlg::sgUpdatePosition, w.View,
                                    qOverload<double, double>(&V::CenterView));
       }},
      {29,
       [](W& w) {
         return QObject::disconnect(w.InfoDlg, &TInfoDlg::sgUpdateTarget, w.View, &V::Target);
       }},
      {30,
       [](W& w) {
         return QObject::disconnect(w.InfoDlg, &TInfoDlg::sgUpdateBase, &w, &W::UpdateBase);
       }},
      {31,
       [](W& w) {
         return QObject::disconnect(w.DataAnalyst, &TDataAnalyst::sgUpdateTarget, w.View,
                                    &V::Target);
       }},
      {32,
       [](W& w) {
         return QObject::disconnect(w.SentinelDlg, &TSentinelDlg::sgUpdateBase, &w, &W::UpdateBase);
       }},
      {33,
       [](W& w) {
         return QObject::disconnect(w.SentinelDlg, &TSentinelDlg::sgUpdateFrame, &w,
                                    &W::UpdateFrame);
       }},
      {34,
       [](W& w) {
         return QObject::disconnect(w.SentinelDlg, &TSentinelDlg::sgUpdateSelection, &w,
                                    &W::UpdateSelection);
       }},
      {35,
       [](W& w) {
         return QObject::disconnect(w.View, &V::sgClickPt, w.SentinelDlg, &TSentinelDlg::UpdatePix);
       }},
      {36,
       [](W& w) {
         return QObject::disconnect(w.SegmentationDlg, &TSegmentationDlg::sgCopyClipboard, w.View,
                                    &V::CopyClipboard);
       }},
      {37,
       [](W& w) {
         return QObject::disconnect(w.SegmentationDlg, &TSegmentationDlg::sgUpdateBase, &w,
                                    &W::UpdateBase);
       }},
      {38,
       [](W& w) {
         // The same signal also drives the window's UpdatePos in row 5; undoing one of the two
         // leaves the other in place.
         return QObject::disconnect(w.View, &V::sgUpdatePos, w.SegmentationDlg,
                                    &TSegmentationDlg::UpdatePos);
       }},
      {39,
       [](W& w) {
         return QObject::disconnect(w.View, &V::sgTarget, w.SegmentationDlg,
                                    &TSegmentationDlg::UpdateTarget);
       }},
      {40,
       [](W& w) {
         return QObject::disconnect(w.SegmentationDlg, &TSegmentationDlg::sgAddAnnotation, w.View,
                                    &V::AddAnnotation);
       }},
      {41,
       [](W& w) {
         return QObject::disconnect(w.BaseDlg, &TBaseDlg::sgUpdateFrame, &w, &W::UpdateFrame);
       }},
      {42,
       [](W& w) {
         return QObject::disconnect(w.MapDlg, &TMapDlg::sgUpdateFrame, &w, &W::UpdateFrame);
       }},
      {43,
       [](W& w) {
         return QObject::disconnect(w.RepresDlg, &TRepresDlg::sgUpdateFrame, &w, &W::UpdateFrame);
       }},
      {44,
       [](W& w) {
         return QObject::disconnect(w.RepresDlg, &TRepresDlg::sgUpdateBase, &w, &W::UpdateBase);
       }},
      {45,
       [](W& w) {
         return QObject::disconnect(w.RepresDlg, &TRepresDlg::sgRemoveClass, &w,
                                    qOverload<XGeoClass*>(&W::RemoveClass));
       }},
      {46,
       [](W& w) {
         return QObject::disconnect(w.View, &V::sgUpdateAnnotation, w.AnnotationDlg,
                                    &TAnnotationDlg::UpdateAnnotation);
       }},
      {47,
       [](W& w) {
         return QObject::disconnect(w.AnnotationDlg, &TAnnotationDlg::sgCenterView, w.View,
                                    qOverload<XPt2D>(&V::CenterView));
       }},
      {48,
       [](W& w) {
         return QObject::disconnect(w.AnnotationDlg, &TAnnotationDlg::sgSelectAnnotation, w.View,
                                    &V::SelectAnnotation);
       }},
      {49,
       [](W& w) {
         return QObject::disconnect(w.AnnotationDlg, &TAnnotationDlg::sgDeleteAnnotation, w.View,
                                    &V::DeleteAnnotation);
       }},
      {50,
       [](W& w) {
         return QObject::disconnect(w.AnnotationDlg, &TAnnotationDlg::sgUpdateFrame, &w,
                                    &W::UpdateFrame);
       }},
      {51,
       [](W& w) {
         return QObject::disconnect(w.CommuneDlg, &TCommuneDlg::sgUpdateSelection, &w,
                                    &W::UpdateSelection);
       }},
      {52,
       [](W& w) {
         return QObject::disconnect(w.CommuneDlg, &TCommuneDlg::sgLoadCadastre, &w,
                                    qOverload<QString>(&W::onWmsCadastre));
       }},
      {53,
       [](W& w) {
         return QObject::disconnect(w.CommuneDlg, &TCommuneDlg::sgUpdateSelectionFrame, w.View,
                                    &V::UpdateSelectionFrame);
       }},
      {54,
       [](W& w) {
         return QObject::disconnect(w.CommuneDlg, &TCommuneDlg::sgShowFrame, w.View,
                                    &V::ZoomSelectionFrame);
       }},
      {55,
       [](W& w) {
         return QObject::disconnect(w.CommuneDlg, &TCommuneDlg::sgHideOutFrame, &w, &W::hideOut);
       }},
      {56,
       [](W& w) {
         return QObject::disconnect(w.CommuneDlg, &TCommuneDlg::sgExportRasterData, &w,
                                    &W::onExportRasterFile);
       }},
      {57,
       [](W& w) {
         return QObject::disconnect(w.CommuneDlg, &TCommuneDlg::sgShowAll, &w, &W::showAll);
       }},
      {58,
       [](W& w) {
         return QObject::disconnect(w.QuickLookDlg, &TQuickLookDlg::sgCenterView, w.View,
                                    qOverload<XPt2D>(&V::CenterView));
       }},
      {59,
       [](W& w) {
         return QObject::disconnect(w.QuickLookDlg, &TQuickLookDlg::sgExportFrame, w.View,
                                    &V::ExportFrame);
       }},
      {60,
       [](W& w) {
         // The empty qOverload chooses the update() that takes no argument. Qt lets a slot take
         // fewer arguments than its signal sends, so the panel is simply repainted.
         return QObject::disconnect(w.View, &V::sgUpdateAnnotation, w.SylvaneDlg,
                                    qOverload<>(&QWidget::update));
       }},
      {61,
       [](W& w) {
         // With "-no3D" the panel is null; the test ends the expression there and gives false, the
         // result the loop expects for this row.
         return w.View3DDlg != nullptr &&
                QObject::disconnect(w.View3DDlg, &T3DViewDlg::sgUpdateTarget, w.View, &V::Target);
       }},
      {62,
       [](W& w) {
         return QObject::disconnect(w.ProfilDlg, &TProfilDlg::sgUpdateTarget, w.View, &V::Target);
       }},
      {63,
       [](W& w) {
         return QObject::disconnect(w.AnaglyphDlg, &TAnaglyphDlg::sgUpdateTarget, w.View,
                                    &V::Target);
       }},
      {64,
       [](W& w) {
         return QObject::disconnect(w.View, &V::sgTarget, w.AnaglyphDlg, &TAnaglyphDlg::GoTo);
       }},
      {66,
       [](W& w) {
         return QObject::disconnect(w.AnaglyphDlg, &TAnaglyphDlg::sgUpdateFrame, &w,
                                    &W::UpdateFrame);
       }},
      {67,
       [](W& w) {
         // Goes straight from one panel to the other, without passing through the window or the
         // view.
         return QObject::disconnect(w.AnaglyphDlg, &TAnaglyphDlg::sgUpdateAnnotation,
                                    w.AnnotationDlg, &TAnnotationDlg::UpdateAnnotation);
       }},
      {68,
       [](W& w) {
         return QObject::disconnect(w.AnaglyphDlg, &TAnaglyphDlg::sgCenterView, w.View,
                                    qOverload<XPt2D>(&V::CenterView));
       }},
      // Beyond the table: the panels that change the class lists stop the drawing first.
      {0,
       [](W& w) {
         return QObject::disconnect(w.RepresDlg, &TRepresDlg::sgStopRender, &w, &W::StopRendering);
       }},
      {0,
       [](W& w) {
         return QObject::disconnect(w.InfoDlg, &TInfoDlg::sgStopRender, &w, &W::StopRendering);
       }},
      // Beyond the table: the panel's edits mark the view's annotations modified.
      {0,
       [](W& w) {
         return QObject::disconnect(w.AnnotationDlg, &TAnnotationDlg::sgAnnotationsModified, w.View,
                                    &V::AnnotationsModified);
       }},
  };
  // Labels run from 1 to 68 without 3, 4 and 65, which makes 65 rows, and the three rows labelled
  // 0 bring the total to 68. A row added or dropped above has to be matched here.
  ASSERT_EQ(rows.size(), 68u);
  for (const bool no3D : {false, true}) {
    // The rows take the connections apart, so each pass needs a newly built window.
    std::unique_ptr<TMapMainWin> window(Start(no3D ? QStringList{"-no3D"} : QStringList{}));
    for (const auto& row : rows) {
      // True is expected everywhere except for row 61 on the "-no3D" pass.
      EXPECT_EQ(row.second(*window), !(no3D && row.first == 61))
          << "row " << row.first << (no3D ? " with -no3D" : "");
    }
  }
}

TEST_F(MainWinTest, MissingGridWarnsAndStartUpGoesOn) {
  UseProgramFolder(false);
  // The answer must be prepared before Start(), since the warning appears while the window is
  // still starting.
  auto box = vtest::AnswerMessageBox(QMessageBox::Ok);
  std::unique_ptr<TMapMainWin> window(Start());
  // The title, text and buttons mean something only if a box was really shown, so the test stops
  // here otherwise.
  ASSERT_TRUE(box->shown);
  EXPECT_EQ(box->title, "Velmor");
  EXPECT_EQ(box->text, "Impossible de charger la grille RGF93 !");
  EXPECT_EQ(box->standardButtons, QMessageBox::Ok);
  // The tabs exist, so start-up carried on to the layout after the box was answered.
  EXPECT_NE(window->MoveTabs, nullptr);
}

// The shipped grid, found in a program folder with an accented name.
TEST_F(MainWinTest, ShippedGridLoadsWithoutABox) {
  // Both projections are cleared first, so the value 6 read at the end can only have been set
  // during start-up.
  XGeoPref::ProjDefault = 0;
  XGeoPref::ProjView = 0;
  auto box = vtest::AnswerMessageBox(QMessageBox::Ok, 300);
  std::unique_ptr<TMapMainWin> window(Start());
  // The condition is never true, so this simply lets events run until the limit of 400, beyond the
  // 300 given to the box watcher above. A box that came late would still be noticed.
  vtest::WaitFor([] { return false; }, 400);
  EXPECT_FALSE(box->shown);
  EXPECT_TRUE(XGeoPref::HasGrid());
  EXPECT_EQ(XGeoPref::ProjDefault, 6);
  EXPECT_EQ(XGeoPref::ProjView, 6);
}

// Under French regional settings numbers still take a decimal point, in the toolkit's
// validators and in the C library that the toolkit-free classes use.
TEST_F(MainWinTest, NumbersUseTheDecimalPointWhateverTheRegion) {
  const QLocale savedDefault;
  // A null second argument only asks for the current setting. The name is copied because later
  // setlocale() calls may overwrite the buffer it points to.
  const std::string savedNumeric = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "fr_FR.UTF-8"), nullptr) << "fr_FR.UTF-8 is not installed";
  QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
  // The fault shows before the window: the comma is the decimal mark.
  ASSERT_EQ(std::strtod("2.5", nullptr), 2.);
  {
    std::unique_ptr<TMapMainWin> window(Start());
    // A validator takes the default locale when it is created, so it has to be made after Start()
    // to show what start-up chose.
    QDoubleValidator validator;
    QString text = "2.5";
    int pos = 0;
    EXPECT_EQ(validator.validate(text, pos), QValidator::Acceptable);
    text = "2,5";
    // Any answer but Acceptable will do, so it doesn't matter whether the comma makes the text
    // invalid or merely incomplete.
    EXPECT_NE(validator.validate(text, pos), QValidator::Acceptable);
    EXPECT_EQ(std::strtod("2.5", nullptr), 2.5);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.1f", 2.5);
    EXPECT_STREQ(buffer, "2.5");
  }
  // LC_ALL covers LC_NUMERIC too, so it has to come first; the other way round it would wipe out
  // the restored number format.
  std::setlocale(LC_ALL, "C");
  std::setlocale(LC_NUMERIC, savedNumeric.c_str());
  QLocale::setDefault(savedDefault);
}

}  // namespace
