// Tests of the pixel transforms: the converter-driven transforms (exact and
// interpolating, with a converter that counts its conversions and can fail), the
// world-file transform, and the estimation of the affine and similarity transforms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "GeodesyTestTools.h"
#include "TestTools.h"
#include "XError.h"
#include "XGeoPref.h"
#include "XGeoref.h"
#include "XLambert.h"
#include "XNCGeod.h"
#include "XParserXML.h"
#include "XTransfo.h"

namespace {

// A converter of the tests: applies `map` (the identity by default) or another
// converter, counts its conversions, and fails from conversion failFrom on (1-based;
// 0 never), or wherever `fails` says so.
class FakeConverter : public XGeodConverter {
 public:
  // The count goes up before the failure test, so a refused conversion is counted too, and
  // failFrom = 1 refuses the very first one. When both are set, inner wins over map.
  bool ConvertRad(double x, double y, double* xOut, double* yOut, double z = 0.0) override {
    count++;
    if ((failFrom > 0 && count >= failFrom) || (fails && fails(x, y))) return false;
    if (inner) return inner->ConvertRad(x, y, xOut, yOut, z);
    *xOut = x;
    *yOut = y;
    // Both outputs already hold the input point here, so a map may write just one of them: the NaN
    // converter further down sets xo and leaves y as it came.
    if (map) map(x, y, xOut, yOut);
    return true;
  }

  // Nothing resets this counter, so a test that wants the cost of one call or one row takes the
  // difference around it.
  int count = 0;
  int failFrom = 0;
  std::function<bool(double, double)> fails;
  std::function<void(double, double, double*, double*)> map;
  // Not owned: the converter it points to must outlive the conversions made through this one.
  XGeodConverter* inner = nullptr;
};

// A template because both the exact and the interpolating transform are filled through the same
// four public fields. The converter is kept by address. Step is not computed here, so the
// interpolating tests call ComputeStep afterwards.
template <class T>
void Fill(T& t, XGeodConverter* converter, const XFrame& input, const XFrame& output,
          double pixel) {
  t.Converter = converter;
  t.InputFrame = input;
  t.OutputFrame = output;
  t.PixelSize = pixel;
}

// Records the code of the last report.
class CodeSink : public XError {
 public:
  // The base class handles the report first, then the origin is copied into a string so that the
  // test does not depend on the lifetime of the pointer. A lastCode still at -1 means that nothing
  // was reported.
  void Error(const char* origin, int code) override {
    XError::Error(origin, code);
    lastOrigin = origin;
    lastCode = code;
  }
  std::string lastOrigin;
  int lastCode = -1;
};

}  // namespace

// A 2000 x 2000 output at 0.5 m in Lambert II extended from an input in Lambert 93,
// through the French converter without grid (mean shift).
TEST(XTransfoGeodInterpol, AgreesWithTheExactTransform) {
  XLambert lambert;
  ASSERT_TRUE(lambert.SetProjection(5, 6));
  FakeConverter exact, counted;
  // The numbers come from lambert and its own pair. The pair set on the two wrappers does not
  // steer them, but OutputGeoref needs it: the end of this test expects the EPSG code of 5, the
  // input side of the pair.
  exact.inner = counted.inner = &lambert;
  exact.SetProjection(5, 6);
  counted.SetProjection(5, 6);
  const XFrame output(600000, 2400000, 601000, 2401000);
  XFrame input;
  for (double x : {output.Xmin, output.Xmax})
    for (double y : {output.Ymin, output.Ymax}) {
      double X, Y;
      ASSERT_TRUE(lambert.ConvertRad(x, y, &X, &Y));
      // Xmin == 0 stands for a frame not begun yet, which works because the converted eastings are
      // far from 0. The first corner makes a frame of one point and the three others extend it.
      input = input.Xmin == 0 ? XFrame(X, Y, X, Y) : input.AddPoint(XPt2D(X, Y));
    }
  input.Inflate(10);
  XTransfoGeod geod;
  XTransfoGeodInterpol interpol;
  Fill(geod, &exact, input, output, 0.5);
  Fill(interpol, &counted, input, output, 0.5);

  int width = 0, height = 0;
  interpol.Dimension(0, 0, &width, &height);
  ASSERT_EQ(width, 2000);
  ASSERT_EQ(height, 2000);
  ASSERT_TRUE(interpol.ComputeStep());
  ASSERT_GT(interpol.Step, 0);
  // A row restarts with two conversions, for both ends of its first segment, and each further
  // segment adds one. That makes segments + 1, which stays within the bound of 2 * segments
  // checked below even with a single segment.
  const int segments = static_cast<int>(std::ceil(output.Width() / interpol.Step));

  std::vector<double> cols(size_t(width) * height), rows(cols.size());
  double largest = 0;
  int worstRowConversions = 0;
  for (int r = 0; r < height; r++) {
    const int before = counted.count;
    for (int c = 0; c < width; c++)
      interpol.Direct(c, r, &cols[size_t(r) * width + c], &rows[size_t(r) * width + c]);
    worstRowConversions = std::max(worstRowConversions, counted.count - before);
    // Each row goes through the interpolation, but the exact transform is compared on 81 rows: 0,
    // 25, ... 1975 and the last, 1999. That is 162000 exact conversions instead of 4 million.
    if (r % 25 != 0 && r != height - 1) continue;
    for (int c = 0; c < width; c++) {
      double col, row;
      geod.Direct(c, r, &col, &row);
      largest = std::max({largest, std::fabs(col - cols[size_t(r) * width + c]),
                          std::fabs(row - rows[size_t(r) * width + c])});
    }
  }
  EXPECT_LT(largest, 0.1);
  EXPECT_LE(worstRowConversions, 2 * segments);

  // Rows asked from the bottom give the same answers.
  XTransfoGeodInterpol upwards;
  Fill(upwards, &counted, input, output, 0.5);
  ASSERT_TRUE(upwards.ComputeStep());
  // Compared with != and no tolerance: the answer for a row must not depend on the rows asked
  // before it. Going up, each new row lies above the cached one, so a segment wrongly kept from
  // the row below would show here.
  int mismatches = 0;
  for (int r = height - 1; r >= 0; r--)
    for (int c = 0; c < width; c++) {
      double col, row;
      upwards.Direct(c, r, &col, &row);
      if (col != cols[size_t(r) * width + c] || row != rows[size_t(r) * width + c]) mismatches++;
    }
  EXPECT_EQ(mismatches, 0);

  double x, y, res;
  int16_t epsg;
  // The origin given back is the upper left corner of the output frame, hence Xmin with Ymax and
  // not Ymin.
  ASSERT_TRUE(interpol.OutputGeoref(&x, &y, &res, &epsg));
  EXPECT_EQ(x, 600000);
  EXPECT_EQ(y, 2401000);
  EXPECT_EQ(res, 0.5);
  EXPECT_EQ(epsg, static_cast<int16_t>(XGeoPref::EpsgCode(5)));
  EXPECT_EQ(epsg, 27572);
}

