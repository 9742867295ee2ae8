// The WMS GetMap layer against the tests' local server: the requests it sends for
// views of several sizes (read back from the server's log), what it paints, its
// failures, its information page and attributes, and two drawings of one layer at once.
#include <QElapsedTimer>
#include <QThread>

#include <memory>
#include <sstream>
#include <string>

#include "TWmsRaster.h"
#include "TestArtifacts.h"
#include "TestCanvas.h"
#include "WmsTestTools.h"
#include "XAppPref.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoPref.h"

using namespace wtest;

namespace {

// The layer's frame in Lambert 93 metres.
const XFrame kFrame(600000., 6600000., 700000., 6700000.);

// Keeps and restores the preferences the layer reads.
struct PrefGuard {
  // Both initialisers run when the guard is built. As a fixture member it is built before SetUp
  // changes anything, so it holds the values from before the test and puts them back even after a
  // failed assertion.
  int projection = XGeoPref::ProjDefault;
  int timeout = XAppPref::WmsTimeout;
  ~PrefGuard() {
    XGeoPref::ProjDefault = projection;
    XAppPref::WmsTimeout = timeout;
  }
};

// One server serves the whole suite and its request log keeps growing, so a test notes the log's
// length for a path before it draws and reads only what came after. The preferences and the
// temporary folder belong to the fixture object, which GoogleTest makes anew for each test.
class WmsRasterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // HttpsUrl takes a position in this list: FailuresPaintNothingAndLeaveNoFile uses 0 for the
    // certificate that must pass and 1 for the one that must be refused.
    server_ = std::make_unique<vtest::WebServer>(std::vector<std::string>{"localhost", "unknown"});
    // The result is kept rather than checked here; SetUp asserts it, so a server that did not
    // start fails each test with its own error text.
    started_ = server_->Start("[" + Routes() + "]");
  }
  // The routes come without the enclosing brackets so that a test can append one of its own, as
  // TheNextDrawingTriesAgain does; the caller adds the "[" and "]".
  static std::string Routes() {
    return CanvasRoute("/wms") + R"(,
      {"path": "/exception", "type": "application/vnd.ogc.se_xml",
       "body": "<?xml version=\"1.0\"?><ServiceExceptionReport version=\"1.3.0\"><ServiceException code=\"LayerNotDefined\">no</ServiceException></ServiceExceptionReport>"},
      {"path": "/broken", "status": 500, "body": "broken"},
      {"path": "/silent", "silent": true})";
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(started_) << server_->Error();
    // 6 is the projection number these tests pair with EPSG:2154, and 0 the one they pair with
    // EPSG:4171.
    XGeoPref::ProjDefault = 6;
    XAppPref::WmsTimeout = 20000;
  }

  // The "?" belongs to the base address: the layer appends its query straight after it, and the
  // tests compare LastRequest() with Base() plus the logged query.
  static std::string Base(const std::string& path) { return server_->HttpUrl(path) + "?"; }
  // A Lambert 93 layer of the server's "/wms", its system chosen.
  static std::unique_ptr<TWmsRaster> Layer(const std::string& name = "roads",
                                           const std::vector<std::string>& styles = {},
                                           const std::string& base = {}) {
    auto raster = std::make_unique<TWmsRaster>(
        base.empty() ? Base("/wms") : base,
        MakeLayer(name, "1.3.0", "CRS", "EPSG:2154", kFrame, styles), 0);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns one.
    EXPECT_TRUE(raster->SetCrs(6));
    return raster;
  }
  // The queries logged for a path since `before` requests.
  static std::vector<std::string> QueriesSince(const std::string& path, size_t before) {
    std::vector<std::string> queries;
    // The log is filtered by path, so `before` must be a count taken for the same path.
    const auto requests = server_->Requests(path);
    for (size_t i = before; i < requests.size(); i++) queries.push_back(requests[i].query);
    return queries;
  }

  static std::unique_ptr<vtest::WebServer> server_;
  static bool started_;
  PrefGuard prefs_;
  // Its Entries() must be empty after a drawing, whether it failed or succeeded: that is how the
  // tests see that no downloaded file stays behind.
  PrivateTemp temp_;
};

