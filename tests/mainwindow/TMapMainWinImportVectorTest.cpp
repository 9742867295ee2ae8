// The vector file imports from the window: the file-list commands (Shapefile, MIF/MID,
// GeoJSON), the multi-file commands (DXF, GeoPackage, Geoconcept) and the folder
// commands, with their questions, records, groups, progress and closing steps.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>

#include <cstdlib>
#include <string>
#include <vector>

#include "MapViewTestTools.h"
#include "TMapView.h"
#include "TestArtifacts.h"
#include "WindowHarness.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"

namespace vtest {
namespace {

// A window that counts its refreshes.
class CountingWin : public TMapMainWin {
 public:
  using TMapMainWin::TMapMainWin;
  void UpdateBase(bool viewOnly) override {
    updates++;
    TMapMainWin::UpdateBase(viewOnly);
  }
  int updates = 0;
};

// The folder question: what it was asked and what it answers.
struct FolderQuestion {
  QString answer, caption, start;
  int asked = 0;
};
FolderQuestion g_Folder;
QString AnswerFolder(const QString& caption, const QString& start) {
  g_Folder.caption = caption;
  g_Folder.start = start;
  g_Folder.asked++;
  return g_Folder.answer;
}

void Write(const QString& path, const std::string& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

const QString kSample = QString::fromUtf8(VELMOR_TEST_DATA) + "/../../resources/sample/exemple/";

// One polygon file of the format under that path (stem and extension); broken gives a
// file whose header no reader accepts.
void WriteVector(const QString& ext, const QString& path, bool broken = false) {
  if (broken) {
    Write(path, std::string(12, '\x07') + "broken");
    return;
  }
  if (ext == ".shp") {
    const QString stem = path.left(path.size() - 4);
    QDir().mkpath(QFileInfo(path).path());
    for (const char* side : {".shp", ".shx", ".dbf", ".cpg"}) {
      ASSERT_TRUE(QFile::copy(kSample + "parcelles" + side, stem + side)) << stem.toStdString();
    }
  } else if (ext == ".mif") {
    Write(path,
          "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nColumns 1\n  nom Char(10)\n"
          "Data\n\nRegion 1\n  4\n650000 6860000\n650100 6860000\n650100 6860100\n"
          "650000 6860000\n");
    Write(path.left(path.size() - 4) + ".mid", "\"un\"\n");
  } else {
    Write(path,
          "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":"
          "{\"nom\":\"un\"},\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[[2.1,48.1],"
          "[2.2,48.1],[2.2,48.2],[2.1,48.1]]]}}]}");
  }
}

std::string Bytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The sources of the base, including those inside group maps.
size_t CountSources(const XGeoMap& map) {
  size_t n = 0;
  for (uint32_t i = 0; i < map.NbMap(); i++) n += 1 + CountSources(*map.SubMap(i));
  return n;
}

class ImportVectorTest : public MainWinTest {
 protected:
  void SetUp() override {
    MainWinTest::SetUp();
    SetAppFilePrompter(&files);
    m_SavedFolderDialog = TFileTool::FolderDialog;
    TFileTool::FolderDialog = AnswerFolder;
    g_Folder = FolderQuestion();
    root = QFile::decodeName(QByteArray::fromStdString(m_Temp.Path()));
  }
  void TearDown() override {
    TFileTool::FolderDialog = m_SavedFolderDialog;
    MainWinTest::TearDown();
  }

  TScriptedFilePrompter files;
  QString root;

 private:
  QString (*m_SavedFolderDialog)(const QString&, const QString&) = nullptr;
};

struct FileListCase {
  const char* ext;
  const char* key;
  const char* caption;
  const char* filter;
  const char* type;
  void (TMapMainWin::*command)();
};
const std::vector<FileListCase> kFileLists = {
    {".shp", "shp_path", "Sélectionnez le fichier Shapefile", "Fichiers Shapefile (*.shp)",
     "shapefile", &TMapMainWin::onImportShapefile},
    {".mif", "mif_path", "Sélectionnez le fichier MIF/MID", "Fichiers MIF/MID (*.mif)", "mifmid",
     &TMapMainWin::onImportMifMid},
    {".json", "geojson_path", "Sélectionnez le fichier GeoJSON", "Fichiers GeoJSON (*.json)",
     "geojson", &TMapMainWin::onImportGeoJson},
};

// Three files of which the second cannot be read: two records and two coloured classes,
// the key on the folder of the last file, no message; a cancelled dialog changes nothing;
// an accented file name gives its class and record in UTF-8.
TEST_F(ImportVectorTest, FileListCommandsImportEachReadableFileAndRememberTheFolder) {
  for (const FileListCase& c : kFileLists) {
    SCOPED_TRACE(c.type);
    TScriptedFilePrompter files;
    SetAppFilePrompter(&files);
    const QString ext = c.ext;
    const QString dir = root + "/" + c.type + "/t/2";
    for (const char* name : {"a", "b", "c"}) {
      WriteVector(ext, dir + "/" + name + ext, std::string(name) == "b");
    }
    const QString accented = root + "/" + c.type + QString::fromUtf8("/Données/été") + ext;
    WriteVector(ext, accented);
    QSettings().setValue(c.key, "/depart");
    CountingWin* win = OpenWindow<CountingWin>();

    // Cancelled: nothing happens, the key stays.
    files.Answer(QStringList());
    (win->*c.command)();
    ASSERT_EQ(files.Questions().size(), 1u);
    const TScriptedFilePrompter::Question q = files.Questions().back();
    EXPECT_EQ(q.kind, TScriptedFilePrompter::Kind::OpenFiles);
    EXPECT_EQ(q.caption, QString::fromUtf8(c.caption));
    EXPECT_EQ(q.filter, QString::fromUtf8(c.filter));
    EXPECT_EQ(q.folder, "/depart");
    EXPECT_TRUE(win->Base.Maps.empty());
    EXPECT_FALSE(win->isWindowModified());
    EXPECT_EQ(QSettings().value(c.key).toString(), "/depart");

    auto box = AnswerMessageBox(QMessageBox::Ok, 300);
    files.Answer(QStringList{dir + "/a" + ext, dir + "/b" + ext, dir + "/c" + ext});
    const int updates = win->updates;
    (win->*c.command)();
    EXPECT_EQ(InputRecords(*win), (std::vector<std::string>{
                                      std::string(c.type) + "|" + Bytes(dir + "/a" + ext) + "|",
                                      std::string(c.type) + "|" + Bytes(dir + "/c" + ext) + "|"}));
    EXPECT_EQ(win->updates - updates, 2);  // the closing steps once per file read
    EXPECT_EQ(win->Base.Maps.size(), 2u);
    ASSERT_EQ(win->Base.NbClass(), 2u);
    for (uint32_t i = 0; i < 2; i++) {
      const XGeoClass* cls = win->Base.Class(i);
      EXPECT_EQ(cls->ClassRepres.name, cls->Name());
      EXPECT_LT(cls->ClassRepres.color, 0x800000);  // a drawn pen, below 128 in red
      EXPECT_GE(cls->ClassRepres.color, 0);
    }
    EXPECT_TRUE(win->isWindowModified());
    EXPECT_EQ(QSettings().value(c.key).toString(), dir);
    CancelDialogAnswers();
    EXPECT_FALSE(box->shown) << box->text.toStdString();

    files.Answer(QStringList{accented});
    (win->*c.command)();
    EXPECT_NE(win->Base.FindClass("Données", "été"), nullptr) << DumpBase(win->Base);
    EXPECT_EQ(InputRecords(*win).back(), std::string(c.type) + "|" + Bytes(accented) + "|");
    EXPECT_EQ(QSettings().value(c.key).toString(), QFileInfo(accented).path());
  }
}

// One DXF: no group, the source straight in the base, whose frame is the source's.
TEST_F(ImportVectorTest, OneDxfFileGoesStraightIntoTheBaseWithoutAGroup) {
  const QString dxf = root + "/d/a.dxf";
  Write(dxf,
        "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nroutes\n10\n100.0\n20\n200.0\n11\n300.0\n21\n"
        "450.0\n0\nENDSEC\n0\nEOF\n");
  QSettings().setValue("dxf_path", "x.dxf");
  CountingWin* win = OpenWindow<CountingWin>();
  TScriptedFilePrompter files;
  SetAppFilePrompter(&files);
  files.Answer(QStringList{dxf});
  win->onImportDxf();
  ASSERT_EQ(files.Questions().size(), 1u);
  EXPECT_EQ(files.Questions()[0].caption,
            QString::fromUtf8("Choisissez un ou plusieurs fichiers DXF"));
  EXPECT_EQ(files.Questions()[0].filter, "Fichiers DXF (*.dxf)");
  EXPECT_EQ(files.Questions()[0].folder, "x.dxf");
  ASSERT_EQ(win->Base.Maps.size(), 1u);
  const XGeoMap* source = win->Base.Maps[0];
  EXPECT_EQ(source->NbMap(), 0u);  // the file's own source, not a group
  const XFrame base = win->Base.Frame(), own = source->Frame();
  EXPECT_EQ(base.Xmin, own.Xmin);
  EXPECT_EQ(base.Ymin, own.Ymin);
  EXPECT_EQ(base.Xmax, own.Xmax);
  EXPECT_EQ(base.Ymax, own.Ymax);
  EXPECT_EQ(own.Xmin, 100.0);
  EXPECT_EQ(own.Ymax, 450.0);
  EXPECT_EQ(InputRecords(*win), (std::vector<std::string>{"dxf|" + Bytes(dxf) + "|"}));
  EXPECT_EQ(QSettings().value("dxf_path").toString(), "a.dxf");
  EXPECT_TRUE(win->isWindowModified());
  EXPECT_GE(win->Base.NbClass(), 1u);
  for (uint32_t i = 0; i < win->Base.NbClass(); i++)
    EXPECT_FALSE(win->Base.Class(i)->ClassRepres.name.empty());
}

// Five GeoPackages, "Annuler" pressed while the second is read: the second finishes, the
// rest are not read; the group is named with the first file and holds both sources.
TEST_F(ImportVectorTest, GeoPackagesStopAfterTheFileDuringWhichAnnulerWasPressed) {
  if (!HaveOracle("ogr2ogr")) return;
  QStringList chosen;
  for (int i = 1; i <= 5; i++) {
    const QString json = root + QString("/g/%1.json").arg(i);
    WriteVector(".json", json);
    const QString gpkg = root + QString("/g/%1.gpkg").arg(i);
    const ProgramResult run = RunProgram(
        {"ogr2ogr", "-f", "GPKG", "-nln", "couche" + std::to_string(i), Bytes(gpkg), Bytes(json)});
    ASSERT_EQ(run.status, 0) << run.err;
    chosen << gpkg;
  }
  CountingWin* win = OpenWindow<CountingWin>();
  TScriptedFilePrompter files;
  SetAppFilePrompter(&files);
  files.Answer(chosen);
  WaitWatch progress;
  progress.CancelAt("Traitement de 2.gpkg");
  const int updates = win->updates;
  win->onImportGpkg();
  EXPECT_TRUE(progress.pressed);
  EXPECT_EQ(progress.ranges, (std::vector<std::pair<int, int>>{{0, 5}}));
  EXPECT_EQ(progress.labels, (QStringList{"Traitement de 1.gpkg", "Traitement de 2.gpkg"}));
  EXPECT_EQ(files.Questions()[0].filter, "Fichiers GeoPackage (*.gpkg *.gpk)");
  ASSERT_EQ(win->Base.Maps.size(), 1u);
  const XGeoMap* group = win->Base.Maps[0];
  EXPECT_EQ(group->Name(), Bytes(chosen[0]));
  EXPECT_EQ(group->NbMap(), 2u);
  EXPECT_EQ(InputRecords(*win), (std::vector<std::string>{"geopackage|" + Bytes(chosen[0]) + "|",
                                                          "geopackage|" + Bytes(chosen[1]) + "|"}));
  for (const XGeoLayer* layer : win->Base.Layers) {
    for (const XGeoClass* cls : layer->Classes) {
      for (const char* late : {"couche3", "couche4", "couche5"})
        EXPECT_EQ(cls->Name().find(late), std::string::npos) << cls->Name();
    }
  }
  EXPECT_GE(win->Base.NbClass(), 2u) << DumpBase(win->Base);
  EXPECT_EQ(QSettings().value("gpkg_path").toString(), "1.gpkg");
  EXPECT_EQ(win->updates - updates, 1);  // the closing steps once
  EXPECT_TRUE(win->isWindowModified());
}

// Five files that cannot be read (gone between the dialog and the import): no group, no
// record, and still the window is modified and refreshed once.
TEST_F(ImportVectorTest, MultiFileCommandsWithOnlyBrokenFilesLeaveNoGroup) {
  for (void (TMapMainWin::*command)() :
       {&TMapMainWin::onImportGeocon, &TMapMainWin::onImportDxf, &TMapMainWin::onImportGpkg}) {
    CountingWin* win = OpenWindow<CountingWin>();
    TScriptedFilePrompter files;
    SetAppFilePrompter(&files);
    QStringList chosen;
    for (int i = 1; i <= 5; i++) chosen << root + QString("/gone/%1.gxt").arg(i);
    files.Answer(chosen);
    WaitWatch progress;
    const int updates = win->updates;
    (win->*command)();
    EXPECT_EQ(progress.steps, 5);
    EXPECT_EQ(win->updates - updates, 1);
    EXPECT_TRUE(win->Base.Maps.empty()) << DumpBase(win->Base);
    EXPECT_TRUE(win->InputData.empty());
    EXPECT_TRUE(win->isWindowModified());
  }
}

// The tree root/a.shp, root/B/c.shp, root/d/e.shp, root/x.mif and a link root/d/up back to
// root.
class ImportFolderTest : public ImportVectorTest {
 protected:
  void SetUp() override {
    ImportVectorTest::SetUp();
    tree = root + "/root";
    WriteVector(".shp", tree + "/a.shp");
    WriteVector(".shp", tree + "/B/c.shp");
    WriteVector(".shp", tree + "/d/e.shp");
    WriteVector(".mif", tree + "/x.mif");
    ASSERT_TRUE(QFile::link(tree, tree + "/d/up"));
    g_Folder.answer = tree;
  }
  QString tree;
};

TEST_F(ImportFolderTest, TheTreeGoesIntoOneGroupInWalkOrderAndAnnulerDoesNotStopIt) {
  CountingWin* win = OpenWindow<CountingWin>();
  WaitWatch progress;
  progress.CancelAt(tree + "/a.shp");
  const int updates = win->updates;
  win->onImportShapefileFolder();
  EXPECT_EQ(g_Folder.caption, QString::fromUtf8("Répertoire des fichiers Shapefile"));
  EXPECT_TRUE(progress.pressed);
  EXPECT_EQ(progress.ranges, (std::vector<std::pair<int, int>>{{0, 3}}));
  EXPECT_EQ(progress.labels, (QStringList{tree + "/a.shp", tree + "/B/c.shp", tree + "/d/e.shp"}));
  EXPECT_EQ(progress.steps, 3);
  ASSERT_EQ(win->Base.Maps.size(), 1u);
  const XGeoMap* group = win->Base.Maps[0];
  EXPECT_EQ(group->Name(), Bytes(tree));
  ASSERT_EQ(group->NbMap(), 3u);
  // Each source takes the class of its file, in the layer of its folder.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"root", "a"}, {"B", "c"}, {"d", "e"}};
  for (uint32_t i = 0; i < 3; i++) {
    const XGeoClass* cls = win->Base.FindClass(expected[i].first, expected[i].second);
    ASSERT_NE(cls, nullptr) << DumpBase(win->Base);
    ASSERT_FALSE(cls->Objects.empty());
    EXPECT_TRUE(group->SubMap(i)->Contains(cls->Objects.front())) << i;
    EXPECT_EQ(cls->ClassRepres.name, expected[i].second);
  }
  EXPECT_EQ(InputRecords(*win),
            (std::vector<std::string>{"shapefile_folder|" + Bytes(tree) + "|"}));
  EXPECT_FALSE(win->Loading);
  EXPECT_TRUE(win->isWindowModified());
  EXPECT_EQ(win->updates - updates, 1);

  // Drawn: inside a parcel the top class's fill lies over the two beneath it (the same
  // parcels), the bottom one opaque, each class above at its transparency.
  win->View->ZoomTotal();
  ASSERT_TRUE(WaitFor([&] { return !win->View->GrabView().isNull(); }, 20000));
  ASSERT_TRUE(Settle(win->View, 20000));
  const QImage image = win->View->GrabView().toImage().convertToFormat(QImage::Format_RGB32);
  SaveArtifact(image, "import-folder");
  const XGeoClass* top = win->Base.Class(2);
  const XGeoClass* middle = win->Base.Class(1);
  const XGeoClass* bottom = win->Base.Class(0);
  ASSERT_EQ(top->Name(), "e");
  auto channel = [](int32_t colour, int shift) { return (colour >> shift) & 0xFF; };
  auto blend = [](double over, double under, int transparency) {
    const double t = 0.01 * transparency;
    return over * (1 - t) + under * t;
  };
  bool checked = false;
  for (const XGeoVector* object : top->Objects) {
    double c = 0, r = 0;
    const XFrame f = object->Frame();
    win->View->Ground2Pixel(0.5 * (f.Xmin + f.Xmax), 0.5 * (f.Ymin + f.Ymax), &c, &r);
    const int x = int(c), y = int(r);
    if (x < 3 || y < 3 || x + 3 >= image.width() || y + 3 >= image.height()) continue;
    // A pixel inside a parcel, away from the outlines: its neighbours are alike.
    bool even = true;
    for (int dy = -2; dy <= 2 && even; dy++)
      for (int dx = -2; dx <= 2 && even; dx++)
        even = image.pixel(x + dx, y + dy) == image.pixel(x, y);
    if (!even) continue;
    const QRgb seen = image.pixel(x, y);
    const int got[3] = {qRed(seen), qGreen(seen), qBlue(seen)};
    for (int k = 0; k < 3; k++) {
      const int shift = 16 - 8 * k;
      const double under =
          blend(channel(middle->ClassRepres.fill_color, shift),
                channel(bottom->ClassRepres.fill_color, shift), middle->ClassRepres.transparency);
      const double want =
          blend(channel(top->ClassRepres.fill_color, shift), under, top->ClassRepres.transparency);
      EXPECT_LE(std::abs(got[k] - want), 2.0) << "channel " << k << " at " << x << "," << y;
    }
    checked = true;
    break;
  }
  EXPECT_TRUE(checked) << "no parcel centre away from the outlines";

  // The project written and read again gives the same base.
  const std::string before = DumpBase(win->Base);
  CountingWin* fresh = SaveAndReopen(win, root + "/p.xap");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(DumpBase(fresh->Base), before);
}

TEST_F(ImportFolderTest, OtherFolderCommandsTakeOnlyTheirPattern) {
  CountingWin* win = OpenWindow<CountingWin>();
  win->onImportMifMidFolder();
  EXPECT_EQ(g_Folder.caption, QString::fromUtf8("Répertoire des fichiers MIF/MID"));
  ASSERT_EQ(win->Base.Maps.size(), 1u);
  EXPECT_EQ(win->Base.Maps[0]->NbMap(), 1u);
  EXPECT_EQ(InputRecords(*win), (std::vector<std::string>{"mifmid_folder|" + Bytes(tree) + "|"}));

  // A folder of ".mif" files only, taken by the Shapefile command: nothing stays.
  const QString mifOnly = root + "/mif";
  WriteVector(".mif", mifOnly + "/x.mif");
  g_Folder.answer = mifOnly;
  CountingWin* other = OpenWindow<CountingWin>();
  WaitWatch progress;
  const int updates = other->updates;
  other->onImportShapefileFolder();
  EXPECT_EQ(progress.ranges, (std::vector<std::pair<int, int>>{{0, 0}}));
  EXPECT_TRUE(other->Base.Maps.empty());
  EXPECT_TRUE(other->InputData.empty());
  EXPECT_FALSE(other->isWindowModified());
  EXPECT_FALSE(other->Loading);
  EXPECT_EQ(other->updates - updates, 1);  // the panels are refreshed all the same

  // A cancelled folder question does nothing at all.
  g_Folder.answer = QString();
  other->onImportGeoJsonFolder();
  EXPECT_EQ(other->updates - updates, 1);
  EXPECT_TRUE(other->Base.Maps.empty());
}

// The workers of a reopened project: a folder that is gone answers false; no group puts
// the sources straight into the base.
TEST_F(ImportFolderTest, TheWorkersTakeNoGroupAndNoProgress) {
  TMapMainWin* win = OpenWindow();
  EXPECT_FALSE(win->ImportShapefileFolder(Bytes(root + "/absent"), nullptr, nullptr));
  EXPECT_TRUE(win->ImportShapefileFolder(Bytes(tree), nullptr, nullptr));
  EXPECT_EQ(win->Base.Maps.size(), 3u);
  EXPECT_TRUE(win->ImportGeoJsonFolder(Bytes(tree), nullptr, nullptr));
  EXPECT_EQ(win->Base.Maps.size(), 3u);
}

}  // namespace
}  // namespace vtest
