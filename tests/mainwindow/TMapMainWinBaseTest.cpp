// The window's base refresh, selection, visibility commands and class removal.
#include <gtest/gtest.h>

#include <QAction>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextEdit>

#include <chrono>
#include <thread>

#include "RenderTestTools.h"
#include "TMapView.h"
#include "ViewFakes.h"
#include "WindowHarness.h"
#include "XAppPref.h"
#include "XGeoAnalyst.h"
#include "XGeoInfo.h"
#include "XGeoLayer.h"
#include "XGeoMap.h"
#include "XGeoPref.h"
#include "XGeoQuery.h"

namespace {

using vtest::FakeVector;
using vtest::MainWinTest;

// Exact comparison of doubles, meant for frames that are copied and not computed again.
bool Same(const XFrame& a, const XFrame& b) {
  return a.Xmin == b.Xmin && a.Ymin == b.Ymin && a.Xmax == b.Xmax && a.Ymax == b.Ymax;
}

// The ring is closed: the first corner, (x, y), comes again as the fifth point.
FakeVector* Square(double x, double y, double side) {
  return new FakeVector(XGeoVectorPoly2D,
                        {XPt2D(x, y), XPt2D(x + side, y), XPt2D(x + side, y + side),
                         XPt2D(x, y + side), XPt2D(x, y)});
}

// A query that finds the objects it is given and, like the real one, touches them when it
// goes (its representation leaves them): a freed object shows under the address sanitizer.
class TouchingQuery : public XGeoQuery {
 public:
  // The two names are what ties a query to a class; empty ones tie it to none in particular.
  TouchingQuery(const std::string& layerName, const std::string& className,
                std::vector<XGeoVector*> found)
      : m_Found(std::move(found)) {
    layer = layerName;
    class_name = className;
  }
  ~TouchingQuery() override {
    // Goes over results and not m_Found, so objects that the window has taken out of results are
    // left alone.
    for (XGeoVector* o : results) o->SetSelected(false);
  }
  uint32_t Run(XGeoBase*, bool) override {
    results = m_Found;
    return static_cast<uint32_t>(results.size());
  }

 private:
  std::vector<XGeoVector*> m_Found;
};

// Starts a window for each test and keeps the two preferences that the tests change. They are
// saved before the window starts and put back after it is deleted, so the window does not see the
// restored values.
class BaseTest : public MainWinTest {
 protected:
  void SetUp() override {
    MainWinTest::SetUp();
    m_SavedProj = XGeoPref::ProjDefault;
    m_SavedTone = XAppPref::ToneMapping;
    m_Win = Start();
    // The selection's actions are those of the catalogue.
    for (auto [act, text] :
         {std::pair{m_Win->UndoAct, "Annuler"},
          std::pair{m_Win->UpdateRepresAct, "Modifier la représentation"},
          std::pair{m_Win->DeleteRepresAct, "Effacer la représentation"},
          std::pair{m_Win->HideSelectOutAct, "Cacher les objets hors sélection"},
          std::pair{m_Win->HideSelectOutStrictAct, "Cacher les objets hors sélection (strict)"}}) {
      ASSERT_NE(act, nullptr) << text;
      // The lookup by text must give the very pointer the window keeps, and with nothing selected
      // yet the action starts disabled.
      EXPECT_EQ(m_Win->Action(QString::fromUtf8(text)), act);
      EXPECT_FALSE(act->isEnabled()) << text;
    }
  }
  void TearDown() override {
    delete m_Win;
    XGeoPref::ProjDefault = m_SavedProj;
    XAppPref::ToneMapping = m_SavedTone;
    MainWinTest::TearDown();
  }

