// The routing dialog, built as the navigation tool builds it: the pickers and their
// default choices, "Calculer" for several start objects, the warning without a road
// class, the end labels of "ID Tronçons" with their rotation, and the dialog and the
// routes as a user sees them.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "NavTestTools.h"
#include "TNavigatorDlg.h"
#include "TestArtifacts.h"
#include "TestCanvas.h"
#include "XGeoClass.h"
#include "XGeoLabel.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XNavPath.h"
#include "XNavigator.h"

namespace {

using Graph = ntest::HandGraph;

// The dialog as the navigation tool opens it.
struct Dialog {
  TNavigatorDlg dlg;
  std::vector<XGeoVector*> selection;
  std::unique_ptr<QSignalSpy> updates;
  explicit Dialog(XGeoBase* base) {
    dlg.setObjectName("Navigation");
    // Attached before SetBase, so a refresh sent during the set-up would be counted too; the tests
    // that expect one signal after one click also show that opening sends none.
    updates = std::make_unique<QSignalSpy>(&dlg, &TNavigatorDlg::sgUpdateBase);
    dlg.SetBase(base, nullptr);
    dlg.Selection = &selection;
  }
  // Finds a widget by its object name and gives null for an unknown one. The tests use the result
  // at once, so renaming a widget in the dialog breaks them here.
  QComboBox* Picker(const char* name) { return dlg.findChild<QComboBox*>(name); }
  QLineEdit* Field(const char* name) { return dlg.findChild<QLineEdit*>(name); }
  // ASSERT_NE needs a void function and leaves only Click when it fails: the calling test goes on
  // without the click.
  void Click(const char* button) {
    QPushButton* b = dlg.findChild<QPushButton*>(button);
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
  }
};

std::vector<std::string> Entries(QComboBox* picker) {
  std::vector<std::string> out;
  for (int i = 0; i < picker->count(); i++) out.push_back(picker->itemText(i).toStdString());
  return out;
}

// Keeps the order of the base's maps, which lets a test match navigator i with start object i.
std::vector<XNavigator*> Navigators(const XGeoBase& base) {
  std::vector<XNavigator*> out;
  for (XGeoMap* map : base.Maps)
    if (auto* nav = dynamic_cast<XNavigator*>(map)) out.push_back(nav);
  return out;
}

// Accepts the next message box, keeping its title and text.
struct BoxWatch {
  QString title, text;
  int seen = 0;
  // Call it before the click that opens the box. A modal box holds the click until it is closed,
  // so the closing has to come from a timer run by the box's own event loop.
  void Arm() {
    QTimer::singleShot(0, [this] { Look(0); });
  }
  void Look(int tries) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        title = box->windowTitle();
        text = box->text();
        seen++;
        // Closing the box ends its event loop and lets the blocked click return; title and text
        // are read before that.
        box->accept();
        return;
      }
    // The box may not be visible yet at the first look. 200 more looks, 10 ms apart, give it about
    // two seconds; after that the watch stops and `seen` stays 0.
    if (tries < 200) QTimer::singleShot(10, [this, tries] { Look(tries + 1); });
  }
};

