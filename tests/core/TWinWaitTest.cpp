#include <gtest/gtest.h>

#include <QProgressDialog>
#include <QPushButton>
#include <QWidget>

#include <string>
#include <vector>

#include "TWinWait.h"

namespace {

void PressCancel(QProgressDialog* dialog) {
  QPushButton* button = dialog->findChild<QPushButton*>();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QString::fromLatin1("Annuler"));
  button->click();
}

// A progress sink on a parent widget, and its dialog found the way a test sees it.
class TWinWaitTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(dialog, nullptr); }
  QWidget parent;
  TWinWait wait{&parent};
  QProgressDialog* dialog = parent.findChild<QProgressDialog*>();
};

}  // namespace

TEST_F(TWinWaitTest, StartsWithItsSettings) {
  EXPECT_EQ(dialog->labelText(), QString::fromLatin1("Traitement en cours"));
  EXPECT_EQ(dialog->minimum(), 0);
  EXPECT_EQ(dialog->maximum(), 100);
  EXPECT_EQ(dialog->value(), 0);
  EXPECT_EQ(dialog->minimumDuration(), 0);
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  EXPECT_TRUE(dialog->autoReset());
  EXPECT_FALSE(wait.CheckCancel());
}

TEST_F(TWinWaitTest, RangeStepAndLabels) {
  wait.SetRange(10, 20);
  EXPECT_EQ(dialog->minimum(), 10);
  EXPECT_EQ(dialog->maximum(), 20);
  EXPECT_EQ(dialog->value(), 10);
  wait.SetStep(5);
  wait.StepIt();
  EXPECT_EQ(dialog->value(), 15);

  // A file name as the platform-free code hands it over: UTF-8 bytes.
  wait.SetStatus(
      "Stra\xC3\x9F"
      "e_\xC3\xA9.shp");
  EXPECT_EQ(dialog->labelText(), QString::fromUtf8("Straße_é.shp"));
  wait.SetLabel(QString::fromUtf8("Écriture"));
  EXPECT_EQ(dialog->labelText(), QString::fromUtf8("Écriture"));

  wait.SetStep(4);
  XWaitStepIt(&wait);  // the null-safe helper reaches the dialog too
  EXPECT_EQ(dialog->value(), 19);
}

TEST_F(TWinWaitTest, CancelStaysLatchedAfterAutomaticReset) {
  wait.SetRange(0, 10);
  wait.SetStep(5);
  wait.StepIt();
  EXPECT_FALSE(wait.CheckCancel());
  PressCancel(dialog);
  EXPECT_TRUE(wait.CheckCancel());
  // Reaching the maximum makes the dialog reset itself and forget the press.
  wait.SetRange(0, 10);
  wait.StepIt();
  wait.StepIt();
  EXPECT_TRUE(wait.CheckCancel());
  EXPECT_TRUE(wait.CheckCancel());
}

TEST(TWinWait, CancelThroughTheInterface) {
  TWinWait wait(nullptr);
  XWait* sink = &wait;
  sink->Cancel();
  EXPECT_TRUE(sink->CheckCancel());
}

// The test observer sees every range, label and step in order, and a press on "Annuler"
// from it is latched as the user's.
TEST_F(TWinWaitTest, TheTestObserverSeesEachChangeAndCanCancel) {
  std::vector<std::string> seen;
  TWinWait::SetTestObserver([&](TWinWait& w, TWinWait::Event event) {
    switch (event) {
      case TWinWait::Event::Range:
        seen.push_back("range " + std::to_string(w.Minimum()) + " " + std::to_string(w.Maximum()));
        break;
      case TWinWait::Event::Label:
        seen.push_back("label " + w.Label().toStdString());
        if (w.Label() == "b") w.PressCancel();
        break;
      case TWinWait::Event::Step:
        seen.push_back("step " + std::to_string(w.Value()));
        break;
    }
  });
  wait.SetRange(0, 3);
  wait.SetStatus("a");
  wait.StepIt();
  EXPECT_FALSE(wait.CheckCancel());
  wait.SetLabel("b");
  EXPECT_TRUE(wait.CheckCancel());
  TWinWait::SetTestObserver(nullptr);
  wait.SetStatus("c");  // no observer any more
  EXPECT_EQ(seen, (std::vector<std::string>{"range 0 3", "label a", "step 1", "label b"}));
}
