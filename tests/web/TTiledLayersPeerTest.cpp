// The resampling of the portal's WMTS layer and of the XYZ layer against gdalwarp's
// cubic warp of the same Web Mercator mosaic into the same Lambert 93 view: the tiles are
// cut from a smooth raster and served by the local server, the layer draws the view,
// and the mosaic it resampled is handed to gdalwarp as a GeoTIFF on its frame.
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "TOsmRaster.h"
#include "TTileResample.h"
#include "TWmtsSylvane.h"
#include "TestArtifacts.h"
#include "TestCanvas.h"
#include "TiledTestTools.h"
#include "WebTestTools.h"
#include "XAppPref.h"
#include "XGeoPref.h"
#include "XWebMercator.h"

using namespace wtest;

namespace {

// 1000 x 800 pixels of 10 m near (652000, 6862000).
const XFrame kView(647000., 6858000., 657000., 6866000.);
constexpr int kW = 1000, kH = 800;
// Metres a pixel, for the view and for the mosaic alike: Gdal() georeferences the mosaic with it.
// kW and kH have to stay the sides of kView divided by it, 10000 / 10 and 8000 / 10.
constexpr double kPixel = 10.;

// The mean is taken over the three channels of the compared pixels, the largest over single
// channels; pixels counts what was compared, not the size of the image.
struct Comparison {
  double mean = 0.;
  int largest = 0;
  long pixels = 0;
};

// Red, green and blue compared over the pixels that have no transparent pixel of either
// image within 3 px; the difference, 16 times, into diff.
Comparison Compare(const QImage& ours, const QImage& peer, QImage& diff) {
  const int w = ours.width(), h = ours.height();
  // 1 marks a pixel to leave out: a transparent pixel of either image marks the 7 x 7 square
  // around it, cut at the borders. The bounds come from ours alone, so peer must have the same
  // size, which Check() asserts first.
  std::vector<uint8_t> clear(size_t(w) * h, 0);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      if (qAlpha(ours.pixel(x, y)) == 0 || qAlpha(peer.pixel(x, y)) == 0)
        for (int j = std::max(0, y - 3); j <= std::min(h - 1, y + 3); j++)
          for (int i = std::max(0, x - 3); i <= std::min(w - 1, x + 3); i++)
            clear[size_t(j) * w + i] = 1;
  diff = QImage(w, h, QImage::Format_RGB32);
  diff.fill(Qt::black);
  Comparison c;
  double sum = 0.;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      if (clear[size_t(y) * w + x]) continue;
      const QRgb p = ours.pixel(x, y), q = peer.pixel(x, y);
      const int d[3] = {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q))};
      for (int k : d) {
        sum += k;
        c.largest = std::max(c.largest, k);
      }
      // A difference of 15 shows as 240 and anything from 16 up as 255; the largest that Check()
      // accepts, 8, shows as 128.
      diff.setPixel(
          x, y, qRgb(std::min(255, 16 * d[0]), std::min(255, 16 * d[1]), std::min(255, 16 * d[2])));
      c.pixels++;
    }
  // With nothing left to compare the mean is 0 and would meet its limit; the pixel count tested in
  // Check() is what catches that case.
  c.mean = c.pixels ? sum / (3. * c.pixels) : 0.;
  return c;
}

