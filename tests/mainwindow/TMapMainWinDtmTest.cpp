// The terrain-model import commands of the main window: one file, a virtual mosaic and
// a folder. Until the terrain models are read, the window's reader is replaced by a double
// that answers from the test's table (name, frame, result) and takes as data file the path,
// or the reserved temporary TIFF for the formats that are converted.
#include <QDir>
#include <QFile>
#include <QSettings>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "TGeoFDtm.h"
#include "TQtXImageFixtures.h"
#include "WindowHarness.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XPath.h"
#include "XStringTool.h"

namespace {

using vtest::InputRecords;
using vtest::MainWinTest;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Overrides the single virtual step that reads a terrain model, so the commands, dialogs, classes
// and records under test still run in the real window code.
class DtmWin : public TMapMainWin {
 public:
  explicit DtmWin(const QStringList& arguments) : TMapMainWin(arguments) {}

  struct Answer {
    std::string name;
    XFrame frame;
    bool ok = true;
  };
  // The answers by file name; a file not listed is read under its own name.
  std::map<std::string, Answer> Table;
  // Filled before any check in ImportDtmFile, so refused files appear here too. Tests read it to
  // learn which files were tried and in what order.
  std::vector<std::pair<std::string, std::string>> Calls;  // path, temporary name

  // Steps in order: log the call, filter by extension, look up the answer, then fill the model. A
  // refusal by extension or by the table returns before the model is touched.
  bool ImportDtmFile(XGeoFDtm* dtm, const std::string& path, const std::string& temp) override {
    Calls.emplace_back(path, temp);
    const XPath tool;
    const std::string ext = XStringTool::AsciiLower(tool.Extension(path.c_str()));
    const bool converted = ext == ".asc" || ext == ".xyz" || ext == ".hdr";
    // A .cog or .vrt file is refused here. That is how a test gets a file that the command tries
    // and that yields no model.
    if (!converted && ext != ".tif" && ext != ".xml") return false;
    // The key is the bare file name, so files of the same name in different folders share one
    // answer.
    const auto found = Table.find(tool.Name(path.c_str()));
    // An unlisted file gets its own name, a 10 by 10 frame and, from the member's default, ok =
    // true.
    const Answer answer = found != Table.end()
                              ? found->second
                              : Answer{tool.Name(path.c_str()), XFrame(0, 0, 10, 10)};
    if (!answer.ok) return false;
    dtm->SetName(answer.name);
    dtm->Bounds = answer.frame;
    // A conversion writes the reserved file, as the readers do.
    if (converted && !vtest::WriteFile(temp, "converted")) return false;
    // The data file tells the two kinds apart: zone.asc yields the reserved temporary name, while
    // b.tif yields its own path.
    dtm->SetDataFile(converted ? temp : path);
    return true;
  }
};

// The data files of the terrain models of a source, in order.
std::vector<std::string> DataFiles(const XGeoMap* map) {
  std::vector<std::string> files;
  // Follows the order of the source's objects, which the tests compare with the order of the
  // calls. Objects of other types are skipped.
  for (XGeoObject* obj : map->Objects)
    if (auto* dtm = dynamic_cast<XGeoFDtm*>(obj)) files.push_back(dtm->DataFilePath());
  return files;
}

std::vector<std::string> CalledPaths(const DtmWin& w) {
  std::vector<std::string> paths;
  for (const auto& call : w.Calls) paths.push_back(call.first);
  return paths;
}

class DtmCommandsTest : public MainWinTest {
 protected:
  void SetUp() override {
    MainWinTest::SetUp();
    // FolderDialog is a static function pointer shared by the whole program. It is saved here and
    // put back in TearDown, so that a replacement made by one test does not reach the next.
    m_SavedFolderDialog = TFileTool::FolderDialog;
    SetAppFilePrompter(&files);
  }
  void TearDown() override {
    TFileTool::FolderDialog = m_SavedFolderDialog;
    MainWinTest::TearDown();
  }
  // Creates the missing parent folders first, so a name such as "dalles/sub/e.asc" works. The
  // content rarely matters, since the double does not read it; only the mosaics pass real text.
  // EXPECT is used because ASSERT cannot return from a function that has a result.
  std::string Touch(const std::string& name, const std::string& bytes = "x") {
    const std::string path = m_Temp.File(name);
    QDir().mkpath(QFileInfo(Q(path)).absolutePath());
    EXPECT_TRUE(vtest::WriteFile(path, bytes));
    return path;
  }
  TScriptedFilePrompter files;

