// The INSPIRE server dialog against the tests' local HTTPS server: its fields and
// layout, the projections and layer counts it lists for a WMTS and a WMS server, what
// OK adds to the data base and which projection it takes, unreachable servers, and the
// values it keeps (the password and the API keys in the credential store only).
#include <QButtonGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QUrl>

#include <memory>
#include <string>
#include <vector>

#include "DialogAnswer.h"
#include "SettingsHome.h"
#include "TKeychainStore.h"
#include "TWmsCRaster.h"
#include "TWmscInspireDlg.h"
#include "TestArtifacts.h"
#include "UrlRecorder.h"
#include "WebTestTools.h"
#include "XAppPref.h"
#include "XCredentialStore.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XGeoPref.h"
#include "XNumberText.h"

using namespace wtest;

namespace {

// Drives the dialog through its own widgets and checks what it leaves in QSettings, the credential
// store, the geographic base and the global projection codes. One HTTPS server serves the whole
// suite with two small capabilities documents, each reachable only under a path that starts with
// its key. Before each test the fixture empties the settings and installs an in-memory credential
// store, so a test sees only the values it made itself. A test builds the dialog, wraps it in
// Widgets to reach its controls, fills and clicks them, then reads the results.
constexpr char kWmsKey[] = "k3y-wms";
constexpr char kWmtsKey[] = "k3y-wmts";

// The id goes into the XML unescaped, so it must hold no markup characters. The link names the set
// "PM", which has to match the identifier of the set written by Wmts().
std::string WmtsLayer(const std::string& id) {
  return "<Layer><ows:Identifier>" + id +
         "</ows:Identifier><Format>image/png</Format><TileMatrixSetLink><TileMatrixSet>PM"
         "</TileMatrixSet><TileMatrixSetLimits><TileMatrixLimits><TileMatrix>0</TileMatrix>"
         "<MinTileRow>0</MinTileRow><MaxTileRow>0</MaxTileRow><MinTileCol>0</MinTileCol>"
         "<MaxTileCol>0</MaxTileCol></TileMatrixLimits></TileMatrixSetLimits>"
         "</TileMatrixSetLink></Layer>\n";
}

// Two layers in an EPSG:3857 set.
std::string Wmts() {
  // The single matrix covers the whole world with one tile: 559082264.0287178 × 0.00028 gives
  // about 156543.03 metres per pixel, and 256 such pixels make 40075016.7 metres, twice the
  // 20037508.34 of the corner. That is why the limits in WmtsLayer stop at row 0 and column 0.
  return "<?xml version=\"1.0\"?>\n<Capabilities xmlns=\"http://www.opengis.net/wmts/1.0\" "
         "xmlns:ows=\"http://www.opengis.net/ows/1.1\" version=\"1.0.0\"><Contents>\n" +
         WmtsLayer("ortho") + WmtsLayer("cadastre") +
         "<TileMatrixSet><ows:Identifier>PM</ows:Identifier><ows:SupportedCRS>EPSG:3857"
         "</ows:SupportedCRS><TileMatrix><ows:Identifier>0</ows:Identifier>"
         "<ScaleDenominator>559082264.0287178</ScaleDenominator><TopLeftCorner>"
         "-20037508.3427892 20037508.3427892</TopLeftCorner><TileWidth>256</TileWidth>"
         "<TileHeight>256</TileHeight><MatrixWidth>1</MatrixWidth><MatrixHeight>1"
         "</MatrixHeight></TileMatrix></TileMatrixSet>\n</Contents></Capabilities>\n";
}

// Bounds are in degrees, with x as longitude and y as latitude. The name is written unescaped.
std::string WmsLayer(const std::string& name, double xmin, double ymin, double xmax, double ymax) {
  return "<Layer><Name>" + name + "</Name><LatLonBoundingBox minx=\"" + XRealText(xmin) +
         "\" miny=\"" + XRealText(ymin) + "\" maxx=\"" + XRealText(xmax) + "\" maxy=\"" +
         XRealText(ymax) + "\"/></Layer>";
}

// A world layer and a layer over metropolitan France.
std::string Wms() {
  // The document declares no CRS at all, so the projections the tests expect are not read from it.
  // The two boxes differ on purpose: they decide under which projections each layer is counted.
  return "<?xml version=\"1.0\"?>\n<WMS_Capabilities version=\"1.3.0\"><Capability><Request>"
         "<GetMap><Format>image/png</Format></GetMap></Request><Layer><Title>top</Title>" +
         WmsLayer("monde", -180., -90., 180., 90.) + WmsLayer("france", -4.5, 42.5, 8., 51.) +
         "</Layer></Capability></WMS_Capabilities>\n";
}

// The layers of the source "INSPIRE", by class name.
std::vector<std::string> InspireClasses(XGeoBase& base) {
  // The names come in the order of the map's objects, and the tests compare them as an ordered
  // list. A base without the map gives an empty list; objects that are not tiled rasters, or that
  // have no class, are skipped.
  std::vector<std::string> names;
  XGeoMap* map = base.FindMap("INSPIRE");
  if (!map) return names;
  for (XGeoObject* obj : map->Objects) {
    auto* layer = dynamic_cast<TWmsCRaster*>(obj);
    if (layer && layer->OwnerClass) names.push_back(layer->OwnerClass->Name());
  }
  return names;
}

std::vector<QString> Items(const QComboBox* box) {
  std::vector<QString> items;
  for (int i = 0; i < box->count(); i++) items.push_back(box->itemText(i));
  return items;
}

// The dialog's widgets, found by what they show.
struct Widgets {
  // The pointers belong to the dialog, so a Widgets must not be used after its dialog is gone.
  // Searches by text depend on the exact French labels.
  explicit Widgets(TWmscInspireDlg& dlg) {
    // Any radio button with another label is taken as the WMTS one, which holds as long as the
    // dialog has just these two.
    for (QRadioButton* b : dlg.findChildren<QRadioButton*>())
      (b->text() == "Serveur WMS" ? wms : wmts) = b;
    const auto fields = dlg.findChildren<QLineEdit*>();
    for (QLineEdit* f : fields) {
      if (f->echoMode() == QLineEdit::Password) password = f;
    }
    // Fields in the order the form holds them: server, user, password.
    server = fields.value(0);
    // value() gives a null pointer when the index is out of range, where operator[] would not be
    // allowed.
    user = fields.value(1);
    list = dlg.findChild<QComboBox*>();
    for (QPushButton* b : dlg.findChildren<QPushButton*>()) {
      if (b->text() == "Connexion au Serveur") connect = b;
      if (b->text() == "OK") ok = b;
      if (b->text() == "Annuler") cancel = b;
    }
    // These labels are found by object name, because the text of the count changes with each
    // connection.
    count = dlg.findChild<QLabel*>("layerCount");
    logo = dlg.findChild<QLabel*>("logo");
    link = dlg.findChild<QLabel*>("keyLink");
    grid = qobject_cast<QGridLayout*>(dlg.layout());
  }
  // A control that is not found keeps this null, so tests can assert on it before using it.
  QRadioButton* wms = nullptr;
  QRadioButton* wmts = nullptr;
  QLineEdit* server = nullptr;
  QLineEdit* user = nullptr;
  QLineEdit* password = nullptr;
  QComboBox* list = nullptr;
  QPushButton* connect = nullptr;
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  QLabel* count = nullptr;
  QLabel* logo = nullptr;
  QLabel* link = nullptr;
  QGridLayout* grid = nullptr;
};

// The server is shared by the suite because its tests only read from it; settings, credentials and
// projection codes are renewed for each test.
class WmscInspireDlgTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<vtest::WebServer>(std::vector<std::string>{"localhost"});
    started_ = server_->Start("[]", server_->Folder());
    // A failed start is only recorded here; SetUp then fails each test with the server's error
    // text.
    if (!started_) return;
    vtest::WriteFile(server_->Folder() + "/wmts.xml", Wmts());
    vtest::WriteFile(server_->Folder() + "/wms.xml", Wms());
    // The key is part of the path, so "/k3y-wmts/sylvane/wmts" gives wmts.xml, while the same path
    // with another key has no route.
    server_->SetRoutes(std::string(R"([{"path": "/)") + kWmtsKey +
                       R"(/sylvane/wmts", "file": "wmts.xml"}, {"path": "/)" + kWmsKey +
                       R"(/inspire/r/wms", "file": "wms.xml"}])");
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(started_) << server_->Error();
    vtest::SettingsHome::Reset();
    // The application keeps using this fixture's member until TearDown sets the store back to
    // null, which must happen before the member is destroyed.
    SetAppCredentialStore(&m_Store);
    XAppPref::WmsTimeout = 5000;
    // OK changes these two globals, so they are saved here and put back in TearDown. Both start at
    // Lambert 93, the value the unreachable-server test expects to find untouched.
    m_Default = XGeoPref::ProjDefault;
    m_View = XGeoPref::ProjView;
    XGeoPref::ProjDefault = XGeoPref::ProjView = ProjLambert93;
  }
  void TearDown() override {
    SetAppCredentialStore(nullptr);
    XGeoPref::ProjDefault = m_Default;
    XGeoPref::ProjView = m_View;
    vtest::SettingsHome::Reset();
  }

  static std::string Host() { return "localhost:" + std::to_string(server_->HttpsPort()); }
  // The path must begin with a slash: "k3y-wmts" and "/sylvane/wmts" give
  // "localhost:<port>/k3y-wmts/sylvane/wmts". Passing "CLEF" as the key gives the form kept in the
  // settings.
  static QString Address(const std::string& key, const std::string& path) {
    return QString::fromStdString(Host() + "/" + key + path);
  }
  // Checks a type, types the address of its server with the key, and connects.
  static void Connect(Widgets& w, int type) {
    (type == 1 ? w.wmts : w.wms)->click();
    // The address is set after the click on the type, because that click fills the field with the
    // stored address or the template and would overwrite it.
    w.server->setText(type == 1 ? Address(kWmtsKey, "/sylvane/wmts")
                                : Address(kWmsKey, "/inspire/r/wms"));
    // Callers read the list and the count straight after this, so they rely on the connection
    // being over when click() returns.
    w.connect->click();
  }
  static void Choose(Widgets& w, const QString& prefix) {
    // The loop does not stop at a match, so the last one wins: "EPSG:3857" would end on
    // "EPSG:3857_Réunion". A prefix must be long enough to name one entry.
    for (int i = 0; i < w.list->count(); i++)
      if (w.list->itemText(i).startsWith(prefix)) w.list->setCurrentIndex(i);
    ASSERT_TRUE(w.list->currentText().startsWith(prefix)) << prefix.toStdString();
  }

  // It outlives the dialogs of a test, which lets a second dialog find what the first one stored.
  XMemoryCredentialStore m_Store;

 private:
  static std::unique_ptr<vtest::WebServer> server_;
  static bool started_;
  int m_Default = 0;
  int m_View = 0;
};

