// The tiled WMS and WMTS layer against the tests' local HTTPS server: the level
// choice, the address cleaning and the query encoding, the GetTile and GetMap requests
// that a view sends (read from the server's log), credentials and Referer, the cache
// folder and its files, refused and unreadable tiles, the bounded cache, and two
// drawings of one layer at once.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "TFileTool.h"
#include "TTileCache.h"
#include "TWebAddress.h"
#include "TestCanvas.h"
#include "TiledTestTools.h"
#include "WebTestTools.h"
#include "XAppPref.h"
#include "XStop.h"

using namespace wtest;

namespace {

const QRgb kRed = qRgb(220, 30, 30);
const QRgb kBlue = qRgb(30, 30, 220);
const char* const kException =
    "<?xml version=\"1.0\"?><ExceptionReport><Exception exceptionCode=\"TileOutOfRange\"/>"
    "</ExceptionReport>";

// Matrices "EPSG:3857:0" to "EPSG:3857:2" at 4, 2 and 1 units a pixel, corner (0, 10240),
// 256-px tiles. The finest has limits of columns 0 to 3 and rows 0 to 3 but only three
// columns in its matrix; the layer's frame is the coarsest's extent, 0..1024 x 9216..10240.
TestLayer BaseLayer() {
  TestLayer t;
  t.identifier = "a&b";
  t.set = "PM 2";
  t.y0 = 10240.;
  t.matrices = {{"EPSG:3857:0", 4., 0, 0, 0, 0},
                {"EPSG:3857:1", 2., 0, 1, 0, 1},
                {"EPSG:3857:2", 1., 0, 3, 0, 3, 3, 40}};
  return t;
}

// The view (100, 9300)-(700, 9900) at 0.5 pixel a unit wants 2 units a pixel, so the
// loop takes the finest level: columns 0..3 and rows 1..4 of which columns 0..2 and
// rows 1..3 exist.
const XFrame kView(100., 9300., 700., 9900.);
constexpr double kScale = 0.5;

std::set<TileKey> ExpectedTiles() {
  std::set<TileKey> tiles;
  for (int col = 0; col <= 2; col++)
    for (int row = 1; row <= 3; row++) tiles.insert({"EPSG:3857:2", col, row});
  return tiles;
}

class TiledTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<vtest::WebServer>(std::vector<std::string>{"localhost"});
    const std::string& root = server_->Folder();
    vtest::WriteFile(root + "/red.png", PngBytes(SolidTile(256, kRed)));
    vtest::WriteFile(root + "/blue.png", PngBytes(SolidTile(256, kBlue)));
    vtest::WriteFile(root + "/wms.png", PngBytes(SolidTile(1024, kBlue)));
    vtest::WriteFile(root + "/exception.xml", kException);
    started_ = server_->Start(DefaultRoutes(), root);
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(started_) << server_->Error();
    ASSERT_TRUE(server_->SetRoutes(DefaultRoutes()));
    XAppPref::WmsTimeout = 5000;
    XAppPref::SmoothZoom = true;
    mark_ = server_->Requests().size();
  }

  static std::string DefaultRoutes(const std::string& before = {}) {
    return "[" + before +
           R"({"path": "/wmts", "query": {"REQUEST": "GetTile"}, "file": "red.png"},
              {"path": "/auth/wmts", "basic": {"user": "u", "password": "p w"}, "file": "red.png"},
              {"path": "/wms", "file": "wms.png"}])";
  }
  static vtest::WebServer& Server() { return *server_; }

  // The requests logged since SetUp or the last call.
  std::vector<vtest::WebRequest> NewRequests() {
    auto all = server_->Requests();
    std::vector<vtest::WebRequest> fresh(all.begin() + long(std::min(mark_, all.size())),
                                         all.end());
    mark_ = all.size();
    return fresh;
  }

  static std::unique_ptr<TWmsCRaster> Layer(const TestLayer& t = BaseLayer(),
                                            const std::string& path = "/wmts?SERVICE=WMTS") {
    return ReadWmtsLayer(server_->HttpsUrl(path), WmtsCapabilities(t));
  }

 private:
  static std::unique_ptr<vtest::WebServer> server_;
  static bool started_;
  size_t mark_ = 0;
};

std::unique_ptr<vtest::WebServer> TiledTest::server_;
bool TiledTest::started_ = false;

