// The window's small commands around the view: PDF export (file name, page, unwritable
// file), print and preview through their hooks, full screen, the side panels, the
// anaglyph window, the About box and the manual.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <memory>
#include <sstream>
#include <string>

#include "TAnaglyphDlg.h"
#include "TFilePrompter.h"
#include "TMapView.h"
#include "TestArtifacts.h"
#include "UrlRecorder.h"
#include "WindowHarness.h"

namespace {

using vtest::MainWinTest;

// The size of the first page as pdfinfo reports it ("595 x 842 pts (A4)"), and
// the page count.
struct PdfInfo {
  // Both stay empty when pdfinfo prints no such line, so a failed run shows up as a mismatch in
  // the callers' comparisons.
  std::string pages, size;
};
PdfInfo ReadPdfInfo(const std::string& file) {
  PdfInfo info;
  const auto run = vtest::RunProgram({"pdfinfo", file});
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    // Drops the key and the padding after it: "Pages:           1" gives "1".
    auto value = [&](const char* key) {
      std::string v = line.substr(std::string(key).size());
      return v.substr(v.find_first_not_of(' '));
    };
    // rfind with position 0 is a prefix test. "Page size:" does not begin with "Pages:", so the
    // two lines cannot be taken for each other.
    if (line.rfind("Pages:", 0) == 0) info.pages = value("Pages:");
    if (line.rfind("Page size:", 0) == 0) info.size = value("Page size:");
  }
  return info;
}

// Gives each test its own window, a scripted answer to file questions and an output folder under
// the temporary one. The prompter and the print hook are global to the process, so TearDown has to
// put both back.
class PrintTest : public MainWinTest {
 protected:
  void SetUp() override {
    MainWinTest::SetUp();
    SetAppFilePrompter(&m_Prompter);
    m_SavedAccept = TMapMainWin::AcceptPrintDialog;
    m_Window.reset(Start());
    m_Out = QFile::decodeName(QByteArray::fromStdString(m_Temp.Path())) + "/sortie";
    QDir().mkpath(m_Out);
  }
  // The window goes first, while the prompter and the hook it may call are still in place; the
  // base class is torn down last, mirroring SetUp.
  void TearDown() override {
    m_Window.reset();
    TMapMainWin::AcceptPrintDialog = m_SavedAccept;
    SetAppFilePrompter(nullptr);
    MainWinTest::TearDown();
  }

  TScriptedFilePrompter m_Prompter;
  // The hook is static and outlives the fixture: without this copy, a lambda set by one test would
  // still answer the print dialogs of the next.
  bool (*m_SavedAccept)(QDialog*) = nullptr;
  std::unique_ptr<TMapMainWin> m_Window;
  QString m_Out;
};

// Only a dot in the last path component counts as a suffix: "/d.ir/out" has its dot in the folder
// and still gains ".pdf", while "x.tar.gz" is left alone.
TEST(PdfFileName, SuffixAppendedOnlyWithoutOne) {
  const struct {
    const char* answer;
    const char* file;
  } cases[] = {
      {"/d/out", "/d/out.pdf"},
      {"/d/a.PDF", "/d/a.PDF"},
      {"/d/x.tar.gz", "/d/x.tar.gz"},
      {"/d.ir/out", "/d.ir/out.pdf"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TMapMainWin::PdfFileName(c.answer), QString(c.file)) << c.answer;
  }
}

TEST_F(PrintTest, PdfExportWritesOneA4PageUnderTheChosenName) {
  VTEST_REQUIRE_TOOL("pdfinfo");
  m_Prompter.Answer(m_Out + "/out");
  m_Window->filePrintPDF();
  ASSERT_EQ(m_Prompter.Questions().size(), 1u);
  EXPECT_EQ(m_Prompter.Questions()[0].kind, TScriptedFilePrompter::Kind::SaveFile);
  EXPECT_EQ(m_Prompter.Questions()[0].caption, "Export PDF");
  EXPECT_EQ(m_Prompter.Questions()[0].folder, "");
  EXPECT_EQ(m_Prompter.Questions()[0].filter, "*.pdf");
  const QString file = m_Out + "/out.pdf";
  ASSERT_TRUE(QFile::exists(file));
  // A4 is 210 x 297 mm, that is 595.28 x 841.89 points, hence the 595 x 842 expected below.
  const PdfInfo info = ReadPdfInfo(QFile::encodeName(file).toStdString());
  EXPECT_EQ(info.pages, "1");
  // The toolkit's PDF writer gives the page box in whole points.
  EXPECT_EQ(info.size, "595 x 842 pts (A4)");

  // A name with a suffix of any case is used as it is.
  m_Prompter.Answer(m_Out + "/a.PDF");
  m_Window->filePrintPDF();
  EXPECT_TRUE(QFile::exists(m_Out + "/a.PDF"));
  EXPECT_FALSE(QFile::exists(m_Out + "/a.PDF.pdf"));
}