std::unique_ptr<vtest::WebServer> WmscInspireDlgTest::server_;
bool WmscInspireDlgTest::started_ = false;

TEST_F(WmscInspireDlgTest, FirstRunShowsTheWmsTemplateAndTheLayout) {
  TWmscInspireDlg dlg;
  Widgets w(dlg);
  EXPECT_EQ(dlg.windowTitle(), "Connexion WMS / WMTS Inspire");
  EXPECT_GE(dlg.minimumWidth(), 600);
  // The controls are asserted together first, since the lines below dereference them.
  ASSERT_TRUE(w.wms && w.wmts && w.server && w.list && w.connect && w.ok && w.cancel && w.grid);
  EXPECT_TRUE(w.wms->isChecked());
  EXPECT_EQ(w.server->text(), "inspire.xuv.invalid/CLEF/inspire/r/wms");
  EXPECT_EQ(w.wms->toolTip(), "Adresse de la forme : inspire.xuv.invalid/CLEF/inspire/r/wms");
  EXPECT_EQ(w.wmts->toolTip(), "Adresse de la forme : inspire.xuv.invalid/CLEF/sylvane/wmts");
  EXPECT_EQ(w.password->echoMode(), QLineEdit::Password);
  ASSERT_NE(w.logo, nullptr);
  EXPECT_FALSE(w.logo->pixmap().isNull());

  // Grid places: (widget, row, column, column span).
  struct Place {
    QWidget* widget;
    int row, column, span;
  };
  for (const Place& p : {Place{w.connect, 2, 2, 1}, Place{w.list, 4, 1, 2},
                         Place{w.cancel, 6, 0, 1}, Place{w.ok, 6, 4, 1}}) {
    // The row span has to be received by getItemPosition but is not compared.
    int row = -1, column = -1, rows = 0, columns = 0;
    w.grid->getItemPosition(w.grid->indexOf(p.widget), &row, &column, &rows, &columns);
    EXPECT_EQ(row, p.row) << p.widget->metaObject()->className();
    EXPECT_EQ(column, p.column) << p.widget->metaObject()->className();
    EXPECT_EQ(columns, p.span) << p.widget->metaObject()->className();
  }

  // WMTS: the stored address with its key put back, else the template.
  w.wmts->click();
  EXPECT_EQ(w.server->text(), "inspire.xuv.invalid/CLEF/sylvane/wmts");
  // The dialog is already open, so the test clicks away to WMS and back to make it read the values
  // just written. The settings hold "CLEF" where the key belongs, and the field must show k3y-wmts
  // in its place.
  QSettings().setValue("inspireServerWMSC", Address("CLEF", "/sylvane/wmts"));
  m_Store.Write(XAppCredentialService, "inspireKeyWMSC", kWmtsKey);
  w.wms->click();
  w.wmts->click();
  EXPECT_EQ(w.server->text(), Address(kWmtsKey, "/sylvane/wmts"));
}

