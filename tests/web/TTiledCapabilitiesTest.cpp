// The capabilities readers of the tiled services against the tests' local HTTPS
// server: the one request URL of every way of typing a server, the layers a WMTS
// document gives (sets, links, credentials, territory copies), refused and stalled
// servers, the layers a WMS document gives per territory, and the portal's address.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QSettings>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SettingsHome.h"
#include "TFileDownloader.h"
#include "TFileTool.h"
#include "TTiledCapabilities.h"
#include "TWebAddress.h"
#include "TWmsCRaster.h"
#include "TiledTestTools.h"
#include "WebTestTools.h"
#include "XAppPref.h"
#include "XGeoPref.h"
#include "XParserXML.h"

using namespace wtest;

namespace {

// The tests compare a request's whole query with this text, so the order of the parameters counts
// as much as their values. The WMS reader's query differs in service and version and is spelled
// out in its own test.
constexpr char kGetCapabilities[] =
    "EXCEPTIONS=text/xml&SERVICE=WMTS&VERSION=1.0.0&REQUEST=GetCapabilities";

// A matrix set of one matrix at 1 unit a pixel.
std::string Set(const std::string& id, const std::string& crs) {
  // By the WMTS pixel of 0.28 mm, 3571.4285714285716 x 0.00028 gives 1 unit a pixel. Four tiles of
  // 256 pixels then span 1024 units, so with its top left corner at (0, 1024) the matrix covers 0
  // to 1024 on both axes.
  return "<TileMatrixSet><ows:Identifier>" + id + "</ows:Identifier><ows:SupportedCRS>" + crs +
         "</ows:SupportedCRS><TileMatrix><ows:Identifier>0</ows:Identifier>"
         "<ScaleDenominator>3571.4285714285716</ScaleDenominator><TopLeftCorner>0 1024"
         "</TopLeftCorner><TileWidth>256</TileWidth><TileHeight>256</TileHeight>"
         "<MatrixWidth>4</MatrixWidth><MatrixHeight>4</MatrixHeight></TileMatrix>"
         "</TileMatrixSet>\n";
}

// The limits, rows and columns 0 to 3, are the whole 4 x 4 matrix that Set writes, so they cut
// nothing off. The link is plain text: it may name a set the document does not hold, which one
// test uses on purpose.
std::string Layer(const std::string& id, const std::string& set) {
  return "<Layer><ows:Identifier>" + id +
         "</ows:Identifier><Format>image/png</Format>"
         "<TileMatrixSetLink><TileMatrixSet>" +
         set +
         "</TileMatrixSet><TileMatrixSetLimits>"
         "<TileMatrixLimits><TileMatrix>0</TileMatrix><MinTileRow>0</MinTileRow><MaxTileRow>3"
         "</MaxTileRow><MinTileCol>0</MinTileCol><MaxTileCol>3</MaxTileCol></TileMatrixLimits>"
         "</TileMatrixSetLimits></TileMatrixSetLink></Layer>\n";
}

// The contents keep the order given. The tests put the layers before the sets, so a reader has to
// find a link's set further down the document.
std::string Wmts(const std::string& contents) {
  return "<?xml version=\"1.0\"?>\n<Capabilities xmlns=\"http://www.opengis.net/wmts/1.0\" "
         "xmlns:ows=\"http://www.opengis.net/ows/1.1\" version=\"1.0.0\"><Contents>\n" +
         contents + "</Contents></Capabilities>\n";
}

// A WMS document whose GetMap offers the formats and whose top layer holds the layers.
std::string Wms(const std::string& root, const std::vector<std::string>& formats,
                const std::string& layers) {
  std::string doc =
      "<?xml version=\"1.0\"?>\n<" + root + " version=\"1.3.0\"><Capability><Request><GetMap>";
  // The order of the formats is kept, so a test can offer jpeg ahead of png and see which one the
  // reader picks.
  for (const std::string& f : formats) doc += "<Format>" + f + "</Format>";
  // The top layer has a title but no name, and the tests expect no layer from it: with empty
  // layers the result is empty too.
  doc += "</GetMap></Request><Layer><Title>top</Title>" + layers + "</Layer></Capability></" +
         root + ">\n";
  return doc;
}

// The box is in degrees, x being the longitude. Two styles are written so that a test can tell
// that the first one, s1, is taken.
std::string LatLonLayer(const std::string& name, const XFrame& box) {
  return "<Layer><Name>" + name +
         "</Name><Style><Name>s1</Name></Style><Style><Name>s2</Name>"
         "</Style><LatLonBoundingBox minx=\"" +
         XRealText(box.Xmin) + "\" miny=\"" + XRealText(box.Ymin) + "\" maxx=\"" +
         XRealText(box.Xmax) + "\" maxy=\"" + XRealText(box.Ymax) + "\"/></Layer>";
}

// The .xml files of the private temporary folder.
int XmlFiles() {
  // Tests compare this count before and after a read instead of expecting zero, so files already
  // there do not matter. Subfolders are not searched.
  int n = 0;
  QDirIterator it(TFileTool::PrivateTempFolder(), {"*.xml"}, QDir::Files);
  while (it.hasNext()) {
    it.next();
    n++;
  }
  return n;
}

// Owns the layers of a result.
struct Result : XWmtsCapabilities {
  // The layers are freed here even when a failed ASSERT leaves the test early. A Result must not
  // be copied, or two destructors would delete the same layers.
  ~Result() {
    for (TWmsCRaster* layer : Layers) delete layer;
  }
};

// One server runs for the whole suite, and its list of requests keeps growing from test to test. A
// test therefore counts from the size it found, or looks at the last request. The routes are
// different: a test sets those it needs, by Serve or SetRoutes, before it reads.
class CapabilitiesTest : public ::testing::Test {
 protected:
  // The server starts without routes. Whether it started is kept for SetUp, which then fails each
  // test with the server's own error text.
  static void SetUpTestSuite() {
    server_ = std::make_unique<vtest::WebServer>(std::vector<std::string>{"localhost"});
    started_ = server_->Start("[]", server_->Folder());
  }
  static void TearDownTestSuite() { server_.reset(); }
  void SetUp() override {
    ASSERT_TRUE(started_) << server_->Error();
    // Set again before each test because some tests shorten the time-out and do not put it back.
    XAppPref::WmsTimeout = 5000;
  }
  // Serves the document at /w.
  static void Serve(const std::string& document, const std::string& extra = {}) {
    // The extra routes go right before the one of /w inside the JSON array, so a non-empty text
    // must end with a comma. They may serve caps.xml as well, since the document is written under
    // that fixed name.
    vtest::WriteFile(server_->Folder() + "/caps.xml", document);
    ASSERT_TRUE(server_->SetRoutes("[" + extra +
                                   R"({"path": "/w", "file": "caps.xml", "type": "text/xml"}])"));
  }
  static std::string Port() { return std::to_string(server_->HttpsPort()); }
  static vtest::WebServer& Server() { return *server_; }