TEST_F(PrintTest, CancelledPdfAnswerWritesNothing) {
  m_Window->filePrintPDF();  // the empty queue answers as a cancelled dialog
  // The question was asked, so the empty folder results from the cancelled answer and not from a
  // command that did nothing.
  EXPECT_EQ(m_Prompter.Questions().size(), 1u);
  EXPECT_TRUE(QDir(m_Out).entryList(QDir::Files).isEmpty());
}

TEST_F(PrintTest, UnwritablePdfIsReported) {
  // The folder "absent" is never created, so opening the file fails whatever rights the test runs
  // with.
  const QString file = m_Out + "/absent/out.pdf";
  m_Prompter.Answer(file);
  // Arranged before the export, because the box is shown and answered during the call to
  // filePrintPDF.
  auto seen = vtest::AnswerMessageBox(QMessageBox::Ok);
  m_Window->filePrintPDF();
  EXPECT_TRUE(seen->answered);
  EXPECT_EQ(seen->title, "Velmor");
  EXPECT_EQ(seen->text, QString("Impossible d'écrire le fichier %1.").arg(file));
  EXPECT_FALSE(QFile::exists(file));
}

TEST_F(PrintTest, PrintDialogRejectedPrintsNothingAcceptedPrintsThePage) {
  VTEST_REQUIRE_TOOL("pdfinfo");
  // The hook is a plain function pointer, which a lambda with captures cannot convert to; static
  // variables can be used without a capture.
  static QString target;
  static QString title;
  target = m_Out + "/print.pdf";
  TMapMainWin::AcceptPrintDialog = [](QDialog* d) {
    title = d->windowTitle();
    return false;
  };
  m_Window->filePrint();
  EXPECT_EQ(title, "Impression de la vue");
  EXPECT_FALSE(QFile::exists(target));

  // Accepting also redirects the dialog's printer to a PDF file, so the page can be inspected and
  // no real printer is needed. The cast relies on filePrint passing a QPrintDialog to the hook.
  TMapMainWin::AcceptPrintDialog = [](QDialog* d) {
    QPrinter* printer = static_cast<QPrintDialog*>(d)->printer();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(target);
    return true;
  };
  m_Window->filePrint();
  ASSERT_TRUE(QFile::exists(target));
  const PdfInfo info = ReadPdfInfo(QFile::encodeName(target).toStdString());
  EXPECT_EQ(info.pages, "1");
  // The toolkit's PDF writer gives the page box in whole points.
  EXPECT_EQ(info.size, "595 x 842 pts (A4)");
}

TEST_F(PrintTest, PreviewDrawsAt192Dpi) {
  // The slot itself on a 600-dpi printer.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(m_Out + "/preview.pdf");
  // A starting value other than 192, so that the resolution checked below can only come from the
  // slot.
  printer.setResolution(600);
  m_Window->printPreview(&printer);
  EXPECT_EQ(printer.resolution(), 192);

  // The dialog's paint request reaches the slot: its printer ends at 192 dpi.
  int resolution = 0;
  auto seen = vtest::AnswerNextDialog([&](QDialog* d) {
    auto* preview = qobject_cast<QPrintPreviewDialog*>(d);
    if (preview != nullptr) {
      // The preview asks for its pages from the event loop, so the resolution changes some time
      // after the dialog opens. It is read here, while the dialog is sure to exist, and stays 0 if
      // another kind of dialog appears.
      vtest::WaitFor([&] { return preview->printer()->resolution() == 192; });
      resolution = preview->printer()->resolution();
    }
    d->reject();
  });
  m_Window->filePrintPreview();
  EXPECT_TRUE(seen->shown);
  EXPECT_EQ(resolution, 192);
}