bool Transparent(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) == 0; }

// ---- Level choice, pixel size, frame ----

TEST(TWmsCRasterLevels, ChooseLevelAndResolution) {
  const std::vector<double> r = {0.25, 0.5, 1., 2.};
  const struct {
    double t;
    int offset;
    int level;
  } cases[] = {
      {0.8, 0, 0},  {0.8, 1, 2},  {0.8, 2, 2}, {0.8, 3, 3},  {0.8, 9, 3},
      {0.6, 1, 1},  {0.1, 0, 0},  {0.1, 1, 0}, {16., 0, 2},  {16., 2, 3},
      {17., 0, -1}, {17., 1, -1}, {0.5, 1, 1}, {0.75, 1, 1},  // a tie keeps the finer
  };
  for (const auto& c : cases)
    EXPECT_EQ(TWmsCRaster::ChooseLevel(r, c.t, c.offset), c.level) << c.t << " " << c.offset;
  EXPECT_EQ(TWmsCRaster::ChooseLevel({}, 1., 0), -1);

  const std::vector<double> w = {0.5, 1., 2.};
  const struct {
    double t;
    int level;
  } wms[] = {{1., 1}, {1.5, 1}, {1.51, 2}, {0.2, 0}, {0.76, 1}, {16., 2}, {16.1, -1}};
  for (const auto& c : wms) EXPECT_EQ(TWmsCRaster::ChooseWmsLevel(w, c.t), c.level) << c.t;
}

TEST(TWmsCRasterLevels, PixelSizeAndFrame) {
  // Read, then given its set: the cache (and the pixel size) came before the resolutions.
  auto layer = ReadWmtsLayer("host/wmts", WmtsCapabilities(BaseLayer()));
  ASSERT_TRUE(layer);
  EXPECT_TRUE(layer->IsWmts);
  EXPECT_EQ(layer->PixelSize(), 1000.);
  EXPECT_EQ(layer->Resolutions, (std::vector<double>{1., 2., 4.}));
  EXPECT_EQ(layer->Projection, "EPSG:3857");
  EXPECT_EQ(layer->TileWidth, 256);
  const XFrame f = layer->Frame();
  EXPECT_NEAR(f.Xmin, 0., 1e-9);
  EXPECT_NEAR(f.Xmax, 1024., 1e-9);
  EXPECT_NEAR(f.Ymin, 9216., 1e-9);
  EXPECT_NEAR(f.Ymax, 10240., 1e-9);

  const struct {
    std::vector<double> resolutions;
    double pixelSize;
  } cases[] = {{{0.5, 2.}, 0.5}, {{3.}, 1000.}, {{}, 1000.}};
  for (const auto& c : cases) {
    TWmsCRaster wms("host/wms");
    wms.Resolutions = c.resolutions;
    wms.CreateCache();
    EXPECT_EQ(wms.PixelSize(), c.pixelSize) << c.resolutions.size();
    EXPECT_FALSE(wms.CacheFolder.isEmpty());
  }

  // Another set is refused; a set without matrices gives no resolution.
  XTileMatrixSet other;
  other.Identifier = "other";
  EXPECT_FALSE(layer->SetTileMatrixSet(other));
  EXPECT_EQ(layer->Resolutions.size(), 3u);
  XTileMatrixSet empty;
  empty.Identifier = "PM 2";
  EXPECT_FALSE(layer->SetTileMatrixSet(empty));
  EXPECT_TRUE(layer->Resolutions.empty());
}

// ---- Address cleaning and query values ----

TEST(TWebAddress, CleanServerAndEncodeValue) {
  const struct {
    const char* typed;
    const char* clean;
  } servers[] = {
      {"https://u:p@host/a/b/?x=1", "host/a/b"},
      {"http://host:8080/wmts?SERVICE=WMTS&REQUEST=GetCapabilities", "host:8080/wmts"},
      {"data.example.org:8443/wmts", "data.example.org:8443/wmts"},
      {"host/a/b", "host/a/b"},
      {"host/a/b//", "host/a/b"},
      {"host", "host"},
      {"  HTTPS://Host.Example/Path/#top", "host.example/Path"},
      {"host/a b", "host/a%20b"},
  };
  for (const auto& c : servers) EXPECT_EQ(TWebAddress::CleanServer(c.typed), c.clean) << c.typed;

  const struct {
    const char* value;
    const char* encoded;
  } values[] = {
      {"a&b", "a%26b"},
      {"image/png", "image/png"},
      {"EPSG:3857:12", "EPSG:3857:12"},
      {"a,b", "a,b"},
      {"x y=z#", "x%20y%3Dz%23"},
      {"\xE9t\xE9", "%E9t%E9"},
      {"a+b?c", "a%2Bb%3Fc"},
      {"", ""},
  };
  for (const auto& c : values) EXPECT_EQ(TWebAddress::EncodeValue(c.value), c.encoded) << c.value;
}

