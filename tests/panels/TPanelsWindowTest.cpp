// The maps, data-base, representation and results panels inside the main window: the
// Copy command follows the focus, merged and deleted classes go through the window's
// RemoveClass, the points made from shown results live and die with their class, and
// the commands that change class lists stop a render pass first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "RenderTestTools.h"
#include "TBaseDlg.h"
#include "TInfoDlg.h"
#include "TMapDlg.h"
#include "TMapView.h"
#include "TRepresDlg.h"
#include "TreePanelTestTools.h"
#include "WindowHarness.h"

namespace {

class PanelsWindowTest : public vtest::MainWinTest {
 protected:
  // Selects the classes in the representation panel, in that order.
  static void SelectClasses(TRepresDlg* panel, const std::vector<XGeoClass*>& classes) {
    QAbstractItemModel* model = panel->Tree()->model();
    QItemSelectionModel* selection = panel->Tree()->selectionModel();
    selection->clearSelection();
    for (XGeoClass* cls : classes)
      for (int row = 0; row < model->rowCount(); row++)
        if (model->index(row, 0).data(Qt::UserRole).value<XGeoClass*>() == cls)
          selection->select(model->index(row, 0),
                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // The window's objects of the source, in list order.
  static size_t CountIn(const XGeoBase& base, const XGeoVector* obj) {
    size_t found = 0;
    for (const XGeoMap* map : base.Maps) found += map->Contains(obj) ? 1 : 0;
    return found;
  }
  // Gives the tree of a workspace panel the keyboard focus, its tab made current.
  static void FocusTree(TMapMainWin* win, QWidget* panel, QTreeView* tree) {
    win->WorkspaceTabs->setCurrentWidget(panel);
    win->activateWindow();
    tree->setFocus();
    ASSERT_TRUE(vtest::WaitFor([&] { return QApplication::focusWidget() == tree; }));
  }

  std::vector<std::unique_ptr<vtest::Latch>> latches;
};

TEST_F(PanelsWindowTest, CopyCopiesThePanelThatHasTheFocus) {
  TMapMainWin* win = OpenWindow();
  auto* source = vtest::MakeSource("roads.shp", 3, win->Base.AddClass("routes", "roads"));
  win->Base.AddMap(source);
  win->Base.SortClass();
  win->UpdateBase(false);
  FocusTree(win, win->MapDlg, win->MapDlg->Tree());
  win->onCopy();
  EXPECT_EQ(vtest::ClipboardText(), "roads.shp\t\t3\n");
  FocusTree(win, win->BaseDlg, win->BaseDlg->Tree());
  win->onCopy();
  EXPECT_EQ(vtest::ClipboardText(), "routes\t\t3\n\troads\t3\n");
}

// Classes "roads" in layers A, B and C, and "rivers" in A.
TEST_F(PanelsWindowTest, MergedClassesLeaveTheBaseThroughTheWindow) {
  TMapMainWin* win = OpenWindow();
  XGeoBase& base = win->Base;
  auto* source = new XGeoMap("src");
  std::vector<XGeoClass*> roads;
  std::vector<XGeoVector*> objects;
  for (const char* layer : {"A", "B", "C"}) {
    XGeoClass* cls = base.AddClass(layer, "roads");
    for (int i = 0; i < 3; i++) objects.push_back(vtest::AddLabel(source, cls, i, layer[0]));
    roads.push_back(cls);
  }
  XGeoClass* rivers = base.AddClass("A", "rivers");
  vtest::AddLabel(source, rivers, 5., 5.);
  base.AddMap(source);
  base.SortClass();
  win->UpdateBase(false);
  SelectClasses(win->RepresDlg, {roads[0], roads[1], roads[2], rivers});
  win->RepresDlg->Merge();
  ASSERT_EQ(base.Layers.size(), 1u);
  EXPECT_EQ(base.FindClass("A", "roads"), roads[0]);
  EXPECT_EQ(base.FindClass("A", "rivers"), rivers);
  EXPECT_EQ(roads[0]->Objects, objects);
  EXPECT_EQ(rivers->Objects.size(), 1u);
  for (XGeoVector* obj : objects) {
    EXPECT_EQ(obj->OwnerClass, roads[0]);
    EXPECT_EQ(CountIn(base, obj), 1u);
  }
  // The panels show the base after the merge.
  EXPECT_EQ(win->RepresDlg->Tree()->model()->rowCount(), 2);
  EXPECT_EQ(win->BaseDlg->Tree()->model()->rowCount(), 1);
  // Deleting both rows empties the base of its classes and of the source they held.
  SelectClasses(win->RepresDlg, {rivers, roads[0]});
  win->RepresDlg->Delete();
  EXPECT_EQ(base.NbClass(), 0u);
  EXPECT_TRUE(base.Maps.empty());
  EXPECT_EQ(win->RepresDlg->Tree()->model()->rowCount(), 0);
}

TEST_F(PanelsWindowTest, PointsFromShownResultsGoWithTheirClassOrANewProject) {
  TMapMainWin* win = OpenWindow();
  for (int i = 0; i < 3; i++) {
    auto* item = new XGeoInfoDataXY(nullptr, {"result " + std::to_string(i)});
    item->Point = XPt2D(100. + i, 200. + i);
    win->Results.push_back(item);
  }
  win->ShowResults("T");
  EXPECT_EQ(win->InfoDlg->Title, "T");
  EXPECT_EQ(win->InfoDlg->Proxy()->rowCount(), 3);
  win->InfoDlg->CreatePoints();
  XGeoClass* cls = win->Base.FindClass("Label", "T");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->Objects.size(), 3u);
  ASSERT_NE(win->Base.FindMap("T"), nullptr);
  // The refresh shows the new class in the panels.
  EXPECT_EQ(win->RepresDlg->Tree()->model()->rowCount(), 1);
  EXPECT_EQ(win->MapDlg->Tree()->model()->rowCount(), 1);
  win->RemoveClass(cls);
  EXPECT_EQ(win->Base.FindMap("T"), nullptr);
  EXPECT_EQ(win->Base.FindLayer("Label"), nullptr);
  // Made again, the labels go with the new project (LeakSanitizer checks the rest).
  win->InfoDlg->CreatePoints();
  ASSERT_NE(win->Base.FindMap("T"), nullptr);
  win->newFile();
  EXPECT_TRUE(win->Base.Maps.empty());
  EXPECT_EQ(win->Base.FindLayer("Label"), nullptr);
}

// Each command runs while a render pass is held inside the latched class; without the
// stop, the pass would go on through the class lists after the command moved them.
TEST_F(PanelsWindowTest, ListChangesDuringARenderPassAreClean) {
  const std::vector<std::function<void(TMapMainWin*, XGeoClass*, XGeoClass*)>> commands = {
      [](TMapMainWin* win, XGeoClass* points, XGeoClass* other) {
        SelectClasses(win->RepresDlg, {points, other});
        win->RepresDlg->Merge();
        EXPECT_EQ(points->Objects.size(), 200011u);
        EXPECT_EQ(win->Base.NbClass(), 1u);
      },
      [](TMapMainWin* win, XGeoClass* points, XGeoClass*) {
        SelectClasses(win->RepresDlg, {points});
        win->RepresDlg->GoFront();
        EXPECT_EQ(win->Base.Class(win->Base.NbClass() - 1), points);
      },
      [](TMapMainWin* win, XGeoClass*, XGeoClass*) {
        auto* item = new XGeoInfoDataXY(nullptr, {"here"});
        item->Point = XPt2D(10., 10.);
        win->Results.push_back(item);
        win->ShowResults("T");
        win->InfoDlg->CreatePoints();
        EXPECT_NE(win->Base.FindClass("Label", "T"), nullptr);
      },
  };
  for (size_t i = 0; i < commands.size(); i++) {
    TMapMainWin* win = OpenWindow();
    // The window goes at the end of the test, after passes that still hold the latch.
    latches.push_back(std::make_unique<vtest::Latch>());
    vtest::Latch& latch = *latches.back();
    // The pass waits inside the class's first object until the latch opens.
    latch.Close();
    XGeoClass* points = vtest::AddLatchedPoints(win->Base, &latch);
    // A full list: the merge's first append moves it while the pass would still read it.
    points->Objects.shrink_to_fit();
    auto* map = new XGeoMap("other");
    XGeoClass* other = win->Base.AddClass("autre", "points");
    for (int k = 0; k < 10; k++) vtest::AddLabel(map, other, 3. * k, 4. * k);
    win->Base.AddMap(map);
    win->Base.SortClass();
    win->UpdateBase(false);
    win->View->ZoomFrame(&win->Base.Bounds);
    win->View->update();
    ASSERT_TRUE(vtest::WaitFor([&] { return latch.Entered() > 0; }, 10000)) << i;
    ASSERT_FALSE(win->View->RenderThread().Idle());
    // After the window's own connection: the pass has ended when the panel goes on.
    std::vector<bool> idleAtStop;
    const auto record = [&] { idleAtStop.push_back(win->View->RenderThread().Idle()); };
    QObject::connect(win->RepresDlg, &TRepresDlg::sgStopRender, win, record);
    QObject::connect(win->InfoDlg, &TInfoDlg::sgStopRender, win, record);
    // The latch opens while the command waits for the stop: the pass then goes on to
    // its next object and ends there.
    std::thread opener([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      latch.Open();
    });
    commands[i](win, points, other);
    opener.join();
    EXPECT_EQ(idleAtStop, std::vector<bool>{true}) << i;
    win->StopRendering();
  }
}

}  // namespace
