// Drawing and editing annotations in the map view: the drawing modes with their
// constraint, snapping and live-wire path, the transform mode, texts typed in place,
// the accept polygon, selection and deletion.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>

#include <chrono>
#include <cmath>
#include <thread>

#include "MapViewTestTools.h"
#include "TestArtifacts.h"
#include "TestTools.h"

using vtest::kDrawWait;
using vtest::Latch;
using vtest::MakeAnnotation;
using vtest::Move;
using vtest::Paint;
using vtest::PrefGuard;
using vtest::Press;
using vtest::Release;
using vtest::Settle;
using vtest::ViewFixture;

namespace {

// Both halves are needed to finish a drawing: the view closes the annotation on the release, not
// on the press.
void RightClick(TMapView* v, QPoint p) {
  Press(v, p, Qt::RightButton);
  Release(v, p, Qt::RightButton);
}

// The fixture's view at resolution 1: its origin is (700, 1600), so pixel (c, r) is the
// ground point (700 + c, 1600 - r).
XPt2D G(int c, int r) { return XPt2D(700. + c, 1600. - r); }

// Types the text into the editor (the toolkit's key clicks take ASCII only).
void Type(QLineEdit* editor, const QString& text) {
  // Each UTF-16 unit goes out as a key press with key code 0 and the character as its text, which
  // is what the line editor inserts. sendEvent delivers at once and does not take ownership, so
  // the event can live on the stack. The text is added at the cursor, so callers clear the editor
  // to replace what is there.
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(editor, &press);
  }
}

// A path finder that logs its calls and answers a given path.
class FakeScissors : public XScissors {
 public:
  // The values are appended, not replaced, so a second call would lengthen the list. Comparing it
  // with three numbers also shows that the weights were set once.
  void SetWeights(float a, float b, float c) override {
    weights.push_back(a);
    weights.push_back(b);
    weights.push_back(c);
  }
  bool ComputeCosts(int w, int h, int channels, const unsigned char* pixels) override {
    computes++;
    width = w;
    height = h;
    this->channels = channels;
    // The pixels are copied because the buffer belongs to the caller. The rows are taken as
    // packed, w * channels bytes each, and the cast to size_t comes first so that the product is
    // not computed in int.
    bytes.assign(pixels, pixels + size_t(w) * h * channels);
    return XScissors::ComputeCosts(w, h, channels, pixels);
  }
  void SetSeed(const XPt2D& p) override { seeds.push_back(p); }
  // The target is logged but has no effect on the answer: the test's path replaces whatever the
  // caller's vector held. With an empty path the call still reports success.
  bool FindPath(const XPt2D& p, std::vector<XPt2D>* out) override {
    targets.push_back(p);
    *out = path;
    return true;
  }
  std::vector<float> weights;
  int computes = 0, width = 0, height = 0, channels = 0;
  std::vector<unsigned char> bytes;
  std::vector<XPt2D> seeds, targets, path;
};

class TMapViewDrawingTest : public ::testing::Test {
 protected:
  // G() has the origin (700, 1600) built in, so it is checked here. If it differs, the fatal
  // failure keeps the test body from running with wrong ground coordinates.
  void SetUp() override {
    f = std::make_unique<ViewFixture>();
    view = f->view;
    view->ZoomResol(1.);
    ASSERT_EQ(view->Origin().X, 700.);
    ASSERT_EQ(view->Origin().Y, 1600.);
  }
  // The backup is a real file, removed so that it does not outlast the test. Its name can be
  // empty, in which case there is nothing to remove. The view is then stopped before the fixture
  // is destroyed.
  void TearDown() override {
    if (!view->AnnotationBackup().isEmpty()) QFile::remove(view->AnnotationBackup());
    view->StopAndWait();
  }
  // Draws a polyline through the pixels and closes it with the right button.
  void Polyline(const std::vector<QPoint>& pixels) {
    view->ModePolyline();
    // The move comes before the press, as with a real mouse, so the rubber point is already at the
    // pixel when it is pressed. The list must not be empty, because its last pixel is used for the
    // closing click.
    for (const QPoint& p : pixels) {
      Move(view, p);
      Press(view, p);
    }
    RightClick(view, pixels.back());
  }
  int BackupCount() {
    const std::string bytes = vtest::ReadFile(view->AnnotationBackup().toStdString());
    int n = 0;
    // The search includes the closing bracket, so neither an end tag nor a longer tag name is
    // counted. Going on from at + 1 finds the next match, and the loop ends when none is left.
    for (size_t at = bytes.find("<xannotation>"); at != std::string::npos;
         at = bytes.find("<xannotation>", at + 1))
      n++;
    return n;
  }

