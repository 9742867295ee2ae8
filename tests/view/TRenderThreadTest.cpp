// The render thread: one image per request, restarts, abort, the end of the thread,
// StopAndWait, the drawn-object list, class visibility, transparency and clip masks,
// and the tone-mapping boundary.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include <memory>
#include <thread>

#include "RenderTestTools.h"
#include "ViewTestTools.h"
#include "XAppPref.h"
#include "XStop.h"

using vtest::Deliveries;
using vtest::FakeVector;
using vtest::GradientRaster;
using vtest::kDrawWait;
using vtest::Latch;
using vtest::LatchedVector;
using vtest::MakeRepres;
using vtest::TestBase;

namespace {

const XFrame kView(0., 0., 100., 100.);

// A filled square of ground units (x0, y0)-(x1, y1).
std::vector<XPt2D> Square(double x0, double y0, double x1, double y1) {
  // The ring is closed by repeating its first corner, so a square has five points, running from
  // the upper left through the upper right.
  return {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}, {x0, y1}};
}

// The frame is anchored at ground (0, 100) with a resolution of 1, so pixel (column, row) shows
// ground (column, 100 - row). The right and bottom arguments are inclusive: 79 and 59 give the
// frame (0, 40)-(80, 100) and an image of 80 x 60.
void Request(TRenderThread& thread, TestBase& data, TDrawnObjects* drawn, int right = 99,
             int bottom = 99) {
  thread.Render(&data.base, drawn, XFrame(0., 100. - (bottom + 1), right + 1., 100.), 1., 0, 0,
                right, bottom);
}

// The member initialisers take the current preferences at construction and the destructor puts
// them back, also when a failed ASSERT leaves the test early. The stop flag is not saved: it is
// cleared, so that a pending stop cannot cut short the passes of a later test.
struct PrefGuard {
  bool tone = XAppPref::ToneMapping, sharpen = XAppPref::Sharpen;
  uint32_t background = XAppPref::BackgroundColor;
  ~PrefGuard() {
    XAppPref::ToneMapping = tone;
    XAppPref::Sharpen = sharpen;
    XAppPref::BackgroundColor = background;
    XStopRequested = false;
  }
};

}  // namespace

TEST(TRenderThreadTest, OneImagePerRequestAndTheLastRequestWins) {
  Latch latch;
  // The thread is declared after the latch, the data, the square and the drawn list, so it is
  // destroyed before the things its passes use.
  TestBase data;
  LatchedVector square(&latch, XGeoVectorPoly2D, Square(10., 10., 90., 90.));
  data.Add("L", "C", {&square}, MakeRepres(-1, 0xFF0000));
  TDrawnObjects drawn;
  TRenderThread thread;
  Deliveries got(&thread);

  Request(thread, data, &drawn);
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.images.size() == 1; }, kDrawWait));
  // A request while the thread sleeps: exactly one image.
  Request(thread, data, &drawn, 79, 59);
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.images.size() == 2; }, kDrawWait));
  // The count is already 2 here; the extra wait gives an unwanted further image time to show up
  // before it is checked again.
  QTest::qWait(100);
  EXPECT_EQ(got.images.size(), 2u);
  EXPECT_EQ(got.images[1].size(), QSize(80, 60));
  EXPECT_EQ(got.rects[1], QRect(QPoint(0, 0), QPoint(79, 59)));

  // Two requests during a pass: one image, of the second.
  latch.Close();
  // Entries add up over the passes, those with the latch open included, so the count is taken
  // first. One more entry then means that the new pass has reached the square and is held there.
  const int entered = latch.Entered();
  Request(thread, data, &drawn, 49, 49);
  ASSERT_TRUE(latch.WaitEntered(entered + 1));
  // Both requests arrive while the 50 x 50 pass is held. Neither that pass nor the 60 x 60 request
  // may deliver; only the 70 x 40 one does.
  Request(thread, data, &drawn, 59, 59);
  Request(thread, data, &drawn, 69, 39);
  latch.Open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.images.size() == 3; }, kDrawWait));
  QTest::qWait(200);
  ASSERT_EQ(got.images.size(), 3u);
  EXPECT_EQ(got.rects[2], QRect(QPoint(0, 0), QPoint(69, 39)));
  // Every call to Render counts, replaced ones too: two single requests and three around the held
  // pass make 5, for three images.
  EXPECT_EQ(thread.Requests(), 5);
}

