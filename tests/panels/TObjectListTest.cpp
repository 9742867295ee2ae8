// What the class inspector and the selection panel share, run over both: the click toggle
// of the state columns and the two representation commands, also during a render pass.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "DialogAnswer.h"
#include "MapViewTestTools.h"
#include "PanelTestTools.h"
#include "TClassDlg.h"
#include "TSelectionDlg.h"
#include "XGeoRepres.h"

using ptest::PanelBase;

namespace {

// One of the two panels over a given list of objects of one class "c"/"objets".
struct Panel {
  virtual ~Panel() = default;
  virtual QWidget* Widget() = 0;
  virtual QTreeView* Tree() = 0;
  virtual void Show(XGeoBase* base, std::vector<XGeoVector*>& objects) = 0;
  virtual void ChangeRepres() = 0;
  virtual void DeleteRepres() = 0;
  // The frame that a click in column 0 announces.
  virtual bool FrameIsTheBase() const = 0;
  // Counts the panel's signals.
  std::vector<XFrame> frames;
  int stops = 0;
  std::function<void()> onStop;
};

struct Inspector : Panel {
  TClassDlg dlg;
  Inspector() {
    QObject::connect(&dlg, &TClassDlg::sgUpdateFrame, [this](XFrame* f) { frames.push_back(*f); });
    QObject::connect(&dlg, &TClassDlg::sgStopRender, [this] {
      stops++;
      if (onStop) onStop();
    });
  }
  QWidget* Widget() override { return &dlg; }
  QTreeView* Tree() override { return dlg.Tree(); }
  void Show(XGeoBase* base, std::vector<XGeoVector*>&) override {
    dlg.SetBase(base);
    dlg.UpdateBase();
    dlg.ThemeCombo()->setCurrentIndex(dlg.ThemeCombo()->findText("c"));
    dlg.ClassCombo()->setCurrentIndex(dlg.ClassCombo()->findText("objets"));
    dlg.ViewClass();
  }
  void ChangeRepres() override { dlg.ChangeRepres(); }
  void DeleteRepres() override { dlg.DeleteRepres(); }
  bool FrameIsTheBase() const override { return true; }
};

struct Selection : Panel {
  TSelectionDlg dlg;
  Selection() {
    QObject::connect(&dlg, &TSelectionDlg::sgUpdateFrame,
                     [this](XFrame* f) { frames.push_back(*f); });
    QObject::connect(&dlg, &TSelectionDlg::sgStopRender, [this] {
      stops++;
      if (onStop) onStop();
    });
  }
  QWidget* Widget() override { return &dlg; }
  QTreeView* Tree() override { return dlg.Tree(); }
  void Show(XGeoBase* base, std::vector<XGeoVector*>& objects) override {
    dlg.SetBase(base);
    dlg.SetSelection(&objects);
  }
  void ChangeRepres() override { dlg.ChangeRepres(); }
  void DeleteRepres() override { dlg.DeleteRepres(); }
  bool FrameIsTheBase() const override { return false; }
};

using PanelMaker = std::function<std::unique_ptr<Panel>()>;

class ObjectListTest : public ::testing::TestWithParam<PanelMaker> {
 protected:
  void SetUp() override {
    cls = data.Class("c", "objets");
    // Five objects, the first and the third far apart.
    const XFrame frames[] = {XFrame(0, 0, 10, 10), XFrame(20, 0, 30, 10),
                             XFrame(5000, 7000, 5010, 7010), XFrame(40, 0, 50, 10),
                             XFrame(60, 0, 70, 10)};
    for (const XFrame& f : frames) objects.push_back(data.Add(cls, f, {"nom", "x"}));
    data.base.Bounds = XFrame(-100, -100, 6000, 8000);
    panel = GetParam()();
    panel->Widget()->resize(700, 500);
    panel->Show(&data.base, objects);
    panel->Widget()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->Widget()));
  }
  void TearDown() override { vtest::CancelDialogAnswers(); }

  // Selects the rows of the tree (its proxy) as a whole.
  void SelectRows(std::initializer_list<int> rows) {
    QTreeView* tree = panel->Tree();
    tree->selectionModel()->clearSelection();
    for (int row : rows)
      tree->selectionModel()->select(tree->model()->index(row, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  XGeoVector* RowObject(int row) {
    return panel->Tree()->model()->index(row, 0).data(Qt::UserRole).value<XGeoVector*>();
  }

  PanelBase data;
  XGeoClass* cls = nullptr;
  std::vector<XGeoVector*> objects;
  std::unique_ptr<Panel> panel;
};

TEST_P(ObjectListTest, ColumnZeroGivesTheSelectedRowsTheOppositeOfTheClickedBit) {
  RowObject(2)->SetVisible(false);  // the clicked object is hidden: all three get drawn
  SelectRows({0, 1});
  const uint32_t count = data.base.UpdateCount;
  ptest::ClickCell(panel->Tree(), 2, 0, Qt::ControlModifier);
  ASSERT_EQ(panel->Tree()->selectionModel()->selectedRows().size(), 3);
  for (int row = 0; row < 3; row++) EXPECT_TRUE(RowObject(row)->IsVisible()) << row;
  EXPECT_EQ(data.base.UpdateCount, count + 1);
  ASSERT_EQ(panel->frames.size(), 1u);
  const XFrame& f = panel->frames[0];
  const XFrame expected = panel->FrameIsTheBase() ? data.base.Frame() : XFrame(0, 0, 5010, 7010);
  EXPECT_EQ(f.Xmin, expected.Xmin);
  EXPECT_EQ(f.Ymin, expected.Ymin);
  EXPECT_EQ(f.Xmax, expected.Xmax);
  EXPECT_EQ(f.Ymax, expected.Ymax);
  EXPECT_EQ(panel->Tree()->model()->index(2, 0).data(), QVariant(true));

  // A second click in the column takes the bit away from the three again.
  ptest::ClickCell(panel->Tree(), 2, 0, Qt::ControlModifier);  // deselects row 2
  for (int row = 0; row < 2; row++) EXPECT_FALSE(RowObject(row)->IsVisible()) << row;
  EXPECT_TRUE(RowObject(2)->IsVisible());
  EXPECT_EQ(panel->frames.size(), 2u);
}

TEST_P(ObjectListTest, ColumnOneChangesSelectableBitsSilentlyAndColumnTwoNothing) {
  SelectRows({0, 1});
  const uint32_t count = data.base.UpdateCount;
  ptest::ClickCell(panel->Tree(), 3, 1, Qt::ControlModifier);
  for (int row : {0, 1, 3}) EXPECT_FALSE(RowObject(row)->State & XGeoStateSelectable) << row;
  EXPECT_TRUE(RowObject(2)->State & XGeoStateSelectable);
  EXPECT_EQ(panel->Tree()->model()->index(3, 1).data(), QVariant(false));
  ptest::ClickCell(panel->Tree(), 4, 2, Qt::ControlModifier);
  for (int row : {0, 1, 2, 3, 4}) EXPECT_TRUE(RowObject(row)->IsVisible()) << row;
  EXPECT_TRUE(RowObject(4)->State & XGeoStateSelectable);
  EXPECT_EQ(data.base.UpdateCount, count);
  EXPECT_TRUE(panel->frames.empty());
}

// Presses the style dialog's "OK" or "Annuler".
std::function<void(QDialog*)> Press(const char* text) {
  return [text](QDialog* dialog) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->text() == QString::fromLatin1(text)) return b->click();
    ADD_FAILURE() << "no button " << text;
    dialog->reject();
  };
}

