/*
 * Checks the error sinks and the progress object against exact results. A log test starts a file
 * that already ends in its closing tag, reports through XErrorXml and compares the whole text: new
 * output goes in where the closing tags stood, and these follow it again, so the file is complete
 * between calls. The remaining tests cover the counters and overridable calls of XError and XWait,
 * and the helper functions that accept a null object.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "TestTools.h"
#include "XError.h"
#include "XErrorRecorder.h"
#include "XWait.h"

namespace {

const char kHeader[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";

// A log file started the way its creator starts it; the stream stays open so that the
// tests read the file while it is still being written.
struct LogFile {
  // The order of these members matters: path is built from dir and out opens path, and on
  // destruction the stream is closed before dir goes.
  vtest::TempDir dir;
  std::string path = dir.File("log.xml");
  std::ofstream out{path, std::ios::out | std::ios::binary | std::ios::trunc};
  LogFile() { out << kHeader << "<log> </log>" << std::flush; }
  std::string Text() const { return vtest::ReadFile(path); }
};

void ExpectWellFormed(const std::string& path, const std::string& step) {
  vtest::ProgramResult r = vtest::RunProgram({"xmllint", "--noout", path});
  EXPECT_EQ(r.status, 0) << "after " << step << ": " << r.err;
}

}  // namespace

TEST(XErrorXml, LogStaysWellFormedAfterEveryReport) {
  VTEST_REQUIRE_TOOL("xmllint");
  LogFile log;
  XErrorXml sink(&log.out);
  // The steps run in this order on one log, so the error with code 5 falls between OpenSection and
  // CloseSection and must appear nested in navigation.
  std::vector<std::pair<std::string, std::function<void()>>> steps = {
      {"Info", [&] { sink.Info("Creation du fichier log", 0); }},
      {"Error", [&] { sink.Error("XShapefile::Read", 3); }},
      {"OpenSection", [&] { sink.OpenSection("navigation"); }},
      {"Error &", [&] { sink.Error("a&b.shp", 5); }},
      {"CloseSection", [&] { sink.CloseSection(); }},
      {"Alert", [&] { sink.Alert("X::Y", 9); }},
      {"WriteValue", [&] { sink.WriteValue(-5); }},
  };
  ExpectWellFormed(log.path, "creation");
  for (auto& step : steps) {
    step.second();
    // Read while the stream is still open: every write must already be on disk.
    ExpectWellFormed(log.path, step.first);
  }
  // A report is the text of its code, a newline, then the origin. Info with code 0 has an empty
  // text, hence the newline right after its tag, while WriteValue adds its number without a tag.
  EXPECT_EQ(
      log.Text(),
      std::string(kHeader) +
          "<log> <Info>\nCreation du fichier log</Info>"
          "<Error>Erreur d'ouverture de fichier\nXShapefile::Read</Error>"
          "<navigation><Error>Erreur de lecture dans un fichier\na&#38;b.shp</Error></navigation>"
          "<Alert>Action ill&#233;gale\nX::Y</Alert>-5</log>");
  EXPECT_EQ(sink.errors, 2);
  EXPECT_EQ(sink.alerts, 1);

  // Reset clears the counters only; what was logged stays in the file.
  std::string before = log.Text();
  sink.Reset();
  EXPECT_EQ(sink.errors, 0);
  EXPECT_EQ(sink.alerts, 0);
  EXPECT_EQ(log.Text(), before);
}

TEST(XErrorXml, EscapesLatin1AndAngleBracketsInOrigin) {
  LogFile log;
  XErrorXml sink(&log.out);
  // Characters are written as decimal references: byte 0xE9 becomes &#233; and the quote &#34;.
  // Code 42 has no text of its own and gets the fallback.
  sink.Error("Fichier \xE9<1>\"", 42);
  EXPECT_EQ(log.Text(),
            std::string(kHeader) +
                "<log> <Error>Erreur inconnue\nFichier &#233;&#60;1&#62;&#34;</Error></log>");
}

TEST(XErrorXml, CloseSectionWithoutOpenSectionKeepsLogClosed) {
  VTEST_REQUIRE_TOOL("xmllint");
  LogFile log;
  XErrorXml sink(&log.out);
  // With no section open there is nothing to close, and the root's closing tag must survive for
  // later reports.
  sink.CloseSection();
  EXPECT_EQ(sink.Closing(), "</log>");
  sink.Info("a", 0);
  sink.CloseSection();
  sink.Error("b", 1);
  EXPECT_EQ(sink.Closing(), "</log>");
  EXPECT_EQ(log.Text(), std::string(kHeader) +
                            "<log> <Info>\na</Info><Error>Erreur d'allocation\nb</Error></log>");
  ExpectWellFormed(log.path, "CloseSection");
}

TEST(XErrorXml, NestedSectionsCloseInnermostFirst) {
  VTEST_REQUIRE_TOOL("xmllint");
  LogFile log;
  XErrorXml sink(&log.out);
  sink.OpenSection("a");
  sink.OpenSection(std::string("b"));
  // Closing is the tail that completes the file at this moment. Once b is closed the tail is
  // "</a></log>", so the next Info lands inside a, after the empty b.
  EXPECT_EQ(sink.Closing(), "</b></a></log>");
  sink.CloseSection();
  sink.Info("x", 0);
  sink.CloseSection();
  EXPECT_EQ(sink.Closing(), "</log>");
  EXPECT_EQ(log.Text(), std::string(kHeader) + "<log> <a><b></b><Info>\nx</Info></a></log>");
  ExpectWellFormed(log.path, "sections");
}

TEST(XErrorXml, BeginWriteEndWriteFrameFreeText) {
  LogFile log;
  XErrorXml sink(&log.out);
  ASSERT_EQ(sink.Stream(), &log.out);
  // Text sent straight to the stream needs this pair around it: it must start where the closing
  // tags stood, and they must be put back after it.
  sink.BeginWrite();
  *sink.Stream() << "<free>1</free>";
  sink.EndWrite();
  EXPECT_EQ(log.Text(), std::string(kHeader) + "<log> <free>1</free></log>");
}

// A numpunct that groups thousands, to show that the log's numbers do not follow the
// stream's locale.
struct GroupingPunct : std::numpunct<char> {
  char do_thousands_sep() const override { return '.'; }
  // The character of value 3 asks for groups of three digits, so a plain stream insertion of
  // 1234567 would give 1.234.567.
  std::string do_grouping() const override { return "\3"; }
};

TEST(XErrorXml, WriteValueIsPlainDecimalWhateverTheStreamLocale) {
  LogFile log;
  // The locale owns the facet and deletes it, so the test has nothing to free.
  log.out.imbue(std::locale(std::locale::classic(), new GroupingPunct));
  XErrorXml sink(&log.out);
  sink.WriteValue(1234567);
  EXPECT_EQ(log.Text(), std::string(kHeader) + "<log> 1234567</log>");
}

TEST(XErrorXml, CodeTexts) {
  // Codes 11 and -1 lie just outside the table and get the fallback. Some literals are split after
  // \xE9 because a hex escape takes every hex digit that follows, and the next letter, c or e, is
  // one.
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {0, ""},
      {1, "Erreur d'allocation"},
      {2, "Erreur d'intervale"},
      {3, "Erreur d'ouverture de fichier"},
      {4, "Erreur de positionnement dans un fichier"},
      {5, "Erreur de lecture dans un fichier"},
      {6,
       "Erreur d'\xE9"
       "criture dans un fichier"},
      {7, "Erreur de format de fichier"},
      {8, "Format de fichier non support\xE9"},
      {9, "Action ill\xE9gale"},
      {10,
       "Erreur de coh\xE9rence des donn\xE9"
       "es"},
      {11, "Erreur inconnue"},
      {-1, "Erreur inconnue"},
  };
  for (const Case& c : cases) EXPECT_EQ(XErrorXml::CodeText(c.code), c.text) << c.code;
  // Latin-1, one byte for the accented letter.
  EXPECT_EQ(static_cast<unsigned char>(XErrorXml::CodeText(9)[10]), 233u);
}

TEST(XErrorXml, NullStreamCountsAndWritesNothing) {
  XErrorXml sink(nullptr);
  // The counters must work without a stream, so a caller can still tell that errors occurred.
  sink.Error("x", 1);
  sink.Alert("x", 1);
  sink.Info("x", 0);
  sink.WriteValue(3);
  sink.OpenSection("s");
  sink.CloseSection();
  EXPECT_EQ(sink.errors, 1);
  EXPECT_EQ(sink.alerts, 1);
  EXPECT_EQ(sink.Stream(), nullptr);
}

TEST(XError, BaseCountsAndHelpersAreNullSafe) {
  XErrorRecorder sink;
  EXPECT_EQ(XErrorError(&sink, "XGeoClass::XmlRead", 7), 0);
  // The recorder overrides Error but calls the base version, which is what raises this count.
  EXPECT_EQ(sink.errors, 1);
  EXPECT_EQ(sink.lastOrigin, "XGeoClass::XmlRead");
  EXPECT_EQ(sink.lastCode, 7);
  // The helper returns 0 with or without a sink, so its result does not tell whether the error was
  // recorded.
  EXPECT_EQ(XErrorError(nullptr, "X::Y", 7), 0);
  sink.Alert("a", 1);
  sink.Info("i", 0);
  EXPECT_EQ(sink.alerts, 1);
  EXPECT_EQ(sink.Stream(), nullptr);
  sink.Reset();
  EXPECT_EQ(sink.errors + sink.alerts, 0);
}

namespace {
struct RecordingWait : XWait {
  int steps = 0;
  std::string status;
  void StepIt() override { ++steps; }
  void SetStatus(const char* text) override { status = text; }
};
}  // namespace

TEST(XWait, BaseStateAndNullSafeHelpers) {
  RecordingWait wait;
  EXPECT_EQ(wait.minimum, 0);
  EXPECT_EQ(wait.maximum, 100);
  EXPECT_EQ(wait.step, 1);
  EXPECT_FALSE(wait.CheckCancel());
  wait.SetRange(3, 9);
  wait.SetStep(2);
  EXPECT_EQ(wait.minimum, 3);
  EXPECT_EQ(wait.maximum, 9);
  EXPECT_EQ(wait.step, 2);
  // The helpers reach the overrides through the base class, which the recorded step and status
  // prove.
  XWaitStepIt(&wait);
  XWaitStatus(&wait, "lecture");
  EXPECT_EQ(wait.steps, 1);
  EXPECT_EQ(wait.status, "lecture");
  XWaitStepIt(nullptr);
  XWaitStatus(nullptr, "x");
  wait.Cancel();
  EXPECT_TRUE(wait.CheckCancel());
}
