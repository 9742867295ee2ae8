// The web map layer commands of the main window against the tests' local HTTPS server:
// the cadastre WMS of one municipality (its code dialog, request, layers, merging, time-out
// and failures, its drawing and its reopening), the data platform's WMTS layers and the
// WMS import dialog's command.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "GdalOracles.h"
#include "TCommuneDlg.h"
#include "TDeviceContext.h"
#include "TImportWMSDlg.h"
#include "TSylvaneDlg.h"
#include "TWmsCRaster.h"
#include "TWmsRaster.h"
#include "TWmtsSylvane.h"
#include "TestArtifacts.h"
#include "TestCanvas.h"
#include "WebServer.h"
#include "WindowHarness.h"
#include "XAppPref.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XGeoPref.h"

namespace {

using vtest::MainWinTest;

// The window whose refreshes the tests follow.
class WebWin : public TMapMainWin {
 public:
  explicit WebWin(const QStringList& arguments) : TMapMainWin(arguments) {}
  // Notes the argument, then runs the real refresh, so the window still behaves as it does in use.
  void UpdateBase(bool viewOnly) override {
    Refreshes.push_back(viewOnly);
    TMapMainWin::UpdateBase(viewOnly);
  }
  // One entry for each call, in order: false for a full refresh, true for one of the view only.
  // Comparing the whole list checks the number of refreshes as well as their kind.
  std::vector<bool> Refreshes;
};

// Under a Lambert 93 group, "parcelles" with two styles; beside it "monde", without a
// Lambert 93 box.
const char kCadastre[] =
    "<?xml version=\"1.0\"?><WMS_Capabilities version=\"1.3.0\"><Capability><Request>"
    "<GetMap><Format>image/png</Format></GetMap></Request><Layer><Title>Racine</Title>"
    "<BoundingBox CRS=\"EPSG:2154\" minx=\"650000\" miny=\"6860000\" maxx=\"650100\" "
    "maxy=\"6860100\"/>"
    "<Layer><Name>parcelles</Name><Title>Parcelles</Title><Style><Name>s1</Name></Style>"
    "<Style><Name>s2</Name></Style>"
    "<BoundingBox CRS=\"EPSG:2154\" minx=\"650000\" miny=\"6860000\" maxx=\"650100\" "
    "maxy=\"6860100\"/></Layer></Layer>"
    "<Layer><Name>monde</Name><Title>Monde</Title>"
    "<BoundingBox CRS=\"EPSG:4326\" minx=\"-90\" miny=\"-180\" maxx=\"90\" maxy=\"180\"/></Layer>"
    "</Capability></WMS_Capabilities>";

// A WMTS document of three layers on one matrix set in Web Mercator.
std::string Platform() {
  // Both prefixes are declared on the root because layers and matrix sets carry their names in
  // ows:Identifier.
  std::string doc =
      "<?xml version=\"1.0\"?><Capabilities xmlns=\"http://www.opengis.net/wmts/1.0\" "
      "xmlns:ows=\"http://www.opengis.net/ows/1.1\" version=\"1.0.0\"><Contents>";
  // "orthophotos" stands in the middle, so a command that simply showed the first or the last
  // layer would be caught.
  for (const char* id : {"cartes", "orthophotos", "plan"})
    doc += std::string("<Layer><ows:Identifier>") + id +
           "</ows:Identifier><Format>image/png</Format><TileMatrixSetLink><TileMatrixSet>PM"
           "</TileMatrixSet></TileMatrixSetLink></Layer>";
  // A single tile covers the world: the scale denominator times the standard 0.28 mm pixel is
  // about 156543 m, and 256 such pixels span 40075017 m, twice the 20037508 of the corner.
  return doc +
         "<TileMatrixSet><ows:Identifier>PM</ows:Identifier><ows:SupportedCRS>EPSG:3857"
         "</ows:SupportedCRS><TileMatrix><ows:Identifier>0</ows:Identifier>"
         "<ScaleDenominator>559082264.0287178</ScaleDenominator><TopLeftCorner>"
         "-20037508.3427892 20037508.3427892</TopLeftCorner><TileWidth>256</TileWidth>"
         "<TileHeight>256</TileHeight><MatrixWidth>1</MatrixWidth><MatrixHeight>1</MatrixHeight>"
         "</TileMatrix></TileMatrixSet></Contents></Capabilities>";
}

// Compared with the whole query string, so the order of the parameters and the unescaped slash
// count too.
const char kCapabilitiesQuery[] = "EXCEPTIONS=text/xml&SERVICE=WMS&REQUEST=GetCapabilities";

// Fixture around one local HTTPS server shared by the suite. Each test points the program's host
// settings at it, runs a command of the window, then looks at the server's request log and at the
// window's data base, records and refreshes. The log is shared as well, so tests look at its last
// entry or at one path.
class WebCommandsTest : public MainWinTest {
 protected:
  // The documents are written into the served folder before the server starts. A failed start is
  // only remembered here, and SetUp then fails every test with the server's error.
  static void SetUpTestSuite() {
    server_ = std::make_unique<vtest::WebServer>(std::vector<std::string>{"localhost"});
    const std::string& root = server_->Folder();
    vtest::WriteFile(root + "/cadastre.xml", kCadastre);
    vtest::WriteFile(root + "/platform.xml", Platform());
    // A piece of JSON shared with the route table below: GetMap requests are answered by a script
    // run with the argument "halves".
    const std::string halves = R"("cgi": {"program": "python3", "args": [")" +
                               std::string(VELMOR_WEB_TEST_SOURCE) +
                               R"(/wms_canvas.py", "halves"]})";
    // The two routes for 75056 differ only by the REQUEST parameter. The wildcard comes after the
    // named /scpc/ paths and gives any other code, such as 750561, an empty body.
    started_ = server_->Start(R"([
      {"path": "/scpc/75056.wms", "query": {"REQUEST": "GetCapabilities"}, "file": "cadastre.xml",
       "type": "text/xml"},
      {"path": "/scpc/75056.wms", "query": {"REQUEST": "GetMap"}, )" +
                                  halves + R"(},
      {"path": "/scpc/exc.wms", "type": "text/xml",
       "body": "<?xml version=\"1.0\"?><ServiceExceptionReport/>"},
      {"path": "/scpc/stall.wms", "silent": true},
      {"path": "/scpc/*", "body": ""},
      {"path": "/wmts", "file": "platform.xml", "type": "text/xml"},
      {"path": "/bad/wmts", "body": "pas un document"}])",
                              root);
  }
  static void TearDownTestSuite() { server_.reset(); }

  // The base fixture is set up first. The global projection and time-out are then saved before
  // they are changed, and the hosts are stored as settings, which the commands read when they
  // connect.
  void SetUp() override {
    MainWinTest::SetUp();
    ASSERT_TRUE(started_) << server_->Error();
    projection_ = XGeoPref::ProjDefault;
    timeout_ = XAppPref::WmsTimeout;
    // Projection 6 is Lambert 93, EPSG:2154, the one system in which the test document gives
    // "parcelles" a box.
    XGeoPref::ProjDefault = 6;
    // Long enough for the script's start on a slow machine; the test of the silent server lowers
    // it for itself.
    XAppPref::WmsTimeout = 20000;
    QSettings settings;
    settings.setValue("cadastreHost", QString::fromStdString(Host()));
    settings.setValue("talviqueHost", QString::fromStdString(Host()));
    // The portal panel asks its own server whenever the base changes; a refused port
    // ends its request at once.
    settings.setValue("sylvaneHost", "localhost:1");
  }
  void TearDown() override {
    XGeoPref::ProjDefault = projection_;
    XAppPref::WmsTimeout = timeout_;
    MainWinTest::TearDown();
  }

  // The server is created for the name "localhost", so the address uses that name and not a
  // numeric one. The port is known only once the server runs.
  static std::string Host() { return "localhost:" + std::to_string(server_->HttpsPort()); }
  // InputData is a flat list of three strings per source: the kind, its parameter and an empty
  // one. Two sources therefore make six entries.
  static std::vector<std::string> Record(const char* type, const std::string& path) {
    return {type, path, ""};
  }
  // The names of the classes of the layer "Raster", in creation order.
  static std::vector<std::string> RasterClasses(TMapMainWin& w) {
    std::vector<std::string> names;
    // A base without the layer "Raster" gives an empty list, so callers can compare directly
    // without checking for the layer.
    if (XGeoLayer* layer = w.Base.FindLayer("Raster"))
      for (XGeoClass* cls : layer->Classes) names.push_back(cls->Name());
    return names;
  }
  // The capabilities files left in the program's private temporary folder.
  // The documents left in the private folder once the portal panel's own request, which
  // holds a file of its own while it waits, has ended.
  QStringList TempFiles(const TMapMainWin& w) const {
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. After ten seconds the folder is listed anyway.
    EXPECT_TRUE(vtest::WaitFor([&] { return !w.SylvaneDlg || !w.SylvaneDlg->Pending(); }, 10000));
    return QDir(PrivateFolder()).entryList({"*.xml"}, QDir::Files | QDir::NoDotAndDotDot);
  }

  // Answers the code dialog: notes its title and proposed code, then types the code and
  // presses "OK", or cancels it when the code is null.
  struct CodeDialog {
    QString title, label, proposed;
  };
  // Must be called before the command, which blocks in its modal dialog until this answer closes
  // it. The result is shared between the callback and the test, and stays empty if no dialog
  // appears.
  static std::shared_ptr<CodeDialog> AnswerCode(const char* code) {
    auto seen = std::make_shared<CodeDialog>();
    vtest::AnswerNextDialog([seen, code](QDialog* dialog) {
      seen->title = dialog->windowTitle();
      auto* edit = dialog->findChild<QLineEdit*>();
      if (edit) seen->proposed = edit->text();
      // The last label with a text wins; empty ones are passed over.
      for (QLabel* label : dialog->findChildren<QLabel*>())
        if (!label->text().isEmpty()) seen->label = label->text();
      if (!code || !edit) return dialog->reject();
      edit->setText(QString::fromUtf8(code));
      // The button is pressed, not accept() called, so the dialog's own handling of "OK" runs too.
      for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == "OK") return button->click();
      // Reached when there is no button named exactly "OK": the dialog is closed all the same, or
      // the command would never return.
      dialog->reject();
    });
    return seen;
  }

  static std::unique_ptr<vtest::WebServer> server_;
  static bool started_;
  // These initial values matter when SetUp stops before saving anything: GoogleTest still runs
  // TearDown, which then puts these back.
  int projection_ = 6;
  int timeout_ = 5000;
};

