// The data-base panel on a small in-memory base: layers and classes with their counts,
// the layer rows' colour, the clicks on the state columns and the copy.
#include <gtest/gtest.h>

#include <QAction>
#include <QBrush>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include "TBaseDlg.h"
#include "TreePanelTestTools.h"

namespace {

using vtest::ShowsIcon;

// Tests call Fill themselves, so that some can start from a base with nothing in it.
class BaseDlgTest : public vtest::PanelTest<TBaseDlg> {
 protected:
  // Layer "routes" with "roads" (3 objects) and "paths" (2), then layer "eau" with
  // "rivers" (4); the objects in one source.
  void Fill() {
    source = new XGeoMap("data");
    roads = base.AddClass("routes", "roads");
    paths = base.AddClass("routes", "paths");
    rivers = base.AddClass("eau", "rivers");
    for (int i = 0; i < 3; i++) vtest::AddLabel(source, roads, i, i);
    for (int i = 0; i < 2; i++) vtest::AddLabel(source, paths, 10 + i, i);
    for (int i = 0; i < 4; i++) vtest::AddLabel(source, rivers, 20 + i, 5 + i);
    base.AddMap(source);
    // Sorting and framing come before SetBase, so the panel receives a finished base. The tests
    // then rely on "routes" being layer 0 and "eau" layer 1.
    base.SortClass();
    base.UpdateFrame();
    panel.SetBase(&base);
  }