// A curved conversion forces smaller cells; interpolation stays within a tenth of a
// pixel and each row costs at most two conversions per segment.
TEST(XTransfoGeodInterpol, CurvedConversionShrinksTheCell) {
  FakeConverter curved, exact;
  auto quadratic = [](double x, double y, double* xo, double* yo) {
    *xo = x + 1e-4 * x * x;
    *yo = y - 2e-4 * y * y;
  };
  // Both converters share the same function but count apart, so the exact transform does not
  // disturb the cost measured on the curved one.
  curved.map = exact.map = quadratic;
  const XFrame output(0, 0, 1000, 600);
  XTransfoGeodInterpol interpol;
  XTransfoGeod geod;
  Fill(interpol, &curved, XFrame(0, -100, 1200, 600), output, 1.0);
  Fill(geod, &exact, XFrame(0, -100, 1200, 600), output, 1.0);
  ASSERT_TRUE(interpol.ComputeStep());
  // The accepted cell: a tenth of a pixel over it; its cell error is k (side / 2)^2.
  EXPECT_LT(2e-4 * interpol.Step * interpol.Step / 4, 0.1 + 1e-9);
  // The bound above alone puts Step below about 44.7, since 2e-4 * 44.7 * 44.7 / 4 = 0.1. An
  // affine conversion would have kept the smaller side of the frame, 600.
  EXPECT_LT(interpol.Step, 40);
  const int segments = static_cast<int>(std::ceil(output.Width() / interpol.Step));
  double largest = 0;
  for (int r = 0; r < 600; r += 7) {
    const int before = curved.count;
    for (int c = 0; c < 1000; c++) {
      double a, b, ea, eb;
      interpol.Direct(c, r, &a, &b);
      geod.Direct(c, r, &ea, &eb);
      largest = std::max({largest, std::fabs(a - ea), std::fabs(b - eb)});
    }
    EXPECT_LE(curved.count - before, 2 * segments) << r;
  }
  // A row is converted at its own ordinate, so only the curvature in x is left to interpolate: a
  // segment of 40 is off by at most 1e-4 * 20 * 20 = 0.04 pixel, at its middle.
  EXPECT_LT(largest, 0.1);
}

TEST(XTransfoGeodInterpol, SegmentsAlongARow) {
  // An affine conversion is accepted at the first test: Step is the smaller side.
  FakeConverter affine;
  affine.map = [](double x, double y, double* xo, double* yo) {
    *xo = 2 * x + 0.5 * y + 10;
    *yo = -0.25 * x + 3 * y;
  };
  XTransfoGeodInterpol t;
  Fill(t, &affine, XFrame(0, 0, 1000, 1000), XFrame(0, 0, 150, 50), 1.0);
  ASSERT_TRUE(t.ComputeStep());
  EXPECT_EQ(t.Step, 50);
  // Five conversions test one cell, four corners and the centre, and two more give the ends of the
  // first segment. ComputeStep leaves that segment ready, which is why the first calls below cost
  // nothing.
  EXPECT_EQ(affine.count, 5 + 2);
  EXPECT_EQ(t.SegStart, XPt2D(0, 50));
  EXPECT_EQ(t.SegEnd, XPt2D(50, 50));
  // Asks one pixel and checks the answer, the number of conversions it cost and the segment left
  // in the cache. The calls below depend on each other through that cache, so their order is part
  // of the test.
  auto expect = [&](double c, double r, int conversions, double start, double end) {
    const int before = affine.count;
    double col, row;
    t.Direct(c, r, &col, &row);
    // Rows go down from Ymax = 50 while ordinates go up, without a half-pixel shift. The input row
    // is likewise counted down from the input Ymax, hence 1000 minus the converted y below.
    const double x = c, y = 50 - r;
    EXPECT_NEAR(col, 2 * x + 0.5 * y + 10, 1e-9) << c << ", " << r;
    EXPECT_NEAR(row, 1000 - (-0.25 * x + 3 * y), 1e-9) << c << ", " << r;
    EXPECT_EQ(affine.count - before, conversions) << c << ", " << r;
    EXPECT_EQ(t.SegStart.X, start) << c << ", " << r;
    EXPECT_EQ(t.SegEnd.X, end) << c << ", " << r;
    EXPECT_EQ(t.SegStart.Y, 50 - r);
  };
  // Row 0 is cut into [0, 50], [50, 100] and [100, 150]. Both ends belong to a segment: 150 is
  // still answered from the third one without converting.
  expect(0, 0, 0, 0, 50);
  expect(49.5, 0, 0, 0, 50);
  expect(60, 0, 1, 50, 100);   // beyond the segment: one step on
  expect(10, 0, 1, 100, 150);  // left of it: one step on too, extrapolated
  expect(150, 0, 0, 100, 150);
  expect(170, 0, 1, 150, 150);  // zero length at the right edge: the exact conversion
  expect(171, 0, 1, 150, 150);
  // Seven conversions before the calls, then one each for columns 60, 10, 170 and 171.
  EXPECT_EQ(affine.count, 7 + 4);
  expect(3, 1, 2, 0, 50);  // the next row restarts at the left edge
  expect(3, 0, 2, 0, 50);  // so does a row above the cached one
  // Within 0.99 pixel of the cached row the answer is that row's.
  double col, row;
  // No conversion is made and the row 0 ordinate, 50, is used as it is: col = 6 + 25 + 10 = 41,
  // where the exact ordinate 49.02 would give 40.51.
  t.Direct(3, 0.98, &col, &row);
  EXPECT_EQ(affine.count, 7 + 8);
  EXPECT_NEAR(col, 2 * 3 + 0.5 * 50 + 10, 1e-9);
  EXPECT_NEAR(row, 1000 - (-0.75 + 150), 1e-9);
}

