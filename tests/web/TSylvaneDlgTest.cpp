// The portal overview panel against the tests' local HTTPS server: the base it builds
// from the portal's capabilities, a portal that does not answer (the GUI thread never
// waits for it), what its paints show and ask, the frame it shows, and the annotation
// overlay with the stop flag.
#include <QAction>
#include <QElapsedTimer>
#include <QIcon>
#include <QPainter>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GdalOracles.h"
#include "SettingsHome.h"
#include "TDeviceContext.h"
#include "TSylvaneDlg.h"
#include "TWmsCRaster.h"
#include "TWmtsSylvane.h"
#include "TestArtifacts.h"
#include "TiledTestTools.h"
#include "WebTestTools.h"
#include "XAnnotation.h"
#include "XAppPref.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XGeoPref.h"
#include "XGeoRepres.h"
#include "XPortalLayers.h"
#include "XStop.h"

using namespace wtest;

namespace {

constexpr char kPortalPath[] = "/mirablotel/sylvane/wmts";
const char* const kLayers[] = {"orthophotos", "plan", "relief"};
// The orthophotos' tiles: one colour per column of the one matrix (zoom 2, 4 x 4 tiles).
const QRgb kColumns[] = {qRgb(200, 30, 30), qRgb(30, 160, 40), qRgb(40, 60, 210),
                         qRgb(230, 200, 20)};
const QRgb kPlan = qRgb(120, 20, 140);

std::string Capabilities() {
  std::string doc =
      "<?xml version=\"1.0\"?>\n<Capabilities xmlns=\"http://www.opengis.net/wmts/1.0\" "
      "xmlns:ows=\"http://www.opengis.net/ows/1.1\" version=\"1.0.0\"><Contents>\n";
  for (const char* id : kLayers)
    doc += std::string("<Layer><ows:Identifier>") + id +
           "</ows:Identifier><Format>image/png</Format><TileMatrixSetLink><TileMatrixSet>PM"
           "</TileMatrixSet><TileMatrixSetLimits><TileMatrixLimits><TileMatrix>2</TileMatrix>"
           "<MinTileRow>0</MinTileRow><MaxTileRow>3</MaxTileRow><MinTileCol>0</MinTileCol>"
           "<MaxTileCol>3</MaxTileCol></TileMatrixLimits></TileMatrixSetLimits>"
           "</TileMatrixSetLink></Layer>\n";
  doc +=
      "<TileMatrixSet><ows:Identifier>PM</ows:Identifier><ows:SupportedCRS>EPSG:3857"
      "</ows:SupportedCRS><TileMatrix><ows:Identifier>2</ows:Identifier><ScaleDenominator>" +
      XRealText(MercatorPixel(2) / 0.00028) + "</ScaleDenominator><TopLeftCorner>" +
      XRealText(-kMercatorHalf) + " " + XRealText(kMercatorHalf) +
      "</TopLeftCorner><TileWidth>256</TileWidth><TileHeight>256</TileHeight>"
      "<MatrixWidth>4</MatrixWidth><MatrixHeight>4</MatrixHeight></TileMatrix>"
      "</TileMatrixSet>\n</Contents></Capabilities>\n";
  return doc;
}

// The Web Mercator frame of the panel's fixture view: 400 x 300 pixels of the matrix,
// its top-left corner on the corner of tile (2, 2).
XFrame PanelFrame() {
  const double p = MercatorPixel(2);
  return XFrame(0., -300. * p, 400. * p, 0.);
}

bool Uniform(const QImage& image, QRgb colour) {
  for (int y = 0; y < image.height(); y++)
    for (int x = 0; x < image.width(); x++)
      if (image.pixel(x, y) != colour) return false;
  return true;
}

QImage Grab(TSylvaneDlg& panel) {
  return panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Paints (asking a rendering when one is due), waits for the image and paints it.
QImage Rendered(TSylvaneDlg& panel) {
  Grab(panel);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !panel.RenderPending(); }, 30000));
  return Grab(panel);
}

std::vector<QAction*> Actions(QWidget& widget) {
  std::vector<QAction*> list;
  for (QAction* a : widget.actions()) list.push_back(a);
  return list;
}

class SylvaneDlgTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<vtest::WebServer>(std::vector<std::string>{"localhost"});
    started_ = server_->Start("[]", server_->Folder());
    if (!started_) return;
    vtest::WriteFile(server_->Folder() + "/caps.xml", Capabilities());
    for (int c = 0; c < 4; c++)
      vtest::WriteFile(server_->Folder() + "/c" + std::to_string(c) + ".png",
                       PngBytes(SolidTile(256, kColumns[c])));
    vtest::WriteFile(server_->Folder() + "/plan.png", PngBytes(SolidTile(256, kPlan)));
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(started_) << server_->Error();
    vtest::SettingsHome::Reset();
    QSettings().setValue("sylvaneHost", QString::fromStdString("localhost:" + Port()));
    XAppPref::WmsTimeout = 5000;
    XStopRequested = false;
    m_Projection = XGeoPref::ProjDefault;
    XGeoPref::ProjDefault = ProjWebMercator;
    Answer();
  }
  void TearDown() override {
    XGeoPref::ProjDefault = m_Projection;
    XAppPref::WmsTimeout = 5000;
    XStopRequested = false;
    vtest::SettingsHome::Reset();
  }

  // The portal answers: its capabilities, the orthophotos' columns and the plan's tiles.
  static void Answer(const std::string& capabilities = R"("file": "caps.xml")") {
    std::string routes = "[";
    for (int c = 0; c < 4; c++)
      routes += R"({"path": ")" + std::string(kPortalPath) +
                R"(", "query": {"REQUEST": "GetTile", "LAYER": "orthophotos", "TILECOL": ")" +
                std::to_string(c) + R"("}, "file": "c)" + std::to_string(c) + R"(.png"},)";
    routes += R"({"path": ")" + std::string(kPortalPath) +
              R"(", "query": {"REQUEST": "GetTile", "LAYER": "plan"}, "file": "plan.png"},)";
    routes += R"({"path": ")" + std::string(kPortalPath) +
              R"(", "query": {"REQUEST": "GetCapabilities"}, )" + capabilities + "}]";
    ASSERT_TRUE(server_->SetRoutes(routes));
  }
  static size_t CapabilityRequests() {
    size_t n = 0;
    for (const vtest::WebRequest& r : server_->Requests(kPortalPath))
      if (Params(r)["REQUEST"] == "GetCapabilities") n++;
    return n;
  }
  static std::string Port() { return std::to_string(server_->HttpsPort()); }
  static vtest::WebServer& Server() { return *server_; }

  // A panel of 400 x 300 built from the portal, showing the fixture view.
  static void Build(TSylvaneDlg& panel) {
    panel.resize(400, 300);
    panel.InitGeoBase();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.Pending(); }, 20000));
    ASSERT_EQ(panel.Base().Maps.size(), 1u);
    panel.UpdateFrame(PanelFrame());
  }

 private:
  static std::unique_ptr<vtest::WebServer> server_;
  static bool started_;
  int m_Projection = 0;
};

std::unique_ptr<vtest::WebServer> SylvaneDlgTest::server_;
bool SylvaneDlgTest::started_ = false;

