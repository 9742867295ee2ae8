// The WMS GetMap layer against a real server: Debian's MapServer, run by the test
// server as a CGI program over a Lambert 93 GeoTIFF that gdal_translate made, with
// GDAL's WMS driver, asking the same server for the same frame, as the oracle of the
// pixels. The layers are those of the server's own capabilities, as the import dialog
// reads them.
#include <QImage>

#include <memory>
#include <set>
#include <string>

#include "TWmsRaster.h"
#include "TestArtifacts.h"
#include "TestCanvas.h"
#include "WmsTestTools.h"
#include "XAppPref.h"
#include "XGeoPref.h"
#include "XNumberText.h"

using namespace wtest;

namespace {

// The ortho image covers (650000, 6650000) - (651000, 6650500), 5 m a pixel.
std::string Mapfile(const std::string& folder) {
  return R"(MAP
  NAME "velmor"
  EXTENT 650000 6650000 651000 6650500
  SIZE 400 200
  OUTPUTFORMAT
    NAME "png"
    DRIVER "AGG/PNG"
    MIMETYPE "image/png"
    IMAGEMODE RGB
    EXTENSION "png"
  END
  PROJECTION
    "init=epsg:2154"
  END
  WEB
    METADATA
      "wms_title" "Serveur de test"
      "wms_onlineresource" "http://127.0.0.1/wms?"
      "wms_srs" "EPSG:2154 EPSG:4171"
      "wms_enable_request" "*"
      "wms_bbox_extended" "true"
    END
  END
  LAYER
    NAME "ortho"
    TYPE RASTER
    STATUS ON
    DATA ")" +
         folder +
         R"(/ortho.tif"
    PROJECTION
      "init=epsg:2154"
    END
    METADATA
      "wms_title" "Ortho"
    END
  END
END
)";
}

// A picture in which every pixel differs from its neighbours, as a binary PPM.
std::string Pattern(int w, int h) {
  std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      ppm += char((x * 5) % 256);
      ppm += char((y * 7) % 256);
      ppm += char(((x + y) * 3 + x * y) % 256);
    }
  return ppm;
}

// The number of colours along the middle row.
size_t Colours(const QImage& image) {
  std::set<QRgb> colours;
  for (int x = 0; x < image.width(); x++) colours.insert(image.pixel(x, image.height() / 2));
  return colours.size();
}

class WmsRasterPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VTEST_REQUIRE_TOOL("mapserv");
    VTEST_REQUIRE_TOOL("gdal_translate");
    const std::string folder = server_.Folder();
    ASSERT_TRUE(vtest::WriteFile(folder + "/ortho.ppm", Pattern(200, 100)));
    const auto made = vtest::RunProgram({"gdal_translate", "-q", "-of", "GTiff", "-a_srs",
                                         "EPSG:2154", "-a_ullr", "650000", "6650500", "651000",
                                         "6650000", folder + "/ortho.ppm", folder + "/ortho.tif"});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string route = MapServerRoute(folder, Mapfile(folder));
    ASSERT_FALSE(route.empty());
    ASSERT_TRUE(server_.Start("[" + route + "]")) << server_.Error();
    XAppPref::WmsTimeout = 20000;
  }
  void TearDown() override {
    XGeoPref::ProjDefault = projection_;
    XAppPref::WmsTimeout = timeout_;
  }

  // The layer "ortho" of the server's capabilities in a version, its system chosen
  // for the data projection.
  std::unique_ptr<TWmsRaster> Layer(const std::string& version, int projection) {
    const std::string file = server_.Folder() + "/capabilities-" + version + ".xml";
    TFileDownloader downloader;
    EXPECT_TRUE(Fetch(
        downloader, server_.HttpUrl("/wms?SERVICE=WMS&REQUEST=GetCapabilities&VERSION=" + version),
        file));
    EXPECT_TRUE(capabilities_.ReadCapabilities(file));
    for (const XWmsLayer* layer : capabilities_.Layers()) {
      if (layer->Name != "ortho") continue;
      auto raster = std::make_unique<TWmsRaster>(server_.HttpUrl("/wms") + "?", *layer, 0);
      EXPECT_TRUE(raster->SetCrs(projection));
      return raster;
    }
    ADD_FAILURE() << "no layer ortho in " << vtest::ReadFile(file).substr(0, 400);
    return nullptr;
  }

  // What GDAL's WMS driver makes of the frame at w x h pixels, read in one block.
  QImage Gdal(const std::string& name, const std::string& version, const std::string& crs,
              const char* order, const XFrame& f, int w, int h) {
    const std::string kind = version == "1.3.0" ? "CRS" : "SRS";
    const std::string xml =
        "<GDAL_WMS><Service name=\"WMS\"><Version>" + version + "</Version><ServerUrl>" +
        server_.HttpUrl("/wms") + "?</ServerUrl><" + kind + ">" + crs + "</" + kind +
        "><ImageFormat>image/png</ImageFormat><Layers>ortho</Layers><Styles></Styles>"
        "<BBoxOrder>" +
        order + "</BBoxOrder></Service><DataWindow><UpperLeftX>" + XFixedText(f.Xmin, 6) +
        "</UpperLeftX><UpperLeftY>" + XFixedText(f.Ymax, 6) + "</UpperLeftY><LowerRightX>" +
        XFixedText(f.Xmax, 6) + "</LowerRightX><LowerRightY>" + XFixedText(f.Ymin, 6) +
        "</LowerRightY><SizeX>" + std::to_string(w) + "</SizeX><SizeY>" + std::to_string(h) +
        "</SizeY></DataWindow><BlockSizeX>" + std::to_string(w) + "</BlockSizeX><BlockSizeY>" +
        std::to_string(h) + "</BlockSizeY><BandsCount>3</BandsCount></GDAL_WMS>";
    const std::string description = server_.Folder() + "/" + name + ".xml";
    const std::string png = server_.Folder() + "/" + name + ".png";
    EXPECT_TRUE(vtest::WriteFile(description, xml));
    const auto run = vtest::RunProgram({"gdal_translate", "-q", "-of", "PNG", description, png});
    EXPECT_EQ(run.status, 0) << run.err;
    QImage image(Q(png));
    EXPECT_EQ(image.size(), QSize(w, h)) << name;
    vtest::SaveArtifact(image, "wms-peer-" + name + "-gdal");
    return image.convertToFormat(QImage::Format_RGB32);
  }

  // Our drawing of the layer into a view of w x h pixels.
  QImage Ours(const std::string& name, TWmsRaster& raster, const XFrame& view, double scale, int w,
              int h) {
    vtest::Canvas canvas(w, h);
    EXPECT_TRUE(raster.Draw(&canvas.dc, view, scale)) << name;
    vtest::SaveArtifact(canvas.image, "wms-peer-" + name + "-ours");
    return canvas.image;
  }

  vtest::WebServer server_;
  XWmsServer capabilities_;
  int projection_ = XGeoPref::ProjDefault;
  int timeout_ = XAppPref::WmsTimeout;
};