  // Members are destroyed in reverse order, so the guard, declared first, outlasts the view
  // fixture. The view pointer is borrowed from that fixture and is not deleted here.
  PrefGuard guard;
  std::unique_ptr<ViewFixture> f;
  TMapView* view = nullptr;
};

}  // namespace

TEST_F(TMapViewDrawingTest, APolylineOfPressesAndMoves) {
  QSignalSpy changed(view, &TMapView::sgUpdateAnnotation);
  QSignalSpy positions(view, &TMapView::sgUpdatePos);
  view->ModePolyline();
  Press(view, {100, 100});
  Move(view, {200, 150});
  Press(view, {200, 150});
  Move(view, {300, 120});
  ASSERT_NE(view->CurrentAnnotation(), nullptr);
  // Two points were pressed, and the third is the rubber point that follows the cursor. The right
  // click below fixes it in place, so the finished line also has three points, not four.
  EXPECT_EQ(view->CurrentAnnotation()->Points().size(), 3u);
  Press(view, {300, 120}, Qt::RightButton);
  EXPECT_EQ(changed.count(), 0);
  Release(view, {300, 120}, Qt::RightButton);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(positions.count(), 1);
  ASSERT_EQ(view->Annotations().size(), 1u);
  const XAnnotation* a = view->Annotations()[0];
  EXPECT_EQ(a->Kind(), uint32_t(XAnnotationPolyline));
  ASSERT_EQ(a->Points().size(), 3u);
  const XPt2D want[] = {G(100, 100), G(200, 150), G(300, 120)};
  for (size_t i = 0; i < 3; i++) {
    // Exact comparison is sound here: at resolution 1 these pixels map to whole ground units,
    // which a double holds without rounding.
    EXPECT_EQ(a->Points()[i].X, want[i].X);
    EXPECT_EQ(a->Points()[i].Y, want[i].Y);
  }
  EXPECT_EQ(view->CurrentAnnotation(), nullptr);
  EXPECT_FALSE(view->Drawing());
  EXPECT_TRUE(view->AnnotationsModifiedFlag());
  EXPECT_EQ(BackupCount(), 1);

  // The second one takes the first one's style, as edited since; the backup holds both.
  view->Annotations()[0]->Repres()->color = 0x123456;
  // The style is changed straight on the representation, without telling the view. The next
  // annotation still picks it up, so the style is read when that annotation is made, not stored
  // beforehand.
  view->Annotations()[0]->Repres()->size = 4;
  Polyline({{400, 400}, {500, 450}});
  ASSERT_EQ(view->Annotations().size(), 2u);
  EXPECT_EQ(view->Annotations()[1]->Repres()->color, 0x123456);
  EXPECT_EQ(view->Annotations()[1]->Repres()->size, 4);
  EXPECT_EQ(BackupCount(), 2);
}