std::unique_ptr<vtest::WebServer> WebCommandsTest::server_;
bool WebCommandsTest::started_ = false;

TEST_F(WebCommandsTest, TheCodeDialogProposesTheMunicipalityAtTheViewCentre) {
  WebWin& w = *OpenWindow<WebWin>();
  // An empty data base proposes nothing; cancelling changes nothing.
  auto seen = AnswerCode(nullptr);
  w.onWmsCadastre();
  EXPECT_EQ(seen->title, "Connexion WMS Cadastre DGFIP");
  EXPECT_TRUE(seen->label.startsWith("Code INSEE de la commune")) << seen->label.toStdString();
  EXPECT_EQ(seen->proposed, "");
  EXPECT_TRUE(w.Base.Maps.empty());
  EXPECT_TRUE(w.Refreshes.empty());
  EXPECT_TRUE(server_->Requests().empty() ||
              server_->Requests().back().path.rfind("/scpc/", 0) != 0);

  // With a class, the gazetteer's name of the nearest municipality, cut to its code.
  w.Base.AddClass("Vecteur", "routes");
  // The class is all the base needs to count as not empty; it holds no object.
  w.Base.SortClass();
  ASSERT_NE(w.CommuneDlg, nullptr);
  w.CommuneDlg->SetGazetteerAnswer("75056 Paris");
  seen = AnswerCode(nullptr);
  w.onWmsCadastre();
  EXPECT_EQ(seen->proposed, "75056");

  // A typed code is used as typed, longer than five characters too.
  seen = AnswerCode("750561");
  w.onWmsCadastre();
  EXPECT_EQ(seen->proposed, "75056");
  const auto requests = server_->Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().path, "/scpc/750561.wms");
}

