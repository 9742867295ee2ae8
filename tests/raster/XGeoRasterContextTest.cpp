// The raster display context: stretch tables, the identity test, channel copies and
// the histogram statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "XGeoRasterContext.h"

TEST(XGeoRasterContextTest, StretchTables) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double gamma;
    uint8_t min, max;
    int index, entry;
  } cases[] = {
      {2.0, 0, 255, 128, 64},  // 255 x (128 / 255)^2 = 64.25
      {2.0, 0, 255, 255, 255},
      {2.0, 0, 255, 0, 0},
      {1.0, 0, 255, 77, 77},
      {1.0, 100, 100, 0, 0},
      {1.0, 100, 100, 255, 0},  // equal levels: zeros
      {1.0, 50, 0, 200, 0},
      {1.0, 255, 255, 0, 255},  // max 0 zeros; min 255 all 255
      {1.0, 10, 200, 9, 0},
      {1.0, 10, 200, 200, 255},
      {1.0, 10, 200, 105, 127},
      // Gammas that a panel may type: defined tables.
      {0.0, 10, 200, 10, 255},
      {-1.0, 10, 200, 10, 255},
      {-1.0, 10, 200, 105, 255},
      {nan, 10, 200, 105, 0},
  };
  for (const Case& c : cases) {
    // A new context per case, so that no entry can be left over from the table before.
    XGeoRasterContext context;
    ASSERT_TRUE(context.SetNbChannel(1));
    ASSERT_TRUE(context.SetGamma(0, c.gamma, c.min, c.max));
    // The cast to int makes a failure print a number; gtest shows a bare uint8_t as a character
    // too.
    EXPECT_EQ(int(context.Lut(0)[c.index]), c.entry)
        << "gamma " << c.gamma << " levels " << int(c.min) << ".." << int(c.max) << " at "
        << c.index;
  }
  // Channels count from 0, so index 3 is one past the end of a three-channel context. Setter,
  // table and query all refuse it.
  XGeoRasterContext context;
  ASSERT_TRUE(context.SetNbChannel(3));
  EXPECT_FALSE(context.SetGamma(3, 1.0, 0, 255));
  EXPECT_EQ(context.Lut(3), nullptr);
  EXPECT_FALSE(context.GetChannelInfo(3, nullptr, nullptr, nullptr, nullptr));
}

TEST(XGeoRasterContextTest, IdentityNeedsNoTable) {
  XGeoRasterContext context;
  EXPECT_FALSE(context.NeedsLut());
  ASSERT_TRUE(context.SetNbChannel(3));
  EXPECT_FALSE(context.NeedsLut());
  ASSERT_TRUE(context.SetGamma(1, 1.0, 0, 255));
  EXPECT_FALSE(context.NeedsLut());
  // One channel away from the identity is enough, even with the full levels 0..255.
  ASSERT_TRUE(context.SetGamma(2, 0.9, 0, 255));
  EXPECT_TRUE(context.NeedsLut());
  double gamma = 0.;
  // Both start at 1, a value that neither check below accepts, so the call must have written them.
  uint8_t min = 1, max = 1;
  uint8_t* lut = nullptr;
  ASSERT_TRUE(context.GetChannelInfo(2, &gamma, &min, &max, &lut));
  EXPECT_EQ(gamma, 0.9);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 255);
  // The same pointer: the caller gets the context's own table, not a copy.
  EXPECT_EQ(lut, context.Lut(2));
}

TEST(XGeoRasterContextTest, ChannelCountResetsFiltersButKeepsTheKernel) {
  XGeoRasterContext context;
  ASSERT_TRUE(context.SetNbChannel(3));
  context.Active = context.RankOn = context.ComposeOr = context.MagnitudeOn = true;
  context.KernelOn = true;
  context.KernelDivisor = 9;
  context.Kernel[4] = -8;
  context.ChannelMap[0] = 2;
  const uint8_t palette[768] = {1, 2, 3};
  context.SetPalette(palette);
  ASSERT_TRUE(context.SetNbChannel(1));
  // One flag left on is enough to fail this line.
  EXPECT_FALSE(context.Active || context.RankOn || context.ComposeOr || context.MagnitudeOn);
  EXPECT_EQ(context.Palette(), nullptr);
  // Entry 0 was set to 2 above; 0 is its identity value again.
  EXPECT_EQ(context.ChannelMap[0], 0);
  EXPECT_TRUE(context.KernelOn);
  EXPECT_EQ(context.KernelDivisor, 9);
  EXPECT_EQ(context.Kernel[4], -8);
}

