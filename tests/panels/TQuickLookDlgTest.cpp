// The overview panel alone: the export it asks for, the image and view it paints, and the
// clicks that centre the view.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "PanelRasterFixtures.h"
#include "TMapView.h"
#include "TQuickLookDlg.h"
#include "TViewMetaTypes.h"
#include "TestArtifacts.h"
#include "TestTools.h"
#include "XGeoBase.h"

namespace {

// The alpha byte is 0xFF in these constants because Format_RGB32 pixels read back as opaque, so
// they can be compared directly.
constexpr QRgb kRed = 0xFFFF0000u, kWhite = 0xFFFFFFFFu, kBlue = 0xFF0000FFu;

class QuickLookDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A base frame 2000 x 1000 from (1000, 5000).
    m_Base.Bounds = XFrame(1000., 5000., 3000., 6000.);
    m_Dlg.SetBase(&m_Base);
    m_Dlg.SetImageFile(QString::fromStdString(m_Dir.File("overview.tif")));
    // With five pixels left free on each side, 210 x 110 keeps 200 x 100 for the frame of 2000 x
    // 1000. Both directions then give the scale 0.1, and the tests can count in whole pixels.
    m_Dlg.resize(210, 110);
  }

  // A green overview image of 512 x 256 pixels, loaded by the panel.
  void LoadGreen() {
    if (!vtest::HavePythonModule("osgeo")) VTEST_MISSING_ORACLE("python3, module osgeo");
    // The expression counts bands from zero: the band with index 1 is filled with 200 and the
    // others with 0, which makes the colour (0, 200, 0).
    const std::string path = m_Dir.File("green.tif");
    ASSERT_TRUE(
        ptest::WriteGeoTiff(path, "uint8", 3, 512, 256, 0., 0., 1., "np.where(b == 1, 200, 0)"));
    m_Dlg.LoadImage(QString::fromStdString(path));
    ASSERT_EQ(m_Dlg.Image().size(), QSize(512, 256));
  }

  // Grabbing paints the widget at once without showing it. Tests also call this for its side
  // effect, as painting is what sets the scale used by clicks.
  QImage Paint() { return m_Dlg.grab().toImage().convertToFormat(QImage::Format_RGB32); }

  vtest::TempDir m_Dir;
  XGeoBase m_Base;
  // Declared last, the panel is destroyed first, while the base it points to and the folder of its
  // image file still exist.
  TQuickLookDlg m_Dlg;
};

TEST_F(QuickLookDlgTest, UpdateAsksTheViewForTheWholeBase) {
  QSignalSpy exports(&m_Dlg, &TQuickLookDlg::sgExportFrame);
  ASSERT_EQ(m_Dlg.actions().size(), 1);
  EXPECT_EQ(m_Dlg.actions()[0]->text(), "Mettre à jour");
  EXPECT_EQ(m_Dlg.contextMenuPolicy(), Qt::ActionsContextMenu);
  m_Dlg.actions()[0]->trigger();
  ASSERT_EQ(exports.count(), 1);
  const QList<QVariant>& a = exports.at(0);
  EXPECT_EQ(a.at(0).toString(), m_Dlg.ImageFile());
  const XFrame f = a.at(1).value<XFrame>();
  EXPECT_TRUE(f.Equal(m_Base.Bounds));
  // The resolution is the frame width over the image width, 2000 / 512 = 3.90625, and the height
  // of 1000 then gives 256 rows.
  EXPECT_DOUBLE_EQ(a.at(2).toDouble(), 3.90625);
  EXPECT_EQ(a.at(3).toInt(), 10);
  EXPECT_EQ(a.at(4).toInt(), 3);
  EXPECT_EQ(a.at(5).toInt(), 100);
  EXPECT_FALSE(a.at(6).toBool());

  // An empty base asks for nothing.
  m_Base.Bounds = XFrame();
  m_Dlg.UpdateImage();
  EXPECT_EQ(exports.count(), 1);
  // Painting with empty bounds must reset the scale to 0 instead of dividing by a zero width.
  const QImage empty = Paint();
  EXPECT_EQ(m_Dlg.Scale(), 0.);
}

TEST_F(QuickLookDlgTest, ThroughARealViewTheImageIsWrittenAndRead) {
  TMapView view;
  view.SetGeoBase(&m_Base);
  QObject::connect(&m_Dlg, &TQuickLookDlg::sgExportFrame, &view, &TMapView::ExportFrame);
  // The size is read straight after the call, so the view must have written the file and the panel
  // must have loaded it by the time UpdateImage returns.
  m_Dlg.UpdateImage();
  EXPECT_EQ(m_Dlg.Image().size(), QSize(512, 256));
  // A file that cannot be read leaves no image.
  m_Dlg.LoadImage(QString::fromStdString(m_Dir.File("none.tif")));
  EXPECT_TRUE(m_Dlg.Image().isNull());
}

TEST_F(QuickLookDlgTest, PaintsTheImageUnderItsOutline) {
  LoadGreen();
  const QImage shown = Paint();
  EXPECT_DOUBLE_EQ(m_Dlg.Scale(), 0.1);
  const QRgb green = qRgb(0, 200, 0);
  // The outline lies on columns 5 and 205 and rows 5 and 105. The loop starts at 6 and ends at 204
  // to keep the corners out of the check for green.
  for (int x = 6; x <= 204; x++) {
    EXPECT_EQ(shown.pixel(x, 50), green) << x;
    EXPECT_EQ(shown.pixel(x, 5), kBlue) << x;
    EXPECT_EQ(shown.pixel(x, 105), kBlue) << x;
  }
  for (int y = 6; y <= 104; y++) {
    EXPECT_EQ(shown.pixel(100, y), green) << y;
    EXPECT_EQ(shown.pixel(5, y), kBlue) << y;
    EXPECT_EQ(shown.pixel(205, y), kBlue) << y;
  }
  // One pixel further out the blue has ended, so the outline does not spread outwards on the right
  // or at the bottom.
  EXPECT_NE(shown.pixel(206, 50), kBlue);
  EXPECT_NE(shown.pixel(50, 106), kBlue);
}

