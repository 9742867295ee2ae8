// The class inspector on an in-memory base: its combos and table, its cells, its reading
// on demand and its copy.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTreeView>

#include <algorithm>
#include <random>

#include "PanelTestTools.h"
#include "TClassDlg.h"

using ptest::AttrObject;
using ptest::Cell;
using ptest::PanelBase;

namespace {

QStringList Items(const QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); i++) items << combo->itemText(i);
  return items;
}

// Read through the tree's model, so the two icon columns appear as empty texts ahead of the
// attribute names.
QStringList Headers(QTreeView* tree) {
  QStringList headers;
  for (int c = 0; c < tree->model()->columnCount(); c++)
    headers << tree->model()->headerData(c, Qt::Horizontal).toString();
  return headers;
}

// Picks the theme and class by their shown texts.
void Pick(TClassDlg& dlg, const QString& theme, const QString& cls, int themeIndex = -1) {
  // The theme is set first because the class combo is refilled from it. findText returns the first
  // match, so themeIndex is the way to reach a later theme of the same name.
  dlg.ThemeCombo()->setCurrentIndex(themeIndex >= 0 ? themeIndex
                                                    : dlg.ThemeCombo()->findText(theme));
  dlg.ClassCombo()->setCurrentIndex(dlg.ClassCombo()->findText(cls));
}

// Flattens the pairs into the alternating list that ReadAttributes returns: {"a", "1"}, {"b", "2"}
// becomes a, 1, b, 2. The texts are copied into strings, so the pointers need only last for the
// call.
std::vector<std::string> Pairs(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  std::vector<std::string> list;
  for (const auto& p : pairs) {
    list.push_back(p.first);
    list.push_back(p.second);
  }
  return list;
}

// data is declared before dlg and so is destroyed after it, which keeps the base alive as long as
// the dialog that was given its address. Classes made by derived fixtures come after SetBase,
// hence the UpdateBase call in the tests.
struct ClassDlgTest : ::testing::Test {
  PanelBase data;
  TClassDlg dlg;
  ClassDlgTest() {
    dlg.SetBase(&data.base);
    dlg.resize(900, 600);
  }
};

// With no class to choose, viewing and zooming must do nothing rather than fail.
TEST_F(ClassDlgTest, NoLayerLeavesBothCombosAndTheTableEmpty) {
  dlg.UpdateBase();
  EXPECT_EQ(dlg.ThemeCombo()->count(), 0);
  EXPECT_EQ(dlg.ClassCombo()->count(), 0);
  EXPECT_EQ(dlg.Tree()->model()->rowCount(), 0);
  EXPECT_EQ(dlg.Tree()->model()->columnCount(), 0);
  dlg.ViewClass();
  dlg.ZoomClass();
  EXPECT_EQ(dlg.Tree()->model()->rowCount(), 0);
}

TEST_F(ClassDlgTest, LayersInBaseOrderAndClassesOfEveryLayerOfTheName) {
  data.Class("routes", "roads");
  data.Class("routes", "paths");
  data.Class("eau", "lacs");
  // Renaming a layer gives the base two entries called "routes". The theme combo lists both, while
  // choosing the first gathers the classes of the two: "roads" and "paths", then "sentiers".
  XGeoLayer* renamed = data.base.AddLayer("autre");
  renamed->SetName("routes");
  renamed->AddClass("sentiers");
  dlg.UpdateBase();
  EXPECT_EQ(Items(dlg.ThemeCombo()), QStringList({"routes", "eau", "routes"}));
  EXPECT_EQ(dlg.ThemeCombo()->currentIndex(), 0);
  EXPECT_EQ(Items(dlg.ClassCombo()), QStringList({"roads", "paths", "sentiers"}));
  dlg.ThemeCombo()->setCurrentIndex(1);
  EXPECT_EQ(Items(dlg.ClassCombo()), QStringList({"lacs"}));
}

// The twelve columns are two icons, the four attributes, two counts and four bounds. Column 11 is
// therefore Ymax, which is 2 for the first object, framed (0, 0, 1, 2).
TEST_F(ClassDlgTest, ViewClassBuildsTheTableAndUpdateBaseEmptiesIt) {
  XGeoClass* roads = data.Class("routes", "roads");
  data.Class("routes", "vide");
  const auto attributes = Pairs({{"nom", "A1"}, {"largeur", "7.5"}, {"voies", "2"}, {"code", "x"}});
  for (int i = 0; i < 3; i++) data.Add(roads, XFrame(i, i, i + 1, i + 2), attributes);
  dlg.UpdateBase();
  Pick(dlg, "routes", "roads");
  dlg.ViewClass();
  QTreeView* tree = dlg.Tree();
  EXPECT_EQ(tree->model()->rowCount(), 3);
  EXPECT_EQ(Headers(tree),
            QStringList({"", "", "nom", "largeur", "voies", "code", "Nombre de points",
                         "Nombre de parties", "Xmin", "Xmax", "Ymin", "Ymax"}));
  EXPECT_EQ(tree->columnWidth(0), 20);
  EXPECT_EQ(tree->columnWidth(1), 20);
  EXPECT_EQ(Cell(tree, 0, 3), QVariant(7.5));
  EXPECT_EQ(Cell(tree, 0, 11).toDouble(), 2.0);

  // An empty class keeps the table; a new base empties it.
  Pick(dlg, "routes", "vide");
  dlg.ViewClass();
  EXPECT_EQ(tree->model()->rowCount(), 3);
  dlg.UpdateBase();
  EXPECT_EQ(tree->model()->rowCount(), 0);
  EXPECT_EQ(tree->model()->columnCount(), 0);
}