 private:
  static std::unique_ptr<vtest::WebServer> server_;
  static bool started_;
};

std::unique_ptr<vtest::WebServer> CapabilitiesTest::server_;
bool CapabilitiesTest::started_ = false;

TEST_F(CapabilitiesTest, EveryTypedServerGivesOneHttpsRequest) {
  Serve(Wmts(Layer("ortho", "PM") + Set("PM", "EPSG:3857")));
  const std::string port = Port();
  // The four spellings vary the scheme (https, none, http), the ending (nothing, a slash, a
  // question mark) and the host name. All must end as the path /w over https.
  const std::string typed[] = {"https://127.0.0.1:" + port + "/w", "127.0.0.1:" + port + "/w/",
                               "http://127.0.0.1:" + port + "/w?", "localhost:" + port + "/w"};
  for (const std::string& server : typed) {
    const size_t before = Server().Requests().size();
    Result result;
    // The last argument, 0, asks for no territory copies; with 1 this Web Mercator layer would
    // come with five more.
    ASSERT_TRUE(ReadWmtsCapabilities(result, server, "", "", 0)) << server;
    const auto requests = Server().Requests();
    // Exactly one more request: a first try over http, or a second one with another spelling,
    // would show here.
    ASSERT_EQ(requests.size(), before + 1) << server;
    EXPECT_EQ(requests.back().scheme, "https") << server;
    EXPECT_EQ(requests.back().path, "/w") << server;
    EXPECT_EQ(requests.back().query, kGetCapabilities) << server;
    ASSERT_EQ(result.Layers.size(), 1u) << server;
    // The layer carries the same cleaned address as the result, not the text that was typed.
    EXPECT_EQ(result.Layers[0]->Server, result.Server);
  }
}

// The reader's two halves, for a caller that downloads on its own: the fetch leaves no
// file, and the reading gives the layers of the whole reader.
TEST_F(CapabilitiesTest, FetchingAndReadingApartGiveTheReadersLayers) {
  Serve(Wmts(Layer("ortho", "PM") + Set("PM", "EPSG:3857")));
  const int files = XmlFiles();
  std::string address;
  XParserXML document;
  // The address comes back through the second argument without scheme and final slash;
  // WmtsCapabilitiesUrl below puts the scheme and the query around it again.
  ASSERT_TRUE(FetchWmtsCapabilities("https://127.0.0.1:" + Port() + "/w/", address, document));
  EXPECT_EQ(address, "127.0.0.1:" + Port() + "/w");
  EXPECT_EQ(WmtsCapabilitiesUrl(address), "https://" + address + "?" + kGetCapabilities);
  EXPECT_EQ(XmlFiles(), files);
  Result result;
  // With 1 as the last argument the single layer gives six: itself at index 0, then its five
  // territory copies, Mayotte being the last.
  ASSERT_TRUE(ReadWmtsDocument(result, document, address, "u", "p", 1));
  ASSERT_EQ(result.Layers.size(), 6u);
  EXPECT_EQ(result.Server, address);
  EXPECT_EQ(result.Layers[0]->User, "u");
  EXPECT_EQ(result.Layers[5]->Projection, "EPSG:3857_Mayotte");

  // A service exception is well-formed XML, so parsing it succeeds; it is the reading that must
  // refuse it and add no layer.
  XParserXML report;
  ASSERT_TRUE(
      report.ParseBuffer("<ServiceExceptionReport><ServiceException>no"
                         "</ServiceException></ServiceExceptionReport>"));
  Result none;
  EXPECT_FALSE(ReadWmtsDocument(none, report, address, "", "", 1));
  EXPECT_TRUE(none.Layers.empty());
  // A fetch that cannot connect must return false and, like a successful one, leave the number of
  // temporary files as it was.
  EXPECT_FALSE(FetchWmtsCapabilities("127.0.0.1:1/w", address, document));
  EXPECT_EQ(XmlFiles(), files);
}

TEST_F(CapabilitiesTest, LayersTakeTheSetOfTheirLinkAndTheCredentials) {
  // The sets come in the opposite order to the links, so pairing by position would give "first"
  // the set A. "lost" names a set C that is not in the document and must be dropped, leaving two
  // layers in document order.
  Serve(Wmts(Layer("first", "B") + Layer("lost", "C") + Layer("second", "A") +
             Set("A", "EPSG:2154") + Set("B", "EPSG:3857")));
  Result result;
  ASSERT_TRUE(ReadWmtsCapabilities(result, Server().HttpsUrl("/w"), "u", "p w", 0));
  ASSERT_EQ(result.Layers.size(), 2u);
  EXPECT_EQ(result.Layers[0]->Layer, "first");
  EXPECT_EQ(result.Layers[0]->MatrixSet.Identifier, "B");
  EXPECT_EQ(result.Layers[0]->Projection, "EPSG:3857");
  EXPECT_EQ(result.Layers[1]->Layer, "second");
  EXPECT_EQ(result.Layers[1]->MatrixSet.Identifier, "A");
  for (TWmsCRaster* layer : result.Layers) {
    EXPECT_TRUE(layer->IsWmts);
    EXPECT_EQ(layer->User, "u");
    // The space in the password must reach the layer unchanged.
    EXPECT_EQ(layer->Password, "p w");
  }
  // The credentials are the tiles', not the capabilities request's.
  EXPECT_FALSE(Server().Requests("/w").back().HasHeader("Authorization"));
}

TEST_F(CapabilitiesTest, RefusedAndStalledServersGiveFalseAndLeaveNoFile) {
  const int files = XmlFiles();
  // The answer arrives complete and parses, but its root is an exception report, so this first
  // case fails on the content and the next one on the time.
  Serve(
      "<?xml version=\"1.0\"?><ExceptionReport><Exception exceptionCode=\"x\"/></ExceptionReport>");
  {
    Result result;
    EXPECT_FALSE(ReadWmtsCapabilities(result, Server().HttpsUrl("/w"), "", "", 1));
    EXPECT_TRUE(result.Layers.empty());
  }
  EXPECT_EQ(XmlFiles(), files);

  // The server stalls far longer than the time-out: the read ends at the time-out (an
  // abandoned download gets TFileDownloader's grace on top, which a loaded machine may
  // use), long before the server would end the answer itself.
  ASSERT_TRUE(Server().SetRoutes(R"([{"path": "/w", "body": "<Capabilities>",
                                      "stall": {"send": 5, "seconds": 30}}])"));
  XAppPref::WmsTimeout = 1000;
  // The first pass reads as WMTS and the second as WMS, so both readers are held to the same time
  // limits and to the same removal of their file.
  for (int wms = 0; wms < 2; wms++) {
    Result result;
    QElapsedTimer clock;
    clock.start();
    const bool read = wms ? ReadWmsCapabilities(result, Server().HttpsUrl("/w"), "", "")
                          : ReadWmtsCapabilities(result, Server().HttpsUrl("/w"), "", "", 0);
    EXPECT_FALSE(read) << wms;
    // The lower bound shows that the read really waited for the 1000 ms, and did not fail at once
    // for another reason such as a refused connection.
    EXPECT_GE(clock.elapsed(), XAppPref::WmsTimeout) << wms;
    EXPECT_LT(clock.elapsed(), XAppPref::WmsTimeout + TFileDownloader::kGraceWait + 2000) << wms;
    EXPECT_TRUE(result.Layers.empty());
    EXPECT_EQ(XmlFiles(), files) << wms;
  }
}

