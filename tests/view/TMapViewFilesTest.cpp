// The map view's annotation files: the ".xan" file written and read back, its bytes,
// odd contents, the modified flag, clearing with its questions, failed saves, and the
// backup.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <sys/stat.h>

#include <cmath>

#include "DialogAnswer.h"
#include "GdalOracles.h"
#include "MapViewTestTools.h"
#include "TestTools.h"
#include "XGeoRepres.h"

using vtest::AnswerDialogs;
using vtest::AnswerFileDialog;
using vtest::AnswerMessageBox;
using vtest::ChooseFile;
using vtest::Degrees;
using vtest::PrefGuard;
using vtest::PressButton;
using vtest::ViewFixture;

namespace {

// Common ground of the annotation file tests. Dialogs are answered by callbacks that have to be
// armed before the command that opens them, because a modal dialog holds the calling code until it
// is closed.
class TMapViewFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { XGeoPref::ProjDefault = ProjLambert93; }
  // Writes the list through the save command, the name typed in its dialog.
  bool Save(TMapView* view, const std::string& path) {
    // Armed first: onSaveAnnotations does not return before its dialog is answered.
    auto seen = AnswerFileDialog(QString::fromStdString(path));
    const bool saved = view->onSaveAnnotations();
    // Checked apart from the result, so a save that fails without having asked for a name is told
    // from one that failed after asking.
    EXPECT_TRUE(seen->shown);
    EXPECT_EQ(seen->title, QStringLiteral("Enregistrer sous"));
    return saved;
  }
  std::string WriteXan(const std::string& name, const std::string& body) {
    const std::string path = dir.File(name);
    // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile in a
    // function that returns a string.
    EXPECT_TRUE(vtest::WriteFile(path, body));
    return path;
  }
  // The polyline is at index 0 and the text at index 1. Pushing straight into the list does not
  // set the modified flag; tests that need it set call ImportAnnotations afterwards.
  void AddSample(TMapView* view) {
    view->Annotations().push_back(vtest::MakeAnnotation(
        XAnnotationPolyline, {{700000., 6600000.}, {700100., 6600050.}}, "route"));
    view->Annotations().push_back(
        vtest::MakeAnnotation(XAnnotationText, {{700050., 6600020.}}, "Lieu"));
  }

  // An answer armed for a dialog that did not come must not answer the next test's.
  void TearDown() override { vtest::CancelDialogAnswers(); }

  PrefGuard guard;
  vtest::TempDir dir;
};