// XFrame takes Xmin, Ymin, Xmax, Ymax. The zoom must cover the whole class, so frames (10, 20, 30,
// 40) and (50, 60, 70, 80) give (10, 20, 70, 80).
TEST_F(ClassDlgTest, ZoomClassAndDoubleClickSignal) {
  XGeoClass* roads = data.Class("routes", "roads");
  data.Add(roads, XFrame(10, 20, 30, 40), Pairs({{"nom", "a"}}));
  AttrObject* second = data.Add(roads, XFrame(50, 60, 70, 80), Pairs({{"nom", "b"}}));
  dlg.UpdateBase();
  Pick(dlg, "routes", "roads");
  std::vector<XFrame> zooms;
  // The signal passes a pointer, so the handler copies the frame while the call is still running.
  QObject::connect(&dlg, &TClassDlg::sgZoomFrame, [&](XFrame* f) { zooms.push_back(*f); });
  dlg.ZoomClass();
  ASSERT_EQ(zooms.size(), 1u);
  EXPECT_EQ(zooms[0].Xmin, 10);
  EXPECT_EQ(zooms[0].Ymin, 20);
  EXPECT_EQ(zooms[0].Xmax, 70);
  EXPECT_EQ(zooms[0].Ymax, 80);

  dlg.ViewClass();
  dlg.show();
  // The double-click is aimed at a cell on screen, so the dialog must be exposed first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  QSignalSpy selected(&dlg, &TClassDlg::sgUpdateSelection);
  ptest::DoubleClickCell(dlg.Tree(), 1, 2);
  ASSERT_EQ(selected.count(), 1);
  EXPECT_EQ(selected[0][0].value<XGeoVector*>(), second);
}

// One attribute per object, in the class "valeurs" of the layer "t".
struct CellsTest : ClassDlgTest {
  XGeoClass* cls = data.Class("t", "valeurs");
  // Call this after adding the objects: UpdateBase empties the table and ViewClass then builds it
  // from the chosen class.
  void Show() {
    dlg.UpdateBase();
    Pick(dlg, "t", "valeurs");
    dlg.ViewClass();
  }
};

// Surrounding blanks and leading zeros are accepted, so " 12.5 " becomes 12.5 and "007" becomes 7.
// A comma keeps the cell a text, as do "INF" and "nan", which many number parsers would take.
TEST_F(CellsTest, AttributeTextsThatReadWholeAsNumbersBecomeNumbers) {
  const struct {
    const char* text;
    QVariant cell;
  } cases[] = {
      {"007", 7.0},       {" 12.5 ", 12.5}, {"1e3", 1000.0}, {"1.5", 1.5},      {"1,5", "1,5"},
      {"1,500", "1,500"}, {"INF", "INF"},   {"nan", "nan"},  {"", QString("")},
  };
  for (const auto& c : cases) data.Add(cls, XFrame(0, 0, 1, 1), Pairs({{"v", c.text}}));
  Show();
  QAbstractItemModel* model = dlg.Tree()->model();
  ASSERT_EQ(model->rowCount(), int(std::size(cases)));
  for (int row = 0; row < model->rowCount(); row++) {
    const QVariant cell = Cell(dlg.Tree(), row, 2);
    // Source rows follow the order in which the objects were added, so the source row is the index
    // of the case whatever order the proxy shows.
    const int source =
        static_cast<QSortFilterProxyModel*>(model)->mapToSource(model->index(row, 2)).row();
    // The type is checked separately because QVariant equality can convert between numeric types.
    EXPECT_EQ(cell.typeId(), cases[source].cell.typeId()) << cases[source].text;
    EXPECT_EQ(cell, cases[source].cell) << cases[source].text;
  }
}

