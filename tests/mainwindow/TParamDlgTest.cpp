/*
 * Builds TParamDlg from text descriptors, works its widgets as a user would and checks the
 * results. Each test sets the options first, adds the parameters, calls InitDlg to make the
 * widgets, and then calls SetBase when the pickers need layers and classes. A click on the button
 * ends the dialog, and the tests read result(), Value() and the three chosen names. The helpers
 * find widgets by button text or by creation order, so a reworded button or a change in the order
 * of construction breaks them.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TParamDlg.h"
#include "TestArtifacts.h"
#include "XGeoBase.h"
#include "XGeoClass.h"
#include "XGeoLayer.h"
#include "XGeoVector.h"

namespace {

// An object known only by its attribute list.
class XAttributeObject : public XGeoVector {
 public:
  explicit XAttributeObject(std::vector<std::string> attributes)
      : m_Attributes(std::move(attributes)) {}
  // Appends to the list and leaves what it already holds. Names and values alternate in it:
  // {"nom", "chêne", "hauteur", "12"} is two attributes, and the attribute picker is expected to
  // show just "nom" and "hauteur".
  bool ReadAttributes(std::vector<std::string>& list) const override {
    list.insert(list.end(), m_Attributes.begin(), m_Attributes.end());
    return true;
  }

 private:
  std::vector<std::string> m_Attributes;
};

// A layer appended as it is, so that two layers may share a name.
XGeoLayer* AppendLayer(XGeoBase& base, const std::string& name) {
  // Pushed straight into Layers, with no lookup by name, so that a second "routes" stays a layer
  // of its own.
  auto* layer = new XGeoLayer;
  layer->LayerName = name;
  base.Layers.push_back(layer);
  return layer;
}

// Finds a button by its exact text, read as UTF-8. The result is null when no button bears the
// text; GridPlaces uses that to check that "Calculer" is absent in OK mode, while the other
// callers click at once and need the button to exist.
QPushButton* Button(const TParamDlg& dlg, const char* text) {
  for (QPushButton* button : dlg.findChildren<QPushButton*>())
    if (button->text() == QString::fromUtf8(text)) return button;
  return nullptr;
}

std::vector<QComboBox*> Pickers(const TParamDlg& dlg) {
  // The three pickers are the first combo boxes made; list parameters come after.
  auto boxes = dlg.findChildren<QComboBox*>(Qt::FindDirectChildrenOnly);
  // In order: layers, classes, attributes. InitDlg must have run, or there are no boxes to take.
  return {boxes.at(0), boxes.at(1), boxes.at(2)};
}

QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

// The -1 values stand for a widget that the grid does not hold, since a placed widget has a row of
// 0 or more.
struct Position {
  int row = -1, column = -1, rowSpan = -1, columnSpan = -1;
};

// Valid after InitDlg, as the cast takes for granted that the dialog's layout exists and is a
// grid. A widget outside the layout has index -1; getItemPosition is then skipped and the position
// keeps its -1 values.
Position PlaceOf(const TParamDlg& dlg, QWidget* widget) {
  auto* grid = static_cast<QGridLayout*>(dlg.layout());
  Position p;
  const int index = grid->indexOf(widget);
  if (index >= 0) grid->getItemPosition(index, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
  return p;
}

// One press of "Calculer" after typing into the one-line fields (in their order;
// nullopt keeps what the field holds).
struct Attempt {
  // Matched by position with the line edits. An empty vector presses the button on the default
  // values.
  std::vector<std::optional<QString>> typed;
  bool accepted;
  QVariantList values;
};

// One dialog described by its descriptors, with the attempts made on it in turn. The attempts
// share the dialog, so text typed in one is still there in the next.
struct Case {
  const char* name;
  std::vector<std::pair<QString, int>> parameters;
  std::vector<Attempt> attempts;
  QStringList choices = {};  // the items of the first list parameter, when there is one
  // The state of each check box before any click. Its size is also the number of boxes expected,
  // so an empty list means that the dialog has none.
  std::vector<bool> checked = {};
};

}  // namespace

TEST(TParamDlg, DescriptorsChecksAndValues) {
  // Gives "Largeur du profil:5:1.:100.", that is a label, a default of 5 and the bounds 1 and 100.
  // Hence 0.5 and 150 are refused and 12.5 is accepted.
  const QString profile = QString("Largeur du profil:%1:1.:100.").arg(5);
  const std::vector<Case> cases = {
      {"bounded real",
       {{profile, ParamReal}},
       {{{"0.5"}, false, {}}, {{"150"}, false, {}}, {{"12.5"}, true, {12.5}}}},
      {"real with bounds 1 to 100000",
       {{"Pas de la grille (en m):25:1:100000", ParamReal}},
       {{{"100001"}, false, {}}, {{"100000"}, true, {100000.0}}}},
      {"real without bounds",
       {{"Valeur", ParamReal}},
       {{{"1.234"}, false, {}},
        {{"1,000"}, false, {}},  // the C locale would read it, as 0
        {{""}, false, {}},
        {{"-10000000"}, true, {-10000000.0}}}},
      {"integer without bounds",
       {{"Nombre", ParamInteger}},
       {{{"-1"}, false, {}}, {{"1000000"}, true, {1000000}}}},
      {"list of choices",
       {{"Format image:JPEG:PNG", ParamList}},
       {{{}, true, {QString("JPEG")}}},
       {"JPEG", "PNG"}},
      {"one-letter choices are left out",
       {{"Mode:A:BC", ParamList}},
       {{{}, true, {QString("BC")}}},
       {"BC"}},
      {"check boxes",
       {{"Affichage des bords :0", ParamCheck}, {"Contours", ParamCheck}},
       {{{}, true, {true, false}}},
       {},
       {true, false}},
      {"refused on the third, then corrected",
       {{"Nom:a", ParamText}, {"Facteur:2", ParamReal}, {"Pas:abc", ParamInteger}},
       {{{QString("b"), std::nullopt, std::nullopt}, false, {}},
        {{QString("c"), std::nullopt, QString("7")}, true, {QString("c"), 2.0, 7}}}},
      {"a help box gives no value",
       {{"Aide::Une phrase.", ParamHelp}, {"Seuil:3.5", ParamReal}},
       {{{}, true, {3.5}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TParamDlg dlg;
    for (const auto& [descriptor, type] : c.parameters) dlg.AddParameter(descriptor, type);
    dlg.InitDlg();
    // Direct children only, which leaves out a line edit nested in another widget and keeps the
    // indexes in step with the one-line parameters.
    const auto edits = dlg.findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly);
    if (!c.choices.isEmpty()) {
      // Places 0 to 2 are the pickers, so the first list parameter is the box at 3.
      EXPECT_EQ(Items(dlg.findChildren<QComboBox*>().at(3)), c.choices);
    }
    const auto boxes = dlg.findChildren<QCheckBox*>();
    ASSERT_EQ(boxes.size(), static_cast<qsizetype>(c.checked.size()));
    // "Affichage des bords :0" starts ticked and "Contours", which has no second field, starts
    // clear.
    for (size_t i = 0; i < c.checked.size(); ++i) EXPECT_EQ(boxes[i]->isChecked(), c.checked[i]);
    for (const Attempt& attempt : c.attempts) {
      for (size_t i = 0; i < attempt.typed.size(); ++i) {
        if (attempt.typed[i]) edits.at(i)->setText(*attempt.typed[i]);
      }
      // The result of a dialog outlives the click that set it. Without this reset, a refusal
      // coming after an accepted attempt would still read as Accepted.
      dlg.setResult(QDialog::Rejected);
      Button(dlg, "Calculer")->click();
      EXPECT_EQ(dlg.result() == QDialog::Accepted, attempt.accepted)
          << (attempt.typed.empty() || !attempt.typed[0] ? "" : attempt.typed[0]->toStdString());
      if (!attempt.accepted) continue;
      // A help box takes no place among the values: with "Aide" ahead of "Seuil:3.5", the count is
      // 1 and Value(0) is 3.5.
      ASSERT_EQ(dlg.ValueCount(), attempt.values.size());
      for (int i = 0; i < dlg.ValueCount(); ++i) {
        EXPECT_EQ(dlg.Value(i), attempt.values[i]) << i;
        // QVariant finds the integer 7 equal to the real 7.0, so the type needs a check of its
        // own.
        EXPECT_EQ(dlg.Value(i).typeId(), attempt.values[i].typeId()) << i;
      }
      // An index just past either end gives an invalid variant.
      EXPECT_FALSE(dlg.Value(dlg.ValueCount()).isValid());
      EXPECT_FALSE(dlg.Value(-1).isValid());
    }
  }
}

// The base does hold a layer and a class, so the pickers are empty because of ShowTheme and not
// for want of data.
TEST(TParamDlg, PickersStayHiddenAndEmptyWithoutTheThemeRow) {
  XGeoBase base;
  base.AddClass("routes", "nationales");
  TParamDlg dlg;
  dlg.ShowTheme = false;
  dlg.AddParameter("Seuil:1", ParamReal);
  dlg.InitDlg();
  dlg.SetBase(&base);
  // A child of a dialog not yet shown is never visible, so the check on isVisible() would prove
  // nothing without this call.
  dlg.show();
  for (QComboBox* picker : Pickers(dlg)) {
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(picker->count(), 0);
    EXPECT_EQ(PlaceOf(dlg, picker).row, -1);
  }
  Button(dlg, "Calculer")->click();
  ASSERT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.ThemeName, "");
  EXPECT_EQ(dlg.ClassName, "");
  EXPECT_EQ(dlg.AttributeName, "");
  // The parameter takes the first row once no picker is placed.
  EXPECT_EQ(PlaceOf(dlg, dlg.findChild<QLineEdit*>()).row, 0);
}

TEST(TParamDlg, HeightsOfTheMultiLineBoxes) {
  TParamDlg dlg;
  dlg.AddParameter("Aide::A:B", ParamHelp);
  dlg.AddParameter("Description:15", ParamMultiLine);
  dlg.AddParameter("Notes", ParamMultiLine);
  dlg.InitDlg();
  // Listed in the order of creation, which is that of the AddParameter calls.
  const auto boxes = dlg.findChildren<QPlainTextEdit*>();
  ASSERT_EQ(boxes.size(), 3);
  // Four fields in the help descriptor: 18 pixels a field, one field fewer at least.
  EXPECT_EQ(boxes[0]->minimumHeight(), 54);
  EXPECT_EQ(boxes[0]->maximumHeight(), 72);
  EXPECT_TRUE(boxes[0]->isReadOnly());
  EXPECT_EQ(boxes[0]->toPlainText(), QString("\nA\nB"));  // an empty first line
  // 15 lines of 18 pixels make 270, and the maximum is a third more, 360. The ten lines of "Notes"
  // give 180 and 240 by the same rule.
  EXPECT_EQ(boxes[1]->minimumHeight(), 270);
  EXPECT_EQ(boxes[1]->maximumHeight(), 360);
  EXPECT_FALSE(boxes[1]->isReadOnly());
  EXPECT_EQ(boxes[2]->minimumHeight(), 180);  // ten lines without a height of its own
  EXPECT_EQ(boxes[2]->maximumHeight(), 240);
}

// The rows follow one another without a gap: pickers on 0 to 2, the two parameters on 3 and 4, the
// buttons on 5. One more parameter would push the buttons down by a row.
TEST(TParamDlg, GridPlaces) {
  for (bool okMode : {false, true}) {
    SCOPED_TRACE(okMode ? "OK mode" : "Calculer");
    TParamDlg dlg;
    dlg.OkMode = okMode;
    dlg.AddParameter("Nom:a", ParamText);
    dlg.AddParameter("Seuil:1", ParamReal);
    dlg.InitDlg();
    const auto pickers = Pickers(dlg);
    for (int i = 0; i < 3; ++i) {
      const Position p = PlaceOf(dlg, pickers[i]);
      EXPECT_EQ(p.row, i);
      EXPECT_EQ(p.column, 1);
      EXPECT_EQ(p.columnSpan, 5);
    }
    const auto edits = dlg.findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly);
    EXPECT_EQ(PlaceOf(dlg, edits.at(0)).row, 3);
    EXPECT_EQ(PlaceOf(dlg, edits.at(1)).row, 4);
    QPushButton* cancel = Button(dlg, "Annuler");
    ASSERT_NE(cancel, nullptr);
    if (okMode) {
      const Position ok = PlaceOf(dlg, Button(dlg, "OK"));
      EXPECT_EQ(ok.row, 5);
      EXPECT_EQ(ok.column, 5);
      EXPECT_EQ(PlaceOf(dlg, cancel).row, 5);
      EXPECT_EQ(PlaceOf(dlg, cancel).column, 0);
      EXPECT_EQ(Button(dlg, "Calculer"), nullptr);
    } else {
      const Position compute = PlaceOf(dlg, Button(dlg, "Calculer"));
      EXPECT_EQ(compute.row, 5);
      EXPECT_EQ(compute.column, 2);
      EXPECT_EQ(compute.columnSpan, 2);
      // Outside OK mode the cancel button is still made but has no place in the grid, so it must
      // also stay hidden once the dialog is shown.
      EXPECT_EQ(PlaceOf(dlg, cancel).row, -1);
      dlg.show();
      EXPECT_FALSE(cancel->isVisible());
    }
  }
}

TEST(TParamDlg, LayersOfOneNameAllFillTheClassPicker) {
  XGeoBase base;
  AppendLayer(base, "routes")->AddClass("nationales");
  AppendLayer(base, "rivieres")->AddClass("fleuves");
  AppendLayer(base, "routes")->AddClass("departementales");
  TParamDlg dlg;
  dlg.InitDlg();
  dlg.SetBase(&base);
  const auto pickers = Pickers(dlg);
  // The layer picker keeps one entry per layer, duplicates included, while the class picker
  // gathers the classes of each layer bearing the chosen name. Entry 0, "routes", therefore brings
  // in the class of the third layer too.
  EXPECT_EQ(Items(pickers[0]), QStringList({"routes", "rivieres", "routes"}));
  EXPECT_EQ(Items(pickers[1]), QStringList({"nationales", "departementales"}));
  pickers[0]->setCurrentIndex(1);
  EXPECT_EQ(Items(pickers[1]), QStringList({"fleuves"}));
}

TEST(TParamDlg, NamesComeBackByteForByte) {
  // The same word in two encodings. Both show as "été" in the picker, so the shown text cannot
  // tell the classes apart and the dialog has to give back the bytes of the chosen entry.
  const std::string latin1 = "\xE9t\xE9";
  const std::string utf8 = "\xC3\xA9t\xC3\xA9";
  XGeoBase base;
  XGeoClass* first = base.AddClass("for\xC3\xAAts", latin1);
  XGeoClass* second = base.AddClass("for\xC3\xAAts", utf8);
  XAttributeObject a({"nom", "ch\xEAne", "hauteur", "12"});
  XAttributeObject b({"essence", "h\xC3\xAAtre"});
  first->AddVector(&a);
  second->AddVector(&b);

  TParamDlg dlg;
  dlg.AddParameter("Seuil:1", ParamReal);
  dlg.InitDlg();
  dlg.SetBase(&base);
  const auto pickers = Pickers(dlg);
  EXPECT_EQ(Items(pickers[0]), QStringList({QString::fromUtf8("forêts")}));
  EXPECT_EQ(Items(pickers[1]), QStringList({QString::fromUtf8("été"), QString::fromUtf8("été")}));
  // The attribute picker follows the class found with the entry's own bytes.
  EXPECT_EQ(Items(pickers[2]), QStringList({"nom", "hauteur"}));
  struct Pick {
    int index;
    const std::string& bytes;
    QStringList attributes;
  };
  // Entry 1 comes first because entry 0 is already current: choosing it again would change no
  // index, and the pickers would have nothing to react to.
  for (const Pick& pick : {Pick{1, utf8, {"essence"}}, Pick{0, latin1, {"nom", "hauteur"}}}) {
    pickers[1]->setCurrentIndex(pick.index);
    EXPECT_EQ(Items(pickers[2]), pick.attributes);
    dlg.setResult(QDialog::Rejected);
    Button(dlg, "Calculer")->click();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.ThemeName, "for\xC3\xAAts");
    EXPECT_EQ(dlg.ClassName, pick.bytes);
    EXPECT_EQ(dlg.AttributeName, pick.attributes.front().toStdString());
  }
  // A class without objects leaves the attribute picker empty.
  base.AddClass("for\xC3\xAAts", "vide");
  // The base is given again so that the class picker takes in the class just added, at entry 2.
  dlg.SetBase(&base);
  pickers[1]->setCurrentIndex(2);
  EXPECT_EQ(pickers[2]->count(), 0);
}

TEST(TParamDlg, PasswordFieldHidesWhatIsTyped) {
  TParamDlg dlg;
  dlg.ShowTheme = false;
  dlg.AddParameter("Identifiant", ParamText);
  dlg.AddParameter("Clé du portail", ParamText);
  // The number is the parameter's place counted from 0, here the second field. It is given before
  // InitDlg, which makes the line edits.
  dlg.SetPassword(1);
  dlg.InitDlg();
  const auto edits = dlg.findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly);
  EXPECT_EQ(edits.at(0)->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(edits.at(1)->echoMode(), QLineEdit::Password);
  edits.at(0)->setText("agent");
  // The typed text holds a colon, the separator of the descriptors, and must come back whole: what
  // the user types is not split.
  QTest::keyClicks(edits.at(1), "k3y:s3cret");
  Button(dlg, "Calculer")->click();
  ASSERT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.Value(1).toString(), QString("k3y:s3cret"));
}

TEST(TParamDlg, Artifact) {
  XGeoBase base;
  XGeoClass* cls = base.AddClass("Voirie", "Tronçons");
  XAttributeObject object({"nature", "route", "largeur", "6"});
  cls->AddVector(&object);
  TParamDlg dlg;
  dlg.setWindowTitle("Zone tampon");
  dlg.OkMode = true;
  dlg.AddParameter(
      "Aide::Choisissez la classe et la distance.:La zone est calculée autour de chaque objet.",
      ParamHelp);
  dlg.AddParameter("Distance (en m):25:0.1:100000", ParamReal);
  dlg.AddParameter("Segments:8", ParamInteger);
  dlg.AddParameter("Forme:Ronde:Carrée", ParamList);
  dlg.AddParameter("Fusionner :1", ParamCheck);
  dlg.AddParameter("Commentaire:3", ParamMultiLine);
  dlg.InitDlg();
  dlg.SetBase(&base);
  dlg.show();
  // The window must be on screen and laid out before it is grabbed, or the image could be taken
  // too early.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  EXPECT_TRUE(vtest::SaveArtifact(dlg.grab().toImage(), "param_dlg"));
}