TEST_F(WebCommandsTest, CadastreLayersOnePerStyleInTheDataProjection) {
  WebWin& w = *OpenWindow<WebWin>();
  // "parcelles" has two styles and gives two classes, named layer_style. "monde" has only an
  // EPSG:4326 box and gives none.
  w.onWmsCadastre("75056");
  const auto requests = server_->Requests("/scpc/75056.wms");
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().query, kCapabilitiesQuery);
  EXPECT_EQ(RasterClasses(w), (std::vector<std::string>{"parcelles_s1", "parcelles_s2"}));
  XGeoMap* map = w.Base.FindMap("WMS_DGFIP_75056");
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->Objects.size(), 2u);
  for (size_t i = 0; i < 2; i++) {
    auto* raster = dynamic_cast<TWmsRaster*>(map->Objects[i]);
    ASSERT_NE(raster, nullptr);
    // The objects follow the order of the styles in the document: s1 has index 0 and s2 index 1.
    EXPECT_EQ(raster->StyleIndex(), i);
    EXPECT_EQ(raster->MaxSize, 1024u);
    EXPECT_EQ(raster->CrsParameter(), "CRS=EPSG:2154");
    // The address keeps its final "?", ready for a query to be appended.
    EXPECT_EQ(raster->Server(), "https://" + Host() + "/scpc/75056.wms?");
    ASSERT_NE(raster->OwnerClass, nullptr);
    // Each class holds its own raster and nothing else, so the two styles can be shown or hidden
    // separately.
    EXPECT_EQ(raster->OwnerClass->Objects, std::vector<XGeoVector*>{raster});
    const XGeoRepres& repres = raster->OwnerClass->ClassRepres;
    EXPECT_EQ(repres.name, raster->OwnerClass->Name());
    EXPECT_EQ(repres.fill_color, 0xFFFFFF);
    EXPECT_EQ(repres.transparency, 0);
  }
  EXPECT_EQ(w.InputData, Record("cadastre", "75056"));
  EXPECT_TRUE(w.isWindowModified());
  // One full refresh for the whole command, not one for each layer.
  EXPECT_EQ(w.Refreshes, std::vector<bool>{false});
  // The frame is the layer's EPSG:2154 box from the document, taken without conversion.
  EXPECT_EQ(map->Objects[0]->Frame().Xmin, 650000.);
  EXPECT_EQ(map->Objects[0]->Frame().Ymax, 6860100.);
  // The capabilities document passes through a temporary file, which must be gone once the layers
  // exist.
  EXPECT_EQ(TempFiles(w), QStringList());

  // A second call joins the same source and classes and keeps what the user changed.
  w.Base.FindClass("Raster", "parcelles_s1")->ClassRepres.transparency = 40;
  // Two more rasters join the map, 2 + 2 = 4, while maps and classes stay as they were. This time
  // the refresh is of the view only.
  w.onWmsCadastre("75056");
  EXPECT_EQ(w.Base.Maps.size(), 1u);
  EXPECT_EQ(map->Objects.size(), 4u);
  EXPECT_EQ(RasterClasses(w).size(), 2u);
  EXPECT_EQ(w.Base.FindClass("Raster", "parcelles_s1")->ClassRepres.transparency, 40);
  EXPECT_EQ(w.Refreshes, (std::vector<bool>{false, true}));
}

