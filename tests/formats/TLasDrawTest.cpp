// LAS blocks drawn through the device context, as the map view draws them: each
// point in the colour of its class.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "LasTestTools.h"
#include "TDeviceContext.h"
#include "TestArtifacts.h"
#include "XGeoBase.h"
#include "XGeoClass.h"

namespace {

class LasDraw : public ltest::LasTest {};

TEST_F(LasDraw, ClassesDrawInTheirColours) {
  // Three points of classes 2, 6 and 9 in a 200 x 200 ground frame, one unit a pixel.
  lasfix::File f;
  f.scale[0] = f.scale[1] = f.scale[2] = 1.0;
  const struct {
    int32_t x, y;
    uint8_t cls;
  } points[] = {{20, 30, 2}, {100, 120, 6}, {170, 160, 9}, {0, 0, 1}, {199, 199, 1}};
  for (const auto& p : points) {
    lasfix::Point q;
    q.x = p.x;
    q.y = p.y;
    q.classification = p.cls;
    f.points.push_back(q);
  }
  XGeoBase base;
  auto source = ReadSource(f, "classes.las");
  ASSERT_TRUE(source);
  XGeoClass* cls = base.AddClass("LAS", "classes");
  cls->Repres()->size = 1;
  cls->Repres()->transparency = 0;
  cls->Repres()->min_scale = cls->Repres()->max_scale = 0;
  source->SetClass(cls);

  TLasVector::SetViewMode(TLasViewClassification);
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    TDeviceContext dc(&painter);
    const XFrame view(0, 0, 200, 200);
    for (XGeoObject* obj : source->Objects)
      EXPECT_TRUE(dc.DrawObject(static_cast<XGeoVector*>(obj), view, 1.0));
  }
  vtest::SaveArtifact(image, "las_classes");
  // Ground (x, y) lies on pixel (x, 200 - y).
  EXPECT_EQ(image.pixel(20, 170), qRgb(127, 51, 0));
  EXPECT_EQ(image.pixel(100, 80), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(170, 40), qRgb(0, 0, 255));
  EXPECT_FALSE(Block(*source, 0)->IsLoaded()) << "drawn blocks are unloaded";
}

}  // namespace
