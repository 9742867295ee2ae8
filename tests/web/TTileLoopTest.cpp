// The shared tile loop and the bounded tile cache: downloads at once and the time-out
// of queued tiles, the least recently used files evicted while a long pan keeps every
// view complete, and two drawings of one layer at once.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "TTileCache.h"
#include "TTileLoop.h"
#include "TestCanvas.h"
#include "TiledTestTools.h"
#include "WebTestTools.h"
#include "XAppPref.h"

using namespace wtest;

namespace {

int64_t FolderBytes(const QString& folder) {
  int64_t bytes = 0;
  QDirIterator it(folder, QDir::Files);
  while (it.hasNext()) bytes += QFileInfo(it.next()).size();
  return bytes;
}

// Whether every pixel of the image is opaque.
bool Complete(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); y++) {
    const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); x++)
      if (qAlpha(row[x]) != 255) return false;
  }
  return true;
}

// Seconds the server takes to answer a tile of /slow.
constexpr double kSlow = 1.5;

class TileLoopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<vtest::WebServer>(std::vector<std::string>{"localhost"});
    const std::string& root = server_->Folder();
    // About 8 KB: 2,000 of them pass a 10 MiB bound.
    vtest::WriteFile(root + "/noisy.png", PngBytes(SolidTile(256, qRgb(0, 128, 0), 52, 3)));
    vtest::WriteFile(root + "/small.png", PngBytes(SolidTile(16, qRgb(0, 0, 255))));
    started_ = server_->Start(R"([
      {"path": "/slow", "delay": )" +
                                  std::to_string(kSlow) + R"(, "file": "small.png"},
      {"path": "/wmts", "query": {"REQUEST": "GetTile"}, "file": "noisy.png"},
      {"path": "/lazy", "query": {"REQUEST": "GetTile"}, "delay": 0.3, "file": "noisy.png"}])",
                              root);
  }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override {
    ASSERT_TRUE(started_) << server_->Error();
    XAppPref::WmsTimeout = 5000;
  }
  static vtest::WebServer& Server() { return *server_; }

 private:
  static std::unique_ptr<vtest::WebServer> server_;
  static bool started_;
};

std::unique_ptr<vtest::WebServer> TileLoopTest::server_;
bool TileLoopTest::started_ = false;

TEST_F(TileLoopTest, AtMost32AtOnceEachTimedFromItsOwnStart) {
  TTileCache cache("loop");
  std::vector<TTileJob> jobs(40);
  for (size_t i = 0; i < jobs.size(); i++) {
    jobs[i].File = cache.Path(QString::number(i));
    jobs[i].Url = QString::fromStdString(Server().HttpsUrl("/slow?n=" + std::to_string(i)));
  }
  // Each tile takes kSlow seconds on the server; the limit of 2.9 s leaves a loaded
  // machine time for the connections, yet would end the last eight had it run from the
  // start of the loop (they cannot end before 2 x kSlow).
  TTileLoop loop(cache, TTileLoop::WaitRule::InOrder, 2900, {});
  QElapsedTimer clock;
  clock.start();
  const size_t painted =
      loop.Run(jobs, [](size_t, const QImage& image) { EXPECT_EQ(image.width(), 16); });
  const qint64 elapsed = clock.elapsed();
  EXPECT_EQ(painted, 40u);
  EXPECT_EQ(loop.Requested(), 40u);
  EXPECT_GE(elapsed, qint64(2000 * kSlow) - 100);
  // What the server saw, by the times it read the requests: a request can only start
  // once a running one has been answered, at least kSlow after that one arrived, so the
  // 33rd on the server at once would show as a request less than kSlow after the one
  // 32 places before it. The first 32 all came before any answer could leave.
  const auto requests = Server().Requests("/slow");
  ASSERT_EQ(requests.size(), 40u);
  std::vector<double> arrivals;
  for (const auto& request : requests) arrivals.push_back(request.time);
  std::sort(arrivals.begin(), arrivals.end());
  const double tolerance = 0.01;  // of the server's sleep
  for (size_t k = 0; k + 32 < arrivals.size(); k++)
    EXPECT_GE(arrivals[k + 32] - arrivals[k], kSlow - tolerance) << k;
  EXPECT_LT(arrivals[31] - arrivals[0], kSlow);
  // A second run finds every tile in the cache.
  EXPECT_EQ(loop.Run(jobs, [](size_t, const QImage&) {}), 40u);
  EXPECT_EQ(loop.Requested(), 0u);
  EXPECT_EQ(Server().Requests("/slow").size(), 40u);
}

