// The attribute form: rows built from model files written by the test, the flat list
// it announces, the list it shows, and its answers to a cancelled or unreadable choice.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>

#include <string>
#include <vector>

#include "DialogAnswer.h"
#include "TAttribWidget.h"
#include "TestTools.h"

namespace {

using Strings = std::vector<std::string>;

// A model of four fields, written in the given encoding of "Espèce".
std::string Model(const std::string& espece) {
  // "Espece" gives three items, since the empty piece between the two semicolons counts, and
  // "Vide" gives one empty item. "Zero" is written with XML attributes in place of child elements,
  // and the "ignore" element must give no row. No encoding is declared, so an XML reader takes the
  // bytes as UTF-8.
  return "<?xml version=\"1.0\"?>\n<attribut_annotation>\n"
         "<attribut><nom>" +
         espece +
         "</nom><type>list</type><valeur>a;;b</valeur>"
         "<defaut>b</defaut></attribut>\n"
         "<attribut><nom>Vide</nom><type>list</type><valeur></valeur></attribut>\n"
         "<attribut><nom>Nombre</nom><type>int</type><min>2.7</min><max>9.9</max></attribut>\n"
         "<ignore><nom>Autre</nom></ignore>\n"
         "<attribut nom=\"Zero\" type=\"int\" defaut=\"0\"/>\n"
         "</attribut_annotation>\n";
}

const char* const TwoRows =
    "<attribut_annotation>"
    "<attribut><nom>Observateur</nom><defaut>Jean</defaut></attribut>"
    "<attribut><nom>Etat</nom><type>list</type><valeur>bon;moyen;mauvais</valeur></attribut>"
    "</attribut_annotation>";

class TAttribWidgetTest : public ::testing::Test {
 protected:
  // Chooses the file in the form's file dialog (or cancels it for an empty path).
  void Browse(const std::string& path) {
    // The answer is registered before BrowseFile is called, because the file dialog holds the call
    // until it is closed. An empty path takes the reject branch and returns before any file is
    // selected.
    auto seen = vtest::AnswerNextDialog([path](QDialog* dialog) {
      auto* files = qobject_cast<QFileDialog*>(dialog);
      ASSERT_NE(files, nullptr);
      if (path.empty()) return dialog->reject();
      files->selectFile(QString::fromStdString(path));
      dialog->accept();
    });
    form.BrowseFile();
    EXPECT_TRUE(seen->shown);
    EXPECT_EQ(seen->title, QStringLiteral("Nom du fichier modèle"));
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir.File(name);
    EXPECT_TRUE(vtest::WriteFile(path, bytes));
    return path;
  }
  // The texts the form announces now.
  Strings Announced() {
    // The signal carries a pointer and the spy keeps only that pointer, so the list is copied out
    // after the emission. The same emission also reaches any other spy a test has placed on the
    // form.
    QSignalSpy spy(&form, &TAttribWidget::sgUpdateAttribut);
    form.UpdateAttribut();
    EXPECT_EQ(spy.count(), 1);
    return *spy.at(0).at(0).value<Strings*>();
  }
  template <class T>
  QList<T*> Fields() {
    // The form's own path field is a QLineEdit too. It is left out by its object name, or the
    // counts of text fields would be one too high.
    QList<T*> out;
    for (T* w : form.findChildren<T*>())
      if (w->objectName() != QStringLiteral("modelPath")) out << w;
    return out;
  }
  QString PathShown() { return form.findChild<QLineEdit*>(QStringLiteral("modelPath"))->text(); }

  vtest::TempDir dir;
  TAttribWidget form{nullptr};
};

}  // namespace

