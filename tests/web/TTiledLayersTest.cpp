// The portal's WMTS layer and the XYZ layer against the tests' local HTTPS server: the
// level search and its five tries, the image kept for an unchanged view, the colour
// key, the zoom of the XYZ grid and its tile addresses, key and Referer, the server
// descriptions, the stop flag, and the places of missing and unreadable tiles once
// resampled into Lambert 93.
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>

#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "TOsmRaster.h"
#include "TWmtsSylvane.h"
#include "TestArtifacts.h"
#include "TestCanvas.h"
#include "TiledTestTools.h"
#include "WebTestTools.h"
#include "XAppPref.h"
#include "XError.h"
#include "XGeoPref.h"
#include "XGeoRepres.h"
#include "XParserXML.h"
#include "XStop.h"
#include "XWebMercator.h"

using namespace wtest;

namespace {

// Red is the canvas background and blue the XYZ tiles, so one pixel tells whether a tile was drawn
// there.
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(30, 30, 220);

// Half black, half white.
QImage HalfBlack() {
  // The black half gives the colour key test pixels to hide, the white half pixels that the key
  // must leave alone.
  QImage image(256, 256, QImage::Format_ARGB32);
  image.fill(qRgb(255, 255, 255));
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 128; x++) image.setPixel(x, y, qRgb(0, 0, 0));
  return image;
}

// One server runs for the whole suite, while its routes are set again before each test. Its list
// of requests keeps growing, so the tests read it through NewRequests(), which returns what came
// since the last mark.
class TiledLayersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<vtest::WebServer>(std::vector<std::string>{"localhost"});
    const std::string& root = server_->Folder();
    vtest::WriteFile(root + "/blue.png", PngBytes(SolidTile(256, kBlue)));
    vtest::WriteFile(root + "/half.png", PngBytes(HalfBlack()));
    // The result is kept for SetUp() to assert, which stops each test with the server's error.
    started_ = server_->Start("[]", root);
  }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override {
    ASSERT_TRUE(started_) << server_->Error();
    ASSERT_TRUE(server_->SetRoutes(Routes()));
    XAppPref::WmsTimeout = 5000;
    XAppPref::SmoothZoom = true;
    savedProjection_ = XGeoPref::ProjDefault;
    // Requests made by earlier tests are left behind the mark.
    mark_ = server_->Requests().size();
  }
  void TearDown() override { XGeoPref::ProjDefault = savedProjection_; }

  // The entries in before stand ahead of the general routes, which match the same paths, and must
  // end with a comma because the text is joined as it is.
  static std::string Routes(const std::string& before = {}) {
    return "[" + before + R"({"path": "/wmts", "query": {"REQUEST": "GetTile"}, "file": "half.png"},
                              {"path": "/xyz/*", "file": "blue.png"}])";
  }
  static vtest::WebServer& Server() { return *server_; }

  std::vector<vtest::WebRequest> NewRequests() {
    auto all = server_->Requests();
    // The minimum keeps the start inside the list should it be shorter than the mark.
    std::vector<vtest::WebRequest> fresh(all.begin() + long(std::min(mark_, all.size())),
                                         all.end());
    // Reading moves the mark, so a call whose result is dropped serves to forget what was asked so
    // far.
    mark_ = all.size();
    return fresh;
  }

  // A portal layer on twelve levels "L0" ... "L11" at 1, 2, 4 ... 2048 units a pixel.
  static std::unique_ptr<TWmtsSylvane> Portal(bool sameProjection) {
    TestLayer t;
    t.y0 = 1 << 22;
    // The index limits are far wider than the views used here, so they cut no tile: the origin at
    // 4194304 puts y = 0 at row 16384 of L0, well under 2^20.
    for (int k = 0; k < 12; k++)
      t.matrices.push_back({"L" + std::to_string(k), double(1 << k), 0, 1 << 20, 0, 1 << 20});
    auto portal = std::make_unique<TWmtsSylvane>(sameProjection);
    auto tiled = ReadWmtsLayer(server_->HttpsUrl("/wmts"), WmtsCapabilities(t));
    EXPECT_TRUE(tiled);
    portal->TiledLayer = std::move(tiled);
    return portal;
  }

  static std::unique_ptr<TOsmRaster> Osm(const std::string& key = {}) {
    return std::make_unique<TOsmRaster>(server_->HttpsUrl("/xyz"), key, "png", 256, 256, 19, 1.);
  }

 private:
  static std::unique_ptr<vtest::WebServer> server_;
  static bool started_;
  size_t mark_ = 0;
  int32_t savedProjection_ = 0;
};

