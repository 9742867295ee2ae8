// Tests of the French projections converter: NTF and RGF93 conversions with and
// without the translation grid, the grid files and the scale error.
#include <gtest/gtest.h>

#include <cmath>

#include "XLambert.h"

TEST(XLambert, Lambert2eToLambert93WithoutGrid) {
  XLambert lambert;
  struct Case {
    double x, y, X, Y;
  } cases[] = {{600000, 2200000, 649399.4197, 6633524.5740},
               {700000, 2400000, 751006.7347, 6832526.0740},
               {400000, 1800000, 446276.0407, 6235589.7931}};
  for (const Case& c : cases) {
    double X, Y;
    ASSERT_TRUE(lambert.Convert(5, 6, c.x, c.y, &X, &Y));
    EXPECT_NEAR(X, c.X, 1e-3);
    EXPECT_NEAR(Y, c.Y, 1e-3);
    double x, y;
    ASSERT_TRUE(lambert.Convert(6, 5, X, Y, &x, &y));
    EXPECT_NEAR(x, c.x, 1e-3);
    EXPECT_NEAR(y, c.y, 1e-3);
  }
}