TEST(TWebAddress, EncodeSegmentKeepsOnePathSegment) {
  const struct {
    const char* typed;
    const char* encoded;
  } segments[] = {
      {"75056", "75056"},
      {"2A004", "2A004"},
      {"75/../x?y", "75%2F..%2Fx%3Fy"},
      {"75056#top", "75056%23top"},
      {"75056.wms?REQUEST=x&", "75056.wms%3FREQUEST%3Dx%26"},
      {"%2F", "%252F"},
      {" 750 ", "%20750%20"},
      {"\xE9", "%E9"},
      {"", ""},
  };
  for (const auto& c : segments)
    EXPECT_EQ(TWebAddress::EncodeSegment(c.typed), c.encoded) << c.typed;
}

TEST_F(TiledTest, ServerWithoutSchemeKeepsItsPort) {
  const std::string server = "localhost:" + std::to_string(Server().HttpsPort()) + "/wmts";
  auto layer = ReadWmtsLayer(server, WmtsCapabilities(BaseLayer()));
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->Server, server);
  vtest::Canvas canvas(300, 300);
  ASSERT_TRUE(layer->Draw(&canvas.dc, kView, kScale));
  const auto requests = NewRequests();
  ASSERT_EQ(requests.size(), ExpectedTiles().size());
  EXPECT_EQ(requests[0].scheme, "https");
  EXPECT_EQ(requests[0].port, Server().HttpsPort());
}

// ---- WMTS requests ----

TEST_F(TiledTest, ViewSendsTheTilesOfItsRangeInsideTheLimits) {
  auto layer = Layer();
  ASSERT_TRUE(layer);
  layer->Referer = "https://referer.test/";
  EXPECT_EQ(layer->Style, "day");
  vtest::Canvas canvas(300, 300);
  ASSERT_TRUE(layer->Draw(&canvas.dc, kView, kScale));
  const auto requests = NewRequests();
  const auto tiles = GetTiles(requests);
  EXPECT_EQ(std::set<TileKey>(tiles.begin(), tiles.end()), ExpectedTiles());
  EXPECT_EQ(tiles.size(), requests.size());
  for (const auto& request : requests) {
    EXPECT_EQ(request.path, "/wmts");
    // Each value is one parameter, encoded, the default style named.
    EXPECT_NE(request.query.find("LAYER=a%26b&"), std::string::npos) << request.query;
    EXPECT_NE(request.query.find("TILEMATRIXSET=PM%202&"), std::string::npos);
    EXPECT_NE(request.query.find("TILEMATRIX=EPSG:3857:2&"), std::string::npos);
    auto params = Params(request);
    EXPECT_EQ(params["LAYER"], "a&b");
    EXPECT_EQ(params["STYLE"], "day");
    EXPECT_EQ(params["FORMAT"], "image/png");
    EXPECT_EQ(params["SERVICE"], "WMTS");
    EXPECT_EQ(params.count("B"), 0u);
    EXPECT_EQ(request.Header("Referer"), "https://referer.test/");
    EXPECT_FALSE(request.HasHeader("Authorization"));
  }
  EXPECT_EQ(layer->Request.rfind("https://127.0.0.1:", 0), 0u) << layer->Request;
  // The visible part: (100 - 0) / 1 = 100 px into the mosaic, drawn 300 x 300 at (0, 0):
  // columns 0..2 painted red, column 3 (x from 768, past 700) not in view.
  EXPECT_EQ(layer->Image.size(), QSize(300, 300));
  EXPECT_EQ(layer->Image.pixel(10, 10), kRed | 0xFF000000u);
  EXPECT_EQ(canvas.image.pixel(299, 299), kRed | 0xFF000000u);

  // The cache: "level_col_row" files in the layer's own folder; a second draw asks
  // nothing.
  std::set<std::string> expected;
  for (int col = 0; col <= 2; col++)
    for (int row = 1; row <= 3; row++)
      expected.insert("0_" + std::to_string(col) + "_" + std::to_string(row));
  QStringList files = QDir(layer->CacheFolder).entryList(QDir::Files);
  std::set<std::string> names;
  for (const QString& f : files) names.insert(f.toStdString());
  EXPECT_EQ(names, expected);
  ASSERT_TRUE(layer->Draw(&canvas.dc, kView, kScale));
  EXPECT_TRUE(NewRequests().empty());
}

