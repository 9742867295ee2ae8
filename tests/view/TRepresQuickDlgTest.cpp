// The quick style dialog: the target changes only through "OK", keeps its name and its
// owned-by-object flag, and the window is titled with its name.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <functional>

#include "DialogAnswer.h"
#include "TRepresQuickDlg.h"
#include "XGeoRepres.h"

namespace {

// "Forêt" as the data model holds it: Latin-1.
const char* const Foret = "For\xEAt";

XGeoRepres Target() {
  XGeoRepres r;
  r.name = Foret;
  r.font = "DejaVu Serif";
  r.color = 0x102030;
  r.fill_color = 0x405060;
  r.symbol = (1u << 24) | (2u << 16) | (3u << 8) | 66u;
  r.zorder = 12;
  r.size = 4;
  r.font_size = 14;
  r.transparency = 25;
  r.owned = true;
  r.min_scale = 2000;
  r.max_scale = 90000;
  return r;
}

// Equal field for field, the owned flag included.
bool Identical(const XGeoRepres& a, const XGeoRepres& b) { return a == b && a.owned == b.owned; }

QPushButton* Button(QDialog* dialog, const char* text) {
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text() == QString::fromLatin1(text)) return b;
  ADD_FAILURE() << "no button " << text;
  return nullptr;
}

void ChangeLineType(QDialog* dialog) {
  dialog->findChild<QComboBox*>(QStringLiteral("lineType"))->setCurrentIndex(7);
}

// Runs the dialog on the target, answering it with the given action.
int RunDialog(XGeoRepres& target, std::function<void(QDialog*)> action) {
  TRepresQuickDlg dialog(nullptr);
  dialog.SetRepres(&target);
  vtest::AnswerNextDialog(std::move(action));
  return dialog.exec();
}

}  // namespace

TEST(TRepresQuickDlgTest, OkWithoutChangeWritesTheTargetBack) {
  XGeoRepres target = Target();
  EXPECT_EQ(
      RunDialog(target, [](QDialog* d) { QTest::mouseClick(Button(d, "OK"), Qt::LeftButton); }),
      QDialog::Accepted);
  EXPECT_TRUE(Identical(target, Target()));
}

// The editor announces the flag of the default it was built from (0 here); the target,
// owned by its object, must stay owned.
TEST(TRepresQuickDlgTest, OkAfterChangeKeepsNameAndOwnedFlag) {
  ASSERT_FALSE(XGeoRepres::Default.owned);
  XGeoRepres target = Target();
  EXPECT_EQ(RunDialog(target,
                      [](QDialog* d) {
                        ChangeLineType(d);
                        QTest::mouseClick(Button(d, "OK"), Qt::LeftButton);
                      }),
            QDialog::Accepted);
  XGeoRepres want = Target();
  want.symbol = (1u << 24) | (7u << 16) | (3u << 8) | 66u;
  EXPECT_TRUE(Identical(target, want));
  EXPECT_EQ(target.name, Foret);
  EXPECT_TRUE(target.owned);

  // And a shared style stays shared although the default is owned.
  XGeoRepres saved = XGeoRepres::Default;
  XGeoRepres::Default.owned = true;
  XGeoRepres shared = Target();
  shared.owned = false;
  RunDialog(shared, [](QDialog* d) {
    ChangeLineType(d);
    QTest::mouseClick(Button(d, "OK"), Qt::LeftButton);
  });
  XGeoRepres::Default = saved;
  EXPECT_FALSE(shared.owned);
  EXPECT_EQ((shared.symbol >> 16) & 0xFF, 7u);
}

TEST(TRepresQuickDlgTest, EveryOtherWayOutLeavesTheTargetAlone) {
  struct Case {
    const char* what;
    std::function<void(QDialog*)> leave;
  } cases[] = {
      {"Annuler", [](QDialog* d) { QTest::mouseClick(Button(d, "Annuler"), Qt::LeftButton); }},
      {"Escape", [](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
      {"close button", [](QDialog* d) { d->close(); }},
  };
  for (const Case& c : cases) {
    XGeoRepres target = Target();
    EXPECT_EQ(RunDialog(target,
                        [&c](QDialog* d) {
                          ChangeLineType(d);
                          c.leave(d);
                        }),
              QDialog::Rejected)
        << c.what;
    EXPECT_TRUE(Identical(target, Target())) << c.what;
  }
}

TEST(TRepresQuickDlgTest, TitleIsTheTargetName) {
  XGeoRepres target = Target();
  TRepresQuickDlg dialog(nullptr);
  dialog.SetRepres(&target);
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Forêt"));
  XGeoRepres unnamed = Target();
  unnamed.name.clear();
  TRepresQuickDlg other(nullptr);
  other.setWindowTitle(QStringLiteral("avant"));
  other.SetRepres(&unnamed);
  EXPECT_EQ(other.windowTitle(), QString());
}
