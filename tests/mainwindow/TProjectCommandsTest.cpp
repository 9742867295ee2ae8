// The file commands of the window: saving in place of the old file, the current project
// and its title, the recent list, opening by extension, dropped files and the new project.
#include <gtest/gtest.h>

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "ProjectTestTools.h"
#include "RenderTestTools.h"
#include "TFilePrompter.h"
#include "TestTools.h"
#include "ViewFakes.h"
#include "XGeoClass.h"
#include "XGeoMap.h"

namespace {

using vtest::ProjectTest;
using vtest::RecordingWin;

// Binary mode writes the bytes unchanged. The stream closes on return, so the text is on file
// before the window reads it.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A file rewritten in place keeps its inode, while a new file moved over the old name brings
// another. Gives 0 when the path cannot be read by stat.
ino_t Inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Read afresh at each call, so it shows what the window has stored up to then.
QStringList Recent() { return QSettings().value("recentFileList").toStringList(); }

class ProjectCommands : public ProjectTest {
 protected:
  // A project of its own in the test folder, holding a.shp.
  QString MakeProject(const std::string& name) {
    // The project sits in q, and its entry "../data/a.shp" is relative to that folder: the path
    // leads to a.shp only while the two folders stay side by side. A project already there under
    // the same name is overwritten.
    const std::string path = Root() + "/q/" + name;
    WriteText(path,
              "<map_project>\n\t<input_data>\n\t\t<type> shapefile </type>\n\t\t<path> "
              "../data/a.shp </path>\n\t\t<param>  </param>\n\t</input_data>\n</map_project>\n");
    return QString::fromStdString(path);
  }
};

TEST_F(ProjectCommands, AGoodSaveReplacesTheFileAndMakesItCurrent) {
  RecordingWin* win = NewWin();
  const QString path = MakeProject("p.xap");
  const ino_t before = Inode(path.toStdString());
  // Marked as modified beforehand, so that the save has a mark to clear.
  win->setWindowModified(true);
  ASSERT_TRUE(win->saveFile(path));
  // The inode has changed, so the save put a new file in the place of the old one and did not
  // write into it.
  EXPECT_NE(Inode(path.toStdString()), before);
  EXPECT_EQ(win->CurFile, path);
  EXPECT_FALSE(win->Untitled);
  EXPECT_FALSE(win->isWindowModified());
  EXPECT_EQ(win->windowTitle(), "p.xap[*] - Velmor");
  // The project is alone in its folder: no working file of the save is left beside it.
  EXPECT_EQ(QDir(m_Root + "/q").entryList(QDir::Files), QStringList({"p.xap"}));
  // A saved project is saved again in its own file, without a question.
  EXPECT_TRUE(win->save());
}

// The open and save questions: their captions, filter and start, a cancel that does
// nothing, and the folder of the last project opened as the next start.
TEST_F(ProjectCommands, OpenAndSaveAsAskForTheName) {
  TScriptedFilePrompter prompter;
  // The prompter is a local object set for the whole application. It is taken out again before the
  // first ASSERT, so a failed check that leaves the test early cannot leave a pointer to a dead
  // object behind.
  SetAppFilePrompter(&prompter);
  RecordingWin* win = NewWin();
  const QString project = MakeProject("p.xap");
  prompter.Answer(QString());
  EXPECT_FALSE(win->save());  // untitled: the name is asked, and the answer is a cancel
  prompter.Answer(project);
  win->open();
  prompter.Answer(QString());
  win->open();
  SetAppFilePrompter(nullptr);
  const QString filter = "Projet Velmor (*.xap);;Tous les fichiers (*.*)";
  // One question for the save and one for each open, in that order.
  ASSERT_EQ(prompter.Questions().size(), 3u);
  const auto& save = prompter.Questions()[0];
  EXPECT_EQ(save.kind, TScriptedFilePrompter::Kind::SaveFile);
  EXPECT_EQ(save.caption, "Enregistrer sous");
  // The untitled name of the window is offered as the start.
  EXPECT_TRUE(save.folder.startsWith("document"));
  EXPECT_EQ(save.filter, filter);
  const auto& open = prompter.Questions()[1];
  EXPECT_EQ(open.kind, TScriptedFilePrompter::Kind::OpenFile);
  EXPECT_EQ(open.caption, "Ouverture d'un projet Velmor");
  EXPECT_EQ(open.filter, filter);
  // The second open starts in the folder of the project opened just before. Its answer is a
  // cancel, so that project is still current and its single class still loaded.
  EXPECT_EQ(prompter.Questions()[2].folder, m_Root + "/q");
  EXPECT_EQ(win->CurFile, project);
  EXPECT_EQ(win->Base.NbClass(), 1u);
}

TEST_F(ProjectCommands, AFailedSaveKeepsTheCurrentProject) {
  RecordingWin* win = NewWin();
  const QString path = MakeProject("p.xap");
  ASSERT_TRUE(win->loadFile(path));
  win->setWindowModified(true);
  // The folder does not exist, so the file cannot be created there.
  const QString bad = m_Root + "/missing/x.xap";
  // Prepared before the save, because a modal box holds the call until someone answers it.
  auto box = vtest::AnswerMessageBox(QMessageBox::Ok);
  EXPECT_FALSE(win->saveFile(bad));
  ASSERT_TRUE(box->shown);
  EXPECT_EQ(box->title, "Velmor");
  EXPECT_EQ(box->text, QString("Impossible d'écrire le fichier %1.").arg(bad));
  EXPECT_EQ(win->CurFile, path);
  EXPECT_TRUE(win->isWindowModified());
  EXPECT_FALSE(QFile::exists(bad));
}

TEST_F(ProjectCommands, TheRecentListKeepsFiveCanonicalNamesMostRecentFirst) {
  RecordingWin* win = NewWin();
  QStringList names;
  for (int i = 0; i < 6; i++) names << MakeProject("p" + std::to_string(i) + ".xap");
  for (const QString& name : names) ASSERT_TRUE(win->loadFile(name));
  // Six projects are loaded and five kept, so the oldest, names[0], drops out.
  EXPECT_EQ(Recent(), QStringList({names[5], names[4], names[3], names[2], names[1]}));
  // A name given relative to the working folder is stored as the canonical path.
  const QString saved = QDir::currentPath();
  // The working folder belongs to the whole process and is put back after the load, since later
  // tests share it.
  QDir::setCurrent(m_Root + "/data");
  ASSERT_TRUE(win->loadFile("../q/./p3.xap"));
  QDir::setCurrent(saved);
  // p3 moves from third place to the front and is not listed twice, which shows that the relative
  // name was matched with the stored one.
  EXPECT_EQ(Recent(), QStringList({names[3], names[5], names[4], names[2], names[1]}));
  EXPECT_EQ(win->CurFile, names[3]);
  // The recent actions follow the list.
  ASSERT_NE(win->RecentFileActs[0], nullptr);
  // The menu shows the file name alone behind its number; the full path travels in the action's
  // data.
  EXPECT_EQ(win->RecentFileActs[0]->text(), "&1 p3.xap");
  EXPECT_EQ(win->RecentFileActs[0]->data().toString(), names[3]);
  EXPECT_TRUE(win->RecentFileActs[4]->isVisible());
  EXPECT_EQ(win->RecentFileActs[4]->text(), "&5 p1.xap");

  // A recent file deleted meanwhile gives the read warning and stays listed.
  QFile::remove(names[2]);
  auto box = vtest::AnswerMessageBox(QMessageBox::Ok);
  EXPECT_FALSE(win->loadFile(names[2]));
  ASSERT_TRUE(box->shown);
  EXPECT_EQ(box->title, "Velmor");
  // Just the two ends of the message are compared, as the reason between them is not fixed by the
  // test.
  EXPECT_TRUE(box->text.startsWith(QString("Impossible de lire le fichier %1:\n").arg(names[2])));
  EXPECT_TRUE(box->text.endsWith("."));
  EXPECT_TRUE(Recent().contains(names[2]));
  EXPECT_EQ(win->CurFile, names[3]);
}

TEST_F(ProjectCommands, UntitledNamesCountUp) {
  RecordingWin* win = NewWin();
  // The number is read from the name and not assumed, so the test holds whatever the count has
  // reached. If the window starts at document3.xap, newFile must give document4.xap.
  const QRegularExpressionMatch first =
      QRegularExpression("^document(\\d+)\\.xap$").match(win->CurFile);
  ASSERT_TRUE(first.hasMatch()) << win->CurFile.toStdString();
  EXPECT_TRUE(win->Untitled);
  EXPECT_EQ(win->windowTitle(), win->CurFile + "[*] - Velmor");
  win->newFile();
  EXPECT_EQ(win->CurFile, QString("document%1.xap").arg(first.captured(1).toInt() + 1));
  // Names made up for untitled projects do not enter the recent list.
  EXPECT_TRUE(Recent().isEmpty());
}

// A file other than a project given to loadFile stays what it is: it does not become the
// project that the next save would overwrite.
TEST_F(ProjectCommands, AFileThatIsNotAProjectIsNotMadeCurrent) {
  RecordingWin* win = NewWin();
  const QString project = MakeProject("p.xap");
  ASSERT_TRUE(win->loadFile(project));
  const std::string ta = Root() + "/q/ta.xml";
  WriteText(ta, "<?xml version=\"1.0\"?>\n<tableau><cliche><nom> a </nom></cliche></tableau>\n");
  // Two kinds of stranger: an XML file with another root element, and a shapefile that OpenFile
  // would accept.
  for (const QString& name : {QString::fromStdString(ta), m_Root + "/data/a.shp"}) {
    SCOPED_TRACE(name.toStdString());
    // Taken before the load and compared after the save: had the refused file become current,
    // save() would have written the project over it.
    const std::string bytes = vtest::ReadFile(name.toStdString());
    auto box = vtest::AnswerMessageBox(QMessageBox::Ok);
    EXPECT_FALSE(win->loadFile(name));
    ASSERT_TRUE(box->shown);
    EXPECT_EQ(
        box->text,
        QString("Impossible de lire le fichier %1:\nformat de projet non reconnu.").arg(name));
    EXPECT_EQ(win->CurFile, project);
    EXPECT_EQ(Recent(), QStringList({project}));
    EXPECT_TRUE(win->save());
    EXPECT_EQ(vtest::ReadFile(name.toStdString()), bytes);
  }
}

TEST_F(ProjectCommands, OpenFileGoesByTheExtension) {
  RecordingWin* win = NewWin();
  const std::string jpg = Root() + "/q/A.JPG";
  EXPECT_FALSE(win->OpenFile(jpg));
  // The upper-case extension still leads to the image import. That import returns false here, yet
  // both the call and the input entry are recorded.
  EXPECT_EQ(win->calls, std::vector<std::string>({"image " + jpg + " 0.000 0.000 -1.000 0"}));
  // InputData is a flat list in groups of three: type, path, parameter. Code that adds or removes
  // an entry must handle all three strings together.
  EXPECT_EQ(win->InputData, std::vector<std::string>({"image", jpg, ""}));
  // Emptied so that the next checks see only what the following names add.
  win->calls.clear();
  win->InputData.clear();
  // An extension outside the known ones, none at all, and a dot that belongs to the folder:
  // "q.d/x" must not be read as a file of type "d/x".
  for (const std::string& name : {Root() + "/q/b.jpeg", Root() + "/q/noext", Root() + "/q.d/x"}) {
    EXPECT_FALSE(win->OpenFile(name)) << name;
  }
  EXPECT_TRUE(win->calls.empty());
  EXPECT_TRUE(win->InputData.empty());

  const std::string kml = Root() + "/q/n.kml";
  WriteText(kml, "<kml><Document></Document></kml>");
  EXPECT_TRUE(win->OpenFile(kml));
  // Annotations read from KML count as modified, whereas an .xan file becomes the view's own
  // annotation file. Neither adds an input entry or a class.
  EXPECT_TRUE(win->View->AnnotationsModifiedFlag());
  const std::string xan = Root() + "/q/n.xan";
  WriteText(xan, "<annotations></annotations>");
  win->OpenFile(xan);
  EXPECT_EQ(win->View->AnnotationFile().toStdString(), xan);
  EXPECT_TRUE(win->InputData.empty());
  EXPECT_EQ(win->Base.NbClass(), 0u);

  // A shapefile adds its class and its entry, without style nor modified mark; one that
  // fails is recorded all the same.
  const std::string shp = Root() + "/data/a.shp";
  EXPECT_TRUE(win->OpenFile(shp));
  ASSERT_NE(win->Base.FindClass("data", "a"), nullptr);
  EXPECT_TRUE(win->Base.FindClass("data", "a")->ClassRepres.name.empty());
  EXPECT_FALSE(win->isWindowModified());
  const std::string gone = Root() + "/data/gone.SHP";
  EXPECT_FALSE(win->OpenFile(gone));
  EXPECT_EQ(win->InputData,
            std::vector<std::string>({"shapefile", shp, "", "shapefile", gone, ""}));
}

TEST_F(ProjectCommands, ADroppedProjectMergesAndKeepsTheCurrentName) {
  RecordingWin* win = NewWin();
  const QString current = win->CurFile;
  const QString project = MakeProject("p.xap");
  QMimeData plain;
  // The same path as plain text carries no URL, so the drag is refused.
  plain.setText(project);
  QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &plain, Qt::LeftButton, Qt::NoModifier);
  refused.setAccepted(false);
  QCoreApplication::sendEvent(win, &refused);
  EXPECT_FALSE(refused.isAccepted());

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(project)});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // Cleared first, so that only the window's handler can turn it to accepted.
  enter.setAccepted(false);
  QCoreApplication::sendEvent(win, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(win, &drop);
  XGeoClass* a = win->Base.FindClass("data", "a");
  ASSERT_NE(a, nullptr);
  // Through a project the class receives a style named after it, unlike a shapefile opened
  // directly, whose style name stays empty.
  EXPECT_EQ(a->ClassRepres.name, "a");
  EXPECT_EQ(win->CurFile, current);
  EXPECT_TRUE(win->Untitled);
  // The entry keeps the path as the project file wrote it, relative, and not the resolved one.
  EXPECT_EQ(win->InputData, std::vector<std::string>({"shapefile", "../data/a.shp", ""}));
}