TEST_F(TileLoopTest, PanningKeepsTheCacheWithinItsBoundAndEveryViewComplete) {
  // One level at 1 unit a pixel over a grid of 64 x 64 tiles; a view of 8 x 8 tiles,
  // moved by 8 tiles, asks for 9 x 9 tiles: 5 x 6 views cover 41 x 49 = 2,009 tiles.
  TestLayer t;
  t.identifier = "pan";
  t.y0 = 64 * 256.;
  t.matrices = {{"0", 1., 0, 63, 0, 63}};
  auto layer = ReadWmtsLayer(Server().HttpsUrl("/wmts"), WmtsCapabilities(t));
  ASSERT_TRUE(layer);
  const int64_t bound = int64_t(10) << 20;
  layer->Cache()->SetBound(bound);
  const size_t before = Server().Requests("/wmts").size();
  int views = 0;
  for (int j = 0; j < 6; j++) {
    for (int i = 0; i < 5; i++) {
      const double x = i * 8 * 256., y = t.y0 - (j + 1) * 8 * 256.;
      vtest::Canvas canvas(2048, 2048);
      ASSERT_TRUE(layer->Draw(&canvas.dc, XFrame(x, y, x + 2048., y + 2048.), 1.));
      EXPECT_TRUE(Complete(layer->Image)) << i << " " << j;
      const int64_t bytes = FolderBytes(layer->CacheFolder);
      EXPECT_LE(bytes, bound) << i << " " << j;
      EXPECT_EQ(bytes, layer->Cache()->Bytes());
      views++;
    }
  }
  EXPECT_EQ(views, 30);
  const auto requests = Server().Requests("/wmts");
  const auto tiles = GetTiles({requests.begin() + long(before), requests.end()});
  EXPECT_EQ(std::set<TileKey>(tiles.begin(), tiles.end()).size(), 2009u);
  // The tiles fetched would have filled the bound nearly twice over.
  const int64_t tile = QFileInfo(QString::fromStdString(Server().Folder() + "/noisy.png")).size();
  EXPECT_GT(2009 * tile, bound * 3 / 2);
  EXPECT_GT(layer->Cache()->PeakBytes(), bound - 100 * tile);
}

TEST_F(TileLoopTest, TwoThreadsDrawOneLayerAtOnce) {
  TestLayer t;
  t.y0 = 8 * 256.;
  t.matrices = {{"0", 1., 0, 7, 0, 7}};
  auto layer = ReadWmtsLayer(Server().HttpsUrl("/lazy"), WmtsCapabilities(t));
  ASSERT_TRUE(layer);
  // Two views sharing a column of tiles, drawn by a second thread and by this one.
  const XFrame a(0., 0., 1024., 1024.), b(768., 768., 1792., 1792.);
  bool drawnA = false, drawnB = false;
  QImage imageA, imageB;
  std::thread other([&] {
    vtest::Canvas canvas(1024, 1024);
    drawnA = layer->Draw(&canvas.dc, a, 1.);
    imageA = canvas.image;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  vtest::Canvas canvas(1024, 1024);
  drawnB = layer->Draw(&canvas.dc, b, 1.);
  imageB = canvas.image;
  other.join();
  EXPECT_TRUE(drawnA);
  EXPECT_TRUE(drawnB);
  EXPECT_EQ(imageA.pixel(500, 500), qRgb(0, 128, 0));
  EXPECT_EQ(imageB.pixel(500, 500), qRgb(0, 128, 0));
}

}  // namespace