 private:
  QString (*m_SavedFolderDialog)(const QString&, const QString&) = nullptr;
};

TEST_F(DtmCommandsTest, OneFileBecomesOneSourceAndOneDtmClass) {
  const std::string asc = Touch("mnt/zone.asc");
  DtmWin& w = *OpenWindow<DtmWin>();
  // The model's name differs from the file's on purpose: the class looked up below must be "Zone
  // 1", whereas the source is named by the full path.
  w.Table["zone.asc"] = {"Zone 1", XFrame(650000, 6860000, 651000, 6861000)};
  files.Answer(Q(asc));
  w.onImportDtm();

  ASSERT_EQ(files.Questions().size(), 1u);
  EXPECT_EQ(files.Questions()[0].kind, TScriptedFilePrompter::Kind::OpenFile);
  EXPECT_EQ(files.Questions()[0].caption, "Sélectionnez le fichier MNT");
  EXPECT_EQ(files.Questions()[0].filter,
            "Fichiers MNT (*.asc *.tif *.xml *.xyz *.hdr *.vrt *.cog)");
  EXPECT_EQ(QSettings().value("dtm_path").toString(), Q(m_Temp.File("mnt")));
  // A record has three fields, the kind, the path and a third one that is empty here, hence the
  // closing bar.
  EXPECT_EQ(InputRecords(w), std::vector<std::string>{"dtm|" + asc + "|"});
  EXPECT_TRUE(w.isWindowModified());
  ASSERT_EQ(w.Calls.size(), 1u);
  // The reserved name is a new name of the private temporary folder.
  const std::string temp = w.Calls[0].second;
  EXPECT_EQ(QFileInfo(Q(temp)).absolutePath(), PrivateFolder());
  EXPECT_TRUE(QString::fromStdString(temp).endsWith(".tif"));
  ASSERT_EQ(w.Base.Maps.size(), 1u);
  EXPECT_EQ(w.Base.Maps[0]->Name(), asc);
  EXPECT_EQ(DataFiles(w.Base.Maps[0]), std::vector<std::string>{temp});
  XGeoClass* cls = w.Base.FindClass("DTM", "Zone 1");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->Objects.size(), 1u);
  const XGeoRepres& repres = cls->ClassRepres;
  EXPECT_EQ(repres.name, "DTM");
  EXPECT_EQ(repres.zorder, 0u);
  EXPECT_EQ(repres.size, 2);
  // The cast makes the comparison unsigned, so a colour with its top bit set compares equal
  // whatever the sign of the field's type.
  EXPECT_EQ(uint32_t(repres.color), 0xFFFF00FFu);
  EXPECT_EQ(repres.fill_color, -1);
  EXPECT_EQ(w.Base.Maps[0]->Objects[0]->Frame().Xmax, 651000.);

  // The same TIFF twice: two sources, each with its DTM, in the one class of its name.
  const std::string tif = Touch("mnt/b.tif");
  // b.tif is not in the table, so both imports give a model named "b.tif". The sources go from one
  // to three, while the class ends with two objects.
  files.Answer(Q(tif));
  w.onImportDtm();
  files.Answer(Q(tif));
  w.onImportDtm();
  EXPECT_EQ(w.Base.Maps.size(), 3u);
  EXPECT_EQ(w.Base.FindClass("DTM", "b.tif")->Objects.size(), 2u);
  EXPECT_EQ(DataFiles(w.Base.Maps[2]), std::vector<std::string>{tif});
}

TEST_F(DtmCommandsTest, AFileThatIsNotReadAddsNothingButItsFolderIsKept) {
  DtmWin& w = *OpenWindow<DtmWin>();
  // With ok false the double returns before using the frame, so an empty one will do.
  w.Table["bad.asc"] = {"bad", XFrame(), false};
  // The two files fail by different routes: bad.asc by its table answer, x.cog by its extension.
  // Their folders differ, so a folder left over from the first pass would fail the second.
  for (const std::string& path : {Touch("essai/bad.asc"), Touch("cog/x.cog")}) {
    SCOPED_TRACE(path);
    files.Answer(Q(path));
    w.onImportDtm();
    EXPECT_EQ(QSettings().value("dtm_path").toString(), QFileInfo(Q(path)).absolutePath());
    EXPECT_TRUE(w.Base.Maps.empty());
    EXPECT_EQ(w.Base.FindLayer("DTM"), nullptr);
    EXPECT_TRUE(w.InputData.empty());
    EXPECT_FALSE(w.isWindowModified());
  }
}

