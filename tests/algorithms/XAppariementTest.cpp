// Matching of two versions of outlines: characteristic vertices, homologous pairs, the
// monotone filter, links and regions in the MIF/MID pair (read back by GDAL), the
// faults of unclosed rings, keys that would break the MID and directions across 0,
// and a class of two hundred parcels.
#include "XAppariement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../core/XGeoFixtures.h"
#include "GdalOracles.h"
#include "StarPolygons.h"
#include "TestTools.h"
#include "XError.h"
#include "XGeoPref.h"

namespace {

using Ring = std::vector<XPt2D>;

// Keeps the alerts.
class AlertLog : public XError {
 public:
  void Alert(const char* origin, int code) override {
    XError::Alert(origin, code);
    alerts.emplace_back(origin, code);
  }
  std::vector<std::pair<std::string, int>> alerts;
};

// A polygon object of one or several rings, each given without its closing point
// unless it is in the ring.
std::unique_ptr<XTestMPoly2D> Polygon(const std::vector<Ring>& rings) {
  std::vector<XPt3D> points;
  std::vector<int32_t> parts;
  for (const Ring& r : rings) {
    parts.push_back(int32_t(points.size()));
    for (const XPt2D& p : r) points.push_back(P2(p.X, p.Y));
  }
  return std::make_unique<XTestMPoly2D>(points, parts);
}

Ring Square(double x, double y, double side, bool closed = true) {
  Ring r = {XPt2D(x, y), XPt2D(x + side, y), XPt2D(x + side, y + side), XPt2D(x, y + side)};
  if (closed) r.push_back(r.front());
  return r;
}

Ring Moved(const Ring& r, const XPt2D& by) {
  Ring out;
  for (const XPt2D& p : r) out.push_back(p + by);
  return out;
}

class AppariementTest : public ::testing::Test {
 protected:
  void SetUp() override { m_Saved = XGeoPref::ProjDefault; }
  void TearDown() override { XGeoPref::ProjDefault = m_Saved; }
  std::string Base() const { return m_Dir.File("out."); }
  std::string Mif() const { return vtest::ReadFile(m_Dir.File("out.mif")); }
  std::string Mid() const { return vtest::ReadFile(m_Dir.File("out.mid")); }
  // The .mif after its header.
  std::string Objects() const {
    const std::string mif = Mif();
    const size_t data = mif.find("DATA\n");
    return data == std::string::npos ? "" : mif.substr(data + 5);
  }

