// The representation panel on a small in-memory base: the style table, the in-place
// edits, the style editor, the drawing order, merging and deleting.
#include <gtest/gtest.h>

#include <QAction>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <functional>
#include <string>
#include <vector>

#include "DialogAnswer.h"
#include "TRepresDlg.h"
#include "TRepresWidget.h"
#include "TreePanelTestTools.h"

namespace {

using Column = TRepresItemModel::Column;
using vtest::ShowsIcon;

// Table rows carry their class under Qt::UserRole, and the helpers go through it to pass between
// classes and rows, whose positions change whenever the drawing order does.
class RepresDlgTest : public vtest::PanelTest<TRepresDlg> {
 protected:
  // An answer that was prepared but met no dialog is withdrawn here, so that it cannot reach a
  // dialog of the next test.
  void TearDown() override { vtest::CancelDialogAnswers(); }

  // One class per name in layer "couche", each with two labels, depths as given (the
  // default style otherwise); the base sorted and shown.
  std::vector<XGeoClass*> Fill(const std::vector<std::string>& names,
                               const std::vector<uint32_t>& depths = {},
                               const std::string& layer = "couche") {
    std::vector<XGeoClass*> made;
    auto* source = new XGeoMap(layer + ".src");
    for (size_t i = 0; i < names.size(); i++) {
      XGeoClass* cls = base.AddClass(layer, names[i]);
      // The style gets the name of its class, so an edit that copied a foreign name over it would
      // be noticed.
      cls->ClassRepres.name = names[i];
      // A depth list shorter than the names leaves the remaining classes at the default depth.
      if (i < depths.size()) cls->ClassRepres.zorder = depths[i];
      vtest::AddLabel(source, cls, double(i), 0.);
      vtest::AddLabel(source, cls, double(i), 1.);
      made.push_back(cls);
    }
    base.AddMap(source);
    // Sorting comes before SetBase because the rows are expected in the sorted order, lowest depth
    // first.
    base.SortClass();
    base.UpdateFrame();
    panel.SetBase(&base);
    return made;
  }