TEST(TRenderThreadTest, AbortOrEscapeDeliversThePartialImageAndTheNextRequestDrawsFully) {
  PrefGuard guard;
  for (bool escape : {false, true}) {
    Latch latch;
    TestBase data;
    // The two squares touch only at the centre. The first covers the upper left quarter of the
    // image, where pixel (25, 25) is ground (25, 75); the second covers the lower right, where
    // pixel (75, 75) is ground (75, 25).
    LatchedVector first(&latch, XGeoVectorPoly2D, Square(0., 50., 50., 100.));
    LatchedVector second(&latch, XGeoVectorPoly2D, Square(50., 0., 100., 50.));
    data.Add("L", "C", {&first, &second}, MakeRepres(-1, 0x00FF00));
    TDrawnObjects drawn;
    TRenderThread thread;
    Deliveries got(&thread);

    // Closed before the first request, so that the pass is held in the first square and the stop
    // is certain to come before the second one.
    latch.Close();
    Request(thread, data, &drawn);
    ASSERT_TRUE(latch.WaitEntered(1));
    if (escape)
      XStopRequested = true;
    else
      thread.Abort();
    // Opened only once the stop is set. The held square is still finished and listed; the pass
    // ends before the next object.
    latch.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.images.size() == 1; }, kDrawWait));
    EXPECT_EQ(got.images[0].pixel(25, 25), qRgb(0, 255, 0));      // drawn before the stop
    EXPECT_EQ(got.images[0].pixel(75, 75), qRgb(255, 255, 255));  // not drawn
    {
      // The list is shared with the render thread, so it is read under its mutex. The inner block
      // releases the lock before the next request, whose pass updates the same list.
      std::lock_guard<std::mutex> lock(drawn.Mutex);
      EXPECT_EQ(drawn.Objects.size(), 1u);
    }
    XStopRequested = false;  // the view's next paint clears it
    Request(thread, data, &drawn);
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.images.size() == 2; }, kDrawWait));
    EXPECT_EQ(got.images[1].pixel(75, 75), qRgb(0, 255, 0)) << escape;
    std::lock_guard<std::mutex> lock(drawn.Mutex);
    EXPECT_EQ(drawn.Objects.size(), 2u);
  }
}

TEST(TRenderThreadTest, LayersTransparencyAndClipMasks) {
  PrefGuard guard;
  TestBase data;
  FakeVector bottom(XGeoVectorPoly2D, Square(0., 0., 100., 100.));
  FakeVector top(XGeoVectorPoly2D, Square(0., 0., 100., 100.));
  // Added last and covering the whole view, so it would turn the image green if the visibility of
  // its layer were ignored.
  FakeVector hidden(XGeoVectorPoly2D, Square(0., 0., 100., 100.));
  XGeoRepres half = MakeRepres(-1, 0x0000FF);
  half.transparency = 50;
  XGeoRepres red = MakeRepres(-1, 0xFF0000);
  red.transparency = 50;  // the bottom class is drawn opaque all the same
  data.Add("Bottom", "C1", {&bottom}, red);
  XGeoClass* topClass = data.Add("Top", "C2", {&top}, half);
  XGeoClass* hiddenClass = data.Add("Hidden", "C3", {&hidden}, MakeRepres(-1, 0x00FF00));
  hiddenClass->OwnerLayer->SetVisible(false);  // its class stays visible
  // The mask is the left half of the view: column 20 lies inside it and column 80 outside.
  FakeVector mask(XGeoVectorPoly2D, Square(0., 0., 50., 100.));
  topClass->ClipMask = &mask;
  TDrawnObjects drawn;
  TRenderThread thread;
  Deliveries got(&thread);
  Request(thread, data, &drawn);
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.images.size() == 1; }, kDrawWait));
  const QImage& image = got.images[0];
  EXPECT_EQ(image.pixel(80, 50), qRgb(255, 0, 0));  // outside the mask: the opaque bottom
  const QRgb mixed = image.pixel(20, 50);           // inside: half blue over it
  // Half of 255 is 127.5, and the tolerance of 2 leaves room for rounding in the blend.
  EXPECT_NEAR(qRed(mixed), 128, 2);
  EXPECT_NEAR(qBlue(mixed), 128, 2);
  // No green means both that the hidden layer was skipped and that no white background shows
  // through the bottom class.
  EXPECT_EQ(qGreen(mixed), 0);
  // The mask is a local destroyed before the data, so the class must not keep pointing to it.
  topClass->ClipMask = nullptr;
}

