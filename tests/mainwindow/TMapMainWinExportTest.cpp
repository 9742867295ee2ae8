// The window's export commands: the class folders of the three vector formats against
// what ogrinfo reads back, the image catalogue against a reader of its own, the copy of
// the raster files with their side files, the failure box of what could not be written,
// and the six export dialogs opened with their inputs and their links to the view.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GdalOracles.h"
#include "TDecoupeDlg.h"
#include "TDecoupeMntDlg.h"
#include "TExportCsvDlg.h"
#include "TExportImageDlg.h"
#include "TExportKmlDlg.h"
#include "TExportMntDlg.h"
#include "TFilePrompter.h"
#include "TGeoRaster.h"
#include "TMapView.h"
#include "ViewFakes.h"
#include "WindowHarness.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XGeocon.h"
#include "XShapefile.h"

namespace {

using vtest::MainWinTest;

QString Q(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// The folder dialog of the commands: answers from a queue (none left: cancelled) and
// records each caption and start folder.
struct FolderScript {
  static std::deque<QString> answers;
  static QStringList captions, starts;
  static QString Show(const QString& caption, const QString& start) {
    captions << caption;
    starts << start;
    if (answers.empty()) return QString();
    const QString answer = answers.front();
    answers.pop_front();
    return answer;
  }
};
std::deque<QString> FolderScript::answers;
QStringList FolderScript::captions, FolderScript::starts;

// The entries of a folder, sorted, hidden ones included.
QStringList Entries(const std::string& folder) {
  QStringList list =
      QDir(Q(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  return list;
}

// A raster with the fields of a catalogue record, on an image path of the test's choice;
// no image is opened.
class TestRaster : public TGeoRaster {
 public:
  TestRaster(const std::string& path, double xmin, double ymax, double pixelSize, uint32_t w,
             uint32_t h) {
    m_nWidth = w;
    m_nHeight = h;
    m_nNbByteOut = 3;
    m_Path = path;
    const size_t slash = path.rfind('/');
    m_Name = slash == std::string::npos ? path : path.substr(slash + 1);
    m_Folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    SetGeoref(xmin, ymax, pixelSize);
  }
};

class ExportTest : public MainWinTest {
 protected:
  void SetUp() override {
    MainWinTest::SetUp();
    SetAppFilePrompter(&m_Prompter);
    m_SavedFolderDialog = TFileTool::FolderDialog;
    TFileTool::FolderDialog = FolderScript::Show;
    FolderScript::answers.clear();
    FolderScript::captions.clear();
    FolderScript::starts.clear();
    m_Window = OpenWindow();
    // The fixtures fill the base while no drawing reads it.
    m_Window->StopRendering();
    m_Dir = m_Temp.Path() + "/export";
    QDir().mkpath(Q(m_Dir));
  }
  void TearDown() override {
    TFileTool::FolderDialog = m_SavedFolderDialog;
    MainWinTest::TearDown();
  }

  // A source of the test's objects in the window's base, which then owns them.
  XGeoMap* Source() {
    auto* map = new XGeoMap;
    m_Window->Base.AddMap(map);
    return map;
  }
  template <class T>
  T* Add(XGeoMap* map, XGeoClass* cls, T* object) {
    map->AddObject(object);
    cls->AddVector(object);
    return object;
  }

  TScriptedFilePrompter m_Prompter;
  TMapMainWin* m_Window = nullptr;
  std::string m_Dir;

 private:
  QString (*m_SavedFolderDialog)(const QString&, const QString&) = nullptr;
};

// ----------------------------------------------------------------------------------
// Vector folder exports.

// Writes a shapefile by ogr2ogr from rows "WKT;NOM;N".
void WriteShapefile(const std::string& shp, const char* type,
                    const std::vector<std::vector<std::string>>& rows) {
  const std::string csv = shp.substr(0, shp.size() - 4) + ".csv";
  {
    std::ofstream out(csv);
    out << "WKT,NOM,N\n";
    for (const auto& row : rows) out << '"' << row[0] << "\"," << row[1] << ',' << row[2] << '\n';
  }
  const auto run =
      vtest::RunProgram({"ogr2ogr", "-f", "ESRI Shapefile", "-nlt", type, "-oo",
                         "AUTODETECT_TYPE=YES", "-oo", "KEEP_GEOM_COLUMNS=NO", shp, csv});
  ASSERT_EQ(run.status, 0) << run.err;
  QFile::remove(Q(csv));
}

class VectorExportTest : public ExportTest {
 protected:
  // Layer "routes": class r1 (three lines) drawn, r2 (two lines) hidden; layer "bati":
  // its one class b hidden; layer "x", renamed "../x" as a name read from a file may
  // be: class p (four points). Layers in that order.
  void SetUp() override {
    ExportTest::SetUp();
    if (!vtest::HaveTool("ogr2ogr") || !vtest::HaveTool("ogrinfo")) {
      m_NoOracle = true;
      return;
    }
    const std::string src = m_Temp.Path() + "/src";
    for (const char* folder : {"routes", "bati", "x"}) QDir().mkpath(Q(src + "/" + folder));
    WriteShapefile(src + "/routes/r1.shp", "LINESTRING",
                   {{"LINESTRING(650000 6860000,650100 6860050)", "Rue Haute", "1"},
                    {"LINESTRING(650200 6860000,650300 6860100,650350 6860000)", "Été", "2"},
                    {"LINESTRING(650000 6860500,650010 6860510)", "Impasse", "30"}});
    WriteShapefile(src + "/routes/r2.shp", "LINESTRING",
                   {{"LINESTRING(650000 6861000,650100 6861050)", "Chemin", "4"},
                    {"LINESTRING(650000 6861100,650100 6861150)", "Sentier", "5"}});
    WriteShapefile(src + "/bati/b.shp", "POLYGON",
                   {{"POLYGON((650000 6860000,650010 6860000,650010 6860010,650000 6860000))",
                     "Maison", "6"}});
    WriteShapefile(src + "/x/p.shp", "POINT",
                   {{"POINT(650001 6860001)", "Borne", "7"},
                    {"POINT(650002 6860002)", "Puits", "8"},
                    {"POINT(650003 6860003)", "Croix", "9"},
                    {"POINT(650004 6860004)", "Arbre", "10"}});
    XGeoBase& base = m_Window->Base;
    for (const char* file : {"routes/r1.shp", "routes/r2.shp", "bati/b.shp", "x/p.shp"}) {
      ASSERT_NE(ImportShapefile(&base, src + "/" + file), nullptr) << file;
      m_Sources.push_back(src + "/" + file);
    }
    base.FindClass("routes", "r2")->SetVisible(false);
    base.FindClass("bati", "b")->SetVisible(false);
    base.FindLayer("x")->SetName("../x");
    m_Out = m_Temp.Path() + "/out";
    QDir().mkpath(Q(m_Out));
  }

  bool m_NoOracle = false;
  std::vector<std::string> m_Sources;  // r1, r2, b, p
  std::string m_Out;
};

// What ogrinfo reads of a file: its features' values and whether it said anything on
// standard error.
struct OgrRead {
  std::vector<std::vector<std::string>> values;
  std::string err;
  long count = -1;
};
OgrRead ReadWithOgr(const std::string& path) {
  OgrRead read;
  const auto run = vtest::RunProgram({"ogrinfo", "-ro", "-al", path});
  read.err = run.err + (run.status == 0 ? "" : " (status " + std::to_string(run.status) + ")");
  read.values = vtest::OgrinfoValues(path);
  const size_t at = run.out.find("Feature Count: ");
  if (at != std::string::npos) read.count = std::stol(run.out.substr(at + 15));
  return read;
}

// A copy of an exported Geoconcept file behind the type header that GDAL's reader asks
// for (the export writes the records alone): the class and subclass of the first
// record, one text field per value, and the geometry fields of the kind.
std::string WithGeoconHeader(const std::string& file, int kind) {
  const std::string body = vtest::ReadFile(file);
  const size_t start = body.find('\n') + 1;
  std::vector<std::string> fields;
  std::istringstream record(body.substr(start, body.find('\n', start) - start));
  for (std::string field; std::getline(record, field, '\t');) fields.push_back(field);
  if (fields.size() < 5) return file;
  std::string header =
      "//$DELIMITER \"\t\"\n//$QUOTED-TEXT \"no\"\n//$CHARSET ANSI\n//$UNIT Distance=m\n"
      "//$FORMAT 2\n//$FIELDS\tClass=" +
      fields[1] + ";Subclass=" + fields[2] + ";Kind=" + std::to_string(kind) +
      ";Fields=Private#Identifier\tPrivate#Class\tPrivate#Subclass\tPrivate#Name\t"
      "Private#NbFields";
  for (int i = 1; i <= std::stoi(fields[4]); ++i) header += "\tF" + std::to_string(i);
  header += "\tPrivate#X\tPrivate#Y";
  if (kind == 2) header += "\tPrivate#XP\tPrivate#YP\tPrivate#Graphics";
  const std::string copy = file + ".ogr.gxt";
  vtest::WriteFile(copy, header + "\n" + body);
  return copy;
}

TEST_F(VectorExportTest, DrawnClassesGoToOneFolderPerLayerInsideTheChosenOne) {
  if (m_NoOracle) VTEST_MISSING_ORACLE("ogr2ogr, ogrinfo");
  const struct {
    void (TMapMainWin::*command)();
    std::vector<const char*> extensions;  // of the file set of a class
    bool geocon;                          // ogrinfo reads the counts of a copy behind a type header
  } cases[] = {
      {&TMapMainWin::onExportShapefile, {".dbf", ".shp", ".shx"}, false},
      {&TMapMainWin::onExportMifMid, {".mid", ".mif"}, false},
      {&TMapMainWin::onExportGeocon, {".gxt"}, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extensions.back());
    const std::string out = m_Out + "/" + std::to_string(n++);
    QDir().mkpath(Q(out));
    FolderScript::answers.push_back(Q(out));
    FolderScript::captions.clear();
    FolderScript::starts.clear();
    const QStringList outsideBefore = Entries(m_Out);
    const QString remembered = TFileTool::LastOutputFolder;
    vtest::WaitWatch progress;
    auto box = vtest::AnswerMessageBox(QMessageBox::Ok, 1000);
    TMapMainWin* win = m_Window;
    (win->*c.command)();
    EXPECT_FALSE(box->shown) << box->text.toStdString();
    // Every class of the drawn layers is shown and stepped, the hidden ones too.
    EXPECT_EQ(progress.ranges, (std::vector<std::pair<int, int>>{{0, 4}}));
    EXPECT_EQ(progress.labels, (QStringList{"Export de la classe r1", "Export de la classe r2",
                                            "Export de la classe b", "Export de la classe p"}));
    EXPECT_EQ(progress.steps, 4);
    // No start folder of its own: the dialog opens at the remembered output folder.
    EXPECT_EQ(FolderScript::captions, QStringList{QString::fromUtf8("Répertoire de destination")});
    EXPECT_EQ(FolderScript::starts, QStringList{remembered});
    // The chosen folder became the remembered output folder.
    EXPECT_EQ(TFileTool::LastOutputFolder, Q(out));
    // No folder for "bati", whose one class is hidden; "../x" stays inside.
    EXPECT_EQ(Entries(out), (QStringList{".._x", "routes"}));
    EXPECT_EQ(Entries(m_Out), outsideBefore);
    EXPECT_FALSE(QFileInfo::exists(Q(m_Temp.Path() + "/x")));
    QStringList routes, points;
    for (const char* e : c.extensions) {
      routes << QString("r1") + e;
      points << QString("p") + e;
    }
    routes.sort();
    points.sort();
    EXPECT_EQ(Entries(out + "/routes"), routes);
    EXPECT_EQ(Entries(out + "/.._x"), points);

    const std::string main =
        c.extensions.back() == std::string(".shx") ? ".shp" : c.extensions.back();
    const struct {
      std::string written, source;
      int kind;  // Geoconcept kind: 1 point, 2 line
    } pairs[] = {{out + "/routes/r1" + main, m_Sources[0], 2},
                 {out + "/.._x/p" + main, m_Sources[3], 1}};
    for (const auto& [written, source, kind] : pairs) {
      SCOPED_TRACE(written);
      const OgrRead expected = ReadWithOgr(source);
      // Our dBASE texts are Latin-1, which the written files do not name.
      std::unique_ptr<vtest::ScopedEnv> latin1;
      if (main == ".shp")
        latin1 = std::make_unique<vtest::ScopedEnv>("SHAPE_ENCODING", "ISO-8859-1");
      const OgrRead read = ReadWithOgr(c.geocon ? WithGeoconHeader(written, kind) : written);
      EXPECT_EQ(read.err, "");
      EXPECT_EQ(read.count, expected.count);
      if (!c.geocon) {
        EXPECT_EQ(read.values, expected.values);
      } else {
        // Our reader finds the same objects.
        XGeoBase back;
        ASSERT_TRUE(ImportGeocon(&back, written));
        size_t objects = 0;
        for (uint32_t i = 0; i < back.NbClass(); ++i) objects += back.Class(i)->Objects.size();
        EXPECT_EQ(long(objects), expected.count);
      }
    }
  }
  // A cancelled folder dialog writes nothing.
  const QStringList before = Entries(m_Out);
  m_Window->onExportShapefile();
  EXPECT_EQ(Entries(m_Out), before);
}

TEST_F(VectorExportTest, ACancelStopsAfterTheClassInHand) {
  if (m_NoOracle) VTEST_MISSING_ORACLE("ogr2ogr, ogrinfo");
  FolderScript::answers.push_back(Q(m_Out));
  vtest::WaitWatch progress;
  progress.CancelAt("Export de la classe r1");
  auto box = vtest::AnswerMessageBox(QMessageBox::Ok, 1000);
  m_Window->onExportShapefile();
  EXPECT_FALSE(box->shown) << box->text.toStdString();
  EXPECT_TRUE(progress.pressed);
  EXPECT_EQ(progress.labels, QStringList{"Export de la classe r1"});
  EXPECT_EQ(Entries(m_Out + "/routes"), (QStringList{"r1.dbf", "r1.shp", "r1.shx"}));
  EXPECT_EQ(Entries(m_Out + "/.._x"), QStringList());
}

TEST_F(VectorExportTest, ClassesThatCouldNotBeWrittenAreListed) {
  if (m_NoOracle) VTEST_MISSING_ORACLE("ogr2ogr, ogrinfo");
  // A folder where no one may create anything: a read-only one, or for the super-user,
  // whom the mode bits do not stop, a folder of the process file system.
  std::string out = m_Out;
  if (::geteuid() == 0) {
    out = "/proc/self";
  } else {
    ASSERT_EQ(::chmod(out.c_str(), 0555), 0);
  }
  FolderScript::answers.push_back(Q(out));
  auto seen = vtest::AnswerMessageBox(QMessageBox::Ok);
  m_Window->onExportShapefile();
  ::chmod(m_Out.c_str(), 0755);
  ASSERT_TRUE(seen->shown);
  EXPECT_EQ(seen->title, "Velmor");
  EXPECT_EQ(seen->text, QString::fromUtf8("2 fichier(s) n'ont pas pu être écrits :\n%1/routes/r1\n"
                                          "%1/.._x/p")
                            .arg(Q(out)));
  EXPECT_FALSE(m_Window->isWindowModified());
}

// ----------------------------------------------------------------------------------
// Image catalogue.

// The records of a catalogue file as a Python reader of the documented layout parses
// them: "state xmin xmax ymin ymax w h bytes pixel rotation path" lines, then "end" when
// the file ends right after the last record.
std::string ReadCatalogInPython(const std::string& file) {
  const auto run = vtest::RunProgram({"python3", "-c",
                                      "import struct,sys\n"
                                      "d=open(sys.argv[1],'rb').read()\n"
                                      "n=struct.unpack('<i',d[:4])[0]\n"
                                      "o=4\n"
                                      "for i in range(n):\n"
                                      "  v=struct.unpack('<I4dIIHdhI',d[o:o+60])\n"
                                      "  o+=60\n"
                                      "  p=d[o:o+v[-1]].decode()\n"
                                      "  o+=v[-1]\n"
                                      "  print(' '.join(repr(x) for x in v[:-1]), p)\n"
                                      "print('end' if o==len(d) else 'left %d' % (len(d)-o))\n",
                                      file});
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

TEST_F(ExportTest, CatalogueOfABaseWithoutRasterHoldsACountOfZero) {
  const std::string file = m_Dir + "/vide.cat";
  m_Prompter.Answer(Q(file));
  auto box = vtest::AnswerMessageBox(QMessageBox::Ok, 1000);
  m_Window->onExportImageCat();
  EXPECT_FALSE(box->shown) << box->text.toStdString();
  ASSERT_EQ(m_Prompter.Questions().size(), 1u);
  const auto& question = m_Prompter.Questions()[0];
  EXPECT_EQ(question.kind, TScriptedFilePrompter::Kind::SaveFile);
  EXPECT_EQ(question.caption, "Nom du fichier catalogue");
  EXPECT_EQ(question.folder, "");
  EXPECT_EQ(question.filter, "");
  EXPECT_EQ(vtest::ReadFile(file), std::string(4, '\0'));
  // Cancelled: no file.
  m_Window->onExportImageCat();
  EXPECT_EQ(Entries(m_Dir), QStringList{"vide.cat"});
}

TEST_F(ExportTest, CatalogueListsEveryImageRasterButNotTheWebLayers) {
  VTEST_REQUIRE_TOOL("python3");
  XGeoBase& base = m_Window->Base;
  XGeoMap* map = Source();
  XGeoClass* ortho = base.AddClass("Raster", "ortho");
  XGeoClass* hidden = base.AddClass("Raster", "scan");
  XGeoClass* web = base.AddClass("Raster", "wms");
  Add(map, ortho, new TestRaster("/data/ortho/a.tif", 650000, 6861000, 0.5, 200, 100));
  Add(map, ortho, new TestRaster("/data/ortho/b.tif", 650100, 6861000, 0.5, 200, 100));
  Add(map, hidden, new TestRaster("/data/scan/c é.tif", 640000, 6870000, 2.5, 40, 80));
  // A web layer: a raster without an image file.
  Add(map, web, new TestRaster("", 600000, 6900000, 10, 256, 256));
  hidden->SetVisible(false);
  base.SortClass();
  const std::string file = m_Dir + "/images.cat";
  m_Prompter.Answer(Q(file));
  auto box = vtest::AnswerMessageBox(QMessageBox::Ok, 1000);
  m_Window->onExportImageCat();
  EXPECT_FALSE(box->shown) << box->text.toStdString();
  // Every raster with an image, in the order of the sorted class list, the hidden
  // class too.
  std::vector<std::string> order;
  for (uint32_t i = 0; i < base.NbClass(); ++i)
    for (XGeoVector* v : base.Class(i)->Objects)
      if (!v->Filename().empty()) order.push_back(v->Filename());
  ASSERT_EQ(order.size(), 3u);
  const std::string read = ReadCatalogInPython(file);
  std::istringstream lines(read);
  std::vector<std::string> records;
  for (std::string line; std::getline(lines, line);) records.push_back(line);
  ASSERT_EQ(records.size(), 4u) << read;
  EXPECT_EQ(records[3], "end");
  for (size_t i = 0; i < 3; ++i) {
    const std::string& record = records[i];
    ASSERT_GE(record.size(), order[i].size());
    EXPECT_EQ(record.substr(record.size() - order[i].size()), order[i]) << record;
    if (order[i] == "/data/ortho/a.tif") {
      EXPECT_EQ(record,
                "22 650000.0 650100.0 6860950.0 6861000.0 200 100 3 0.5 0 /data/ortho/a.tif");
    }
    if (order[i] == "/data/scan/c é.tif") {
      EXPECT_EQ(record,
                "22 640000.0 640100.0 6869800.0 6870000.0 40 80 3 2.5 0 /data/scan/c é.tif");
    }
  }
}

TEST_F(ExportTest, CatalogueThatCannotBeWrittenIsReported) {
  const std::string file = m_Dir + "/absent/images.cat";
  m_Prompter.Answer(Q(file));
  auto seen = vtest::AnswerMessageBox(QMessageBox::Ok);
  m_Window->onExportImageCat();
  ASSERT_TRUE(seen->shown);
  EXPECT_EQ(seen->title, "Velmor");
  EXPECT_EQ(seen->text, QString::fromUtf8("1 fichier(s) n'ont pas pu être écrits :\n") + Q(file));
}

// ----------------------------------------------------------------------------------
// Raster file copy.

class RasterCopyTest : public ExportTest {
 protected:
  // Class "ortho" (drawn): a.tif with its .tfw, .tab, .grf and .xml, b.tif with its
  // .hdr and a hidden raster h.tif; class "scan" (hidden): c.tif; class "wms": a web
  // layer. d.tif lies in the destination already.
  void SetUp() override {
    ExportTest::SetUp();
    m_Src = m_Dir + "/images";
    m_Out = m_Dir + "/out";
    QDir().mkpath(Q(m_Src));
    QDir().mkpath(Q(m_Out));
    for (const char* name : {"a.tif", "a.tfw", "a.tab", "a.grf", "a.xml", "b.tif", "b.hdr", "h.tif",
                             "h.tfw", "c.tif", "c.tfw"})
      ASSERT_TRUE(vtest::WriteFile(m_Src + "/" + name, std::string("contenu de ") + name));
    ASSERT_TRUE(vtest::WriteFile(m_Out + "/d.tif", "déjà là"));
    ASSERT_TRUE(vtest::WriteFile(m_Out + "/d.tfw", "1\n0\n0\n-1\n0\n0\n"));
    XGeoBase& base = m_Window->Base;
    XGeoMap* map = Source();
    XGeoClass* ortho = base.AddClass("Raster", "ortho");
    XGeoClass* scan = base.AddClass("Raster", "scan");
    XGeoClass* web = base.AddClass("Raster", "wms");
    Add(map, ortho, new TestRaster(m_Src + "/a.tif", 0, 100, 1, 100, 100));
    Add(map, ortho, new TestRaster(m_Src + "/b.tif", 100, 100, 1, 100, 100));
    Add(map, ortho, new TestRaster(m_Src + "/h.tif", 200, 100, 1, 100, 100))->SetVisible(false);
    Add(map, ortho, new TestRaster(m_Out + "/d.tif", 300, 100, 1, 100, 100));
    Add(map, scan, new TestRaster(m_Src + "/c.tif", 0, 200, 1, 100, 100));
    Add(map, web, new TestRaster("", 0, 300, 1, 100, 100));
    scan->SetVisible(false);
    base.SortClass();
  }
  std::string m_Src, m_Out;
};

TEST_F(RasterCopyTest, DrawnImagesGoWithTheirSideFiles) {
  // d.tif, already there, is not touched: an hour-old date stays.
  const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
  {
    QFile d(Q(m_Out + "/d.tif"));
    ASSERT_TRUE(d.open(QIODevice::ReadWrite));
    ASSERT_TRUE(d.setFileTime(old, QFileDevice::FileModificationTime));
  }
  FolderScript::answers.push_back(Q(m_Out));
  vtest::WaitWatch progress;
  auto box = vtest::AnswerMessageBox(QMessageBox::Ok, 1000);
  m_Window->onExportRasterFile();
  EXPECT_FALSE(box->shown) << box->text.toStdString();
  // One step per drawn class, each drawn image named.
  EXPECT_EQ(progress.ranges, (std::vector<std::pair<int, int>>{{0, 3}}));
  EXPECT_EQ(progress.labels, (QStringList{"a.tif", "b.tif", "d.tif"}));
  EXPECT_EQ(progress.steps, 2);
  EXPECT_EQ(FolderScript::captions, QStringList{QString::fromUtf8("Répertoire de destination")});
  EXPECT_EQ(FolderScript::starts, QStringList{QString()});
  EXPECT_EQ(Entries(m_Out),
            (QStringList{"a.tab", "a.tfw", "a.tif", "b.hdr", "b.tif", "d.tfw", "d.tif"}));
  for (const char* name : {"a.tif", "a.tfw", "a.tab", "b.tif", "b.hdr"})
    EXPECT_EQ(vtest::ReadFile(m_Out + "/" + name), vtest::ReadFile(m_Src + "/" + name)) << name;
  EXPECT_EQ(vtest::ReadFile(m_Out + "/d.tif"), "déjà là");
  EXPECT_EQ(QFileInfo(Q(m_Out + "/d.tif")).lastModified().toSecsSinceEpoch(),
            old.toSecsSinceEpoch());
  EXPECT_FALSE(m_Window->isWindowModified());
}

TEST_F(RasterCopyTest, ACancelKeepsTheCopiesMadeAndStops) {
  FolderScript::answers.push_back(Q(m_Out));
  vtest::WaitWatch progress;
  progress.CancelAt("a.tif");
  auto box = vtest::AnswerMessageBox(QMessageBox::Ok, 1000);
  m_Window->onExportRasterFile();
  EXPECT_FALSE(box->shown) << box->text.toStdString();
  EXPECT_TRUE(progress.pressed);
  EXPECT_EQ(progress.labels, QStringList{"a.tif"});
  EXPECT_EQ(Entries(m_Out), (QStringList{"a.tab", "a.tfw", "a.tif", "d.tfw", "d.tif"}));
}

TEST_F(RasterCopyTest, APressOnAnnulerWithinAClassStopsAfterTheImage) {
  // The click is queued, as the user's is: it arrives only when events run, and a, b
  // and d share one class.
  TWinWait::SetTestObserver([](TWinWait& wait, TWinWait::Event event) {
    if (event != TWinWait::Event::Label || wait.Label() != "a.tif") return;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* progress = qobject_cast<QProgressDialog*>(top);
      QPushButton* button = progress ? progress->findChild<QPushButton*>() : nullptr;
      if (button) QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
    }
  });
  FolderScript::answers.push_back(Q(m_Out));
  m_Window->onExportRasterFile();
  TWinWait::SetTestObserver(nullptr);
  EXPECT_EQ(Entries(m_Out), (QStringList{"a.tab", "a.tfw", "a.tif", "d.tfw", "d.tif"}));
}

TEST_F(RasterCopyTest, TheSameImageUnderAnotherPathIsNotRemoved) {
  // The destination chosen through a link to the image's own folder: the copy would
  // first remove its own source.
  const std::string link = m_Dir + "/lien";
  ASSERT_EQ(::symlink(m_Out.c_str(), link.c_str()), 0);
  FolderScript::answers.push_back(Q(link));
  auto box = vtest::AnswerMessageBox(QMessageBox::Ok, 1000);
  m_Window->onExportRasterFile();
  EXPECT_FALSE(box->shown) << box->text.toStdString();
  EXPECT_EQ(vtest::ReadFile(m_Out + "/d.tif"), "déjà là");
  EXPECT_EQ(vtest::ReadFile(m_Out + "/d.tfw"), "1\n0\n0\n-1\n0\n0\n");
  EXPECT_EQ(vtest::ReadFile(m_Out + "/a.tif"), "contenu de a.tif");
}

TEST_F(RasterCopyTest, FailedCopiesAreListedAndTheOthersDone) {
  // b.tif has gone; its side file is still copied.
  ASSERT_TRUE(QFile::remove(Q(m_Src + "/b.tif")));
  FolderScript::answers.push_back(Q(m_Out));
  auto seen = vtest::AnswerMessageBox(QMessageBox::Ok);
  m_Window->onExportRasterFile();
  ASSERT_TRUE(seen->shown);
  EXPECT_EQ(seen->title, "Velmor");
  EXPECT_EQ(seen->text,
            QString::fromUtf8("1 fichier(s) n'ont pas pu être écrits :\n") + Q(m_Out + "/b.tif"));
  EXPECT_EQ(Entries(m_Out), (QStringList{"a.tab", "a.tfw", "a.tif", "b.hdr", "d.tfw", "d.tif"}));
}

// ----------------------------------------------------------------------------------
// The export dialogs.

// Runs the command; while its dialog is open, the check sees it, then it is closed.
// True when the dialog came and is gone after the command.
template <class Dialog>
bool RunDialog(TMapMainWin& win, void (TMapMainWin::*command)(),
               const std::function<void(Dialog*)>& check) {
  QPointer<Dialog> seen;
  auto answer = vtest::AnswerNextDialog([&](QDialog* d) {
    seen = qobject_cast<Dialog*>(d);
    EXPECT_NE(seen, nullptr) << d->metaObject()->className();
    if (seen) {
      EXPECT_EQ(d->parentWidget(), &win);
      EXPECT_TRUE(d->isModal());
      check(seen);
    }
    d->reject();
  });
  (win.*command)();
  return answer->shown && seen.isNull() && !win.findChild<Dialog*>();
}

TEST_F(ExportTest, ImageDialogGetsTheFramesAndReachesTheView) {
  VTEST_REQUIRE_TOOL("tiffinfo");
  XGeoBase& base = m_Window->Base;
  XGeoMap* map = Source();
  XGeoClass* cls = base.AddClass("Zones", "carre");
  Add(map, cls,
      new vtest::FakeVector(
          XGeoVectorPoly2D,
          {{1000, 1000}, {1000, 1200}, {1200, 1200}, {1200, 1000}, {1000, 1000}}));
  base.SortClass();
  base.UpdateFrame();
  TMapView* view = m_Window->View;
  view->SetSelectionFrame(XFrame(1010, 1020, 1110, 1120));
  view->ZoomResol(0.5);
  const XFrame whole = base.Frame();
  const std::string file = m_Dir + "/image.tif";
  const std::string tiles = m_Dir + "/dalles";
  QDir().mkpath(Q(tiles));
  view->SilentMode(true);
  EXPECT_TRUE(
      RunDialog<TExportImageDlg>(*m_Window, &TMapMainWin::onExportImage, [&](TExportImageDlg* dlg) {
        EXPECT_EQ(dlg->Current().Xmin, 1010);
        EXPECT_EQ(dlg->Current().Ymax, 1120);
        EXPECT_EQ(dlg->Whole().Xmin, whole.Xmin);
        EXPECT_EQ(dlg->Whole().Ymax, whole.Ymax);
        EXPECT_EQ(dlg->Resolution(), view->Resolution());
        XFrame f(1050, 1050, 1150, 1150);
        emit dlg->sgUpdateSelectionFrame(&f);
        EXPECT_EQ(view->SelectionFrame().Xmin, 1050);
        EXPECT_EQ(view->SelectionFrame().Ymax, 1150);
        const double before = view->Resolution();
        emit dlg->sgShowFrame();
        EXPECT_NE(view->Resolution(), before);
        emit dlg->sgExportFrame(Q(file), XFrame(1000, 1000, 1200, 1200), 1., 10, 3, 100, false);
        emit dlg->sgExportDallage(Q(tiles), "t", "_", "", 100, 100, XFrame(1000, 1000, 1200, 1200),
                                  1., 10, 3, 100, false);
      }));
  const auto info = vtest::RunProgram({"tiffinfo", file});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Image Width: 200 Image Length: 200"), std::string::npos) << info.out;
  EXPECT_FALSE(Entries(tiles).isEmpty());
  // An empty selection frame goes as it is; the dialog falls back on the whole frame.
  view->SetSelectionFrame(XFrame());
  EXPECT_TRUE(
      RunDialog<TExportImageDlg>(*m_Window, &TMapMainWin::onExportImage, [&](TExportImageDlg* dlg) {
        EXPECT_EQ(dlg->Current().Xmax, 0);
        EXPECT_EQ(dlg->Whole().Xmax, whole.Xmax);
      }));
}

TEST_F(ExportTest, OtherDialogsGetTheirInputsAndLinks) {
  TMapView* view = m_Window->View;
  view->SetSelectionFrame(XFrame(10, 20, 30, 40));
  view->ZoomResol(2.5);
  XGeoBase* base = &m_Window->Base;
  std::vector<XGeoVector*>* selection = &m_Window->Selection;
  EXPECT_TRUE(
      RunDialog<TExportMntDlg>(*m_Window, &TMapMainWin::onExportMnt, [&](TExportMntDlg* dlg) {
        EXPECT_EQ(dlg->Frame().Xmin, 10);
        EXPECT_EQ(dlg->Frame().Ymax, 40);
        EXPECT_EQ(dlg->Resolution(), view->Resolution());
        EXPECT_EQ(dlg->Base(), base);
        XFrame f(11, 21, 31, 41);
        emit dlg->sgUpdateSelectionFrame(&f);
        EXPECT_EQ(view->SelectionFrame().Xmin, 11);
        const double before = view->Resolution();
        emit dlg->sgShowFrame();
        EXPECT_NE(view->Resolution(), before);
      }));
  const std::string file = m_Dir + "/decoupe.tif";
  view->SilentMode(true);
  EXPECT_TRUE(
      RunDialog<TDecoupeDlg>(*m_Window, &TMapMainWin::onExportDecoupage, [&](TDecoupeDlg* dlg) {
        EXPECT_EQ(dlg->Base(), base);
        emit dlg->sgExportFrame(Q(file), XFrame(0, 0, 50, 50), 1., 10, 3, 100, false);
      }));
  EXPECT_TRUE(QFileInfo::exists(Q(file)));
  EXPECT_TRUE(
      RunDialog<TDecoupeMntDlg>(*m_Window, &TMapMainWin::onExportDecoupageMnt,
                                [&](TDecoupeMntDlg* dlg) { EXPECT_EQ(dlg->Base(), base); }));
  EXPECT_TRUE(
      RunDialog<TExportCsvDlg>(*m_Window, &TMapMainWin::onExportCsv, [&](TExportCsvDlg* dlg) {
        EXPECT_EQ(dlg->Base(), base);
        EXPECT_EQ(dlg->Selection(), selection);
      }));
  EXPECT_TRUE(
      RunDialog<TExportKmlDlg>(*m_Window, &TMapMainWin::onExportKml, [&](TExportKmlDlg* dlg) {
        EXPECT_EQ(dlg->Base(), base);
        EXPECT_EQ(dlg->Selection(), selection);
      }));
}

TEST_F(ExportTest, DialogCommandsWaitForTheirDialogsTheOthersAreEnabled) {
  const struct {
    const char* text;
    bool enabled;
  } rows[] = {{"Export sous forme d'image", false},
              {"Export de MNT", false},
              {"Export d'un découpage raster", false},
              {"Export d'un découpage de MNT", false},
              {"Export CSV", false},
              {"Export KML", false},
              {"Export Shapefile", true},
              {"Export MIF/MID", true},
              {"Export GéoConcept", true},
              {"Export d'un catalogue d'images", true},
              {"Export des fichiers raster", true}};
  for (const auto& row : rows) {
    QAction* action = m_Window->Action(QString::fromUtf8(row.text));
    ASSERT_NE(action, nullptr) << row.text;
    EXPECT_EQ(action->isEnabled(), row.enabled) << row.text;
  }
}

}  // namespace
