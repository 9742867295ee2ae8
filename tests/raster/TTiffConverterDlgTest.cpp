// The TIFF options dialog and the batch TIFF converter, driven from code: the files
// listed and where their outputs go, the formats through the real tools (and the ECW
// stand-in), the world files read ignoring case, output folders that are the input
// folder under another name, and the failures listed at the end of a batch.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIntValidator>
#include <QLineEdit>
#include <QProgressDialog>
#include <QRadioButton>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ConvertTestTools.h"
#include "DialogAnswer.h"
#include "RasterTestTools.h"
#include "TEcwLibrary.h"
#include "TFailureBox.h"
#include "TFileTool.h"
#include "TTiffConverterDlg.h"
#include "TTiffOptionsDlg.h"
#include "TToolRunner.h"
#include "TestArtifacts.h"
#include "TestTools.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

const std::string kCompress = std::string(VELMOR_ECW_STANDIN_DIR) + "/libNCSEcwC.so";

// The text of each radio button of a dialog, by its group id.
std::map<int, QString> Labels(QDialog* dialog, int* checked) {
  // Colour ids lie below 10 and compression ids start at 10, so both groups fit in one map without
  // clashing.
  std::map<int, QString> labels;
  for (QButtonGroup* group : dialog->findChildren<QButtonGroup*>())
    for (QAbstractButton* button : group->buttons()) {
      labels[group->id(button)] = button->text();
      // checked may be null; otherwise it points to two ints, the colour id first and the
      // compression id second: button 3 goes to checked[0], button 12 to checked[1]. A group with
      // nothing checked leaves its entry alone, which is why callers start from -1.
      if (button->isChecked() && checked)
        checked[group->id(button) >= 10 ? 1 : 0] = group->id(button);
    }
  return labels;
}

// Compares the whole text as Qt stores it, ampersands included, and gives null when no button
// matches. The labels used by the tests must therefore follow those of the dialogs exactly.
QAbstractButton* ButtonOf(QDialog* dialog, const QString& text) {
  for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
    if (button->text() == text) return button;
  return nullptr;
}

// The names of the files of a tree, relative to its folder, sorted.
std::vector<std::string> Tree(const std::string& folder) {
  std::vector<std::string> files;
  std::vector<std::string> list;
  TFileTool::FindFiles(Q(folder), list, "*", true);
  const QDir dir(Q(folder));
  // Relative paths keep the expected lists independent of the temporary folder. The sort compares
  // bytes, so capitals come first: "A.TFW" stands before "A.jp2", and both before "notes.txt".
  for (const std::string& path : list) files.push_back(dir.relativeFilePath(Q(path)).toStdString());
  std::sort(files.begin(), files.end());
  return files;
}

// Gives each test a new input tree of four files: A.TIF with its world file A.TFW, notes.txt, and
// y.tif in the sub-folder x. The output folder is named but not created, so a conversion has to
// make it.
class TTiffConverterDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_In = m_Dir.File("in");
    m_Out = m_Dir.File("out");
    // Makes the input folder and its sub-folder in one step, which must come before the files are
    // written into them.
    QDir().mkpath(Q(m_In + "/x"));
    ASSERT_TRUE(ctest::TextureTiff(m_In + "/x/y.tif", 24, 16, 3));
    ASSERT_TRUE(ctest::TextureTiff(m_In + "/A.TIF", 24, 16, 3, 0., 0., -1., 2));
    // The world file in capitals, as written on another system.
    ASSERT_TRUE(vtest::WriteFile(m_In + "/A.TFW", "0.5\n0\n0\n-0.5\n650000.25\n6860007.75\n"));
    ASSERT_TRUE(vtest::WriteFile(m_In + "/notes.txt", "notes\n"));
  }
  void TearDown() override {
    // The dialog answers and the tool hook outlive a test, so what a failed test left armed must
    // not reach the next one.
    vtest::CancelDialogAnswers();
    TToolRunner::Hook = nullptr;
  }
  // Sets the folders, the options and the format (by its button's object name).
  void Setup(TTiffConverterDlg& dialog, const std::string& in, const std::string& out,
             const char* format, bool copyAll = true, bool subFolders = true) {
    // The widgets are found by object name, which ties this helper to the names the dialog gives
    // them; findChild returns null for a name that does not exist.
    dialog.findChild<QLineEdit*>("inputFolder")->setText(Q(in));
    dialog.findChild<QLineEdit*>("outputFolder")->setText(Q(out));
    dialog.findChild<QCheckBox*>("copyAll")->setChecked(copyAll);
    dialog.findChild<QCheckBox*>("subFolders")->setChecked(subFolders);
    dialog.findChild<QRadioButton*>(format)->setChecked(true);
  }

  vtest::TempDir m_Dir;
  std::string m_In, m_Out;
};

}  // namespace