TEST_F(WebCommandsTest, MergedCadastreGoesIntoOneClassWithoutRecord) {
  WebWin& w = *OpenWindow<WebWin>();
  // In this form the map's name starts with WMSF_ instead of WMS_, which keeps it apart from the
  // plain layers of the same code.
  w.onWmsCadastre("75056", false, true);
  XGeoMap* map = w.Base.FindMap("WMSF_DGFIP_75056");
  ASSERT_NE(map, nullptr);
  EXPECT_FALSE(map->Objects.empty());
  EXPECT_EQ(RasterClasses(w), std::vector<std::string>{"Cadastre DGFIP"});
  const XGeoRepres& repres = w.Base.FindClass("Raster", "Cadastre DGFIP")->ClassRepres;
  // The merged class carries a scale range from 0 to 10000, set by the command itself.
  EXPECT_EQ(repres.min_scale, 0u);
  EXPECT_EQ(repres.max_scale, 10000u);
  EXPECT_EQ(repres.fill_color, 0xFFFFFF);
  // Unlike the plain call, merging leaves no record and does not mark the project as modified.
  EXPECT_TRUE(w.InputData.empty());
  EXPECT_FALSE(w.isWindowModified());
  // No frame update asked: the data base frame stays empty.
  EXPECT_EQ(w.Base.Frame().Xmin, 0.);
}