TEST_F(TAttribWidgetTest, RowsFollowTheModel) {
  // The literal is cut in two because a hex escape takes every hex digit that follows it: "c" and
  // "e" are hex digits and would be swallowed by \xA8.
  const std::string path = Write("model.xml", Model("Esp\xC3\xA8"
                                                    "ce"));
  Browse(path);
  EXPECT_EQ(PathShown(), QString::fromStdString(path));
  const QList<QComboBox*> lists = Fields<QComboBox>();
  ASSERT_EQ(lists.size(), 2);
  // The lists are told apart by their item count, so the test does not rely on the order in which
  // they are found.
  QComboBox* three = lists[0]->count() == 3 ? lists[0] : lists[1];
  QComboBox* one = three == lists[0] ? lists[1] : lists[0];
  EXPECT_EQ(three->itemText(0), "a");
  EXPECT_EQ(three->itemText(1), "");
  EXPECT_EQ(three->itemText(2), "b");
  EXPECT_EQ(three->currentIndex(), 0);  // "defaut" is not used by a list
  ASSERT_EQ(one->count(), 1);
  EXPECT_EQ(one->itemText(0), "");

  // Names and values alternate in model order and in Latin-1: the UTF-8 bytes C3 A8 come out as
  // the single byte E8. "Nombre" has no default and gives an empty string.
  EXPECT_EQ(Announced(), (Strings{"Esp\xE8"
                                  "ce",
                                  "a", "Vide", "", "Nombre", "", "Zero", "0"}));
  EXPECT_TRUE(form.findChild<QLabel*>() != nullptr);
  bool typed = false;
  for (QLabel* label : form.findChildren<QLabel*>())
    typed |= label->text() == QString::fromUtf8("Espèce");
  EXPECT_TRUE(typed);
}

// The bounds 2.7 and 9.9 become 2 and 9; rounding would give 3 and 10 and fail at v = 2 and v =
// 10. "Zero" states neither bound, and of the values tried it accepts only 0.
TEST_F(TAttribWidgetTest, IntegerFieldsAcceptOnlyTheirTruncatedBounds) {
  Browse(Write("model.xml", Model("Espece")));
  const QList<QLineEdit*> lines = Fields<QLineEdit>();
  ASSERT_EQ(lines.size(), 2);
  for (QLineEdit* line : lines) {
    const bool bounded = line->text().isEmpty();  // "Nombre" has no default, "Zero" has 0
    ASSERT_NE(line->validator(), nullptr);
    for (int v = -1; v <= 11; v++) {
      QString text = QString::number(v);
      int pos = 0;
      const bool acceptable = line->validator()->validate(text, pos) == QValidator::Acceptable;
      EXPECT_EQ(acceptable, bounded ? (v >= 2 && v <= 9) : v == 0) << v;
    }
  }
}

TEST_F(TAttribWidgetTest, Latin1ModelShowsReplacementCharacters) {
  // A byte E8 followed by "ce" is not valid UTF-8, so it is read as U+FFFD. That character has no
  // Latin-1 code, which is why the announced name holds a question mark.
  Browse(Write("latin1.xml", Model("Esp\xE8"
                                   "ce")));
  bool replaced = false;
  for (QLabel* label : form.findChildren<QLabel*>())
    replaced |= label->text().contains(QChar(0xFFFD));
  EXPECT_TRUE(replaced);
  EXPECT_EQ(Announced()[0], "Esp?ce");
}

TEST_F(TAttribWidgetTest, EditsAnnounceNameValuePairs) {
  Browse(Write("two.xml", TwoRows));
  QSignalSpy spy(&form, &TAttribWidget::sgUpdateAttribut);
  // Going from item 0 to item 2 in code is a real change of index and must announce once. The spy
  // was created after Browse, so it counts nothing from the building of the rows.
  Fields<QComboBox>()[0]->setCurrentIndex(2);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(*spy.at(0).at(0).value<Strings*>(),
            (Strings{"Observateur", "Jean", "Etat", "mauvais"}));
  emit Fields<QLineEdit>()[0]->editingFinished();
  EXPECT_EQ(spy.count(), 2);
}