TEST_F(DtmCommandsTest, WithoutTerrainModelReadersNothingIsAdded) {
  // The stand-in of the terrain model refuses every file, reopened records included.
  const std::string asc = Touch("mnt/a.asc");
  // Opened without a type argument, this is the plain window, so its own ImportDtmFile runs
  // instead of the double's.
  TMapMainWin* w = OpenWindow();
  EXPECT_FALSE(w->ImportDtm(asc, nullptr, nullptr));
  // The folder import reports success even though none of its files was read, unlike the import of
  // a single file above.
  EXPECT_TRUE(w->ImportDtmFolder(m_Temp.File("mnt"), ""));
  EXPECT_TRUE(w->Base.Maps.empty());
  // Set by hand so that the saved project holds a terrain record to replay. After reopening, its
  // three fields must still be there although no source came of it: a failed read does not drop
  // the record.
  w->InputData = {"dtm", asc, ""};
  w = SaveAndReopen(w, Q(m_Temp.File("dtm.xap")));
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->Base.Maps.empty());
  EXPECT_EQ(w->InputData.size(), 3u);
}

TEST_F(DtmCommandsTest, AMosaicOfGdalImportsItsTilesIntoOneSource) {
  VTEST_REQUIRE_TOOL("gdalbuildvrt");
  const std::string mnt = m_Temp.File("mnt");
  QDir().mkpath(Q(mnt + "/dalles"));
  ftest::TiffLayout layout;
  // Each tile is 4 by 4 samples of 32-bit floating point, which is what sample format 3 means in
  // TIFF; hence the 16 floats in z.
  layout.w = layout.h = 4;
  layout.bits = 32;
  layout.sampleFormat = 3;
  layout.pixelSize = 1.;
  const std::vector<float> z(16, 12.5f);
  for (int i = 1; i <= 2; i++) {
    // With 1 unit per pixel a tile is 4 wide, so the origins 650000 and 650004 put the two side by
    // side without gap or overlap.
    layout.x0 = 650000. + 4 * (i - 1);
    layout.y0 = 6860004.;
    ASSERT_TRUE(ftest::WriteTiff(mnt + "/dalles/t" + std::to_string(i) + ".tif", layout, z.data()));
  }
  const std::string vrt = mnt + "/m.vrt";
  ASSERT_EQ(vtest::RunProgram({"gdalbuildvrt", vrt, mnt + "/dalles/t1.tif", mnt + "/dalles/t2.tif"})
                .status,
            0);
  DtmWin& w = *OpenWindow<DtmWin>();
  files.Answer(Q(vrt));
  w.onImportDtm();
  EXPECT_EQ(CalledPaths(w),
            (std::vector<std::string>{mnt + "/dalles/t1.tif", mnt + "/dalles/t2.tif"}));
  ASSERT_EQ(w.Base.Maps.size(), 1u);
  EXPECT_EQ(w.Base.Maps[0]->Name(), vrt);
  EXPECT_EQ(w.Base.Maps[0]->Objects.size(), 2u);
  // The double names the tiles t1.tif and t2.tif, yet both land in one class named after the
  // mosaic.
  XGeoClass* cls = w.Base.FindClass("DTM", "m.vrt");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->Objects.size(), 2u);
  EXPECT_EQ(cls->ClassRepres.name, "DTM");
  // Unlike a single file, a mosaic leaves no input record and does not mark the window as
  // modified.
  EXPECT_TRUE(w.InputData.empty());
  EXPECT_FALSE(w.isWindowModified());
}