TEST_F(TTiffConverterDlgTest, SubFoldersJpeg2000AndCopies) {
  VTEST_REQUIRE_TOOL("opj_decompress");
  TTiffConverterDlg dialog;
  Setup(dialog, m_In, m_Out, "formatJp2");
  // A factor of 1 is the lossless case, which the exact pixel comparison below depends on.
  dialog.findChild<QLineEdit*>("jp2Factor")->setText("1");
  ctest::ToolRecorder recorder;
  dialog.ConvertTiff();
  // The TIFFs change extension and keep their place in the tree; the world file and the notes are
  // copied under their own names.
  EXPECT_EQ(Tree(m_Out), (std::vector<std::string>{"A.TFW", "A.jp2", "notes.txt", "x/y.jp2"}));
  EXPECT_EQ(vtest::ReadFile(m_Out + "/notes.txt"), "notes\n");
  // Lossless: the pixels come back.
  std::vector<uint8_t> texture = rtest::Texture(24, 16, 3);
  EXPECT_EQ(ctest::OpjPixels(m_Out + "/x/y.jp2"), texture);

  // Only the TIFF with a world file (found as "A.TFW") carries a georeference box,
  // placed at its upper-left corner.
  ASSERT_EQ(recorder.Runs().size(), 2u);
  for (const ctest::ToolRun& run : recorder.Runs()) {
    EXPECT_EQ(run.program, "Quenda");
    // Tells the two runs apart by the input path among their arguments, so the order of conversion
    // does not matter.
    const bool a = std::find(run.args.begin(), run.args.end(), m_In + "/A.TIF") != run.args.end();
    const bool box = std::find(run.args.begin(), run.args.end(), "-jp2_box") != run.args.end();
    EXPECT_EQ(box, a) << (a ? "A.TIF" : "y.tif");
    if (a) {
      // The corner, not the stored centre: 650000.25 - 0.25 and 6860007.75 + 0.25, written with
      // two decimals.
      EXPECT_NE(run.box.find("650000.00"), std::string::npos) << run.box;
      EXPECT_NE(run.box.find("6860008.00"), std::string::npos) << run.box;
    }
  }
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), 0);
}

TEST_F(TTiffConverterDlgTest, CapitalTiffBecomesEcwThroughTheStandIn) {
  // The library path is shared by the whole process, so it is set just for this conversion and
  // emptied again before the checks.
  TEcwCompressLibrary::SetLibraryPath(Q(kCompress));
  TTiffConverterDlg dialog;
  Setup(dialog, m_In, m_Out, "formatEcw", false, false);
  dialog.ConvertTiff();
  TEcwCompressLibrary::SetLibraryPath(QString());
  // Copies off and no sub-folders: A.TIF alone, written as A.ecw.
  EXPECT_EQ(Tree(m_Out), (std::vector<std::string>{"A.ecw"}));
  EXPECT_GT(QFileInfo(Q(m_Out + "/A.ecw")).size(), 0);
}