  XGeoMap* source = nullptr;
  XGeoClass *roads = nullptr, *paths = nullptr, *rivers = nullptr;
};

// A layer's count is the sum over its classes: 3 roads and 2 paths give 5 for "routes".
TEST_F(BaseDlgTest, LayersOverTheirClassesWithCountsAndTheLayerColour) {
  Fill();
  ASSERT_EQ(Model()->rowCount(), 2);
  const QModelIndex routes = Row(0), eau = Row(1);
  EXPECT_EQ(routes.data().toString(), "routes");
  EXPECT_EQ(Row(0, {}, 1).data().toString(), "5");
  EXPECT_EQ(Row(1, {}, 1).data().toString(), "4");
  ASSERT_EQ(Model()->rowCount(routes), 2);
  EXPECT_EQ(Row(0, routes).data().toString(), "roads");
  EXPECT_EQ(Row(0, routes, 1).data().toString(), "3");
  EXPECT_EQ(Row(1, routes, 1).data().toString(), "2");
  EXPECT_EQ(Row(0, eau).data().toString(), "rivers");
  // The parent asked from column 2 must still equal the layer's index in the first column, as tree
  // views expect of a model.
  EXPECT_EQ(Model()->parent(Row(1, routes, 2)), routes);
  EXPECT_EQ(Model()->parent(Row(0, eau)), eau);
  // Classes are leaves, and only the first column of a layer row has children; a count cell
  // reports none.
  EXPECT_EQ(Model()->rowCount(Row(0, routes)), 0);
  EXPECT_EQ(Model()->rowCount(Row(0, {}, 1)), 0);
  EXPECT_TRUE(panel.Tree()->isExpanded(eau));
  // The colour must cover all four columns of a layer row, while class rows return no background
  // and keep the view's own.
  for (int column = 0; column < 4; column++) {
    const QVariant layer = Row(0, {}, column).data(Qt::BackgroundRole);
    ASSERT_TRUE(layer.canConvert<QBrush>()) << column;
    EXPECT_EQ(layer.value<QBrush>().color(), QColor(255, 255, 200)) << column;
    EXPECT_EQ(layer.value<QBrush>().style(), Qt::SolidPattern);
    EXPECT_FALSE(Row(1, routes, column).data(Qt::BackgroundRole).isValid()) << column;
  }
  EXPECT_TRUE(ShowsIcon(Row(0, routes, 2).data(Qt::DecorationRole), ":/images/vector_view.png"));
  EXPECT_TRUE(ShowsIcon(Row(0, routes, 3).data(Qt::DecorationRole), ":/images/vector_sel.png"));
  // The user role gives the address of the class or layer behind a row, readable from a state
  // column as well as from the name.
  EXPECT_EQ(Row(1, routes, 3).data(Qt::UserRole).value<quintptr>(), quintptr(paths));
  EXPECT_EQ(Row(1).data(Qt::UserRole).value<quintptr>(), quintptr(base.Layers[1]));
  EXPECT_EQ(Model()->headerData(0, Qt::Horizontal).toString(), "Nom");
  EXPECT_EQ(Model()->headerData(1, Qt::Horizontal).toString(), "Nb. d'objets");
  const int widths[] = {200, 80, 20, 20};
  for (int column = 0; column < 4; column++)
    EXPECT_EQ(panel.Tree()->columnWidth(column), widths[column]) << column;
}

// Layer and class visibility are separate bits. Clicking column 2 of "routes" changes only the
// layer's bit, yet the click must count as one base update and emit one frame, equal to the frame
// of the whole base.
TEST_F(BaseDlgTest, HidingALayerLeavesItsClassesBits) {
  Fill();
  vtest::FrameCatcher frames(&panel);
  const uint32_t count = base.UpdateCount;
  XGeoLayer* routes = base.Layers[0];
  vtest::ClickCell(panel.Tree(), Row(0, {}, 2));
  EXPECT_FALSE(routes->IsVisible());
  EXPECT_TRUE(roads->IsVisible());
  EXPECT_TRUE(paths->IsVisible());
  EXPECT_TRUE(roads->Objects[0]->IsVisible());
  EXPECT_EQ(base.UpdateCount, count + 1);
  ASSERT_EQ(frames.frames.size(), 1u);
  EXPECT_TRUE(vtest::SameFrame(frames.frames[0], base.Frame()));
  EXPECT_TRUE(ShowsIcon(Row(0, {}, 2).data(Qt::DecorationRole), ":/images/vector_noview.png"));
  // The class row keeps its visible icon under a hidden layer, because the icon follows the
  // class's own bit.
  EXPECT_TRUE(ShowsIcon(Row(0, Row(0), 2).data(Qt::DecorationRole), ":/images/vector_view.png"));
  // A class alone, then its selectable bit: no signal for the latter.
  vtest::ClickCell(panel.Tree(), Row(0, Row(1), 2));
  EXPECT_FALSE(rivers->IsVisible());
  EXPECT_TRUE(base.Layers[1]->IsVisible());
  // Row 1 of "routes" is "paths", and column 3 is its selectable state. The layer's selectable bit
  // must survive the click, and both totals stay at the two visibility clicks made so far.
  vtest::ClickCell(panel.Tree(), Row(1, Row(0), 3));
  EXPECT_EQ(paths->State & XGeoStateSelectable, 0u);
  EXPECT_NE(routes->State & XGeoStateSelectable, 0u);
  EXPECT_EQ(frames.frames.size(), 2u);
  EXPECT_EQ(base.UpdateCount, count + 2);
}

// Both a layer row and a class row are clicked in columns 0 and 1; states, signals and the update
// counter must all stay as they were.
TEST_F(BaseDlgTest, NameAndCountColumnsChangeNothing) {
  Fill();
  QSignalSpy spy(&panel, &TBaseDlg::sgUpdateFrame);
  const uint32_t count = base.UpdateCount;
  const uint32_t layerState = base.Layers[0]->State, classState = roads->State;
  for (int column : {0, 1}) {
    vtest::ClickCell(panel.Tree(), Row(0, {}, column));
    vtest::ClickCell(panel.Tree(), Row(0, Row(0), column));
  }
  EXPECT_EQ(base.Layers[0]->State, layerState);
  EXPECT_EQ(roads->State, classState);
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(base.UpdateCount, count);
}

TEST_F(BaseDlgTest, CopyListsLayersAndClassesAndAnEmptyBaseGivesAnEmptyText) {
  Fill();
  // The layer is added after SetBase, so the copy has to show the base as it stands now, with "L"
  // as its last line.
  base.AddLayer("L");
  panel.CopyClipboard();
  // A layer line leaves the class field empty, giving two tabs before its count; a class line
  // starts with a tab instead of the layer name.
  EXPECT_EQ(vtest::ClipboardText(),
            "routes\t\t5\n\troads\t3\n\tpaths\t2\neau\t\t4\n\trivers\t4\nL\t\t0\n");
  // A panel without a base leaves the clipboard untouched, whereas a panel on an empty base
  // replaces its text with an empty one. The text "kept" tells the two cases apart.
  XGeoBase empty;
  TBaseDlg other;
  vtest::SetClipboardText("kept");
  other.CopyClipboard();
  EXPECT_EQ(vtest::ClipboardText(), "kept");
  other.SetBase(&empty);
  EXPECT_EQ(other.Tree()->model()->rowCount(), 0);
  other.CopyClipboard();
  EXPECT_EQ(vtest::ClipboardText(), "");
  // The context menu's one action copies too.
  ASSERT_EQ(panel.actions().size(), 1);
  EXPECT_EQ(panel.actions()[0]->text(), QString::fromUtf8("Copier dans le presse-papier"));
  EXPECT_EQ(panel.contextMenuPolicy(), Qt::ActionsContextMenu);
  // Only the start is compared, which is enough to show that the action replaced the empty text
  // left by the other panel.
  panel.actions()[0]->trigger();
  EXPECT_TRUE(vtest::ClipboardText().startsWith("routes\t\t5\n"));
}

// A layer with no class still gets its row, with a count of 0 and no children, and its line in the
// copy.
TEST_F(BaseDlgTest, ALayerWithoutClassShowsNoneAndZero) {
  base.AddLayer("L");
  panel.SetBase(&base);
  ASSERT_EQ(Model()->rowCount(), 1);
  EXPECT_EQ(Row(0, {}, 1).data().toString(), "0");
  EXPECT_EQ(Model()->rowCount(Row(0)), 0);
  panel.CopyClipboard();
  EXPECT_EQ(vtest::ClipboardText(), "L\t\t0\n");
}

}  // namespace