TEST_F(TMapViewDrawingTest, ShiftKeepsTheSegmentStraightAndBackspaceDropsAPoint) {
  view->ModePolyline();
  Press(view, {100, 100});
  Move(view, {105, 90});  // the rubber point
  // From (100, 100) the cursor is 10 pixels across and 3 up, so the larger, horizontal part wins:
  // X follows to 110 and Y stays at the previous point's. Further down, 3 across and 40 down keeps
  // X instead.
  Move(view, {110, 97}, Qt::NoButton, Qt::ShiftModifier);
  const XAnnotation* a = view->CurrentAnnotation();
  // Still two points: a move replaces the rubber point and does not add one. The annotation is
  // changed in place, so the pointer taken above stays good for the rest of the test.
  ASSERT_EQ(a->Points().size(), 2u);
  EXPECT_EQ(a->Points()[1].Y, G(100, 100).Y);
  EXPECT_EQ(a->Points()[1].X, G(110, 97).X);
  // Mostly vertical: the X is kept.
  Move(view, {103, 140}, Qt::NoButton, Qt::ShiftModifier);
  EXPECT_EQ(a->Points()[1].X, G(100, 100).X);
  Press(view, {103, 140});
  // The two pressed points and the new rubber point make three, and Backspace brings that down to
  // two while the drawing goes on.
  Move(view, {150, 160});
  ASSERT_EQ(a->Points().size(), 3u);
  QTest::keyClick(view, Qt::Key_Backspace);
  EXPECT_EQ(a->Points().size(), 2u);
}

TEST_F(TMapViewDrawingTest, APolygonOfTwoPointsIsDiscarded) {
  view->ModePolygon();
  // One press and the rubber point give two points at the right click, too few for an area, so the
  // drawing is dropped without entering the list.
  Press(view, {100, 100});
  Move(view, {200, 200});
  RightClick(view, {200, 200});
  EXPECT_TRUE(view->Annotations().empty());
  EXPECT_EQ(view->CurrentAnnotation(), nullptr);
}