TEST(TRenderThreadTest, TheThreadEndsPromptlyAndStopAndWaitWaitsForThePass) {
  for (bool duringPass : {false, true}) {
    Latch latch;
    TestBase data;
    LatchedVector square(&latch, XGeoVectorPoly2D, Square(10., 10., 90., 90.));
    data.Add("L", "C", {&square}, MakeRepres(-1, 0xFF0000));
    TDrawnObjects drawn;
    // Held by pointer so that the destructor can be run, and timed, at a chosen moment.
    auto thread = std::make_unique<TRenderThread>();
    Deliveries got(thread.get());
    Request(*thread, data, &drawn);
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.images.size() == 1; }, kDrawWait));
    if (duringPass) {
      latch.Close();
      Request(*thread, data, &drawn);
      // The latch is new in each case and the first pass went through it once, so the second entry
      // is the held pass.
      ASSERT_TRUE(latch.WaitEntered(2));
      // The latch opens on its own later: the destructor must not wait for it.
      std::thread opener([&latch] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        latch.Open();
      });
      QElapsedTimer timer;
      timer.start();
      thread.reset();
      EXPECT_LT(timer.elapsed(), 1000) << "during a pass";
      // Joined before the latch goes out of scope, since the opener uses it by reference;
      // destroying a joinable std::thread would also end the program.
      opener.join();
    } else {
      QElapsedTimer timer;
      timer.start();
      thread.reset();
      EXPECT_LT(timer.elapsed(), 1000) << "asleep";
    }
  }

  Latch latch;
  TestBase data;
  LatchedVector square(&latch, XGeoVectorPoly2D, Square(10., 10., 90., 90.));
  data.Add("L", "C", {&square}, MakeRepres(-1, 0xFF0000));
  TDrawnObjects drawn;
  TRenderThread thread;
  Deliveries got(&thread);
  latch.Close();
  Request(thread, data, &drawn);
  ASSERT_TRUE(latch.WaitEntered(1));
  std::atomic<bool> passOver{false};
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Set before the latch opens. In the other order the pass could finish and StopAndWait return
    // while the flag was still false.
    passOver = true;
    latch.Open();
  });
  thread.StopAndWait();
  EXPECT_TRUE(passOver.load());
  // Whatever the pass loaded has been released again by the time StopAndWait returns.
  EXPECT_EQ(square.loads, square.unloads);
  opener.join();
  // After it, the next request draws again (the thread starts anew when it has ended).
  const size_t before = got.images.size();
  QTest::qWait(50);
  Request(thread, data, &drawn);
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.images.size() > before; }, kDrawWait));
  EXPECT_EQ(got.images.back().pixel(50, 50), qRgb(255, 0, 0));
}