// Both objects hold the same bytes. C3 A9 is one letter when the source is marked UTF-8, and two
// Latin-1 characters, U+00C3 and U+00A9, when it is not.
TEST_F(CellsTest, TextsFollowTheSourceFlagAndUtf8ClassNamesOpen) {
  AttrObject* utf8 = data.Add(cls, XFrame(0, 0, 1, 1), Pairs({{"v", "Caf\xC3\xA9"}}));
  utf8->map = data.Source(true);
  AttrObject* latin1 = data.Add(cls, XFrame(0, 0, 1, 1), Pairs({{"v", "Caf\xC3\xA9"}}));
  latin1->map = data.Source(false);
  Show();
  auto* proxy = static_cast<QSortFilterProxyModel*>(dlg.Tree()->model());
  for (int row = 0; row < 2; row++) {
    const QModelIndex index = proxy->index(row, 2);
    // The user role gives the object behind the row, so the check does not depend on the row
    // order.
    const bool isUtf8 = index.data(Qt::UserRole).value<XGeoVector*>() == utf8;
    EXPECT_EQ(index.data().toString(),
              isUtf8 ? QString::fromUtf8("Caf\xC3\xA9") : QString::fromUtf8("Caf\xC3\x83\xC2\xA9"));
  }

  // A class named after "forêt.shp": the name is UTF-8.
  XGeoClass* foret = data.Class("t", "for\xC3\xAAt");
  data.Add(foret, XFrame(0, 0, 1, 1), Pairs({{"v", "1"}}));
  dlg.UpdateBase();
  Pick(dlg, "t", QString::fromUtf8("for\xC3\xAAt"));
  ASSERT_EQ(dlg.ClassCombo()->currentText(), QString::fromUtf8("for\xC3\xAAt"));
  dlg.ViewClass();
  EXPECT_EQ(dlg.Tree()->model()->rowCount(), 1);
}

// As texts "10" would come before "2"; as numbers the order is -1.5, 2, 10, with the empty text
// last. Descending order reverses the whole column, so the empty text comes first.
TEST_F(CellsTest, NumericColumnsSortAsNumbersBeforeTexts) {
  for (const char* v : {"10", "", "2", "-1.5"})
    data.Add(cls, XFrame(0, 0, 1, 1), Pairs({{"v", v}}));
  Show();
  QTreeView* tree = dlg.Tree();
  tree->sortByColumn(2, Qt::AscendingOrder);
  EXPECT_EQ(Cell(tree, 0, 2), QVariant(-1.5));
  EXPECT_EQ(Cell(tree, 1, 2), QVariant(2.0));
  EXPECT_EQ(Cell(tree, 2, 2), QVariant(10.0));
  EXPECT_EQ(Cell(tree, 3, 2), QVariant(QString("")));
  tree->sortByColumn(2, Qt::DescendingOrder);
  EXPECT_EQ(Cell(tree, 0, 2), QVariant(QString("")));
  EXPECT_EQ(Cell(tree, 1, 2), QVariant(10.0));
}

// The first object has only a and b, which fixes ten columns: two icons, two attributes, two
// counts and four bounds. The second object lacks b and shows an empty text there; the third
// object's c gets no column.
TEST_F(CellsTest, ColumnsFollowTheFirstObjectAndMissingPairsAreEmpty) {
  data.Add(cls, XFrame(0, 0, 1, 1), Pairs({{"a", "1"}, {"b", "2"}}));
  data.Add(cls, XFrame(0, 0, 1, 1), Pairs({{"a", "3"}}));
  data.Add(cls, XFrame(0, 0, 1, 1), Pairs({{"a", "4"}, {"b", "5"}, {"c", "6"}}));
  Show();
  QTreeView* tree = dlg.Tree();
  const QStringList headers = {
      "", "", "a", "b", "Nombre de points", "Nombre de parties", "Xmin", "Xmax", "Ymin", "Ymax"};
  EXPECT_EQ(Headers(tree), headers);
  EXPECT_EQ(Cell(tree, 1, 3), QVariant(QString("")));
  EXPECT_EQ(Cell(tree, 2, 3), QVariant(5.0));
  // Reading the rows changes neither the columns nor their headers.
  EXPECT_EQ(tree->model()->columnCount(), 10);
  EXPECT_EQ(Headers(tree), headers);
  EXPECT_EQ(Cell(tree, 2, 4), QVariant(1u));
}

// Objects whose reads of their attributes are counted.
struct ReadTest : ClassDlgTest {
  int reads = 0;
  XGeoClass* cls = data.Class("t", "lus");
  // Without a generator, object n holds the value n, and with one it holds a random number. The
  // attributes a, b and c land in columns 2, 3 and 4. ViewClass has already read the first object
  // when this returns, so reads does not start from 0 in the tests.
  void Fill(int count, std::mt19937* random = nullptr) {
    std::uniform_real_distribution<double> value(-1000., 1000.);
    for (int i = 0; i < count; i++) {
      const std::string v = random ? std::to_string(value(*random)) : std::to_string(i);
      data.Add(cls, XFrame(i, 0, i + 1, 1), Pairs({{"a", v.c_str()}, {"b", "x"}, {"c", "y"}}),
               &reads);
    }
    dlg.UpdateBase();
    Pick(dlg, "t", "lus");
    dlg.ViewClass();
  }
  QVariant Value(int row, int column = 2) { return Cell(dlg.Tree(), row, column); }
};