TEST_F(WebCommandsTest, WhiteOfTheCadastreIsDrawnTransparent) {
  WebWin& w = *OpenWindow<WebWin>();
  w.onWmsCadastre("75056");
  XGeoClass* cls = w.Base.FindClass("Raster", "parcelles_s1");
  ASSERT_TRUE(cls && !cls->Objects.empty());
  auto* raster = dynamic_cast<TWmsRaster*>(cls->Objects[0]);
  ASSERT_NE(raster, nullptr);
  // The layer (650000..650100) in the middle of a 200-pixel view at one pixel a metre.
  const QRgb ground = qRgb(40, 90, 160);
  // At one pixel a metre from X = 649950, the layer fills columns 50 to 149. Its image is red in
  // its left half, columns 50 to 99, and white in its right half, columns 100 to 149.
  vtest::Canvas canvas(200, 100, ground);
  ASSERT_TRUE(raster->Draw(&canvas.dc, XFrame(649950., 6860000., 650150., 6860100.), 1.));
  vtest::SaveArtifact(canvas.image, "cadastre.png");
  // Column 20 lies left of the layer. Columns 55 and 98 sit just within the ends of the red half,
  // and 102 and 145 within those of the white half, where the ground colour must show through.
  EXPECT_EQ(canvas.image.pixel(20, 50), ground);
  EXPECT_EQ(canvas.image.pixel(55, 50), qRgb(200, 30, 30));
  EXPECT_EQ(canvas.image.pixel(98, 50), qRgb(200, 30, 30));
  EXPECT_EQ(canvas.image.pixel(102, 50), ground);
  EXPECT_EQ(canvas.image.pixel(145, 50), ground);
  const auto maps = server_->Requests("/scpc/75056.wms");
  ASSERT_FALSE(maps.empty());
  // The image is asked for by Draw, so the last request logged is a GetMap and no longer the
  // capabilities.
  EXPECT_NE(maps.back().query.find("REQUEST=GetMap"), std::string::npos);
}

