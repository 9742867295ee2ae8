// The radiometry and overview panels in the window harness: a new project empties the radiometry
// panel, its georeference reaches the project's "image" record exactly, and the overview
// follows the view's moves.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <memory>
#include <string>

#include "PanelRasterFixtures.h"
#include "TGammaDlg.h"
#include "TGeoRaster.h"
#include "TMapView.h"
#include "TQuickLookDlg.h"
#include "TestArtifacts.h"
#include "ViewFakes.h"
#include "WindowHarness.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoMap.h"

namespace {

using vtest::MainWinTest;

class ImagePanelsTest : public MainWinTest {
 protected:
  // A window whose base holds a 100 x 80 raster at (650000.123, 6860000.5), 0.2 m pixels,
  // turned once, in the class "Raster"/"ortho", with its "image" record; the raster is
  // selected. Null, the test failed, when the raster cannot be written or opened.
  TMapMainWin* StartWithRaster() {
    TMapMainWin* w = OpenWindow();
    const std::string path = m_Temp.File("ortho.tif");
    if (!ptest::WriteGeoTiff(path, "uint8", 3, 100, 80, 650000.123, 6860000.5, 0.2, "xx + b"))
      return nullptr;
    auto raster = std::make_unique<TGeoRaster>();
    if (!raster->Open(path.c_str())) {
      ADD_FAILURE() << path;
      return nullptr;
    }
    m_Raster = raster.release();
    m_Raster->SetGeoref(650000.123, 6860000.5, 0.2);
    m_Raster->SetRotation(1);
    auto* map = new XGeoMap("ortho");
    map->AddObject(m_Raster);
    XGeoClass* cls = w->Base.AddClass("Raster", "ortho");
    cls->AddVector(m_Raster);
    m_Raster->OwnerClass = cls;
    w->Base.AddMap(map);
    w->Base.UpdateFrame();
    w->InputData = {"image", path, ""};
    w->UpdateSelection(m_Raster);
    EXPECT_EQ(w->GammaDlg->Raster(), m_Raster);
    return w;
  }

  TGeoRaster* m_Raster = nullptr;  // the base's
};

TEST_F(ImagePanelsTest, NewProjectEmptiesTheRadiometryPanel) {
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  TMapMainWin* window = StartWithRaster();
  ASSERT_NE(window, nullptr);
  TMapMainWin& w = *window;
  QLineEdit* name = ptest::Find<QLineEdit>(w.GammaDlg, "image_name");
  EXPECT_EQ(name->text(), "ortho.tif");
  QSlider* gamma = ptest::Find<QSlider>(w.GammaDlg, "gamma0");
  gamma->setValue(15);
  w.newFile();
  EXPECT_EQ(w.GammaDlg->Raster(), nullptr);
  EXPECT_EQ(name->text(), "");
  EXPECT_EQ(gamma->value(), 10);
}

TEST_F(ImagePanelsTest, AppliedGeoreferenceReachesTheImageRecordExactly) {
  VTEST_REQUIRE_PYTHON_MODULE("osgeo");
  TMapMainWin* window = StartWithRaster();
  ASSERT_NE(window, nullptr);
  TMapMainWin& w = *window;
  ptest::Find<QPushButton>(w.GammaDlg, "apply_georef")->pressed();
  EXPECT_EQ(vtest::InputRecords(w),
            (std::vector<std::string>{"image|" + m_Temp.File("ortho.tif") +
                                      "|650000.123000 6860000.500000 0.200000 1"}));
  EXPECT_EQ(m_Raster->Rotation(), 1);
}

TEST_F(ImagePanelsTest, OverviewFollowsTheView) {
  TMapMainWin& w = *OpenWindow();
  auto* map = new XGeoMap("points");
  XGeoClass* cls = w.Base.AddClass("routes", "A");
  for (const XPt2D& p : {XPt2D(650000., 6860000.), XPt2D(660000., 6865000.)}) {
    auto* point = new vtest::FakeVector(XGeoVectorPoint2D, {p});
    map->AddObject(point);
    cls->AddVector(point);
    point->OwnerClass = cls;
  }
  w.Base.AddMap(map);
  w.Base.UpdateFrame();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.ZoomTotal();
  ASSERT_FALSE(w.QuickLookDlg->Image().isNull());
  XFrame frame = w.Base.Frame();
  XFrame part((frame.Xmin * 3 + frame.Xmax) / 4, (frame.Ymin * 3 + frame.Ymax) / 4,
              (frame.Xmin + frame.Xmax) / 2, (frame.Ymin + frame.Ymax) / 2);
  w.View->ZoomFrame(&part);
  auto follows = [&] { return w.QuickLookDlg->ViewFrame().Equal(w.View->GetViewFrame()); };
  ASSERT_TRUE(vtest::WaitFor(follows));
  const XFrame before = w.QuickLookDlg->ViewFrame();
  // A pan to the other quarter moves the overview's frame with it.
  w.View->CenterView(XPt2D((frame.Xmin + frame.Xmax * 3) / 4, (frame.Ymin + frame.Ymax) / 2));
  ASSERT_TRUE(
      vtest::WaitFor([&] { return follows() && !w.QuickLookDlg->ViewFrame().Equal(before); }));
  EXPECT_GT(w.QuickLookDlg->ViewFrame().Xmin, before.Xmin);
  // The panel, shown in its dock, draws the red frame there.
  QWidget* dock = w.QuickLookDlg->parentWidget();
  while (dock != nullptr && qobject_cast<QDockWidget*>(dock) == nullptr)
    dock = dock->parentWidget();
  if (dock != nullptr) dock->show();
  w.QuickLookDlg->resize(210, 110);
  const QImage shown = w.QuickLookDlg->grab().toImage().convertToFormat(QImage::Format_RGB32);
  vtest::SaveArtifact(shown, "overview-panel");
  const double scale = w.QuickLookDlg->Scale();
  ASSERT_GT(scale, 0.);
  const XFrame v = w.QuickLookDlg->ViewFrame();
  const int left = int(5 + scale * (v.Xmin - frame.Xmin));
  const int top = int(5 + scale * (frame.Ymax - v.Ymax));
  const int bottom = top + int(scale * v.Height()) - 1;
  EXPECT_EQ(shown.pixel(left, (top + bottom) / 2), qRgb(255, 0, 0));
}

}  // namespace