TEST_F(TAttribWidgetTest, SetAttributShowsPairsQuietly) {
  Browse(Write("two.xml", TwoRows));
  QSignalSpy spy(&form, &TAttribWidget::sgUpdateAttribut);
  const Strings list = {"Etat", "moyen", "Inconnu", "x", "Etat", "mauvais", "Observateur"};
  // Six entries form three pairs and the seventh has no partner. "Inconnu" matches no row and is
  // passed over. The list box does move here, yet no signal may go out, unlike the edit in the
  // test above.
  form.SetAttribut(&list);
  EXPECT_EQ(spy.count(), 0);
  // The later "Etat" wins; "Observateur" has no value (odd entry) and keeps its text.
  EXPECT_EQ(Announced(), (Strings{"Observateur", "Jean", "Etat", "mauvais"}));
  // A value no item carries keeps the list's item; a text field takes any value.
  const Strings absent = {"Etat", "excellent", "Observateur", "Ana\xEFs"};
  // Announced emits the watched signal itself, so its emission has to be dropped before the next
  // count of zero.
  spy.clear();
  form.SetAttribut(&absent);
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(Announced(), (Strings{"Observateur", "Ana\xEFs", "Etat", "mauvais"}));
  EXPECT_EQ(Fields<QLineEdit>()[0]->text(), QString::fromUtf8("Anaïs"));
}

TEST_F(TAttribWidgetTest, CancelAndUnreadableFileChangeNothing) {
  const std::string path = Write("two.xml", TwoRows);
  Browse(path);
  Browse("");
  EXPECT_EQ(PathShown(), QString::fromStdString(path));
  EXPECT_EQ(Announced().size(), 4u);

  const std::string bad = Write("bad.xml", "pas du XML");
  auto warning = std::make_shared<QString>();
  // Browse answers only the file dialog. Here a second answer, for the warning box, must be
  // registered before accept lets BrowseFile go on.
  auto seen = vtest::AnswerNextDialog([path, bad, warning](QDialog* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    // The warning box opens inside the file slot once the file dialog has returned.
    vtest::AnswerNextDialog([warning](QDialog* box) {
      auto* message = qobject_cast<QMessageBox*>(box);
      ASSERT_NE(message, nullptr);
      *warning = message->windowTitle() + "|" + message->text();
      message->accept();
    });
    files->selectFile(QString::fromStdString(bad));
    dialog->accept();
  });
  form.BrowseFile();
  EXPECT_TRUE(seen->shown);
  EXPECT_EQ(*warning, QStringLiteral("Velmor|Le fichier n'est pas un fichier XML lisible !"));
  EXPECT_EQ(PathShown(), QString::fromStdString(path));
  EXPECT_EQ(Announced(), (Strings{"Observateur", "Jean", "Etat", "bon"}));
}

TEST_F(TAttribWidgetTest, SecondModelLeavesNoTraceOfTheFirst) {
  Browse(Write("four.xml", Model("Espece")));
  QSignalSpy spy(&form, &TAttribWidget::sgUpdateAttribut);
  Browse(Write("one.xml",
               "<attribut_annotation><attribut><nom>Seul</nom></attribut>"
               "</attribut_annotation>"));
  EXPECT_EQ(spy.count(), 0);  // rebuilding announces nothing
  EXPECT_EQ(Announced(), (Strings{"Seul", ""}));
  EXPECT_EQ(Fields<QComboBox>().size(), 0);
  EXPECT_EQ(Fields<QLineEdit>().size(), 1);
  // findChildren also returns hidden widgets and validators, so the rows of the first model must
  // really be gone by now.
  EXPECT_EQ(form.findChildren<QIntValidator*>().size(), 0);

  // Another document element: no rows at all, without a message.
  Browse(Write("other.xml", "<autre><attribut><nom>X</nom></attribut></autre>"));
  EXPECT_TRUE(Announced().empty());
}
