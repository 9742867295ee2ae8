// The WMS import dialog against the tests' local server: its server list, the
// capabilities request of "Connexion" and its failures, the table of layers and styles,
// and the layers that "OK" adds to the data base. Message boxes are answered by the
// view tests' routine; the settings live in a temporary home.
#include <QComboBox>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QTreeView>

#include <memory>
#include <string>

#include "DialogAnswer.h"
#include "TImportWMSDlg.h"
#include "TImportWMSItemModel.h"
#include "TWmsRaster.h"
#include "TestArtifacts.h"
#include "WmsTestTools.h"
#include "XAppPref.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XGeoPref.h"

using namespace wtest;

namespace {

// A root group without a name or boxes holding A (EPSG:4326 box first, then Lambert
// 93), B (a system listed without a box, no variant) and C (three styles).
std::string TableDocument(const std::string& declaration) {
  // Gives six table rows: two for A, one per box, one for B with an empty system, and three for C,
  // one per style. The title of B holds the two UTF-8 bytes of an accented e as escapes, so how it
  // reads depends on the declaration passed in. The second escape ends at the "s", which is not a
  // hexadecimal digit.
  return declaration +
         "<WMS_Capabilities version=\"1.3.0\"><Service><Name>WMS</Name><Title>Essai</Title>"
         "</Service><Capability><Request><GetMap><Format>image/png</Format></GetMap></Request>"
         "<Layer><Title>Racine</Title>"
         "<Layer><Name>A</Name><Title>Alpha</Title><CRS>EPSG:4326</CRS>"
         "<BoundingBox CRS=\"EPSG:4326\" minx=\"41\" miny=\"-5\" maxx=\"51\" maxy=\"10\"/>"
         "<BoundingBox CRS=\"EPSG:2154\" minx=\"100000\" miny=\"6000000\" maxx=\"1200000\" "
         "maxy=\"7100000\"/></Layer>"
         "<Layer><Name>B</Name><Title>R\xC3\xA9seau</Title><CRS>EPSG:4326</CRS></Layer>"
         "<Layer><Name>C</Name><Title>Trois</Title><Style><Name>s1</Name></Style>"
         "<Style><Name>s2</Name></Style><Style><Name>s3</Name></Style>"
         "<BoundingBox CRS=\"EPSG:2154\" minx=\"1\" miny=\"2\" maxx=\"3\" maxy=\"4\"/></Layer>"
         "</Layer></Capability></WMS_Capabilities>";
}

// Twelve named layers without styles under a root group.
std::string ManyLayers() {
  // Twelve layers take the row numbers up to 11, which is what tells a numeric sort from a text
  // sort. This is the 1.1.1 form, with SRS elements and no boxes.
  std::string doc =
      "<?xml version=\"1.0\"?><WMT_MS_Capabilities version=\"1.1.1\"><Capability><Request>"
      "<GetMap><Format>image/png</Format></GetMap></Request><Layer><Title>Racine</Title>";
  for (int i = 0; i < 12; i++)
    doc += "<Layer><Name>L" + std::to_string(i) + "</Name><SRS>EPSG:4326</SRS></Layer>";
  return doc + "</Layer></Capability></WMT_MS_Capabilities>";
}

// "roads" with the styles day and night in Lambert 93, "world" in EPSG:4326 only.
const char kRoads[] =
    "<?xml version=\"1.0\"?><WMS_Capabilities version=\"1.3.0\"><Capability><Request>"
    "<GetMap><Format>image/png</Format></GetMap></Request><Layer><Title>Racine</Title>"
    "<Layer><Name>roads</Name><Title>Routes</Title><Style><Name>day</Name></Style>"
    "<Style><Name>night</Name></Style><CRS>EPSG:2154</CRS>"
    "<BoundingBox CRS=\"EPSG:2154\" minx=\"600000\" miny=\"6600000\" maxx=\"700000\" "
    "maxy=\"6700000\"/></Layer>"
    "<Layer><Name>world</Name><Title>Monde</Title><CRS>EPSG:4326</CRS>"
    "<BoundingBox CRS=\"EPSG:4326\" minx=\"-90\" miny=\"-180\" maxx=\"90\" maxy=\"180\"/></Layer>"
    "</Layer></Capability></WMS_Capabilities>";

// What the dialog must add to an address; parameters already in the address come before it.
const char kRequestTail[] = "EXCEPTIONS=text/xml&SERVICE=WMS&REQUEST=GetCapabilities";

// One web server serves the whole suite, while each test gets its own home folder, settings and
// temporary folder. The two global preferences are saved and restored around each test.
class ImportWmsDlgTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<vtest::WebServer>();
    const std::string& root = server_->Folder();
    vtest::WriteFile(root + "/upper.xml",
                     TableDocument("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    vtest::WriteFile(root + "/lower.xml",
                     TableDocument("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    vtest::WriteFile(root + "/none.xml", TableDocument("<?xml version=\"1.0\"?>"));
    vtest::WriteFile(root + "/many.xml", ManyLayers());
    vtest::WriteFile(root + "/roads.xml", kRoads);
    // The result is kept instead of asserted here, so that each test reports the server's error
    // from SetUp. "/silent" takes a request without answering and drives the time-out; "/nowhere",
    // used below, has no route on purpose.
    started_ = server_->Start(R"([
      {"path": "/caps", "file": "upper.xml", "type": "text/xml"},
      {"path": "/lower", "file": "lower.xml", "type": "text/xml"},
      {"path": "/none", "file": "none.xml", "type": "text/xml"},
      {"path": "/many", "file": "many.xml", "type": "text/xml"},
      {"path": "/roads", "file": "roads.xml", "type": "text/xml"},
      {"path": "/html", "type": "text/html", "body": "<html><body>pas un WMS</body></html>"},
      {"path": "/silent", "silent": true}])",
                              root);
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(started_) << server_->Error();
    // A QSettings built without arguments finds its file from these two names, so they must be set
    // before the first one is used.
    QCoreApplication::setOrganizationName("XUV");
    QCoreApplication::setApplicationName("Movela");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Q(home_.Path() + "/.config"));
    // Stops the test before it could write to the real settings of the user who runs it.
    ASSERT_TRUE(QSettings().fileName().startsWith(Q(home_.Path())))
        << QSettings().fileName().toStdString();
    // Both preferences are globals of the process and would leak into later tests if they were not
    // saved before being changed.
    projection_ = XGeoPref::ProjDefault;
    timeout_ = XAppPref::WmsTimeout;
    XGeoPref::ProjDefault = 6;
    XAppPref::WmsTimeout = 20000;
  }
  void TearDown() override {
    XGeoPref::ProjDefault = projection_;
    XAppPref::WmsTimeout = timeout_;
  }

  static std::string Url(const std::string& path) { return server_->HttpUrl(path); }
  // Types the address and presses "Connexion".
  static void Connect(TImportWMSDlg& dlg, const std::string& address) {
    dlg.ServerBox()->setEditText(Q(address));
    // The click returns once the connection has ended, well or badly, so callers can check the
    // table and the server's request log on the next line.
    Button(dlg, "Connexion")->click();
  }
  static QPushButton* Button(TImportWMSDlg& dlg, const char* text) {
    for (QPushButton* button : dlg.findChildren<QPushButton*>())
      if (button->text() == QString::fromUtf8(text)) return button;
    // The ASSERT macros need a function returning void, hence a recorded failure followed by a
    // null result.
    ADD_FAILURE() << "no button " << text;
    return nullptr;
  }
  static QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); i++) items << box->itemText(i);
    return items;
  }
  // The cell of the table as shown (through the sort proxy).
  static QVariant Cell(TImportWMSDlg& dlg, int row, int column) {
    // The row is the position on screen after sorting, not the row of the source model.
    return dlg.Proxy()->index(row, column).data();
  }
  // Selects the shown rows whose name and style cells are those given.
  static void Select(TImportWMSDlg& dlg, const std::vector<std::pair<QString, QString>>& rows) {
    // Each match is added to the current selection, so several calls accumulate. A pair can match
    // more than one row: with the "/caps" table, A with an empty style selects rows 0 and 1. A
    // pair without a match is passed over silently.
    for (int r = 0; r < dlg.Proxy()->rowCount(); r++)
      for (const auto& [name, style] : rows)
        if (Cell(dlg, r, 1) == name && Cell(dlg, r, 4) == style)
          dlg.Table()->selectionModel()->select(
              dlg.Proxy()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // A message box answered with OK; the record tells whether one came and its texts.
  struct Box {
    std::shared_ptr<vtest::DialogSeen> seen;
    // Shared with the answering callback, which may still be armed when the Box itself has been
    // reassigned or has gone.
    std::shared_ptr<QString> text = std::make_shared<QString>();
  };
  static Box AnswerBox(int timeoutMs = 5000) {
    Box box;
    auto text = box.text;
    // Must be armed before the action that opens the box, because a modal box holds the calling
    // code until it is closed.
    box.seen = vtest::AnswerNextDialog(
        [text](QDialog* dialog) {
          // For a dialog that is not a message box the text stays empty, but the dialog is still
          // accepted so that the test does not hang.
          if (auto* message = qobject_cast<QMessageBox*>(dialog)) *text = message->text();
          dialog->accept();
        },
        timeoutMs);
    return box;
  }
  // Lets an armed answer that found no dialog give up.
  static void Expire(int timeoutMs) { QTest::qWait(timeoutMs + 100); }

  QStringList StoredServers() const { return QSettings().value("wmsServer").toStringList(); }
  // Tells a key that was never written from a stored empty list; StoredServers returns an empty
  // list for both.
  bool HasStoredServers() const { return QSettings().contains("wmsServer"); }

  static std::unique_ptr<vtest::WebServer> server_;
  static bool started_;
  // Must stay declared before homeEnv_, whose initial value reads its path. Members are destroyed
  // in reverse order, so the folder also outlives the variable that names it.
  vtest::TempDir home_;
  ScopedEnv homeEnv_{"HOME", home_.Path()};
  // The tests look at its entries after a connection to see that no temporary file is left behind.
  PrivateTemp temp_;
  // TearDown runs even when SetUp stops at its first assertion, and then writes back these initial
  // values instead of saved ones.
  int projection_ = 6;
  int timeout_ = 5000;
};

std::unique_ptr<vtest::WebServer> ImportWmsDlgTest::server_;
bool ImportWmsDlgTest::started_ = false;

TEST_F(ImportWmsDlgTest, StartsWithTheStoredServersThenTheExamples) {
  const QStringList examples = TImportWMSDlg::ExampleServers();
  ASSERT_EQ(examples.size(), 2);
  EXPECT_TRUE(examples[0].startsWith("http://") && examples[0].endsWith("/wms.cgi"));
  EXPECT_TRUE(examples[1].startsWith("http://") && examples[1].endsWith("/geoserver/wms"));
  // The "invalid" top-level domain is reserved and never resolves, so the examples cannot reach a
  // real host.
  for (const QString& example : examples) EXPECT_TRUE(QUrl(example).host().endsWith(".invalid"));

  QSettings().setValue("wmsServer",
                       QStringList{"http://a/wms", "http://b/wms", "http://a/wms", examples[1]});
  TImportWMSDlg dlg;
  EXPECT_EQ(dlg.windowTitle(), "Import d'une couche WMS");
  EXPECT_GE(dlg.minimumWidth(), 700);
  EXPECT_EQ(Items(dlg.ServerBox()),
            (QStringList{"http://a/wms", "http://b/wms", examples[1], examples[0]}));
  EXPECT_TRUE(dlg.ServerBox()->isEditable());
  EXPECT_EQ(dlg.ServerBox()->currentText(), "http://a/wms");
  EXPECT_EQ(dlg.Proxy()->sourceModel(), nullptr);

  QSettings().remove("wmsServer");
  TImportWMSDlg fresh;
  EXPECT_EQ(Items(fresh.ServerBox()), examples);
}

TEST_F(ImportWmsDlgTest, ConnexionAsksForTheCapabilities) {
  struct Case {
    const char* name;
    std::string address;
    std::string query;
  } cases[] = {
      {"an address without a query", Url("/caps"), kRequestTail},
      {"an address with a query", Url("/caps?map=x"), std::string("map=x&") + kRequestTail},
      {"a blank in the address", Url("/caps?map=a b"), std::string("map=a%20b&") + kRequestTail},
  };
  TImportWMSDlg dlg;
  XGeoBase base;
  dlg.Base = &base;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The server's log grows over the whole suite, so only the difference counts.
    const size_t before = server_->Requests("/caps").size();
    Connect(dlg, c.address);
    const auto requests = server_->Requests("/caps");
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().query, c.query);
    // The list keeps the address as typed, blank included, even though the request carries it as
    // %20.
    EXPECT_EQ(dlg.ServerBox()->itemText(0), Q(c.address));
    EXPECT_EQ(dlg.ServerBox()->currentText(), Q(c.address));
    EXPECT_EQ(dlg.Proxy()->rowCount(), 6);
    EXPECT_EQ(temp_.Entries(), QStringList());
  }
  // The layers' address has no blank.
  Select(dlg, {{"C", "s2"}});
  // The dialog still holds the last address of the loop, the one with "map=a b".
  dlg.accept();
  XGeoClass* cls = base.FindClass("Raster", "C_s2");
  ASSERT_TRUE(cls);
  ASSERT_EQ(cls->Objects.size(), 1u);
  auto* raster = dynamic_cast<TWmsRaster*>(cls->Objects[0]);
  ASSERT_TRUE(raster);
  // The blank is removed here, not encoded as in the capabilities request, and the address ends
  // with "&", ready for more parameters.
  EXPECT_EQ(raster->Server(), Url("/caps?map=ab") + "&");
  // Indices start at zero: s2 is the second of the three styles of C.
  EXPECT_EQ(raster->StyleIndex(), 1u);
}