TEST(XTransfoGeodInterpol, FailingConversions) {
  const XFrame input(0, 0, 1000, 1000), output(0, 0, 100, 100);
  {  // the first conversion fails: false at once, nothing changed
    FakeConverter failing;
    failing.failFrom = 1;
    XTransfoGeodInterpol t;
    Fill(t, &failing, input, output, 1.0);
    // A marker value: ComputeStep must not touch Step or the segment until its first cell has been
    // converted.
    t.Step = 7;
    EXPECT_FALSE(t.ComputeStep());
    EXPECT_EQ(failing.count, 1);
    EXPECT_EQ(t.Step, 7);
    EXPECT_EQ(t.SegEnd, XPt2D());
  }
  {  // a conversion that is not finite
    FakeConverter nan;
    nan.map = [](double, double, double* xo, double*) {
      *xo = std::numeric_limits<double>::quiet_NaN();
    };
    XTransfoGeodInterpol t;
    Fill(t, &nan, input, output, 1.0);
    EXPECT_FALSE(t.ComputeStep());
    EXPECT_EQ(nan.count, 1);
  }
  {  // a cell never linear enough: 100 reductions, then false
    FakeConverter jumpy;
    // The lambda reads the counter of the converter it belongs to, which is already raised when
    // the map runs. The centre is the fifth conversion of a cell test, so count % 5 == 0 moves the
    // centre alone by 1000 and the corners stay in place.
    jumpy.map = [&jumpy](double x, double y, double* xo, double* yo) {
      *xo = x + (jumpy.count % 5 == 0 ? 1000 : 0);  // every centre is far off
      *yo = y;
    };
    XTransfoGeodInterpol t;
    Fill(t, &jumpy, input, output, 1.0);
    EXPECT_FALSE(t.ComputeStep());
    // One test of the starting cell and one after each of the 100 reductions, at five conversions
    // each: 505. The limit is what ends the loop for a conversion that never becomes linear.
    EXPECT_EQ(jumpy.count, 5 * 101);
  }
  {  // no frame or no pixel size: false without converting
    FakeConverter identity;
    XTransfoGeodInterpol t;
    Fill(t, &identity, input, XFrame(), 1.0);
    EXPECT_FALSE(t.ComputeStep());
    // NaN is in the list because it compares false with everything: a check written as PixelSize
    // <= 0 would let it through.
    for (double pixel : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
      Fill(t, &identity, input, output, pixel);
      EXPECT_FALSE(t.ComputeStep()) << pixel;
    }
    EXPECT_EQ(identity.count, 0);
    // The frames are still those of the last Fill and the pixel size is made valid again, so the
    // null converter is the one reason left to refuse.
    t.Converter = nullptr;
    t.PixelSize = 1;
    EXPECT_FALSE(t.ComputeStep());
  }
  {  // conversions that fail east of x = 60: both transforms answer the no-data pixel there
    FakeConverter partial, partialExact;
    partial.fails = partialExact.fails = [](double x, double) { return x > 60; };
    XTransfoGeodInterpol t;
    XTransfoGeod g;
    Fill(t, &partial, input, output, 1.0);
    Fill(g, &partialExact, input, output, 1.0);
    // The whole frame fails its corners: shrink the frame for ComputeStep, then widen it.
    t.OutputFrame = XFrame(0, 0, 50, 100);
    ASSERT_TRUE(t.ComputeStep());
    t.OutputFrame = output;
    // The second row shows that a failed segment does not outlive its row: column 10 of row 3 must
    // be answered again after column 99 of row 0 gave no data.
    for (int r : {0, 3}) {
      for (int c : {10, 49, 55, 70, 99}) {
        double col, row, ecol, erow;
        t.Direct(c, r, &col, &row);
        g.Direct(c, r, &ecol, &erow);
        if (c > 60) {
          EXPECT_EQ(ecol, -1e38) << c;
          EXPECT_EQ(erow, -1e38) << c;
        } else {
          EXPECT_EQ(ecol, c) << c;
        }
        // The interpolation loses more than the exact transform: column 55 converts by itself, but
        // its segment ends at x = 100, which fails, so the whole of it past 50 has no input pixel.
        if (c > 50) {  // on the segment [50, 100] whose end fails
          EXPECT_EQ(col, -1e38) << c;
          EXPECT_EQ(row, -1e38) << c;
        } else {
          EXPECT_NEAR(col, c, 1e-9) << c;
          EXPECT_NEAR(row, 1000 - (100 - r), 1e-9) << c;
        }
      }
    }
  }
}

