// The selection panel and the class inspector in the window, over rectangles written by
// ogr2ogr: a typed frame selects what ogrinfo counts inside it, and both panels show a
// hidden object's state.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <cstdlib>
#include <fstream>
#include <random>

#include "OgrTestTools.h"
#include "TClassDlg.h"
#include "TMapView.h"
#include "TSelectionDlg.h"
#include "TestArtifacts.h"
#include "WindowHarness.h"
#include "XShapefile.h"

namespace {

using vtest::MainWinTest;

long CountWithin(const std::string& shp, const XFrame& f) {
  const std::string mbr = "BuildMbr(" + std::to_string(f.Xmin) + "," + std::to_string(f.Ymin) +
                          "," + std::to_string(f.Xmax) + "," + std::to_string(f.Ymax) + ")";
  return vtest::NumberAfter(
      vtest::Ogr({"ogrinfo", "-ro", "-dialect", "SQLite", "-sql",
                  "SELECT count(*) AS n FROM rects WHERE MbrWithin(geometry, " + mbr + ")", shp}),
      "n (Integer) = ");
}

// The cell of the tree at (row, column) as the panel's grab shows it.
QImage CellImage(const QImage& grab, QWidget* panel, QTreeView* tree, int row, int column) {
  QRect rect = tree->visualRect(tree->model()->index(row, column));
  EXPECT_TRUE(tree->viewport()->rect().contains(rect)) << "row " << row << " is not on screen";
  rect.moveTopLeft(tree->viewport()->mapTo(panel, rect.topLeft()));
  return grab.copy(rect);
}

// A row of the same parity as row (alternating colours) whose object is drawn.
int DrawnRowLike(QTreeView* tree, int row) {
  for (int r = row % 2; r < tree->model()->rowCount(); r += 2) {
    const auto* o = tree->model()->index(r, 0).data(Qt::UserRole).value<XGeoVector*>();
    if (o != nullptr && o->IsVisible()) return r;
  }
  return -1;
}

class ObjectListWindowTest : public MainWinTest {};

TEST_F(ObjectListWindowTest, ATypedFrameSelectsWhatLiesInsideAndBothPanelsShowTheHiddenState) {
  VTEST_REQUIRE_TOOL("ogr2ogr");
  VTEST_REQUIRE_TOOL("ogrinfo");
  const std::string shp = vtest::WriteRectangles(m_Temp.Path(), 2000, 58);
  TMapMainWin* win = OpenWindow();
  XGeoClass* rects = ImportShapefile(&win->Base, shp);
  ASSERT_NE(rects, nullptr);
  ASSERT_EQ(rects->Objects.size(), 2000u);
  win->Base.SortClass();
  win->Base.UpdateFrame();
  win->UpdateBase();

  // Drawn once, all of it: the view selects among the objects it drew.
  XFrame whole(649000, 6849000, 671000, 6871000);
  QSignalSpy drawn(&win->View->RenderThread(), &TRenderThread::renderedMap);
  win->View->ZoomFrame(&whole);
  win->UpdateBase(true);
  ASSERT_TRUE(vtest::WaitFor([&] { return drawn.count() > 0; }, 20000));
  vtest::WaitFor([&] { return !win->View->RenderRequested(); }, 5000);

  // The frame typed: three fields set, the last one typed with Enter.
  TSelectionDlg* panel = win->SelectionDlg;
  win->InspectorTabs->setCurrentWidget(panel);
  ASSERT_TRUE(panel->isVisible());
  const XFrame frame(655000, 6855000, 662000, 6861000);
  panel->SetFrame(XFrame(frame.Xmin, frame.Ymin, frame.Xmin, frame.Ymax));
  QSignalSpy shows(panel, &TSelectionDlg::sgShowFrame);
  QDoubleSpinBox* xmax = panel->Field(1);
  xmax->setFocus();
  xmax->selectAll();
  QTest::keyClicks(xmax, "662000");
  QTest::keyClick(xmax, Qt::Key_Return);
  EXPECT_EQ(shows.count(), 1);

  const long inside = CountWithin(shp, frame);
  ASSERT_GT(inside, 0);
  ASSERT_LT(inside, 2000);
  QTreeView* list = panel->Tree();
  EXPECT_EQ(list->model()->rowCount(), inside);
  EXPECT_EQ(long(win->Selection.size()), inside);
  EXPECT_EQ(win->InspectorTabs->tabText(win->InspectorTabs->indexOf(panel)),
            QString("Sélection - %1 objets").arg(inside));
  const XFrame shown = panel->GetFrame();
  EXPECT_EQ(shown.Xmax, frame.Xmax);
  EXPECT_EQ(shown.Ymin, frame.Ymin);

  // One object hidden: its state cell differs from a drawn one's in both panels.
  XGeoVector* hidden = list->model()->index(0, 0).data(Qt::UserRole).value<XGeoVector*>();
  ASSERT_NE(hidden, nullptr);
  hidden->SetVisible(false);
  list->viewport()->update();
  const int drawnRow = DrawnRowLike(list, 0);
  ASSERT_GT(drawnRow, 0);
  const QImage selectionGrab = panel->grab().toImage();
  vtest::SaveArtifact(selectionGrab, "selection-panel");
  EXPECT_NE(CellImage(selectionGrab, panel, list, 0, 0),
            CellImage(selectionGrab, panel, list, drawnRow, 0));

  TClassDlg* inspector = win->ClassDlg;
  win->InspectorTabs->setCurrentWidget(inspector);
  inspector->ClassCombo()->setCurrentIndex(inspector->ClassCombo()->findText("rects"));
  ASSERT_EQ(inspector->ClassCombo()->currentText(), "rects");
  inspector->ViewClass();
  QTreeView* table = inspector->Tree();
  ASSERT_EQ(table->model()->rowCount(), 2000);
  int hiddenRow = -1;
  for (int r = 0; r < 2000 && hiddenRow < 0; r++)
    if (table->model()->index(r, 0).data(Qt::UserRole).value<XGeoVector*>() == hidden)
      hiddenRow = r;
  ASSERT_GE(hiddenRow, 0);
  table->scrollTo(table->model()->index(hiddenRow, 0), QAbstractItemView::PositionAtCenter);
  const QImage inspectorGrab = inspector->grab().toImage();
  vtest::SaveArtifact(inspectorGrab, "class-inspector");
  const QImage hiddenCell = CellImage(inspectorGrab, inspector, table, hiddenRow, 0);
  // Both rows on screen at once: the drawn row is looked for near the hidden one.
  int near = -1;
  for (int r = hiddenRow % 2; r < 2000; r += 2) {
    const auto* o = table->model()->index(r, 0).data(Qt::UserRole).value<XGeoVector*>();
    if (o != nullptr && o->IsVisible() && std::abs(r - hiddenRow) <= 4) {
      near = r;
      break;
    }
  }
  ASSERT_GE(near, 0);
  EXPECT_NE(hiddenCell, CellImage(inspectorGrab, inspector, table, near, 0));
}

}  // namespace