TEST_F(TTiffConverterDlgTest, OnlyTiffsAreListedWithoutCopies) {
  TTiffConverterDlg dialog;
  Setup(dialog, m_In, m_Out, "formatTiff", false, true);
  ctest::ToolRecorder recorder(false);
  dialog.ConvertTiff();
  std::vector<std::string> inputs;
  for (const ctest::ToolRun& run : recorder.Runs()) {
    ASSERT_EQ(run.program, "Morvix");
    // rfind with position 0 is a prefix test: it keeps the arguments inside the input folder and
    // drops options and output paths. The folder is then cut off, leaving "/A.TIF" for example.
    for (const std::string& arg : run.args)
      if (arg.rfind(m_In, 0) == 0) inputs.push_back(arg.substr(m_In.size()));
  }
  std::sort(inputs.begin(), inputs.end());
  EXPECT_EQ(inputs, (std::vector<std::string>{"/A.TIF", "/x/y.tif"}));
  EXPECT_FALSE(QFile::exists(Q(m_Out + "/notes.txt")));
  EXPECT_TRUE(QFileInfo(Q(m_Out + "/x")).isDir());  // the tree is made first
}

TEST_F(TTiffConverterDlgTest, TiffOptionsOfTheBatchReachTheTool) {
  VTEST_REQUIRE_TOOL("tiffinfo");
  TTiffConverterDlg dialog;
  // The answer is armed before TiffOptions opens the dialog, and it runs while that dialog is
  // open.
  auto seen = vtest::AnswerNextDialog([](QDialog* options) {
    int checked[2] = {-1, -1};
    const std::map<int, QString> labels = Labels(options, checked);
    // From the converter, mode 3 keeps the samples.
    if (labels.at(3) != "Originale" || checked[0] != 3 || checked[1] != 10)
      return options->reject();
    ButtonOf(options, "LZW")->click();
    options->accept();
  });
  dialog.TiffOptions();
  ASSERT_TRUE(seen->shown);
  EXPECT_EQ(dialog.Compression(), 12);
  EXPECT_EQ(dialog.Colour(), 3);

  // Without sub-folders, from an input folder written with "..": the outputs still
  // go to the output folder.
  Setup(dialog, m_In + "/../in", m_Out, "formatTiff", true, false);
  dialog.ConvertTiff();
  EXPECT_EQ(Tree(m_Out), (std::vector<std::string>{"A.TFW", "A.tif", "notes.txt"}));
  EXPECT_NE(vtest::RunProgram({"tiffinfo", m_Out + "/A.tif"}).out.find("LZW"), std::string::npos);
  // The copy must have gone to the output folder and left the source as it was.
  EXPECT_EQ(vtest::ReadFile(m_In + "/notes.txt"), "notes\n");
}

TEST_F(TTiffConverterDlgTest, OutputFolderThatIsTheInputIsRefused) {
  ASSERT_EQ(::symlink(m_In.c_str(), m_Dir.File("link").c_str()), 0);
  // Three other spellings of the input folder: a trailing slash, a detour through "..", and a
  // symbolic link. None equals the input path as text, so comparing the two strings would not
  // catch them.
  const std::string outputs[] = {m_In + "/", m_In + "/../in", m_Dir.File("link")};
  const std::string before = vtest::ReadFile(m_In + "/A.TIF");
  // Six passes, since the refusal must not depend on whether sub-folders are included.
  for (bool subFolders : {true, false})
    for (const std::string& out : outputs) {
      SCOPED_TRACE(out);
      TTiffConverterDlg dialog;
      Setup(dialog, m_In, out, "formatJpeg", true, subFolders);
      ctest::ToolRecorder recorder(false);
      auto seen = vtest::AnswerMessageBox(QMessageBox::Ok);
      dialog.ConvertTiff();
      EXPECT_TRUE(seen->shown);
      EXPECT_EQ(seen->title, "Conversion TIFF");
      EXPECT_EQ(seen->text, "<b>Les répertoires d'entrée et de sortie sont identiques</b>");
      EXPECT_TRUE(recorder.Runs().empty());
      // Nothing added and nothing removed; the next check adds that the bytes of A.TIF are
      // unchanged too.
      EXPECT_EQ(Tree(m_In), (std::vector<std::string>{"A.TFW", "A.TIF", "notes.txt", "x/y.tif"}));
      EXPECT_EQ(vtest::ReadFile(m_In + "/A.TIF"), before);
    }
}

