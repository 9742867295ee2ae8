/*
 * Checks TFileTool on real files: the names and creation of temporary files and folders, copying,
 * listings, mirrored output trees, remembered folders and the search for data files. The fixture
 * gives each test a root folder of its own, points TMPDIR at it and fixes the date through a
 * replaceable function pointer, so expected names can be written out in full. Other static members
 * of TFileTool are shared in the same way: a test that replaces one saves it first and puts it
 * back at its end. Paths cross between std::string and QString through two small helpers that keep
 * to Qt's file name encoding.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QSettings>
#include <QUrl>
#include <cstdlib>
#include <string>
#include <vector>

#include "TFileTool.h"
#include "TestTools.h"
#include "UrlRecorder.h"

namespace {

// One digit for both day and month, so the expected "5_03_2024" shows that the month is padded and
// the day is not.
QDate FifthOfMarch() { return QDate(2024, 3, 5); }

// Both directions use the file name encoding, so an accented name such as "été.txt" reaches the
// same file from the std::string and the QString calls.
QString Q(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string S(const QString& path) { return QFile::encodeName(path).toStdString(); }

int Mode(const QString& path) {
  // lstat reports a link itself, not its target. The mask drops the file type but keeps the
  // setuid, setgid and sticky bits, so a match with 0700 also means that none of those is set. The
  // -1 of a failed call equals no mode.
  struct stat st;
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

bool IsDir(const std::string& path) { return QFileInfo(Q(path)).isDir(); }

// The system's temporary folder points into a fresh folder for each test, and the date
// is 5 March 2024.
class TFileToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* previous = std::getenv("TMPDIR");
    m_bHadTmp = previous != nullptr;
    // Copied at once: the setenv that follows may invalidate the pointer that getenv returned.
    if (m_bHadTmp) m_strTmp = previous;
    ::setenv("TMPDIR", m_Root.Path().c_str(), 1);
    TFileTool::CurrentDate = FifthOfMarch;
  }
  void TearDown() override {
    // An unset variable is unset again rather than left empty, which is a different state. gtest
    // also calls TearDown after a failed ASSERT in the test body, so the next test starts from the
    // original values.
    if (m_bHadTmp)
      ::setenv("TMPDIR", m_strTmp.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    TFileTool::CurrentDate = m_SavedDate;
  }
  std::string Path(const std::string& name) const { return m_Root.File(name); }
  // A tree: a.txt, B.txt, c.dat, été.txt, sub/b.txt, sub/deep/d.txt, other/e.TXT.
  std::string MakeTree(const std::string& name) {
    const std::string in = Path(name);
    QDir().mkpath(Q(in + "/sub/deep"));
    QDir().mkpath(Q(in + "/other"));
    // Each file holds its own relative path as its text, so a copy can be checked by content: the
    // copy of sub/deep/d.txt must read "sub/deep/d.txt".
    for (const char* file :
         {"a.txt", "B.txt", "c.dat", "été.txt", "sub/b.txt", "sub/deep/d.txt", "other/e.TXT"})
      vtest::WriteFile(in + "/" + file, file);
    return in;
  }

  vtest::TempDir m_Root;
  bool m_bHadTmp = false;
  std::string m_strTmp;
  // Initialised when gtest builds the fixture object, thus before SetUp replaces the date
  // function.
  QDate (*m_SavedDate)() = TFileTool::CurrentDate;
};

TEST_F(TFileToolTest, TempFileNamesAreDatedInThePrivateFolder) {
  const QString folder = TFileTool::PrivateTempFolder();
  // The effective user id is part of the name, so users who share a temporary folder get different
  // private folders.
  EXPECT_EQ(folder, Q(Path("velmor-" + std::to_string(::geteuid()))));
  EXPECT_EQ(Mode(folder), 0700);

  // TempFileName only looks for the lowest free number. Asked twice it gives _0 twice, and _1 once
  // a file exists at _0.log.
  const QString first = TFileTool::TempFileName(".log");
  EXPECT_EQ(first, folder + "/~5_03_2024_0.log");
  EXPECT_EQ(TFileTool::TempFileName(".log"), first);  // nothing was created
  ASSERT_TRUE(vtest::WriteFile(S(first), "x"));
  EXPECT_EQ(TFileTool::TempFileName(".log"), folder + "/~5_03_2024_1.log");
  // The suffix is part of what must be free: "~5_03_2024_0" is still available although
  // "~5_03_2024_0.log" exists.
  EXPECT_EQ(TFileTool::TempFileName(""), folder + "/~5_03_2024_0");

  // One-digit days, two-digit months.
  TFileTool::CurrentDate = [] { return QDate(2023, 11, 28); };
  EXPECT_EQ(TFileTool::TempFileName(".xml"), folder + "/~28_11_2023_0.xml");
}

// The same name is occupied in turn by an open folder, a link and a plain file, so each must be
// removed before the next is put there. The chmod after mkdir is needed because the umask cuts the
// mode given to mkdir.
TEST_F(TFileToolTest, PrivateFolderRefusesWhatIsNotOurOwnFolder) {
  const std::string name = Path("velmor-" + std::to_string(::geteuid()));
  // A folder of ours left open to others is closed again.
  ASSERT_EQ(::mkdir(name.c_str(), 0777), 0);
  ::chmod(name.c_str(), 0777);
  EXPECT_EQ(TFileTool::PrivateTempFolder(), Q(name));
  EXPECT_EQ(Mode(Q(name)), 0700);
  // rmdir succeeds only on an empty folder, so this also shows that nothing was left inside.
  ASSERT_EQ(::rmdir(name.c_str()), 0);

  // A link planted under the name, to a folder or nowhere.
  const std::string elsewhere = Path("elsewhere");
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0777), 0);
  ASSERT_EQ(::symlink(elsewhere.c_str(), name.c_str()), 0);
  EXPECT_EQ(TFileTool::PrivateTempFolder(), QString());
  // The calls that build on the private folder must pass its refusal on as an empty name, not fall
  // back to another place.
  EXPECT_EQ(TFileTool::TempFileName(".log"), QString());
  EXPECT_EQ(TFileTool::CreateTempFolder("OSM", ""), QString());
  // Still empty: nothing was created through the link before the refusal.
  EXPECT_TRUE(QDir(Q(elsewhere)).isEmpty());
  ASSERT_EQ(::unlink(name.c_str()), 0);

  // A plain file under the name.
  ASSERT_TRUE(vtest::WriteFile(name, "x"));
  EXPECT_EQ(TFileTool::PrivateTempFolder(), QString());
}

TEST_F(TFileToolTest, CreateTempFileIsExclusive) {
  const QString folder = Q(Path("out"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString first = TFileTool::CreateTempFile(folder, ".tif");
  // Unlike TempFileName, this call leaves an empty file behind, which is why the second call gets
  // number 1.
  const QString second = TFileTool::CreateTempFile(folder, ".tif");
  EXPECT_EQ(first, folder + "/~5_03_2024_0.tif");
  EXPECT_EQ(second, folder + "/~5_03_2024_1.tif");
  EXPECT_EQ(Mode(first), 0600);
  EXPECT_EQ(Mode(second), 0600);
  EXPECT_EQ(QFileInfo(first).size(), 0);

  // A link planted at the next name, to a file that must not be touched and to nowhere.
  const std::string victim = Path("victim");
  ASSERT_TRUE(vtest::WriteFile(victim, "keep"));
  ASSERT_EQ(::symlink(victim.c_str(), S(folder + "/~5_03_2024_2.tif").c_str()), 0);
  ASSERT_EQ(::symlink(Path("nowhere").c_str(), S(folder + "/~5_03_2024_3.tif").c_str()), 0);
  // Numbers 2 and 3 both count as taken, so the result is 4. A test for existence that follows
  // links would take the dangling link at 3 for a free name, and opening it could create
  // "nowhere".
  EXPECT_EQ(TFileTool::CreateTempFile(folder, ".tif"), folder + "/~5_03_2024_4.tif");
  EXPECT_EQ(vtest::ReadFile(victim), "keep");
  EXPECT_FALSE(QFileInfo::exists(Q(Path("nowhere"))));

  // Creation failures give no name.
  EXPECT_EQ(TFileTool::CreateTempFile(Q(Path("missing")), ".tif"), QString());
  EXPECT_EQ(TFileTool::CreateTempFile("", ".tif"), QString());
}

TEST_F(TFileToolTest, CreateTempFolderNamesAndCreates) {
  const QString priv = TFileTool::PrivateTempFolder();
  const QString osm = TFileTool::CreateTempFolder("OSM", "");
  EXPECT_EQ(osm, priv + "/OSM~5_03_2024_0");
  EXPECT_TRUE(QFileInfo(osm).isDir());
  EXPECT_EQ(Mode(osm), 0700);
  EXPECT_EQ(TFileTool::CreateTempFolder("OSM", ""), priv + "/OSM~5_03_2024_1");

  // Inside a parent that is created with its missing parents.
  const QString parent = Q(Path("cache/tiles"));
  EXPECT_EQ(TFileTool::CreateTempFolder("Ortho", parent), parent + "/Ortho~5_03_2024_0");
  // A prefix taken from outside data names one folder, never a path.
  const QString odd = TFileTool::CreateTempFolder("../../x", parent);
  // Each slash becomes an underscore and the dots stay: "../../x" gives ".._.._x", a single name
  // directly under the parent.
  EXPECT_EQ(odd, parent + "/.._.._x~5_03_2024_0");
  EXPECT_TRUE(QFileInfo(odd).isDir());

  // A parent that cannot be made.
  ASSERT_TRUE(vtest::WriteFile(Path("plain"), "x"));
  EXPECT_EQ(TFileTool::CreateTempFolder("OSM", Q(Path("plain"))), QString());
}

TEST_F(TFileToolTest, RemoveFolderRemovesOnlyItsOwnTemporaryFolders) {
  const QString made = TFileTool::CreateTempFolder("OSM", "");
  ASSERT_FALSE(made.isEmpty());
  // The hidden file matters: a folder can't be removed while it still holds one, so a listing that
  // leaves hidden files out would make the check below fail.
  for (const char* name : {"/t1.png", "/t2.png", "/.hidden"}) vtest::WriteFile(S(made + name), "x");
  TFileTool::RemoveFolder(made + "/");  // another spelling of the same folder
  EXPECT_FALSE(QFileInfo::exists(made));

  // Any other folder stays with its files.
  const std::string other = Path("user");
  QDir().mkpath(Q(other));
  vtest::WriteFile(other + "/data.shp", "x");
  TFileTool::RemoveFolder(Q(other));
  EXPECT_TRUE(QFileInfo::exists(Q(other + "/data.shp")));

  // "" is not the working folder.
  const QString cwd = QDir::currentPath();
  // The user's folder is made the current one because an empty path can resolve to the current
  // folder; its file would then be the one at risk.
  ASSERT_TRUE(QDir::setCurrent(Q(other)));
  TFileTool::RemoveFolder("");
  QDir::setCurrent(cwd);
  EXPECT_TRUE(QFileInfo::exists(Q(other + "/data.shp")));

  // A made folder holding a subfolder keeps the subfolder and itself.
  const QString nested = TFileTool::CreateTempFolder("Tiles", "");
  QDir().mkpath(nested + "/z1");
  vtest::WriteFile(S(nested + "/t.png"), "x");
  TFileTool::RemoveFolder(nested);
  // Removal does not descend: t.png, directly inside, goes, while z1 stays and so keeps its parent
  // in place.
  EXPECT_FALSE(QFileInfo::exists(nested + "/t.png"));
  EXPECT_TRUE(QFileInfo(nested + "/z1").isDir());
}

TEST_F(TFileToolTest, CopyFileCases) {
  const QString a = Q(Path("a.txt"));
  const QString b = Q(Path("b.txt"));
  vtest::WriteFile(S(a), "alpha");
  vtest::WriteFile(S(b), "beta");
  // Copying a file onto itself succeeds with either flag and must leave the text whole, not
  // truncate it by opening it for writing.
  EXPECT_TRUE(TFileTool::CopyFile(a, a, false));
  EXPECT_TRUE(TFileTool::CopyFile(a, a, true));
  EXPECT_EQ(vtest::ReadFile(S(a)), "alpha");
  // With true as the last argument an existing target is kept and the call fails; with false it is
  // replaced. A target that does not exist yet is written even with true, as c.txt shows.
  EXPECT_FALSE(TFileTool::CopyFile(a, b, true));
  EXPECT_EQ(vtest::ReadFile(S(b)), "beta");
  EXPECT_TRUE(TFileTool::CopyFile(a, b, false));
  EXPECT_EQ(vtest::ReadFile(S(b)), "alpha");
  EXPECT_TRUE(TFileTool::CopyFile(a, Q(Path("c.txt")), true));
  EXPECT_FALSE(TFileTool::CopyFile(Q(Path("missing")), Q(Path("d.txt")), false));
  EXPECT_FALSE(TFileTool::FileExists(Q(Path("d.txt"))));
}

TEST_F(TFileToolTest, ListingsAreInNameOrderIgnoringCase) {
  const std::string in = MakeTree("in");
  // The first entry shows that FindFiles appends to the list instead of replacing it.
  std::vector<std::string> files{"kept"};
  ASSERT_TRUE(TFileTool::FindFiles(Q(in), files, "*.txt", true));
  // Plain byte order would put B.txt before a.txt, as 'B' is 66 and 'a' is 97. The pattern ignores
  // case too, since "*.txt" finds e.TXT.
  const std::vector<std::string> expected{"kept",
                                          in + "/a.txt",
                                          in + "/B.txt",
                                          in + "/été.txt",
                                          in + "/other/e.TXT",
                                          in + "/sub/b.txt",
                                          in + "/sub/deep/d.txt"};
  EXPECT_EQ(files, expected);
  // The 8-bit form keeps the accented name.
  EXPECT_TRUE(TFileTool::FileExists(Q(files[3])));
  EXPECT_EQ(QFileInfo(Q(files[3])).fileName(), QString::fromUtf8("été.txt"));

  // Needed because results are appended; the seven earlier entries would otherwise stay in front.
  files.clear();
  ASSERT_TRUE(TFileTool::FindFiles(Q(in), files, "*.*", false));
  EXPECT_EQ(files, (std::vector<std::string>{in + "/a.txt", in + "/B.txt", in + "/c.dat",
                                             in + "/été.txt"}));

  std::vector<std::string> folders;
  ASSERT_TRUE(TFileTool::ListFolders(Q(in), folders));
  EXPECT_EQ(folders, (std::vector<std::string>{in + "/other", in + "/sub", in + "/sub/deep"}));

  // Three are at the top: a.txt, B.txt and été.txt. The recursive count adds other/e.TXT,
  // sub/b.txt and sub/deep/d.txt, which makes 6.
  EXPECT_EQ(TFileTool::CountFiles(Q(in), "*.txt"), 3);
  EXPECT_EQ(TFileTool::CountFilesRecursive(Q(in), "*.TXT"), 6);
  EXPECT_EQ(TFileTool::CountFilesRecursive(Q(in), "*.dat"), 1);

  const QString missing = Q(Path("missing"));
  // A missing folder counts as 0, the same as an empty one; only the listing calls tell the two
  // apart, by returning false.
  EXPECT_EQ(TFileTool::CountFiles(missing, "*.*"), 0);
  EXPECT_EQ(TFileTool::CountFilesRecursive(missing, "*.*"), 0);
  EXPECT_FALSE(TFileTool::FindFiles(missing, files, "*.*", true));
  EXPECT_FALSE(TFileTool::ListFolders(missing, folders));
}

TEST_F(TFileToolTest, ListingsEndOnLinkLoops) {
  const std::string in = MakeTree("loop");
  // The link leads from sub back to the top, so following it without a check would list a.txt
  // again as sub/back/a.txt, then sub/back/sub/back/a.txt and so on. Six files means each was met
  // once.
  ASSERT_EQ(::symlink(in.c_str(), (in + "/sub/back").c_str()), 0);
  std::vector<std::string> files;
  ASSERT_TRUE(TFileTool::FindFiles(Q(in), files, "*.txt", true));
  EXPECT_EQ(files.size(), 6u);
  EXPECT_EQ(TFileTool::CountFilesRecursive(Q(in), "*.txt"), 6);
}

TEST_F(TFileToolTest, PrepareOutputTreeMirrorsTheInputTree) {
  const std::string in = MakeTree("in");
  const std::string out = Path("out");
  const std::vector<std::string> expectedIn{in + "/a.txt",     in + "/B.txt",
                                            in + "/été.txt",   in + "/other/e.TXT",
                                            in + "/sub/b.txt", in + "/sub/deep/d.txt"};
  const std::vector<std::string> expectedOut{out + "/a.txt",     out + "/B.txt",
                                             out + "/été.txt",   out + "/other/e.TXT",
                                             out + "/sub/b.txt", out + "/sub/deep/d.txt"};
  // Every spelling of the two folders gives the same lists.
  const std::pair<std::string, std::string> spellings[] = {
      {in, out}, {in + "/", out + "/"}, {in + "/./", out}, {Path("out/../in"), out + "//"}};
  for (const auto& [input, output] : spellings) {
    // Fresh lists for each spelling, since entries already present are kept and mapped.
    std::vector<std::string> inputs, outputs;
    ASSERT_TRUE(TFileTool::PrepareOutputTree(Q(input), Q(output), inputs, outputs, "*.txt"))
        << input;
    EXPECT_EQ(inputs, expectedIn) << input;
    EXPECT_EQ(outputs, expectedOut) << input;
  }
  // The output folders exist as soon as the call returns, so a caller can write each output file
  // directly.
  EXPECT_TRUE(IsDir(out + "/sub/deep"));
  EXPECT_TRUE(IsDir(out + "/other"));

  // Entries already in the list are mapped too; one outside the input tree gets no output.
  std::vector<std::string> inputs{in + "/sub/b.txt", Path("elsewhere.txt")};
  std::vector<std::string> outputs;
  ASSERT_TRUE(TFileTool::PrepareOutputTree(Q(in), Q(out), inputs, outputs, "*.dat"));
  // The lists stay parallel: outputs[i] belongs to inputs[i]. The entry outside the tree therefore
  // gets "" instead of being dropped, and c.dat, found by the pattern, comes third.
  EXPECT_EQ(outputs, (std::vector<std::string>{out + "/sub/b.txt", "", out + "/c.dat"}));

  inputs.clear();
  outputs.clear();
  EXPECT_FALSE(TFileTool::PrepareOutputTree(Q(Path("missing")), Q(out), inputs, outputs, "*.*"));
  EXPECT_FALSE(TFileTool::PrepareOutputTree(Q(in), "", inputs, outputs, "*.*"));
  EXPECT_TRUE(inputs.empty());
}

TEST_F(TFileToolTest, PrepareOutputTreeNeverWritesOverItsInput) {
  const std::string in = MakeTree("in");
  std::vector<std::string> inputs, outputs;
  for (const std::string& same : {in, in + "/", in + "/sub/.."}) {
    EXPECT_FALSE(TFileTool::PrepareOutputTree(Q(in), Q(same), inputs, outputs, "*.*")) << same;
    EXPECT_TRUE(inputs.empty());
    EXPECT_TRUE(outputs.empty());
  }
  // Through a link to the input folder as well.
  ASSERT_EQ(::symlink(in.c_str(), Path("alias").c_str()), 0);
  // Comparing the two paths as text would miss this case; the link has to be resolved first.
  EXPECT_FALSE(TFileTool::PrepareOutputTree(Q(in), Q(Path("alias")), inputs, outputs, "*.*"));

  // An output inside the input: its earlier results are not inputs, nor mirrored again.
  const std::string out = in + "/converted";
  QDir().mkpath(Q(out + "/sub"));
  vtest::WriteFile(out + "/a.txt", "old result");
  ASSERT_TRUE(TFileTool::PrepareOutputTree(Q(in), Q(out), inputs, outputs, "*.txt"));
  for (const std::string& path : inputs)
    EXPECT_EQ(path.find("/converted/"), std::string::npos) << path;
  // converted/a.txt also matches "*.txt" and would make a seventh input if the output folder were
  // searched.
  EXPECT_EQ(inputs.size(), 6u);
  // The refused calls above left both lists empty, so index 0 is the first file found, a.txt.
  EXPECT_EQ(outputs[0], out + "/a.txt");
  EXPECT_FALSE(IsDir(out + "/converted"));
  EXPECT_TRUE(IsDir(out + "/sub/deep"));
}

TEST_F(TFileToolTest, CopyFolderCopiesTheTree) {
  const std::string in = MakeTree("in");
  const std::string out = Path("copy");
  ASSERT_TRUE(TFileTool::CopyFolder(Q(in), Q(out)));
  EXPECT_EQ(vtest::ReadFile(out + "/sub/deep/d.txt"), "sub/deep/d.txt");
  EXPECT_EQ(vtest::ReadFile(out + "/été.txt"), "été.txt");
  // The same folder under another spelling is refused, and the file read next must still have its
  // text.
  EXPECT_FALSE(TFileTool::CopyFolder(Q(in), Q(in + "/")));
  EXPECT_EQ(vtest::ReadFile(in + "/a.txt"), "a.txt");
}

TEST_F(TFileToolTest, ShowInExplorerOpensTheFolderUrl) {
  vtest::UrlRecorder recorder;
  // While this handler is set, Qt passes file URLs to the recorder's Open slot instead of starting
  // a file manager.
  QDesktopServices::setUrlHandler("file", &recorder, "Open");
  const QString folder = Q(Path("été/sub"));
  QString path = folder;
  EXPECT_TRUE(TFileTool::ShowInExplorer(path));
  // Unset before the recorder goes out of scope, as the handler refers to it.
  QDesktopServices::unsetUrlHandler("file");
  EXPECT_EQ(path, folder);
  ASSERT_EQ(recorder.urls.size(), 1);
  EXPECT_EQ(recorder.urls[0], QUrl::fromLocalFile(folder));
  EXPECT_EQ(recorder.urls[0].toLocalFile(), folder);
}

// Takes the place of the folder dialog. The members are static because Show is called without an
// object: the test sets the answer beforehand and reads back the folder the dialog was asked to
// open in.
struct DialogScript {
  static QString answer;
  static QString opened;
  static QString Show(const QString&, const QString& folder) {
    opened = folder;
    return answer;
  }
};
QString DialogScript::answer;
QString DialogScript::opened;

TEST_F(TFileToolTest, ChooseFolderRemembersEachDirection) {
  auto savedDialog = TFileTool::FolderDialog;
  const QString savedIn = TFileTool::LastInputFolder;
  const QString savedOut = TFileTool::LastOutputFolder;
  TFileTool::FolderDialog = DialogScript::Show;
  TFileTool::LastInputFolder = "/data/in";
  TFileTool::LastOutputFolder = "/data/out";

  struct Step {
    // Empty means start in the folder remembered for the direction.
    const char* start;
    // Selects the remembered folder that is used and updated: output when true, input when false.
    bool output;
    const char* answer;
    const char* opened;
    const char* lastIn;
    const char* lastOut;
  };
  // The order of the rows matters, as each starts from what the earlier ones left. Row 1 stores
  // /data/in2, so row 3 opens there; the cancelled rows change nothing. In the last row the given
  // start wins over the remembered folder, yet the pick is still remembered.
  const Step steps[] = {
      {"", false, "/data/in2", "/data/in", "/data/in2", "/data/out"},
      {"", true, "", "/data/out", "/data/in2", "/data/out"},   // cancelled
      {"", false, "", "/data/in2", "/data/in2", "/data/out"},  // cancelled
      {"", true, "/data/out2", "/data/out", "/data/in2", "/data/out2"},
      {"/start", false, "/picked", "/start", "/picked", "/data/out2"},
  };
  for (const Step& s : steps) {
    DialogScript::answer = s.answer;
    EXPECT_EQ(TFileTool::ChooseFolder("Dossier", s.start, s.output), QString(s.answer));
    EXPECT_EQ(DialogScript::opened, QString(s.opened));
    EXPECT_EQ(TFileTool::LastInputFolder, QString(s.lastIn));
    EXPECT_EQ(TFileTool::LastOutputFolder, QString(s.lastOut));
  }

  TFileTool::FolderDialog = savedDialog;
  TFileTool::LastInputFolder = savedIn;
  TFileTool::LastOutputFolder = savedOut;
}

TEST_F(TFileToolTest, RememberedFoldersGoThroughTheSettings) {
  const QString savedIn = TFileTool::LastInputFolder;
  const QString savedOut = TFileTool::LastOutputFolder;
  const QString file = Q(Path("velmor.ini"));
  {
    // The inner scope ends this object's life, and its destructor writes pending changes to the
    // file before a second object opens it.
    QSettings settings(file, QSettings::IniFormat);
    TFileTool::ReadFolders(settings);
    EXPECT_EQ(TFileTool::LastInputFolder, QString());
    EXPECT_EQ(TFileTool::LastOutputFolder, QString());
    TFileTool::LastInputFolder = QString::fromUtf8("/données/in");
    TFileTool::LastOutputFolder = "/out";
    TFileTool::WriteFolders(settings);
  }
  // Cleared so that the values compared below can come only from the settings.
  TFileTool::LastInputFolder.clear();
  TFileTool::LastOutputFolder.clear();
  QSettings settings(file, QSettings::IniFormat);
  EXPECT_EQ(settings.value("default_folder").toString(), QString::fromUtf8("/données/in"));
  EXPECT_EQ(settings.value("default_output_folder").toString(), QString("/out"));
  TFileTool::ReadFolders(settings);
  EXPECT_EQ(TFileTool::LastInputFolder, QString::fromUtf8("/données/in"));
  EXPECT_EQ(TFileTool::LastOutputFolder, QString("/out"));
  TFileTool::LastInputFolder = savedIn;
  TFileTool::LastOutputFolder = savedOut;
}

TEST_F(TFileToolTest, DataFilesAreFoundBesideTheProgramThenInShare) {
  EXPECT_EQ(TFileTool::AppDir(), QDir::cleanPath(QString::fromUtf8(VELMOR_BIN_DIR)));
  EXPECT_FALSE(TFileTool::AppDir().endsWith('/'));

  // A program folder of the test's choosing, with an accented name.
  vtest::TempDir root;
  // Static so that the lambda below can use it without a capture; only a lambda without captures
  // converts to the plain function pointer AppDir.
  static QString app;
  app =
      QFile::decodeName(QByteArray::fromStdString(root.Path())) + QString::fromUtf8("/Données/bin");
  ASSERT_TRUE(QDir().mkpath(app));
  QString (*const saved)() = TFileTool::AppDir;
  TFileTool::AppDir = [] { return app; };

  const QString name = "lookup.bin";
  // Absent everywhere: the program folder's path.
  EXPECT_EQ(TFileTool::DataFile(name), app + '/' + name);
  const QString shareDir = QDir::cleanPath(app + "/../share/velmor");
  ASSERT_TRUE(QDir().mkpath(shareDir));
  const QString shared = shareDir + '/' + name;
  ASSERT_TRUE(vtest::WriteFile(S(shared), "x"));
  EXPECT_EQ(TFileTool::DataFile(name), shared);
  // A leading slash in the name makes no difference.
  EXPECT_EQ(TFileTool::DataFile('/' + name), shared);
  const QString beside = app + '/' + name;
  // The shared copy still exists here, so this shows that the file beside the program wins when
  // both are present.
  ASSERT_TRUE(vtest::WriteFile(S(beside), "x"));
  EXPECT_EQ(TFileTool::DataFile(name), beside);
  TFileTool::AppDir = saved;
}

}  // namespace