  vtest::TempDir m_Dir;
  int32_t m_Saved = 6;
};

TEST_F(AppariementTest, IdenticalSquaresGiveNoLinkAndEmptyRegions) {
  XGeoPref::ProjDefault = 6;
  auto a = Polygon({Square(0, 0, 10)}), b = Polygon({Square(0, 0, 10)});
  {
    XAppariement match(10, 20, 0.1);
    ASSERT_TRUE(match.OpenMif(Base(), true));
    EXPECT_TRUE(match.Compute(a.get(), b.get(), "k"));
    // The corners pair with themselves; the links have no length.
    EXPECT_EQ(match.IndicesA, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(match.IndicesB, (std::vector<int>{0, 1, 2, 3}));
  }
  EXPECT_EQ(Objects(), "REGION 0\nREGION 0\n");
  EXPECT_EQ(Mid(), "k\t0\t0\nk\t0\t1\n");
  EXPECT_FALSE(a->IsLoaded());
  EXPECT_EQ(a->loads, a->unloads);
}

TEST_F(AppariementTest, ShiftedSquareGivesFourLinksAndTwoRegions) {
  XGeoPref::ProjDefault = 6;
  auto a = Polygon({Square(0, 0, 10)}), b = Polygon({Moved(Square(0, 0, 10), XPt2D(10, 0))});
  {
    XAppariement match(10, 20, 0.1);
    ASSERT_TRUE(match.OpenMif(Base(), true));
    match.Compute(a.get(), b.get(), "k");
  }
  EXPECT_EQ(Objects(),
            "PLINE\n2\n0.00 0.00\n10.00 0.00\n"
            "PLINE\n2\n10.00 0.00\n20.00 0.00\n"
            "PLINE\n2\n10.00 10.00\n20.00 10.00\n"
            "PLINE\n2\n0.00 10.00\n10.00 10.00\n"
            "REGION 1\n5\n0.00 0.00\n10.00 0.00\n10.00 10.00\n0.00 10.00\n0.00 0.00\n"
            "REGION 1\n5\n10.00 0.00\n20.00 0.00\n20.00 10.00\n10.00 10.00\n10.00 0.00\n");
  EXPECT_EQ(Mid(), "k\t0\t0\nk\t0\t1\nk\t0\t2\nk\t0\t3\nk\t0\t0\nk\t0\t1\n");
  // Without polygons: the links, and two regions without rings.
  XAppariement match(10, 20, 0.1);
  ASSERT_TRUE(match.OpenMif(Base(), false));
  match.Compute(a.get(), b.get(), "k");
  match.Mif.close();
  EXPECT_EQ(Objects().substr(Objects().size() - 18), "REGION 0\nREGION 0\n");
}

TEST_F(AppariementTest, AlignedVerticesAreNotCharacteristic) {
  const double dip = 5 * std::tan(M_PI / 180);  // a vertex of 178 degrees
  const Ring ring = {XPt2D(0, 0), XPt2D(5, -dip), XPt2D(10, 0), XPt2D(10, 10), XPt2D(0, 10)};
  auto a = Polygon({ring}), b = Polygon({Moved(ring, XPt2D(3, 3))});
  XAppariement match(10, 20, 0.1);
  match.Compute(a.get(), b.get(), "k");
  EXPECT_EQ(match.IndicesA, (std::vector<int>{0, 2, 3, 4}));
  EXPECT_EQ(match.IndicesB, match.IndicesA);
  // A regular polygon of 360 vertices has none at all: the alert names the key.
  Ring circle;
  for (int i = 0; i < 360; i++)
    circle.emplace_back(100 * std::cos(i * M_PI / 180), 100 * std::sin(i * M_PI / 180));
  auto c = Polygon({circle}), d = Polygon({Moved(circle, XPt2D(1, 1))});
  AlertLog log;
  match.Error = &log;
  match.Compute(c.get(), d.get(), "parcelle 12");
  ASSERT_EQ(log.alerts.size(), 1u);
  EXPECT_EQ(log.alerts[0].first, "Pas de points homologues pour parcelle 12");
  EXPECT_EQ(log.alerts[0].second, 0);
}

TEST_F(AppariementTest, FilterMonotoneKeepsOneDirection) {
  const struct {
    std::vector<int> before, after;
  } cases[] = {
      {{0, 1, 2, 7, 3, 4}, {0, 1, 2, 7, 4}},  // one step down against four up
      {{0, 2, 1}, {0, 2}},                    // as many each way: the increasing stay
      {{5, 6, 7, 0, 1}, {5, 6, 7, 0, 1}},     // increasing round the ring from its smallest
      {{4}, {4}},
  };
  for (const auto& c : cases) {
    XAppariement match(10, 20, 0.1);
    for (size_t i = 0; i < c.before.size(); i++) {
      match.IndicesA.push_back(int(i));
      match.IndicesB.push_back(c.before[i]);
      match.HomologousA.emplace_back(double(i), 0);
      match.HomologousB.emplace_back(double(c.before[i]), 1);
    }
    match.FilterMonotone();
    EXPECT_EQ(match.IndicesB, c.after);
    ASSERT_EQ(match.HomologousB.size(), c.after.size());
    for (size_t i = 0; i < c.after.size(); i++) {
      EXPECT_EQ(match.HomologousB[i].X, double(c.after[i]));
      EXPECT_EQ(match.HomologousA[i].X, double(match.IndicesA[i]));
    }
  }
}

TEST_F(AppariementTest, TwoPartObjectsGivePartIndicesAndTwoRingRegions) {
  XGeoPref::ProjDefault = 6;
  auto a = Polygon({Square(0, 0, 10), Square(100, 0, 10)});
  auto b = Polygon({Moved(Square(100, 0, 10), XPt2D(2, 1)), Moved(Square(0, 0, 10), XPt2D(2, 1))});
  {
    XAppariement match(10, 20, 0.1);
    ASSERT_TRUE(match.OpenMif(Base(), true));
    match.Compute(a.get(), b.get(), "k");
  }
  EXPECT_EQ(Mid(),
            "k\t0\t0\nk\t0\t1\nk\t0\t2\nk\t0\t3\nk\t1\t0\nk\t1\t1\nk\t1\t2\nk\t1\t3\n"
            "k\t0\t0\nk\t0\t1\n");
  const std::string objects = Objects();
  // Part 1 pairs with the arrival part of the nearest frame, listed first.
  EXPECT_NE(objects.find("PLINE\n2\n100.00 0.00\n102.00 1.00\n"), std::string::npos);
  size_t regions = 0;
  for (size_t at = objects.find("REGION 2\n"); at != std::string::npos;
       at = objects.find("REGION 2\n", at + 1))
    regions++;
  EXPECT_EQ(regions, 2u);
}

// A flat part has no affine frame transform: it is carried by the move of its frame's
// centre, not by the transform of the part before it.
TEST_F(AppariementTest, FlatPartsMoveWithTheirFrameCentre) {
  const Ring flat = {XPt2D(100, 0), XPt2D(110, 0), XPt2D(105, 0)};
  auto a = Polygon({Square(0, 0, 10), flat});
  auto b = Polygon({Moved(Square(0, 0, 10), XPt2D(2, 1)), Moved(flat, XPt2D(50, 0))});
  XAppariement match(10, 20, 0.1);
  ASSERT_TRUE(match.OpenMif(Base(), false));
  match.Compute(a.get(), b.get(), "k");
  EXPECT_EQ(match.IndicesA, (std::vector<int>{0, 1}));
  EXPECT_EQ(match.IndicesB, (std::vector<int>{0, 1}));
  EXPECT_EQ(match.FrameTransform.Tx, 50.);
  EXPECT_EQ(match.FrameTransform.Ty, 0.);
  match.Mid.close();
  EXPECT_EQ(Mid().substr(Mid().size() - 24), "k\t1\t0\nk\t1\t1\nk\t0\t0\nk\t0\t1\n");
}

// A diamond's left vertex has its bisector along +X; turned 0.2 degree clockwise, that
// direction is just under 2 pi, and the two still pair.
TEST_F(AppariementTest, DirectionsAreComparedRoundTheCircle) {
  const Ring diamond = {XPt2D(-10, 0), XPt2D(0, -10), XPt2D(10, 0), XPt2D(0, 10)};
  Ring turned;
  const double t = -0.2 * M_PI / 180;
  for (const XPt2D& p : diamond)
    turned.emplace_back(p.X * std::cos(t) - p.Y * std::sin(t),
                        p.X * std::sin(t) + p.Y * std::cos(t));
  auto a = Polygon({diamond}), b = Polygon({turned});
  XAppariement match(10, 5, 0.001);
  match.Compute(a.get(), b.get(), "k");
  EXPECT_EQ(match.IndicesA, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(match.IndicesB, (std::vector<int>{0, 1, 2, 3}));
}

// An outline without its closing point (as a MIF region holds it) gives the same
// output as the closed one.
TEST_F(AppariementTest, UnclosedOutlinesMatchAsClosedOnes) {
  XGeoPref::ProjDefault = 6;
  const Ring shape = {XPt2D(0, 0), XPt2D(10, 0), XPt2D(12, 6), XPt2D(5, 12), XPt2D(-2, 6)};
  Ring closed = shape;
  closed.push_back(shape.front());
  std::string outputs[2];
  for (int k = 0; k < 2; k++) {
    auto a = Polygon({k == 0 ? closed : shape});
    auto b = Polygon({Moved(k == 0 ? closed : shape, XPt2D(4, -1))});
    {
      XAppariement match(10, 20, 0.1);
      ASSERT_TRUE(match.OpenMif(Base(), true));
      match.Compute(a.get(), b.get(), "k");
      EXPECT_EQ(match.IndicesA, (std::vector<int>{0, 1, 2, 3, 4}));
      EXPECT_EQ(match.IndicesB, match.IndicesA);
    }
    outputs[k] = Mif() + Mid();
  }
  EXPECT_EQ(outputs[1], outputs[0]);
  EXPECT_NE(outputs[0].find("PLINE\n2\n-2.00 6.00\n2.00 5.00\n"), std::string::npos);
}

TEST_F(AppariementTest, HeaderDecimalsAndKeysAsGdalReadsThem) {
  const struct {
    int code;
    const char* first;  // the first link's departure point
  } cases[] = {{6, "0.12 0.00"}, {0, "0.123457 0.000000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    XGeoPref::ProjDefault = c.code;
    const Ring square = {XPt2D(0.1234567, 0), XPt2D(10, 0), XPt2D(10, 10), XPt2D(0.1234567, 10)};
    auto a = Polygon({square}), b = Polygon({Moved(square, XPt2D(0.5, 0.25))});
    {
      XAppariement match(10, 20, 0.1);
      ASSERT_TRUE(match.OpenMif(Base(), true));
      // Numbers keep their classic form whatever the streams' locale.
      struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return ' '; }
        std::string do_grouping() const override { return "\1"; }
      };
      const std::locale comma(std::locale::classic(), new Comma);
      match.Mif.imbue(comma);
      match.Mid.imbue(comma);
      match.Compute(a.get(), b.get(), "a\tb");
    }
    const std::string expected = "VERSION 300\nCharset \"WindowsLatin1\"\n" +
                                 XGeoPref::MifCoordSys(c.code) +
                                 "\nCOLUMNS 3\nJOINT_VALUE char (40)\nPART Integer\nNUM Integer\n"
                                 "DATA\nPLINE\n2\n" +
                                 c.first + "\n";
    EXPECT_EQ(Mif().substr(0, expected.size()), expected);
    EXPECT_EQ(Mid().substr(0, 8), "a b\t0\t0\n");
    if (!vtest::HaveOracle("ogrinfo")) continue;
    const auto run = vtest::RunProgram({"ogrinfo", "-al", "-q", m_Dir.File("out.mif")});
    EXPECT_TRUE(run.err.empty()) << run.err;
    std::vector<std::string> kinds;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
      for (const char* kind : {"  LINESTRING (", "  POLYGON ("})
        if (line.rfind(kind, 0) == 0) kinds.push_back(line.substr(2, line.find(' ', 2) - 2));
    EXPECT_EQ(kinds, (std::vector<std::string>{"LINESTRING", "LINESTRING", "LINESTRING",
                                               "LINESTRING", "POLYGON", "POLYGON"}));
    // GDAL reads the coordinates back to the decimals written.
    const size_t line = run.out.find("LINESTRING (");
    ASSERT_NE(line, std::string::npos);
    std::string numbers = run.out.substr(line + 12, run.out.find(')', line) - line - 12);
    for (char& ch : numbers)
      if (ch == ',') ch = ' ';
    std::istringstream read(numbers);
    double x0, y0, x1, y1;
    ASSERT_TRUE(read >> x0 >> y0 >> x1 >> y1) << numbers;
    EXPECT_EQ(x0, c.code == 0 ? 0.123457 : 0.12);
    EXPECT_EQ(x1, c.code == 0 ? 0.623457 : 0.62);
    EXPECT_EQ(y0, 0.);
    EXPECT_EQ(y1, 0.25);
    const auto values = vtest::OgrinfoValues(m_Dir.File("out.mif"));
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values[0], (std::vector<std::string>{"JOINT_VALUE=a b", "PART=0", "NUM=0"}));
    EXPECT_EQ(values[3], (std::vector<std::string>{"JOINT_VALUE=a b", "PART=0", "NUM=3"}));
    EXPECT_EQ(values[5], (std::vector<std::string>{"JOINT_VALUE=a b", "PART=0", "NUM=1"}));
  }
}

TEST_F(AppariementTest, OpenMifOfAnUnwritableFolderWritesNothing) {
  XAppariement match(10, 20, 0.1);
  EXPECT_FALSE(match.OpenMif(m_Dir.File("absent/out."), true));
  auto a = Polygon({Square(0, 0, 10)}), b = Polygon({Square(1, 0, 10)});
  EXPECT_TRUE(match.Compute(a.get(), b.get(), "k"));  // writes go nowhere, quietly
}

// Two hundred star-shaped parcels against copies moved by (5, -3) and jittered by at
// most 0.01: every characteristic vertex finds its own moved vertex.
TEST_F(AppariementTest, AClassOfRealSize) {
  XGeoPref::ProjDefault = 6;
  std::mt19937_64 rng(53);
  std::uniform_real_distribution<double> unit(0., 1.);
  XAppariement match(10, 20, 0.1);
  ASSERT_TRUE(match.OpenMif(Base(), false));
  size_t links = 0;
  for (int k = 0; k < 200; k++) {
    const XPt2D centre(100. * (k % 20), 100. * (k / 20));
    std::uniform_int_distribution<int> count(5, 14);
    const Ring ring = atest::StarRing(rng, centre, count(rng), 10, 30);
    Ring moved;
    for (const XPt2D& p : ring) {
      const double r = 0.01 * unit(rng), angle = 2 * M_PI * unit(rng);
      moved.push_back(p + XPt2D(5 + r * std::cos(angle), -3 + r * std::sin(angle)));
    }
    auto a = Polygon({ring}), b = Polygon({moved});
    match.Compute(a.get(), b.get(), std::to_string(k));
    // The characteristic vertices, by the same angle rule.
    std::vector<int> expected;
    const size_t n = ring.size();
    for (size_t i = 0; i < n; i++) {
      const XPt2D& p = ring[i];
      const XPt2D& prev = ring[(i + n - 1) % n];
      const XPt2D& next = ring[(i + 1) % n];
      double angle = std::acos(std::max(
          -1., std::min(1., DotProduct(prev - p, next - p) / (Dist(p, next) * Dist(p, prev)))));
      if (CrossProduct(prev, p, next) < 0) angle = 2 * M_PI - angle;
      if (std::fabs(angle - M_PI) >= 10 * M_PI / 180) expected.push_back(int(i));
    }
    ASSERT_EQ(match.IndicesA, expected) << k;
    ASSERT_EQ(match.IndicesB, expected) << k;
    for (size_t i = 0; i < match.HomologousA.size(); i++)
      EXPECT_NEAR(Dist(match.HomologousA[i], match.HomologousB[i]), std::sqrt(34.), 0.03);
    links += expected.size();
  }
  match.Mif.close();
  size_t written = 0;
  const std::string mif = Mif();
  for (size_t at = mif.find("PLINE\n"); at != std::string::npos; at = mif.find("PLINE\n", at + 1))
    written++;
  EXPECT_EQ(written, links);
  EXPECT_GT(links, 1000u);
}

}  // namespace