std::unique_ptr<vtest::WebServer> TiledLayersTest::server_;
bool TiledLayersTest::started_ = false;

// ---- Portal layer ----

TEST_F(TiledLayersTest, PortalTriesFiveLevelsThenGivesUp) {
  // With each tile refused no level can succeed, so the requests show the whole search.
  ASSERT_TRUE(Server().SetRoutes(R"([{"path": "/wmts", "status": 404}])"));
  // 300 units drawn 100 px wide want 3 units a pixel: the coarsest level not coarser
  // is L1.
  const XFrame view(0., 0., 300., 300.);
  // With MaxQuality the search starts at L1, 2 units a pixel for the 3 wanted; without it, one
  // level coarser at L2. The next three tries go one level coarser each time and the fifth jumps
  // four, from L4 to L8 or from L5 to L9.
  for (bool best : {false, true}) {
    auto portal = Portal(true);
    portal->MaxQuality = best;
    // A 5 x 5 image cannot be mistaken for the result of a 100 x 100 drawing, so finding it again
    // proves that the failed draw left Image alone.
    QImage marker(5, 5, QImage::Format_ARGB32);
    marker.fill(kBlue);
    portal->Image = marker;
    vtest::Canvas canvas(100, 100);
    EXPECT_FALSE(portal->Draw(&canvas.dc, view, 1. / 3.));
    EXPECT_EQ(portal->Image, marker);
    // The frame must stay unset as well, or the same view drawn again could pass for one already
    // prepared.
    EXPECT_TRUE(portal->DrawnFrame.Equal(XFrame()));
    std::set<std::string> levels;
    // The set drops the order of the tries and the number of tiles asked at each level.
    for (const auto& key : GetTiles(NewRequests())) levels.insert(std::get<0>(key));
    const std::set<std::string> expected =
        best ? std::set<std::string>{"L1", "L2", "L3", "L4", "L8"}
             : std::set<std::string>{"L2", "L3", "L4", "L5", "L9"};
    EXPECT_EQ(levels, expected) << best;
  }
}

TEST_F(TiledLayersTest, PortalKeepsItsImageForTheSameViewAndHidesItsKeyColour) {
  auto portal = Portal(true);
  // The value is 1 without a tiled layer, and also with one whose finest level has 1 unit a pixel.
  EXPECT_EQ(TWmtsSylvane(true).PixelSize(), 1.);
  EXPECT_EQ(portal->PixelSize(), 1.);
  const XFrame view(1000., 1000., 3000., 2000.);
  vtest::Canvas canvas(500, 250);
  ASSERT_TRUE(portal->Draw(&canvas.dc, view, 0.25));
  // The same projection: the tiled layer's image as it is.
  EXPECT_EQ(portal->Image, portal->TiledLayer->Image);
  EXPECT_EQ(portal->Image.size(), QSize(500, 250));
  EXPECT_FALSE(GetTiles(NewRequests()).empty());
  // Qt gives new image data a new cache key, so an equal key shows that the image was kept and not
  // rebuilt with the same pixels.
  const qint64 key = portal->Image.cacheKey();
  ASSERT_TRUE(portal->Draw(&canvas.dc, view, 0.25));
  EXPECT_TRUE(NewRequests().empty());
  EXPECT_EQ(portal->Image.cacheKey(), key);
  // One bound changed: a new image.
  ASSERT_TRUE(portal->Draw(&canvas.dc, XFrame(1000., 1000., 3000., 2001.), 0.25));
  EXPECT_NE(portal->Image.cacheKey(), key);
  EXPECT_EQ(portal->DrawnFrame.Ymax, 2001.);

  // A black fill makes the black pixels transparent; no fill changes nothing.
  XGeoRepres style;
  for (int32_t fill : {-1, 0}) {
    style.fill_color = fill;
    portal->SetRepres(&style);
    // The top is 2001 for the fill -1, the frame drawn just before, and 2002 for the fill 0: a new
    // frame, so that the image is made again with the key colour in force.
    ASSERT_TRUE(portal->Draw(&canvas.dc, XFrame(1000., 1000., 3000., 2000. + fill + 2), 0.25));
    int black = 0, hidden = 0;
    for (int y = 0; y < portal->Image.height(); y++)
      for (int x = 0; x < portal->Image.width(); x++) {
        const QRgb p = portal->Image.pixel(x, y);
        // The mask leaves out alpha: a hidden pixel keeps its black colour and differs from a
        // visible one only by its alpha of 0.
        if ((p & 0xFFFFFFu) == 0) (qAlpha(p) == 0 ? hidden : black)++;
      }
    if (fill == -1) {
      EXPECT_GT(black, 1000);
      EXPECT_EQ(hidden, 0);
    } else {
      EXPECT_EQ(black, 0);
      EXPECT_GT(hidden, 1000);
    }
  }
  // The style is declared after the portal and so destroyed before it; detaching it leaves the
  // portal no pointer to a dead object.
  portal->SetRepres(nullptr);
}