// While a read waits for its server, the name of the file it downloads into is taken:
// another read, or a conversion that asks for a temporary name meanwhile, gets another
// one instead of writing over it or deleting it.
TEST_F(CapabilitiesTest, AReadKeepsItsFileNameWhileItWaits) {
  ASSERT_TRUE(Server().SetRoutes(R"([{"path": "/w", "body": "<Capabilities>",
                                      "stall": {"send": 5, "seconds": 30}}])"));
  // The read waits 1500 ms while the watcher looks for at most 1200 ms, so the watcher's last look
  // falls before the time-out removes the file.
  XAppPref::WmsTimeout = 1500;
  const int files = XmlFiles();
  // Starting at -1, below any count, makes the watcher look at least once. It stops as soon as it
  // sees more files than there were before the read.
  std::atomic<int> seen{-1};
  std::thread watcher([&] {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1200 && seen.load() <= files) {
      seen = XmlFiles();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  Result result;
  // This is an EXPECT and not an ASSERT because the thread has to be joined below: leaving the
  // test with it still joinable would end the whole program.
  EXPECT_FALSE(ReadWmtsCapabilities(result, Server().HttpsUrl("/w"), "", "", 0));
  watcher.join();
  // Exactly one file more while the read waits, and none left over once it has given up.
  EXPECT_EQ(seen.load(), files + 1);
  EXPECT_EQ(XmlFiles(), files);
}

TEST_F(CapabilitiesTest, WebMercatorLayersGetTheirTerritoryCopies) {
  // The same projection is written in two ways, in lower case and as a URN. Both names come out in
  // capitals, but only the first layer, "ortho", gets territory copies.
  Serve(Wmts(Layer("ortho", "PM") + Layer("urn", "U") + Set("PM", "epsg:3857") +
             Set("U", "urn:ogc:def:crs:EPSG::3857")));
  Result plain;
  ASSERT_TRUE(ReadWmtsCapabilities(plain, Server().HttpsUrl("/w"), "", "", 0));
  EXPECT_EQ(plain.Layers.size(), 2u);

  Result result;
  ASSERT_TRUE(ReadWmtsCapabilities(result, Server().HttpsUrl("/w"), "u", "p", 1));
  // Two layers of the document plus five copies of "ortho". The copies come after all the
  // originals, not next to the layer they are made from.
  ASSERT_EQ(result.Layers.size(), 7u);
  const char* names[] = {"EPSG:3857",          "URN:OGC:DEF:CRS:EPSG::3857", "EPSG:3857_Métropole",
                         "EPSG:3857_Antilles", "EPSG:3857_Guyane",           "EPSG:3857_Réunion",
                         "EPSG:3857_Mayotte"};
  std::set<QString> folders;
  for (size_t i = 0; i < result.Layers.size(); i++) {
    const TWmsCRaster& layer = *result.Layers[i];
    EXPECT_EQ(layer.Projection, names[i]) << i;
    folders.insert(layer.CacheFolder);
    // The first two are the originals; the checks below are for the copies, which keep the set,
    // link, credentials and resolutions of "ortho".
    if (i < 2) continue;
    EXPECT_EQ(layer.Layer, "ortho");
    EXPECT_EQ(layer.MatrixSet.Identifier, "PM");
    EXPECT_EQ(layer.Link.TileMatrixSet, "PM");
    EXPECT_TRUE(layer.IsWmts);
    EXPECT_EQ(layer.User, "u");
    EXPECT_EQ(layer.Resolutions, result.Layers[0]->Resolutions);
  }
  // The copies share their layer and set names, yet each needs a cache folder of its own: seven
  // layers, seven different folders.
  EXPECT_EQ(folders.size(), 7u);
  // cs2cs EPSG:4326 EPSG:3857 of the corners of the metropolitan box.
  const XFrame& f = result.Layers[2]->Bounds;
  EXPECT_NEAR(f.Xmin, -779236.4356, 1e-3);
  EXPECT_NEAR(f.Ymin, 4938869.1758, 1e-3);
  EXPECT_NEAR(f.Xmax, 1280174.1441, 1e-3);
  EXPECT_NEAR(f.Ymax, 6717375.1161, 1e-3);
}

TEST_F(CapabilitiesTest, WmsLayersPerTerritory) {
  const XFrame world(-180., -90., 180., 90.);
  const XFrame r = XGeoPref::GeoFrame(ProjReunionRGR92);
  // A box of 0.2 degrees a side around the middle of the Réunion frame, small enough to match that
  // territory alone.
  const double cx = (r.Xmin + r.Xmax) / 2, cy = (r.Ymin + r.Ymax) / 2;
  // png is offered second and still expected in every layer, so the reader's choice does not
  // follow the server's order.
  Serve(Wms("WMS_Capabilities", {"image/jpeg", "image/png"},
            LatLonLayer("world", world) +
                LatLonLayer("reunion", XFrame(cx - .1, cy - .1, cx + .1, cy + .1))));
  Result result;
  ASSERT_TRUE(ReadWmsCapabilities(result, Server().HttpsUrl("/w"), "u", "p"));
  EXPECT_EQ(Server().Requests("/w").back().query,
            "EXCEPTIONS=text/xml&SERVICE=WMS&VERSION=1.3.0&REQUEST=GetCapabilities");
  struct Expected {
    const char* crs;
    XFrame frame;
  };
  // The world box gives the first six entries, in this order, and the small box the seventh. The
  // frames are those of the projections, not the boxes of the document: the small box also yields
  // the full Réunion frame.
  const Expected expected[] = {
      {"EPSG:2154", XGeoPref::ProjFrame(ProjLambert93)},
      {"EPSG:4559", XGeoPref::ProjFrame(ProjAntillesRRAF)},
      {"EPSG:2972", XGeoPref::ProjFrame(ProjGuyaneRGFG95)},
      {"EPSG:2975", XGeoPref::ProjFrame(ProjReunionRGR92)},
      {"CRS:84", XGeoPref::GeoFrame(ProjRGF93)},
      {"EPSG:3857", XGeoPref::ProjFrame(ProjWebMercator)},
      {"EPSG:2975", XGeoPref::ProjFrame(ProjReunionRGR92)},
  };
  ASSERT_EQ(result.Layers.size(), 7u);
  for (size_t i = 0; i < 7; i++) {
    const TWmsCRaster& layer = *result.Layers[i];
    EXPECT_EQ(layer.Projection, expected[i].crs) << i;
    EXPECT_TRUE(layer.Bounds.Equal(expected[i].frame)) << i;
    EXPECT_EQ(layer.Layer, i < 6 ? "world" : "reunion");
    EXPECT_EQ(layer.Format, "image/png");
    EXPECT_EQ(layer.Style, "s1");
    EXPECT_EQ(layer.User, "u");
    EXPECT_FALSE(layer.IsWmts);
    EXPECT_FALSE(layer.CacheFolder.isEmpty());
    ASSERT_EQ(layer.Resolutions.size(), 17u);
    // CRS:84 counts in degrees, and a degree of the equator is about 111,319.49 m. The finest step
    // of 0.5 m thus becomes about 0.0000045 degrees. The 17 steps double each time: 0.5 x 2^16 =
    // 32768.
    const double unit = std::string(expected[i].crs) == "CRS:84" ? 111319.49079327357 : 1.;
    EXPECT_DOUBLE_EQ(layer.Resolutions.front(), 0.5 / unit);
    EXPECT_DOUBLE_EQ(layer.Resolutions[1], 1. / unit);
    EXPECT_DOUBLE_EQ(layer.Resolutions.back(), 32768. / unit);
    EXPECT_DOUBLE_EQ(layer.PixelSize(), 0.5 / unit);
  }
}

TEST_F(CapabilitiesTest, WmsFormatsBoxesAndEmptyTopLayer) {
  // Version 1.3.0 with only the geographic element; jpeg alone; the older root.
  Serve(Wms("WMT_MS_Capabilities", {"image/jpeg"},
            "<Layer><Name>n</Name><EX_GeographicBoundingBox><westBoundLongitude>-61.9"
            "</westBoundLongitude><eastBoundLongitude>-61.8</eastBoundLongitude>"
            "<southBoundLatitude>16.1</southBoundLatitude><northBoundLatitude>16.2"
            "</northBoundLatitude></EX_GeographicBoundingBox></Layer>"));
  {
    Result result;
    ASSERT_TRUE(ReadWmsCapabilities(result, Server().HttpsUrl("/w"), "", ""));
    // The box lies in the Antilles only, so one layer comes out where the world box of the test
    // above gave six.
    ASSERT_EQ(result.Layers.size(), 1u);
    EXPECT_EQ(result.Layers[0]->Projection, "EPSG:4559");
    // With no png on offer the reader falls back to jpeg, and a layer without styles gets an empty
    // style, not an error.
    EXPECT_EQ(result.Layers[0]->Format, "image/jpeg");
    EXPECT_EQ(result.Layers[0]->Style, "");
  }
  Serve(Wms("WMS_Capabilities", {"image/png"}, ""));
  {
    Result result;
    // A valid document without named layers is a success with an empty result; the exception
    // report further down is a failure. A caller can thus tell the two apart.
    EXPECT_TRUE(ReadWmsCapabilities(result, Server().HttpsUrl("/w"), "", ""));
    EXPECT_TRUE(result.Layers.empty());
  }
  Serve("<?xml version=\"1.0\"?><ServiceExceptionReport/>");
  Result result;
  EXPECT_FALSE(ReadWmsCapabilities(result, Server().HttpsUrl("/w"), "", ""));
}

TEST_F(CapabilitiesTest, PortalAddressFromTheSettings) {
  // The defaults checked next hold only with no host or key left in the settings.
  vtest::SettingsHome::Reset();
  EXPECT_EQ(TWebAddress::SylvaneAddress(), "https://sylvane.xuv.invalid/mirablotel/sylvane/wmts?");
  {
    // The block ends the life of the QSettings object, which writes out its changes at the latest
    // then, before the address is asked for again.
    QSettings settings;
    settings.setValue("sylvaneHost", QString::fromStdString("localhost:" + Port()));
  }
  Serve(Wmts(Layer("ortho", "PM") + Set("PM", "EPSG:3857")),
        R"({"path": "/mirablotel/sylvane/wmts", "file": "caps.xml"},
           {"path": "/abc/sylvane/wmts", "file": "caps.xml"},)");
  Result result;
  // This address already has its scheme and final question mark, and neither may appear twice in
  // the request.
  ASSERT_TRUE(ReadWmtsCapabilities(result, TWebAddress::SylvaneAddress(), "", "", 0));
  const auto request = Server().Requests().back();
  EXPECT_EQ("https://localhost:" + Port() + request.path + "?" + request.query,
            "https://localhost:" + Port() + "/mirablotel/sylvane/wmts?" + kGetCapabilities);
  EXPECT_EQ(result.Layers.size(), 1u);
  {
    QSettings settings;
    // The key takes the place of the first path segment, "mirablotel", while the host set earlier
    // stays. An argument given to SylvaneAddress goes before the key, as "other" shows.
    settings.setValue("sylvaneKey", "abc");
  }
  EXPECT_EQ(TWebAddress::SylvaneAddress(), "https://localhost:" + Port() + "/abc/sylvane/wmts?");
  EXPECT_EQ(TWebAddress::SylvaneAddress("other"),
            "https://localhost:" + Port() + "/other/sylvane/wmts?");
  // Puts the defaults back, so that later tests do not inherit this host and key.
  vtest::SettingsHome::Reset();
}

// This test needs no server and so no fixture: it compares the addresses as text and sends
// nothing.
TEST(TWebAddressHosts, CadastreAndPlatformFromTheSettings) {
  vtest::SettingsHome::Reset();
  EXPECT_EQ(TWebAddress::CadastreAddress("75056"), "https://cadastre.xuv.invalid/scpc/75056.wms?");
  EXPECT_EQ(TWebAddress::TalviqueAddress(), "https://talvique.xuv.invalid/wmts?");
  {
    QSettings settings;
    // The host settings carry their port with them; the scheme and the path are added around them.
    settings.setValue("cadastreHost", "localhost:8443");
    settings.setValue("talviqueHost", "data.example:9443");
  }
  // The typed code stays one segment of the path: it cannot climb or start a query.
  EXPECT_EQ(TWebAddress::CadastreAddress("75/../x?y"),
            "https://localhost:8443/scpc/75%2F..%2Fx%3Fy.wms?");
  EXPECT_EQ(TWebAddress::TalviqueAddress(), "https://data.example:9443/wmts?");
  vtest::SettingsHome::Reset();
}

}  // namespace