TEST_F(WebCommandsTest, CadastreFailures) {
  {
    SCOPED_TRACE("a server that does not answer");
    // The server takes this request and never answers, so only the time-out can end the command.
    XAppPref::WmsTimeout = 500;
    WebWin& w = *OpenWindow<WebWin>();
    QElapsedTimer clock;
    clock.start();
    w.onWmsCadastre("stall");
    // Leaves a second beyond the 500 ms, yet stays far below the usual 20000, which shows that the
    // preference is the limit applied.
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_TRUE(w.Base.Maps.empty());
    EXPECT_TRUE(w.InputData.empty());
    EXPECT_TRUE(w.Refreshes.empty());
    EXPECT_EQ(TempFiles(w), QStringList());
    // Put back at once, as the blocks that follow need a server that has time to answer.
    XAppPref::WmsTimeout = 20000;
  }
  {
    SCOPED_TRACE("an XML answer that is no WMS document");
    WebWin& w = *OpenWindow<WebWin>();
    // Prepared before the command, because a modal box would block it with nobody to answer.
    auto box = vtest::AnswerMessageBox(QMessageBox::Ok);
    w.onWmsCadastre("exc");
    EXPECT_TRUE(box->shown);
    EXPECT_EQ(box->title, "Connexion WMS");
    EXPECT_EQ(box->text, "Impossible de lire les données du serveur !");
    XGeoMap* map = w.Base.FindMap("WMS_DGFIP_exc");
    // An XML answer, even a useless one, still leaves an empty map and a record, whereas a
    // time-out or an empty answer leaves neither.
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->Objects.empty());
    EXPECT_EQ(w.InputData, Record("cadastre", "exc"));
    EXPECT_EQ(TempFiles(w), QStringList());
  }
  {
    SCOPED_TRACE("a code that would rewrite the request");
    WebWin& w = *OpenWindow<WebWin>();
    // Each reserved character is escaped, "/" to %2F, "?" to %3F and "#" to %23, so the code stays
    // one path segment. Unescaped, "?" would start the query and "#" would cut off the rest of the
    // address.
    w.onWmsCadastre("75/../x?y#z");
    const auto requests = server_->Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().path, "/scpc/75%2F..%2Fx%3Fy%23z.wms");
    EXPECT_EQ(requests.back().query, kCapabilitiesQuery);
    // The empty answer is no XML: nothing is added.
    EXPECT_TRUE(w.Base.Maps.empty());
    EXPECT_TRUE(w.InputData.empty());
  }
}

TEST_F(WebCommandsTest, AReopenedCadastreRecordRebuildsItsLayersOnce) {
  WebWin* w = OpenWindow<WebWin>();
  w->onWmsCadastre("75056");
  // From here w is the window returned for the saved project; the earlier pointer is replaced so
  // that it cannot be used by mistake.
  w = SaveAndReopen(w, QString::fromStdString(m_Temp.File("cadastre.xap")));
  ASSERT_NE(w, nullptr);
  // Rebuilding must not add a second record, or each save and reopening would lengthen the list.
  // Likewise the map has 2 objects and not 4.
  EXPECT_EQ(w->InputData, Record("cadastre", "75056"));
  XGeoMap* map = w->Base.FindMap("WMS_DGFIP_75056");
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Objects.size(), 2u);
  EXPECT_EQ(RasterClasses(*w), (std::vector<std::string>{"parcelles_s1", "parcelles_s2"}));
}

TEST_F(WebCommandsTest, DataPlatformShowsTheOrthophotosFirst) {
  WebWin& w = *OpenWindow<WebWin>();
  w.onConnexionTalvique();
  const auto requests = server_->Requests("/wmts");
  ASSERT_FALSE(requests.empty());
  XGeoMap* map = w.Base.FindMap("TALVIQUE");
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->Objects.size(), 3u);
  EXPECT_EQ(RasterClasses(w), (std::vector<std::string>{"cartes", "orthophotos", "plan"}));
  // On an empty data base, the territory of Lambert 93, its corners converted by PROJ.
  VTEST_REQUIRE_TOOL("cs2cs");
  // The frame is in degrees. EPSG:4171 takes latitude before longitude, so Y is passed first, and
  // the results come back as easting and northing.
  const XFrame geo = XGeoPref::GeoFrame(6);
  const auto corners =
      vtest::Cs2cs("EPSG:4171", "EPSG:2154", {{geo.Ymin, geo.Xmin}, {geo.Ymax, geo.Xmax}});
  ASSERT_EQ(corners.size(), 2u);
  const double x0 = corners[0].first, y0 = corners[0].second;
  const double x1 = corners[1].first, y1 = corners[1].second;
  for (XGeoObject* obj : map->Objects) {
    auto* layer = dynamic_cast<TWmtsSylvane*>(obj);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->TiledLayer, nullptr);
    XGeoClass* cls = layer->OwnerClass;
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->Name(), layer->TiledLayer->Layer);
    // All three layers are added, but only this one is shown; the others wait hidden.
    EXPECT_EQ(cls->IsVisible(), cls->Name() == "orthophotos") << cls->Name();
    EXPECT_EQ(cls->ClassRepres.transparency, 0);
    EXPECT_EQ(cls->ClassRepres.color, -1);
    EXPECT_EQ(cls->ClassRepres.fill_color, -1);
    EXPECT_EQ(cls->ClassRepres.zorder, 0u);
    // A millimetre of tolerance covers the rounding between the two conversions.
    EXPECT_NEAR(layer->Frame().Xmin, x0, 1e-3);
    EXPECT_NEAR(layer->Frame().Ymin, y0, 1e-3);
    EXPECT_NEAR(layer->Frame().Xmax, x1, 1e-3);
    EXPECT_NEAR(layer->Frame().Ymax, y1, 1e-3);
  }
  // The platform needs no parameter, so the second string of its record is empty.
  EXPECT_EQ(w.InputData, Record("talvique", ""));
  EXPECT_TRUE(w.isWindowModified());
  EXPECT_EQ(w.Refreshes, std::vector<bool>{false});
}