TEST_F(ImportWmsDlgTest, AServerThatCannotBeReadShowsTheWarning) {
  TImportWMSDlg dlg;
  Connect(dlg, Url("/caps"));
  // Kept to tell, by comparing pointers, whether a failed connection has replaced the model.
  TImportWMSItemModel* shown = dlg.Model();
  ASSERT_TRUE(shown);
  ASSERT_EQ(dlg.Proxy()->rowCount(), 6);

  // No answer within WmsTimeout: the warning, and the previous table stays.
  XAppPref::WmsTimeout = 500;
  Box box = AnswerBox();
  Connect(dlg, Url("/silent"));
  EXPECT_TRUE(box.seen->shown);
  EXPECT_EQ(box.seen->title, "Connexion WMS");
  EXPECT_EQ(*box.text, QString::fromUtf8("Impossible de lire les données du serveur !"));
  EXPECT_EQ(dlg.Model(), shown);
  EXPECT_EQ(dlg.Proxy()->rowCount(), 6);
  // Reading a cell shows that the data behind the old table is still there, not just its row
  // count.
  EXPECT_EQ(Cell(dlg, 2, 2), QString::fromUtf8("Réseau"));
  EXPECT_EQ(temp_.Entries(), QStringList());

  // The next connection waits out the abandoned request, then reads the answer.
  XAppPref::WmsTimeout = 20000;
  Connect(dlg, Url("/many"));
  EXPECT_EQ(dlg.Proxy()->rowCount(), 12);

  // A document that is not a WMS one: the warning, and the table over what the
  // server model holds after the failed reading.
  box = AnswerBox();
  Connect(dlg, Url("/html"));
  EXPECT_TRUE(box.seen->shown);
  EXPECT_EQ(box.seen->title, "Connexion WMS");
  EXPECT_EQ(*box.text, QString::fromUtf8("Impossible de lire les données du serveur !"));
  // Unlike the time-out, an answer that arrived but could not be read empties the table.
  EXPECT_EQ(dlg.Proxy()->rowCount(), 0);
  EXPECT_EQ(temp_.Entries(), QStringList());

  // An error answer: silently nothing.
  Connect(dlg, Url("/many"));
  shown = dlg.Model();
  // No box is expected, so the limit is short: the test has to wait it out below.
  box = AnswerBox(200);
  Connect(dlg, Url("/nowhere"));
  EXPECT_FALSE(box.seen->shown);
  Expire(200);
  EXPECT_EQ(dlg.Model(), shown);
  EXPECT_EQ(dlg.Proxy()->rowCount(), 12);
  EXPECT_EQ(temp_.Entries(), QStringList());
}