TEST_F(DtmCommandsTest, AHandEditedMosaicReadsItsFirstBandsSourcesComplexFirst) {
  // Band 1 lists s.tif, c1, c2, an empty name, c1 again and s.tif again. The expected reads are
  // c1, c2, c1, s.tif, s.tif: complex sources first, each group in file order, the empty name
  // skipped and band 2 ignored. Names marked relativeToVRT are joined to the mosaic's folder;
  // /abs/c2.tif is taken as written.
  const std::string vrt = Touch(
      "mnt/edit.vrt",
      "<VRTDataset rasterXSize=\"8\" rasterYSize=\"8\">\n"
      " <VRTRasterBand dataType=\"Float32\" band=\"1\">\n"
      "  <SimpleSource><SourceFilename relativeToVRT=\"1\">s.tif</SourceFilename></SimpleSource>\n"
      "  <ComplexSource><SourceFilename relativeToVRT=\"1\">dalles/c1.asc</SourceFilename>"
      "</ComplexSource>\n"
      "  <ComplexSource><SourceFilename>/abs/c2.tif</SourceFilename></ComplexSource>\n"
      "  <ComplexSource><SourceFilename></SourceFilename></ComplexSource>\n"
      "  <ComplexSource><SourceFilename relativeToVRT=\"1\">dalles/c1.asc</SourceFilename>"
      "</ComplexSource>\n"
      "  <SimpleSource><SourceFilename relativeToVRT=\"1\">s.tif</SourceFilename></SimpleSource>\n"
      " </VRTRasterBand>\n"
      " <VRTRasterBand dataType=\"Float32\" band=\"2\">\n"
      "  <ComplexSource><SourceFilename>b2.tif</SourceFilename></ComplexSource>\n"
      " </VRTRasterBand>\n"
      "</VRTDataset>\n");
  const std::string mnt = m_Temp.File("mnt");
  DtmWin& w = *OpenWindow<DtmWin>();
  vtest::WaitWatch progress;
  files.Answer(Q(vrt));
  w.onImportDtm();
  EXPECT_EQ(CalledPaths(w),
            (std::vector<std::string>{mnt + "/dalles/c1.asc", "/abs/c2.tif", mnt + "/dalles/c1.asc",
                                      mnt + "/s.tif", mnt + "/s.tif"}));
  // The labels show the names as the mosaic writes them, not the joined paths that are read.
  EXPECT_EQ(progress.labels,
            (QStringList{"Import du fichier dalles/c1.asc", "Import du fichier /abs/c2.tif",
                         "Import du fichier dalles/c1.asc", "Import du fichier s.tif",
                         "Import du fichier s.tif"}));
  // Each conversion of the ASCII grid has its own file; the TIFF is kept once.
  ASSERT_EQ(w.Base.Maps.size(), 1u);
  const std::vector<std::string> data = DataFiles(w.Base.Maps[0]);
  // Five reads leave four models: the two conversions of c1.asc, c2.tif and one s.tif.
  ASSERT_EQ(data.size(), 4u);
  EXPECT_NE(data[0], data[2]);
  EXPECT_EQ(data[1], "/abs/c2.tif");
  EXPECT_EQ(data[3], mnt + "/s.tif");
  EXPECT_TRUE(w.InputData.empty());
  EXPECT_FALSE(w.isWindowModified());

  // Files that are no mosaic add nothing, not even their class.
  for (const std::string& bad : {Touch("mnt/bad.vrt", "<VRTDataset>"),
                                 Touch("mnt/noband.vrt", "<VRTDataset><Metadata/></VRTDataset>"),
                                 Touch("mnt/other.vrt", "<Other><VRTRasterBand/></Other>")}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(w.ImportVrt(bad));
    EXPECT_EQ(w.Base.FindClass("DTM", XPath().Name(bad.c_str())), nullptr);
  }
  // Still the one source from edit.vrt.
  EXPECT_EQ(w.Base.Maps.size(), 1u);
}

TEST_F(DtmCommandsTest, AFolderImportStopsAfterTheFileAtWhichAnnulerWasPressed) {
  const std::string folder = m_Temp.File("dalles");
  // Four names have an extension the import accepts; notes.txt does not. The file in the subfolder
  // added below checks that the import does not descend.
  for (const char* name : {"a.asc", "b.tif", "c.xyz", "d.cog", "notes.txt"})
    Touch(std::string("dalles/") + name);
  QDir().mkpath(Q(folder + "/sub"));
  Touch("dalles/sub/e.asc");
  // The hook is a plain function pointer, so the lambda cannot capture and has to reach the answer
  // through a static. Assigning it separately refreshes it if the test runs again in the same
  // process.
  static std::string answer;
  answer = folder;
  TFileTool::FolderDialog = [](const QString& caption, const QString&) {
    EXPECT_EQ(caption, "Répertoire des MNT");
    return Q(answer);
  };
  DtmWin& w = *OpenWindow<DtmWin>();
  {
    // The block ends this watch before the second one is created further down.
    vtest::WaitWatch progress;
    w.onImportDtmFolder();
    EXPECT_EQ(progress.ranges, (std::vector<std::pair<int, int>>{{0, 4}}));
  }
  EXPECT_EQ(CalledPaths(w), (std::vector<std::string>{folder + "/a.asc", folder + "/b.tif",
                                                      folder + "/c.xyz", folder + "/d.cog"}));
  // One record stands for the whole folder; the files inside add none of their own.
  EXPECT_EQ(InputRecords(w), std::vector<std::string>{"dtm_folder|" + folder + "|"});
  EXPECT_FALSE(w.Loading);
  ASSERT_EQ(w.Base.Maps.size(), 1u);
  EXPECT_EQ(w.Base.Maps[0]->Name(), folder);
  XGeoClass* cls = w.Base.FindClass("DTM", "dalles");
  ASSERT_NE(cls, nullptr);
  // Four files were tried, but the double refuses d.cog.
  EXPECT_EQ(cls->Objects.size(), 3u);

  // "Annuler" at the second file: it is imported, the others are not.
  w.Calls.clear();
  vtest::WaitWatch progress;
  progress.CancelAt("Import du fichier b.tif");
  w.onImportDtmFolder();
  EXPECT_TRUE(progress.pressed);
  EXPECT_EQ(CalledPaths(w), (std::vector<std::string>{folder + "/a.asc", folder + "/b.tif"}));
  // Two records of three fields: the cancelled import is recorded as well, beside the first one.
  EXPECT_EQ(w.InputData.size(), 6u);
}

}  // namespace
