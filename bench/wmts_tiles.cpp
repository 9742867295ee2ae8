// Cold draws of a WMTS layer over France, against GDAL's WMTS driver reading the same
// frame at the same level into an image of the same size. The tests' local HTTPS
// server (threaded) serves a Web Mercator tile matrix set of generated 256-px PNG
// tiles; each side runs in a child process (ours: this program run again with
// --draw), three times, and the server's log gives the tiles each side fetched.
// Usage: bench_wmts_tiles
//
// Prints, for a 1920 x 1080 and a 3840 x 2160 view: tiles, seconds (median of three)
// and tiles per second of each side, the ratio of our tiles per second to the peer's,
// our peak resident memory and the cache's peak size. Target: ratio >= 1, the cache
// within its bound.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "TDeviceContext.h"
#include "TTileCache.h"
#include "TestAuthority.h"
#include "TestTools.h"
#include "TiledTestTools.h"
#include "WebServer.h"
#include "XAppPref.h"

namespace {

constexpr double kHalfWorld = 20037508.342789244;
constexpr int kLevels = 13;
// Metropolitan France, centred, at the width of the view.
constexpr double kCentreX = 260000., kCentreY = 5880000., kWidth = 1700000.;

XFrame ViewFrame(int w, int h) {
  const double half = kWidth / 2., halfH = kWidth * h / w / 2.;
  return XFrame(kCentreX - half, kCentreY - halfH, kCentreX + half, kCentreY + halfH);
}

// The Web Mercator set of levels 0 to 12, each whole.
wtest::TestLayer WorldLayer(const std::string& getTile) {
  wtest::TestLayer t;
  t.identifier = "france";
  t.set = "PM";
  t.x0 = -kHalfWorld;
  t.y0 = kHalfWorld;
  t.getTile = getTile;
  for (int z = 0; z < kLevels; z++) {
    const int n = 1 << z;
    t.matrices.push_back({std::to_string(z), 2. * kHalfWorld / 256. / n, 0, n - 1, 0, n - 1, n, n});
  }
  return t;
}

// A photograph-like tile: smooth shading with fine noise (about 60 KB as PNG).
QImage GeneratedTile() {
  QImage image(256, 256, QImage::Format_RGB32);
  uint32_t x = 12345;
  for (int j = 0; j < 256; j++)
    for (int i = 0; i < 256; i++) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      const int n = int(x & 15);
      image.setPixel(i, j, qRgb(80 + i / 4 + n, 100 + j / 4 + n, 60 + (i + j) / 8 + n));
    }
  return image;
}

// Our side: a cold draw of the view; writes the cache's peak size and the result.
int DrawView(const std::string& address, const std::string& caps, int w, int h,
             const std::string& stats) {
  int argc = 1;
  char name[] = "bench_wmts_tiles";
  char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  if (!vtest::TrustTestAuthority(vtest::WebServer::CertificateFolder() + "/ca.pem")) return 3;
  auto layer = wtest::ReadWmtsLayer(address, vtest::ReadFile(caps));
  if (!layer) return 2;
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  TDeviceContext dc(&painter);
  const XFrame view = ViewFrame(w, h);
  const bool drawn = layer->Draw(&dc, view, w / (view.Xmax - view.Xmin));
  std::ofstream(stats) << layer->Cache()->PeakBytes() << " " << layer->Cache()->Bound() << "\n";
  return drawn ? 0 : 1;
}

struct Side {
  BenchMeasure median;
  size_t tiles = 0;
  std::string levels;  // the matrices asked for
};

