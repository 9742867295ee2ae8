/*
 * Exercises a progress dialog made of two label and bar pairs and a cancel button. The Primary
 * flag picks the pair that a call acts on, upper when true and lower when false, while a cancel
 * holds for both levels. The tests call the dialog as an operation would, then read the widgets
 * directly. CheckCancel also lets waiting events through, which is how a click reaches the dialog
 * during a long operation.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "TProcessWait.h"
#include "TestArtifacts.h"

namespace {

// The dialog's two pairs and its button, in the order of creation.
struct Parts {
  // Relies on findChildren listing the widgets in their order of creation, so making the lower
  // pair first would swap the two. The pointers belong to the dialog and are good only while it
  // lives.
  explicit Parts(TProcessWait& wait) {
    const auto labels = wait.findChildren<QLabel*>();
    const auto bars = wait.findChildren<QProgressBar*>();
    upperLabel = labels.at(0);
    lowerLabel = labels.at(1);
    upperBar = bars.at(0);
    lowerBar = bars.at(1);
    button = wait.findChild<QPushButton*>();
  }
  QLabel* upperLabel;
  QLabel* lowerLabel;
  QProgressBar* upperBar;
  QProgressBar* lowerBar;
  QPushButton* button;
};

struct BarState {
  int min, max, value;
};

// One call through the XWait interface on the pair chosen by primary, and what both
// pairs show afterwards.
struct Call {
  // Both pairs are described after each call, so a call that leaks into the other pair fails as
  // surely as one that misses its own.
  bool primary;
  std::function<void(XWait*)> run;
  BarState upper, lower;
  const char* upperText;
  const char* lowerText;
};

}  // namespace

TEST(TProcessWait, EachCallReachesTheActivePairOnly) {
  TProcessWait wait;
  Parts parts(wait);
  XWait* sink = &wait;
  // A fresh bar is reset (value one below its minimum) until a range is set.
  const std::vector<Call> calls = {
      {true, [](XWait* w) { w->SetRange(0, 10); }, {0, 10, 0}, {0, 100, -1}, "", ""},
      {false, [](XWait* w) { w->SetRange(0, 500); }, {0, 10, 0}, {0, 500, 0}, "", ""},
      {false,
       [](XWait* w) { w->SetStatus("routes.shp"); },
       {0, 10, 0},
       {0, 500, 0},
       "",
       "routes.shp"},
      {false, [](XWait* w) { w->SetStep(5); }, {0, 10, 0}, {0, 500, 0}, "", "routes.shp"},
      {false, [](XWait* w) { w->StepIt(); }, {0, 10, 0}, {0, 500, 5}, "", "routes.shp"},
      {true, [](XWait* w) { w->StepIt(); }, {0, 10, 1}, {0, 500, 5}, "", "routes.shp"},
      {true,
       [](XWait* w) { w->SetStatus("Classe 2"); },
       {0, 10, 1},
       {0, 500, 5},
       "Classe 2",
       "routes.shp"},
      {false, [](XWait* w) { w->SetRange(0, 7); }, {0, 10, 1}, {0, 7, 0}, "Classe 2", "routes.shp"},
      {false, [](XWait* w) { w->StepIt(); }, {0, 10, 1}, {0, 7, 5}, "Classe 2", "routes.shp"},
      // 10 lies past the maximum: the bar stays where it was.
      {false, [](XWait* w) { w->StepIt(); }, {0, 10, 1}, {0, 7, 5}, "Classe 2", "routes.shp"},
      {true, [](XWait* w) { w->StepIt(); }, {0, 10, 2}, {0, 7, 5}, "Classe 2", "routes.shp"},
  };
  // The calls run on one dialog and add up. SetStep(5) moves nothing by itself; the next StepIt
  // takes the lower bar from 0 to 5, while the upper one, with no step given, goes from 0 to 1. A
  // new range puts the value back to its minimum but keeps the step: after SetRange(0, 7) one
  // StepIt gives 5 again.
  for (size_t i = 0; i < calls.size(); ++i) {
    const Call& call = calls[i];
    SCOPED_TRACE("call " + std::to_string(i));
    wait.Primary = call.primary;
    call.run(sink);
    EXPECT_EQ(parts.upperBar->minimum(), call.upper.min);
    EXPECT_EQ(parts.upperBar->maximum(), call.upper.max);
    EXPECT_EQ(parts.upperBar->value(), call.upper.value);
    EXPECT_EQ(parts.lowerBar->minimum(), call.lower.min);
    EXPECT_EQ(parts.lowerBar->maximum(), call.lower.max);
    EXPECT_EQ(parts.lowerBar->value(), call.lower.value);
    EXPECT_EQ(parts.upperLabel->text(), QString::fromUtf8(call.upperText));
    EXPECT_EQ(parts.lowerLabel->text(), QString::fromUtf8(call.lowerText));
  }
}

// Each way of cancelling gets a fresh dialog, since a cancelled one cannot be set going again.
TEST(TProcessWait, CancellingIsFinalAndKeepsTheDialogShown) {
  struct Way {
    const char* name;
    std::function<void(TProcessWait&, Parts&)> cancel;
  };
  const std::vector<Way> ways = {
      {"Annuler", [](TProcessWait&, Parts& parts) { parts.button->click(); }},
      {"Escape", [](TProcessWait& wait, Parts&) { QTest::keyClick(&wait, Qt::Key_Escape); }},
      {"close button", [](TProcessWait& wait, Parts&) { wait.close(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    TProcessWait wait;
    Parts parts(wait);
    wait.setModal(true);
    wait.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wait));
    // Checked before the cancel, so that the later true answers can only come from it.
    EXPECT_FALSE(wait.CheckCancel());
    way.cancel(wait, parts);
    // The operation stops at its next check, from either level, and for good; the
    // dialog stays in sight until its owner destroys it.
    for (bool primary : {true, false, true}) {
      wait.Primary = primary;
      EXPECT_TRUE(wait.CheckCancel());
    }
    EXPECT_TRUE(wait.isVisible());
  }
}

TEST(TProcessWait, CheckCancelDeliversAPendingClick) {
  TProcessWait wait;
  Parts parts(wait);
  wait.show();
  // A zero timer fires when events are next processed. Nothing but CheckCancel does that here, so
  // its true answer shows that it delivered the click before it looked at the state.
  QTimer::singleShot(0, parts.button, &QPushButton::click);
  EXPECT_TRUE(wait.CheckCancel());
}

TEST(TProcessWait, StatusTextsAreUtf8) {
  TProcessWait wait;
  Parts parts(wait);
  wait.Primary = false;
  // The literal is cut after \x9F because a hexadecimal escape takes in as many digits as it
  // finds, and the "e" that follows would count as one.
  wait.SetStatus(
      "Stra\xC3\x9F"
      "e_\xC3\xA9.shp");
  EXPECT_EQ(parts.lowerLabel->text(), QString::fromUtf8("Straße_é.shp"));
  EXPECT_EQ(parts.upperLabel->text(), QString());
  // A null text clears the label.
  wait.SetStatus(nullptr);
  EXPECT_EQ(parts.lowerLabel->text(), QString());
}

TEST(TProcessWait, WidgetsStandTopToBottom) {
  TProcessWait wait;
  Parts parts(wait);
  wait.SetRange(0, 4);
  wait.StepIt();
  wait.SetStatus("Fichier 2 sur 4 : dalle_0412.tif");
  wait.Primary = false;
  // The upper pair stands at 1 of 4 by now, and the lower one goes to 40 of 100, so the saved
  // image shows both bars partly filled.
  wait.SetRange(0, 100);
  wait.SetStep(40);
  wait.StepIt();
  wait.SetStatus("Conversion des tuiles");
  wait.resize(360, wait.sizeHint().height());
  wait.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&wait));
  const std::vector<QWidget*> order = {parts.upperLabel, parts.upperBar, parts.lowerLabel,
                                       parts.lowerBar, parts.button};
  // bottom() of a QRect is top plus height minus 1, so two widgets that touch without overlapping
  // pass. The positions mean something only after show(), once the layout has placed the widgets.
  for (size_t i = 1; i < order.size(); ++i)
    EXPECT_GE(order[i]->geometry().top(), order[i - 1]->geometry().bottom()) << i;
  EXPECT_TRUE(vtest::SaveArtifact(wait.grab().toImage(), "process_wait"));
}
