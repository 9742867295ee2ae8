// The information panel on hand-made result lists: columns and typed cells, sorting on
// the shown values, the clicks, the double-clicks, the copy and the points made from the
// results.
#include <gtest/gtest.h>

#include <QAction>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTreeView>

#include <memory>
#include <string>
#include <vector>

#include "TInfoDlg.h"
#include "TreePanelTestTools.h"

namespace {

using vtest::ShowsIcon;

// A label whose source is known, as the objects of a file source are.
struct SourcedLabel : XGeoLabel {
  // Returns whatever the test stored; the label does not own the map.
  XGeoMap* Map() const override { return source; }
  XGeoMap* source = nullptr;
};

// The column titles and kinds are static members shared by the whole process. SetUp saves and
// clears what would disturb a test and TearDown puts it back, so the tests do not depend on their
// order.
class InfoDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // TearDown restores these by index, so the order here and there must stay the same.
    saved = {XGeoInfoString::StringTitle1, XGeoInfoString::StringTitle2,
             XGeoInfoString::InfoAttribute, XGeoInfoDouble::DoubleTitle1,
             XGeoInfoDouble::DoubleTitle2};
    savedTitles = XGeoInfoData::ColumnTitles;
    savedKinds = XGeoInfoData::ColumnKinds;
    // Columns add up with each AddColumn, so a test has to start from none.
    XGeoInfoData::ColumnTitles.clear();
    XGeoInfoData::ColumnKinds.clear();
    XGeoInfoString::InfoAttribute.clear();
    source = new XGeoMap("roads.shp");
    roads = base.AddClass("routes", "roads");
    // The labels n0 to n3 stand at (10, 5), (110, 15), (210, 25) and (310, 35); the frame expected
    // after a click is computed from these points.
    for (int i = 0; i < 4; i++)
      objects.push_back(
          vtest::AddLabel(source, roads, 10. + 100. * i, 5. + 10. * i, "n" + std::to_string(i)));
    // The map is handed to the base; the fixture does not delete it.
    base.AddMap(source);
    base.SortClass();
    base.UpdateFrame();
    panel.SetBase(&base);
    panel.resize(600, 300);
    panel.show();
    // Simulated mouse events need a window that is really on screen. If this fails, the test body
    // is not run, but TearDown still is.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  }
  void TearDown() override {
    // The results belong to the test, not to the panel, which received only the address of the
    // list.
    for (XGeoInfo* item : results) delete item;
    results.clear();
    XGeoInfoString::StringTitle1 = saved[0];
    XGeoInfoString::StringTitle2 = saved[1];
    XGeoInfoString::InfoAttribute = saved[2];
    XGeoInfoDouble::DoubleTitle1 = saved[3];
    XGeoInfoDouble::DoubleTitle2 = saved[4];
    XGeoInfoData::ColumnTitles = savedTitles;
    XGeoInfoData::ColumnKinds = savedKinds;
  }