  QModelIndex Cell(int row, int column) { return Row(row, QModelIndex(), column); }
  XGeoClass* RowClass(int row) { return Cell(row, 0).data(Qt::UserRole).value<XGeoClass*>(); }
  // Rows are added one by one in the order given, not sorted, because ChangeDepth, Merge and
  // Delete are tested for following the order of selection.
  void Select(const std::vector<int>& rows) {
    QItemSelectionModel* selection = panel.Tree()->selectionModel();
    selection->clearSelection();
    for (int row : rows)
      selection->select(Cell(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  void SelectClasses(const std::vector<XGeoClass*>& classes) {
    std::vector<int> rows;
    for (XGeoClass* cls : classes)
      for (int row = 0; row < Model()->rowCount(); row++)
        if (RowClass(row) == cls) rows.push_back(row);
    Select(rows);
  }
  // The depths come in the order of the list passed in, whatever the current drawing order.
  std::vector<uint32_t> Depths(const std::vector<XGeoClass*>& classes) {
    std::vector<uint32_t> depths;
    for (XGeoClass* cls : classes) depths.push_back(cls->ClassRepres.zorder);
    return depths;
  }
  // The drawing order as indices into classes.
  std::vector<int> Order(const std::vector<XGeoClass*>& classes) {
    // The outer loop walks the drawing order, so the result reads from back to front: depths {2,
    // 7, 6} for classes 0, 1 and 2 give {0, 2, 1}.
    std::vector<int> order;
    for (uint32_t i = 0; i < base.NbClass(); i++)
      for (size_t k = 0; k < classes.size(); k++)
        if (base.Class(i) == classes[k]) order.push_back(int(k));
    return order;
  }
};

TEST_F(RepresDlgTest, RowsFollowTheDepthsAndShowTheStyle) {
  const auto classes = Fill({"deep", "top", "middle"}, {10, 30, 20});
  ASSERT_EQ(Model()->rowCount(), 3);
  EXPECT_EQ(Model()->columnCount(), 7);
  const char* names[] = {"deep", "middle", "top"};
  for (int row = 0; row < 3; row++) EXPECT_EQ(Cell(row, 2).data().toString(), names[row]);
  // The depths 10, 30 and 20 place the third class made, "middle", in row 1.
  EXPECT_EQ(RowClass(1), classes[2]);
  // Columns other than the first carry the class too, so a click can be resolved from the cell it
  // hits.
  EXPECT_EQ(Cell(1, 5).data(Qt::UserRole).value<XGeoClass*>(), classes[2]);
  // The default style: width 2, a pen colour, no fill, 20 %.
  EXPECT_EQ(Cell(0, Column::ColWidth).data().toString(), "2");
  EXPECT_EQ(Cell(0, Column::ColPen).data().toString(), "");
  EXPECT_EQ(Cell(0, Column::ColPen).data(Qt::BackgroundRole).value<QBrush>().color(),
            QColor(0xFD, 0x03, 0xFE));
  // A style without fill is shown as an X on white, which tells it apart from a real white fill.
  EXPECT_EQ(Cell(0, Column::ColFill).data().toString(), "X");
  EXPECT_EQ(Cell(0, Column::ColFill).data(Qt::BackgroundRole).value<QBrush>().color(),
            QColor(Qt::white));
  EXPECT_EQ(Cell(0, Column::ColTransparency).data().toString(), "20%");
  // 132 is Qt::AlignCenter, 0x80 for the vertical and 0x04 for the horizontal part. The first
  // three columns give 0, no alignment of their own.
  for (int column = 0; column < 7; column++)
    EXPECT_EQ(Cell(0, column).data(Qt::TextAlignmentRole).toInt(), column >= 3 ? 132 : 0) << column;
  EXPECT_TRUE(ShowsIcon(Cell(0, 0).data(Qt::DecorationRole), ":/images/vector_view.png"));
  EXPECT_TRUE(ShowsIcon(Cell(0, 1).data(Qt::DecorationRole), ":/images/vector_sel.png"));
  const char* headers[] = {"", "", "Nom", "Ep.", "Stylo", "Fond", "Trans"};
  for (int column = 0; column < 7; column++)
    EXPECT_EQ(Model()->headerData(column, Qt::Horizontal).toString(), headers[column]);
  const int widths[] = {20, 20, 150, 40, 40, 40, 40};
  for (int column = 0; column < 7; column++)
    EXPECT_EQ(panel.Tree()->columnWidth(column), widths[column]) << column;
  // The model is a flat table: its rows have neither parent nor children.
  EXPECT_FALSE(Model()->parent(Cell(1, 1)).isValid());
  EXPECT_EQ(Model()->rowCount(Cell(0, 0)), 0);
}

// The answer is a function and not a ready answer, so that it is prepared just before its own
// dialog opens. The check looks at the style after the edit, whether or not a change was expected.
struct EditCase {
  int column;
  std::function<std::shared_ptr<vtest::DialogSeen>()> answer;
  const char* title;
  bool changes;
  std::function<bool(const XGeoRepres&)> check;
};

TEST_F(RepresDlgTest, DoubleClicksEditOneValueAndEmitOnlyOnChange) {
  const auto classes = Fill({"a", "b"});
  XGeoRepres& style = classes[0]->ClassRepres;
  // The cases share one style and build on each other, so their order matters. The first sets the
  // width to 5; the second answers 5 again and must stay silent although the dialog was accepted.
  // The answer -1 and an invalid colour leave the value as the earlier case set it.
  const std::vector<EditCase> cases = {
      {Column::ColWidth, [] { return vtest::AnswerInt(5); }, "Epaisseur de trait", true,
       [](const XGeoRepres& r) { return r.size == 5; }},
      {Column::ColWidth, [] { return vtest::AnswerInt(5); }, "Epaisseur de trait", false,
       [](const XGeoRepres& r) { return r.size == 5; }},
      {Column::ColWidth, [] { return vtest::AnswerInt(-1); }, "Epaisseur de trait", false,
       [](const XGeoRepres& r) { return r.size == 5; }},
      {Column::ColTransparency, [] { return vtest::AnswerInt(100); }, "Transparence", true,
       [](const XGeoRepres& r) { return r.transparency == 100; }},
      {Column::ColPen, [] { return vtest::AnswerColour(QColor(200, 10, 10)); }, "Couleur de stylo",
       true, [](const XGeoRepres& r) { return r.color == 0xC80A0A; }},
      {Column::ColPen, [] { return vtest::AnswerColour(QColor()); }, "Couleur de stylo", false,
       [](const XGeoRepres& r) { return r.color == 0xC80A0A; }},
      {Column::ColFill, [] { return vtest::AnswerColour(QColor(1, 2, 3)); }, "Couleur de fond",
       true, [](const XGeoRepres& r) { return r.fill_color == 0x010203; }},
  };
  for (const EditCase& c : cases) {
    // A new spy for each case starts again at zero, so the count belongs to this double click
    // alone.
    QSignalSpy frames(&panel, &TRepresDlg::sgUpdateFrame);
    const uint32_t count = base.UpdateCount;
    // The answer must be waiting before the double click, because DoubleClickList comes back only
    // after the dialog has been dealt with.
    auto seen = c.answer();
    panel.DoubleClickList(Cell(0, c.column));
    ASSERT_TRUE(seen->shown) << c.title;
    EXPECT_EQ(seen->title, c.title);
    // Colours are stored as 0xRRGGBB: (200, 10, 10) becomes 0xC80A0A and (1, 2, 3) becomes
    // 0x010203.
    EXPECT_TRUE(c.check(style)) << c.title;
    EXPECT_EQ(frames.count(), c.changes ? 1 : 0) << c.title << " " << c.changes;
    EXPECT_EQ(base.UpdateCount, count + (c.changes ? 1 : 0));
  }
  // The second class keeps the default width, so a double click edits its own row only.
  EXPECT_EQ(classes[1]->ClassRepres.size, 2);
}

TEST_F(RepresDlgTest, DialogsOfferTheirRangeAndStartAtTheCurrentValue) {
  const auto classes = Fill({"a"});
  classes[0]->ClassRepres.transparency = 30;
  classes[0]->ClassRepres.color = 0x102030;
  // The answer -1 changes nothing, which lets the test read the dialog's range and start value
  // without editing the style.
  auto width = vtest::AnswerInt(-1);
  panel.DoubleClickList(Cell(0, Column::ColWidth));
  EXPECT_EQ(width->minimum, 0);
  EXPECT_EQ(width->maximum, 20);
  EXPECT_EQ(width->start, 2);
  auto transparency = vtest::AnswerInt(-1);
  panel.DoubleClickList(Cell(0, Column::ColTransparency));
  EXPECT_EQ(transparency->minimum, 0);
  EXPECT_EQ(transparency->maximum, 100);
  EXPECT_EQ(transparency->start, 30);
  auto pen = vtest::AnswerColour(QColor());
  panel.DoubleClickList(Cell(0, Column::ColPen));
  EXPECT_EQ(pen->startColour, QColor(0x10, 0x20, 0x30));
  // A transparent fill starts from white, and the answer is always a colour.
  auto fill = vtest::AnswerColour(QColor(255, 255, 255));
  panel.DoubleClickList(Cell(0, Column::ColFill));
  EXPECT_EQ(fill->startColour, QColor(Qt::white));
  // The answer equals the colour the dialog started with, yet it must be stored: the fill was
  // transparent before, and white is a colour like the others.
  EXPECT_EQ(classes[0]->ClassRepres.fill_color, 0xFFFFFF);
}

TEST_F(RepresDlgTest, DoubleClicksOnTheFirstThreeColumnsOpenNothing) {
  Fill({"a"});
  QSignalSpy frames(&panel, &TRepresDlg::sgUpdateFrame);
  for (int column : {0, 1, 2}) {
    auto seen = vtest::AnswerInt(7, 300);
    panel.DoubleClickList(Cell(0, column));
    // The event loop runs for 400 ms, longer than the 300 given to the answer, so a dialog opened
    // with a delay would still be noticed.
    QTest::qWait(400);
    EXPECT_FALSE(seen->shown) << column;
  }
  EXPECT_EQ(frames.count(), 0);
  // The prepared answer 7 differs from the default 2, so a width edited by mistake would show
  // here.
  EXPECT_EQ(base.Class(0)->ClassRepres.size, 2);
}

TEST_F(RepresDlgTest, AClickShowsTheStyleAndAnEditGoesToEverySelectedRow) {
  const auto classes = Fill({"a", "b", "c"}, {1, 2, 3});
  // Width 9 marks the style of b, so that its arrival in the editor can be recognised.
  classes[1]->ClassRepres.size = 9;
  XGeoRepres* shown = nullptr;
  QObject::connect(panel.Editor(), &TRepresWidget::sgUpdateRepres,
                   [&](XGeoRepres* r) { shown = r; });
  vtest::ClickCell(panel.Tree(), Cell(1, Column::ColName));
  // The editor now holds b's style: an edit announces it with width 9.
  panel.Editor()->UpdateRepres();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->size, 9);
  // The edit is made on a copy, which leaves the style behind the announced pointer untouched.
  XGeoRepres edited = *shown;
  edited.name = "editor";
  edited.color = 0x00FF00;
  edited.zorder = 77;
  // The selection leaves out b, whose style the editor holds: an edit goes to the selected rows,
  // not to the class it was read from.
  Select({0, 2});
  QSignalSpy frames(&panel, &TRepresDlg::sgUpdateFrame);
  // The whole style is copied to both rows, including the width 9 and depth 77, except for the
  // name, which stays that of each class.
  panel.UpdateRepres(&edited);
  for (XGeoClass* cls : {classes[0], classes[2]}) {
    EXPECT_EQ(cls->ClassRepres.color, 0x00FF00);
    EXPECT_EQ(cls->ClassRepres.size, 9);
    EXPECT_EQ(cls->ClassRepres.zorder, 77u);
  }
  EXPECT_EQ(classes[0]->ClassRepres.name, "a");
  EXPECT_EQ(classes[2]->ClassRepres.name, "c");
  EXPECT_NE(classes[1]->ClassRepres.color, 0x00FF00);
  // Two rows changed, but the view is asked to redraw once.
  EXPECT_EQ(frames.count(), 1);
}

TEST_F(RepresDlgTest, ColumnZeroHidesEverySelectedRowWithOneSignalColumnOneEmitsNothing) {
  const auto classes = Fill({"a", "b", "c"}, {1, 2, 3});
  vtest::FrameCatcher frames(&panel);
  const uint32_t count = base.UpdateCount;
  // The view calls the slot after its own selection, which here keeps both rows.
  Select({0, 2});
  // The slot is called directly because a real click would first reduce the selection to the
  // clicked row. The cell is in row 2, and row 0 must follow because it is selected.
  panel.ClickList(Cell(2, Column::ColVisible));
  EXPECT_FALSE(classes[0]->IsVisible());
  EXPECT_FALSE(classes[2]->IsVisible());
  EXPECT_TRUE(classes[1]->IsVisible());
  ASSERT_EQ(frames.frames.size(), 1u);
  // The signal carries the frame of the whole base, not just that of the switched classes.
  EXPECT_TRUE(vtest::SameFrame(frames.frames[0], base.Frame()));
  EXPECT_EQ(base.UpdateCount, count + 1);
  EXPECT_TRUE(ShowsIcon(Cell(0, 0).data(Qt::DecorationRole), ":/images/vector_noview.png"));
  // The catcher is emptied so that the last check counts only what column 1 emits. Being
  // selectable does not alter the drawing, so no redraw is expected.
  frames.frames.clear();
  Select({0, 1});
  panel.ClickList(Cell(1, Column::ColSelectable));
  EXPECT_EQ(classes[0]->State & XGeoStateSelectable, 0u);
  EXPECT_EQ(classes[1]->State & XGeoStateSelectable, 0u);
  EXPECT_NE(classes[2]->State & XGeoStateSelectable, 0u);
  EXPECT_TRUE(frames.frames.empty());
}

TEST_F(RepresDlgTest, ARealClickInColumnZeroSwitchesTheClickedRow) {
  const auto classes = Fill({"a", "b"}, {1, 2});
  QSignalSpy frames(&panel, &TRepresDlg::sgUpdateFrame);
  // With a real click the view selects the clicked row before the slot runs, so only that row is
  // switched.
  vtest::ClickCell(panel.Tree(), Cell(1, Column::ColVisible));
  EXPECT_FALSE(classes[1]->IsVisible());
  EXPECT_TRUE(classes[0]->IsVisible());
  EXPECT_EQ(frames.count(), 1);
}

// The rows in selected are given in the order they are picked, which matters when several move
// together. The depths are listed by class as created, and order lists the same class indices from
// back to front.
struct DepthCase {
  int classes;
  std::vector<int> selected;
  int d;
  std::vector<uint32_t> depths;  // empty: only the checks below
  std::vector<int> order;
};

TEST_F(RepresDlgTest, ChangeDepthRenumbersAndPlacesTheSelection) {
  // Unselected classes are renumbered in steps of twice the number of selected ones, which leaves
  // room for the moved block. With one of three selected the steps are 2, 4, 6: moving class 1
  // forward gives it 7, just above 6, and moving it back gives it 1, just below 2. With two of
  // five the others get 4, 12 and 20, and the pair gets 24 and 25. Picking 3 before 1 gives 3 the
  // lower depth, 0 against 1.
  const std::vector<DepthCase> cases = {
      {3, {1}, 1, {2, 7, 6}, {0, 2, 1}},
      {3, {1}, -1, {2, 1, 6}, {1, 0, 2}},
      {5, {1, 3}, 10, {4, 24, 12, 25, 20}, {0, 2, 4, 1, 3}},
      {5, {3, 1}, -10, {4, 1, 12, 0, 20}, {3, 1, 0, 2, 4}},
      {3, {0}, -1, {0, 4, 6}, {0, 1, 2}},  // a negative base becomes 0
  };
  for (const DepthCase& c : cases) {
    // The classes of the previous case go first, since Fill uses the same layer and class names
    // again.
    base.Clear();
    std::vector<std::string> names;
    std::vector<uint32_t> depths;
    for (int i = 0; i < c.classes; i++) {
      names.push_back(std::string(1, char('a' + i)));
      // The starting depths 100, 101 and so on lie far from the expected results, which proves
      // that the unselected classes are renumbered as well.
      depths.push_back(uint32_t(100 + i));
    }
    const auto classes = Fill(names, depths);
    Select(c.selected);
    QSignalSpy frames(&panel, &TRepresDlg::sgUpdateFrame);
    // The stop comes before any depth or the drawing order changes.
    std::vector<std::vector<uint32_t>> atStop;
    const auto stop = QObject::connect(&panel, &TRepresDlg::sgStopRender,
                                       [&] { atStop.push_back(Depths(classes)); });
    panel.ChangeDepth(c.d);
    // The slot refers to variables of this loop pass, so it must be disconnected before they go
    // out of scope and the next case emits again.
    QObject::disconnect(stop);
    // One entry means a single stop, and its depths are still the starting ones. A render pass
    // must have ended before the order it reads is changed.
    EXPECT_EQ(atStop, std::vector<std::vector<uint32_t>>{depths}) << c.d;
    EXPECT_EQ(Depths(classes), c.depths) << c.d;
    EXPECT_EQ(Order(classes), c.order) << c.d;
    EXPECT_EQ(frames.count(), 1);
    // The selection is dropped after the move, since the rows now stand for other classes.
    EXPECT_TRUE(panel.Tree()->selectionModel()->selectedRows().isEmpty());
    // The table shows the new order.
    for (int row = 0; row < c.classes; row++)
      EXPECT_EQ(RowClass(row), classes[size_t(c.order[size_t(row)])]);
  }
  // Nothing selected: nothing moves.
  QSignalSpy frames(&panel, &TRepresDlg::sgUpdateFrame);
  const std::vector<uint32_t> before = Depths({base.Class(0), base.Class(1)});
  panel.GoFront();
  EXPECT_EQ(Depths({base.Class(0), base.Class(1)}), before);
  EXPECT_EQ(frames.count(), 0);
}

TEST_F(RepresDlgTest, ContextMenuListsTheCommandsInOrder) {
  const auto classes = Fill({"a", "b", "c"}, {1, 2, 3});
  const QList<QAction*> actions = panel.actions();
  ASSERT_EQ(actions.size(), 8);
  EXPECT_EQ(panel.contextMenuPolicy(), Qt::ActionsContextMenu);
  const char* texts[] = {"Envoyer à l'arrière",
                         "Envoyer vers l'arrière",
                         "Envoyer vers l'avant",
                         "Envoyer à l'avant",
                         "",
                         "Fusionner",
                         "",
                         "Supprimer"};
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(actions[i]->text(), QString::fromUtf8(texts[i])) << i;
    EXPECT_EQ(actions[i]->isSeparator(), i == 4 || i == 6) << i;
    // An icon whose image is missing from the resources gives a null pixmap, so this also checks
    // the resource paths.
    if (!actions[i]->isSeparator()) {
      EXPECT_FALSE(actions[i]->icon().pixmap(16, 16).isNull()) << i;
    }
  }
  Select({0});
  actions[3]->trigger();  // to the front
  // The front is the end of the drawing order: the class painted last covers the others.
  EXPECT_EQ(Order(classes), (std::vector<int>{1, 2, 0}));
  // Class a is now in the last row, so row 2 has to be selected to send the same class back.
  Select({2});
  actions[0]->trigger();  // to the back
  EXPECT_EQ(Order(classes), (std::vector<int>{0, 1, 2}));
}

// Classes "roads" in layers A, B and C, and "rivers" in A; the removals done as the
// window does them.
class MergeTest : public RepresDlgTest {
 protected:
  void SetUp() override {
    RepresDlgTest::SetUp();
    source = new XGeoMap("src");
    for (const char* layer : {"A", "B", "C"}) {
      XGeoClass* cls = base.AddClass(layer, "roads");
      // The layer letter serves as the second coordinate, 65 for A and 66 for B, so the labels lie
      // apart. They are collected layer by layer, which is also the order expected in the merged
      // class.
      for (int i = 0; i < 2; i++) objects.push_back(vtest::AddLabel(source, cls, i, layer[0]));
      roads.push_back(cls);
    }
    rivers = base.AddClass("A", "rivers");
    vtest::AddLabel(source, rivers, 50, 50);
    base.AddMap(source);
    base.SortClass();
    base.UpdateFrame();
    panel.SetBase(&base);
    // The panel only asks for a removal and the receiver carries it out. The event is noted first,
    // while the class and its layer can still be asked for their names.
    QObject::connect(&panel, &TRepresDlg::sgRemoveClass, [this](XGeoClass* cls) {
      events.push_back("remove " + cls->OwnerLayer->Name());
      base.RemoveClass(cls->OwnerLayer->Name(), cls->Name());
    });
    QObject::connect(&panel, &TRepresDlg::sgUpdateBase, [this](bool viewOnly) {
      events.push_back(viewOnly ? "update true" : "update false");
    });
    // The number of objects in the first class dates the stop: 2 means that nothing had been moved
    // into it yet.
    QObject::connect(&panel, &TRepresDlg::sgStopRender, [this] {
      events.push_back("stop " + std::to_string(roads[0]->Objects.size()));
    });
  }