TEST(TNavigatorDlg, PickersChooseTheRoutingClassesAndAttributes) {
  Graph g;
  Dialog d(&g.net.base);
  EXPECT_EQ(d.Picker("RoadClass")->currentText(), "ROUTE_TOLVARE");
  EXPECT_EQ(d.Picker("NodeClass")->currentText(), "COMMUNE_TOLVARE");
  EXPECT_EQ(d.Picker("RestrictionClass")->currentText(), "RESTRIC_TOLVARE");
  EXPECT_EQ(d.Picker("Cost")->currentText(), "COUT");
  EXPECT_EQ(d.Picker("Direction")->currentText(), "SENS");
  EXPECT_EQ(d.Picker("RoadNumber")->currentText(), "ID");
  EXPECT_EQ(d.Picker("InitialNode")->currentText(), "ID_INI");
  EXPECT_EQ(d.Picker("FinalNode")->currentText(), "ID_FIN");
  EXPECT_EQ(Entries(d.Picker("NodeClass")),
            (std::vector<std::string>{"<Pas de communes>", "ROUTE_TOLVARE", "COMMUNE_TOLVARE",
                                      "RESTRIC_TOLVARE", "DEPART"}));
  EXPECT_EQ(Entries(d.Picker("Cost")),
            (std::vector<std::string>{"ID", "ID_INI", "ID_FIN", "COUT", "SENS"}));
  EXPECT_EQ(d.Field("MaxCost")->text(), "2400");
  EXPECT_EQ(d.Field("SnapDistance")->text(), "1");
  EXPECT_EQ(d.Field("MaxSpeed")->text(), "130");
  EXPECT_EQ(d.Field("ResultClass")->text(), "Navigation");
  EXPECT_FALSE(d.dlg.findChild<QCheckBox*>("Straight")->isChecked());
  EXPECT_EQ(d.dlg.windowTitle(), "Navigation");

  // Classes added while the dialog was hidden show when it opens again.
  g.net.base.AddClass("Autre", "RIVIERES");
  g.net.base.SortClass();
  d.dlg.show();
  // The four classes of the network and RIVIERES. The road picker has no "none" entry, unlike the
  // node picker, and the refill keeps the class chosen before.
  EXPECT_EQ(d.Picker("RoadClass")->count(), 5);
  EXPECT_EQ(d.Picker("RoadClass")->currentText(), "ROUTE_TOLVARE");
  d.dlg.hide();
}

TEST(TNavigatorDlg, PickersWithoutTheRoutingClasses) {
  XGeoBase base;
  auto* source = new XGeoMap("lignes");
  base.AddMap(source);
  XGeoClass* lines = base.AddClass("Reseau", "lignes");
  // Left without objects on purpose: the test later picks it by its index, 1, to see the attribute
  // pickers empty themselves.
  base.AddClass("Reseau", "vide");
  base.SortClass();
  auto* line = new XGeoMemLine3D();
  line->AddPt(0, 0, 0);
  line->AddPt(1, 0, 0);
  line->AttributList = {"NOM", "rue", "LONG", "1"};
  line->OwnerClass = lines;
  lines->AddVector(line);
  source->AddObject(line);
  Dialog d(&base);
  EXPECT_EQ(d.Picker("RoadClass")->currentText(), "lignes");
  EXPECT_EQ(d.Picker("NodeClass")->currentText(), "<Pas de communes>");
  EXPECT_EQ(d.Picker("RestrictionClass")->currentText(), "<Pas de restrictions>");
  EXPECT_EQ(Entries(d.Picker("RoadNumber")), (std::vector<std::string>{"NOM", "LONG"}));
  // No attribute here bears a known cost name, so the picker stays on its first entry.
  EXPECT_EQ(d.Picker("Cost")->currentText(), "NOM");
  // A road class without objects leaves every attribute picker empty.
  d.Picker("RoadClass")->setCurrentIndex(1);
  EXPECT_EQ(d.Picker("Cost")->count(), 0);
  EXPECT_EQ(d.Picker("FinalNode")->count(), 0);
}