TEST_F(TTiffConverterDlgTest, FailuresAreListedAndTheOthersConvert) {
  // A file that is no TIFF fails in the tool; the others are written.
  ASSERT_TRUE(vtest::WriteFile(m_In + "/bad.tif", "not a TIFF at all"));
  TTiffConverterDlg dialog;
  Setup(dialog, m_In, m_Out, "formatTiff");
  ctest::ToolRecorder recorder;
  auto seen = vtest::AnswerMessageBox(QMessageBox::Ok);
  dialog.ConvertTiff();
  ASSERT_TRUE(seen->shown);
  EXPECT_EQ(seen->title, "Conversion TIFF");
  // The list names the output that is missing, not the input that failed.
  EXPECT_EQ(seen->text.toStdString(),
            "1 fichier(s) n'ont pas pu être écrits :\n" + m_Out + "/bad.tif");
  EXPECT_EQ(Tree(m_Out), (std::vector<std::string>{"A.TFW", "A.tif", "notes.txt", "x/y.tif"}));
  // The tool ran for all three TIFFs, so one failure does not end the batch.
  EXPECT_EQ(recorder.Runs().size(), 3u);
}

TEST_F(TTiffConverterDlgTest, TwentyFiveFailuresShowTwentyPaths) {
  const std::string many = m_Dir.File("many");
  QDir().mkpath(Q(many));
  // Numbers from 100 to 124 have the same width, so name order and number order agree and the
  // paths shown can be predicted.
  for (int i = 0; i < 25; i++)
    ASSERT_TRUE(vtest::WriteFile(many + "/f" + std::to_string(100 + i) + ".tif", "x"));
  // Makes every tool run report failure, so the contents of the files play no part. TearDown
  // removes the hook.
  TToolRunner::Hook = [](const QString&, const QStringList&) { return false; };
  TTiffConverterDlg dialog;
  Setup(dialog, many, m_Out, "formatTiff", false, false);
  auto seen = vtest::AnswerMessageBox(QMessageBox::Ok);
  dialog.ConvertTiff();
  ASSERT_TRUE(seen->shown);
  const QStringList lines = seen->text.split('\n');
  // One heading, twenty paths and the closing "…".
  ASSERT_EQ(lines.size(), 22);
  EXPECT_EQ(lines[0], "25 fichier(s) n'ont pas pu être écrits :");
  EXPECT_EQ(lines[1].toStdString(), m_Out + "/f100.tif");
  EXPECT_EQ(lines[20].toStdString(), m_Out + "/f119.tif");
  EXPECT_EQ(lines[21], "…");

  QStringList twenty;
  for (int i = 0; i < 20; i++) twenty << QString("p%1").arg(i);
  // Exactly twenty is the limit case: a heading and twenty paths, 21 lines.
  EXPECT_EQ(TFailureBox::FilesNotWrittenText(twenty).split('\n').size(), 21);  // no "…"
}