TEST(TRenderThreadTest, TheDrawnListIsSwappedWholeWhenThePassDelivers) {
  Latch latch;
  TestBase data;
  FakeVector a(XGeoVectorPoly2D, Square(0., 0., 40., 40.));
  LatchedVector b(&latch, XGeoVectorPoly2D, Square(50., 50., 90., 90.));
  data.Add("L", "C", {&a, &b}, MakeRepres(-1, 0xFF0000));
  TDrawnObjects drawn;
  TRenderThread thread;
  Deliveries got(&thread);
  Request(thread, data, &drawn);
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.images.size() == 1; }, kDrawWait));
  latch.Close();
  const int entered = latch.Entered();
  Request(thread, data, &drawn);
  ASSERT_TRUE(latch.WaitEntered(entered + 1));
  {
    // Mid-pass (a drawn, b held): the list is still the previous pass's, whole.
    std::lock_guard<std::mutex> lock(drawn.Mutex);
    // Both passes draw the same two objects, so the size is what tells them apart: a list filled
    // during the pass would hold only a at this point.
    ASSERT_EQ(drawn.Objects.size(), 2u);
    EXPECT_EQ(drawn.Objects[0], &a);
    EXPECT_EQ(drawn.Objects[1], &b);
  }
  // Opened after the lock is released, so the test does not hold the list's mutex while the pass
  // finishes.
  latch.Open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.images.size() == 2; }, kDrawWait));
}

namespace {

// Renders raster and vector classes in the given order and returns the image and the
// tone mapper's count.
QImage RenderKinds(const std::string& kinds, bool tone, int* calls) {
  // Each letter becomes one class in its own layer, drawn in the order of the string, in a band 25
  // units wide from the left. The 100-unit view thus has room for four letters.
  PrefGuard guard;
  XAppPref::ToneMapping = tone;
  // Sharpening is off in both modes, so that a mapped and a plain image differ by the tone mapping
  // alone.
  XAppPref::Sharpen = false;
  TestBase data;
  // Owns the objects while the data keeps plain pointers to them. Growing the vector moves the
  // owners, not the objects, so those pointers stay valid.
  std::vector<std::unique_ptr<XGeoVector>> objects;
  int band = 0;
  for (char kind : kinds) {
    const double x0 = 25. * band;
    if (kind == 'r')
      objects.emplace_back(new GradientRaster(XFrame(x0, 0., x0 + 25., 100.)));
    else
      objects.emplace_back(new FakeVector(XGeoVectorPoly2D, Square(x0 + 5., 10., x0 + 20., 90.)));
    data.Add("L" + std::to_string(band), "C", {objects.back().get()},
             MakeRepres(-1, kind == 'r' ? 0x808080 : 0x3060C0));
    band++;
  }
  TDrawnObjects drawn;
  TRenderThread thread;
  Deliveries got(&thread);
  Request(thread, data, &drawn);
  EXPECT_TRUE(QTest::qWaitFor([&] { return got.images.size() == 1; }, kDrawWait));
  *calls = thread.ToneMapper().Calls;
  // On a timeout the result is a null image, because the expectation above records the failure
  // without leaving the function.
  return got.images.empty() ? QImage() : got.images[0];
}

}  // namespace

TEST(TRenderThreadTest, ToneMappingGoesBetweenTheRastersAndTheFirstVectorClass) {
  int calls = 0, plainCalls = 0;
  const QImage mapped = RenderKinds("rrv", true, &calls);
  const QImage plain = RenderKinds("rrv", false, &plainCalls);
  // One call for two raster classes: the mapping runs once over the finished rasters, not once per
  // class.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(plainCalls, 0);
  EXPECT_EQ(mapped.format(), QImage::Format_RGB32);
  // The vector class is drawn after the mapping: its pixels are the plain ones.
  EXPECT_EQ(mapped.pixel(62, 50), plain.pixel(62, 50));
  // The vector is the third band: x0 is 50 and its square spans columns 55 to 70, so column 62 is
  // inside it.
  EXPECT_EQ(plain.pixel(62, 50), qRgb(0x30, 0x60, 0xC0));
  int rasterDiffers = 0;
  // Columns 0 to 49 are the two raster bands. Some grey levels may map to themselves, so only more
  // than 10 differing pixels are asked for.
  for (int x = 0; x < 50; x++) rasterDiffers += mapped.pixel(x, 50) != plain.pixel(x, 50);
  EXPECT_GT(rasterDiffers, 10);

  RenderKinds("rr", true, &calls);
  EXPECT_EQ(calls, 1);  // at the end
  RenderKinds("vr", true, &calls);
  EXPECT_EQ(calls, 0);  // a vector class first: nothing below it to map
}