// Three runs, the tiles of the last one from the server's log.
Side Time(vtest::WebServer& server, const std::vector<std::string>& args,
          const std::string& cacheDir) {
  std::vector<BenchMeasure> runs;
  Side side;
  for (int i = 0; i < 3; i++) {
    if (!cacheDir.empty()) vtest::RunProgram({"rm", "-rf", cacheDir});
    const size_t before = server.Requests("/wmts").size();
    runs.push_back(BenchRun(args));
    if (runs.back().status != 0) std::fprintf(stderr, "%s failed\n", args[0].c_str());
    const auto all = server.Requests("/wmts");
    const auto tiles = wtest::GetTiles({all.begin() + long(before), all.end()});
    side.tiles = tiles.size();
    std::set<std::string> levels;
    for (const auto& key : tiles) levels.insert(std::get<0>(key));
    side.levels.clear();
    for (const auto& level : levels) side.levels += (side.levels.empty() ? "" : ",") + level;
  }
  side.median = BenchMedian(runs);
  return side;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 7 && std::strcmp(argv[1], "--draw") == 0)
    return DrawView(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), argv[6]);
  const std::string certs = vtest::WebServer::CertificateFolder();
  if (vtest::RunProgram({"bash", VELMOR_TEST_COMMON "/make_test_certs.sh", certs}).status != 0) {
    std::fprintf(stderr, "the test certificates could not be made\n");
    return 1;
  }
  int qargc = 1;
  char qname[] = "bench_wmts_tiles";
  char* qargv[] = {qname, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(qargc, qargv);

  vtest::WebServer server({"localhost"});
  const std::string& root = server.Folder();
  vtest::WriteFile(root + "/tile.png", wtest::PngBytes(GeneratedTile()));
  if (!server.Start("[]", root)) {
    std::fprintf(stderr, "server: %s\n", server.Error().c_str());
    return 1;
  }
  const std::string caps = root + "/caps.xml";
  vtest::WriteFile(caps, wtest::WmtsCapabilities(WorldLayer(server.HttpsUrl("/wmts?"))));
  server.SetRoutes(R"([
    {"path": "/wmts", "query": {"REQUEST": "GetCapabilities"}, "file": "caps.xml", "type": "text/xml"},
    {"path": "/wmts", "query": {"REQUEST": "GetTile"}, "file": "tile.png", "type": "image/png"}])");
  setenv("CURL_CA_BUNDLE", (certs + "/ca.pem").c_str(), 1);
  const std::string gdalCache = root + "/gdal-cache";
  setenv("GDAL_DEFAULT_WMS_CACHE_PATH", gdalCache.c_str(), 1);

  const std::string self = BenchSelf();
  const std::string stats = root + "/stats.txt";
  const struct { int w, h; } views[] = {{1920, 1080}, {3840, 2160}};
  std::printf("%-11s %22s %22s %7s %9s %12s\n", "view", "ours: tiles s tiles/s",
              "gdal: tiles s tiles/s", "ratio", "peak MB", "cache MB");
  for (const auto& v : views) {
    const XFrame f = ViewFrame(v.w, v.h);
    std::vector<double> resolutions;  // finest first
    for (int z = kLevels - 1; z >= 0; z--) resolutions.push_back(2. * kHalfWorld / 256. / (1 << z));
    const int level = TWmsCRaster::ChooseLevel(resolutions, (f.Xmax - f.Xmin) / v.w, 0);
    const std::string matrix = std::to_string(kLevels - 1 - level);
    // GDAL reads a smaller output from a coarser level: it is asked for the frame at the
    // level's own size, so that both sides fetch the tiles of that level.
    const double r = resolutions[size_t(level)];
    const int gw = int(std::lround((f.Xmax - f.Xmin) / r)),
              gh = int(std::lround((f.Ymax - f.Ymin) / r));
    const Side ours = Time(server,
                           {self, "--draw", server.HttpsUrl("/wmts"), caps, std::to_string(v.w),
                            std::to_string(v.h), stats},
                           {});
    const Side gdal = Time(
        server,
        {"gdal_translate", "-q", "-of", "GTiff", "-projwin", XRealText(f.Xmin), XRealText(f.Ymax),
         XRealText(f.Xmax), XRealText(f.Ymin), "-outsize", std::to_string(gw), std::to_string(gh),
         "WMTS:" + server.HttpsUrl("/wmts?SERVICE=WMTS&REQUEST=GetCapabilities") +
             ",layer=france,tilematrix=" + matrix,
         root + "/gdal.tif"},
        gdalCache);
    long long peak = 0, bound = 0;
    std::ifstream(stats) >> peak >> bound;
    const double oursRate = ours.tiles / ours.median.seconds;
    const double gdalRate = gdal.tiles / gdal.median.seconds;
    std::printf("%4dx%-6d %6zu %6.2f %8.1f %6zu %6.2f %8.1f %7.2f %9.1f %6.1f/%-5.0f\n", v.w, v.h,
                ours.tiles, ours.median.seconds, oursRate, gdal.tiles, gdal.median.seconds,
                gdalRate, oursRate / gdalRate, ours.median.peakKb / 1024., peak / 1048576.,
                bound / 1048576.);
    std::printf("  level %s (ours %s, gdal %s); gdal peak %.1f MB; %s\n", matrix.c_str(),
                ours.levels.c_str(), gdal.levels.c_str(), gdal.median.peakKb / 1024.,
                oursRate >= gdalRate && peak <= bound ? "target met" : "TARGET MISSED");
  }
  return 0;
}