TEST_F(ReadTest, TheLastHundredListsServeScrollingBack) {
  Fill(300);
  for (int row = 0; row < 100; row++) Value(row);
  Value(0);
  EXPECT_EQ(reads, 100);  // the first object read at the opening, then 99 more
}

// Opening reads object 0 and rows 1 to 100 add a hundred reads, which makes 101 lists. Keeping a
// hundred drops that of row 0, so asking for it again is read 102.
TEST_F(ReadTest, TheHundredAndFirstListDropsTheOldest) {
  Fill(300);
  for (int row = 0; row <= 100; row++) Value(row);
  Value(0);
  EXPECT_EQ(reads, 102);
}

// Row 5 was not read at the opening, so its first attribute cell costs one read. The icon, count
// and bounds columns must add none, nor must the second pass over the attributes.
TEST_F(ReadTest, OneRowsCellsReadOnce) {
  Fill(10);
  const int before = reads;
  for (int column = 0; column < dlg.Tree()->model()->columnCount(); column++) Value(5, column);
  for (int column = 2; column < 5; column++) Value(5, column);
  EXPECT_EQ(reads, before + 1);
}

// A thousand objects exceed the hundred lists kept, so that cache alone could not meet this bound.
// The sort keys have to outlive the lists, and one read of an object must serve both column 2 and
// column 3.
TEST_F(ReadTest, SortingReadsEachObjectOnceAndOrdersByTheKeys) {
  // A fixed seed gives the same values on each run.
  std::mt19937 random(58);
  Fill(1000, &random);
  const int before = reads;
  dlg.Tree()->sortByColumn(2, Qt::AscendingOrder);
  dlg.Tree()->sortByColumn(2, Qt::DescendingOrder);
  dlg.Tree()->sortByColumn(3, Qt::AscendingOrder);
  dlg.Tree()->sortByColumn(2, Qt::AscendingOrder);
  // Checked before the loop below, whose cell reads may add to the counter. It is an upper bound
  // because the object read at the opening may not need a second read.
  EXPECT_LE(reads - before, 1000);
  // Starts below -1000, the lowest value Fill can draw.
  double previous = -1e9;
  for (int row = 0; row < 1000; row++) {
    const double v = Value(row).toDouble();
    ASSERT_LE(previous, v) << row;
    previous = v;
  }
}

struct CopyTest : ClassDlgTest {
  XGeoClass* cls = data.Class("t", "copie");
  QString Copy() {
    // Clearing first keeps a text left by an earlier copy from passing for the result of this one.
    QGuiApplication::clipboard()->clear();
    dlg.CopyClipboard();
    return QGuiApplication::clipboard()->text();
  }
};

// The icon columns are left out, and an empty value still gets its tab, hence the two tabs after
// 12. One third is written with 15 significant digits, and 1000000 without an exponent.
TEST_F(CopyTest, HeaderAndRowsInTheProxyOrderEachValueFollowedByATab) {
  AttrObject* a = data.Add(cls, XFrame(1. / 3., 2, 3, 4),
                           Pairs({{"nom", "un"}, {"pop", "1000000"}, {"code", "1,5"}}));
  a->points = 120;
  a->parts = 2;
  data.Add(cls, XFrame(10, 20, 30, 40), Pairs({{"nom", "deux"}, {"pop", "12"}, {"code", ""}}));
  dlg.UpdateBase();
  Pick(dlg, "t", "copie");
  dlg.ViewClass();
  // The order also shows a numeric sort: 12 comes before 1000000, whereas as texts "1000000" would
  // come first.
  dlg.Tree()->sortByColumn(3, Qt::AscendingOrder);  // "pop": the second object first
  EXPECT_EQ(Copy(),
            QStringLiteral(
                "nom\tpop\tcode\tNombre de points\tNombre de parties\tXmin\tXmax\tYmin\tYmax\t\n"
                "deux\t12\t\t1\t1\t10\t30\t20\t40\t\n"
                "un\t1000000\t1,5\t120\t2\t0.333333333333333\t3\t2\t4\t\n"));
}

// The class exists but is never viewed, so the table has no columns; the header line is then only
// its line feed, and no rows follow.
TEST_F(CopyTest, AnEmptyTableCopiesOneLineFeed) {
  dlg.UpdateBase();
  EXPECT_EQ(Copy(), QStringLiteral("\n"));
}

}  // namespace