// ---- XYZ layer ----

TEST(TOsmRaster, ZoomOfAResolution) {
  struct Case {
    double r;
    int maxZoom, zoom;
  };
  // The pixel of level z is 156543.03 / 2^z, and the coarsest level whose pixel is at most 1.5
  // times r is expected. For r = 10 the limit is 15: level 13 has 19.11 and is too coarse, level
  // 14 has 9.55. The result stays between 0 and maxZoom, as 1e9 and 0.01 show.
  const Case cases[] = {{10., 19, 14}, {1., 19, 17},  {104362.03, 19, 0},
                        {1e9, 19, 0},  {10., 12, 12}, {0.01, 19, 19}};
  for (const Case& c : cases) EXPECT_EQ(TOsmRaster::ZoomFor(c.r, c.maxZoom), c.zoom) << c.r;
  // The change from level 0 to 1 lies at two thirds of 156543.03, about 104362.02, and this value
  // is just under it.
  EXPECT_EQ(TOsmRaster::ZoomFor(104362.01, 19), 1);
}

TEST(TOsmRaster, ServerDescriptions) {
  struct Case {
    const char* xml;
    const char* name;
    const char* format;
    int tileW, maxZoom;
    double factor;
  };
  // Elements left out take the defaults png, 256, 19 and 1. A maxZoom of 0 counts as left out and
  // gives 19, and the port and path stay part of the name.
  const Case cases[] = {
      {"<osm_server><name>tiles.example.org:8443/osm</name></osm_server>",
       "tiles.example.org:8443/osm", "png", 256, 19, 1.},
      {"<osm_server><name>a</name><format>jpg</format><tileW>512</tileW><maxZoom>0</maxZoom>"
       "<resolFactor>0.5</resolFactor></osm_server>",
       "a", "jpg", 512, 19, 0.5},
      {"<osm_server><name>b</name><maxZoom>12</maxZoom></osm_server>", "b", "png", 256, 12, 1.},
  };
  for (const Case& c : cases) {
    XParserXML parser;
    ASSERT_TRUE(
        parser.ParseBuffer(std::string("<osm_server_list>") + c.xml + "</osm_server_list>"));
    XParserXML list = parser.FindSubParser("/osm_server_list/osm_server");
    TOsmServer server;
    ASSERT_TRUE(server.XmlRead(list, 0)) << c.xml;
    EXPECT_EQ(server.name, c.name);
    EXPECT_EQ(server.format, c.format);
    EXPECT_EQ(server.tileW, c.tileW);
    // No case gives a height, so it stays 256 even beside a width of 512.
    EXPECT_EQ(server.tileH, 256);
    EXPECT_EQ(server.maxZoom, c.maxZoom);
    EXPECT_EQ(server.resolFactor, c.factor);
  }
  XParserXML parser;
  ASSERT_TRUE(parser.ParseBuffer("<osm_server_list/>"));
  XParserXML list = parser.FindSubParser("/osm_server_list/osm_server");
  // Errors are collected so that the test can require exactly one, with its origin and code.
  struct Log : XError {
    void Error(const char* origin, int code) override {
      origins.push_back(origin);
      codes.push_back(code);
    }
    std::vector<std::string> origins;
    std::vector<int> codes;
  } log;
  TOsmServer server;
  // Index 0 of an empty list has no server to read: the call must return false and also report it.
  EXPECT_FALSE(server.XmlRead(list, 0, &log));
  EXPECT_EQ(log.origins, std::vector<std::string>{"TOsmServer::XmlRead"});
  EXPECT_EQ(log.codes, std::vector<int>{XErrFormat});
}