std::unique_ptr<vtest::WebServer> WmsRasterTest::server_;
bool WmsRasterTest::started_ = false;

// The extent of the pixels of a colour: the first row and column past them, scanning
// from the top-left corner along the first row and column that hold it.
QSize PaintedSize(const QImage& image, int x0, int y0) {
  // Only row y0 and column x0 are read, each up to the image's edge. If the pixel at (x0, y0) has
  // another colour, the result is 0 x 0.
  int w = 0, h = 0;
  while (x0 + w < image.width() && image.pixel(x0 + w, y0) == kCanvasRgb) w++;
  while (y0 + h < image.height() && image.pixel(x0, y0 + h) == kCanvasRgb) h++;
  return QSize(w, h);
}

// Each case draws a view lying wholly inside the frame, then compares the size asked of the server
// with the size painted. The two differ once the request is reduced, since the smaller picture is
// stretched back over the view.
TEST_F(WmsRasterTest, AskesForTheVisiblePartAtTheSizeItCovers) {
  struct Case {
    const char* name;
    int viewW, viewH;
    uint32_t maxSize;
    int askedW, askedH;
    // The painted size is worked out from the truncated request, so it can fall short of the view.
    // For 5000 x 3000 with MaxSize 1024 the height asked is 3000 * 1024 / 5000 = 614.4, cut to
    // 614, and 614 * 5000 / 1024 = 2998.05 gives 2998 rows. For 1920 x 500 it is 266.67, cut to
    // 266, then 498.75, cut to 498.
    int drawnW, drawnH;
    double pixelSize;  // of the layer after the drawing, at one pixel a metre
  } cases[] = {
      {"below 2000 pixels", 800, 400, 10000, 800, 400, 800, 400, 1.},
      {"a longest side below 4000 is not reduced", 2400, 1200, 10000, 2400, 1200, 2400, 1200, 1.},
      {"halved", 5000, 3000, 10000, 2500, 1500, 5000, 3000, 1.},
      {"halved, then reduced to MaxSize", 5000, 3000, 1024, 1024, 614, 5000, 2998, 1.},
      {"MaxSize on the longest side", 1920, 500, 1024, 1024, 266, 1920, 498, 1920. / 1920.},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto raster = Layer();
    raster->MaxSize = c.maxSize;
    // A view inside the frame, one pixel a metre, with half-metre corners.
    const XFrame view(650000.5, 6650000.5, 650000.5 + c.viewW, 6650000.5 + c.viewH);
    vtest::Canvas canvas(c.viewW, c.viewH);
    const size_t before = server_->Requests("/wms").size();
    ASSERT_TRUE(raster->Draw(&canvas.dc, view, 1.0));
    const auto queries = QueriesSince("/wms", before);
    // Fatal, because queries[0] is read below; it also proves that a large view is fetched in a
    // single request and not in tiles.
    ASSERT_EQ(queries.size(), 1u);
    // QueryValues returns a list, so a parameter sent twice fails the comparison as well as a
    // wrong value.
    EXPECT_EQ(QueryValues(queries[0], "WIDTH"), QStringList{QString::number(c.askedW)});
    EXPECT_EQ(QueryValues(queries[0], "HEIGHT"), QStringList{QString::number(c.askedH)});
    EXPECT_EQ(PaintedSize(canvas.image, 0, 0), QSize(c.drawnW, c.drawnH));
    // The pixel size follows the view's scale, not the reduced picture: it stays 1 even where 1024
    // columns are stretched over 5000 pixels. Width(), in contrast, is that of the picture asked
    // for.
    EXPECT_DOUBLE_EQ(raster->PixelSize(), c.pixelSize);
    EXPECT_EQ(raster->Width(), uint32_t(c.askedW));
    EXPECT_EQ(raster->LastRequest(), Base("/wms") + queries[0]);
    // The exact text, with the order of the parameters and the six decimals of the box, is checked
    // for the one case that is 800 wide.
    if (c.viewW == 800) {
      EXPECT_EQ(queries[0],
                "SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap&CRS=EPSG:2154"
                "&BBOX=650000.500000,6650000.500000,650800.500000,6650400.500000"
                "&WIDTH=800&HEIGHT=400&LAYERS=roads&STYLES=&FORMAT=image/png");
      vtest::SaveArtifact(canvas.image, "wms-layer-view");
    }
  }
}