TEST_P(ObjectListTest, ChangeRepresGivesEachSelectedObjectItsOwnCopy) {
  // The first row's own style is where the edit starts.
  auto* own = new XGeoRepres;
  own->color = 0x123456;
  own->size = 7;
  own->owned = true;
  RowObject(0)->SetRepres(own);
  const XGeoRepres style = *own;
  SelectRows({0, 1, 2, 3, 4});

  // Cancelled: nothing changes.
  auto seen = vtest::AnswerNextDialog(Press("Annuler"));
  panel->ChangeRepres();
  EXPECT_TRUE(seen->shown);
  EXPECT_EQ(RowObject(0)->Repres(), own);
  EXPECT_EQ(RowObject(1)->Repres(), &cls->ClassRepres);
  EXPECT_TRUE(panel->frames.empty());
  EXPECT_EQ(panel->stops, 0);

  // Accepted: five owned copies, the stop coming before the first of them.
  std::vector<XGeoRepres*> atStop;
  panel->onStop = [&] {
    for (int row = 0; row < 5; row++) atStop.push_back(RowObject(row)->Repres());
  };
  const uint32_t count = data.base.UpdateCount;
  seen = vtest::AnswerNextDialog(Press("OK"));
  panel->ChangeRepres();
  EXPECT_TRUE(seen->shown);
  EXPECT_EQ(panel->stops, 1);
  ASSERT_EQ(atStop.size(), 5u);
  EXPECT_EQ(atStop[0], own);
  std::set<XGeoRepres*> copies;
  for (int row = 0; row < 5; row++) {
    XGeoRepres* r = RowObject(row)->Repres();
    EXPECT_NE(r, &cls->ClassRepres);
    EXPECT_TRUE(*r == style) << row;
    EXPECT_TRUE(r->owned) << row;
    copies.insert(r);
  }
  EXPECT_EQ(copies.size(), 5u);
  EXPECT_EQ(data.base.UpdateCount, count + 1);
  ASSERT_EQ(panel->frames.size(), 1u);
  EXPECT_EQ(panel->frames[0].Xmax, data.base.Frame().Xmax);

  // Deleting brings the class style back on the selected rows only.
  SelectRows({1, 3});
  panel->onStop = nullptr;
  panel->DeleteRepres();
  EXPECT_EQ(panel->stops, 2);
  EXPECT_EQ(RowObject(1)->Repres(), &cls->ClassRepres);
  EXPECT_EQ(RowObject(3)->Repres(), &cls->ClassRepres);
  EXPECT_NE(RowObject(0)->Repres(), &cls->ClassRepres);
  EXPECT_EQ(panel->frames.size(), 2u);

  // No selection: nothing happens, no dialog, no stop.
  SelectRows({});
  panel->DeleteRepres();
  panel->ChangeRepres();
  EXPECT_EQ(panel->stops, 2);
  EXPECT_EQ(panel->frames.size(), 2u);
}

