// Tests that the overseas converter keeps the derived constants of a set only while
// pairs of that set follow one another: whatever came before, refused pairs included,
// a pair converts exactly as on a fresh converter.
#include <gtest/gtest.h>

#include <string>

#include "XDomGeod.h"

TEST(XDomGeodSides, PairsConvertAsOnAFreshConverter) {
  const struct {
    int from, to;
    double x, y;
  } steps[] = {{51, 0, 710000, 1620000},  {0, 54, -1.0655, 0.2556},  {54, 0, 710000, 1620000},
               {71, 0, 165000, 55000},    {51, 0, 710000, 1620000},  {91, 92, 0, 0},  // refused
               {51, 54, 710000, 1620000}, {54, 55, 710000, 1620000}, {55, 54, 710000, 1620000},
               {93, 0, 510000, 8590000},  {0, 91, 0.787, -0.2227},   {81, 82, 561000, 5195000},
               {61, 63, 833000, 442000},  {62, 0, 334000, 553000},   {72, 71, 340000, 7670000},
               {0, 71, 0.97, -0.368}};
  XDomGeod shared;
  for (const auto& s : steps) {
    const std::string what = std::to_string(s.from) + " " + std::to_string(s.to);
    XDomGeod fresh;
    const bool accepted = fresh.SetProjection(s.from, s.to);
    ASSERT_EQ(shared.SetProjection(s.from, s.to), accepted) << what;
    double x1, y1, x2, y2;
    ASSERT_EQ(shared.ConvertRad(s.x, s.y, &x1, &y1), accepted) << what;
    fresh.ConvertRad(s.x, s.y, &x2, &y2);
    EXPECT_EQ(x1, x2) << what;
    EXPECT_EQ(y1, y2) << what;
    EXPECT_EQ(shared.Set(), fresh.Set()) << what;
    if (!accepted) continue;  // the sides of a refused pair are undefined
    EXPECT_EQ(shared.OldSide().Lambda0, fresh.OldSide().Lambda0) << what;
    EXPECT_EQ(shared.OldSide().A, fresh.OldSide().A) << what;
    EXPECT_EQ(shared.NewSide().Ys, fresh.NewSide().Ys) << what;
  }
}