TEST_F(TMapViewDrawingTest, CtrlSnapsToDrawnVerticesOnlyWhileNoPassRuns) {
  // The latch is declared before the fixture that keeps its address, so it is destroyed after it.
  // This test needs a view of its own because the shared one is built without a latch.
  Latch latch;
  ViewFixture g(&latch);
  TMapView* v = g.view;
  v->ZoomResol(1.);
  // Snapping looks at the objects the last pass drew, so that pass has to be finished before the
  // first press.
  ASSERT_TRUE(Settle(v));
  ASSERT_FALSE(v->DrawnObjects().empty());
  // The square's vertex (1000, 1400) is pixel (300, 200).
  v->ModePolyline();
  // The press lands 8 pixels from the vertex and is pulled onto it. The one at column 312 is 12
  // pixels away and keeps its own X of 1012, so the reach lies between these two distances.
  Press(v, {308, 200}, Qt::LeftButton, Qt::ControlModifier);
  ASSERT_NE(v->CurrentAnnotation(), nullptr);
  EXPECT_EQ(v->CurrentAnnotation()->Points().back().X, 1000.);
  EXPECT_EQ(v->CurrentAnnotation()->Points().back().Y, 1400.);
  Press(v, {312, 200}, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(v->CurrentAnnotation()->Points().back().X, 1012.);
  // A move snaps too.
  Move(v, {303, 205}, Qt::NoButton, Qt::ControlModifier);
  EXPECT_EQ(v->CurrentAnnotation()->Points().back().X, 1000.);
  EXPECT_EQ(v->CurrentAnnotation()->Points().back().Y, 1400.);
  RightClick(v, {303, 205});
  ASSERT_EQ(v->Annotations().size(), 1u);
  // The count is taken after the first drawing, whose snapping may itself have loaded the square.
  // That drawing also left a vertex at (1000, 1400), which the next part relies on.
  const int loads = g.square->loads;

  // A pass holds the square's load: the press snaps to annotation vertices only, and
  // the square is left to the pass.
  ASSERT_TRUE(vtest::HoldPass(g, latch));
  v->ModePolyline();
  Press(v, {308, 200}, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(v->CurrentAnnotation()->Points().back().X, 1000.);  // the annotation's vertex
  EXPECT_EQ(v->CurrentAnnotation()->Points().back().Y, 1400.);
  // 8 pixels from the square's vertex (1000, 1200): not taken, nor loaded.
  Press(v, {308, 400}, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(v->CurrentAnnotation()->Points().back().X, 1008.);
  EXPECT_EQ(v->CurrentAnnotation()->Points().back().Y, 1200.);
  EXPECT_EQ(g.square->loads, loads);
  // The held pass cannot end until the latch opens, so this has to come before StopAndWait, which
  // would otherwise wait for it without end.
  latch.Open();
  v->StopAndWait();
}

TEST_F(TMapViewDrawingTest, TransformModeEditsPointsAndMovesWhatIsSelectable) {
  XAnnotation* square = MakeAnnotation(
      XAnnotationPolygon, {G(100, 100), G(300, 100), G(300, 300), G(100, 300), G(100, 100)});
  // Adding to the list directly bypasses the view's record of changes, so the flag is still down.
  // It can then be seen to rise through the editing itself.
  view->Annotations().push_back(square);
  ASSERT_FALSE(view->AnnotationsModifiedFlag());
  view->ModeTransform();
  QSignalSpy changed(view, &TMapView::sgUpdateAnnotation);
  // Select it (a press inside), then a right press on a vertex removes it.
  Press(view, {200, 200});
  Release(view, {200, 200});
  ASSERT_EQ(view->CurrentAnnotation(), square);
  // The ring repeats its first point at the end. The vertex removed next, (300, 300), is not that
  // shared one, so the count falls by exactly one.
  const size_t n = square->Points().size();
  Press(view, {300, 300}, Qt::RightButton);
  Release(view, {300, 300}, Qt::RightButton);
  EXPECT_EQ(square->Points().size(), n - 1);
  EXPECT_TRUE(view->AnnotationsModifiedFlag());
  EXPECT_EQ(changed.count(), 1);
  // On an edge, away from the vertices: a point is inserted there. (A press on the
  // selected annotation passes to the next one: end the editing first.)
  view->CloseDrawing();
  // With (300, 300) gone the shape is a triangle, and (200, 200) lies on its long edge. The left
  // press there still selects it.
  Press(view, {200, 200});
  Release(view, {200, 200});
  Press(view, {200, 101}, Qt::RightButton);
  Release(view, {200, 101}, Qt::RightButton);
  EXPECT_EQ(square->Points().size(), n);
  bool inserted = false;
  // The press was one pixel below the top edge, at row 101. The new point must have that exact
  // position, so it is taken from the cursor and not moved onto the edge.
  for (const XPt2D& p : square->Points()) inserted |= p.X == G(200, 101).X && p.Y == G(200, 101).Y;
  EXPECT_TRUE(inserted);
  EXPECT_EQ(changed.count(), 2);

  // A drag of 30 pixels inside moves it 30 ground units.
  view->CloseDrawing();
  // The frame is copied, so it keeps the position from before the drag.
  const XFrame before = square->Frame();
  Press(view, {200, 200});
  // The drag comes in two steps of 15 pixels that must add up to 30. Adding the full distance from
  // the press at each step would give 15 + 30 = 45.
  Move(view, {215, 200}, Qt::LeftButton);
  Move(view, {230, 200}, Qt::LeftButton);
  Release(view, {230, 200});
  EXPECT_DOUBLE_EQ(square->Frame().Xmin, before.Xmin + 30.);
  EXPECT_DOUBLE_EQ(square->Frame().Ymin, before.Ymin);
}

TEST_F(TMapViewDrawingTest, PlusAddsAnAcceptPolygonThatStaysPut) {
  QTest::keyClick(view, Qt::Key_Plus);
  ASSERT_EQ(view->Annotations().size(), 1u);
  XAnnotation* a = view->Annotations()[0];
  EXPECT_EQ(a->Kind(), uint32_t(XAnnotationPolygon));
  EXPECT_FALSE(a->Selectable());
  // The corners lie a tenth of the 800 by 600 view in from its sides: 80 and 720 across, 60 and
  // 540 down.
  const XPt2D corners[] = {G(80, 60), G(720, 60), G(720, 540), G(80, 540)};
  // At least four points are asked for, not exactly four, because a ring may repeat its first
  // point at the end.
  ASSERT_GE(a->Points().size(), 4u);
  for (size_t i = 0; i < 4; i++) {
    EXPECT_DOUBLE_EQ(a->Points()[i].X, corners[i].X);
    EXPECT_DOUBLE_EQ(a->Points()[i].Y, corners[i].Y);
  }
  EXPECT_EQ(a->Repres()->color, 0x00C800);
  EXPECT_EQ(a->Repres()->symbol, 0xC00u);
  EXPECT_TRUE(view->AnnotationsModifiedFlag());

  ASSERT_TRUE(Settle(view));
  const QImage image = Paint(view);
  vtest::SaveArtifact(image, "map_view_accept_polygon");
  for (const QPoint& p : {QPoint(80, 300), QPoint(400, 60)}) {
    SCOPED_TRACE(testing::Message() << p.x() << "," << p.y());
    const QColor c = image.pixelColor(p);
    // The line's colour is (0, 200, 0). Blending with the white ground raises red and blue by the
    // same amount and green a little, so equal red and blue up to 60 still pass as the line.
    EXPECT_GE(c.green(), 200);
    EXPECT_EQ(c.red(), c.blue());
    EXPECT_LE(c.red(), 60);
  }
  // This pixel lies left of the polygon, so the ground there must stay white. The mask drops the
  // alpha byte before the comparison.
  EXPECT_EQ(image.pixel(40, 300) & 0xFFFFFF, 0xFFFFFFu);

  // Not selectable: a drag in transform mode leaves it.
  view->ModeTransform();
  const XFrame before = a->Frame();
  Press(view, {400, 300});
  Move(view, {430, 300}, Qt::LeftButton);
  Release(view, {430, 300});
  EXPECT_EQ(a->Frame().Xmin, before.Xmin);

  QTest::keyClick(view, Qt::Key_Minus);
  ASSERT_EQ(view->Annotations().size(), 2u);
  EXPECT_EQ(view->Annotations()[1]->Repres()->color, 0xC80000);
  EXPECT_EQ(view->Annotations()[1]->Repres()->symbol, 0xD00u);
}

TEST_F(TMapViewDrawingTest, SelectionCyclesAndDeletionClearsIt) {
  XAnnotation* a = MakeAnnotation(XAnnotationRectangle, {G(100, 100), G(300, 300)});
  XAnnotation* b = MakeAnnotation(XAnnotationRectangle, {G(150, 150), G(350, 350)});
  view->Annotations() = {a, b};
  const XPt2D p = G(200, 200);
  std::vector<XAnnotation*> picked;
  for (int i = 0; i < 4; i++) {
    // With a null annotation the view searches at the point, which lies inside both rectangles.
    // With nothing selected the search starts after a and finds b. From b it wraps round to a, and
    // so on.
    view->SelectAnnotation(nullptr, p);
    picked.push_back(view->CurrentAnnotation());
  }
  // The search starts after the selected one (after the first with none).
  EXPECT_EQ(picked, (std::vector<XAnnotation*>{b, a, b, a}));
  EXPECT_TRUE(a->IsSelected());
  EXPECT_FALSE(b->IsSelected());
  EXPECT_EQ(view->Selection(), a);

  QSignalSpy changed(view, &TMapView::sgUpdateAnnotation);
  QSignalSpy selection(view, &TMapView::sgUpdateSelection);
  // The annotation selected by the last pick, a, is the one deleted. The list, the selection and
  // the current annotation must be updated together, with one signal for the list and one for the
  // selection.
  view->DeleteAnnotation();
  EXPECT_EQ(view->Annotations(), std::vector<XAnnotation*>{b});
  EXPECT_EQ(view->Selection(), nullptr);
  EXPECT_EQ(view->CurrentAnnotation(), nullptr);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(selection.count(), 1);
  EXPECT_TRUE(view->AnnotationsModifiedFlag());

  // Nothing near: no current annotation, the selection cleared.
  view->SelectAnnotation(b, p);
  EXPECT_EQ(view->CurrentAnnotation(), b);
  // Pixel (700, 500) is far outside b, which ends at (350, 350), so the search finds nothing.
  view->SelectAnnotation(nullptr, G(700, 500));
  EXPECT_EQ(view->CurrentAnnotation(), nullptr);
  EXPECT_FALSE(b->IsSelected());
  EXPECT_EQ(view->Selection(), nullptr);
}

TEST_F(TMapViewDrawingTest, TextsTypedInPlace) {
  view->ModeText();
  QLineEdit* editor = view->TextEditor();
  Press(view, {150, 250});
  Release(view, {150, 250});
  ASSERT_TRUE(editor->isVisible());
  // QRect's bottom is the last row inside the rectangle, so 1 is added to get its lower edge. The
  // editor therefore stands on the pressed point, with its left side at the same column.
  EXPECT_EQ(editor->geometry().bottomLeft().y() + 1, 250);
  EXPECT_EQ(editor->x(), 150);
  // Return ends it; the focus leaving the hidden editor ends it again, creating nothing.
  Type(editor, QString::fromUtf8("Été"));
  QTest::keyClick(editor, Qt::Key_Return);
  // Return has already ended the text. Moving the focus and running the event loop brings on the
  // second ending, which must not add another annotation.
  view->setFocus();
  QCoreApplication::processEvents();
  ASSERT_EQ(view->Annotations().size(), 1u);
  XAnnotation* text = view->Annotations()[0];
  EXPECT_EQ(text->Kind(), uint32_t(XAnnotationText));
  // The annotation holds one byte per character, in Latin-1: 0xC9 and 0xE9 are the two accented
  // letters. Comparing with UTF-8 text would fail.
  EXPECT_EQ(text->Text(), "\xC9t\xE9");
  ASSERT_EQ(text->Points().size(), 1u);
  EXPECT_EQ(text->Points()[0].X, G(150, 250).X);
  EXPECT_EQ(text->Points()[0].Y, G(150, 250).Y);
  EXPECT_FALSE(editor->isVisible());

  // An empty text creates nothing.
  Press(view, {400, 400});
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(view->Annotations().size(), 1u);

  // In transform mode a release on the text opens the editor on it.
  view->ModeTransform();
  Press(view, {150, 250});
  Release(view, {150, 250});
  ASSERT_EQ(view->CurrentAnnotation(), text);
  ASSERT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->text(), QString::fromUtf8("Été"));
  // Typing adds to the text present, so the old one is cleared first. The edit then changes the
  // same annotation, and the count stays at 1.
  editor->clear();
  Type(editor, QStringLiteral("Nouveau"));
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(text->Text(), "Nouveau");
  EXPECT_EQ(view->Annotations().size(), 1u);
}

TEST_F(TMapViewDrawingTest, AltFollowsThePathFinder) {
  auto owned = std::make_unique<FakeScissors>();
  // The view takes ownership in SetScissors, so a plain pointer is kept first to read the log. It
  // is good only as long as the view keeps this path finder.
  FakeScissors* scissors = owned.get();
  view->SetScissors(std::move(owned));
  // The costs are computed from the drawn image, so there must be one before the first Alt move.
  ASSERT_TRUE(Settle(view));
  scissors->path = {G(10, 10), G(20, 10), G(20, 20), G(30, 30)};
  view->ModePolyline();
  Press(view, {100, 100});
  Move(view, {200, 200}, Qt::NoButton, Qt::AltModifier);
  EXPECT_EQ(scissors->weights, (std::vector<float>{0.4f, 0.4f, 0.2f}));
  EXPECT_EQ(scissors->computes, 1);
  EXPECT_EQ(scissors->width, 800);
  EXPECT_EQ(scissors->height, 600);
  EXPECT_EQ(scissors->channels, 3);
  EXPECT_EQ(scissors->XOrigin(), 700.);
  EXPECT_EQ(scissors->YOrigin(), 1600.);
  EXPECT_EQ(scissors->Resolution(), 1.);
  // The bytes of the image: the orange square at pixel (400, 300), white outside.
  const size_t inside = (300 * 800 + 400) * 3, outside = (50 * 800 + 50) * 3;
  // This exact size means that the rows come without padding, which is what makes the two offsets
  // above valid. The bytes FF, 80, 00 then show the order red, green, blue.
  ASSERT_EQ(scissors->bytes.size(), size_t(800 * 600 * 3));
  EXPECT_EQ(scissors->bytes[inside], 0xFF);
  EXPECT_EQ(scissors->bytes[inside + 1], 0x80);
  EXPECT_EQ(scissors->bytes[inside + 2], 0x00);
  EXPECT_EQ(scissors->bytes[outside + 1], 0xFF);
  // The seed is the last pressed point, not the cursor, which goes to FindPath as the target.
  ASSERT_EQ(scissors->seeds.size(), 1u);
  EXPECT_EQ(scissors->seeds[0].X, G(100, 100).X);
  EXPECT_EQ(scissors->seeds[0].Y, G(100, 100).Y);
  // Shown backwards in the temporary annotation.
  const auto& shown = view->TemporaryAnnotation().Points();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].X, G(30, 30).X);
  EXPECT_EQ(shown[3].X, G(10, 10).X);
  Move(view, {210, 200}, Qt::NoButton, Qt::AltModifier);
  // The second Alt move works on the same image, so the costly step is not repeated.
  EXPECT_EQ(scissors->computes, 1);

  // The next Alt press takes the path, then its own point.
  Press(view, {210, 200}, Qt::LeftButton, Qt::AltModifier);
  const auto& points = view->CurrentAnnotation()->Points();
  // One pressed point, four from the path and the new point make six. The path goes in backwards,
  // in the order in which it was shown.
  ASSERT_EQ(points.size(), 6u);
  EXPECT_EQ(points[1].X, G(30, 30).X);
  EXPECT_EQ(points[4].X, G(10, 10).X);
  EXPECT_EQ(points[5].X, G(210, 200).X);
  EXPECT_TRUE(view->TemporaryAnnotation().Points().empty());

  // A new image: the costs are computed again.
  f->data.base.UpdateCount++;
  // Raising the update count makes the view draw again. The costs belong to the old image, so the
  // next Alt move has to compute them afresh.
  ASSERT_TRUE(Settle(view));
  Move(view, {250, 220}, Qt::NoButton, Qt::AltModifier);
  EXPECT_EQ(scissors->computes, 2);

  // Ellipses and rectangles never ask it.
  RightClick(view, {250, 220});
  // The count is taken after the polyline is closed, so a later seed could come only from the
  // ellipse or the rectangle.
  const size_t seeds = scissors->seeds.size();
  for (int mode : {0, 1}) {
    if (mode == 0) view->ModeEllipse();
    if (mode == 1) view->ModeRect();
    Press(view, {300, 300});
    Move(view, {350, 380}, Qt::NoButton, Qt::AltModifier);
    RightClick(view, {350, 380});
  }
  EXPECT_EQ(scissors->seeds.size(), seeds);
  EXPECT_EQ(scissors->computes, 2);
}

