// The maps, data-base, representation and results panels as a user sees them: each is
// grabbed on a small fixture with no row selected and kept as a test artefact, and the
// pixels that carry meaning are read back from the grab.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QTreeView>

#include "TBaseDlg.h"
#include "TInfoDlg.h"
#include "TMapDlg.h"
#include "TRepresDlg.h"
#include "TestArtifacts.h"
#include "TreePanelTestTools.h"

namespace {

// The panel drawn into an image, after the toolkit has laid it out and painted it.
// No row is selected or current (a tree that takes the focus makes its first row current).
QImage Grab(QWidget* panel, QTreeView* tree, const std::string& artefact) {
  panel->resize(520, 360);
  panel->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(panel));
  tree->clearFocus();
  tree->selectionModel()->clear();
  QTest::qWait(50);
  const QImage image = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(vtest::SaveArtifact(image, artefact));
  return image;
}

// The cell's rectangle in the panel's coordinates.
QRect CellRect(QWidget* panel, QTreeView* tree, const QModelIndex& index) {
  const QRect cell = tree->visualRect(index);
  return QRect(tree->viewport()->mapTo(panel, cell.topLeft()), cell.size());
}

struct GrabFixture : ::testing::Test {
  void SetUp() override {
    auto* source = new XGeoMap("routes.shp");
    roads = base.AddClass("routes", "roads");
    rivers = base.AddClass("eau", "rivers");
    for (int i = 0; i < 6; i++) vtest::AddLabel(source, roads, 10. + i, 20. + i);
    for (int i = 0; i < 3; i++) vtest::AddLabel(source, rivers, 30. + i, 40. + i);
    roads->ClassRepres.color = 0xC80A0A;
    roads->ClassRepres.fill_color = 0x20A040;
    roads->ClassRepres.zorder = 1;
    rivers->ClassRepres.color = 0x1040C0;
    rivers->ClassRepres.fill_color = -1;
    rivers->ClassRepres.zorder = 2;
    auto* group = new XGeoMap("/data/dalles");
    group->AddObject(vtest::MakeSource("dalle1.shp", 4));
    group->AddObject(vtest::MakeSource("dalle2.shp", 2));
    base.AddMap(source);
    base.AddMap(group);
    base.SortClass();
    base.UpdateFrame();
  }
  XGeoBase base;
  XGeoClass* roads = nullptr;
  XGeoClass* rivers = nullptr;
};

TEST_F(GrabFixture, MapsPanel) {
  TMapDlg panel;
  panel.SetBase(&base);
  const QImage image = Grab(&panel, panel.Tree(), "maps-panel");
  ASSERT_FALSE(image.isNull());
  // The group's children are shown: the tree is expanded.
  const QModelIndex child = panel.Tree()->model()->index(1, 0, panel.Tree()->model()->index(1, 0));
  EXPECT_TRUE(panel.Tree()->visualRect(child).isValid());
}

TEST_F(GrabFixture, BasePanelLayerRowsAreColouredRightOfTheirText) {
  TBaseDlg panel;
  panel.SetBase(&base);
  const QImage image = Grab(&panel, panel.Tree(), "base-panel");
  const QRect name = CellRect(&panel, panel.Tree(), panel.Tree()->model()->index(0, 0));
  ASSERT_TRUE(name.isValid());
  const QPoint right(name.right() - 4, name.center().y());
  EXPECT_EQ(QColor(image.pixel(right)), QColor(255, 255, 200));
  // A class row is left to the alternating colours.
  const QModelIndex cls = panel.Tree()->model()->index(0, 0, panel.Tree()->model()->index(0, 0));
  const QRect clsName = CellRect(&panel, panel.Tree(), cls);
  EXPECT_NE(QColor(image.pixel(clsName.right() - 4, clsName.center().y())), QColor(255, 255, 200));
}

TEST_F(GrabFixture, RepresPanelShowsPenColoursAndWhiteAroundTheTransparentMark) {
  TRepresDlg panel;
  panel.SetBase(&base);
  const QImage image = Grab(&panel, panel.Tree(), "repres-panel");
  QAbstractItemModel* model = panel.Tree()->model();
  // Row 0 is roads (depth 1), row 1 rivers.
  const QRect pen0 = CellRect(&panel, panel.Tree(), model->index(0, TRepresItemModel::ColPen));
  const QRect pen1 = CellRect(&panel, panel.Tree(), model->index(1, TRepresItemModel::ColPen));
  EXPECT_EQ(QColor(image.pixel(pen0.left() + 3, pen0.center().y())), QColor(0xC8, 0x0A, 0x0A));
  EXPECT_EQ(QColor(image.pixel(pen1.left() + 3, pen1.center().y())), QColor(0x10, 0x40, 0xC0));
  const QRect fill1 = CellRect(&panel, panel.Tree(), model->index(1, TRepresItemModel::ColFill));
  EXPECT_EQ(QColor(image.pixel(fill1.left() + 3, fill1.center().y())), QColor(Qt::white));
  EXPECT_EQ(QColor(image.pixel(fill1.right() - 3, fill1.center().y())), QColor(Qt::white));
  // The "X" is drawn in the middle of the white cell.
  int dark = 0;
  for (int y = fill1.top(); y <= fill1.bottom(); y++)
    for (int x = fill1.left() + 8; x <= fill1.right() - 8; x++)
      if (qGray(image.pixel(x, y)) < 128) dark++;
  EXPECT_GT(dark, 3);
  const QRect fill0 = CellRect(&panel, panel.Tree(), model->index(0, TRepresItemModel::ColFill));
  EXPECT_EQ(QColor(image.pixel(fill0.left() + 3, fill0.center().y())), QColor(0x20, 0xA0, 0x40));
}

TEST_F(GrabFixture, InfoPanel) {
  std::vector<XGeoInfo*> results = {new XGeoInfoDouble(roads->Objects[0], "longueur", 12.5),
                                    new XGeoInfoDouble(rivers->Objects[1], "longueur", 3.25)};
  results[0]->Mark = true;
  {
    TInfoDlg panel;
    panel.SetBase(&base);
    panel.SetInfo(&results);
    const QImage image = Grab(&panel, panel.Tree(), "info-panel");
    EXPECT_FALSE(image.isNull());
  }
  for (XGeoInfo* item : results) delete item;
}

}  // namespace