TEST_F(SylvaneDlgTest, BuildsOneSourceOfThePortalLayersOnce) {
  TSylvaneDlg panel;
  const size_t before = CapabilityRequests();
  panel.InitGeoBase();
  EXPECT_TRUE(panel.Pending());
  EXPECT_EQ(panel.Base().Maps.size(), 0u);  // nothing before the reply has been read
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.Pending(); }, 20000));
  EXPECT_EQ(CapabilityRequests(), before + 1);
  EXPECT_EQ(Server().Requests().back().scheme, "https");

  XGeoBase& base = panel.Base();
  ASSERT_EQ(base.Maps.size(), 1u);
  XGeoMap* map = base.Maps[0];
  EXPECT_EQ(map->MapName, "SYLVANE");
  EXPECT_EQ(base.UpdateCount.load(), 1u);
  const auto world = vtest::Cs2cs("EPSG:4326", "EPSG:3857", {{-80., -180.}, {80., 180.}});
  if (world.size() != 2) ADD_FAILURE() << "cs2cs gave no answer";
  ASSERT_EQ(base.NbClass(), 3u);
  for (const char* id : kLayers) {
    XGeoClass* cls = base.FindClass("Raster", id);
    ASSERT_NE(cls, nullptr) << id;
    EXPECT_EQ(cls->IsVisible(), std::string(id) == XPortalLayers::Orthophotos) << id;
    EXPECT_EQ(cls->ClassRepres.name, id);
    EXPECT_EQ(cls->ClassRepres.zorder, 0u);
    EXPECT_EQ(cls->ClassRepres.color, -1);
    EXPECT_EQ(cls->ClassRepres.fill_color, -1);
    ASSERT_EQ(cls->Objects.size(), 1u);
    auto* layer = dynamic_cast<TWmtsSylvane*>(cls->Objects[0]);
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->SameProjection);
    ASSERT_NE(layer->TiledLayer, nullptr);
    EXPECT_EQ(layer->TiledLayer->Layer, id);
    EXPECT_EQ(layer->TiledLayer->Referer, "");
    EXPECT_EQ(layer->OwnerClass, cls);
    if (world.size() == 2) {
      EXPECT_NEAR(layer->Bounds.Xmin, world[0].first, 1e-3);
      EXPECT_NEAR(layer->Bounds.Ymin, world[0].second, 1e-3);
      EXPECT_NEAR(layer->Bounds.Xmax, world[1].first, 1e-3);
      EXPECT_NEAR(layer->Bounds.Ymax, world[1].second, 1e-3);
    }
  }
  std::vector<QString> texts;
  for (QAction* a : Actions(panel)) texts.push_back(a->text());
  EXPECT_EQ(texts, (std::vector<QString>{"Recharger", "orthophotos", "plan", "relief"}));

  // Built: neither a later call nor "Recharger" asks or adds anything.
  panel.InitGeoBase();
  Actions(panel)[0]->trigger();
  EXPECT_FALSE(panel.Pending());
  QTest::qWait(100);
  EXPECT_EQ(CapabilityRequests(), before + 1);
  EXPECT_EQ(base.Maps.size(), 1u);
  EXPECT_EQ(base.NbClass(), 3u);
  EXPECT_EQ(Actions(panel).size(), 4u);
  EXPECT_EQ(base.UpdateCount.load(), 1u);
}

TEST_F(SylvaneDlgTest, AnOfflinePortalNeverHoldsTheGuiThread) {
  XAppPref::WmsTimeout = 500;
  Answer(R"("silent": true)");
  auto panel = std::make_unique<TSylvaneDlg>();
  panel->resize(400, 300);
  panel->UpdateFrame(PanelFrame());
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ticks++; });
  timer.start(10);
  const size_t before = CapabilityRequests();
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < 10; i++) {
    QElapsedTimer call;
    call.start();
    panel->InitGeoBase();
    EXPECT_LT(call.elapsed(), 50) << "call " << i;
    QTest::qWait(200);
  }
  while (clock.elapsed() < 2000) QTest::qWait(10);
  timer.stop();
  EXPECT_GE(ticks, 150);
  // One request while it is pending; each call after its time-out sends one more: ten
  // calls 200 ms apart against a 500 ms time-out make four requests.
  const size_t sent = CapabilityRequests() - before;
  EXPECT_GE(sent, 3u);
  EXPECT_LE(sent, 4u);
  EXPECT_TRUE(Uniform(Grab(*panel), QColor(Qt::gray).rgb()));
  EXPECT_EQ(panel->Renderings(), 0);

  // Destroyed with a request pending: the thread is abandoned, not waited for.
  panel->InitGeoBase();
  ASSERT_TRUE(panel->Pending());
  QElapsedTimer end;
  end.start();
  panel.reset();
  EXPECT_LT(end.elapsed(), 1000);
}

TEST_F(SylvaneDlgTest, ALateOrRefusedReplyAddsNothingAndTheNextCallBuilds) {
  XAppPref::WmsTimeout = 500;
  Answer(R"("delay": 1.2, "file": "caps.xml")");
  TSylvaneDlg panel;
  panel.InitGeoBase();
  QTest::qWait(700);
  EXPECT_FALSE(panel.Pending());  // timed out
  QTest::qWait(1200);             // the reply has come meanwhile, and is dropped
  EXPECT_EQ(panel.Base().Maps.size(), 0u);
  EXPECT_EQ(panel.Base().UpdateCount.load(), 0u);

  // A refused port fails the same way, and a later call asks again.
  QSettings().setValue("sylvaneHost", "localhost:1");
  const size_t before = Server().Requests().size();
  panel.InitGeoBase();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.Pending(); }, 5000));
  EXPECT_EQ(panel.Base().Maps.size(), 0u);
  EXPECT_EQ(Server().Requests().size(), before);

  QSettings().setValue("sylvaneHost", QString::fromStdString("localhost:" + Port()));
  Answer();
  panel.InitGeoBase();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.Pending(); }, 20000));
  EXPECT_EQ(panel.Base().Maps.size(), 1u);
  EXPECT_EQ(panel.Base().UpdateCount.load(), 1u);
}