TEST(TNavigatorDlg, ComputeAddsOneNavigatorPerStartObject) {
  Graph g;
  Dialog d(&g.net.base);
  d.selection = g.starts;
  d.Field("SnapDistance")->setText("2.5");
  d.Click("Compute");
  EXPECT_EQ(XNavSnapDistance(), 2.5);
  // The dialog writes the field into a setting shared by the whole program; without this line the
  // 2.5 would reach the tests run after this one.
  XNavSetSnapDistance(1.0);
  ASSERT_EQ(d.updates->count(), 1);
  EXPECT_EQ(d.updates->at(0).at(0).toBool(), false);
  const std::vector<XNavigator*> navs = Navigators(g.net.base);
  ASSERT_EQ(navs.size(), 3u);
  XGeoClass* result = g.net.base.FindClass("Navigation", "Navigation");
  ASSERT_NE(result, nullptr);
  // The representation's size follows from the run and is the line width in pixels that the
  // drawing test below measures.
  EXPECT_EQ(result->Repres()->size, 3);
  size_t paths = 0;
  const char* names[] = {"Alpha", "Beta", "Gamma"};
  for (size_t i = 0; i < 3; i++) {
    EXPECT_EQ(navs[i]->Name(), names[i]);
    EXPECT_EQ(navs[i]->StartObject, g.starts[i]);
    EXPECT_TRUE(navs[i]->Edges.empty());  // the graph is freed
    for (XGeoObject* obj : navs[i]->Objects) {
      EXPECT_EQ(static_cast<XGeoVector*>(obj)->OwnerClass, result);
      paths++;
    }
  }
  // One route for each node other than the start, the dearest first: node 5 at 10 + 3 + 10 = 23,
  // node 3 at 20, node 4 at 13, node 2 at 10. Road c never shows, because a and f reach node 4 for
  // 13 against its 15.
  EXPECT_EQ(g.net.Routes(*navs[0]),
            (std::vector<std::string>{"[a, f, d] 23", "[a, b] 20", "[a, f] 13", "[a] 10"}));
  EXPECT_EQ(result->Objects.size(), paths);
  // A second run adds three more, into the same class.
  d.Click("Compute");
  EXPECT_EQ(Navigators(g.net.base).size(), 6u);
  EXPECT_EQ(result->Objects.size(), 2 * paths);
}

TEST(TNavigatorDlg, ComputeOptionsReachTheNavigators) {
  struct Case {
    const char* what;
    const char* cost;  // cost picker entry
    const char* node;  // node class picker entry
    bool straight;
    std::vector<std::string> routes;
  };
  // In plain mode the cost is the length: a and f give 100 + 100 = 200, c and d give 78.10 + 64.03
  // + 100 = 242.13. With COUT and no destination class, paths that lead to the same node by
  // different roads can both stay: a, f, d (23) and a, b, e (10 + 10 + 4 = 24) end on node 5. The
  // straight form keeps the costs of the routes to the nodes but lists no road.
  const std::vector<Case> cases = {
      {"cost and road number the same attribute: plain mode",
       "ID",
       "<Pas de communes>",
       false,
       {"[a, f] 200", "[c, d] 242.1337391", "[a, b, e] 300"}},
      {"no destination class",
       "COUT",
       "<Pas de communes>",
       false,
       {"[c] 15", "[a, f, d] 23", "[a, b, e] 24"}},
      {"straight form", "COUT", "COMMUNE_TOLVARE", true, {"[] 23", "[] 20", "[] 13", "[] 10"}},
  };
  for (const Case& c : cases) {
    // A new network for each case, so that exactly one navigator is expected in the base and no
    // earlier result class is met.
    Graph g;
    Dialog d(&g.net.base);
    d.selection = {g.starts[0]};
    d.Picker("Cost")->setCurrentText(c.cost);
    d.Picker("NodeClass")->setCurrentText(c.node);
    d.dlg.findChild<QCheckBox*>("Straight")->setChecked(c.straight);
    d.Field("MaxCost")->setText("1000");
    d.Click("Compute");
    ASSERT_EQ(Navigators(g.net.base).size(), 1u) << c.what;
    EXPECT_EQ(g.net.Routes(*Navigators(g.net.base)[0]), c.routes) << c.what;
  }
}

