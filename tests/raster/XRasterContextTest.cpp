// The lookup-table raster context: table sizes, the gamma curve over max, the kept
// table, and defined bytes for a zero max and negative gammas.
#include <gtest/gtest.h>

#include "XRasterContext.h"

TEST(XRasterContextTest, IdentityOfOneByte) {
  XRasterContext context;
  ASSERT_TRUE(context.Set(0, 255, 1.0, 1));
  ASSERT_EQ(context.LutSize(), 256u);
  for (int i = 0; i < 256; i++) ASSERT_EQ(int(context.Lut()[i]), i) << i;
}

TEST(XRasterContextTest, EntriesOfTwoBytes) {
  XRasterContext context;
  ASSERT_TRUE(context.Set(0, 1000, 1.0, 2));
  ASSERT_EQ(context.LutSize(), 65536u);
  const uint8_t* lut = context.Lut();
  EXPECT_EQ(int(lut[0]), 0);
  EXPECT_EQ(int(lut[500]), 128);  // 127.5 rounded half up
  EXPECT_EQ(int(lut[1000]), 255);
  for (int i = 1001; i < 65536; i++) ASSERT_EQ(int(lut[i]), 255) << i;
}

TEST(XRasterContextTest, EntriesTable) {
  struct Case {
    uint32_t min, max;
    double gamma;
    uint32_t index;
    int entry;
  } cases[] = {
      {100, 200, 1.0, 99, 0},     // below min
      {100, 200, 1.0, 100, 0},    // (i - min) / max = 0
      {100, 200, 1.0, 200, 128},  // 100 / 200 over max, not over max - min
      {100, 200, 1.0, 201, 255},  // above max
      {0, 255, 2.0, 128, 64},     // 255 x (128 / 255)^2 = 64.25
      {0, 255, 0.5, 64, 128},     // 255 x (64 / 255)^0.5 = 127.75
      {0, 0, 1.0, 0, 0},          // max 0: ratio 0
      {0, 0, 1.0, 1, 255},       {0, 0, 1.0, 255, 255},
      {0, 0, -1.0, 0, 255},                                  // 0^-1 is infinite: clamped
      {10, 200, -1.0, 10, 255},  {10, 200, -1.0, 100, 255},  // 255 x (90 / 200)^-1 is above 255
      {10, 200, -1.0, 200, 255}, {10, 200, -1.0, 9, 0},
      {50, 20, 1.0, 49, 0},  // min above max: 0 below min, 255 from min
      {50, 20, 1.0, 50, 255},    {300, 400, 1.0, 255, 0},  // min past a one-byte table: all 0
  };
  for (const Case& c : cases) {
    XRasterContext context;
    ASSERT_TRUE(context.Set(c.min, c.max, c.gamma, 1));
    EXPECT_EQ(int(context.Lut()[c.index]), c.entry)
        << c.min << ".." << c.max << " gamma " << c.gamma << " at " << c.index;
  }
}

TEST(XRasterContextTest, SameValuesKeepTheTable) {
  XRasterContext context;
  ASSERT_TRUE(context.Set(0, 1000, 1.0, 2));
  const uint8_t* first = context.Lut();
  ASSERT_TRUE(context.Set(0, 1000, 1.0, 2));
  EXPECT_EQ(context.Lut(), first);
  ASSERT_TRUE(context.Set(0, 1000, 2.0, 2));
  EXPECT_EQ(int(context.Lut()[500]), 64);  // 255 x 0.25 = 63.75
  ASSERT_TRUE(context.Set(0, 1000, 2.0, 1));
  EXPECT_EQ(context.LutSize(), 256u);
}

TEST(XRasterContextTest, ByteCountsOutsideOneToThreeAreRefused) {
  XRasterContext context;
  EXPECT_FALSE(context.Set(0, 255, 1.0, 0));
  EXPECT_FALSE(context.Set(0, 255, 1.0, 4));
  EXPECT_EQ(context.Lut(), nullptr);
  ASSERT_TRUE(context.Set(0, 100, 1.0, 1));
  EXPECT_FALSE(context.Set(0, 200, 1.0, 4));  // the context is left as it was
  EXPECT_EQ(context.Max(), 100u);
  EXPECT_EQ(int(context.Lut()[50]), 128);
  ASSERT_TRUE(context.Set(0, 1 << 23, 1.0, 3));
  EXPECT_EQ(context.LutSize(), size_t(1) << 24);
  EXPECT_EQ(int(context.Lut()[1 << 22]), 128);
}

TEST(XRasterContextTest, ComparisonIgnoresTheByteCount) {
  XRasterContext a, b;
  EXPECT_TRUE(a == b);
  ASSERT_TRUE(a.Set(0, 1000, 1.0, 2));
  ASSERT_TRUE(b.Set(0, 1000, 1.0, 1));
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  ASSERT_TRUE(b.Set(0, 1000, 1.5, 1));
  EXPECT_TRUE(a != b);
  ASSERT_TRUE(b.Set(1, 1000, 1.0, 1));
  EXPECT_TRUE(a != b);
}
