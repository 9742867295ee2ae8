// The selection panel: its list of the main window's objects and its frame editor.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTreeView>

#include <cmath>

#include "PanelTestTools.h"
#include "TSelectionDlg.h"
#include "XGeoPref.h"

using ptest::Cell;
using ptest::PanelBase;

namespace {

// ProjDefault is shared by the whole program, so the fixture saves it, sets 6 and restores it in
// the destructor. A test may therefore change it freely without affecting the next one.
struct SelectionTest : ::testing::Test {
  TSelectionDlg dlg;
  // Initialised before the constructor body runs, so it holds the value from before the 6 is set.
  int proj = XGeoPref::ProjDefault;
  SelectionTest() {
    XGeoPref::ProjDefault = 6;
    dlg.resize(600, 500);
  }
  ~SelectionTest() override { XGeoPref::ProjDefault = proj; }

  // Values in field order: Xmin, Xmax, Ymin, Ymax. XFrame's constructor takes Xmin, Ymin, Xmax,
  // Ymax instead, so expected lists can't be copied from one to the other.
  std::vector<double> Fields() {
    std::vector<double> values;
    for (int i = 0; i < 4; i++) values.push_back(dlg.Field(i)->value());
    return values;
  }
  // Types a value into a field and presses Enter, as a user does.
  void Type(int field, double value) {
    QDoubleSpinBox* box = dlg.Field(field);
    box->setFocus();
    // Without the selection the keys would be inserted into the old text instead of replacing it.
    box->selectAll();
    QTest::keyClicks(box, QString::number(value, 'f', 2));
    QTest::keyClick(box, Qt::Key_Return);
  }
  void Show() {
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  }
};

TEST_F(SelectionTest, ListShowsClassAndNameOfEachObject) {
  PanelBase data;
  XGeoClass* cls = data.Class("routes", "for\xC3\xAAt");
  // a and b carry the same name bytes but differ in the flag given to their source: a must read as
  // UTF-8 (4 letters), b as Latin-1 (5 letters). The class name reads as UTF-8 for both.
  ptest::AttrObject* a = data.Add(cls, XFrame(0, 0, 1, 1), {});
  a->name = "Caf\xC3\xA9";
  a->map = data.Source(true);
  ptest::AttrObject* b = data.Add(cls, XFrame(0, 0, 1, 1), {});
  b->name = "Caf\xC3\xA9";
  b->map = data.Source(false);
  ptest::AttrObject* orphan = data.Add(cls, XFrame(0, 0, 1, 1), {});
  // An object without a class must still get a row, with an empty class cell.
  orphan->OwnerClass = nullptr;
  std::vector<XGeoVector*> selection{a, b, orphan};
  dlg.SetBase(&data.base);
  dlg.SetSelection(&selection);
  QTreeView* tree = dlg.Tree();
  QAbstractItemModel* model = tree->model();
  ASSERT_EQ(model->rowCount(), 3);
  ASSERT_EQ(model->columnCount(), 4);
  EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Classe");
  EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), "Nom");
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "");
  EXPECT_FALSE(model->headerData(2, Qt::Vertical).isValid());
  for (int row = 0; row < 3; row++) {
    // The object is taken from the row itself, so the checks hold whatever order the list puts its
    // rows in.
    XGeoVector* object = model->index(row, 0).data(Qt::UserRole).value<XGeoVector*>();
    const QString cell = Cell(tree, row, 3).toString();
    if (object == a) {
      EXPECT_EQ(cell, QString::fromUtf8("Caf\xC3\xA9"));
    } else if (object == b) {
      EXPECT_EQ(cell, QString::fromLatin1("Caf\xC3\xA9"));
    }
    EXPECT_EQ(Cell(tree, row, 2).toString(),
              object == orphan ? QString() : QString::fromUtf8("for\xC3\xAAt"));
    EXPECT_EQ(Cell(tree, row, 0), QVariant(true));
    EXPECT_FALSE(model->index(row, 2).data(Qt::DecorationRole).isValid());
  }
  EXPECT_EQ(tree->columnWidth(0), 20);

  // A double-click selects the row's object.
  Show();
  QSignalSpy selected(&dlg, &TSelectionDlg::sgUpdateSelection);
  ptest::DoubleClickCell(tree, 1, 3);
  ASSERT_EQ(selected.count(), 1);
  EXPECT_EQ(selected[0][0].value<XGeoVector*>(),
            model->index(1, 0).data(Qt::UserRole).value<XGeoVector*>());
}