  // Called again after a change to the results or to the static titles, so that the panel rebuilds
  // its rows and columns.
  void Show() { panel.SetInfo(&results); }
  QSortFilterProxyModel* Proxy() { return panel.Proxy(); }
  // Rows are those of the sorted view: row 0 is results[0] only as long as no sort has moved it.
  QModelIndex Cell(int row, int column) { return Proxy()->index(row, column); }
  // A missing value and an empty text both come out as "" here; tests that need the difference
  // look at isValid.
  QString Text(int row, int column) { return Cell(row, column).data().toString(); }
  void SortBy(int column) { panel.Tree()->sortByColumn(column, Qt::AscendingOrder); }
  // Replaces the earlier selection. The index names column 0, and the Rows flag extends it to the
  // full row.
  void Select(const std::vector<int>& rows) {
    QItemSelectionModel* selection = panel.Tree()->selectionModel();
    selection->clearSelection();
    for (int row : rows)
      selection->select(Cell(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // Appends to the results, so the order of calls sets the row, and TearDown frees the item. The
  // object may be null: a position is enough.
  XGeoInfoDataXY* Positioned(XGeoObject* object, const std::vector<std::string>& values, double x,
                             double y) {
    auto* item = new XGeoInfoDataXY(object, values);
    item->Point = XPt2D(x, y);
    results.push_back(item);
    return item;
  }

  std::vector<std::string> saved;
  std::vector<std::string> savedTitles;
  std::vector<int32_t> savedKinds;
  XGeoBase base;
  XGeoMap* source = nullptr;
  XGeoClass* roads = nullptr;
  std::vector<XGeoVector*> objects;
  std::vector<XGeoInfo*> results;
  // Declared last and so destroyed first, while the base and the list it points to still exist.
  TInfoDlg panel;
};

TEST_F(InfoDlgTest, AnEmptyListHasNoColumnAndCopiesALineFeed) {
  Show();
  EXPECT_EQ(Proxy()->columnCount(), 0);
  EXPECT_EQ(Proxy()->rowCount(), 0);
  // A known text first, so that what is read after the copy cannot be left over from something
  // else.
  vtest::SetClipboardText("before");
  panel.CopyClipboard();
  // Without columns the copy is reduced to an empty header line.
  EXPECT_EQ(vtest::ClipboardText(), "\n");
}

TEST_F(InfoDlgTest, NumberRowsShowClassTextAndTwoDecimalsSortedAsText) {
  XGeoInfoDouble::DoubleTitle1 = "Classe";
  XGeoInfoDouble::DoubleTitle2 = "Valeur";
  results = {new XGeoInfoDouble(objects[0], "first", 9.0),
             new XGeoInfoDouble(objects[1], "second", 10.0)};
  Show();
  ASSERT_EQ(Proxy()->columnCount(), 6);
  const char* headers[] = {"", "", "Valeur", "Classe", "Valeur", "Valeur"};
  for (int column = 0; column < 6; column++)
    EXPECT_EQ(Proxy()->headerData(column, Qt::Horizontal).toString(), headers[column]) << column;
  // The list's order until a header is clicked.
  EXPECT_EQ(Text(0, 5), "9.00");
  // These cells are text: "10.00" comes before "9.00" because '1' sorts before '9'. Columns
  // declared as numbers sort otherwise, as a later test shows.
  SortBy(5);
  EXPECT_EQ(Text(0, 5), "10.00");
  EXPECT_EQ(Text(1, 5), "9.00");
  EXPECT_EQ(Text(0, 3), "roads");
  EXPECT_EQ(Text(0, 4), "second");
  const int widths[] = {20, 20, 20};
  for (int column = 0; column < 3; column++)
    EXPECT_EQ(panel.Tree()->columnWidth(column), widths[column]);
  // The cell carries its result, which is how a row is traced back once the sort has changed the
  // order: row 0 now holds the second result.
  EXPECT_EQ(Cell(0, 4).data(Qt::UserRole).value<XGeoInfo*>(), results[1]);
  EXPECT_TRUE(ShowsIcon(Cell(0, 0).data(Qt::DecorationRole), ":/images/invalid.png"));
  EXPECT_TRUE(ShowsIcon(Cell(0, 1).data(Qt::DecorationRole), ":/images/vector_view.png"));
  EXPECT_TRUE(ShowsIcon(Cell(0, 2).data(Qt::DecorationRole), ":/images/vector_sel.png"));
  // The state is also stored as a bool value beside its icon.
  EXPECT_EQ(Cell(0, 1).data().typeId(), QMetaType::Bool);
  EXPECT_TRUE(Cell(0, 1).data().toBool());
}

TEST_F(InfoDlgTest, TextRowsGainTheAttributeColumnOnceItsTitleIsSet) {
  results = {new XGeoInfoString(objects[2], "found"), new XGeoInfoString(nullptr, "alone")};
  Show();
  EXPECT_EQ(Proxy()->columnCount(), 5);
  EXPECT_EQ(Text(0, 3), "roads");
  EXPECT_EQ(Text(0, 4), "found");
  // A row without object has no state cells.
  EXPECT_FALSE(Cell(1, 1).data(Qt::DecorationRole).isValid());
  EXPECT_FALSE(Cell(1, 2).data().isValid());
  // The title is static and read when the list is set, so the panel needs a second Show to gain
  // the column.
  XGeoInfoString::InfoAttribute = "Nom";
  Show();
  ASSERT_EQ(Proxy()->columnCount(), 6);
  EXPECT_EQ(Proxy()->headerData(5, Qt::Horizontal).toString(), "Nom");
  // The new column holds the name of the row's object; a row without object leaves it empty.
  EXPECT_EQ(Text(0, 5), "n2");
  EXPECT_EQ(Text(1, 5), "");
}

TEST_F(InfoDlgTest, NumberColumnsSortByValueAndUtf8SourcesDecode) {
  // Kind 3 gives cells holding a double, kind 0 gives text, and kind 2 is also sorted by value.
  XGeoInfoData::AddColumn("Surface (ha)", 3);
  XGeoInfoData::AddColumn("Nom", 0);
  XGeoInfoData::AddColumn("Nombre", 2);
  auto* utf8 = new XGeoMap("utf8");
  utf8->Utf8 = true;
  base.AddMap(utf8);
  // The label is entered in both the class and the map, and its Map() leads to the source whose
  // Utf8 flag is set.
  auto* sourced = new SourcedLabel();
  sourced->source = utf8;
  sourced->OwnerClass = roads;
  roads->AddVector(sourced);
  utf8->AddObject(sourced);
  // The same word in two encodings: é is the single byte E9 in Latin-1 and the pair C3 A9 in
  // UTF-8. Both rows must show it alike, so the decoding has to follow the source of each object.
  results = {new XGeoInfoData(objects[0], {"10", "caf\xE9", "12"}),
             new XGeoInfoData(sourced, {"9.5", "caf\xC3\xA9", "3"}),
             new XGeoInfoData(nullptr, {"n/a", "", "x"})};
  Show();
  ASSERT_EQ(Proxy()->columnCount(), 6);
  // By value 9.5 comes before 10; as text the order would be the reverse.
  SortBy(3);
  EXPECT_EQ(Text(0, 3), "9.5");
  EXPECT_EQ(Text(1, 3), "10");
  // A value that reads as no number stays empty and sorts last.
  EXPECT_FALSE(Cell(2, 3).data().isValid());
  EXPECT_EQ(Cell(0, 3).data().typeId(), QMetaType::Double);
  EXPECT_EQ(Text(0, 4), QString::fromUtf8("café"));
  EXPECT_EQ(Text(1, 4), QString::fromUtf8("café"));
  // Again by value: 3 before 12, where text would put "12" first.
  SortBy(5);
  EXPECT_EQ(Text(0, 5), "3");
  EXPECT_EQ(Text(1, 5), "12");
  EXPECT_EQ(Proxy()->headerData(3, Qt::Horizontal).toString(), "Surface (ha)");
}

TEST_F(InfoDlgTest, ClicksOnTheFixedColumnsGoToEverySelectedRow) {
  for (int i = 0; i < 4; i++) results.push_back(new XGeoInfoString(objects[size_t(i)], "t"));
  results.push_back(new XGeoInfoString(nullptr, "none"));
  // Only row 1 is marked, so the selected rows start in different states.
  results[1]->Mark = true;
  Show();
  vtest::FrameCatcher frames(&panel);
  Select({0, 1, 2});
  // The clicked row's mark is set: every selected row gets it cleared.
  panel.ClickList(Cell(1, 0));
  for (int i = 0; i < 3; i++) EXPECT_FALSE(results[size_t(i)]->Mark) << i;
  // Row 1 is now clear, so the three rows become marked. The new state is the opposite of the
  // clicked row's, given to the whole selection; reversing each row by itself would have marked
  // rows 0 and 2 at the first click.
  panel.ClickList(Cell(1, 0));
  for (int i = 0; i < 3; i++) EXPECT_TRUE(results[size_t(i)]->Mark) << i;
  EXPECT_FALSE(results[3]->Mark);
  // A mark lives in the list alone and asks for no redraw of the map.
  EXPECT_TRUE(frames.frames.empty());
  EXPECT_TRUE(ShowsIcon(Cell(0, 0).data(Qt::DecorationRole), ":/images/valid.png"));

  const uint32_t count = base.UpdateCount;
  panel.ClickList(Cell(0, 1));
  for (int i = 0; i < 3; i++) EXPECT_FALSE(objects[size_t(i)]->IsVisible()) << i;
  EXPECT_TRUE(objects[3]->IsVisible());
  // Three objects are hidden in one step: the base's counter goes up once and one frame is sent.
  EXPECT_EQ(base.UpdateCount, count + 1);
  ASSERT_EQ(frames.frames.size(), 1u);
  // The frame encloses the three changed points, from (10, 5) to (210, 25), and leaves out the
  // fourth.
  EXPECT_TRUE(vtest::SameFrame(frames.frames[0], XFrame(10., 5., 210., 25.)));
  panel.ClickList(Cell(2, 2));
  for (int i = 0; i < 3; i++) EXPECT_EQ(objects[size_t(i)]->State & XGeoStateSelectable, 0u);
  // Being selectable does not alter the drawing, so no second frame follows.
  EXPECT_EQ(frames.frames.size(), 1u);
  // The row without object: a click does nothing, even on its mark.
  Select({4});
  panel.ClickList(Cell(4, 0));
  EXPECT_FALSE(results[4]->Mark);
  panel.ClickList(Cell(4, 1));
  EXPECT_EQ(frames.frames.size(), 1u);
  // Beyond column 2 nothing happens.
  Select({3});
  panel.ClickList(Cell(3, 3));
  EXPECT_FALSE(results[3]->Mark);
  EXPECT_TRUE(objects[3]->IsVisible());
}

TEST_F(InfoDlgTest, DoubleClicksGoToTheFinding) {
  XGeoLayer* layer = base.Layers[0];
  results = {new XGeoInfoString(objects[1], "vector"), new XGeoInfoString(layer, "layer")};
  // Pushed here, between the others, to become row 2; the rows must match the list of expected
  // events.
  Positioned(nullptr, {"here"}, 12.5, -3.);
  results.push_back(new XGeoInfoString(nullptr, "nowhere"));
  Show();
  // A single list for the three signals also records their order.
  std::vector<std::string> events;
  QObject::connect(&panel, &TInfoDlg::sgUpdateTarget, [&](XPt2D p) {
    events.push_back(p.X == XGEO_NO_DATA && p.Y == XGEO_NO_DATA ? "target none"
                                                                : "target " + std::to_string(p.X));
  });
  QObject::connect(&panel, &TInfoDlg::sgUpdateSelection, [&](XGeoVector* v) {
    events.push_back(v == objects[1] ? "select object" : "select other");
  });
  QObject::connect(&panel, &TInfoDlg::sgUpdatePosition, [&](double x, double y) {
    events.push_back("centre " + std::to_string(x) + " " + std::to_string(y));
  });
  // The target is set or cleared first in every case. A vector is then selected, a position is
  // centred on, and a layer or an empty result adds nothing. std::to_string writes six decimals,
  // hence 12.500000.
  const std::vector<std::vector<std::string>> expected = {
      {"target none", "select object"},
      {"target none"},
      {"target 12.500000", "centre 12.500000 -3.000000"},
      {"target none"},
  };
  for (int row = 0; row < 4; row++) {
    events.clear();
    panel.SelectObject(Cell(row, 3));
    EXPECT_EQ(events, expected[size_t(row)]) << row;
  }
  events.clear();
  // A real double-click through the view must give the same events, once, and from another column.
  vtest::DoubleClickCell(panel.Tree(), Cell(0, 4));
  EXPECT_EQ(events, expected[0]);
  events.clear();
  // An invalid index does not even clear the target.
  panel.SelectObject(QModelIndex());
  EXPECT_TRUE(events.empty());
}

TEST_F(InfoDlgTest, CopyStartsAtColumnThreeInTheShownOrder) {
  XGeoInfoData::AddColumn("Surface (ha)", 3);
  XGeoInfoData::AddColumn("Nom", 0);
  // The number has 18 decimals and is copied with 15 significant digits. Sorting on the name puts
  // the second result first.
  results = {new XGeoInfoData(objects[0], {"10", "b"}),
             new XGeoInfoData(objects[1], {"0.333333333333333333", "a"})};
  Show();
  SortBy(4);
  panel.CopyClipboard();
  // The three state columns are left out, and each line, the header included, ends with a tab
  // before its line feed.
  EXPECT_EQ(vtest::ClipboardText(), "Surface (ha)\tNom\t\n0.333333333333333\ta\t\n10\tb\t\n");
  ASSERT_EQ(panel.actions().size(), 2);
  EXPECT_EQ(panel.actions()[0]->text(), "Copier dans le presse-papier");
  EXPECT_EQ(panel.actions()[1]->text(), QString::fromUtf8("Créer des objets ponctuels"));
}

TEST_F(InfoDlgTest, PointsFromResultsGoIntoALabelClassAndItsOwnSource) {
  XGeoInfoData::AddColumn("Nom", 0);
  XGeoInfoData::AddColumn("Texte", 0);
  Positioned(objects[0], {"a", "first"}, 5., 6.);
  // This result has an object but no position of its own, so no point is made from it; the next
  // one has no object and still gives a point.
  results.push_back(new XGeoInfoData(objects[1], {"b", "unplaced"}));
  Positioned(nullptr, {"c", "second"}, 7., 8.);
  Show();
  panel.Title = "T";
  std::vector<std::string> events;
  QObject::connect(&panel, &TInfoDlg::sgStopRender, [&] {
    // Looks for the class at the moment of the signal: drawing has to be stopped before the base
    // is changed.
    events.push_back(base.FindClass("Label", "T") == nullptr ? "stop before" : "stop after");
  });
  QObject::connect(&panel, &TInfoDlg::sgUpdateBase, [&](bool viewOnly) {
    events.push_back(viewOnly ? "update true" : "update false");
  });
  panel.CreatePoints();
  EXPECT_EQ(events, (std::vector<std::string>{"stop before", "update false"}));
  XGeoClass* cls = base.FindClass("Label", "T");
  ASSERT_NE(cls, nullptr);
  const XGeoRepres& style = cls->ClassRepres;
  EXPECT_EQ(style.name, "T");
  EXPECT_EQ(style.zorder, 100000u);
  EXPECT_EQ(style.color, 0);
  EXPECT_EQ(style.fill_color, 0xFFFFD7);
  EXPECT_EQ(style.size, 2);
  EXPECT_EQ(base.Class(base.NbClass() - 1), cls);
  ASSERT_EQ(cls->Objects.size(), 2u);
  auto* first = dynamic_cast<XGeoLabel*>(cls->Objects[0]);
  ASSERT_NE(first, nullptr);
  // The text comes from the last value of the result and the place from its Point, not from the
  // object, which stands at (10, 5).
  EXPECT_EQ(first->LabelText, "first");
  EXPECT_EQ(first->Pt(0).X, 5.);
  EXPECT_EQ(first->Pt(0).Y, 6.);
  EXPECT_EQ(first->Importance(), 0);
  EXPECT_EQ(first->OwnerClass, cls);
  EXPECT_EQ(dynamic_cast<XGeoLabel*>(cls->Objects[1])->LabelText, "second");
  XGeoMap* labels = base.FindMap("T");
  ASSERT_NE(labels, nullptr);
  EXPECT_EQ(labels->Objects.size(), 2u);

  // A second run adds to the same class and source, and sets the style again.
  cls->ClassRepres.size = 7;
  cls->ClassRepres.zorder = 3;
  panel.CreatePoints();
  EXPECT_EQ(base.FindClass("Label", "T"), cls);
  // The two earlier labels stay and two more are added: running twice doubles them.
  EXPECT_EQ(cls->Objects.size(), 4u);
  EXPECT_EQ(cls->ClassRepres.size, 2);
  EXPECT_EQ(cls->ClassRepres.zorder, 100000u);
  EXPECT_EQ(labels->Objects.size(), 4u);
  // FindMap would return one map even if there were two of that name, so they are counted.
  size_t named = 0;
  for (const XGeoMap* map : base.Maps) named += map->Name() == "T" ? 1 : 0;
  EXPECT_EQ(named, 1u);

  // Removing the class frees the labels with their source.
  base.RemoveClass("Label", "T");
  // From here on cls, style and labels refer to freed objects and must not be used.
  EXPECT_EQ(base.FindMap("T"), nullptr);
  EXPECT_EQ(base.FindLayer("Label"), nullptr);
  // The source of the original objects keeps its four labels: the points were new objects in a map
  // of their own.
  EXPECT_EQ(source->Objects.size(), 4u);
}

TEST_F(InfoDlgTest, NoTitleNamesTheClassResultatAndUnplacedResultsDoNothing) {
  // With no positioned result, CreatePoints has to return before it emits a signal or creates the
  // layer.
  results = {new XGeoInfoString(objects[0], "only an object")};
  Show();
  QSignalSpy updates(&panel, &TInfoDlg::sgUpdateBase);
  QSignalSpy stops(&panel, &TInfoDlg::sgStopRender);
  panel.CreatePoints();
  EXPECT_EQ(updates.count(), 0);
  EXPECT_EQ(stops.count(), 0);
  EXPECT_EQ(base.FindLayer("Label"), nullptr);
  Positioned(nullptr, {"x"}, 1., 2.);
  Show();
  panel.CreatePoints();
  // Title was never set in this test, so the fallback name is used.
  XGeoClass* cls = base.FindClass("Label", "Resultat");
  ASSERT_NE(cls, nullptr);
  ASSERT_EQ(cls->Objects.size(), 1u);
  EXPECT_EQ(cls->Objects[0]->Name(), "x");
  EXPECT_EQ(updates.count(), 1);
}

}  // namespace