TEST_F(TMapViewFilesTest, EveryKindComesBackFromItsFile) {
  ViewFixture f;
  // One pool of points for all kinds; each case takes the first ones it needs. The fourth repeats
  // the first, so the polygon, which takes all four, is closed.
  const std::vector<XPt2D> pts = {
      {700000., 6600000.}, {700123.456, 6600050.5}, {700200., 6599900.}, {700000., 6600000.}};
  // The accented texts are Latin-1 bytes. The arrow's literal is split after \xE8 because the next
  // letter, c, is a hexadecimal digit and would be read as part of the escape.
  const struct {
    uint32_t kind;
    size_t points;
    std::string text;
  } cases[] = {{XAnnotationPolyline, 2, "Ligne"},
               {XAnnotationArrow, 2,
                "Fl\xE8"
                "che"},
               {XAnnotationCurve, 3, "courbe"},
               {XAnnotationPolygon, 4, "a<b & c"},
               {XAnnotationEllipse, 2, "E"},
               {XAnnotationRectangle, 2, "Rect"},
               {XAnnotationText, 1, "\xC9t\xE9"}};
  for (const auto& c : cases) {
    XAnnotation* a = vtest::MakeAnnotation(
        c.kind, std::vector<XPt2D>(pts.begin(), pts.begin() + long(c.points)), c.text);
    // A flat list of names and values in turn. The & and < in the second entry must survive the
    // trip through the XML.
    a->WriteAttributes({"Observateur", "Jean & <Luc>", "Etat", "bon"});
    // Three different bytes, so a swap of red and blue on the way would show.
    a->Repres()->color = 0x123456;
    a->Repres()->fill_color = -1;
    a->Repres()->size = 3;
    f.view->Annotations().push_back(a);
  }
  const std::string path = dir.File("toutes.xan");
  ASSERT_TRUE(Save(f.view, path));
  EXPECT_FALSE(f.view->AnnotationsModifiedFlag());
  EXPECT_EQ(f.view->AnnotationFile(), QString::fromStdString(path));

  const std::string bytes = vtest::ReadFile(path);
  // rfind with position 0 can only match at the very start, so this tests a prefix. It also fixes
  // that no XML declaration comes before the root element.
  EXPECT_EQ(bytes.rfind("<annotations>\n<xannotation>\n", 0), 0u) << bytes.substr(0, 40);
  // The text is written in its Latin-1 bytes, with one space on each side inside the element.
  EXPECT_NE(bytes.find("<text> \xC9t\xE9 </text>"), std::string::npos);
  // The polygon's text is "a<b & c"; a raw "<" in the file would open a tag.
  EXPECT_EQ(bytes.find("a<b"), std::string::npos);

  // The first point, against PROJ.
  if (vtest::HaveOracle("cs2cs")) {
    // The point is pts[1], which every case but the one-point text contains. EPSG:2154 is Lambert
    // 93 and EPSG:4171 is RGF93 in degrees.
    const auto geo = vtest::Cs2cs("EPSG:2154", "EPSG:4171", {{700123.456, 6600050.5}});
    ASSERT_EQ(geo.size(), 1u);
    char line[96];
    // EPSG:4171 gives latitude first while the file has longitude first, hence second before
    // first. The tabs and the line end belong to the match, so a longer number cannot pass.
    std::snprintf(line, sizeof(line), "\t\t%.6f %.6f\n", geo[0].second, geo[0].first);
    EXPECT_NE(bytes.find(line), std::string::npos) << line;
  }

  ViewFixture g;
  ASSERT_TRUE(g.view->OpenAnnotations(QString::fromStdString(path)));
  EXPECT_FALSE(g.view->AnnotationsModifiedFlag());
  const auto& read = g.view->Annotations();
  // Stops the test on a wrong count, since the loop uses the same index in cases.
  ASSERT_EQ(read.size(), std::size(cases));
  for (size_t i = 0; i < read.size(); i++) {
    SCOPED_TRACE(cases[i].kind);
    const XAnnotation* a = read[i];
    EXPECT_EQ(a->Kind(), cases[i].kind);
    EXPECT_EQ(a->Text(), cases[i].text);
    std::vector<std::string> attributes;
    a->ReadAttributes(attributes);
    EXPECT_EQ(attributes, (std::vector<std::string>{"Observateur", "Jean & <Luc>", "Etat", "bon"}));
    ASSERT_EQ(a->Points().size(), cases[i].points);
    for (size_t k = 0; k < cases[i].points; k++) {
      // Compared in degrees, the unit of the file. Rounding to six decimals moves a value by up to
      // 0.0000005, which stays within the tolerance of 0.000001.
      const XPt2D want = Degrees(pts[k]), got = Degrees(a->Points()[k]);
      EXPECT_NEAR(got.X, want.X, 1e-6);
      EXPECT_NEAR(got.Y, want.Y, 1e-6);
    }
    XAnnotation* b = read[i];
    EXPECT_EQ(b->Repres()->color, 0x123456);
    EXPECT_EQ(b->Repres()->fill_color, -1);
    EXPECT_EQ(b->Repres()->size, 3);
  }
}

TEST_F(TMapViewFilesTest, AnAsciiFileIsWellFormedXml) {
  VTEST_REQUIRE_TOOL("xmllint");
  ViewFixture f;
  AddSample(f.view);
  // Plain ASCII on purpose: with no encoding declared an XML reader assumes UTF-8, in which lone
  // Latin-1 accents are malformed. The markup characters still have to be escaped for xmllint to
  // accept the file.
  f.view->Annotations()[1]->SetText("a<b & c > d");
  const std::string path = dir.File("ascii.xan");
  ASSERT_TRUE(Save(f.view, path));
  const auto lint = vtest::RunProgram({"xmllint", "--noout", path});
  EXPECT_EQ(lint.status, 0) << lint.err;
}