// SetUp() fixes the Web Mercator frame and serves its tiles, a test draws its layer over kView,
// and Check() passes the layer's mosaic through Gdal() and compares the two results.
class TiledLayersPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VTEST_REQUIRE_TOOL("gdalwarp");
    VTEST_REQUIRE_TOOL("gdal_translate");
    // The default projection is a static shared with the other tests of the process, so TearDown()
    // puts it back.
    saved_ = XGeoPref::ProjDefault;
    XGeoPref::ProjDefault = ProjLambert93;
    XAppPref::WmsTimeout = 10000;
    XAppPref::SmoothZoom = true;
    XWebMercator mercator;
    ASSERT_TRUE(mercator.SetProjection(ProjLambert93, ProjWebMercator));
    // This one frame selects the tiles to serve and later places the mosaic in Gdal(). The
    // comparison therefore holds only while the layer's mosaic starts at the frame's top left
    // corner, (Xmin, Ymax).
    m_ = TTileResample::MercatorFrame(mercator, kView);
    server_ = std::make_unique<vtest::WebServer>(std::vector<std::string>{"localhost"});
    const std::string& root = server_->Folder();
    std::string routes = "[";
    // The XYZ layer's level 14, the portal's 13 (one coarser than the nearest).
    routes += SmoothTileRoutes(root, 14, m_.Xmin, m_.Ymin, m_.Xmax, m_.Ymax,
                               [](int64_t col, int64_t row, const std::string& file) {
                                 return R"({"path": "/xyz/14/)" + std::to_string(col) + "/" +
                                        std::to_string(row) + R"(.png", "file": ")" + file + "\"}";
                               });
    // Both levels are served, so a portal that chose 14 would still draw a good image; the check
    // of the requests in the portal's test is what shows the choice.
    for (int z : {13, 14})
      routes += SmoothTileRoutes(root, z, m_.Xmin, m_.Ymin, m_.Xmax, m_.Ymax,
                                 [z](int64_t col, int64_t row, const std::string& file) {
                                   return R"({"path": "/wmts", "query": {"TILEMATRIX": ")" +
                                          std::to_string(z) + R"(", "TILECOL": ")" +
                                          std::to_string(col) + R"(", "TILEROW": ")" +
                                          std::to_string(row) + R"("}, "file": ")" + file + "\"}";
                                 });
    // An entry without a trailing comma closes the JSON array, however many tile routes come
    // before it.
    routes += R"({"path": "/none", "status": 404}])";
    ASSERT_TRUE(server_->Start(routes, root)) << server_->Error();
  }
  void TearDown() override { XGeoPref::ProjDefault = saved_; }

  // gdalwarp -r cubic of the mosaic, georeferenced on the frame at 10 m a pixel, into
  // the view.
  QImage Gdal(const QImage& mosaic, const std::string& name) {
    const std::string png = dir_.File(name + "_mosaic.png"), tif = dir_.File(name + "_mosaic.tif");
    const std::string warped = dir_.File(name + "_warped.tif"), out = dir_.File(name + "_gdal.png");
    // The function returns a value, so the fatal ASSERT macros cannot be used in it; failures are
    // recorded and the run goes on to the size check in Check().
    EXPECT_TRUE(mosaic.save(QString::fromStdString(png)));
    // The PNG carries no position, so it is given here as left, top, right, bottom. Right and
    // bottom follow from the mosaic's own size, which keeps a pixel at exactly 10 m even if the
    // frame's sides are not multiples of 10: 1500 pixels span 15000 m.
    auto r = vtest::RunProgram({"gdal_translate", "-q", "-of", "GTiff", "-a_srs", "EPSG:3857",
                                "-a_ullr", XRealText(m_.Xmin), XRealText(m_.Ymax),
                                XRealText(m_.Xmin + mosaic.width() * kPixel),
                                XRealText(m_.Ymax - mosaic.height() * kPixel), png, tif});
    EXPECT_EQ(r.status, 0) << r.err;
    // The extent and the size are both imposed, or gdalwarp would choose its own grid and the
    // pixels of the two images would not correspond.
    r = vtest::RunProgram({"gdalwarp", "-q", "-overwrite", "-s_srs", "EPSG:3857", "-t_srs",
                           "EPSG:2154", "-te", XRealText(kView.Xmin), XRealText(kView.Ymin),
                           XRealText(kView.Xmax), XRealText(kView.Ymax), "-ts", std::to_string(kW),
                           std::to_string(kH), "-r", "cubic", tif, warped});
    EXPECT_EQ(r.status, 0) << r.err;
    r = vtest::RunProgram({"gdal_translate", "-q", "-of", "PNG", warped, out});
    EXPECT_EQ(r.status, 0) << r.err;
    // If no image could be read the result is null, and its size stops Check() before the
    // comparison.
    return QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_ARGB32);
  }

  void Check(const QImage& ours, const QImage& mosaic, const std::string& name) {
    ASSERT_EQ(ours.size(), QSize(kW, kH));
    const QImage gdal = Gdal(mosaic, name);
    ASSERT_EQ(gdal.size(), ours.size());
    QImage diff;
    const Comparison c = Compare(ours, gdal, diff);
    std::printf("%s: mean %.3f, largest %d over %ld pixels\n", name.c_str(), c.mean, c.largest,
                c.pixels);
    // More than 720000 of the 800000 pixels must have been compared, so a largely transparent
    // drawing cannot pass on the few pixels it has.
    EXPECT_GT(c.pixels, long(kW) * kH * 9 / 10) << name;
    EXPECT_LE(c.mean, 1.5) << name << " largest " << c.largest;
    EXPECT_LE(c.largest, 8) << name << " mean " << c.mean;
    // The limits above do not end the function, so the images are saved for a failed comparison
    // too.
    vtest::SaveArtifact(ours, name + "-ours");
    vtest::SaveArtifact(gdal, name + "-gdalwarp");
    vtest::SaveArtifact(diff, name + "-difference");
  }

  XFrame m_;
  int32_t saved_ = 0;
  std::unique_ptr<vtest::WebServer> server_;
  vtest::TempDir dir_;
};

TEST_F(TiledLayersPeerTest, XyzResamplingAgreesWithGdalwarp) {
  TOsmRaster osm(server_->HttpsUrl("/xyz"), "", "png", 256, 256, 19, 1.);
  vtest::Canvas canvas(kW, kH);
  // The last argument is in pixels a metre: 0.1 over 10000 m gives the canvas width of 1000.
  ASSERT_TRUE(osm.Draw(&canvas.dc, kView, 1. / kPixel));
  // This is the pixel of the level chosen, about 9.55 m, and not the 10 m of the mosaic built from
  // it.
  EXPECT_EQ(osm.PixelSize(), MercatorPixel(14));
  Check(osm.Image, osm.Mosaic, "xyz");
  vtest::SaveArtifact(canvas.image, "xyz-lambert93-view");
}

TEST_F(TiledLayersPeerTest, PortalResamplingAgreesWithGdalwarp) {
  TestLayer t;
  t.x0 = -kMercatorHalf;
  t.y0 = kMercatorHalf;
  // Level z has 2^z tiles a side, so the last index is 8191 at 13 and 16383 at 14; their pixels
  // are about 19.11 m and 9.55 m.
  t.matrices = {{"13", MercatorPixel(13), 0, 8191, 0, 8191, 8192, 8192},
                {"14", MercatorPixel(14), 0, 16383, 0, 16383, 16384, 16384}};
  TWmtsSylvane portal(false);
  portal.TiledLayer = ReadWmtsLayer(server_->HttpsUrl("/wmts"), WmtsCapabilities(t));
  ASSERT_TRUE(portal.TiledLayer);
  vtest::Canvas canvas(kW, kH);
  ASSERT_TRUE(portal.Draw(&canvas.dc, kView, 1. / kPixel));
  for (const auto& key : GetTiles(server_->Requests("/wmts"))) EXPECT_EQ(std::get<0>(key), "13");
  // The tiled layer holds the Web Mercator mosaic, the portal the image resampled from it into
  // Lambert 93.
  Check(portal.Image, portal.TiledLayer->Image, "portal");
  vtest::SaveArtifact(canvas.image, "portal-lambert93-view");
}

}  // namespace