TEST_F(ImportWmsDlgTest, TheTableListsEveryStyleOfTheNamedLayers) {
  TImportWMSDlg dlg;
  Connect(dlg, Url("/caps"));
  ASSERT_EQ(dlg.Proxy()->rowCount(), 6);
  ASSERT_EQ(dlg.Proxy()->columnCount(), 5);
  const QStringList headers = {"ID", "Nom", "Titre", "SRS/CRS", "Style"};
  for (int c = 0; c < 5; c++) EXPECT_EQ(dlg.Proxy()->headerData(c, Qt::Horizontal), headers[c]);
  // The ID numbers the rows, not the layers. A takes its system from each box in document order,
  // and B, which lists a system but has no box, shows none.
  const char* rows[6][5] = {
      {"0", "A", "Alpha", "EPSG:4326", ""},   {"1", "A", "Alpha", "EPSG:2154", ""},
      {"2", "B", "Réseau", "", ""},           {"3", "C", "Trois", "EPSG:2154", "s1"},
      {"4", "C", "Trois", "EPSG:2154", "s2"}, {"5", "C", "Trois", "EPSG:2154", "s3"},
  };
  for (int r = 0; r < 6; r++)
    for (int c = 0; c < 5; c++)
      EXPECT_EQ(Cell(dlg, r, c).toString(), QString::fromUtf8(rows[r][c])) << r << "," << c;
  EXPECT_EQ(dlg.Table()->columnWidth(0), 40);
  EXPECT_EQ(dlg.Table()->columnWidth(1), 100);
  EXPECT_EQ(dlg.Table()->columnWidth(2), 200);
  dlg.resize(760, 360);
  vtest::SaveArtifact(dlg.grab().toImage(), "wms-import");

  // The title's bytes read as UTF-8 only when the declaration names it, in any case.
  struct Case {
    const char* path;
    const char* title;
  } cases[] = {{"/lower", "Réseau"}, {"/none", "RÃ©seau"}, {"/caps", "Réseau"}};
  // Without a declared encoding the bytes C3 A9 are read as two Latin-1 characters, hence the
  // longer title for "/none".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Connect(dlg, Url(c.path));
    EXPECT_EQ(Cell(dlg, 2, 2), QString::fromUtf8(c.title));
  }
}