TEST_F(QuickLookDlgTest, ViewFrameIsARectangleOrRings) {
  LoadGreen();
  const QRgb green = qRgb(0, 200, 0);
  // 500 x 500 from (1500, 5200): 50 x 50 pixels from (55, 35).
  m_Dlg.SetViewFrame(XFrame(1500., 5200., 2000., 5700.));
  // Y grows upwards in the base and downwards on the screen, so the top edge 5700 is painted at 5
  // + 0.1 x (6000 - 5700) = 35.
  QImage shown = Paint();
  vtest::SaveArtifact(shown, "overview-rectangle");
  // Along the middle row, from the left outside in: white, red, white, image.
  const int y = 60;
  // Equal neighbours are folded into one entry, so the order of the colours is checked but not the
  // thickness of the lines. The scan stops at x = 80, the middle of the rectangle, and therefore
  // crosses its left edge only.
  std::vector<QRgb> runs;
  for (int x = 40; x <= 80; x++)
    if (runs.empty() || runs.back() != shown.pixel(x, y)) runs.push_back(shown.pixel(x, y));
  EXPECT_EQ(runs, (std::vector<QRgb>{green, kWhite, kRed, kWhite, green}));
  // And the same down the middle column, from the top.
  runs.clear();
  for (int yy = 20; yy <= 60; yy++)
    if (runs.empty() || runs.back() != shown.pixel(80, yy)) runs.push_back(shown.pixel(80, yy));
  EXPECT_EQ(runs, (std::vector<QRgb>{green, kWhite, kRed, kWhite, green}));

  // 40 x 40 is 4 pixels: red rings around its centre, 5 + 0.1 x (1020, 480).
  m_Dlg.SetViewFrame(XFrame(2000., 5500., 2040., 5540.));
  shown = Paint();
  const QPoint centre(107, 53);
  int reds = 0;
  for (int yy = 0; yy < shown.height(); yy++) {
    for (int x = 0; x < shown.width(); x++) {
      // The whole widget is scanned, so a red pixel anywhere outside the 6-pixel reach of the
      // centre also fails the test.
      if (shown.pixel(x, yy) != kRed) continue;
      reds++;
      EXPECT_LE(std::abs(x - centre.x()), 6) << x << " " << yy;
      EXPECT_LE(std::abs(yy - centre.y()), 6) << x << " " << yy;
    }
  }
  EXPECT_GT(reds, 10);
  // The centre keeps the image colour: the rings are hollow and do not hide the spot they mark.
  EXPECT_EQ(shown.pixel(centre), green);
}

TEST_F(QuickLookDlgTest, LeftClicksCentreTheView) {
  QSignalSpy centre(&m_Dlg, &TQuickLookDlg::sgCenterView);
  // Before the first paint there is no scale.
  QTest::mouseClick(&m_Dlg, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(centre.count(), 0);
  // This paint sets the scale; without it the next click would be dropped like the one before.
  Paint();
  QTest::mouseClick(&m_Dlg, Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_EQ(centre.count(), 1);
  XPt2D p = centre.at(0).at(0).value<XPt2D>();
  EXPECT_DOUBLE_EQ(p.X, 1000.);
  EXPECT_DOUBLE_EQ(p.Y, 6000.);
  // A click is turned back into base coordinates with the same margin and scale: X = 1000 + (105 -
  // 5) / 0.1 = 2000 and Y = 6000 - (55 - 5) / 0.1 = 5500.
  QTest::mouseClick(&m_Dlg, Qt::LeftButton, {}, QPoint(105, 55));
  ASSERT_EQ(centre.count(), 2);
  p = centre.at(1).at(0).value<XPt2D>();
  EXPECT_DOUBLE_EQ(p.X, 2000.);
  EXPECT_DOUBLE_EQ(p.Y, 5500.);

  QTest::mouseClick(&m_Dlg, Qt::RightButton, {}, QPoint(50, 50));
  QTest::mouseClick(&m_Dlg, Qt::MiddleButton, {}, QPoint(50, 50));
  EXPECT_EQ(centre.count(), 2);
  // A double click as the toolkit delivers it: press, release, double click, release.
  QTest::mousePress(&m_Dlg, Qt::LeftButton, {}, QPoint(50, 50));
  QTest::mouseRelease(&m_Dlg, Qt::LeftButton, {}, QPoint(50, 50));
  QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(50, 50),
                    m_Dlg.mapToGlobal(QPointF(50, 50)), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&m_Dlg, &twice);
  QTest::mouseRelease(&m_Dlg, Qt::LeftButton, {}, QPoint(50, 50));
  // The first press and release account for the step from 2 to 3; the double click and its release
  // add nothing.
  EXPECT_EQ(centre.count(), 3);

  // Paint() is not called again, so the scale of the last paint does not stop this click; the
  // empty bounds have to.
  m_Base.Bounds = XFrame();
  QTest::mouseClick(&m_Dlg, Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_EQ(centre.count(), 3);
}

}  // namespace
