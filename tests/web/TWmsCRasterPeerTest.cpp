// The WMTS layer's pixels against GDAL's WMTS driver reading the same tiles from the
// same local server: at the finest level on a frame aligned to its pixels (nearest
// neighbour, equal pixel for pixel), and at twice the finest resolution, where the
// loop halves its mosaic (GDAL's average, close within a few levels).
#include <QImage>

#include <cmath>
#include <memory>

#include "TestArtifacts.h"
#include "TestCanvas.h"
#include "TiledTestTools.h"
#include "WebTestTools.h"
#include "XAppPref.h"
#include "XGeoRepres.h"

using namespace wtest;

namespace {

constexpr double kX0 = 200000., kY0 = 6000000.;
constexpr int kTile = 256;
constexpr int kCols = 4, kRows = 3;  // finest level, 10 m a pixel

// The known raster at 10 m a pixel: smooth waves with sharp stripes, opaque.
QImage SourceRaster() {
  QImage image(kCols * kTile, kRows * kTile, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); y++)
    for (int x = 0; x < image.width(); x++) {
      const int r = int(127.5 + 127.5 * std::sin(x * 0.031 + y * 0.017));
      const int g = int(127.5 + 127.5 * std::cos(y * 0.043));
      const int b = ((x / 5 + y / 7) % 2) ? 230 : 20;
      image.setPixel(x, y, qRgb(r, g, b));
    }
  return image;
}

double MeanDifference(const QImage& a, const QImage& b, int* largest) {
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  double sum = 0.;
  *largest = 0;
  for (int j = 0; j < x.height(); j++)
    for (int i = 0; i < x.width(); i++) {
      const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
      for (int shift : {0, 8, 16, 24}) {
        const int d = std::abs(int((p >> shift) & 255) - int((q >> shift) & 255));
        sum += d;
        *largest = std::max(*largest, d);
      }
    }
  return sum / (4. * x.width() * x.height());
}

class WmtsPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VTEST_REQUIRE_TOOL("gdal_translate");
    server_ = std::make_unique<vtest::WebServer>(std::vector<std::string>{"localhost"});
    const std::string& root = server_->Folder();
    const QImage source = SourceRaster();
    std::string routes = "[";
    // Level "z17" cut from the raster; level "z16" from its halves (only its place in
    // the resolution list matters here).
    for (int row = 0; row < kRows; row++)
      for (int col = 0; col < kCols; col++) {
        const std::string name = "z17_" + std::to_string(col) + "_" + std::to_string(row) + ".png";
        vtest::WriteFile(root + "/" + name,
                         PngBytes(source.copy(col * kTile, row * kTile, kTile, kTile)));
        routes += R"({"path": "/wmts", "query": {"REQUEST": "GetTile", "TILEMATRIX": "z17",
                    "TILECOL": ")" +
                  std::to_string(col) + R"(", "TILEROW": ")" + std::to_string(row) +
                  R"("}, "file": ")" + name + R"(", "type": "image/png"},)";
      }
    const QImage half = source.scaled(source.width() / 2, source.height() / 2,
                                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int row = 0; row < 2; row++)
      for (int col = 0; col < 2; col++) {
        const std::string name = "z16_" + std::to_string(col) + "_" + std::to_string(row) + ".png";
        QImage tile = half.copy(col * kTile, row * kTile, kTile, kTile);
        vtest::WriteFile(root + "/" + name, PngBytes(tile));
        routes += R"({"path": "/wmts", "query": {"REQUEST": "GetTile", "TILEMATRIX": "z16",
                    "TILECOL": ")" +
                  std::to_string(col) + R"(", "TILEROW": ")" + std::to_string(row) +
                  R"("}, "file": ")" + name + R"(", "type": "image/png"},)";
      }
    routes += R"({"path": "/wmts", "query": {"REQUEST": "GetCapabilities"}, "file": "caps.xml",
                 "type": "text/xml"}])";
    ASSERT_TRUE(server_->Start("[]", root)) << server_->Error();
    layer_.identifier = "ortho";
    layer_.set = "GoogleMapsLike";
    layer_.x0 = kX0;
    layer_.y0 = kY0;
    layer_.matrices = {{"z16", 20., 0, 1, 0, 1, 2, 2},
                       {"z17", 10., 0, kCols - 1, 0, kRows - 1, kCols, kRows}};
    layer_.getTile = server_->HttpsUrl("/wmts?");
    vtest::WriteFile(root + "/caps.xml", WmtsCapabilities(layer_));
    ASSERT_TRUE(server_->SetRoutes(routes));
    XAppPref::SmoothZoom = true;
    XAppPref::WmsTimeout = 5000;
  }

  // GDAL's reading of the frame at that size, through the tiles of matrix z17.
  QImage Gdal(const XFrame& f, int w, int h, const char* resampling) {
    const std::string out = dir_.File(std::string("gdal_") + resampling + ".png");
    const std::string source =
        "WMTS:" + server_->HttpsUrl("/wmts?SERVICE=WMTS&REQUEST=GetCapabilities") +
        ",layer=ortho,tilematrix=z17";
    const auto result = vtest::RunProgram(
        {"env", "CURL_CA_BUNDLE=" + vtest::WebServer::CertificateFolder() + "/ca.pem",
         "GDAL_HTTP_TIMEOUT=20", "gdal_translate", "-q", "-of", "PNG", "-r", resampling, "-projwin",
         XRealText(f.Xmin), XRealText(f.Ymax), XRealText(f.Xmax), XRealText(f.Ymin), "-outsize",
         std::to_string(w), std::to_string(h), source, out});
    EXPECT_EQ(result.status, 0) << result.err;
    return QImage(QString::fromStdString(out));
  }

  std::unique_ptr<vtest::WebServer> server_;
  TestLayer layer_;
  vtest::TempDir dir_;
};