TEST(XTransfo, DimensionAndGeoreference) {
  // Sizes are frame size over pixel size rounded to the nearest, halves upwards: 1000.5 gives
  // 1001, 1000.49 / 0.5 = 2000.98 gives 2001, and 0.2 gives no column at all. The input size 7 x 8
  // passed below has no influence.
  struct Case {
    double width, height, pixel;
    int columns, lines;
  } cases[] = {{1000.4, 10, 1, 1000, 10},
               {1000.5, 10.5, 1, 1001, 11},
               {1000.49, 20, 0.5, 2001, 40},
               {0.2, 0.6, 1, 0, 1}};
  for (const Case& c : cases) {
    XTransfoGeod t;
    t.OutputFrame = XFrame(100, 200, 100 + c.width, 200 + c.height);
    t.PixelSize = c.pixel;
    int w = -1, h = -1;
    t.Dimension(7, 8, &w, &h);
    EXPECT_EQ(w, c.columns) << c.width;
    EXPECT_EQ(h, c.lines) << c.height;
  }
  // The base class is the identity: it hands the input size and the coordinates back unchanged and
  // has no georeference to give.
  XTransfo base;
  int w, h;
  base.Dimension(7, 8, &w, &h);
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 8);
  double a, b, r;
  int16_t epsg;
  EXPECT_FALSE(base.OutputGeoref(&a, &b, &r, &epsg));
  base.Direct(1.5, 2.5, &a, &b);
  EXPECT_EQ(a, 1.5);
  EXPECT_EQ(b, 2.5);
  base.Inverse(3.5, 4.5, &a, &b);
  EXPECT_EQ(a, 3.5);
  EXPECT_EQ(b, 4.5);
  XTransfoGeod geod;
  // The default is a size that ComputeStep refuses, so a transform whose pixel size was never set
  // cannot start interpolating.
  EXPECT_EQ(geod.PixelSize, -1.0);
  geod.Direct(1, 1, &a, &b);  // no converter: no input pixel
  EXPECT_EQ(a, -1e38);
}

TEST(XTransfoTfw, WorldFiles) {
  vtest::TempDir dir;
  // A geographic world file (1e-4 degree pixels: a determinant of 1e-8).
  ASSERT_TRUE(vtest::WriteFile(dir.File("geo.tfw"), "0.0001\n0\n0\n-0.0001\n2.00005\n48.99995\n"));
  XTransfoTfw t;
  ASSERT_TRUE(t.ReadTfw(dir.File("geo.tfw").c_str()));
  EXPECT_DOUBLE_EQ(t.PixelSize, 1e-4);
  double x, y, col, row;
  // Inverse goes from an input pixel to the ground, here 2.00005 + 10 * 0.0001 and 48.99995 - 20 *
  // 0.0001. Direct goes from an output pixel to an input pixel.
  t.Inverse(10, 20, &x, &y);
  EXPECT_NEAR(x, 2.00105, 1e-12);
  EXPECT_NEAR(y, 48.99795, 1e-12);
  int w, h;
  // Dimension has to come before Direct: it places the output grid, XMin and YMax, from the image
  // size it is given.
  t.Dimension(3000, 2000, &w, &h);
  EXPECT_EQ(w, 3000);
  EXPECT_EQ(h, 2000);
  EXPECT_NEAR(t.XMin, 2.00005, 1e-12);
  EXPECT_NEAR(t.YMax, 48.99995, 1e-12);
  t.Direct(10, 20, &col, &row);
  EXPECT_NEAR(col, 10, 1e-6);
  EXPECT_NEAR(row, 20, 1e-6);

  // A rotated world file (30 degrees, 2 m pixels): the output grid covers the corners.
  const double c30 = std::cos(M_PI / 6) * 2, s30 = std::sin(M_PI / 6) * 2;
  std::ostringstream rotated;
  // Seventeen significant digits bring the sines and cosines back unchanged from the text. The
  // default six would break the 1e-9 tolerances below.
  rotated.precision(17);
  rotated << c30 << "\n" << -s30 << "\n" << -s30 << "\n" << -c30 << "\n1000\n5000\n";
  ASSERT_TRUE(vtest::WriteFile(dir.File("rot.tfw"), rotated.str()));
  XTransfoTfw r;
  ASSERT_TRUE(r.ReadTfw(dir.File("rot.tfw").c_str()));
  EXPECT_NEAR(r.PixelSize, 2, 1e-12);
  r.Dimension(100, 50, &w, &h);
  // The ground point of (col, row) is (1000 + c30 col - s30 row, 5000 - s30 col - c30 row), with
  // s30 = 1. The westernmost corner is therefore (0, 50), at x = 950, and the northernmost is (0,
  // 0).
  EXPECT_NEAR(r.XMin, 1000 - 50 * s30, 1e-9);
  EXPECT_NEAR(r.YMax, 5000, 1e-9);
  // The box around the turned image is 173.2 + 50 = 223.2 m wide, or 111.6 pixels of 2 m, rounded
  // to 112. In height it is 100 + 86.6 = 186.6 m, or 93.3 pixels, rounded to 93.
  EXPECT_EQ(w, static_cast<int>(std::floor((100 * c30 + 50 * s30) / 2 + 0.5)));
  EXPECT_EQ(h, static_cast<int>(std::floor((100 * s30 + 50 * c30) / 2 + 0.5)));
  for (double p : {0.0, 17.25, 99.0}) {
    r.Inverse(p, p / 2, &x, &y);
    // The output pixel over that ground point maps back to the input pixel.
    r.Direct((x - r.XMin) / r.PixelSize, (r.YMax - y) / r.PixelSize, &col, &row);
    EXPECT_NEAR(col, p, 1e-9);
    EXPECT_NEAR(row, p / 2, 1e-9);
  }

  // The six numbers come as A, D, B, E, C, F and the file is refused when A * E - B * D vanishes.
  // For 1 1 2 2 this is 1 * 2 - 2 * 1 = 0. The last case gives 1e-13 for vectors of length about
  // 1, so a test against exactly 0 would not be enough.
  struct Case {
    const char* what;
    const char* content;
  } refused[] = {{"collinear pixel vectors", "1\n1\n2\n2\n0\n0\n"},
                 {"all zero", "0 0 0 0 0 0"},
                 {"not a number", "nan 0 0 -1 0 0"},
                 {"five numbers", "1 0 0 -1 0"},
                 {"nearly collinear", "1 0 1 1e-13 0 0"}};
  for (const Case& c : refused) {
    ASSERT_TRUE(vtest::WriteFile(dir.File("bad.tfw"), c.content));
    XTransfoTfw bad;
    EXPECT_FALSE(bad.ReadTfw(dir.File("bad.tfw").c_str())) << c.what;
  }
  XTransfoTfw none;
  EXPECT_FALSE(none.ReadTfw(dir.File("missing.tfw").c_str()));

  // Writing: 3 decimals, zeros as 0.000, more decimals for a geographic pixel.
  XTransfoTfw out;
  // WriteTfw describes the output grid, which is never rotated: PixelSize, two zeros, -PixelSize,
  // then XMin and YMax.
  out.PixelSize = 0.5;
  out.XMin = 600000;
  out.YMax = 6900000;
  ASSERT_TRUE(out.WriteTfw(dir.File("out.tfw").c_str()));
  EXPECT_EQ(vtest::ReadFile(dir.File("out.tfw")),
            "0.500\n0.000\n0.000\n-0.500\n600000.000\n6900000.000\n");
  // With three decimals this pixel would be written as 0.000, and XMin would move by 0.00046
  // degrees, some 46 pixels.
  out.PixelSize = 1e-5;
  out.XMin = 2.123456789;
  out.YMax = 48.87654321;
  ASSERT_TRUE(out.WriteTfw(dir.File("out.tfw").c_str()));
  EXPECT_EQ(vtest::ReadFile(dir.File("out.tfw")),
            "0.00001\n0.000\n0.000\n-0.00001\n2.123456789\n48.87654321\n");
  EXPECT_FALSE(out.WriteTfw(dir.File("no/such/folder.tfw").c_str()));
}