TEST(XGeoRasterContextTest, CopyFirstChannel) {
  XGeoRasterContext scene;
  ASSERT_TRUE(scene.SetNbChannel(1));
  ASSERT_TRUE(scene.SetGamma(0, 2.0, 10, 200));
  scene.RankOn = true;
  scene.RankRadius = 3;
  scene.Kernel[0] = 5;
  const uint8_t palette[768] = {9};
  scene.SetPalette(palette);
  // Differs from the identity value 1, so that a copied map would show in the check of
  // ChannelMap[1] below.
  scene.ChannelMap[1] = 0;
  scene.Active = true;

  XGeoRasterContext band;
  band.CopyFirstChannel(&scene);  // no channel here: nothing happens
  EXPECT_EQ(band.NbChannel(), 0);
  EXPECT_FALSE(band.RankOn);

  ASSERT_TRUE(band.SetNbChannel(1));
  band.CopyFirstChannel(&scene);
  double gamma;
  uint8_t min, max;
  ASSERT_TRUE(band.GetChannelInfo(0, &gamma, &min, &max, nullptr));
  EXPECT_EQ(gamma, 2.0);
  EXPECT_EQ(min, 10);
  EXPECT_EQ(max, 200);
  // Index 105 is half way between the levels: 255 x 0.5^2 = 63.75, far from the 105 of an identity
  // table.
  EXPECT_EQ(band.Lut(0)[105], scene.Lut(0)[105]);
  EXPECT_TRUE(band.RankOn);
  EXPECT_EQ(band.RankRadius, 3);
  EXPECT_EQ(band.Kernel[0], 5);
  EXPECT_EQ(band.Palette(), nullptr);
  EXPECT_EQ(band.ChannelMap[1], 1);
  EXPECT_FALSE(band.Active);

  // From a context without channels: the identity.
  XGeoRasterContext empty;
  // A source without channels is not ignored: it replaces the stretch copied before, and the table
  // stays readable.
  band.CopyFirstChannel(&empty);
  EXPECT_FALSE(band.NeedsLut());
  EXPECT_EQ(band.Lut(0)[105], 105);
}

TEST(XGeoRasterContextTest, HistogramStatisticsAndText) {
  XGeoRasterHisto histo;
  // 9 is none of the expected results, so a value left unwritten fails its check.
  uint16_t first = 9, last = 9, strong = 9, weak = 9, run = 9;
  double end = -1.;
  EXPECT_FALSE(histo.Stat(0, &first, &last, &strong, &weak, &run, &end, 0.1));
  ASSERT_TRUE(histo.SetNbChannel(1));
  double values[256] = {};
  ASSERT_TRUE(histo.SetChannel(0, values));
  EXPECT_FALSE(histo.Stat(0, &first, &last, &strong, &weak, &run, &end, 0.1));  // empty

  // Bins 10 (0.3), 11..13 weak, 14 (0.4), 15 weak, 16 (0.2): total 1.
  values[10] = 0.3, values[11] = 0.01, values[12] = 0.02, values[13] = 0.03;
  values[14] = 0.4, values[15] = 0.04, values[16] = 0.2;
  ASSERT_TRUE(histo.SetChannel(0, values));
  // With the limit 0.1, bins 10, 14 and 16 are strong and 11, 12, 13 and 15 weak. The longest weak
  // run is 11..13, hence 3.
  ASSERT_TRUE(histo.Stat(0, &first, &last, &strong, &weak, &run, &end, 0.1));
  EXPECT_EQ(first, 10);
  EXPECT_EQ(last, 16);
  EXPECT_EQ(strong, 3);
  EXPECT_EQ(weak, 4);
  EXPECT_EQ(run, 3);
  // The value of bin 10, the larger of the two end bins; bin 16 holds 0.2.
  EXPECT_NEAR(end, 0.3, 1e-12);

  std::ostringstream text;
  ASSERT_TRUE(histo.Write(0, text));
  // Twenty characters are ten bins of a digit and a tab: the empty bins 0..9.
  EXPECT_EQ(text.str().substr(0, 20), "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t");
  // Bins are written in thousandths, 0.3 as 300 and 0.01 as 10.
  EXPECT_NE(text.str().find("\t300\t10\t20\t30\t400\t40\t200\t"), std::string::npos);
  EXPECT_FALSE(histo.Write(1, text));
}