TEST_P(ObjectListTest, AnObjectWithoutItsOwnStyleStartsFromItsClassStyle) {
  // An object whose Repres is its class's starts from a copy of that.
  cls->ClassRepres.color = 0x00AA00;
  SelectRows({4});
  auto seen = vtest::AnswerNextDialog(Press("OK"));
  panel->ChangeRepres();
  ASSERT_TRUE(seen->shown);
  XGeoRepres* r = RowObject(4)->Repres();
  ASSERT_NE(r, &cls->ClassRepres);
  EXPECT_EQ(r->color, 0x00AA00u);
}

INSTANTIATE_TEST_SUITE_P(
    Panels, ObjectListTest,
    ::testing::Values(PanelMaker([] { return std::unique_ptr<Panel>(new Inspector); }),
                      PanelMaker([] { return std::unique_ptr<Panel>(new Selection); })),
    [](const ::testing::TestParamInfo<PanelMaker>& info) {
      return info.index == 0 ? std::string("ClassInspector") : std::string("SelectionPanel");
    });

// Both commands while a render pass is held inside the class: the panel's stop, wired as
// the window wires it, ends the pass before any style is freed.
class ObjectListRenderTest : public ::testing::TestWithParam<PanelMaker> {};

TEST_P(ObjectListRenderTest, CommandsDuringARenderPassAreClean) {
  vtest::PrefGuard guard;
  vtest::Latch latch;
  vtest::ViewFixture f(&latch);
  ASSERT_TRUE(vtest::Settle(f.view));
  f.data.base.SortClass();
  std::vector<XGeoVector*> objects{f.square.get()};
  // The class of the fixture is "Couche"/"Carre": show it under the names the panels use.
  f.cls->OwnerLayer->SetName("c");
  f.cls->SetName("objets");
  std::unique_ptr<Panel> panel = GetParam()();
  panel->Show(&f.data.base, objects);
  panel->onStop = [&] { f.view->StopAndWait(); };
  QTreeView* tree = panel->Tree();
  tree->selectionModel()->select(tree->model()->index(0, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);

  for (int command = 0; command < 2; command++) {
    ASSERT_TRUE(vtest::HoldPass(f, latch));
    std::thread opener([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      latch.Open();
    });
    if (command == 0) {
      auto seen = vtest::AnswerNextDialog(Press("OK"));
      panel->ChangeRepres();
      EXPECT_TRUE(seen->shown);
      EXPECT_TRUE(f.square->Repres()->owned);
    } else {
      panel->DeleteRepres();
      EXPECT_EQ(f.square->Repres(), &f.cls->ClassRepres);
    }
    opener.join();
    EXPECT_EQ(panel->stops, command + 1);
    ASSERT_TRUE(vtest::Settle(f.view));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Panels, ObjectListRenderTest,
    ::testing::Values(PanelMaker([] { return std::unique_ptr<Panel>(new Inspector); }),
                      PanelMaker([] { return std::unique_ptr<Panel>(new Selection); })),
    [](const ::testing::TestParamInfo<PanelMaker>& info) {
      return info.index == 0 ? std::string("ClassInspector") : std::string("SelectionPanel");
    });

}  // namespace