TEST_F(TiledTest, RowOutsideTheLimitsStaysTransparent) {
  // The view reaches row 4 of the finest level (y below 9216), which has no tile.
  auto layer = Layer();
  ASSERT_TRUE(layer);
  ASSERT_TRUE(layer->LoadWmtsTiles(XFrame(0., 9000., 768., 9400.), 768, 400, 0));
  EXPECT_FALSE(Transparent(layer->Image, 10, 10));  // y 9390: row 3
  EXPECT_TRUE(Transparent(layer->Image, 10, 390));  // y 9010: row 4
  EXPECT_EQ(GetTiles(NewRequests()).count({"EPSG:3857:2", 0, 4}), 0u);
}

TEST_F(TiledTest, CredentialsAnswerTheChallengeAndReplaceTheReferer) {
  auto layer = Layer(BaseLayer(), "/auth/wmts");
  ASSERT_TRUE(layer);
  layer->Referer = "https://referer.test/";
  layer->User = "u";
  layer->Password = "p w";
  vtest::Canvas canvas(300, 300);
  ASSERT_TRUE(layer->Draw(&canvas.dc, kView, kScale));
  const auto requests = NewRequests();
  size_t answered = 0;
  for (const auto& request : requests) {
    EXPECT_FALSE(request.HasHeader("Referer"));
    if (request.HasHeader("Authorization")) answered++;
  }
  EXPECT_EQ(answered, ExpectedTiles().size());
  EXPECT_EQ(layer->Image.pixel(10, 10), kRed | 0xFF000000u);
}

TEST_F(TiledTest, CacheFolderStaysInThePrivateFolderAndGoesWithTheLayer) {
  TestLayer t = BaseLayer();
  t.identifier = "../../x";
  auto layer = Layer(t);
  ASSERT_TRUE(layer);
  const QFileInfo folder(layer->CacheFolder);
  ASSERT_TRUE(folder.isDir());
  EXPECT_EQ(folder.absolutePath(), QFileInfo(TFileTool::PrivateTempFolder()).absoluteFilePath());
  EXPECT_TRUE(folder.fileName().startsWith("______x~")) << folder.fileName().toStdString();
  EXPECT_EQ(TTileCache::FolderPrefix("a/b\\c d-e_f.1"), "a_b_c_d-e_f_1");
  const QString path = layer->CacheFolder;
  layer.reset();
  EXPECT_FALSE(QFileInfo::exists(path));
}

// ---- Refused and unreadable tiles ----

TEST_F(TiledTest, RefusedTilesStayTransparentAndNoTileDrawsNothing) {
  ASSERT_TRUE(Server().SetRoutes(DefaultRoutes(
      R"({"path": "/wmts", "query": {"TILECOL": "0", "TILEROW": "1"}, "status": 404},)")));
  auto layer = Layer();
  ASSERT_TRUE(layer);
  // The view (0, 9472)-(512, 9984): columns 0 and 1, rows 1 and 2, drawn 1:1.
  ASSERT_TRUE(layer->LoadWmtsTiles(XFrame(0., 9472., 512., 9984.), 512, 512, 0));
  EXPECT_TRUE(Transparent(layer->Image, 10, 10));
  EXPECT_FALSE(Transparent(layer->Image, 300, 10));
  EXPECT_FALSE(Transparent(layer->Image, 10, 300));
  EXPECT_FALSE(QFileInfo::exists(layer->CacheFolder + "/0_0_1"));

  // Every tile refused: false, the kept image untouched, nothing painted.
  ASSERT_TRUE(Server().SetRoutes(R"([{"path": "/wmts", "status": 404}])"));
  auto refused = Layer();
  QImage marker(7, 7, QImage::Format_ARGB32);
  marker.fill(kBlue);
  refused->Image = marker;
  vtest::Canvas canvas(300, 300);
  EXPECT_FALSE(refused->Draw(&canvas.dc, kView, kScale));
  EXPECT_EQ(refused->Image, marker);
  EXPECT_EQ(canvas.image.pixel(150, 150), 0xFFFFFFFFu);
  EXPECT_EQ(GetTiles(NewRequests()).size(), 9u + ExpectedTiles().size());
}

