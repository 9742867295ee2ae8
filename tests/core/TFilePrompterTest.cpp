// The file prompter: the program's replaceable file questions, and the scripted one
// that the tests put in its place.
#include <gtest/gtest.h>

#include "TFilePrompter.h"

TEST(TFilePrompter, ScriptedAnswersInOrderAndRecordsEachQuestion) {
  TScriptedFilePrompter script;
  script.Answer(QStringList{"/d/a.shp", "/d/b.shp"});
  script.Answer(QString("/d/c.xml"));
  script.Answer(QStringList{"/d/x.xml", "/d/y.xml"});  // a single answer takes the first
  script.Answer(QString());                            // cancelled
  SetAppFilePrompter(&script);
  TFilePrompter& prompter = AppFilePrompter();
  EXPECT_EQ(prompter.OpenFiles(nullptr, "Ouvrir", "/d", "Shape (*.shp)"),
            (QStringList{"/d/a.shp", "/d/b.shp"}));
  EXPECT_EQ(prompter.OpenFile(nullptr, "Un", "", "X (*.xml)"), "/d/c.xml");
  EXPECT_EQ(prompter.SaveFile(nullptr, "Enregistrer sous", "/e", "Y (*.xml)"), "/d/x.xml");
  EXPECT_EQ(prompter.SaveFile(nullptr, "Encore", "", ""), "");
  // An empty queue answers as a cancelled dialog.
  EXPECT_TRUE(prompter.OpenFiles(nullptr, "Vide", "", "").isEmpty());
  EXPECT_EQ(script.Pending(), 0u);
  SetAppFilePrompter(nullptr);
  EXPECT_NE(&AppFilePrompter(), &script);

  using Kind = TScriptedFilePrompter::Kind;
  const auto& asked = script.Questions();
  ASSERT_EQ(asked.size(), 5u);
  const Kind kinds[] = {Kind::OpenFiles, Kind::OpenFile, Kind::SaveFile, Kind::SaveFile,
                        Kind::OpenFiles};
  const char* captions[] = {"Ouvrir", "Un", "Enregistrer sous", "Encore", "Vide"};
  for (size_t i = 0; i < asked.size(); i++) {
    EXPECT_EQ(asked[i].kind, kinds[i]) << i;
    EXPECT_EQ(asked[i].caption, captions[i]) << i;
  }
  EXPECT_EQ(asked[0].folder, "/d");
  EXPECT_EQ(asked[0].filter, "Shape (*.shp)");
  EXPECT_EQ(asked[2].folder, "/e");
  EXPECT_EQ(asked[2].filter, "Y (*.xml)");
}