TEST_F(WmscInspireDlgTest, ListsTheProjectionsOfWmtsAndWmsServers) {
  TWmscInspireDlg dlg;
  Widgets w(dlg);
  Connect(w, 1);
  EXPECT_EQ(Items(w.list), (std::vector<QString>{"EPSG:3857", "EPSG:3857_Antilles",
                                                 "EPSG:3857_Guyane", "EPSG:3857_Mayotte",
                                                 "EPSG:3857_Métropole", "EPSG:3857_Réunion"}));
  // The entry's data, not only its visible text, must carry the territory suffix; it is compared
  // byte for byte.
  EXPECT_EQ(w.list->itemData(5).toByteArray(), QByteArray("EPSG:3857_Réunion"));
  ASSERT_NE(w.count, nullptr);
  // Two layers under each of the six entries make 12.
  EXPECT_EQ(w.count->text(), "12 couches");

  // The same dialog is used again, so this also checks that the WMTS entries are replaced and not
  // added to.
  Connect(w, 0);
  EXPECT_EQ(Items(w.list), (std::vector<QString>{"CRS:84", "EPSG:2154 (France Métropolitaine)",
                                                 "EPSG:2972 (Guyane)", "EPSG:2975 (Réunion)",
                                                 "EPSG:3857", "EPSG:4559 (Antilles)"}));
  // The world layer counts under all six entries, the French one under CRS:84, EPSG:2154 and
  // EPSG:3857 only: 6 + 3 = 9.
  EXPECT_EQ(w.count->text(), "9 couches");
  dlg.show();
  vtest::SaveArtifact(dlg.grab().toImage(), "inspire");

  // An unreachable server: the warning, an empty list, the count as it was.
  w.server->setText("localhost:1/CLEF/inspire/r/wms");
  // The answer is prepared before the click because the box opens during it; what was seen is read
  // afterwards.
  auto seen = vtest::AnswerMessageBox(QMessageBox::Ok);
  w.connect->click();
  EXPECT_TRUE(seen->shown);
  EXPECT_EQ(seen->title, "Connexion WMSC");
  EXPECT_EQ(seen->text, "Impossible de lire les données du serveur !");
  EXPECT_EQ(w.list->count(), 0);
  EXPECT_EQ(w.count->text(), "9 couches");
}