TEST_F(TiledTest, ExceptionReportIsDeletedAndAskedAgain) {
  ASSERT_TRUE(Server().SetRoutes(DefaultRoutes(
      R"({"path": "/wmts", "query": {"TILECOL": "1", "TILEROW": "2"}, "file": "exception.xml",
          "type": "text/xml"},)")));
  auto layer = Layer();
  ASSERT_TRUE(layer);
  vtest::Canvas canvas(300, 300);
  ASSERT_TRUE(layer->Draw(&canvas.dc, kView, kScale));
  EXPECT_EQ(GetTiles(NewRequests()).size(), ExpectedTiles().size());
  EXPECT_FALSE(QFileInfo::exists(layer->CacheFolder + "/0_1_2"));
  // (1, 2) covers x 256..512, y 9472..9728: view pixels (78..206, 86..214).
  EXPECT_TRUE(Transparent(layer->Image, 150, 150));
  ASSERT_TRUE(layer->Draw(&canvas.dc, kView, kScale));
  const auto again = GetTiles(NewRequests());
  EXPECT_EQ(again, (std::multiset<TileKey>{{"EPSG:3857:2", 1, 2}}));
}

// ---- Stop flag ----

TEST_F(TiledTest, StopFlagEndsTheLoopsWhileTheServerStalls) {
  // Tile (1, 2) sends its headers and 100 bytes, then nothing for 20 s; (1, 3) answers
  // after 0.2 s; the others at once.
  ASSERT_TRUE(Server().SetRoutes(DefaultRoutes(
      R"({"path": "/wmts", "query": {"TILECOL": "1", "TILEROW": "2"}, "file": "red.png",
          "stall": {"send": 100, "seconds": 20}},
         {"path": "/wmts", "query": {"TILECOL": "1", "TILEROW": "3"}, "file": "red.png",
          "delay": 0.2},
         {"path": "/wms", "query": {"BBOX": "1024,1024,2048,2048"}, "file": "wms.png",
          "stall": {"send": 100, "seconds": 20}},)")));
  XAppPref::WmsTimeout = 1500;
  constexpr qint64 kGrace = 1000;

  // WMTS: the stalled tile is waited for up to its time-out, then the stop ends the
  // loop; the tiles that came are painted and the partial file is gone.
  auto layer = Layer();
  ASSERT_TRUE(layer);
  QElapsedTimer clock;
  clock.start();
  {
    StopLater stop(300);
    // Columns 0..2 and rows 1..3, drawn 1:1.
    ASSERT_TRUE(layer->LoadWmtsTiles(XFrame(0., 9472., 512., 9984.), 512, 512, 0));
  }
  EXPECT_LT(clock.elapsed(), XAppPref::WmsTimeout + kGrace);
  EXPECT_FALSE(QFileInfo::exists(layer->CacheFolder + "/0_1_2"));
  EXPECT_TRUE(QFileInfo::exists(layer->CacheFolder + "/0_1_3"));
  // The view is the mosaic's top-left 512 x 512 pixels: (1, 2) covers 256..512 x
  // 256..512; (1, 3), below the view, came after its delay and stays cached.
  EXPECT_TRUE(Transparent(layer->Image, 300, 300));
  EXPECT_FALSE(Transparent(layer->Image, 300, 100));
  EXPECT_FALSE(Transparent(layer->Image, 100, 300));
  EXPECT_EQ(GetTiles(NewRequests()).size(), 9u);

  // Tiled WMS: the stop cuts the wait for the stalled first tile at once, and no
  // further tile is asked for.
  TWmsCRaster wms(Server().HttpsUrl("/wms?SERVICE=WMS"));
  wms.Layer = "roads";
  wms.Format = "image/png";
  wms.Projection = "EPSG:2154";
  wms.Resolutions = {0.5, 1., 2.};
  wms.Bounds = XFrame(0., 0., 100000., 100000.);
  wms.CreateCache();
  vtest::Canvas canvas(1100, 500);
  clock.start();
  {
    StopLater stop(300);
    wms.Draw(&canvas.dc, XFrame(1500., 1100., 2600., 1600.), 1.);
  }
  EXPECT_LT(clock.elapsed(), kGrace);
  EXPECT_FALSE(QFileInfo::exists(wms.CacheFolder + "/1024_1024_2048_2048"));
  EXPECT_EQ(NewRequests().size(), 1u);
  // The flag cleared, the next drawing fetches both tiles.
  ASSERT_TRUE(Server().SetRoutes(DefaultRoutes()));
  ASSERT_TRUE(wms.Draw(&canvas.dc, XFrame(1500., 1100., 2600., 1600.), 1.));
  EXPECT_EQ(NewRequests().size(), 2u);
  EXPECT_FALSE(Transparent(wms.Image, 800, 100));
}

// ---- Tiled WMS ----

TEST_F(TiledTest, TiledWmsRequestsAlignedTilesOverHttps) {
  ASSERT_TRUE(Server().SetRoutes(DefaultRoutes(
      R"({"path": "/wms", "query": {"BBOX": "2048,1024,3072,2048"}, "file": "exception.xml"},)")));
  // Typed over plain HTTP and without user: the tiles still go over HTTPS.
  std::string typed = Server().HttpsUrl("/wms?SERVICE=WMS");
  typed.replace(0, 5, "http");
  TWmsCRaster layer(typed);
  layer.Layer = "roads,rivers";
  layer.Format = "image/png";
  layer.Projection = "EPSG:2154";
  layer.Style = "";
  layer.Resolutions = {0.5, 1., 2.};
  layer.Bounds = XFrame(0., 0., 100000., 100000.);
  layer.CreateCache();
  vtest::Canvas canvas(1100, 500);
  ASSERT_TRUE(layer.Draw(&canvas.dc, XFrame(1500., 1100., 2600., 1600.), 1.));
  auto requests = NewRequests();
  ASSERT_EQ(requests.size(), 2u);
  const char* boxes[] = {"1024,1024,2048,2048", "2048,1024,3072,2048"};
  for (size_t i = 0; i < 2; i++) {
    EXPECT_EQ(requests[i].scheme, "https");
    auto params = Params(requests[i]);
    EXPECT_EQ(params["BBOX"], boxes[i]);
    EXPECT_EQ(params["LAYERS"], "roads,rivers");
    EXPECT_EQ(params["CRS"], "EPSG:2154");
    EXPECT_EQ(params["WIDTH"], "1024");
    EXPECT_EQ(params["TILED"], "true");
    EXPECT_EQ(params["REQUEST"], "GetMap");
  }
  // The first tile (x < 2048) is painted, the exception report's place stays empty
  // and its file is gone, so the next drawing asks for it again (and only for it).
  EXPECT_FALSE(Transparent(layer.Image, 100, 100));
  EXPECT_TRUE(Transparent(layer.Image, 800, 100));
  EXPECT_FALSE(QFileInfo::exists(layer.CacheFolder + "/2048_1024_3072_2048"));
  EXPECT_TRUE(QFileInfo::exists(layer.CacheFolder + "/1024_1024_2048_2048"));
  ASSERT_TRUE(layer.Draw(&canvas.dc, XFrame(1500., 1100., 2600., 1600.), 1.));
  requests = NewRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(Params(requests[0])["BBOX"], "2048,1024,3072,2048");
}

// ---- Outside the frame ----

TEST_F(TiledTest, ViewOutsideTheFrameDrawsNothing) {
  auto layer = Layer();
  ASSERT_TRUE(layer);
  vtest::Canvas canvas(100, 100);
  EXPECT_FALSE(layer->Draw(&canvas.dc, XFrame(2000., 9300., 2600., 9900.), kScale));
  EXPECT_FALSE(layer->Draw(&canvas.dc, XFrame(100., 0., 700., 600.), kScale));
  // More than eight times coarser than the coarsest level.
  EXPECT_FALSE(layer->Draw(&canvas.dc, XFrame(0., 9216., 1024., 10240.), 1. / 33.));
  EXPECT_TRUE(NewRequests().empty());
}

}  // namespace
