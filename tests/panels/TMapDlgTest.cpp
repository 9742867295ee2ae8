// The maps panel on a small in-memory base: the tree of the sources and group sources,
// its copy, and the clicks on the state columns.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <memory>

#include "TMapDlg.h"
#include "TreePanelTestTools.h"

namespace {

using vtest::ShowsIcon;

// Each test fills the base itself, because several need other sources or none. FillGroupAndSource
// is the shared filling for the tests on a group.
class MapDlgTest : public vtest::PanelTest<TMapDlg> {
 protected:
  // A group source g holding a (10 labels), b (0) and c (5), then a plain source of
  // 120 labels.
  void FillGroupAndSource() {
    group = new XGeoMap("g");
    a = vtest::MakeSource("a", 10, nullptr, 0., 0.);
    b = vtest::MakeSource("b", 0);
    c = vtest::MakeSource("c", 5, nullptr, 100., 50.);
    group->AddObject(a);
    group->AddObject(b);
    group->AddObject(c);
    // Only the group goes to the base; a, b and c hang under it, so the tree has two top rows
    // rather than five.
    base.AddMap(group);
    plain = vtest::MakeSource("roads.shp", 120, nullptr, 500., 500.);
    base.AddMap(plain);
    base.UpdateFrame();
    // Comes last because the panel takes its tree here; a source added afterwards would have no
    // row until another SetBase.
    panel.SetBase(&base);
  }