// A new project empties the window's lists, even while a pass draws the old objects.
TEST_F(ProjectCommands, ANewProjectEmptiesTheWindowDuringARenderPass) {
  RecordingWin* win = NewWin();
  vtest::Latch latch;
  XGeoClass* cls = vtest::AddLatchedPoints(win->Base, &latch);
  // Each list is given something to lose, so that finding it empty afterwards is the work of
  // newFile.
  win->InputData = {"shapefile", "/x.shp", ""};
  win->HiddenClasses[1] = {"couche", "points"};
  win->Selection.push_back(cls->Objects[0]);
  win->SelectedObject = cls->Objects[0];
  win->View->ZoomFrame(&win->Base.Bounds);
  win->View->update();
  // Waits until the drawing has reached one of the latched points. Without this, newFile could run
  // before the pass began and the test would miss the case it is made for.
  ASSERT_TRUE(vtest::WaitFor([&] { return latch.Entered() > 0; }, 10000));
  const QString before = win->CurFile;
  win->newFile();
  EXPECT_TRUE(win->Base.Maps.empty());
  EXPECT_EQ(win->Base.NbClass(), 0u);
  EXPECT_TRUE(win->InputData.empty());
  EXPECT_TRUE(win->Selection.empty());
  EXPECT_EQ(win->SelectedObject, nullptr);
  EXPECT_TRUE(win->HiddenClasses[1].empty());
  EXPECT_TRUE(win->Untitled);
  EXPECT_NE(win->CurFile, before);
  EXPECT_EQ(win->windowTitle(), win->CurFile + "[*] - Velmor");
}

}  // namespace