TEST(XTransfoTfw, PointPairs) {
  vtest::TempDir dir;
  // Ground = (1000 + 2 col - 0.5 row, 5000 + 0.25 col - 2 row); the file announces 10
  // pairs and holds 4.
  struct Case {
    const char* what;
    const char* content;
    bool ok;
  } cases[] = {
      {"four pairs of ten",
       "10\n0 0 1000 5000\n100 0 1200 5025\n0 100 950 4800\n100 100 1150 4825\n", true},
      {"three pairs", "3\n0 0 1000 5000\n100 0 1200 5025\n0 100 950 4800\n", true},
      {"two pairs", "2\n0 0 1000 5000\n100 0 1200 5025\n", false},
      {"three pairs, two read", "3\n0 0 1000 5000\n100 0 1200 5025\n", false},
      {"collinear image points", "3\n0 0 1000 5000\n10 10 1015 5002.5\n20 20 1030 5005\n", false},
      {"no pair", "0\n", false},
      {"negative count", "-4\n0 0 1000 5000\n100 0 1200 5025\n0 100 950 4800\n", false},
      {"count not a number", "four\n0 0 1000 5000\n", false},
      {"empty", "", false},
  };
  // The count in the file is an upper limit, not a promise: ten announced and four present is
  // accepted. What decides is having at least three pairs whose image points are not on one line.
  for (const Case& c : cases) {
    ASSERT_TRUE(vtest::WriteFile(dir.File("pts.txt"), c.content));
    XTransfoTfw t;
    EXPECT_EQ(t.ReadPoints(dir.File("pts.txt").c_str()), c.ok) << c.what;
    if (!c.ok) continue;
    // Meaning of the six fields: X = A col + B row + C and Y = D col + E row + F. The four-pair
    // case has more equations than unknowns, but its pairs fit exactly, so it gives the same
    // values.
    EXPECT_NEAR(t.A, 2, 1e-12) << c.what;
    EXPECT_NEAR(t.B, -0.5, 1e-12) << c.what;
    EXPECT_NEAR(t.C, 1000, 1e-9) << c.what;
    EXPECT_NEAR(t.D, 0.25, 1e-12) << c.what;
    EXPECT_NEAR(t.E, -2, 1e-12) << c.what;
    EXPECT_NEAR(t.F, 5000, 1e-9) << c.what;
    // The pixels are neither square nor at right angles here, so PixelSize is the mean length of
    // the two pixel vectors: (2.0156 + 2.0616) / 2 = 2.0386.
    EXPECT_NEAR(t.PixelSize, (std::hypot(2, 0.25) + std::hypot(0.5, 2)) / 2, 1e-12) << c.what;
  }
  XTransfoTfw t;
  EXPECT_FALSE(t.ReadPoints(dir.File("missing.txt").c_str()));
}