  // Null in a test that does not call FillGroupAndSource.
  XGeoMap *group = nullptr, *a = nullptr, *b = nullptr, *c = nullptr, *plain = nullptr;
};

TEST_F(MapDlgTest, ASourceIsOneRowWithItsCountAndIconsAndNoChild) {
  base.AddMap(vtest::MakeSource("roads.shp", 120));
  panel.SetBase(&base);
  ASSERT_EQ(Model()->rowCount(), 1);
  EXPECT_EQ(Model()->columnCount(), 4);
  EXPECT_EQ(Row(0).data().toString(), "roads.shp");
  EXPECT_EQ(Row(0, {}, 1).data().toString(), "120");
  EXPECT_TRUE(ShowsIcon(Row(0, {}, 2).data(Qt::DecorationRole), ":/images/vector_view.png"));
  EXPECT_TRUE(ShowsIcon(Row(0, {}, 3).data(Qt::DecorationRole), ":/images/vector_sel.png"));
  // The state columns speak by icon alone, so their text must stay empty.
  EXPECT_EQ(Row(0, {}, 2).data().toString(), "");
  EXPECT_FALSE(Row(0).data(Qt::DecorationRole).isValid());
  // The 120 labels are counted but are not rows.
  EXPECT_EQ(Model()->rowCount(Row(0)), 0);
  EXPECT_FALSE(Model()->hasChildren(Row(0)));
  // A valid value in this role would make the view draw a check box beside the name.
  EXPECT_FALSE(Row(0).data(Qt::CheckStateRole).isValid());
  EXPECT_EQ(Model()->headerData(0, Qt::Horizontal).toString(), "Nom");
  EXPECT_EQ(Model()->headerData(1, Qt::Horizontal).toString(), "Nb. d'objets");
  EXPECT_EQ(Model()->headerData(2, Qt::Horizontal).toString(), "");
  EXPECT_FALSE(Model()->headerData(0, Qt::Vertical).isValid());
}

TEST_F(MapDlgTest, AGroupShowsItsSourcesExpandedUnderIt) {
  FillGroupAndSource();
  ASSERT_EQ(Model()->rowCount(), 2);
  const QModelIndex g = Row(0);
  EXPECT_EQ(g.data().toString(), "g");
  // A group counts its direct sources, 3, not the 15 labels they hold together.
  EXPECT_EQ(Row(0, {}, 1).data().toString(), "3");
  ASSERT_EQ(Model()->rowCount(g), 3);
  EXPECT_TRUE(panel.Tree()->isExpanded(g));
  const char* names[] = {"a", "b", "c"};
  const char* counts[] = {"10", "0", "5"};
  for (int i = 0; i < 3; i++) {
    const QModelIndex child = Row(i, g);
    EXPECT_EQ(child.data().toString(), names[i]);
    EXPECT_EQ(Row(i, g, 1).data().toString(), counts[i]);
    EXPECT_EQ(Model()->parent(child), g) << names[i];
    // Index equality includes the column, so the parent of a cell in column 3 must still be the
    // group's column 0 index.
    EXPECT_EQ(Model()->parent(Row(i, g, 3)), g) << names[i];
    EXPECT_EQ(Model()->rowCount(child), 0);
  }
  EXPECT_FALSE(Model()->parent(g).isValid());
  EXPECT_FALSE(Row(3, g).isValid());
  EXPECT_FALSE(Row(0, {}, 4).isValid());
  // By Qt's convention only column 0 carries children, so the group's count cell has none.
  EXPECT_EQ(Model()->rowCount(Row(0, {}, 1)), 0);
  const int widths[] = {200, 80, 20, 20};
  for (int column = 0; column < 4; column++)
    EXPECT_EQ(panel.Tree()->columnWidth(column), widths[column]) << column;
}

TEST_F(MapDlgTest, CopyFollowsTheDataWhetherExpandedOrNot) {
  FillGroupAndSource();
  // A top row puts two tabs between name and count, a child row one tab before its name and one
  // after, so the counts line up in the third field.
  const QString expected = "g\t\t3\n\ta\t10\n\tb\t0\n\tc\t5\nroads.shp\t\t120\n";
  panel.CopyClipboard();
  EXPECT_EQ(vtest::ClipboardText(), expected);
  panel.Tree()->collapse(Row(0));
  // Without this marker the second check would pass on the text left by the first copy.
  vtest::SetClipboardText("before");
  panel.CopyClipboard();
  EXPECT_EQ(vtest::ClipboardText(), expected);
}

TEST_F(MapDlgTest, CopyOfNoSourceIsEmptyAndWithoutBaseTheClipboardStays) {
  TMapDlg bare;
  vtest::SetClipboardText("kept");
  bare.CopyClipboard();
  EXPECT_EQ(vtest::ClipboardText(), "kept");
  // With a base that holds no source the copy does write, replacing "kept" with an empty text.
  panel.SetBase(&base);
  panel.CopyClipboard();
  EXPECT_EQ(vtest::ClipboardText(), "");
}

// A name made from a file path is UTF-8; one read from a file's texts is Latin-1.
TEST_F(MapDlgTest, NamesShowAsUtf8WhenValidElseLatin1) {
  // C3 AA is the UTF-8 pair for ê, so this name decodes as it is.
  base.AddMap(new XGeoMap("for\xC3\xAAt.shp"));
  // E9 opens a three-byte UTF-8 sequence, but "s" cannot continue it; the name is therefore read
  // as Latin-1, where E9 is é.
  base.AddMap(new XGeoMap("r\xE9seau"));
  panel.SetBase(&base);
  EXPECT_EQ(Row(0).data().toString(), QString::fromUtf8("forêt.shp"));
  EXPECT_EQ(Row(1).data().toString(), QString::fromUtf8("réseau"));
  panel.CopyClipboard();
  EXPECT_EQ(vtest::ClipboardText(), QString::fromUtf8("forêt.shp\t\t0\nréseau\t\t0\n"));
}

TEST_F(MapDlgTest, ColumnTwoSwitchesTheWholeSourceAndEmitsTheBaseFrame) {
  FillGroupAndSource();
  vtest::FrameCatcher frames(&panel);
  const uint32_t count = base.UpdateCount;
  // Another row selected too: only the clicked source changes.
  panel.Tree()->selectionModel()->select(Row(1), QItemSelectionModel::Select);
  vtest::ClickCell(panel.Tree(), Row(0, {}, 2));
  EXPECT_FALSE(group->IsVisible());
  for (const XGeoMap* map : {a, b, c}) EXPECT_FALSE(map->IsVisible()) << map->Name();
  for (const XGeoObject* obj : a->Objects) EXPECT_FALSE(obj->IsVisible());
  EXPECT_TRUE(plain->IsVisible());
  EXPECT_TRUE(plain->Objects[0]->IsVisible());
  // One click counts as one update, though it changes the group, three sources and 15 labels.
  EXPECT_EQ(base.UpdateCount, count + 1);
  ASSERT_EQ(frames.frames.size(), 1u);
  EXPECT_TRUE(vtest::SameFrame(frames.frames[0], base.Frame()));
  EXPECT_TRUE(ShowsIcon(Row(0, {}, 2).data(Qt::DecorationRole), ":/images/vector_noview.png"));
  // A click on a child row switches that source alone.
  vtest::ClickCell(panel.Tree(), Row(0, Row(0), 2));
  EXPECT_TRUE(a->IsVisible());
  // Showing a child leaves the group's own bit off, so the next click on the group goes by that
  // bit and shows everything, c's labels included.
  EXPECT_FALSE(group->IsVisible());
  vtest::ClickCell(panel.Tree(), Row(0, {}, 2));
  EXPECT_TRUE(group->IsVisible());
  for (const XGeoObject* obj : c->Objects) EXPECT_TRUE(obj->IsVisible());
  EXPECT_EQ(frames.frames.size(), 3u);
  EXPECT_EQ(base.UpdateCount, count + 3);
}

TEST_F(MapDlgTest, ColumnThreeSwitchesSelectabilityWithoutSignalAndOthersDoNothing) {
  FillGroupAndSource();
  QSignalSpy spy(&panel, &TMapDlg::sgUpdateFrame);
  const uint32_t count = base.UpdateCount;
  vtest::ClickCell(panel.Tree(), Row(1, {}, 3));
  EXPECT_EQ(plain->State & XGeoStateSelectable, 0u);
  for (const XGeoObject* obj : plain->Objects) EXPECT_EQ(obj->State & XGeoStateSelectable, 0u);
  EXPECT_NE(group->State & XGeoStateSelectable, 0u);
  EXPECT_TRUE(ShowsIcon(Row(1, {}, 3).data(Qt::DecorationRole), ":/images/vector_nosel.png"));
  for (int column : {0, 1}) {
    const uint32_t state = plain->State;
    vtest::ClickCell(panel.Tree(), Row(1, {}, column));
    EXPECT_EQ(plain->State, state) << column;
  }
  // No mouse click can yield an invalid index, so the slot is called directly.
  panel.ClickList(QModelIndex());
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(base.UpdateCount, count);
  vtest::ClickCell(panel.Tree(), Row(1, {}, 3));
  EXPECT_NE(plain->Objects[7]->State & XGeoStateSelectable, 0u);
}

// The shown tree is taken with the model: a source added later appears at the next
// SetBase, while the counts are read at each paint.
TEST_F(MapDlgTest, NewSourcesWaitForTheNextSetBaseWhileCountsAreLive) {
  FillGroupAndSource();
  base.AddMap(vtest::MakeSource("late", 2));
  vtest::AddLabel(plain, nullptr, 1., 1.);
  EXPECT_EQ(Model()->rowCount(), 2);
  // The label just added shows without a new SetBase: 120 + 1.
  EXPECT_EQ(Row(1, {}, 1).data().toString(), "121");
  QAbstractItemModel* before = Model();
  panel.SetBase(&base);
  // The model is replaced, not refilled, so indexes taken before SetBase must not be used after
  // it.
  EXPECT_NE(Model(), before);
  EXPECT_EQ(Model()->rowCount(), 3);
  // A null base leaves the present rows in place.
  panel.SetBase(nullptr);
  EXPECT_EQ(Model()->rowCount(), 3);
}

}  // namespace