TEST_F(SylvaneDlgTest, PaintsGreyThenTheBusyIconThenTheTiles) {
  TSylvaneDlg panel;
  panel.resize(400, 300);
  panel.UpdateFrame(PanelFrame());
  EXPECT_TRUE(Uniform(Grab(panel), QColor(Qt::gray).rgb()));
  EXPECT_EQ(panel.Renderings(), 0);
  Build(panel);

  // The first paint asks one rendering and shows the busy icon in the middle.
  const QImage busy = Grab(panel);
  EXPECT_EQ(panel.Renderings(), 1);
  QImage icon(64, 64, QImage::Format_RGB32);
  icon.fill(Qt::gray);
  {
    QPainter p(&icon);
    p.drawPixmap(0, 0, QIcon(":/images/fan.png").pixmap(64, 64));
  }
  EXPECT_EQ(busy.copy(168, 118, 64, 64), icon);
  EXPECT_EQ(busy.pixel(167, 117), QColor(Qt::gray).rgb());

  const QImage shown = Rendered(panel);
  EXPECT_EQ(panel.Renderings(), 1);
  EXPECT_DOUBLE_EQ(panel.MetresPerPixel(), MercatorPixel(2));
  vtest::SaveArtifact(shown, "portal-panel");
  EXPECT_EQ(shown.pixel(200, 150), kColumns[2]);
  EXPECT_EQ(shown.pixel(100, 150), kColumns[2]);
  EXPECT_EQ(shown.pixel(300, 150), kColumns[3]);
  // The plan's tiles were never asked for: its class is hidden.
  for (const vtest::WebRequest& r : Server().Requests(kPortalPath))
    EXPECT_NE(Params(r)["LAYER"], "plan");
  for (const vtest::WebRequest& r : Server().Requests(kPortalPath))
    EXPECT_FALSE(r.HasHeader("Referer"));

  // A repaint shows the kept image; a resize or another layer renders again.
  EXPECT_EQ(Grab(panel), shown);
  EXPECT_EQ(panel.Renderings(), 1);
  panel.resize(300, 300);
  Rendered(panel);
  EXPECT_EQ(panel.Renderings(), 2);
  panel.resize(400, 300);
  Rendered(panel);
  EXPECT_EQ(panel.Renderings(), 3);
  QAction* plan = Actions(panel)[2];
  ASSERT_EQ(plan->data().toByteArray(), "plan");
  plan->trigger();
  const QImage planShown = Rendered(panel);
  EXPECT_EQ(panel.Renderings(), 4);
  EXPECT_EQ(planShown.pixel(200, 150), kPlan);
  for (uint32_t i = 0; i < panel.Base().NbClass(); i++) {
    XGeoClass* cls = panel.Base().Class(i);
    EXPECT_EQ(cls->IsVisible(), cls->Name() == "plan") << cls->Name();
  }
}

TEST_F(SylvaneDlgTest, ShowsTheMainViewFrameInWebMercator) {
  XGeoPref::ProjDefault = ProjLambert93;
  TSylvaneDlg panel;
  panel.resize(400, 300);
  const XFrame lambert(650000., 6860000., 652000., 6861000.);
  panel.UpdateFrame(lambert);
  const auto corners =
      vtest::Cs2cs("EPSG:2154", "EPSG:3857", {{650000., 6860000.}, {652000., 6861000.}});
  ASSERT_EQ(corners.size(), 2u) << "cs2cs gave no answer";
  const XFrame& f = panel.ShownFrame();
  EXPECT_NEAR(f.Xmin, corners[0].first, 1e-3);
  EXPECT_NEAR(f.Ymin, corners[0].second, 1e-3);
  EXPECT_NEAR(f.Xmax, corners[1].first, 1e-3);
  EXPECT_NEAR(f.Ymax, corners[1].second, 1e-3);

  Build(panel);
  panel.UpdateFrame(lambert);
  Grab(panel);
  EXPECT_DOUBLE_EQ(panel.MetresPerPixel(),
                   std::min((f.Ymax - f.Ymin) / 300., (f.Xmax - f.Xmin) / 400.));
  EXPECT_EQ(panel.Renderings(), 1);
  Rendered(panel);

  // An all-zero frame has no resolution: grey, and nothing asked.
  XGeoPref::ProjDefault = ProjWebMercator;
  panel.UpdateFrame(XFrame());
  EXPECT_TRUE(Uniform(Grab(panel), QColor(Qt::gray).rgb()));
  EXPECT_EQ(panel.Renderings(), 1);
}