// Every word of a world file, a point-pair file or a text grid is a whole finite number
// in the C locale, or the file is refused with a report: decimal commas, "inf",
// trailing letters, fractional and huge counts.
TEST(XTransfoTfw, WordsThatAreNotWholeNumbersAreRefused) {
  enum Kind { World, Points, Grid };
  // Two cases below replace characters of this text by position: offset 6 is the 167.0 of the
  // header, and offset 44 the -10 of the first node. Changing anything before them means counting
  // again.
  const char* kGrid =
      "166.0 167.0 -22.5 -22.0 1.0 0.5\n167.0 -22.0 -10 -347 293 1\n166.0 -22.5 -12 -349 291 1\n"
      "167.0 -22.5 -11 -348 292 1\n166.0 -22.0 -13 -350 290 1\n";
  const char* kPairs = "0 0 1000 5000\n100 0 1200 5025\n0 100 950 4800\n";
  struct Case {
    Kind kind;
    const char* what;
    std::string content;
    // Here 3 stands for a file that cannot be opened, 7 for a word or count that cannot be
    // accepted, and 10 for a file whose words are read but whose values cannot be used together.
    int code;  // of the Error report
  } cases[] = {
      {World, "decimal commas", "2,500\n0,000\n0,000\n-2,500\n600001,250\n6899998,750\n", 7},
      {World, "infinite origin", "1 0 0 -1 inf 0", 7},
      {World, "not a number", "1 0 0 -1 nan 0", 7},
      {World, "trailing letters", "1 0 0 -1 600000.5m 20", 7},
      {World, "hexadecimal", "0x1p1 0 0 -2 10 20", 7},
      {World, "out of range", "1 0 0 -1 1e400 20", 7},
      {World, "five numbers", "1 0 0 -1 10", 7},
      {World, "collinear", "1 1 2 2 0 0", 10},
      {World, "no file", "", 3},
      {Points, "fractional count", std::string("2.5\n") + kPairs, 7},
      {Points, "infinite count", std::string("inf\n") + kPairs, 7},
      {Points, "huge count", std::string("1e300\n") + kPairs, 7},
      {Points, "decimal comma in a pair", "3\n0 0 1000 5000\n100 0 1200,5 5025\n0 100 950 4800\n",
       7},
      {Points, "trailing letters in a pair", "3\n0 0 1000 5000\n100 0 1200 5025x\n0 100 950 4800\n",
       7},
      {Points, "zero count", std::string("0\n") + kPairs, 7},
      {Grid, "decimal comma in the header", std::string(kGrid).replace(6, 5, "167,0"), 7},
      {Grid, "infinite translation", std::string(kGrid).replace(44, 3, "inf"), 10},
  };
  vtest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.File("bad.txt");
    // The path is shared by the cases, so the file of the previous one must go: otherwise the "no
    // file" case would read it and report something else than 3.
    std::remove(path.c_str());
    if (c.code != 3) {
      ASSERT_TRUE(vtest::WriteFile(path, c.content));
    }
    if (c.kind == World) {
      // The one world-file reader serves both classes.
      gtest_geod::CodeSink tfwSink, transfoSink;
      // The pixel size 3 appears in none of the files, so finding it after a refused Read shows
      // that the object was left as it was.
      XGeorefTfw georef(1, 2, 3);
      if (c.code == 10) {
        EXPECT_TRUE(georef.Read(path.c_str(), &tfwSink));  // only the rotation collapses
      } else {
        EXPECT_FALSE(georef.Read(path.c_str(), &tfwSink));
        EXPECT_EQ(tfwSink.code, c.code);
        EXPECT_EQ(georef.PixelSize, 3);
      }
      XTransfoTfw transfo;
      EXPECT_FALSE(transfo.ReadTfw(path.c_str(), &transfoSink));
      EXPECT_EQ(transfoSink.code, c.code);
      EXPECT_EQ(transfoSink.where, "XTransfoTfw::ReadTfw");
    } else if (c.kind == Points) {
      gtest_geod::CodeSink sink;
      XTransfoTfw transfo;
      EXPECT_FALSE(transfo.ReadPoints(path.c_str(), &sink));
      EXPECT_EQ(sink.code, c.code);
      EXPECT_EQ(sink.where, "XTransfoTfw::ReadPoints");
    } else {
      gtest_geod::CodeSink sink;
      XNCGeod nc;
      EXPECT_FALSE(nc.LoadGrid(&nc.Grid1, path.c_str(), &sink));
      EXPECT_EQ(sink.code, c.code);
      EXPECT_FALSE(nc.Grid1.HasNodes());
    }
  }
  // The same files written with points load.
  ASSERT_TRUE(vtest::WriteFile(dir.File("good.txt"), kGrid));
  XNCGeod nc;
  EXPECT_TRUE(nc.LoadGrid(&nc.Grid1, dir.File("good.txt").c_str()));
  // A leading plus sign, an exponent and a last line without a line break are all accepted.
  ASSERT_TRUE(vtest::WriteFile(dir.File("good.tfw"), "+2.5e0 0 0 -2.5 600001.25 6899998.75"));
  XGeorefTfw georef;
  EXPECT_TRUE(georef.Read(dir.File("good.tfw").c_str()));
  EXPECT_EQ(georef.PixelSize, 2.5);
}

namespace {

// Exact pairs of a rotation by 0.3 rad with scale 1.7 (and a shear for the affine),
// around Lambert 93 coordinates.
void MakePairs(int n, bool shear, std::vector<XPt2D>& targets, std::vector<XPt2D>& sources) {
  targets.clear();
  sources.clear();
  const double a = 1.7 * std::cos(0.3), b = 1.7 * std::sin(0.3), k = shear ? 0.2 : 0.0;
  for (int i = 0; i < n; i++) {
    // The i * i terms keep the first points off a common line. Without them points 0 to 4 would
    // advance by the same (37.1, -1.9) each time, and the estimation from three pairs would have
    // collinear sources.
    const XPt2D q(123.25 + 37.1 * (i % 5) + 3.3 * i * i,
                  456.5 + 41.7 * (i / 5) - 1.9 * i + 0.7 * i * i);
    sources.push_back(q);
    targets.emplace_back(651234.567 + a * q.X - (b + k) * q.Y, 6861234.891 + b * q.X + a * q.Y);
  }
}

}  // namespace