TEST_F(ImportWmsDlgTest, TheIdColumnSortsAsNumbers) {
  TImportWMSDlg dlg;
  Connect(dlg, Url("/many"));
  ASSERT_EQ(dlg.Proxy()->rowCount(), 12);
  dlg.Table()->sortByColumn(0, Qt::DescendingOrder);
  // Sorted as text, 9 would come first, ahead of 11.
  EXPECT_EQ(Cell(dlg, 0, 0).toUInt(), 11u);
  EXPECT_EQ(Cell(dlg, 0, 1), "L11");
  EXPECT_EQ(Cell(dlg, 2, 0).toUInt(), 9u);
  dlg.Table()->sortByColumn(0, Qt::AscendingOrder);
  // As text the order would be 0, 1, 10, 11, 2 and so on, which would put L8 in this row.
  EXPECT_EQ(Cell(dlg, 10, 1), "L10");
}

TEST_F(ImportWmsDlgTest, TheModelAnswersNothingForRowsTheServerNoLongerHolds) {
  TImportWMSItemModel model;
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_FALSE(model.headerData(0, Qt::Horizontal).isValid());
  XWmsServer server;
  const std::string file = server_->Folder() + "/upper.xml";
  ASSERT_TRUE(server.ReadCapabilities(file));
  model.SetServer(&server, true);
  ASSERT_EQ(model.rowCount(), 6);
  EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
  // With a server set, an unknown column gives an empty string, whereas another role or a vertical
  // header gives an invalid value.
  EXPECT_EQ(model.data(model.index(0, 7)), QString());
  EXPECT_EQ(model.headerData(9, Qt::Horizontal), QString());
  EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
  EXPECT_FALSE(model.data(model.index(5, 1), Qt::EditRole).isValid());
  // The unsigned type is what makes the sort proxy compare the IDs as numbers.
  EXPECT_EQ(model.data(model.index(5, 0)).typeId(), QMetaType::UInt);

  // The server is read again in place between these two calls, so the model keeps the same pointer
  // while its rows go from six to three.
  model.BeginServerChange();
  ASSERT_TRUE(server.ReadCapabilities(server_->Folder() + "/roads.xml"));
  model.EndServerChange();
  EXPECT_EQ(model.rowCount(), 3);
  EXPECT_FALSE(model.data(model.index(5, 1)).isValid());
  // Row 3 is the first one past the new end: two styles of roads and one row for world fill rows 0
  // to 2.
  EXPECT_FALSE(model.data(model.index(3, 0)).isValid());
}