  XGeoMap* source = nullptr;
  std::vector<XGeoClass*> roads;
  XGeoClass* rivers = nullptr;
  std::vector<XGeoVector*> objects;
  std::vector<std::string> events;
};

TEST_F(MergeTest, MergingGathersTheObjectsIntoTheFirstClass) {
  // The rivers are selected too, to show that a class whose name matches no other stays as it is.
  SelectClasses({roads[0], roads[1], roads[2], rivers});
  panel.Merge();
  // The order is part of the contract: the render pass stops before the objects move, the emptied
  // classes go next, and the panels refresh once at the end.
  EXPECT_EQ(events, (std::vector<std::string>{"stop 2", "remove B", "remove C", "update false"}));
  EXPECT_EQ(roads[0]->Objects, objects);
  for (XGeoVector* obj : objects) EXPECT_EQ(obj->OwnerClass, roads[0]);
  // Layers B and C held only their roads, so they disappear together with them.
  EXPECT_EQ(base.Layers.size(), 1u);
  EXPECT_EQ(base.FindClass("A", "rivers"), rivers);
  EXPECT_EQ(rivers->Objects.size(), 1u);
  // The source still holds seven labels, six of roads and one of rivers: removing B and C took
  // none of the gathered ones away.
  EXPECT_EQ(source->Objects.size(), objects.size() + 1);
  EXPECT_EQ(base.NbClass(), 2u);
  EXPECT_TRUE(panel.Tree()->selectionModel()->selectedRows().isEmpty());
}

TEST_F(MergeTest, DifferentNamesOrOneRowMergeNothing) {
  SelectClasses({roads[1], rivers});
  panel.Merge();
  // Two rows with different names still bring a refresh, but no stop, as no object is moved. A
  // single row does not even bring the refresh.
  EXPECT_EQ(events, (std::vector<std::string>{"update false"}));
  EXPECT_EQ(roads[1]->Objects.size(), 2u);
  EXPECT_EQ(rivers->Objects.size(), 1u);
  events.clear();
  SelectClasses({roads[1]});
  panel.Merge();
  EXPECT_TRUE(events.empty());
}

TEST_F(MergeTest, DeleteAsksForEachSelectedClassThenForARefresh) {
  SelectClasses({rivers, roads[2]});
  panel.Delete();
  // The removals follow the order of selection, rivers in A before roads in C, and one refresh
  // closes them.
  EXPECT_EQ(events, (std::vector<std::string>{"remove A", "remove C", "update false"}));
  EXPECT_EQ(base.FindClass("A", "rivers"), nullptr);
  EXPECT_EQ(base.FindLayer("C"), nullptr);
  // The roads of A and B remain. Layer C went with its only class, while A survives the loss of
  // its rivers.
  EXPECT_EQ(base.NbClass(), 2u);
  events.clear();
  // With nothing selected, Delete asks for no removal and no refresh either.
  panel.Tree()->selectionModel()->clearSelection();
  panel.Delete();
  EXPECT_TRUE(events.empty());
}

}  // namespace
