// The window's visibility commands on shapefiles written by ogr2ogr, against the counts
// ogrinfo gives, the information text of a UTF-8 source, and the tone-mapping redraw.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTextEdit>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "MapViewTestTools.h"
#include "OgrTestTools.h"
#include "RenderTestTools.h"
#include "TMapView.h"
#include "TestArtifacts.h"
#include "ViewFakes.h"
#include "WindowHarness.h"
#include "XAppPref.h"
#include "XGeoMap.h"
#include "XShapefile.h"

namespace {

using vtest::MainWinTest;

using vtest::NumberAfter;
using vtest::Ogr;
using vtest::Polygon;

// Fixture giving each test its own window, shown at 800 by 600 so that its view has a size to
// render at. The tone-mapping preference is global to the program, so it is saved and put back
// around each test and no test sees what another left.
class VisibilityTest : public MainWinTest {
 protected:
  // The preference is read before Start(), so TearDown also undoes whatever starting the window
  // may do to it.
  void SetUp() override {
    MainWinTest::SetUp();
    m_SavedTone = XAppPref::ToneMapping;
    m_Win = Start();
    m_Win->resize(800, 600);
    m_Win->show();
  }
  // The reverse of SetUp: the window goes first, so it no longer exists when the preference
  // changes back and the base fixture cleans up.
  void TearDown() override {
    delete m_Win;
    XAppPref::ToneMapping = m_SavedTone;
    MainWinTest::TearDown();
  }

  // 10,000 rectangles as a shapefile by ogr2ogr.
  std::string WriteRectangles() { return vtest::WriteRectangles(m_Temp.Path(), 10000, 38); }
  // Counts the features that pass ogrinfo's -spat filter, whose bounds go in the order xmin, ymin,
  // xmax, ymax. With -so only the summary is printed, and the number is read from its "Feature
  // Count: " line.
  long FeatureCount(const std::string& shp, const XFrame& f) {
    return NumberAfter(
        Ogr({"ogrinfo", "-ro", "-al", "-so", "-spat", std::to_string(f.Xmin),
             std::to_string(f.Ymin), std::to_string(f.Xmax), std::to_string(f.Ymax), shp}),
        "Feature Count: ");
  }
  // The predicate is a bare function name: "ST_Within" gives WHERE ST_Within(geometry, ...), so
  // the rectangle is the first argument and must lie inside the polygon, not the reverse. The
  // layer name "rects" is fixed in the query, and the alias n is what makes the answer readable
  // after "n (Integer) = ".
  long SqlCount(const std::string& shp, const std::string& predicate, const std::string& wkt) {
    return NumberAfter(Ogr({"ogrinfo", "-ro", "-dialect", "SQLite", "-sql",
                            "SELECT COUNT(*) AS n FROM rects WHERE " + predicate +
                                "(geometry, ST_GeomFromText('" + wkt + "'))",
                            shp}),
                       "n (Integer) = ");
  }
  // Reads the flag of each object, as the commands under test hide objects one by one and leave
  // the class itself alone.
  static int Visible(const XGeoClass* cls) {
    int n = 0;
    for (const XGeoVector* o : cls->Objects) n += o->IsVisible() ? 1 : 0;
    return n;
  }

