// The tone mapper: its stage tables, the contrast stretch, the integer blur, the
// sharpening steps, and the mapping of a view image in place.
#include <gtest/gtest.h>

#include <QImage>

#include <vector>

#include "TToneMapper.h"
#include "XAppPref.h"
#include "XToneMapper.h"

using XToneMapper::ToneMappingInt;

TEST(XToneMapperTest, StageTableAtPower30) {
  ToneMappingInt mapper;
  mapper.SetStagePower(0, 30.f);
  mapper.UpdateTables();
  const uint8_t* table = mapper.Table(0);
  EXPECT_EQ(table[128 * 256 + 255], 58);
  EXPECT_EQ(table[128 * 256], 197);
  EXPECT_EQ(table[64 * 256 + 192], 33);
  // A power set again flags the table: it follows the new power.
  mapper.SetStagePower(0, 0.f);
  mapper.UpdateTables();
  EXPECT_EQ(mapper.Table(0)[128 * 256 + 255], 128);
  // Setters clamp.
  mapper.SetStagePower(1, 250.f);
  EXPECT_EQ(mapper.StageAt(1).power, 100.f);
  mapper.SetStageBlur(1, -3.f);
  EXPECT_EQ(mapper.StageBlur(1), 0.f);
  mapper.SetCurveKind(7);
  EXPECT_EQ(mapper.CurveKind(), 1);
}

TEST(XToneMapperTest, OneColourImagePassesTheStretch) {
  ToneMappingInt mapper;
  mapper.SetStageEnabled(0, false);
  for (uint8_t v : {uint8_t(0), uint8_t(77), uint8_t(254)}) {
    std::vector<uint8_t> rgb(30 * 20 * 3, v);
    mapper.Process(rgb.data(), 30, 20);
    EXPECT_EQ(rgb, std::vector<uint8_t>(30 * 20 * 3, v)) << int(v);
  }
  // A ramp from 50 to 150 is stretched to the full range.
  std::vector<uint8_t> ramp;
  for (int i = 0; i < 101 * 10; i++)
    for (int c = 0; c < 3; c++) ramp.push_back(uint8_t(50 + i % 101));
  mapper.Process(ramp.data(), 101, 10);
  EXPECT_LE(ramp[0], 2);
  EXPECT_GE(ramp[100 * 3], 253);
}

TEST(XToneMapperTest, BlurOfZeroOrBelowBlursNothing) {
  std::vector<uint8_t> grey(40 * 30);
  for (size_t i = 0; i < grey.size(); i++) grey[i] = uint8_t((i * 37) % 251);
  for (float b : {0.f, -5.f}) {
    std::vector<uint8_t> copy = grey;
    ToneMappingInt::Blur(copy.data(), 40, 30, b);
    EXPECT_EQ(copy, grey) << b;
  }
  std::vector<uint8_t> copy = grey;
  ToneMappingInt::Blur(copy.data(), 40, 30, 4.f);
  EXPECT_NE(copy, grey);
  EXPECT_EQ(copy[0], grey[0]);  // the first sample of the first run stays
  // With stage blur 0 each pixel uses its own grey: the table at (v, v).
  ToneMappingInt mapper;
  mapper.SetStretchContrast(false);
  mapper.SetStageBlur(0, 0.f);
  std::vector<uint8_t> rgb = {10, 10, 10, 200, 200, 200};
  mapper.Process(rgb.data(), 2, 1);
  EXPECT_EQ(rgb[0], mapper.Table(0)[10 * 256 + 10]);
  EXPECT_EQ(rgb[3], mapper.Table(0)[200 * 256 + 200]);
}

TEST(XToneMapperTest, SharpeningSteps) {
  // Power 30: a = trunc(2500 x 0.027) = 67; threshold 100.
  struct Case {
    int h, add;
  } cases[] = {{0, 0},   {20, 0},  {33, 0},  {-33, 0},   {34, 2},   {-34, -2},
               {50, 34}, {66, 66}, {67, 67}, {-80, -80}, {200, 200}};
  for (const Case& c : cases) EXPECT_EQ(XToneMapper::SharpenStep(c.h, 67, 100), c.add) << c.h;
  EXPECT_EQ(XToneMapper::SharpenStep(5, 67, 0), 5);  // no threshold: everything added
}

TEST(TToneMapperTest, ApplyKeepsTheImageRgb32AndMapsItsPixels) {
  const bool tone = XAppPref::ToneMapping, sharpen = XAppPref::Sharpen;
  XAppPref::ToneMapping = true;
  XAppPref::Sharpen = false;
  QImage image(64, 48, QImage::Format_RGB32);
  for (int y = 0; y < 48; y++)
    for (int x = 0; x < 64; x++) image.setPixel(x, y, qRgb(x * 3, y * 4, (x + y) * 2));
  QImage rgb888 = image.convertToFormat(QImage::Format_RGB888);
  TToneMapper mapper, other;
  const QImage before = image;
  ASSERT_TRUE(mapper.Apply(image));
  EXPECT_EQ(image.format(), QImage::Format_RGB32);
  EXPECT_NE(image, before);
  EXPECT_EQ(mapper.Calls, 1);
  // The same pixels as through 24-bit RGB.
  ASSERT_TRUE(other.Apply(rgb888));
  EXPECT_EQ(rgb888.format(), QImage::Format_RGB32);
  EXPECT_EQ(rgb888, image);
  XAppPref::ToneMapping = tone;
  XAppPref::Sharpen = sharpen;
}

TEST(TToneMapperTest, LogarithmicMappingLeavesADarkImage) {
  QImage black(8, 8, QImage::Format_RGB32);
  black.fill(Qt::black);
  TToneMapper mapper;
  ASSERT_TRUE(mapper.ApplyLog(black, 0., 1., 0.));
  QImage expected(8, 8, QImage::Format_RGB32);
  expected.fill(Qt::black);
  EXPECT_EQ(black, expected);
  QImage grey(8, 8, QImage::Format_RGB32);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) grey.setPixel(x, y, qRgb(16 * x, 16 * y, 100));
  ASSERT_TRUE(mapper.ApplyLog(grey, 0., 1., 0.));
  EXPECT_EQ(grey.format(), QImage::Format_RGB32);
}
