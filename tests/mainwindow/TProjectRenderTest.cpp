// The project's round trip as the user sees it: a fresh window that reopens a saved
// project draws the same image, pixel for pixel, as the window that saved it (the hidden
// class stays hidden, the styles, scale and centre come back).
#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "MapViewTestTools.h"
#include "ProjectTestTools.h"
#include "TestArtifacts.h"

namespace {

using vtest::RecordingWin;
using ProjectRender = vtest::ProjectTest;

// The view's image once no pass is waiting or running.
QImage Rendered(TMapView* view) {
  EXPECT_TRUE(vtest::WaitFor([&] { return !view->GrabView().isNull(); }, 20000));
  EXPECT_TRUE(vtest::Settle(view, 20000));
  return view->GrabView().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(ProjectRender, TheReopenedViewDrawsTheSameImage) {
  const std::string path = Root() + "/q/p.xap";
  RecordingWin* first = Fill();
  const QImage saved = Rendered(first->View);
  ASSERT_TRUE(first->WriteProject(path));

  RecordingWin* win = NewWin();
  ASSERT_TRUE(win->ReadProjectData(path));
  const QImage reopened = Rendered(win->View);
  vtest::SaveArtifact(saved, "project_render_saved");
  vtest::SaveArtifact(reopened, "project_render_reopened");
  ASSERT_FALSE(saved.isNull());
  ASSERT_EQ(reopened.size(), saved.size());

  // The image shows the parcels: a good part of it differs from the background.
  const QRgb ground = saved.pixel(0, 0);
  long drawn = 0, differing = 0;
  for (int y = 0; y < saved.height(); y++)
    for (int x = 0; x < saved.width(); x++) {
      if (saved.pixel(x, y) != ground) drawn++;
      if (saved.pixel(x, y) != reopened.pixel(x, y)) differing++;
    }
  EXPECT_GT(drawn, 1000);
  EXPECT_EQ(differing, 0);
}

}  // namespace