TEST_F(WmscInspireDlgTest, OkAddsTheChosenProjectionsLayersAndTakesItsCode) {
  // (type, projection chosen, class names, projection code taken).
  struct Case {
    // 1 is WMTS and 0 is WMS, as in Connect.
    int type;
    QString entry;
    std::vector<std::string> classes;
    int code;
  };
  // The territory suffix shows in the class names but not in the code taken: "EPSG:3857_Réunion"
  // gives plain Web Mercator. The space after "EPSG:2154" stops the prefix at the end of the
  // number.
  const Case cases[] = {
      {0, "EPSG:2154 ", {"monde (EPSG:2154)", "france (EPSG:2154)"}, ProjLambert93},
      {1,
       "EPSG:3857_Réunion",
       {"ortho (EPSG:3857_Réunion)", "cadastre (EPSG:3857_Réunion)"},
       ProjWebMercator},
      {0, "CRS:84", {"monde (CRS:84)", "france (CRS:84)"}, ProjRGF93},
  };
  for (const Case& c : cases) {
    // Starts from a code other than Lambert 93, otherwise the first case would pass even if OK
    // changed nothing.
    XGeoPref::ProjDefault = XGeoPref::ProjView = ProjLambert93 + 1;
    // Declared before the dialog, which holds a pointer to it, so that it is destroyed after it.
    XGeoBase base;
    TWmscInspireDlg dlg;
    dlg.Base = &base;
    Widgets w(dlg);
    Connect(w, c.type);
    Choose(w, c.entry);
    w.ok->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(InspireClasses(base), c.classes) << c.entry.toStdString();
    for (const std::string& name : c.classes) {
      XGeoClass* cls = base.FindClass("Raster", name);
      ASSERT_NE(cls, nullptr) << name;
      EXPECT_FALSE(cls->IsVisible()) << name;
      EXPECT_EQ(cls->ClassRepres.zorder, 0u);
      EXPECT_EQ(cls->ClassRepres.color, -1);
      EXPECT_EQ(cls->ClassRepres.fill_color, -1);
    }
    // Only the layers of the chosen projection may become classes: 2 here, out of the 9 or 12
    // counted on connection.
    EXPECT_EQ(base.NbClass(), c.classes.size());
    EXPECT_EQ(XGeoPref::ProjDefault, c.code) << c.entry.toStdString();
    EXPECT_EQ(XGeoPref::ProjView, c.code) << c.entry.toStdString();
  }
}