TEST_F(SylvaneDlgTest, DrawsTheViewAnnotationsAndKeepsAStopOfTheView) {
  // The data in degrees: the panel's frame of a quarter of the world converts.
  XGeoPref::ProjDefault = ProjRGF93;
  TSylvaneDlg panel;
  Build(panel);
  XGeoPref pref;
  XFrame degrees;
  const XFrame m = PanelFrame();
  pref.Convert(ProjWebMercator, ProjRGF93, m.Xmin, m.Ymin, &degrees.Xmin, &degrees.Ymin);
  pref.Convert(ProjWebMercator, ProjRGF93, m.Xmax, m.Ymax, &degrees.Xmax, &degrees.Ymax);
  panel.UpdateFrame(degrees);
  const QImage pixmap = Rendered(panel);
  const int renderings = panel.Renderings();

  // A red polyline of three points across the panel, in the data projection.
  auto annotation = std::make_unique<XAnnotation>();
  annotation->SetType(XAnnotationPolyline);
  const double xs[] = {0.2, 0.5, 0.8}, ys[] = {0.3, 0.7, 0.4};
  for (int i = 0; i < 3; i++)
    annotation->AddPt(degrees.Xmin + xs[i] * (degrees.Xmax - degrees.Xmin),
                      degrees.Ymin + ys[i] * (degrees.Ymax - degrees.Ymin));
  annotation->ComputeFrame();
  annotation->Repres()->color = 0xFF0000;
  annotation->Repres()->size = 3;
  const std::vector<XPt2D> points = annotation->Points();
  const XGeoRepres style = *annotation->Repres();
  std::vector<XAnnotation*> list = {annotation.get()};

  // The expected picture: the pixmap and the annotation converted into Web Mercator.
  QImage expected = pixmap;
  {
    XAnnotation converted;
    converted.SetType(XAnnotationPolyline);
    *converted.OwnRepres = style;
    converted.OwnRepres->owned = true;
    for (const XPt2D& p : points) {
      double x = 0., y = 0.;
      pref.Convert(ProjRGF93, ProjWebMercator, p.X, p.Y, &x, &y);
      converted.AddPt(x, y);
    }
    converted.ComputeFrame();
    QPainter painter(&expected);
    TDeviceContext dc(&painter);
    dc.DrawAnnotation(&converted, panel.ShownFrame(), panel.MetresPerPixel(), false);
  }
  ASSERT_NE(expected, pixmap);
  panel.SetAnnotations(&list);
  const QImage overlay = Grab(panel);
  EXPECT_EQ(overlay, expected);
  int red = 0;
  for (int y = 0; y < overlay.height(); y++)
    for (int x = 0; x < overlay.width(); x++) {
      const QRgb c = overlay.pixel(x, y);
      red += c != pixmap.pixel(x, y) && qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
    }
  EXPECT_GT(red, 300);
  EXPECT_EQ(annotation->Points(), points);
  EXPECT_TRUE(*annotation->Repres() == style);
  EXPECT_EQ(panel.Renderings(), renderings);  // the overlay is drawn without rendering

  panel.SetAnnotations(nullptr);
  EXPECT_EQ(Grab(panel), pixmap);

  // Escape in the main view: a paint of the kept image leaves the stop set, a paint that
  // asks a new rendering clears it.
  XStopRequested = true;
  Grab(panel);
  EXPECT_TRUE(XStopRequested.load());
  panel.resize(420, 300);
  Grab(panel);
  EXPECT_FALSE(XStopRequested.load());
  EXPECT_EQ(panel.Renderings(), renderings + 1);
  Rendered(panel);
}

}  // namespace