TEST(XAffinity2D, EstimationFromPairs) {
  std::vector<XPt2D> targets, sources;
  MakePairs(3, true, targets, sources);
  XAffinity2D affine;
  ASSERT_TRUE(affine.Estimate(targets, sources));
  for (size_t i = 0; i < 3; i++) {
    // Doubles near 6861234 are about 1e-9 apart, so 1e-8 leaves room for some ten rounding steps
    // and no more.
    EXPECT_NEAR(affine.Direct(sources[i]).X, targets[i].X, 1e-8);
    EXPECT_NEAR(affine.Direct(sources[i]).Y, targets[i].Y, 1e-8);
    EXPECT_NEAR(affine.Inverse(targets[i]).X, sources[i].X, 1e-8);
    EXPECT_NEAR(affine.Inverse(targets[i]).Y, sources[i].Y, 1e-8);
  }
  XAffinity2D built(3, targets.data(), sources.data());
  EXPECT_NEAR(built.R12, affine.R12, 1e-12);
  EXPECT_NEAR(built.Ty, affine.Ty, 1e-6);

  MakePairs(2, false, targets, sources);
  XSimilarity2D similarity;
  ASSERT_TRUE(similarity.Estimate(targets, sources));
  EXPECT_NEAR(similarity.A, 1.7 * std::cos(0.3), 1e-10);
  EXPECT_NEAR(similarity.B, 1.7 * std::sin(0.3), 1e-10);
  for (size_t i = 0; i < 2; i++) {
    EXPECT_NEAR(similarity.Direct(sources[i]).X, targets[i].X, 1e-8);
    EXPECT_NEAR(similarity.Direct(sources[i]).Y, targets[i].Y, 1e-8);
    EXPECT_NEAR(similarity.Inverse(targets[i]).X, sources[i].X, 1e-8);
  }

  // Residuals and their root mean square, x and y apart.
  XAffinity2D shift;
  shift.R11 = shift.R22 = 1;
  const XPt2D p[2] = {XPt2D(1, 1), XPt2D(2, 2)}, q[2] = {XPt2D(4, 1), XPt2D(2, 1)};
  EXPECT_EQ(shift.Residual(p[0], q[0]), XPt2D(3, 0));
  // The residuals are q minus p: (3, 0) and (0, -1). The squares are averaged over the two pairs,
  // 9 / 2 in x and 1 / 2 in y.
  const XPt2D rms = shift.RmsResidual(2, p, q);
  EXPECT_DOUBLE_EQ(rms.X, std::sqrt(4.5));
  EXPECT_DOUBLE_EQ(rms.Y, std::sqrt(0.5));
}