TEST_F(WmscInspireDlgTest, OkWithAnUnreachableServerStillStoresTheValues) {
  XGeoBase base;
  TWmscInspireDlg dlg;
  dlg.Base = &base;
  Widgets w(dlg);
  w.server->setText("localhost:1/CLEF/inspire/r/wms");
  w.user->setText("martine");
  auto seen = vtest::AnswerMessageBox(QMessageBox::Ok);
  w.ok->click();
  EXPECT_EQ(seen->title, "Connexion WMS / WMTS");
  EXPECT_EQ(seen->text, "Impossible de lire les données du serveur !");
  // A failed read warns the user but still closes the dialog as accepted; no map is created and
  // the projection codes stay as they were.
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(base.FindMap("INSPIRE"), nullptr);
  EXPECT_EQ(XGeoPref::ProjDefault, ProjLambert93);
  EXPECT_EQ(QSettings().value("inspireServerWMS").toString(), "localhost:1/CLEF/inspire/r/wms");
  EXPECT_EQ(QSettings().value("inspireUser").toString(), "martine");
}

TEST_F(WmscInspireDlgTest, KeepsTheSecretsInTheCredentialStoreOnly) {
  {
    // The block destroys the dialog before the checks, so they see only what was really stored.
    TWmscInspireDlg dlg;
    Widgets w(dlg);
    Connect(w, 1);
    w.user->setText("martine");
    w.password->setText("s3cret-pw");
    w.ok->click();
  }
  // QSettings may hold back its writes; without this the search below could miss a secret not yet
  // in the file.
  QSettings().sync();
  const std::string file = vtest::SettingsHome::Text();
  EXPECT_EQ(file.find("s3cret-pw"), std::string::npos);
  EXPECT_EQ(file.find(kWmtsKey), std::string::npos) << file;
  EXPECT_EQ(QSettings().value("inspireServerWMSC").toString(), Address("CLEF", "/sylvane/wmts"));
  EXPECT_EQ(QSettings().value("inspireServerType").toInt(), 1);
  EXPECT_EQ(QSettings().value("inspireUser").toString(), "martine");
  EXPECT_EQ(m_Store.Peek(XAppCredentialService, "inspirePassword"), "s3cret-pw");
  EXPECT_EQ(m_Store.Peek(XAppCredentialService, "inspireKeyWMSC"), kWmtsKey);

  // The next run shows them again; "Annuler" stores nothing.
  {
    TWmscInspireDlg dlg;
    Widgets w(dlg);
    EXPECT_TRUE(w.wmts->isChecked());
    EXPECT_EQ(w.server->text(), Address(kWmtsKey, "/sylvane/wmts"));
    EXPECT_EQ(w.user->text(), "martine");
    EXPECT_EQ(w.password->text(), "s3cret-pw");
    // Every kind of value is changed before cancelling: type, address with a new key, and user.
    // The checks after the block then look for traces of each.
    w.wms->click();
    w.server->setText(Address("other", "/inspire/r/wms"));
    w.user->setText("paul");
    w.cancel->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
  }
  EXPECT_EQ(QSettings().value("inspireUser").toString(), "martine");
  EXPECT_EQ(QSettings().value("inspireServerType").toInt(), 1);
  // No WMS address was accepted in this test, so the entry must be absent, not merely unchanged.
  EXPECT_FALSE(QSettings().contains("inspireServerWMS"));
  EXPECT_FALSE(m_Store.Has(XAppCredentialService, "inspireKeyWMS"));

  // Another form of address is stored as typed.
  {
    TWmscInspireDlg dlg;
    Widgets w(dlg);
    // The stored type is still WMTS, so this goes to the WMTS entry. The address has no key part
    // to replace by "CLEF", and nothing answers at it, hence the prepared answer.
    w.server->setText("localhost:1/wmts");
    auto seen = vtest::AnswerMessageBox(QMessageBox::Ok);
    w.ok->click();
    EXPECT_TRUE(seen->shown);
  }
  EXPECT_EQ(QSettings().value("inspireServerWMSC").toString(), "localhost:1/wmts");
}