TEST_F(ImportWmsDlgTest, OkAddsOneLayerPerSelectedRow) {
  XGeoBase base;
  // Both runs share one base, so the second meets the source and the classes made by the first.
  for (int run = 0; run < 2; run++) {
    SCOPED_TRACE(run);
    TImportWMSDlg dlg;
    dlg.Base = &base;
    Connect(dlg, Url("/roads"));
    // Connecting twice to one address puts it twice at the head of the list, and OK stores both
    // entries, as checked below.
    Connect(dlg, Url("/roads"));
    ASSERT_EQ(dlg.Proxy()->rowCount(), 3);
    Select(dlg, {{"roads", "day"}, {"roads", "night"}, {"world", ""}});
    Box box = AnswerBox(200);
    dlg.accept();
    EXPECT_FALSE(box.seen->shown) << "no message for the layer in another system";
    Expire(200);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(StoredServers(), Items(dlg.ServerBox()));
    EXPECT_EQ(StoredServers().mid(0, 2), (QStringList{Q(Url("/roads")), Q(Url("/roads"))}));
  }
  ASSERT_EQ(base.Maps.size(), 1u) << "the second run reuses the source";
  XGeoMap* map = base.FindMap("WMS");
  ASSERT_TRUE(map);
  // Two styles times two runs; the world layer adds no object.
  EXPECT_EQ(map->Objects.size(), 4u);
  for (const char* style : {"day", "night"}) {
    SCOPED_TRACE(style);
    XGeoClass* cls = base.FindClass("Raster", std::string("roads_") + style);
    ASSERT_TRUE(cls);
    ASSERT_EQ(cls->Objects.size(), 2u);
    for (XGeoVector* object : cls->Objects) {
      auto* raster = dynamic_cast<TWmsRaster*>(object);
      ASSERT_TRUE(raster);
      EXPECT_EQ(raster->OwnerClass, cls);
      EXPECT_TRUE(map->Contains(raster));
      EXPECT_EQ(raster->Name(), "roads");
      EXPECT_EQ(raster->CrsParameter(), "CRS=EPSG:2154");
      EXPECT_TRUE(raster->Frame().Equal(XFrame(600000., 6600000., 700000., 6700000.)));
    }
  }
  // The class name is the layer, an underscore and the style, so a layer without a style ends with
  // the underscore.
  XGeoClass* world = base.FindClass("Raster", "world_");
  ASSERT_TRUE(world) << "the class stays";
  // This layer is offered in EPSG:4326 only, so its class is created but the object is not kept.
  EXPECT_TRUE(world->Objects.empty());
  EXPECT_GE(base.NbClass(), 3u);
  EXPECT_LE(base.Frame().Xmin, 600000.);
  EXPECT_GE(base.Frame().Xmax, 700000.);
}

TEST_F(ImportWmsDlgTest, CancelStoresNothingAndOkWithoutSelectionAddsNothing) {
  {
    TImportWMSDlg dlg;
    Connect(dlg, Url("/roads"));
    Button(dlg, "Annuler")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // Connecting changed the list in the dialog, but it is written on OK, not on connection.
    EXPECT_FALSE(HasStoredServers());
  }
  XGeoBase base;
  TImportWMSDlg dlg;
  dlg.Base = &base;
  Connect(dlg, Url("/roads"));
  Button(dlg, "OK")->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // The server list is stored even when no row is selected.
  EXPECT_EQ(StoredServers(), Items(dlg.ServerBox()));
  // The source is not created ahead of need: without a selected row the base gets neither map nor
  // class.
  EXPECT_TRUE(base.Maps.empty());
  EXPECT_EQ(base.NbClass(), 0u);
}

}  // namespace