TEST_F(WmsRasterTest, StylesAndLayerNamesAreOneValueEach) {
  const XFrame view(650000., 6650000., 650100., 6650050.);
  struct Case {
    const char* name;
    std::string layer;
    std::vector<std::string> styles;
    // An index into the layer's styles. With three styles 0 to 2 are valid, and 3 must send an
    // empty STYLES rather than read past the list.
    uint32_t style;
    std::string sentStyle;
  } cases[] = {
      {"second of three styles", "roads", {"day", "night", "grey"}, 1, "night"},
      {"an index past the styles", "roads", {"day", "night", "grey"}, 3, ""},
      {"a name with reserved characters", "a&b+c", {"x=1#y%"}, 0, "x=1#y%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built directly because Layer() fixes the style index at 0.
    TWmsRaster raster(Base("/wms"),
                      MakeLayer(c.layer, "1.3.0", "CRS", "EPSG:2154", kFrame, c.styles), c.style);
    ASSERT_TRUE(raster.SetCrs(6));
    vtest::Canvas canvas(100, 50);
    const size_t before = server_->Requests("/wms").size();
    EXPECT_TRUE(raster.Draw(&canvas.dc, view, 1.0));
    const auto queries = QueriesSince("/wms", before);
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(QueryValues(queries[0], "LAYERS"), QStringList{Q(c.layer)});
    EXPECT_EQ(QueryValues(queries[0], "STYLES"), QStringList{Q(c.sentStyle)});
    EXPECT_EQ(QueryValues(queries[0], "FORMAT"), QStringList{"image/png"});
    // The ten are SERVICE, VERSION, REQUEST, CRS, BBOX, WIDTH, HEIGHT, LAYERS, STYLES and FORMAT.
    // An unencoded "&" in "a&b+c" would split the name and make an eleventh item.
    EXPECT_EQ(QUrlQuery(Q(queries[0])).queryItems().size(), 10) << queries[0];
    // STYLES must be present even when it has no value.
    if (c.sentStyle.empty()) {
      EXPECT_NE(queries[0].find("&STYLES=&FORMAT="), std::string::npos);
    }
  }
}

TEST_F(WmsRasterTest, AFrameOutsideTheViewSendsNothing) {
  auto raster = Layer();
  vtest::Canvas canvas(200, 100);
  const XFrame views[] = {
      {500000., 6650000., 500200., 6650100.},  // the frame wholly left of the view
      {750000., 6650000., 750200., 6650100.},  // right
      {650000., 6750000., 650200., 6750100.},  // below
      {650000., 6500000., 650200., 6500100.},  // above
  };
  const size_t before = server_->Requests("/wms").size();
  for (const XFrame& view : views) EXPECT_FALSE(raster->Draw(&canvas.dc, view, 1.0));
  EXPECT_EQ(server_->Requests("/wms").size(), before);
  // The layer is new and has drawn nothing, so an empty text shows that the request was not even
  // composed. After a failed download the text is filled.
  EXPECT_TRUE(raster->LastRequest().empty());
}

TEST_F(WmsRasterTest, APartlyVisibleFrameIsPaintedFromItsCorner) {
  // The frame's left and top edges inside the view: painted from (x0, y0) on; the
  // request covers only the intersection.
  auto raster = Layer();
  // At one pixel a metre the frame's left edge gives x0 = 600000 - 599900 = 100 and its top edge
  // y0 = 6700050 - 6700000 = 50, which leaves 100 x 50 pixels to paint.
  const XFrame view(599900., 6699950., 600100., 6700050.);
  vtest::Canvas canvas(200, 100);
  const size_t before = server_->Requests("/wms").size();
  ASSERT_TRUE(raster->Draw(&canvas.dc, view, 1.0));
  const auto queries = QueriesSince("/wms", before);
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_EQ(QueryValues(queries[0], "BBOX"),
            QStringList{"600000.000000,6699950.000000,600100.000000,6700000.000000"});
  // The neighbours just left of and just above the corner must still be background, which catches
  // a picture placed one pixel off.
  EXPECT_EQ(canvas.image.pixel(99, 50), qRgb(255, 255, 255));
  EXPECT_EQ(canvas.image.pixel(100, 49), qRgb(255, 255, 255));
  EXPECT_EQ(PaintedSize(canvas.image, 100, 50), QSize(100, 50));
}

TEST_F(WmsRasterTest, GeographicRgf93RunsLatitudeFirstInVersion130) {
  // Replaces the 6 set by SetUp; prefs_ restores the earlier value after the test.
  XGeoPref::ProjDefault = 0;
  // The boxes as each version writes them: (lat, lon) in 1.3.0, (lon, lat) in 1.1.1.
  struct Case {
    const char* version;
    const char* kind;
    // Written in the axis order of the version, so the 1.3.0 box has the latitudes 46 and 47 in
    // the X places. Both boxes must give the same frame, longitudes 2 to 4 and latitudes 46 to 47.
    XFrame box;
    const char* bbox;
  } cases[] = {
      {"1.3.0", "CRS", XFrame(46.0, 2.0, 47.0, 4.0), "46.200000,2.100000,46.300000,2.300000"},
      {"1.1.1", "SRS", XFrame(2.0, 46.0, 4.0, 47.0), "2.100000,46.200000,2.300000,46.300000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    TWmsRaster raster(Base("/wms"), MakeLayer("geo", c.version, c.kind, "EPSG:4171", c.box), 0);
    EXPECT_TRUE(raster.Frame().Equal(XFrame(2.0, 46.0, 4.0, 47.0)));
    ASSERT_TRUE(raster.SetCrs(0));
    // Checked a second time because choosing the system must not swap the axes again.
    EXPECT_TRUE(raster.Frame().Equal(XFrame(2.0, 46.0, 4.0, 47.0)));
    EXPECT_EQ(raster.CrsParameter(), std::string(c.kind) + "=EPSG:4171");
    // Request() only composes the address, so this part needs no server. The frame goes in
    // longitude first and the swap happens in the text.
    EXPECT_EQ(QueryValues(raster.Request(XFrame(2.1, 46.2, 2.3, 46.3), 10, 5), "BBOX"),
              QStringList{c.bbox});
  }
  // A projected system keeps its order in 1.3.0.
  TWmsRaster projected(Base("/wms"), MakeLayer("l93", "1.3.0", "CRS", "EPSG:2154", kFrame), 0);
  EXPECT_EQ(QueryValues(projected.Request(XFrame(1, 2, 3, 4), 10, 5), "BBOX"),
            QStringList{"1.000000,2.000000,3.000000,4.000000"});
}

TEST_F(WmsRasterTest, FailuresPaintNothingAndLeaveNoFile) {
  struct Case {
    const char* name;
    std::string base;
    int timeout;
  } cases[] = {
      {"a service exception answered with 200", Base("/exception"), 20000},
      {"404", Base("/nowhere"), 20000},
      {"500", Base("/broken"), 20000},
      {"no answer within WmsTimeout", Base("/silent"), 500},
      {"a certificate of an unknown authority", server_->HttpsUrl("/wms", 1) + "?", 20000},
  };
  const XFrame view(650000., 6650000., 650200., 6650100.);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the drawing, since the layer reads the preference; only the silent route gets the
    // short limit.
    XAppPref::WmsTimeout = c.timeout;
    auto raster = Layer("roads", {}, c.base);
    vtest::Canvas canvas(200, 100);
    // copy() makes a deep copy, so nothing painted later can reach the reference picture.
    const QImage blank = canvas.image.copy();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(raster->Draw(&canvas.dc, view, 1.0));
    // Ended by the short time-out, long before the silent server would give up (60 s).
    if (c.timeout == 500) {
      EXPECT_LT(clock.elapsed(), 5000);
    }
    EXPECT_EQ(canvas.image, blank);
    // The request is kept although the download failed, so it can still be shown.
    EXPECT_FALSE(raster->LastRequest().empty());
    EXPECT_EQ(temp_.Entries(), QStringList());
  }
  // The test authority's certificate passes.
  auto trusted = Layer("roads", {}, server_->HttpsUrl("/wms", 0) + "?");
  vtest::Canvas canvas(200, 100);
  EXPECT_TRUE(trusted->Draw(&canvas.dc, view, 1.0));
  // The last pixel of the 200 x 100 canvas, so the picture reached the far corner.
  EXPECT_EQ(canvas.image.pixel(199, 99), kCanvasRgb);
  EXPECT_EQ(temp_.Entries(), QStringList());
}

TEST_F(WmsRasterTest, TheNextDrawingTriesAgain) {
  auto raster = Layer("roads", {}, Base("/flaky"));
  const XFrame view(650000., 6650000., 650200., 6650100.);
  vtest::Canvas canvas(200, 100);
  EXPECT_FALSE(raster->Draw(&canvas.dc, view, 1.0));  // no route yet: 404
  // The list given replaces the earlier one, so the usual routes are sent along with the new one.
  ASSERT_TRUE(server_->SetRoutes("[" + Routes() + "," + CanvasRoute("/flaky") + "]"));
  EXPECT_TRUE(raster->Draw(&canvas.dc, view, 1.0));
  EXPECT_EQ(canvas.image.pixel(0, 0), kCanvasRgb);
  // Two requests mean that the failure was not remembered. The whole log can be counted here
  // because no other test in the suite asks for this path.
  EXPECT_EQ(server_->Requests("/flaky").size(), 2u);
  // The server is shared, so the usual routes are put back for the tests that follow.
  EXPECT_TRUE(server_->SetRoutes("[" + Routes() + "]"));
}

TEST_F(WmsRasterTest, TwoThreadsDrawOneLayerInTurn) {
  // The view's render thread and a printout in the GUI thread draw the same layer at
  // once: each gets the whole image.
  auto raster = Layer();
  const XFrame view(650000., 6650000., 650300., 6650150.);
  bool renderDone = true;
  QImage rendered;
  // The lambda works on this function's locals by reference, so they must outlive the thread; they
  // are declared before it, and wait() below ends it.
  std::unique_ptr<QThread> render(QThread::create([&] {
    for (int i = 0; i < 4; i++) {
      vtest::Canvas canvas(300, 150);
      // Draw stands left of the && so that it runs in every round, even after one has failed.
      renderDone = raster->Draw(&canvas.dc, view, 1.0) && renderDone;
      // The canvas dies at the end of the round, so the picture is taken out as a deep copy.
      rendered = canvas.image.copy();
    }
  }));
  render->start();
  bool printDone = true;
  for (int i = 0; i < 4; i++) {
    vtest::Canvas canvas(300, 150);
    printDone = raster->Draw(&canvas.dc, view, 1.0) && printDone;
    EXPECT_EQ(PaintedSize(canvas.image, 0, 0), QSize(300, 150));
  }
  // Must come before renderDone and rendered are read: the other thread writes them without a
  // lock, and only its end makes them ready to read. Being fatal, it skips those reads when the
  // thread has not ended within 60 s.
  ASSERT_TRUE(render->wait(60000));
  EXPECT_TRUE(printDone);
  EXPECT_TRUE(renderDone);
  EXPECT_EQ(PaintedSize(rendered, 0, 0), QSize(300, 150));
  EXPECT_EQ(temp_.Entries(), QStringList());
}

// Goes through the sources of a frame in turn: a box of zeros counts as no box, a missing box
// falls back to GeoFrame, and a system that is merely listed takes the frame of its projection.
TEST_F(WmsRasterTest, TheFrameOfALayerWithoutABoxIsGeographic) {
  XWmsLayer layer = MakeLayer("roads", "1.1.1", "SRS", "EPSG:2154", XFrame());
  layer.GeoFrame = XFrame(-5., 41., 10., 51.);
  EXPECT_TRUE(TWmsRaster(Base("/wms"), layer, 0).Frame().Equal(layer.GeoFrame)) << "all zeros";
  layer.Boxes.clear();
  TWmsRaster none(Base("/wms"), layer, 0);
  EXPECT_TRUE(none.Frame().Equal(layer.GeoFrame));
  EXPECT_EQ(none.CrsParameter(), "");
  // With neither a box nor a listed system there is nothing to match projection 6; the refusal
  // must leave the frame as it was.
  EXPECT_FALSE(none.SetCrs(6));
  EXPECT_TRUE(none.Frame().Equal(layer.GeoFrame));
  // A name in the list is enough for SetCrs to succeed, even without a box.
  layer.Srs = {"EPSG:2154"};
  TWmsRaster listed(Base("/wms"), layer, 0);
  ASSERT_TRUE(listed.SetCrs(6));
  EXPECT_TRUE(listed.Frame().Equal(XGeoPref::ProjFrame(6))) << "the territory of the system";
  EXPECT_EQ(listed.CrsParameter(), "SRS=EPSG:2154");
}

TEST_F(WmsRasterTest, RecordAndInformationPage) {
  // The corners are chosen to show rounding to two decimals: .126 becomes .13, .5 is padded to
  // .50, .004 drops to .00 and .996 carries over to 6700001.00.
  XWmsLayer layer = MakeLayer("roads", "1.3.0", "CRS", "EPSG:2154",
                              XFrame(600000.126, 6600000.5, 700000.004, 6700000.996));
  // Markup characters, to show that the page escapes the text.
  layer.Abstract = "<b>&";
  XGeoBase base;
  XGeoClass* cls = base.AddClass("Raster", "roads_");
  auto* raster = new TWmsRaster(Base("/wms"), layer, 0);
  ASSERT_TRUE(raster->SetCrs(6));
  cls->AddVector(raster);
  raster->OwnerClass = cls;
  // This pointer owns the raster and the class merely lists it. Declared after base, it deletes
  // the raster before base is destroyed.
  std::unique_ptr<TWmsRaster> owner(raster);

  EXPECT_EQ(raster->Name(), "roads");
  // An entry already in the list, which ReadAttributes must clear rather than append to.
  std::vector<std::string> list = {"left over"};
  ASSERT_TRUE(raster->ReadAttributes(list));
  EXPECT_EQ(list, (std::vector<std::string>{"Couche WMS", "roads", "Projection", "EPSG:2154",
                                            "Xmin", "600000.13", "Ymin", "6600000.50", "Xmax",
                                            "700000.00", "Ymax", "6700001.00"}));

  vtest::Canvas canvas(10, 10);
  // The page quotes the last request, so a drawing has to come first.
  ASSERT_TRUE(raster->Draw(&canvas.dc, XFrame(650000., 6650000., 650010., 6650010.), 1.0));
  std::ostringstream page;
  ASSERT_TRUE(raster->WriteHtml(page));
  const std::string rule = "<hr style=\"width: 100%; height: 2px;\">";
  const std::string base_ = Base("/wms");
  // The accented letters are single Latin-1 bytes, and each "&" of the quoted request appears as
  // an entity.
  EXPECT_EQ(page.str(),
            "<HTML> <BODY><I>Theme</I> : Raster<BR><I>Classe</I> : <B>roads_</B><BR><BR>" + rule +
                "<I>Type</I> : Raster<BR><I>Emprise</I> : (600000.13 ; 6600000.50) - (700000.00 ; "
                "6700001.00)<BR>" +
                rule + "<I>Serveur WMS</I> : <B>" + base_ +
                "</B><BR><I>Couche WMS</I> : roads<BR><I>Projection</I> : EPSG:2154<BR>"
                "<I>Format</I> : image/png<BR><I>R\xE9sum\xE9</I> : &lt;b&gt;&amp;<BR>"
                "<I>Requ\xEAte</I> : " +
                base_ +
                "SERVICE=WMS&amp;VERSION=1.3.0&amp;REQUEST=GetMap&amp;CRS=EPSG:2154&amp;BBOX="
                "650000.000000,6650000.000000,650010.000000,6650010.000000&amp;WIDTH=10&amp;"
                "HEIGHT=10&amp;LAYERS=roads&amp;STYLES=&amp;FORMAT=image/png<BR></BODY> </HTML>");
  // Empties the class's list while the raster still exists, so that the class keeps no pointer to
  // it once owner has deleted it.
  cls->ClearVector();
}

}  // namespace