TEST_F(TiledLayersTest, XyzAsksForItsTilesWithKeyAndReferer) {
  // The ampersand would split the query if sent as it is, so the key has to arrive as k%261.
  auto osm = Osm("k&1");
  // This is the value before any mosaic is loaded; afterwards it is the pixel of the level used.
  EXPECT_EQ(osm->PixelSize(), 1000.);
  EXPECT_TRUE(osm->CacheFolder.contains("OSM~"));
  // A level 14 tile is about 2446 m wide and column 8192 starts at x = 0, so this frame lies
  // inside a single tile; row 8191 is the one just above y = 0.
  ASSERT_TRUE(osm->LoadMosaic(XFrame(0., 0., 1000., 1000.), 10.));
  EXPECT_DOUBLE_EQ(osm->PixelSize(), 9.554628535647032);
  const auto requests = NewRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/xyz/14/8192/8191.png");
  EXPECT_EQ(requests[0].query, "apikey=k%261");
  EXPECT_EQ(requests[0].Header("Referer"), TOsmRaster::kReferer);
  std::vector<std::string> list;
  ASSERT_TRUE(osm->ReadAttributes(list));
  // Names and values alternate, and the address is listed without the key.
  const std::vector<std::string> expected = {"Serveur", osm->Server.toStdString(),
                                             "Format",  "png",
                                             "Requete", Server().HttpsUrl("/xyz/14/8192/8191.png"),
                                             "Tile W",  "256",
                                             "Tile H",  "256"};
  EXPECT_EQ(list, expected);
  EXPECT_TRUE(QFileInfo::exists(osm->CacheFolder + "/14_8192_8191.png"));
  // 1000 m at 10 m a pixel.
  EXPECT_EQ(osm->Mosaic.size(), QSize(100, 100));

  // Tiles off the grid are not asked for; without a key there is no query.
  auto plain = Osm();
  // Columns -1 and 0 of level 14.
  ASSERT_TRUE(plain->LoadMosaic(XFrame(-20038508., 0., -20037000., 1000.), 10.));
  // The left bound lies about 1000 m beyond the grid's edge at -20037508, so column -1 is dropped
  // and column 0 alone is asked for.
  const auto edge = NewRequests();
  ASSERT_EQ(edge.size(), 1u);
  EXPECT_EQ(edge[0].path, "/xyz/14/0/8191.png");
  EXPECT_EQ(edge[0].query, "");
}

TEST_F(TiledLayersTest, XyzInWebMercatorDrawsItsMosaicAndKeepsIt) {
  // With the view already in Web Mercator nothing is resampled, and the image must equal the
  // mosaic.
  XGeoPref::ProjDefault = ProjWebMercator;
  auto osm = Osm();
  const XFrame frame(0., 0., 2000., 1000.);
  vtest::Canvas canvas(200, 100, kRed);
  ASSERT_TRUE(osm->Draw(&canvas.dc, frame, 0.1));
  EXPECT_EQ(osm->Image, osm->Mosaic);
  EXPECT_EQ(canvas.image.pixel(100, 50), kBlue);
  EXPECT_FALSE(NewRequests().empty());
  const qint64 key = osm->Image.cacheKey();
  ASSERT_TRUE(osm->Draw(&canvas.dc, frame, 0.1));
  EXPECT_TRUE(NewRequests().empty());
  EXPECT_EQ(osm->Image.cacheKey(), key);
  // Panned: prepared again from the cached tiles.
  ASSERT_TRUE(osm->Draw(&canvas.dc, XFrame(10., 0., 2010., 1000.), 0.1));
  EXPECT_NE(osm->Image.cacheKey(), key);
  // A shift of 10 m is one pixel and stays within the tiles already fetched, so the new image
  // needs no request.
  EXPECT_TRUE(NewRequests().empty());
}