TEST_F(TMapViewDrawingTest, TheStandInFindsNoPath) {
  ASSERT_TRUE(Settle(view));
  view->ModePolyline();
  // No path finder is installed here, so the view uses its own. The single point left at the end
  // shows that an Alt move without a path adds no rubber point, unlike a plain move.
  Press(view, {100, 100});
  Move(view, {200, 200}, Qt::NoButton, Qt::AltModifier);
  EXPECT_TRUE(view->TemporaryAnnotation().Points().empty());
  EXPECT_EQ(view->CurrentAnnotation()->Points().size(), 1u);
}

TEST_F(TMapViewDrawingTest, AddedAnnotationsAreUnsavedChanges) {
  QSignalSpy changed(view, &TMapView::sgUpdateAnnotation);
  // Unlike adding to the list directly, AddAnnotation raises the modified flag and sends the
  // signal, once.
  view->AddAnnotation(MakeAnnotation(XAnnotationText, {G(10, 10)}, "Contour"));
  EXPECT_EQ(view->Annotations().size(), 1u);
  EXPECT_TRUE(view->AnnotationsModifiedFlag());
  EXPECT_EQ(changed.count(), 1);
}

TEST_F(TMapViewDrawingTest, WaitIdleLetsThePassFinishWhole) {
  Latch latch;
  ViewFixture g(&latch);
  TMapView* v = g.view;
  ASSERT_TRUE(Settle(v));
  // The spy starts after the first pass has settled, so what it records comes from the held pass.
  // The image crosses from another thread and may arrive before or after the wait, so the check
  // below accepts one already counted.
  QSignalSpy delivered(&v->RenderThread(), &TRenderThread::renderedMap);
  ASSERT_TRUE(vtest::HoldPass(g, latch));
  EXPECT_FALSE(v->RenderThread().Idle());
  // WaitIdle blocks this thread, so another one has to open the latch. The delay makes it likely
  // that the wait has begun by then. The latch is captured by reference, and the join keeps it
  // alive for that thread.
  std::thread opener([&latch] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    latch.Open();
  });
  v->WaitIdle();
  opener.join();
  EXPECT_TRUE(v->RenderThread().Idle());
  // Not aborted: the image came with the square drawn.
  ASSERT_TRUE(delivered.count() > 0 || delivered.wait(kDrawWait));
  const QImage image = delivered.last().at(0).value<QImage>();
  double c, r;
  // The resolution was not set to 1 in this test, so the pixel is asked from the view and not
  // worked out with G(). The ground point (1100, 1300) lies inside the orange square.
  v->Ground2Pixel(1100., 1300., &c, &r);
  EXPECT_EQ(image.pixel(int(c), int(r)) & 0xFFFFFF, 0xFF8000u);
}