  TMapMainWin* m_Win = nullptr;
  bool m_SavedTone = false;
};

TEST_F(VisibilityTest, HidingMatchesTheOgrCounts) {
  VTEST_REQUIRE_TOOL("ogr2ogr");
  VTEST_REQUIRE_TOOL("ogrinfo");
  const std::string shp = WriteRectangles();
  XGeoClass* rects = ImportShapefile(&m_Win->Base, shp);
  ASSERT_NE(rects, nullptr);
  ASSERT_EQ(rects->Objects.size(), 10000u);
  // One opaque colour for outline and fill lets the pixel loop below look for an exact value. Its
  // red and blue bytes are equal, so it reads the same in either byte order.
  rects->ClassRepres.color = 0xFF00FF;
  rects->ClassRepres.fill_color = 0xFF00FF;
  rects->ClassRepres.transparency = 0;
  m_Win->Base.UpdateFrame();
  m_Win->UpdateBase();

  // With a selection frame: that frame.
  const XFrame frame(655000, 6855000, 658000, 6857000);
  m_Win->View->SetSelectionFrame(frame);
  m_Win->hideOut();
  const long inFrame = FeatureCount(shp, frame);
  // Without this, two counts of zero would agree and prove nothing.
  ASSERT_GT(inFrame, 0);
  EXPECT_EQ(Visible(rects), inFrame);

  // The view drawn afterwards has none of the rectangles' colour outside the frame.
  XFrame whole(650000, 6850000, 670000, 6870000);
  // A view of 20 km by 20 km leaves wide margins around the 3 km by 2 km selection, where a
  // rectangle left visible would show.
  m_Win->View->ZoomFrame(&whole);
  // Connected before the redraw is asked for, so its image cannot come unnoticed.
  QSignalSpy spy(&m_Win->View->RenderThread(), &TRenderThread::renderedMap);
  m_Win->UpdateBase(true);
  ASSERT_TRUE(vtest::WaitFor([&] { return spy.count() > 0; }));
  // The last image delivered is the view's present one once the view has settled.
  ASSERT_TRUE(vtest::Settle(m_Win->View));
  const QImage image = spy.last()[0].value<QImage>();
  const QRect rect = spy.last()[2].value<QRect>();
  vtest::SaveArtifact(image, "hide_out_frame");
  double c0 = 0, r0 = 0, c1 = 0, r1 = 0;
  // Ground Y grows upwards and pixel rows downwards, so the top left pixel corner comes from Xmin
  // and Ymax; this keeps c0 < c1 and r0 < r1.
  m_Win->View->Ground2Pixel(frame.Xmin, frame.Ymax, &c0, &r0);
  m_Win->View->Ground2Pixel(frame.Xmax, frame.Ymin, &c1, &r1);
  int outside = 0, inside = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      // The mask drops the alpha byte. Pixels blended with the background at an edge do not match
      // and count on neither side.
      if ((image.pixel(x, y) & 0xFFFFFF) != 0xFF00FFu) continue;
      // The image may not start at the view's origin, so its position is added before comparing
      // with Ground2Pixel's results.
      const double c = x + rect.left(), r = y + rect.top();
      // Rectangles that meet the frame stay whole, and reach out of it by at most 200 m.
      const double reach = 200. / m_Win->View->Resolution() + 2;
      // For example, at 25 m a pixel the reach is 200 / 25 + 2 = 10 pixels, the 2 being a margin
      // for rounding and line width.
      if (c < c0 - reach || c > c1 + reach || r < r0 - reach || r > r1 + reach) {
        ++outside;
      } else {
        ++inside;
      }
    }
  EXPECT_EQ(outside, 0);
  // Shows that the rectangles were drawn at all; a blank image would also have nothing outside.
  EXPECT_GT(inside, 0);
  m_Win->showAll();
  EXPECT_EQ(Visible(rects), 10000);

  // Without one: the visible view frame.
  XFrame zoom(652000, 6852000, 656000, 6855000);
  m_Win->View->ZoomFrame(&zoom);
  m_Win->View->SetSelectionFrame(XFrame());
  // Read back from the view instead of reusing zoom, since the view's proportions can make it show
  // more than was asked.
  const XFrame seen = m_Win->View->GetViewFrame();
  m_Win->hideOut();
  const long inView = FeatureCount(shp, seen);
  ASSERT_GT(inView, 0);
  // Some rectangles must lie out of view, or a command that hides nothing would pass.
  ASSERT_LT(inView, 10000);
  EXPECT_EQ(Visible(rects), inView);
  m_Win->showAll();

  // A 1 km polygon selected.
  auto* zone = new vtest::FakeVector(
      XGeoVectorPoly2D, {XPt2D(660000, 6860000), XPt2D(661000, 6860000), XPt2D(661000, 6861000),
                         XPt2D(660000, 6861000), XPt2D(660000, 6860000)});
  // The map, with its object already joined to a class, is handed to the base by AddMap, and the
  // test deletes neither.
  auto* map = new XGeoMap("zone");
  map->AddObject(zone);
  map->JoinClass(m_Win->Base.AddClass("zones", "zone"));
  m_Win->Base.AddMap(map);
  m_Win->Base.SortClass();
  m_Win->UpdateSelection(zone);
  // The same square as the zone, so both sides answer for one shape.
  const std::string wkt = Polygon(660000, 6860000, 661000, 6861000);
  m_Win->hideSelectOutStrict();
  const long within = SqlCount(shp, "ST_Within", wkt);
  ASSERT_GT(within, 0);
  EXPECT_EQ(Visible(rects), within);
  // Everything is shown again so that the second command starts from the full set and not from
  // what the strict one left.
  m_Win->showAll();
  m_Win->hideSelectOut();
  const long meeting = SqlCount(shp, "ST_Intersects", wkt);
  // The counts must differ, or the strict and the plain command could not be told apart on this
  // data.
  ASSERT_GT(meeting, within);
  EXPECT_EQ(Visible(rects), meeting);
  m_Win->showAll();
  EXPECT_EQ(Visible(rects), 10000);
}