// Watches the three frame signals of one dialog. QSignalSpy would keep just the XFrame pointer, so
// a separate connection copies the frame while the signal is being emitted.
struct Spies {
  explicit Spies(TSelectionDlg* dlg)
      : selectionFrame(dlg, &TSelectionDlg::sgUpdateSelectionFrame),
        show(dlg, &TSelectionDlg::sgShowFrame),
        center(dlg, &TSelectionDlg::sgCenterView) {
    // With context as receiver the connection ends when the spies are destroyed. The dialog
    // outlives them, and a later emission would otherwise call a lambda whose this is gone.
    QObject::connect(dlg, &TSelectionDlg::sgUpdateSelectionFrame, &context,
                     [this](XFrame* f) { frames.push_back(*f); });
  }
  QObject context;  // ends the frame watch with the spies
  QSignalSpy selectionFrame, show, center;
  std::vector<XFrame> frames;
  int Total() const { return int(selectionFrame.count() + show.count() + center.count()); }
};

TEST_F(SelectionTest, RoundKmShowAndTranslateSendTheFrame) {
  // RoundKm takes minima down and maxima up to a multiple of 1000: -1500 becomes -2000 and -1200
  // becomes -1000. A flat side at 5000 grows to 5000..6000. ShowFrame repairs an inverted side to
  // minimum + 100 (300..100 gives 300..400) but leaves an equal pair alone. The moves shift by a
  // tenth of the side: 100 for a width of 1000, 50 for a height of 500.
  const struct {
    const char* what;
    XFrame in;
    void (TSelectionDlg::*slot)();
    XFrame out;
    // True when the slot sends sgShowFrame, false when it sends sgCenterView; no case sends both.
    bool zooms;
  } cases[] = {
      {"km", XFrame(1234.5, 2000, 5678.9, 2100), &TSelectionDlg::RoundKm,
       XFrame(1000, 2000, 6000, 3000), true},
      {"km of a flat frame", XFrame(5000, 3000, 5000, 3000), &TSelectionDlg::RoundKm,
       XFrame(5000, 3000, 6000, 4000), true},
      {"km of negatives", XFrame(-1500, -2500, -1200, -2000), &TSelectionDlg::RoundKm,
       XFrame(-2000, -3000, -1000, -2000), true},
      {"inverted", XFrame(300, 500, 100, 200), &TSelectionDlg::ShowFrame,
       XFrame(300, 500, 400, 600), true},
      {"flat stays", XFrame(300, 500, 300, 500), &TSelectionDlg::ShowFrame,
       XFrame(300, 500, 300, 500), true},
      {"right", XFrame(0, 0, 1000, 500), &TSelectionDlg::GoRight, XFrame(100, 0, 1100, 500), false},
      {"left", XFrame(0, 0, 1000, 500), &TSelectionDlg::GoLeft, XFrame(-100, 0, 900, 500), false},
      {"up", XFrame(0, 0, 1000, 500), &TSelectionDlg::GoUp, XFrame(0, 50, 1000, 550), false},
      {"down", XFrame(0, 0, 1000, 500), &TSelectionDlg::GoDown, XFrame(0, -50, 1000, 450), false},
  };
  Show();
  for (const auto& c : cases) {
    dlg.SetFrame(c.in);
    // New spies for each case, so the counts start from zero.
    Spies spies(&dlg);
    (dlg.*c.slot)();
    // Stops here on a wrong count, since frames[0] is read next.
    ASSERT_EQ(spies.frames.size(), 1u) << c.what;
    const XFrame& f = spies.frames[0];
    EXPECT_EQ(std::vector<double>({f.Xmin, f.Ymin, f.Xmax, f.Ymax}),
              std::vector<double>({c.out.Xmin, c.out.Ymin, c.out.Xmax, c.out.Ymax}))
        << c.what;
    EXPECT_EQ(Fields(), std::vector<double>({c.out.Xmin, c.out.Xmax, c.out.Ymin, c.out.Ymax}))
        << c.what;
    EXPECT_EQ(spies.show.count(), c.zooms ? 1 : 0) << c.what;
    ASSERT_EQ(spies.center.count(), c.zooms ? 0 : 1) << c.what;
    if (!c.zooms) {
      // The centre is that of the moved frame: after GoRight X is (100 + 1100) / 2 = 600, not the
      // former 500.
      const XPt2D centre = spies.center[0][0].value<XPt2D>();
      EXPECT_EQ(centre.X, (c.out.Xmin + c.out.Xmax) * 0.5) << c.what;
      EXPECT_EQ(centre.Y, (c.out.Ymin + c.out.Ymax) * 0.5) << c.what;
    }
  }
}