TEST_F(WmsRasterPeerTest, PixelsAreThoseOfGdalsWmsDriver) {
  XGeoPref::ProjDefault = 6;
  for (const std::string version : {"1.1.1", "1.3.0"}) {
    SCOPED_TRACE(version);
    auto raster = Layer(version, 6);
    ASSERT_TRUE(raster);
    // A view inside the layer, one pixel a metre.
    const XFrame inside(650100., 6650050., 650900., 6650450.);
    const QImage ours = Ours("inside-" + version, *raster, inside, 1.0, 800, 400);
    const QImage gdal = Gdal("inside-" + version, version, "EPSG:2154", "xyXY", inside, 800, 400);
    EXPECT_EQ(ours, gdal);
    EXPECT_GT(Colours(ours), 8u);

    // The layer covers the right half of the view: painted from x0 = 400 on.
    const XFrame halfView(649600., 6650050., 650400., 6650450.);
    const QImage half = Ours("half-" + version, *raster, halfView, 1.0, 800, 400);
    const XFrame right(650000., 6650050., 650400., 6650450.);
    EXPECT_EQ(half.copy(400, 0, 400, 400),
              Gdal("half-" + version, version, "EPSG:2154", "xyXY", right, 400, 400));
    QImage background(400, 400, QImage::Format_RGB32);
    background.fill(qRgb(255, 255, 255));
    EXPECT_EQ(half.copy(0, 0, 400, 400), background);
  }
}

TEST_F(WmsRasterPeerTest, GeographicRgf93AsksLatitudeFirstIn130) {
  // Data in geographic RGF93: the 1.3.0 layer's box and requests run latitude first,
  // as GDAL's do with that axis order, and the image is the one of 1.1.1.
  XGeoPref::ProjDefault = 0;
  // Six-decimal corners, 800 x 400 pixels; the scale a hair above 125000 pixels a
  // degree so that the view's width and height in pixels truncate to 800 and 400.
  const XFrame view(2.345, 46.949, 2.3514, 46.9522);
  const double scale = 125000. * (1. + 1e-12);
  auto current = Layer("1.3.0", 0);
  auto old = Layer("1.1.1", 0);
  ASSERT_TRUE(current && old);
  EXPECT_NEAR(current->Frame().Xmin, 2.342555, 1e-9) << "longitude first in our frame";
  EXPECT_NEAR(current->Frame().Ymin, 46.948329, 1e-9);
  EXPECT_TRUE(current->Frame().Equal(old->Frame()));

  const QImage ours130 = Ours("geographic-1.3.0", *current, view, scale, 800, 400);
  const QImage ours111 = Ours("geographic-1.1.1", *old, view, scale, 800, 400);
  EXPECT_NE(current->LastRequest().find("&BBOX=46.949000,2.345000,46.952200,2.351400&"),
            std::string::npos)
      << current->LastRequest();
  const QImage gdal = Gdal("geographic-1.3.0", "1.3.0", "EPSG:4171", "yxYX", view, 800, 400);
  EXPECT_EQ(ours130, gdal);
  EXPECT_EQ(ours130, ours111);
  EXPECT_GT(Colours(ours130), 8u) << "not a blank answer that would match anything";
}

}  // namespace