TEST_F(TMapViewFilesTest, OddContentsAndOlderFiles) {
  ViewFixture f;
  // Three numbers: the last is dropped. An unknown kind stays as read and acts as the
  // empty kind. A bare "&" of an older file reads as written.
  const std::string path = WriteXan("odd.xan",
                                    "<annotations>\n"
                                    "<xannotation>\n\t<primitive> 10 </primitive>\n"
                                    "\t<text> Tom & Jerry </text>\n"
                                    "\t<points>\n\t\t2.5 46.5 3.0\n\t</points>\n"
                                    "</xannotation>\n"
                                    "<xannotation>\n\t<primitive> 77 </primitive>\n"
                                    "\t<points>\n\t\t2.5 46.5\n\t\t2.6 46.6\n\t</points>\n"
                                    "</xannotation>\n"
                                    "<autre/>\n"
                                    "</annotations>\n");
  ASSERT_TRUE(f.view->OpenAnnotations(QString::fromStdString(path)));
  const auto& read = f.view->Annotations();
  ASSERT_EQ(read.size(), 2u);
  // The line "2.5 46.5 3.0" makes one point, not one and a half.
  EXPECT_EQ(read[0]->Points().size(), 1u);
  EXPECT_EQ(read[0]->Text(), "Tom & Jerry");
  EXPECT_EQ(read[1]->Kind(), 77u);
  // The file gives this annotation two points, yet kind 77 reports none.
  EXPECT_EQ(read[1]->NbPt(), 0u);
  EXPECT_EQ(read[1]->Name(), "");
  // A default-built annotation is the yardstick for how an unknown kind has to behave.
  const XAnnotation empty;
  EXPECT_EQ(read[1]->IsClosed(), empty.IsClosed());
  EXPECT_EQ(read[1]->TypeVector(), empty.TypeVector());
  // The view is centred on what it read.
  const XPt2D c = f.view->Center();
  EXPECT_TRUE(read[0]->Frame().IsIn(XPt2D(read[0]->Points()[0])));
  EXPECT_GT(c.X, 0.);
}

TEST_F(TMapViewFilesTest, TheModifiedFlagOfOpening) {
  ViewFixture f;
  const std::string one =
      WriteXan("un.xan",
               "<annotations>\n<xannotation>\n\t<primitive> 60 </primitive>\n\t<text> A </text>\n"
               "\t<points>\n\t\t2.5 46.5\n\t</points>\n</xannotation>\n</annotations>\n");
  ASSERT_TRUE(f.view->OpenAnnotations(QString::fromStdString(one)));
  EXPECT_FALSE(f.view->AnnotationsModifiedFlag());
  // The same file again is appended, not replaced or merged. Opening into an empty list left the
  // flag clear, but now the list holds more than the file does, so it counts as modified.
  ASSERT_TRUE(f.view->OpenAnnotations(QString::fromStdString(one)));
  EXPECT_TRUE(f.view->AnnotationsModifiedFlag());
  EXPECT_EQ(f.view->Annotations().size(), 2u);

  // Parses, holds none: false, the name already taken. Does not parse: nothing changes.
  const std::string none = WriteXan("vide.xan", "<annotations>\n<autre/>\n</annotations>\n");
  EXPECT_FALSE(f.view->OpenAnnotations(QString::fromStdString(none)));
  EXPECT_EQ(f.view->AnnotationFile(), QString::fromStdString(none));
  const std::string broken = WriteXan("casse.xan", "pas du XML");
  EXPECT_FALSE(f.view->OpenAnnotations(QString::fromStdString(broken)));
  EXPECT_FALSE(f.view->OpenAnnotations(QString::fromStdString(dir.File("absent.xan"))));
  // The name is still that of "vide.xan", the last file that parsed; neither the malformed nor the
  // absent one took its place.
  EXPECT_EQ(f.view->AnnotationFile(), QString::fromStdString(none));
  EXPECT_EQ(f.view->Annotations().size(), 2u);
}