TEST_F(WmtsPeerTest, FinestLevelEqualsGdalAndHalvedMosaicIsClose) {
  auto layer = ReadWmtsLayer(server_->HttpsUrl("/wmts"), WmtsCapabilities(layer_));
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->Resolutions, (std::vector<double>{10., 20.}));
  // 8,000 x 6,000 m aligned to the 10-m pixels, inside the finest level's tiles.
  const XFrame frame(kX0 + 1000., kY0 - 7000., kX0 + 9000., kY0 - 1000.);

  ASSERT_TRUE(layer->LoadWmtsTiles(frame, 800, 600, 0));
  const QImage ours = layer->Image;
  const QImage gdal = Gdal(frame, 800, 600, "nearest");
  ASSERT_EQ(gdal.size(), ours.size());
  int largest = 0;
  EXPECT_EQ(MeanDifference(ours, gdal, &largest), 0.);
  EXPECT_EQ(largest, 0);
  // Every request was for the finest level.
  for (const auto& key : GetTiles(server_->Requests("/wmts"))) EXPECT_EQ(std::get<0>(key), "z17");

  // Twice the finest resolution: the loop fetches the finest level and halves it.
  ASSERT_TRUE(layer->LoadWmtsTiles(frame, 400, 300, 0));
  const QImage halved = Gdal(frame, 400, 300, "average");
  ASSERT_EQ(halved.size(), layer->Image.size());
  const double mean = MeanDifference(layer->Image, halved, &largest);
  EXPECT_LE(mean, 3.) << "largest " << largest;

  // The view as a user sees it, drawn through the device context.
  vtest::Canvas canvas(800, 600);
  layer->SetVisible(true);
  XGeoRepres style;
  style.transparency = 0;
  layer->SetRepres(&style);
  ASSERT_TRUE(canvas.dc.DrawObject(layer.get(), frame, 10.));
  EXPECT_EQ(canvas.image.pixel(400, 300), ours.pixel(400, 300));
  vtest::SaveArtifact(canvas.image, "wmts-view");
  layer->SetRepres(nullptr);
}

}  // namespace