TEST_F(WebCommandsTest, DataPlatformFramesReadFailureAndReopening) {
  WebWin* w = OpenWindow<WebWin>();
  // With data loaded, the layers take the data base's frame.
  w->onWmsCadastre("75056");
  // Taken before the platform's layers are added, so the comparison is with the frame of the
  // cadastre data alone.
  const XFrame base = w->Base.Frame();
  w->onConnexionTalvique();
  XGeoMap* map = w->Base.FindMap("TALVIQUE");
  ASSERT_NE(map, nullptr);
  ASSERT_FALSE(map->Objects.empty());
  for (XGeoObject* obj : map->Objects) EXPECT_TRUE(obj->Frame().Equal(base));

  // The record stays in a reopened project, which brings no layer back.
  w = SaveAndReopen(w, QString::fromStdString(m_Temp.File("platform.xap")));
  ASSERT_NE(w, nullptr);
  // Two records of three strings each, in the order in which the sources were added.
  EXPECT_EQ(w->InputData, (std::vector<std::string>{"cadastre", "75056", "", "talvique", "", ""}));
  EXPECT_EQ(w->Base.FindMap("TALVIQUE"), nullptr);

  // A document that cannot be read adds nothing and shows no box.
  QSettings().setValue("talviqueHost", QString::fromStdString(Host() + "/bad"));
  const size_t maps = w->Base.Maps.size();
  auto box = vtest::AnswerMessageBox(QMessageBox::Ok, 1000);
  w->onConnexionTalvique();
  EXPECT_FALSE(server_->Requests("/bad/wmts").empty());
  EXPECT_EQ(w->Base.Maps.size(), maps);
  // Still the two earlier records: the failed attempt leaves none.
  EXPECT_EQ(w->InputData.size(), 6u);
  // Outlasts the 1000 ms given to the box's watcher, so a box that came late would have been
  // noticed before the check.
  QTest::qWait(1100);
  EXPECT_FALSE(box->shown);
}

TEST_F(WebCommandsTest, WmsDialogRefreshesOnlyWhenAccepted) {
  WebWin& w = *OpenWindow<WebWin>();
  auto seen = vtest::AnswerNextDialog([](QDialog* dialog) {
    // Also checks which dialog the command opens, while it is still alive in the callback.
    EXPECT_NE(qobject_cast<TImportWMSDlg*>(dialog), nullptr);
    dialog->reject();
  });
  w.onConnexionWms();
  EXPECT_TRUE(seen->shown);
  EXPECT_TRUE(w.Refreshes.empty());
  // Accepted without choosing a layer: the refresh depends only on how the dialog was closed.
  seen = vtest::AnswerNextDialog([](QDialog* dialog) { dialog->accept(); });
  w.onConnexionWms();
  EXPECT_TRUE(seen->shown);
  EXPECT_EQ(w.Refreshes, std::vector<bool>{false});
  // The command itself adds no record and does not mark the project as modified.
  EXPECT_TRUE(w.InputData.empty());
  EXPECT_FALSE(w.isWindowModified());
}

}  // namespace