  // A source of the objects joined to one class of the layer.
  XGeoClass* AddClass(const std::string& layer, const std::string& name,
                      const std::vector<XGeoVector*>& objects, const std::string& mapName = "") {
    // The map gets its objects before it is joined, so the class is joined to a full source. The
    // name defaults to "layer/name"; the tile test passes its own.
    auto* map = new XGeoMap(mapName.empty() ? layer + "/" + name : mapName);
    for (XGeoVector* o : objects) map->AddObject(o);
    XGeoClass* cls = m_Win->Base.AddClass(layer, name);
    map->JoinClass(cls);
    m_Win->Base.AddMap(map);
    m_Win->Base.SortClass();
    return cls;
  }

  TMapMainWin* m_Win = nullptr;
  int32_t m_SavedProj = 0;
  bool m_SavedTone = false;
};

// Each case gives a frame, the code before and the code expected. The frame 2.2 to 2.5 by 48.8 to
// 48.9 fits degrees, so 6 becomes 0; the frame with northings from 2400000 turns 6 into 5; the
// frames that call for no change keep the code they came with.
TEST(GuessProjection, FirstRefreshCodes) {
  struct Case {
    XFrame frame;
    int before, after;
  } cases[] = {
      {XFrame(650000, 6850000, 660000, 6860000), 6, 6},
      {XFrame(2.2, 48.8, 2.5, 48.9), 6, 0},
      {XFrame(600000, 2400000, 610000, 2410000), 6, 5},
      {XFrame(500000, 1500000, 900000, 1900000), 55, 55},
      // Small projected plans are not taken for degrees.
      {XFrame(650000, 1780000, 650300, 1780300), 55, 55},
      {XFrame(650000, 6850000, 650300, 6850300), 6, 6},
      {XFrame(300000, 7600000, 300300, 7600300), 72, 72},
      // Degrees overseas: the northing tests do not apply.
      {XFrame(-61.8, 15.8, -61.0, 16.5), 55, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TMapMainWin::GuessProjection(c.frame, c.before), c.after)
        << c.frame.Xmin << " " << c.frame.Ymin << " from " << c.before;
}

TEST_F(BaseTest, FirstRefreshGuessesAndCentresOnceAfterEachEmptying) {
  m_Win->resize(800, 600);
  m_Win->show();
  XGeoPref::ProjDefault = 6;
  // An empty base: no guess, no count.
  m_Win->UpdateBase();
  // The count stays at 0, so the refresh that follows the first data still acts as the first one.
  EXPECT_EQ(m_Win->Base.UpdateCount, 0u);

  AddClass("couche", "carres", {Square(650000, 6850000, 10000)});
  m_Win->Base.UpdateFrame();
  const XFrame f = m_Win->Base.Frame();
  m_Win->UpdateBase();
  EXPECT_EQ(XGeoPref::ProjDefault, 6);
  EXPECT_EQ(m_Win->Base.UpdateCount, 1u);
  // For this square the centre is (655000, 6855000). The check allows twice the view's resolution,
  // as the view need not land on it exactly.
  const XPt2D centre((f.Xmin + f.Xmax) * 0.5, (f.Ymin + f.Ymax) * 0.5);
  const XFrame seen = m_Win->View->GetViewFrame();
  EXPECT_NEAR((seen.Xmin + seen.Xmax) * 0.5, centre.X, m_Win->View->Resolution() * 2);
  EXPECT_NEAR((seen.Ymin + seen.Ymax) * 0.5, centre.Y, m_Win->View->Resolution() * 2);

  // The second refresh keeps both the code and the place.
  m_Win->View->CenterView(0., 0.);
  const XFrame moved = m_Win->View->GetViewFrame();
  XGeoPref::ProjDefault = 3;
  m_Win->UpdateBase();
  EXPECT_EQ(XGeoPref::ProjDefault, 3);
  EXPECT_EQ(m_Win->Base.UpdateCount, 2u);
  EXPECT_NEAR(m_Win->View->GetViewFrame().Xmin, moved.Xmin, 1e-6);

  // An emptied base guesses again.
  m_Win->StopRendering();
  // Rendering is stopped first because a pass reads the objects that Clear takes away.
  m_Win->Base.Clear();
  AddClass("couche", "degres", {Square(2.2, 48.8, 0.3)});
  m_Win->Base.UpdateFrame();
  m_Win->UpdateBase();
  // The new square spans 2.2 to 2.5 by 48.8 to 49.1, which reads as degrees, so the 3 set above
  // gives way to 0.
  EXPECT_EQ(XGeoPref::ProjDefault, 0);
}

TEST_F(BaseTest, TileLayersTakeTheBaseFrame) {
  AddClass("couche", "carres", {Square(650000, 6850000, 10000)});
  // Both tiles are 10 wide inside a base 10000 wide: they do not enlarge the base frame, and they
  // can equal it afterwards only if the refresh replaced their own.
  FakeVector* tile = Square(655000, 6855000, 10);
  FakeVector* portal = Square(655000, 6855000, 10);
  XGeoClass* osm = AddClass("OSM", "tuiles", {tile}, "OSM");
  XGeoClass* sylvane = AddClass("SYLVANE", "ortho", {portal}, "SYLVANE_ortho");
  m_Win->Base.UpdateFrame();
  // Copied before the refresh, so the tiles are compared with the frame the base had without their
  // change.
  const XFrame f = m_Win->Base.Frame();
  m_Win->UpdateBase();
  for (XGeoVector* o : {static_cast<XGeoVector*>(tile), static_cast<XGeoVector*>(portal)}) {
    EXPECT_TRUE(Same(o->Frame(), f));
    EXPECT_TRUE(Same(o->OwnerClass->Frame(), f));
    // The class must still hold this one object, neither lost nor doubled by the change of frame.
    EXPECT_EQ(o->OwnerClass->Objects, std::vector<XGeoVector*>{o});
  }
  EXPECT_EQ(osm->Objects.size(), 1u);
  EXPECT_EQ(sylvane->Objects.size(), 1u);
}

TEST_F(BaseTest, SelectionListTabAndActions) {
  FakeVector* a = Square(0, 0, 10);
  FakeVector* b = Square(20, 0, 10);
  auto* line = new FakeVector(XGeoVectorLine2D, {XPt2D(0, 30), XPt2D(50, 30)});
  AddClass("couche", "objets", {a, b, line});

  // A line encloses no area, so the commands that hide what lies outside the selection stay
  // disabled, while undo and the representation commands open.
  m_Win->UpdateSelection(line);
  EXPECT_TRUE(m_Win->UndoAct->isEnabled());
  EXPECT_TRUE(m_Win->UpdateRepresAct->isEnabled());
  EXPECT_TRUE(m_Win->DeleteRepresAct->isEnabled());
  EXPECT_FALSE(m_Win->HideSelectOutAct->isEnabled());
  EXPECT_FALSE(m_Win->HideSelectOutStrictAct->isEnabled());
  EXPECT_TRUE(line->IsSelected());

  m_Win->UpdateSelection(a);
  EXPECT_TRUE(m_Win->HideSelectOutAct->isEnabled());
  EXPECT_TRUE(m_Win->HideSelectOutStrictAct->isEnabled());
  // The line loses its selected mark when another object becomes current, although it stays in the
  // Selection list checked below.
  EXPECT_FALSE(line->IsSelected());
  m_Win->UpdateSelection(b);
  // Selecting the same object twice must not list it twice: line, a, b and b again give three
  // entries.
  m_Win->UpdateSelection(b);
  EXPECT_EQ(m_Win->Selection, (std::vector<XGeoVector*>{line, a, b}));
  EXPECT_EQ(m_Win->InspectorTabs->tabText(1), QString::fromUtf8("Sélection - 3 objets"));
  EXPECT_EQ(m_Win->SelectedObject, b);

  // A null object empties the selection and disables the actions again.
  m_Win->UpdateSelection(nullptr);
  EXPECT_TRUE(m_Win->Selection.empty());
  EXPECT_EQ(m_Win->SelectedObject, nullptr);
  EXPECT_FALSE(m_Win->UndoAct->isEnabled());
  EXPECT_FALSE(m_Win->UpdateRepresAct->isEnabled());
  EXPECT_FALSE(m_Win->DeleteRepresAct->isEnabled());
  EXPECT_EQ(m_Win->InspectorTabs->tabText(1), QString::fromUtf8("Sélection - 0 objets"));

  // Undo also forgets the view's selection frame.
  m_Win->UpdateSelection(a);
  m_Win->View->SetSelectionFrame(XFrame(0, 0, 100, 100));
  m_Win->UndoSelection();
  // A default XFrame stands for no selection frame.
  EXPECT_TRUE(Same(m_Win->View->SelectionFrame(), XFrame()));
  EXPECT_EQ(m_Win->SelectedObject, nullptr);
  EXPECT_FALSE(m_Win->UndoAct->isEnabled());
}

// An object whose information page is the bytes of "Café" in UTF-8.
class CafeVector : public FakeVector {
 public:
  CafeVector() : FakeVector(XGeoVectorPoint2D, {XPt2D(1, 1)}) {}
  bool WriteHtml(std::ostream& out) override {
    // The bytes are written as escapes, so the test does not depend on the encoding of the source
    // text.
    out << "<HTML><BODY>Caf\xC3\xA9</BODY></HTML>";
    return true;
  }
};

// Returning false tells the window that the object has no page to show.
class SilentVector : public FakeVector {
 public:
  SilentVector() : FakeVector(XGeoVectorPoint2D, {XPt2D(1, 1)}) {}
  bool WriteHtml(std::ostream&) override { return false; }
};

TEST_F(BaseTest, InformationTextDecoding) {
  m_Win->ShowInfo(nullptr);
  EXPECT_EQ(m_Win->InfoText->toPlainText(), QString::fromUtf8("Pas de sélection"));

  // The maps are declared before the vectors, so they outlive them. The vectors are on the stack
  // and get their map by pointer alone, without AddObject, which leaves the map no list entry for
  // them.
  XGeoMap utf8("utf8"), latin("latin");
  utf8.Utf8 = true;
  CafeVector fromUtf8, fromLatin;
  fromUtf8.map = &utf8;
  fromLatin.map = &latin;
  m_Win->ShowInfo(&fromUtf8);
  EXPECT_EQ(m_Win->InfoText->toPlainText(), QString::fromUtf8("Café"));
  // Without the flag the bytes are 8-bit text, whatever the locale.
  m_Win->ShowInfo(&fromLatin);
  // The two bytes C3 and A9 are read as two characters, Ã and ©, instead of one é.
  EXPECT_EQ(m_Win->InfoText->toPlainText(), QString::fromUtf8("CafÃ©"));

  SilentVector silent;
  m_Win->ShowInfo(&silent);
  EXPECT_EQ(m_Win->InfoText->toPlainText(), "Pas d'informations disponibles");
}

int CountVisible(const std::vector<XGeoVector*>& objects) {
  int n = 0;
  for (XGeoVector* o : objects) n += o->IsVisible() ? 1 : 0;
  return n;
}

TEST_F(BaseTest, VisibilityCommands) {
  m_Win->resize(800, 600);
  m_Win->show();
  // A 20 x 20 grid of 10 m squares, 100 m apart, and an image.
  std::vector<XGeoVector*> squares;
  // Column i % 20 and row i / 20: object 43 stands at (300, 200).
  for (int i = 0; i < 400; ++i) squares.push_back(Square((i % 20) * 100., (i / 20) * 100., 10.));
  AddClass("couche", "carres", squares);
  // Two corners are enough for the image, which covers the whole grid.
  auto* image = new FakeVector(XGeoVectorRaster, {XPt2D(0, 0), XPt2D(2000, 2000)});
  AddClass("images", "ortho", {image});
  m_Win->Base.UpdateFrame();

  // With a selection frame, that frame: 3 x 2 squares meet it.
  m_Win->View->SetSelectionFrame(XFrame(150, 150, 450, 350));
  m_Win->hideOut();
  EXPECT_EQ(CountVisible(squares), 6);
  m_Win->showAll();
  EXPECT_EQ(CountVisible(squares), 400);

  // Without one, the visible view frame.
  m_Win->View->SetSelectionFrame(XFrame());
  XFrame zoom(0, 0, 500, 500);
  m_Win->View->ZoomFrame(&zoom);
  // The window is 800 x 600 and the zoom frame is square, so the view may show more than was
  // asked. The expected number is therefore counted from the frame really seen.
  const XFrame seen = m_Win->View->GetViewFrame();
  int expected = 0;
  for (XGeoVector* o : squares) expected += o->Frame().Intersect(seen) ? 1 : 0;
  // With 0 or 400 expected, the check on hideOut would prove little.
  ASSERT_GT(expected, 0);
  ASSERT_LT(expected, 400);
  m_Win->hideOut();
  EXPECT_EQ(CountVisible(squares), expected);
  m_Win->showAll();

  // Nothing or an image selected: nothing is hidden.
  m_Win->hideSelectOut();
  m_Win->hideSelectOutStrict();
  EXPECT_EQ(CountVisible(squares), 400);
  m_Win->UpdateSelection(image);
  m_Win->hideSelectOut();
  EXPECT_EQ(CountVisible(squares), 400);

  // A polygon holding 3 x 3 squares whole and cutting the 7 of the next row and column.
  FakeVector* zone = Square(-5, -5, 310);
  AddClass("couche", "zone", {zone});
  m_Win->UpdateSelection(zone);
  m_Win->hideSelectOutStrict();
  EXPECT_EQ(CountVisible(squares), 9);
  // Everything is shown again so that the 16 does not depend on what the strict command hid.
  m_Win->showAll();
  m_Win->hideSelectOut();
  EXPECT_EQ(CountVisible(squares), 16);
}

TEST_F(BaseTest, ToneMappingRedrawsOnce) {
  m_Win->resize(400, 300);
  m_Win->show();
  AddClass("couche", "carres", {Square(0, 0, 100)});
  m_Win->Base.UpdateFrame();
  m_Win->UpdateBase();
  QSignalSpy spy(&m_Win->View->RenderThread(), &TRenderThread::renderedMap);
  // The passes asked for by show and UpdateBase must be over, and their events handled, before the
  // spy is cleared; otherwise they would count as redraws of the tone mapping.
  ASSERT_TRUE(vtest::WaitFor([&] { return !m_Win->View->RenderRequested(); }));
  QCoreApplication::processEvents();
  spy.clear();
  m_Win->ToneMapping(true);
  EXPECT_TRUE(XAppPref::ToneMapping);
  ASSERT_TRUE(vtest::WaitFor([&] { return spy.count() >= 1; }));
  // The condition is never true, so this simply waits 300 ms and gives an unwanted second redraw
  // time to be counted.
  vtest::WaitFor([] { return false; }, 300);
  EXPECT_EQ(spy.count(), 1);
}

// Two classes share a layer and one of them goes. Each kind of reference, whether query, analysis,
// result or selection, has an entry on the removed class, and all but the selection also have one
// on the class that stays, so removing too little and removing too much both show.
TEST_F(BaseTest, RemovingAClassTakesItsQueriesAnalysesAndReferences) {
  std::vector<XGeoVector*> gone = {Square(0, 0, 10), Square(20, 0, 10)};
  std::vector<XGeoVector*> kept = {Square(40, 0, 10)};
  XGeoClass* cls = AddClass("couche", "partie", gone);
  AddClass("couche", "reste", kept);
  std::vector<XGeoVector*> all = gone;
  all.push_back(kept[0]);

  auto* named = new TouchingQuery("couche", "partie", gone);
  auto* other = new TouchingQuery("couche", "reste", kept);
  // Names no class but has found objects of both, so it must survive with its results reduced.
  auto* wildcard = new TouchingQuery("", "", all);
  for (XGeoQuery* q : {static_cast<XGeoQuery*>(named), static_cast<XGeoQuery*>(other),
                       static_cast<XGeoQuery*>(wildcard)})
    ASSERT_TRUE(m_Win->RunQuery(q));
  auto* a1 = new XGeoAnalyst;
  a1->layer_name = "couche";
  a1->class_name = "partie";
  auto* a2 = new XGeoAnalyst;
  a2->layer_name = "couche";
  a2->class_name = "reste";
  m_Win->Analysts = {a1, a2};
  // The first result points to an object that goes, the second to one that stays. The entry itself
  // is kept and just its pointer becomes null.
  m_Win->Results = {new XGeoInfoString(gone[1], "doublon"), new XGeoInfoString(kept[0], "doublon")};
  m_Win->UpdateSelection(gone[0]);

  m_Win->RemoveClass(cls);
  // The query named after the class is gone; the one without names stays and keeps only the object
  // of the other class.
  EXPECT_EQ(m_Win->Queries, (std::vector<XGeoQuery*>{other, wildcard}));
  EXPECT_EQ(wildcard->results, kept);
  EXPECT_EQ(m_Win->Analysts, std::vector<XGeoAnalyst*>{a2});
  EXPECT_EQ(m_Win->Results[0]->InfoObject, nullptr);
  EXPECT_EQ(m_Win->Results[1]->InfoObject, kept[0]);
  EXPECT_EQ(m_Win->SelectedObject, nullptr);
  EXPECT_TRUE(m_Win->Selection.empty());
  EXPECT_EQ(m_Win->Base.FindClass("couche", "partie"), nullptr);
  // Deleting everything now touches no freed object (address sanitizer).
  m_Win->DeleteQueries(false);
  m_Win->DeleteAnalysts(false);
  m_Win->ClearResults(false);
}

TEST_F(BaseTest, RemovingAClassDuringARenderPassIsClean) {
  vtest::Latch latch;
  // Closed before rendering starts, so that the pass is held when it reaches the latched object.
  latch.Close();
  std::vector<XGeoVector*> objects;
  objects.push_back(new vtest::LatchedVector(&latch, XGeoVectorPoint2D, {XPt2D(500., 500.)}));
  // 500 columns 2 apart and 400 rows 2.5 apart: the points fill 0 to 998 by 0 to 997.5.
  for (int i = 0; i < 200000; i++)
    objects.push_back(new FakeVector(XGeoVectorPoint2D, {XPt2D((i % 500) * 2., (i / 500) * 2.5)}));
  XGeoClass* cls = AddClass("couche", "points", objects);
  m_Win->View->ZoomFrame(&m_Win->Base.Bounds);
  m_Win->resize(800, 600);
  m_Win->show();
  m_Win->View->update();
  // The removal must begin in the middle of a pass, so the test waits until the render thread has
  // entered the latched object.
  ASSERT_TRUE(vtest::WaitFor([&] { return latch.Entered() > 0; }, 10000));
  // The latch is opened from another thread because RemoveClass occupies this one: if it waits for
  // the pass, nothing here could let the pass go on. The 200 ms let the removal start while the
  // pass is still held.
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    latch.Open();
  });
  m_Win->RemoveClass(cls);
  // Joined before the latch and the thread object leave scope; destroying a joinable std::thread
  // would end the program.
  opener.join();
  EXPECT_EQ(m_Win->Base.FindClass("couche", "points"), nullptr);
  m_Win->UpdateBase();
  vtest::WaitFor([&] { return !m_Win->View->RenderRequested(); }, 2000);
}

}  // namespace