TEST(XAffinity2D, DegeneratePairsFail) {
  // Nonzero values in three fields, so that a failed estimation that clears or half fills the
  // transform is noticed.
  const XAffinity2D before = [] {
    XAffinity2D a;
    a.Tx = 1;
    a.R11 = 2;
    a.R22 = 3;
    return a;
  }();
  struct Case {
    const char* what;
    std::vector<XPt2D> targets, sources;
  } affineCases[] = {
      {"two pairs", {{0, 0}, {1, 1}}, {{0, 0}, {1, 0}}},
      {"different sizes", {{0, 0}, {1, 1}, {2, 0}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {"collinear sources", {{0, 0}, {1, 1}, {2, 0}, {3, 3}}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"collinear far from the origin",
       {{0, 0}, {1, 1}, {2, 0}},
       {{651234.1, 6861234.1},
        {651234.1 + 0.1, 6861234.1 + 0.3},
        {651234.1 + 0.2, 6861234.1 + 0.6}}},
      {"coincident sources", {{0, 0}, {1, 1}, {2, 0}}, {{5, 5}, {5, 5}, {5, 5}}},
      {"not finite",
       {{0, 0}, {1, 1}, {2, 0}},
       {{0, 0}, {1, 0}, {0, std::numeric_limits<double>::infinity()}}},
  };
  // The case far from the origin is collinear on paper only: its coordinates are rounded to about
  // 1e-9, so the cross product of the differences is not exactly 0 and has to be judged against
  // the size of the point set.
  for (const Case& c : affineCases) {
    XAffinity2D a = before;
    EXPECT_FALSE(a.Estimate(c.targets, c.sources)) << c.what;
    EXPECT_EQ(a.EstimateRobust(c.targets, c.sources, 3), 0u) << c.what;
    EXPECT_EQ(a.Tx, 1) << c.what;
    EXPECT_EQ(a.R11, 2) << c.what;
    EXPECT_EQ(a.R12, 0) << c.what;
    EXPECT_EQ(a.R22, 3) << c.what;
    if (c.targets.size() != c.sources.size()) continue;
    // A constructor cannot return false, so it signals the failure by a transform left at zero. It
    // takes one count for both arrays, which is why pairs of different sizes are skipped above.
    XAffinity2D built(static_cast<int>(c.targets.size()), c.targets.data(), c.sources.data());
    EXPECT_TRUE(built.R11 == 0 && built.R22 == 0 && built.Tx == 0 && built.Ty == 0) << c.what;
  }
  Case similarityCases[] = {
      {"one pair", {{0, 0}}, {{1, 1}}},
      {"different sizes", {{0, 0}, {1, 1}}, {{0, 0}}},
      {"coincident sources", {{0, 0}, {1, 1}}, {{651234.3, 6861234.7}, {651234.3, 6861234.7}}},
      {"all at the origin", {{0, 0}, {1, 1}}, {{0, 0}, {0, 0}}},
  };
  for (const Case& c : similarityCases) {
    XSimilarity2D s;
    s.A = 4;
    EXPECT_FALSE(s.Estimate(c.targets, c.sources)) << c.what;
    EXPECT_EQ(s.A, 4) << c.what;
    EXPECT_EQ(s.B, 0) << c.what;
  }
  const XPt2D same[2] = {XPt2D(3, 3), XPt2D(3, 3)}, targets[2] = {XPt2D(0, 0), XPt2D(1, 1)};
  XSimilarity2D built(2, targets, same);
  EXPECT_TRUE(built.A == 0 && built.B == 0 && built.Tx == 0 && built.Ty == 0);
}

TEST(XAffinity2D, RobustEstimationDropsTheOutlier) {
  for (bool affine : {true, false}) {
    SCOPED_TRACE(affine ? "affine" : "similarity");
    std::vector<XPt2D> targets, sources;
    // The shear goes with the affine turn only: a similarity cannot represent it, and the pairs
    // would no longer be exact.
    MakePairs(20, affine, targets, sources);
    XAffinity2D a;
    XSimilarity2D s;
    // Exact pairs: nothing to drop, whatever their rounding.
    EXPECT_EQ(
        affine ? a.EstimateRobust(targets, sources, 3) : s.EstimateRobust(targets, sources, 3),
        20u);
    const std::vector<XPt2D> exactTargets = targets;
    // One pair out of 20 is moved by about 277 m. Keeping it would pull the whole transform, so
    // the 1e-7 comparison with the untouched targets below holds only if it is really left out.
    targets[7].X += 250;
    targets[7].Y -= 120;
    EXPECT_EQ(
        affine ? a.EstimateRobust(targets, sources, 3) : s.EstimateRobust(targets, sources, 3),
        19u);
    for (size_t i = 0; i < 20; i++) {
      const XPt2D p = affine ? a.Direct(sources[i]) : s.Direct(sources[i]);
      EXPECT_NEAR(p.X, exactTargets[i].X, 1e-7) << i;
      EXPECT_NEAR(p.Y, exactTargets[i].Y, 1e-7) << i;
    }
  }
}

// Pairs that fit exactly keep all their members: their residuals are rounding noise,
// of which the largest often exceeds three times the mean.
TEST(XAffinity2D, RobustEstimationKeepsExactPairs) {
  // A fixed seed, so that a failure comes back at the next run.
  std::mt19937 random(1);
  std::uniform_real_distribution<double> uniform(0, 1000);
  int droppedAffine = 0, droppedSimilarity = 0;
  for (int trial = 0; trial < 50; trial++) {
    std::vector<XPt2D> targets, sources;
    // Angles from 0 to 10 radians, more than a full turn, and scales from 0.5 to 1.5.
    const double angle = uniform(random) / 100, k = 0.5 + uniform(random) / 1000;
    for (int i = 0; i < 20; i++) {
      const XPt2D q(std::round(uniform(random)), std::round(uniform(random)));
      sources.push_back(q);
      targets.emplace_back(650000.5 + k * std::cos(angle) * q.X - k * std::sin(angle) * q.Y,
                           6860000.25 + k * std::sin(angle) * q.X + k * std::cos(angle) * q.Y);
    }
    XAffinity2D a;
    XSimilarity2D s;
    if (a.EstimateRobust(targets, sources, 3) != 20) droppedAffine++;
    if (s.EstimateRobust(targets, sources, 3) != 20) droppedSimilarity++;
  }
  EXPECT_EQ(droppedAffine, 0);
  EXPECT_EQ(droppedSimilarity, 0);
}

TEST(XAffinity2D, XmlForm) {
  XAffinity2D a;
  a.Tx = 651234.56789012345;
  a.Ty = -6861234.1;
  a.R11 = 0.7071067811865476;
  a.R12 = -0.7071067811865476;
  a.R21 = 1e-17;
  a.R22 = 3;
  std::ostringstream out;
  // A low precision on the caller's stream must neither shorten the numbers, which need 17 digits
  // to be read back equal, nor be changed after the call.
  out.precision(3);
  ASSERT_TRUE(a.XmlWrite(out));
  EXPECT_EQ(out.precision(), 3);
  EXPECT_NE(out.str().find("<affinity2d>\n<Tx> "), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("<R11> 0.70710678118654757 </R11>\n"), std::string::npos) << out.str();
  XParserXML parser;
  ASSERT_TRUE(parser.ParseBuffer("<doc>\n<other/>\n" + out.str() + "</doc>\n"));
  XParserXML element = parser.FindSubParser("/doc/affinity2d");
  XAffinity2D back;
  ASSERT_TRUE(back.XmlRead(element));
  EXPECT_EQ(back.Tx, a.Tx);
  EXPECT_EQ(back.Ty, a.Ty);
  EXPECT_EQ(back.R11, 0.7071067811865476);
  EXPECT_EQ(back.R12, a.R12);
  EXPECT_EQ(back.R21, a.R21);
  EXPECT_EQ(back.R22, a.R22);

  CodeSink sink;
  XAffinity2D missing;
  missing.Tx = 5;
  // The parser stands on the whole document, whose top element is not the transform, so the read
  // is refused and Tx keeps its 5.
  EXPECT_FALSE(missing.XmlRead(parser, 0, &sink));
  EXPECT_EQ(sink.lastOrigin, "XAffinity2D::XmlRead");
  EXPECT_EQ(sink.lastCode, XErrFormat);
  EXPECT_EQ(missing.Tx, 5);
  EXPECT_FALSE(missing.XmlRead(parser));  // no sink: no report, same answer
  // Missing values read as 0.
  XParserXML partial;
  ASSERT_TRUE(partial.ParseBuffer("<affinity2d>\n<R11> 2 </R11>\n</affinity2d>\n"));
  // The Tx = 5 kept by the refused reads is now replaced by 0: a successful read sets absent
  // values instead of leaving the old ones.
  ASSERT_TRUE(missing.XmlRead(partial));
  EXPECT_EQ(missing.R11, 2);
  EXPECT_EQ(missing.Tx, 0);
}