TEST_F(TMapViewDrawingTest, SnappingUnloadsOnlyWhatItLoaded) {
  vtest::FakeVector unloaded(XGeoVectorLine2D, {{900., 1500.}, {950., 1450.}});
  vtest::FakeVector loaded(XGeoVectorLine2D, {{905., 1505.}, {960., 1440.}});
  f->data.Add("Couche", "Lignes", {&unloaded, &loaded}, vtest::MakeRepres(0x000000, -1, 0, 1));
  ASSERT_TRUE(Settle(view));
  // The pass may have left the two vectors in either state, so both are unloaded first and one is
  // loaded again. The counters are read after that, so they measure the snapping alone.
  unloaded.Unload();
  loaded.Unload();
  ASSERT_TRUE(loaded.LoadGeom());
  const int unloads = unloaded.unloads, loads = loaded.loads;
  XPt2D found;
  ASSERT_TRUE(view->SnapToVertex(XPt2D(903., 1503.), 10., &found));
  // From (903, 1503) the vertex at (900, 1500) is about 4.2 away and the one at (905, 1505) about
  // 2.8. Both are within 10, so the order of the vectors must not decide.
  EXPECT_EQ(found.X, 905.);  // the nearer of the two vertices
  EXPECT_FALSE(unloaded.IsLoaded());
  // One more unload shows that the vector was loaded for the search and released afterwards. The
  // one that was already loaded is neither loaded again nor released.
  EXPECT_EQ(unloaded.unloads, unloads + 1);
  EXPECT_TRUE(loaded.IsLoaded());
  EXPECT_EQ(loaded.loads, loads);
  // Nothing within the distance: false.
  EXPECT_FALSE(view->SnapToVertex(XPt2D(930., 1400.), 10., &found));
}