TEST_F(TTiffConverterDlgTest, CancelStopsAfterTheCurrentTiff) {
  ctest::ToolRecorder recorder(false);
  // Called while a tool run is in progress. The progress dialog is not reachable through the
  // converter, so it is looked for among all the widgets of the application.
  recorder.During = [](const ctest::ToolRun&) {
    for (QWidget* widget : QApplication::allWidgets())
      if (auto* progress = qobject_cast<QProgressDialog*>(widget)) progress->cancel();
  };
  TTiffConverterDlg dialog;
  Setup(dialog, m_In, m_Out, "formatTiff");
  // Shown first, so that the last check proves the batch closed the dialog; one that was not shown
  // would be invisible anyway.
  dialog.show();
  dialog.ConvertTiff();
  // A.TFW, listed first, is copied; A.TIF is converted, then the batch stops.
  EXPECT_EQ(recorder.Runs().size(), 1u);
  EXPECT_TRUE(QFile::exists(Q(m_Out + "/A.TFW")));
  EXPECT_FALSE(QFile::exists(Q(m_Out + "/notes.txt")));
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(TTiffConverterDlgTest, MissingFoldersOpenTheFolderChooser) {
  // The chooser is a function pointer shared by the process: it is saved here and put back once
  // both folders have been asked for. A lambda with a capture could not be stored in it, hence the
  // static caption.
  auto* saved = TFileTool::FolderDialog;
  static QString caption;
  TFileTool::FolderDialog = [](const QString& text, const QString&) {
    caption = text;
    return QString("/chosen");
  };
  TTiffConverterDlg dialog;
  // Each call asks for one missing folder and then returns: the caption is still that of the input
  // after the first call, and the second call, finding the input filled, asks for the output.
  dialog.ConvertTiff();
  EXPECT_EQ(caption, "Répertoire en entrée");
  EXPECT_EQ(dialog.findChild<QLineEdit*>("inputFolder")->text(), "/chosen");
  dialog.ConvertTiff();
  EXPECT_EQ(caption, "Répertoire en sortie");
  EXPECT_EQ(dialog.findChild<QLineEdit*>("outputFolder")->text(), "/chosen");
  TFileTool::FolderDialog = saved;
  // The number fields take 1 to 100 only.
  int pos = 0;
  QString text = "101";
  // The validator may answer Invalid or Intermediate for 101; either keeps the value from being
  // accepted.
  EXPECT_NE(dialog.findChild<QLineEdit*>("ecwFactor")->validator()->validate(text, pos),
            QValidator::Acceptable);
}

TEST(TTiffOptionsDlgTest, ChecksTheGivenIdsAndStoresTheCheckedOnes) {
  struct Case {
    int compression, colour;
    // Ids without a button fall back to the first choice of their group: compression 0 or 40
    // checks 10, and colour 7 or -1 checks 0.
    int checkedCompression, checkedColour;
  } cases[] = {{11, 2, 11, 2}, {12, 3, 12, 3}, {10, 1, 10, 1}, {0, 7, 10, 0}, {40, -1, 10, 0}};
  for (const Case& c : cases) {
    TTiffOptionsDlg dialog(c.compression, c.colour, false);
    int checked[2] = {-1, -1};
    const std::map<int, QString> labels = Labels(&dialog, checked);
    // With false as the third argument, id 3 reads "24 bits"; opened from the converter the same
    // id reads "Originale".
    EXPECT_EQ(labels.at(3), "24 bits");
    EXPECT_EQ(checked[0], c.checkedColour) << c.colour;
    EXPECT_EQ(checked[1], c.checkedCompression) << c.compression;
    // The values given stay until the dialog is accepted.
    EXPECT_EQ(dialog.Compression(), c.compression);
    EXPECT_EQ(dialog.Colour(), c.colour);
  }
  TTiffOptionsDlg dialog(10, 3, false);
  ButtonOf(&dialog, "Packbits")->click();
  // "&&" is Qt's way of writing a plain ampersand in a label, and text() returns it doubled.
  ButtonOf(&dialog, "8 bits N&&B")->click();
  // Rejecting keeps the stored 10 but leaves the clicked buttons checked, so accepting the same
  // dialog afterwards stores 11 and 1.
  dialog.reject();
  EXPECT_EQ(dialog.Compression(), 10);
  dialog.accept();
  EXPECT_EQ(dialog.Compression(), 11);
  EXPECT_EQ(dialog.Colour(), 1);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(TTiffOptionsDlgTest, BothDialogsAreGrabbed) {
  TTiffOptionsDlg options(12, 2, false);
  // The dialog is not shown, so it is given its natural size before grab draws it into an image.
  options.adjustSize();
  EXPECT_TRUE(vtest::SaveArtifact(options.grab().toImage(), "tiff_options_dialog"));
  TTiffConverterDlg converter;
  converter.adjustSize();
  EXPECT_TRUE(vtest::SaveArtifact(converter.grab().toImage(), "tiff_converter_dialog"));
}