TEST_F(PrintTest, FullScreenButtonAndActionShareTheStateNotTheirMarks) {
  TMapMainWin& w = *m_Window;
  w.show();
  ASSERT_TRUE(vtest::WaitFor([&] { return w.isVisible(); }));
  w.FullScreen(true);
  EXPECT_TRUE(w.windowState() & Qt::WindowFullScreen);
  w.FullScreen(false);
  EXPECT_FALSE(w.windowState() & Qt::WindowFullScreen);
  // FullScreen takes the wanted state, whereas SetFullScreen flips the current one: the first call
  // enters, the second leaves.
  w.SetFullScreen();
  EXPECT_TRUE(w.windowState() & Qt::WindowFullScreen);
  w.SetFullScreen();
  EXPECT_FALSE(w.windowState() & Qt::WindowFullScreen);

  // The action's mark stays out of the button's toggles, and the other way.
  w.FullScreenButton->setChecked(true);
  EXPECT_TRUE(w.windowState() & Qt::WindowFullScreen);
  EXPECT_FALSE(w.FullScreenAct->isChecked());
  // Leaves full screen before the action is triggered; otherwise the state checked next could be
  // left over from the button.
  w.FullScreenButton->setChecked(false);
  w.FullScreenAct->trigger();
  EXPECT_TRUE(w.windowState() & Qt::WindowFullScreen);
  EXPECT_FALSE(w.FullScreenButton->isChecked());
}

TEST_F(PrintTest, SidebarHidesAndBringsBackAllFourDocks) {
  TMapMainWin& w = *m_Window;
  w.show();
  // A dock counts as visible only if its window is, so the checks below need the window shown
  // first.
  ASSERT_TRUE(vtest::WaitFor([&] { return w.isVisible(); }));
  const auto docks = w.Docks();
  docks[2]->close();  // closed by the user
  ASSERT_FALSE(docks[2]->isVisible());
  w.HideSidebar(true);
  for (QDockWidget* dock : docks) {
    EXPECT_FALSE(dock->isVisible()) << dock->windowTitle().toStdString();
    EXPECT_FALSE(dock->toggleViewAction()->isChecked());
  }
  // Showing the sidebar does not restore the earlier layout: the dock closed by hand above comes
  // back with the others.
  w.HideSidebar(false);
  for (QDockWidget* dock : docks) {
    EXPECT_TRUE(dock->isVisible()) << dock->windowTitle().toStdString();
    EXPECT_TRUE(dock->toggleViewAction()->isChecked());
  }
}

TEST_F(PrintTest, AnaglyphActionShowsThenHidesTheWindow) {
  TMapMainWin& w = *m_Window;
  ASSERT_NE(w.AnaglyphDlg, nullptr);
  // Triggering a disabled action does nothing, so this is checked before the toggles.
  ASSERT_TRUE(w.AnaglyphAct->isEnabled());
  w.AnaglyphAct->trigger();
  EXPECT_TRUE(w.AnaglyphDlg->isVisible());
  w.AnaglyphAct->trigger();
  EXPECT_FALSE(w.AnaglyphDlg->isVisible());
}

TEST_F(PrintTest, AboutBoxTitleAndRelease) {
  QString text;
  // The text is copied while the box is open, and stays empty if the dialog is not a message box,
  // which fails the checks on it.
  auto seen = vtest::AnswerNextDialog([&](QDialog* d) {
    if (auto* box = qobject_cast<QMessageBox*>(d)) text = box->text();
    vtest::SaveArtifact(d->grab().toImage(), "about_box");
    d->accept();
  });
  m_Window->about();
  EXPECT_TRUE(seen->shown);
  EXPECT_EQ(seen->title, "A propos d'Velmor");
  EXPECT_TRUE(text.contains("Release numéro : 05/07/2023")) << text.toStdString();
  EXPECT_TRUE(text.contains("Développement : équipe Velmor")) << text.toStdString();
}

TEST_F(PrintTest, HelpOpensTheManualOfTheProgramFolder) {
  vtest::UrlRecorder recorder;
  // openUrl now calls the recorder's "Open" slot, found by name, for file addresses, so no
  // external viewer starts.
  QDesktopServices::setUrlHandler("file", &recorder, "Open");
  m_Window->help();
  // Removed ahead of the ASSERT, which returns from the test on failure and would skip the removal
  // of this process-wide handler.
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_EQ(recorder.urls.size(), 1);
  EXPECT_EQ(recorder.urls[0],
            QUrl::fromLocalFile(TFileTool::AppDir() + "/Documentation Velmor v2.pdf"));
}

}  // namespace