TEST(TNavigatorDlg, ComputeWithoutRoadsOrStartObjects) {
  // No road class: the warning, and nothing changes.
  for (const char* button : {"Compute", "LabelId"}) {
    XGeoBase base;
    Dialog d(&base);
    BoxWatch box;
    box.Arm();
    d.Click(button);
    EXPECT_EQ(box.seen, 1) << button;
    EXPECT_EQ(box.title, "Navigation");
    EXPECT_EQ(box.text, "Pas de routes trouvées !");
    EXPECT_EQ(d.updates->count(), 0);
    // The road class is checked before anything is created: neither a result class nor a map is
    // left behind by the refused click.
    EXPECT_TRUE(base.Layers.empty());
    EXPECT_TRUE(base.Maps.empty());
  }
  // A selection without vector objects: the result class and the refresh, no route.
  Graph g;
  Dialog d(&g.net.base);
  // The list exists but its entry is null, so the run goes through to its refresh and has to skip
  // the entry.
  d.selection = {nullptr};
  d.Click("Compute");
  EXPECT_EQ(d.updates->count(), 1);
  EXPECT_NE(g.net.base.FindClass("Navigation", "Navigation"), nullptr);
  EXPECT_TRUE(Navigators(g.net.base).empty());
  // Without a selection list: the result class only.
  d.dlg.Selection = nullptr;
  // A new name tells this run's class from the one the run above created.
  d.Field("ResultClass")->setText("Routes");
  d.Click("Compute");
  // Still the one signal of the run before: without a list, the dialog stops after creating the
  // class.
  EXPECT_EQ(d.updates->count(), 1);
  EXPECT_NE(g.net.base.FindClass("Navigation", "Routes"), nullptr);
}

TEST(TNavigatorDlg, LabelRotation) {
  // tan 30° is 1 / sqrt(3), so (k, 1) points 30 degrees above the X axis.
  const double k = std::sqrt(3.0);
  struct Case {
    const char* what;
    XPt2D b;
    int rotation;
  };
  // The angle is counted from the X axis and turned by 180 degrees when the text would be upside
  // down: (-k, 1) points at 150 and gives 330, (0, -5) points at 270 and gives 90. Results are
  // multiples of ten. 44.9 giving 50 fits a rounding to whole degrees first (45, then 50), where
  // 44.4 becomes 44, then 40; a single rounding would give 40 for both.
  const std::vector<Case> cases = {
      {"horizontal", {10, 0}, 0},
      {"30 degrees up to the left", {-k, 1}, 330},
      {"30 degrees down to the right", {k, -1}, 330},
      {"30 degrees up to the right", {k, 1}, 30},
      {"30 degrees down to the left", {-k, -1}, 30},
      {"vertical", {0, -5}, 90},
      {"44.9 degrees", {std::cos(44.9 * XGEO_DEG_TO_RAD), std::sin(44.9 * XGEO_DEG_TO_RAD)}, 50},
      {"44.4 degrees", {std::cos(44.4 * XGEO_DEG_TO_RAD), std::sin(44.4 * XGEO_DEG_TO_RAD)}, 40},
      {"zero length", {0, 0}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TNavigatorDlg::LabelRotation(XPt2D(0, 0), c.b), c.rotation) << c.what;
}

TEST(TNavigatorDlg, LabelIdLabelsBothEndsOfEveryRoad) {
  Graph g;
  g.net.RoadWith("point", {{5, 5}}, {"ID_INI", "9", "ID_FIN", "9"});  // one vertex: no label
  Dialog d(&g.net.base);
  std::vector<XGeoLabel*> firstRun;
  int cleared = 0;
  size_t labelsAtClear = 0;
  QObject::connect(&d.dlg, &TNavigatorDlg::sgClearSelection, [&] {
    // The labels are still there, as the main window clears its selection.
    cleared++;
    // Counted inside the handler, because the signal has to come before the old labels are
    // deleted: the selection may still point at one of them.
    labelsAtClear = g.net.base.FindClass("Label", "ID_ROUTE_TOLVARE")->Objects.size();
    d.selection.clear();
  });
  for (int run = 0; run < 2; run++) {
    d.Click("LabelId");
    XGeoClass* labels = g.net.base.FindClass("Label", "ID_ROUTE_TOLVARE");
    ASSERT_NE(labels, nullptr);
    // Six roads with two ends each; the road of one vertex adds nothing. The second run finds
    // twelve again, not 24, since it replaces the labels of the first.
    ASSERT_EQ(labels->Objects.size(), 12u);
    XGeoMap* source = g.net.base.FindMap("ID_ROUTE_TOLVARE");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->Objects.size(), 12u);
    for (XGeoVector* obj : labels->Objects) EXPECT_TRUE(source->Contains(obj));
    EXPECT_EQ(labels->Repres()->zorder, 100000u);
    EXPECT_EQ(labels->Repres()->font_size, 9);
    EXPECT_EQ(labels->Repres()->font, "Arial");
    EXPECT_FALSE(labels->Selectable());
    EXPECT_EQ(d.updates->count(), run + 1);
    // Road c: (0, 0) (50, 60) (100, 100), from node 1 to node 4.
    auto* first = dynamic_cast<XGeoLabel*>(labels->Objects[4]);
    auto* last = dynamic_cast<XGeoLabel*>(labels->Objects[5]);
    ASSERT_TRUE(first && last);
    EXPECT_EQ(first->Name(), "1");
    // A quarter of the way along the first segment, (50, 60) / 4. Its slope is atan(60 / 50) =
    // 50.2 degrees, hence 50.
    EXPECT_EQ(first->Pt(0), XPt2D(12.5, 15));
    EXPECT_EQ(first->Rotation(), 50);
    EXPECT_EQ(last->Name(), "4");
    // A quarter of the way back from (100, 100) towards (50, 60): 100 - 12.5 and 100 - 10. The
    // slope is atan(40 / 50) = 38.7 degrees, hence 40.
    EXPECT_EQ(last->Pt(0), XPt2D(87.5, 90));
    EXPECT_EQ(last->Rotation(), 40);
    // A label of the first run is picked in the class inspector.
    d.selection = {labels->Objects[0]};
  }
  // The first run had no label selected and asked for no clearing; the second found one of its old
  // labels in the selection.
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(labelsAtClear, 12u);
}