TEST_F(VisibilityTest, InformationOfAUtf8Source) {
  VTEST_REQUIRE_TOOL("ogr2ogr");
  VTEST_REQUIRE_TOOL("ogrinfo");
  const std::string csv = m_Temp.Path() + "/lieu.csv";
  // The accent is written as its two UTF-8 bytes. The stream is a temporary, closed at the end of
  // the statement, so the file is complete before ogr2ogr reads it.
  std::ofstream(csv) << "nom,WKT\n\"Caf\xC3\xA9\",\"POINT (650000 6850000)\"\n";
  const std::string shp = m_Temp.Path() + "/lieu.shp";
  // The ENCODING option makes ogr2ogr write lieu.cpg, the side file that names the encoding of the
  // attributes.
  Ogr({"ogr2ogr", "-f", "ESRI Shapefile", "-lco", "ENCODING=UTF-8", shp, csv});
  ASSERT_NE(Ogr({"ogrinfo", "-ro", "-al", shp}).find("nom (String) = Caf\xC3\xA9"),
            std::string::npos);

  // The pass with the .cpg has to come first: the second one deletes the file and nothing writes
  // it again.
  for (bool withCpg : {true, false}) {
    SCOPED_TRACE(withCpg);
    if (!withCpg) std::remove((m_Temp.Path() + "/lieu.cpg").c_str());
    // Rendering and selection both refer to objects of the base, so they are stopped and emptied
    // before Clear().
    m_Win->StopRendering();
    m_Win->ClearAllSelection();
    m_Win->Base.Clear();
    XGeoClass* cls = ImportShapefile(&m_Win->Base, shp);
    ASSERT_NE(cls, nullptr);
    ASSERT_EQ(cls->Objects.size(), 1u);
    m_Win->UpdateSelection(cls->Objects[0]);
    const QString text = m_Win->InfoText->toPlainText();
    // Without the .cpg the bytes are taken one by one as Latin-1: C3 becomes Ã and A9 becomes ©.
    EXPECT_TRUE(text.contains(QString::fromUtf8(withCpg ? "Café" : "CafÃ©"))) << text.toStdString();
  }
}

TEST_F(VisibilityTest, ToneMappingChangesOnlyImages) {
  for (bool raster : {true, false}) {
    SCOPED_TRACE(raster);
    // The previous pass left the preference on, and the image taken before the switch needs it
    // off.
    XAppPref::ToneMapping = false;
    m_Win->StopRendering();
    m_Win->Base.Clear();
    const XFrame frame(0, 0, 1000, 1000);
    auto* map = new XGeoMap("donnees");
    if (raster) {
      map->AddObject(new vtest::GradientRaster(frame));
    } else {
      map->AddObject(new vtest::FakeVector(
          XGeoVectorPoly2D,
          {XPt2D(100, 100), XPt2D(900, 100), XPt2D(900, 900), XPt2D(100, 900), XPt2D(100, 100)}));
    }
    XGeoClass* cls = m_Win->Base.AddClass("couche", "donnees");
    map->JoinClass(cls);
    m_Win->Base.AddMap(map);
    m_Win->Base.SortClass();
    m_Win->Base.UpdateFrame();
    QSignalSpy spy(&m_Win->View->RenderThread(), &TRenderThread::renderedMap);
    m_Win->UpdateBase();
    ASSERT_TRUE(vtest::WaitFor([&] { return spy.count() > 0; }));
    // Settled: every image asked for so far has come, so the next one is the switch's.
    ASSERT_TRUE(vtest::Settle(m_Win->View));
    const QImage before = spy.last()[0].value<QImage>();
    // Emptied so that the count below covers the switch alone.
    spy.clear();
    m_Win->ToneMapping(true);
    EXPECT_TRUE(XAppPref::ToneMapping);
    ASSERT_TRUE(vtest::WaitFor([&] { return spy.count() > 0; }));
    ASSERT_TRUE(vtest::Settle(m_Win->View));
    // One switch asks for one redraw, even when the base holds only vectors and the picture stays
    // the same.
    EXPECT_EQ(spy.count(), 1);
    const QImage after = spy.last()[0].value<QImage>();
    // The raster's image has to change and the polygon's has to stay identical pixel for pixel.
    EXPECT_EQ(after == before, !raster);
  }
}

}  // namespace