TEST_F(TMapViewFilesTest, ClearingAsksAndKeepsWhatNoSaveWrote) {
  ViewFixture f;
  TMapView* view = f.view;
  AddSample(view);
  // An import of nothing marks the list unsaved.
  view->ImportAnnotations(QString::fromStdString(dir.File("rien.txt")));
  // Must hold before going on: with the flag clear, ClearAnnotations deletes without a question
  // and the armed answers would meet no dialog.
  ASSERT_TRUE(view->AnnotationsModifiedFlag());

  auto seen = AnswerMessageBox(QMessageBox::Cancel);
  EXPECT_FALSE(view->ClearAnnotations());
  EXPECT_TRUE(seen->shown);
  EXPECT_EQ(seen->title, QStringLiteral("Annotations"));
  EXPECT_EQ(seen->text, QStringLiteral("Les annotations n'ont pas été sauvegardées.\n"
                                       "Voulez-vous les sauvegarder ?"));
  EXPECT_EQ(seen->standardButtons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_EQ(seen->defaultButton, QMessageBox::Yes);
  EXPECT_EQ(view->Annotations().size(), 2u);

  // Yes, then the save dialog cancelled: nothing is lost.
  auto both = AnswerDialogs({PressButton(QMessageBox::Yes), ChooseFile(QString())});
  // The two answers are used in order: Yes to the question, then an empty name, which stands for a
  // cancelled save dialog. The clearing gives up because the save did not happen.
  EXPECT_FALSE(view->ClearAnnotations());
  EXPECT_TRUE(both[0]->answered);
  EXPECT_TRUE(both[1]->shown);
  EXPECT_EQ(view->Annotations().size(), 2u);
  EXPECT_TRUE(view->AnnotationsModifiedFlag());

  // Yes, then a save that writes: cleared.
  const std::string path = dir.File("sauve.xan");
  both = AnswerDialogs({PressButton(QMessageBox::Yes), ChooseFile(QString::fromStdString(path))});
  EXPECT_TRUE(view->ClearAnnotations());
  EXPECT_TRUE(view->Annotations().empty());
  // The file holds the sample although the list is now empty, so the save ran before the deletion.
  EXPECT_NE(vtest::ReadFile(path).find("<text> Lieu </text>"), std::string::npos);

  // No deletes without saving.
  AddSample(view);
  // The samples pushed just above do not set the flag; this import, from a file that was never
  // created, does.
  view->ImportAnnotations(QString::fromStdString(dir.File("rien.txt")));
  seen = AnswerMessageBox(QMessageBox::No);
  EXPECT_TRUE(view->ClearAnnotations());
  EXPECT_TRUE(seen->shown);
  EXPECT_TRUE(view->Annotations().empty());
  EXPECT_FALSE(view->AnnotationsModifiedFlag());

  // Unmodified: no question.
  AddSample(view);
  // Armed only to notice a dialog that should not come. Were one to appear, Cancel would also make
  // the clearing fail.
  seen = AnswerMessageBox(QMessageBox::Cancel, 300);
  EXPECT_TRUE(view->ClearAnnotations());
  // Longer than the 300 given to AnswerMessageBox, so a late dialog would still be seen.
  QTest::qWait(350);
  EXPECT_FALSE(seen->shown);
  EXPECT_TRUE(view->Annotations().empty());
}

TEST_F(TMapViewFilesTest, AFailedSaveKeepsTheFlagAndNamesTheFile) {
  ViewFixture f;
  TMapView* view = f.view;
  AddSample(view);
  view->ImportAnnotations(QString::fromStdString(dir.File("rien.txt")));
  // The folder "absent" does not exist, so the file cannot be created.
  const std::string missing = dir.File("absent/dossier.xan");
  for (const std::string& path : {missing, std::string("/dev/full")}) {
    SCOPED_TRACE(path);
    // On Linux /dev/full can be opened but every write to it reports a full disk, which tests a
    // failure after the opening. Where the device does not exist this case is skipped.
    if (path == "/dev/full" && !QFileInfo::exists(QStringLiteral("/dev/full"))) continue;
    // The dialog may ask before replacing an existing name; the warning follows.
    std::vector<vtest::DialogAnswerFn> answers = {ChooseFile(QString::fromStdString(path))};
    // The answers must match the dialogs one for one: two for the absent folder (name, warning),
    // three for /dev/full, which exists and so may bring a question about replacing it.
    if (QFileInfo::exists(QString::fromStdString(path)))
      answers.push_back(PressButton(QMessageBox::Yes));
    answers.push_back(PressButton(QMessageBox::Ok));
    auto seen = AnswerDialogs(answers);
    EXPECT_FALSE(view->onSaveAnnotations());
    // The warning comes last, whatever the number of dialogs before it.
    const auto& warning = *seen.back();
    EXPECT_TRUE(warning.shown);
    EXPECT_EQ(warning.title, QStringLiteral("Annotations"));
    EXPECT_TRUE(warning.text.contains(QString::fromStdString(path))) << warning.text.toStdString();
    EXPECT_TRUE(view->AnnotationsModifiedFlag());
    // The failed name is not taken over. Both paths use the same view, so the second round also
    // starts without a file name.
    EXPECT_TRUE(view->AnnotationFile().isEmpty());
  }
}

TEST_F(TMapViewFilesTest, TheClearCommandAsksOnceThenClears) {
  ViewFixture f;
  TMapView* view = f.view;
  AddSample(view);
  view->ImportAnnotations(QString::fromStdString(dir.File("rien.txt")));
  // Attached after the import, so that only signals from the clear command are counted.
  QSignalSpy changed(view, &TMapView::sgUpdateAnnotation);

  auto seen = AnswerMessageBox(QMessageBox::Cancel);
  view->onClearAnnotations();
  EXPECT_EQ(seen->text, QStringLiteral("Toutes les annotations vont être effacées.\n"
                                       "Êtes-vous certains ?"));
  EXPECT_EQ(seen->standardButtons, QMessageBox::Yes | QMessageBox::Cancel);
  EXPECT_EQ(seen->defaultButton, QMessageBox::Cancel);
  EXPECT_EQ(view->Annotations().size(), 2u);
  // A refused clearing sends no signal, as nothing changed.
  EXPECT_EQ(changed.count(), 0);

  // Yes: no save question follows.
  auto answers = AnswerDialogs({PressButton(QMessageBox::Yes), PressButton(QMessageBox::Yes)});
  // The second armed answer is there to detect a save question, which ClearAnnotations would ask
  // for a modified list.
  view->onClearAnnotations();
  // Runs the event loop for a moment, so a dialog opened late would be caught by the check on the
  // second answer.
  QTest::qWait(50);
  EXPECT_TRUE(view->Annotations().empty());
  EXPECT_FALSE(answers[1]->shown);
  EXPECT_EQ(changed.count(), 1);
}

TEST_F(TMapViewFilesTest, TheBackupFollowsTheSavedFile) {
  ViewFixture f;
  TMapView* view = f.view;
  AddSample(view);

  // Before any save: one private temporary file, the same for every backup.
  view->SaveBackupAnnotation();
  // Kept in a variable because the view's backup name changes after the save below, and this file
  // must still be removed at the end.
  const QString temporary = view->AnnotationBackup();
  ASSERT_FALSE(temporary.isEmpty());
  EXPECT_TRUE(temporary.endsWith(QStringLiteral(".xan")));
  struct stat st {};
  ASSERT_EQ(stat(QFile::encodeName(temporary).constData(), &st), 0);
  // The mask keeps the permission bits and drops the file type. 0600 lets the owner read and write
  // and nobody else.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(vtest::ReadFile(temporary.toStdString()).find("<text> Lieu </text>"),
            std::string::npos);
  view->Annotations().push_back(
      vtest::MakeAnnotation(XAnnotationText, {{700060., 6600030.}}, "Autre"));
  view->SaveBackupAnnotation();
  EXPECT_EQ(view->AnnotationBackup(), temporary);
  EXPECT_NE(vtest::ReadFile(temporary.toStdString()).find("Autre"), std::string::npos);

  // After a save: the saved name with ".bak", the whole list, the saved file untouched.
  const std::string path = dir.File("projet.xan");
  // The save gives the view a file name, from which the next backup derives its own, and leaves
  // the modified flag clear.
  ASSERT_TRUE(Save(view, path));
  const std::string saved = vtest::ReadFile(path);
  view->Annotations().push_back(
      vtest::MakeAnnotation(XAnnotationText, {{700070., 6600040.}}, "Dernier"));
  view->SaveBackupAnnotation();
  EXPECT_EQ(view->AnnotationBackup(), QString::fromStdString(path + ".bak"));
  const std::string backup = vtest::ReadFile(path + ".bak");
  EXPECT_EQ(backup.rfind("<annotations>\n", 0), 0u);
  // Two samples, one text added before the save and one after: the backup holds the whole list,
  // not just what changed since the save.
  for (const char* text : {"route", "Lieu", "Autre", "Dernier"})
    EXPECT_NE(backup.find(text), std::string::npos) << text;
  // "Dernier" went to the backup only; the saved file is byte for byte as before.
  EXPECT_EQ(vtest::ReadFile(path), saved);
  EXPECT_FALSE(view->AnnotationsModifiedFlag());
  // The first backup lies outside the test's folder, so it is deleted by hand; "projet.xan.bak" is
  // inside it.
  QFile::remove(temporary);
}

}  // namespace