TEST_F(SelectionTest, TypedInvertedBoundsEndRepaired) {
  Show();
  dlg.SetFrame(XFrame(0, 0, 1000, 1000));
  Spies spies(&dlg);
  Type(0, 300);
  // 100 is below the Xmin of 300 just typed, so Xmax ends at 300 + 100 = 400.
  Type(1, 100);
  EXPECT_EQ(dlg.Field(0)->value(), 300);
  EXPECT_EQ(dlg.Field(1)->value(), 400);
  // The number of emissions during typing is left open; what counts is that the last frame sent is
  // the repaired one.
  ASSERT_FALSE(spies.frames.empty());
  EXPECT_EQ(spies.frames.back().Xmax, 400);
  EXPECT_GE(spies.show.count(), 1);
}

TEST_F(SelectionTest, WidthHeightModeShowsAndGivesBackTheCorners) {
  Show();
  dlg.SetFrame(XFrame(100, 200, 400, 600));
  Spies spies(&dlg);
  QTest::mouseClick(dlg.WidthHeight(), Qt::LeftButton);
  ASSERT_TRUE(dlg.WidthHeight()->isChecked());
  // Fields 1 and 2 now hold the width, 400 - 100 = 300, and the height, 600 - 200 = 400. Xmin and
  // Ymax stay, so GetFrame must rebuild Xmax as 100 + 300 and Ymin as 600 - 400.
  EXPECT_EQ(Fields(), std::vector<double>({100, 300, 400, 600}));
  EXPECT_EQ(dlg.SecondLabel()->text(), "Largeur :");
  EXPECT_EQ(dlg.ThirdLabel()->text(), "Hauteur :");
  const XFrame f = dlg.GetFrame();
  EXPECT_EQ(std::vector<double>({f.Xmin, f.Ymin, f.Xmax, f.Ymax}),
            std::vector<double>({100, 200, 400, 600}));
  QTest::mouseClick(dlg.WidthHeight(), Qt::LeftButton);
  ASSERT_FALSE(dlg.WidthHeight()->isChecked());
  EXPECT_EQ(Fields(), std::vector<double>({100, 400, 200, 600}));
  EXPECT_EQ(dlg.SecondLabel()->text(), "Xmax : ");
  EXPECT_EQ(dlg.ThirdLabel()->text(), "Ymin : ");
  // Switching modes rewrites field values but not the frame, so nothing may be sent.
  EXPECT_EQ(spies.Total(), 0);
  EXPECT_TRUE(spies.frames.empty());
}

TEST_F(SelectionTest, SetFrameAndHiddenEditsEmitNothing) {
  Show();
  Spies spies(&dlg);
  dlg.SetFrame(XFrame(10, 20, 3000, 4000));
  EXPECT_EQ(Fields(), std::vector<double>({10, 3000, 20, 4000}));
  dlg.hide();
  dlg.Field(1)->setValue(5000);
  // Steps are 1000 in this projection, so the two steps take Ymin from 20 to 2020 at most, still
  // under the Ymax of 4000, and no bounds are inverted.
  dlg.Field(2)->stepUp();
  EXPECT_EQ(spies.Total(), 0);
  // Shown again, a stepped field is sent.
  Show();
  dlg.Field(2)->stepUp();
  EXPECT_EQ(spies.selectionFrame.count(), 1);
  EXPECT_EQ(spies.show.count(), 1);
}

TEST_F(SelectionTest, GeographicFramesKeepSevenDecimalsAndMove) {
  XGeoPref::ProjDefault = 0;
  Show();
  dlg.SetFrame(XFrame(2.3512, 48.8501, 2.3612, 48.8601));
  EXPECT_EQ(dlg.Field(0)->decimals(), 7);
  EXPECT_EQ(dlg.Field(0)->singleStep(), 0.01);
  // Each move is a tenth of the 0.01 width, so three add 0.003 to both X bounds. With two decimals
  // the fields would round such moves away.
  for (int i = 0; i < 3; i++) dlg.GoRight();
  EXPECT_NEAR(dlg.Field(0)->value(), 2.3542, 1e-9);
  EXPECT_NEAR(dlg.Field(1)->value(), 2.3642, 1e-9);
  EXPECT_NEAR(dlg.Field(2)->value(), 48.8501, 1e-9);

  // Back in metres: two decimals and steps of a kilometre.
  XGeoPref::ProjDefault = 6;
  // The dialog is the same one, so SetFrame has to pick up the new ProjDefault and reset decimals
  // and step. The third decimal of 1000.123 is then rounded off.
  dlg.SetFrame(XFrame(1000.123, 2000, 3000, 4000));
  EXPECT_EQ(dlg.Field(0)->decimals(), 2);
  EXPECT_EQ(dlg.Field(0)->singleStep(), 1000.);
  EXPECT_EQ(dlg.Field(0)->value(), 1000.12);
}

}  // namespace