TEST(TNavigatorDlg, SeenAsAUserWould) {
  Graph g;
  Dialog d(&g.net.base);
  d.selection = {g.starts[0]};
  d.dlg.show();
  // Kept for a person to look at; no check reads this picture.
  vtest::SaveArtifact(d.dlg.grab().toImage(), "navigation_dialog");
  d.Click("Compute");
  d.dlg.hide();
  XGeoClass* result = g.net.base.FindClass("Navigation", "Navigation");
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->Objects.size(), 4u);

  // The routes alone, one pixel a metre, the view 20 m wider than the network.
  const XFrame view(-10, -10, 210, 110);
  vtest::Canvas canvas(220, 120);
  // Without blending, the pixels hold the exact class colour, which the comparison below needs.
  canvas.dc.UseTransparency = false;
  for (XGeoVector* route : result->Objects) EXPECT_TRUE(canvas.dc.DrawObject(route, view, 1.0));
  vtest::SaveArtifact(canvas.image, "navigation_routes");
  // Along b (y = 0: pixel row 110), a band of 3 pixels of the class's colour (d runs
  // along row 10 above it).
  for (int x : {120, 150, 180}) {
    // Pixel column x is map x + 10, so the three columns cross b at 110, 140 and 170, clear of the
    // vertical road f at column 110.
    std::vector<int> rows;
    for (int y = 60; y < 120; y++)
      if (canvas.image.pixel(x, y) == qRgb(253, 3, 254)) rows.push_back(y);
    ASSERT_EQ(rows.size(), 3u) << x;
    // Three rows that span a difference of 2 follow one another without a gap.
    EXPECT_EQ(rows.back() - rows.front(), 2) << x;
    EXPECT_TRUE(rows.front() <= 110 && 110 <= rows.back()) << x;
  }

  // The road class goes (through the main window's removal): its routes first.
  EXPECT_EQ(XNavigator::RemoveDependents(&g.net.base, g.net.roads), 1);
  // The paths hold pointers to the roads, so they have to be gone before the class that lists
  // those roads.
  g.net.base.RemoveClass("Reseau", "ROUTE_TOLVARE");
  EXPECT_TRUE(Navigators(g.net.base).empty());
  EXPECT_TRUE(result->Objects.empty());
  // Draws what is left in the base: a class still listing a deleted route or road would be caught
  // using it here.
  vtest::Canvas again(220, 120);
  for (uint32_t i = 0; i < g.net.base.NbClass(); i++)
    for (XGeoVector* obj : g.net.base.Class(i)->Objects) again.dc.DrawObject(obj, view, 1.0);
}

}  // namespace