TEST_F(WmscInspireDlgTest, TheKeyLinkOpensTheConsultationPageOverHttps) {
  TWmscInspireDlg dlg;
  Widgets w(dlg);
  ASSERT_NE(w.link, nullptr);
  dlg.show();
  // The label needs its final size before the click positions are computed from it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  vtest::UrlRecorder recorder;
  // Both schemes are caught, so a plain http link would be recorded and fail the comparison below
  // instead of opening a browser.
  QDesktopServices::setUrlHandler("https", &recorder, "Open");
  QDesktopServices::setUrlHandler("http", &recorder, "Open");
  // Click across the label until a click lands on the link.
  for (int y = 2; y < w.link->height() && recorder.urls.isEmpty(); y += 3)
    for (int x = 2; x < w.link->width() && recorder.urls.isEmpty(); x += 6)
      QTest::mouseClick(w.link, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
  // The handlers point to the local recorder and must be removed before it goes out of scope.
  QDesktopServices::unsetUrlHandler("https");
  QDesktopServices::unsetUrlHandler("http");
  // The loops stop at the first recorded address, so one is expected; if no click met the link,
  // this stops the test before the element is read.
  ASSERT_EQ(recorder.urls.size(), 1);
  EXPECT_EQ(recorder.urls[0], QUrl("https://pro.xuv.invalid/inspire-consultation/"));
}

}  // namespace