TEST_F(TiledLayersTest, XyzStopDrawsTheFinishedTilesAndDeletesThePartialOnes) {
  XGeoPref::ProjDefault = ProjWebMercator;
  // At level 14 the frame spans columns 8192 and 8193 of row 8191; the second stalls.
  ASSERT_TRUE(Server().SetRoutes(Routes(
      R"({"path": "/xyz/14/8193/8191.png", "file": "blue.png", "stall": {"send": 50, "seconds": 20}},)")));
  auto osm = Osm();
  const double span = 256. * MercatorPixel(14);
  // The frame is centred on the border between the two columns, which falls at x = 100 on the
  // canvas: pixel 50 belongs to the finished tile and pixel 150 to the stalled one.
  const XFrame frame(span - 1000., 10., span + 1000., 1010.);
  vtest::Canvas canvas(200, 100, kRed);
  // Only the stop can end the stalled wait before the server ends the answer (20 s):
  // it comes once the first tile is in and the second under way.
  XAppPref::WmsTimeout = 30000;
  const QString first = osm->CacheFolder + "/14_8192_8191.png";
  QElapsedTimer clock;
  clock.start();
  {
    // Both conditions are needed: stopping before the first file exists would leave nothing to
    // draw, and stopping before the second request would leave no partial tile to delete.
    StopWhen stop([&] {
      return QFileInfo::exists(first) && !Server().Requests("/xyz/14/8193/8191.png").empty();
    });
    // A stopped drawing still succeeds, with the tiles it has.
    ASSERT_TRUE(osm->Draw(&canvas.dc, frame, 0.1));
  }
  // Half the stall's 20 s, so a draw that waited for the server to finish cannot pass.
  EXPECT_LT(clock.elapsed(), 10000);
  EXPECT_TRUE(QFileInfo::exists(osm->CacheFolder + "/14_8192_8191.png"));
  // A partial file left under this name could be taken for a cached tile by a later drawing.
  EXPECT_FALSE(QFileInfo::exists(osm->CacheFolder + "/14_8193_8191.png"));
  EXPECT_EQ(canvas.image.pixel(50, 50), kBlue);
  EXPECT_EQ(canvas.image.pixel(150, 50), kRed);
}

TEST_F(TiledLayersTest, XyzInLambert93KeepsTheMissingAndUnreadableTilesTransparent) {
  XGeoPref::ProjDefault = ProjLambert93;
  // The view's centre in Web Mercator, and its tile at level 14 (10 m a pixel).
  const XFrame view(650000., 6860000., 654000., 6864000.);
  XWebMercator mercator;
  ASSERT_TRUE(mercator.SetProjection(ProjLambert93, ProjWebMercator));
  double x = 0., y = 0.;
  ASSERT_TRUE(mercator.ConvertDeg(652000., 6862000., &x, &y));
  const double span = 256. * MercatorPixel(14);
  // Columns count from the left edge and rows down from the top. Both quotients are positive here,
  // so the conversion to an integer rounds down to the tile's index.
  const std::string tile = "/xyz/14/" + std::to_string(int64_t((x + kMercatorHalf) / span)) + "/" +
                           std::to_string(int64_t((kMercatorHalf - y) / span)) + ".png";
  // The tile is first refused with a 404, then answered with text that claims to be a PNG; both
  // must leave the same hole.
  for (bool unreadable : {false, true}) {
    NewRequests();
    ASSERT_TRUE(Server().SetRoutes(Routes(
        unreadable
            ? R"({"path": ")" + tile + R"(", "body": "<html>busy</html>", "type": "image/png"},)"
            : R"({"path": ")" + tile + R"(", "status": 404},)")));
    auto osm = Osm();
    vtest::Canvas canvas(400, 400, kRed);
    ASSERT_TRUE(osm->Draw(&canvas.dc, view, 0.1));
    // The centre lies in the absent tile and shows the background. The view is some 6000 m of Web
    // Mercator wide here against 2446 m for a tile, so the two corners fall in other tiles.
    EXPECT_EQ(canvas.image.pixel(200, 200), kRed) << unreadable;
    EXPECT_EQ(canvas.image.pixel(5, 5), kBlue) << unreadable;
    EXPECT_EQ(canvas.image.pixel(394, 394), kBlue) << unreadable;
    if (!unreadable) {
      vtest::SaveArtifact(canvas.image, "xyz-missing-tile");
      continue;
    }
    const std::string file = tile.substr(5);
    auto requests = NewRequests();
    // The bad answer must not be asked for again within the same drawing.
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [&](const vtest::WebRequest& r) { return r.path == tile; }),
              1);
    // The unreadable answer is gone and asked again at the next drawing.
    ASSERT_TRUE(Server().SetRoutes(Routes()));
    // Moved by 1 m, the view is no longer the one kept, so the image is prepared again. The other
    // tiles come from the cache, which leaves a single request.
    ASSERT_TRUE(osm->Draw(&canvas.dc, XFrame(650001., 6860000., 654001., 6864000.), 0.1));
    requests = NewRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, tile);
    EXPECT_EQ(canvas.image.pixel(200, 200), kBlue);
  }
}

}  // namespace
