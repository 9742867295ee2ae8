// Tests of the overseas converter: the parameter sets against PROJ pipelines that
// compute the same similarity, the Reunion Gauss-Laborde and its reverse similarity,
// the RRAF to RGAF09 rows chosen by latitude, the accepted and refused pairs, and the
// scale error.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GeodesyTestTools.h"
#include "TestTools.h"
#include "XDomGeod.h"
#include "XGeoPref.h"
#include "XGeodesy.h"

using gtest_geod::Concat;
using gtest_geod::FormatFixed;
using gtest_geod::Pt;

namespace {

// Compares conversions between overseas projections with PROJ's command-line tools and with fixed
// reference numbers. In a typical comparison SetProjection chooses a pair, ConvertDeg or
// ConvertRad converts some points, and the result is held against a tool run on the same points.
// Ours does the first half, AffinePipeline builds a cct command for the second from a Datum row,
// and ExpectNear compares the two lists. A converter is shared within a test and keeps its pair
// between calls, so SetProjection must precede the conversions it governs. Geographic values are
// degrees for ConvertDeg and radians for ConvertRad, while projected ones are metres in both.
constexpr double kPi = 3.141592653589793;
// One second of arc in radians: a half turn holds 180 * 3600 = 648000 seconds.
constexpr double kSecond = kPi / 648000.0;

double Rad(double degrees) { return degrees * kPi / 180.0; }

// A historical datum as PROJ writes it, with its published similarity to the modern
// datum (rotations in seconds of arc).
struct Datum {
  // The code given to SetProjection for the old side; the modern side is code 0 where this table
  // is looped over.
  int code;
  // The value Set() must report once the pair (code, 0) is accepted.
  int set;
  std::vector<std::string> projection;  // PROJ definition of the old side
  std::string ellps;
  // T is in metres and D is a plain ratio, not parts per million: 1.382265e-05 means 13.82265 ppm.
  // The two PROJ notations used below need different units, so each caller converts D and R for
  // itself.
  double T[3], D, R[3];
  // Eastings and northings in metres on the old side, ready to be fed to both our converter and
  // PROJ.
  std::vector<Pt> points;
};

// The order of the rows matters: GuyaneAcrossZones picks code 61 by its index 4. Codes 62 and 61
// carry the same similarity and differ in the UTM zone, so they tell a wrong zone from a wrong
// similarity.
const std::vector<Datum>& OldDatums() {
  static const std::vector<Datum> datums = {{51,
                                             1,
                                             {"+proj=utm", "+zone=20"},
                                             "intl",
                                             {126.926, 547.939, 130.409},
                                             1.382265e-05,
                                             {-2.7867, 5.16124, -0.85844},
                                             {{710000, 1620000}, {718000, 1614000}}},
                                            {52,
                                             3,
                                             {"+proj=utm", "+zone=20"},
                                             "intl",
                                             {-472.29, -5.63, -304.12},
                                             1.8984e-06,
                                             {0.4362, -0.8374, 0.2563},
                                             {{650000, 1790000}, {658000, 1784000}}},
                                            {53,
                                             5,
                                             {"+proj=utm", "+zone=20"},
                                             "intl",
                                             {136.596, 248.148, -429.789},
                                             0,
                                             {0, 0, 0},
                                             {{494700, 1998000}, {502700, 1992000}}},
                                            {62,
                                             8,
                                             {"+proj=utm", "+zone=22"},
                                             "intl",
                                             {-193.066, 236.993, 105.447},
                                             1.5649e-06,
                                             {0.4814, -0.8074, 0.1276},
                                             {{334000, 553000}, {342000, 547000}}},
                                            {61,
                                             9,
                                             {"+proj=utm", "+zone=21"},
                                             "intl",
                                             {-193.066, 236.993, 105.447},
                                             1.5649e-06,
                                             {0.4814, -0.8074, 0.1276},
                                             {{833000, 442000}, {841000, 436000}}},
                                            {81,
                                             11,
                                             {"+proj=utm", "+zone=21"},
                                             "clrk66",
                                             {-95.593, 573.763, 173.442},
                                             4.26265e-05,
                                             {-0.9602, 1.251, -1.3918},
                                             {{561000, 5195000}, {569000, 5189000}}},
                                            {91,
                                             12,
                                             {"+proj=utm", "+zone=38", "+south"},
                                             "intl",
                                             {-599.928, -275.552, -195.665},
                                             4.92814e-05,
                                             {-0.0835, -0.4715, 0.0602},
                                             {{510000, 8590000}, {518000, 8584000}}},
                                            {92,
                                             13,
                                             {"+proj=utm", "+zone=38", "+south"},
                                             "intl",
                                             {-381.788, -57.501, -256.673},
                                             0,
                                             {0, 0, 0},
                                             {{520000, 8580000}, {528000, 8574000}}}};
  // The table is built on the first call and lives until the program ends, so references to its
  // rows stay valid across tests.
  return datums;
}

// Converts the rotations to radians and passes the scale as a ratio. For code 51 the first
// rotation, -2.7867 seconds, becomes about -1.351e-5.
std::vector<std::string> Affine(const Datum& d) {
  return gtest_geod::AffineStep(d.T[0], d.T[1], d.T[2], d.D, d.R[0] * kSecond, d.R[1] * kSecond,
                                d.R[2] * kSecond);
}

// The datum's old side to GRS 1980 geographic as a cct pipeline with the exact
// similarity.
std::vector<std::string> AffinePipeline(const Datum& d, const std::vector<std::string>& inverse) {
  // The list ends on an open "+inv" step: the projection words appended next complete it, turning
  // projected metres into longitude and latitude. Twelve decimals keep the printed degrees far
  // finer than the 1e-9 tolerance.
  std::vector<std::string> argv = {"cct", "-d", "12", "+proj=pipeline", "+step", "+inv"};
  // The first ellipsoid word still belongs to the inverse projection step; the second belongs to
  // the cart step that goes on to geocentric metres. Both must name the old ellipsoid, or the
  // similarity would start from the wrong point.
  argv = Concat(Concat(argv, inverse),
                {"+ellps=" + d.ellps, "+step", "+proj=cart", "+ellps=" + d.ellps});
  // The similarity acts on geocentric coordinates, so it has to sit between the two cart steps.
  // The last one, inverted, comes back to angles on the modern ellipsoid.
  return Concat(Concat(argv, Affine(d)), {"+step", "+inv", "+proj=cart", "+ellps=GRS80"});
}

// Selects the pair on the caller's converter and leaves it selected, so Set() can be read
// afterwards. Checks here are EXPECT because a gtest ASSERT needs a function returning void.
std::vector<Pt> Ours(XDomGeod& dom, int from, int to, const std::vector<Pt>& points) {
  std::vector<Pt> out;
  EXPECT_TRUE(dom.SetProjection(from, to)) << from << " " << to;
  for (const Pt& p : points) {
    Pt q;
    EXPECT_TRUE(dom.ConvertDeg(p.x, p.y, &q.x, &q.y));
    // A point is stored even when its conversion failed, which keeps the result the same length as
    // the input and the indices in later messages meaningful.
    out.push_back(q);
  }
  return out;
}

// The tolerance applies to x and y separately and has the unit of the points: 1e-9 degrees is
// about 0.1 mm on the ground, 1e-3 metres is 1 mm.
void ExpectNear(const std::vector<Pt>& a, const std::vector<Pt>& b, double tol,
                const std::string& what) {
  // Stops before the loop when the lengths differ, since the loop runs over a and would read past
  // the end of a shorter b. It leaves this helper only; the calling test carries on.
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t k = 0; k < a.size(); ++k) {
    EXPECT_NEAR(a[k].x, b[k].x, tol) << what << " point " << k;
    EXPECT_NEAR(a[k].y, b[k].y, tol) << what << " point " << k;
  }
}

}  // namespace

// Needs no external tool, so these two conversions are checked even on a machine without PROJ. One
// lies north of the equator and one south, which covers both signs of latitude.
TEST(XDomGeod, OldDatumsToGeographic) {
  XDomGeod dom;
  // Values of the sets 1 and 12.
  Pt p;
  ASSERT_TRUE(dom.SetProjection(51, 0));
  EXPECT_EQ(dom.Set(), 1);
  ASSERT_TRUE(dom.ConvertDeg(710000, 1620000, &p.x, &p.y));
  EXPECT_NEAR(p.x, -61.046557751, 1e-9);
  EXPECT_NEAR(p.y, 14.646812516, 1e-9);
  ASSERT_TRUE(dom.SetProjection(91, 0));
  EXPECT_EQ(dom.Set(), 12);
  ASSERT_TRUE(dom.ConvertDeg(510000, 8590000, &p.x, &p.y));
  EXPECT_NEAR(p.x, 45.094235885, 1e-9);
  EXPECT_NEAR(p.y, -12.756978008, 1e-9);
}

TEST(XDomGeod, OldDatumsMatchProj) {
  VTEST_REQUIRE_TOOL("cct");
  VTEST_REQUIRE_TOOL("cs2cs");
  XDomGeod dom;
  // One converter serves the whole table, so each row also has to replace the parameters left by
  // the row before.
  for (const Datum& d : OldDatums()) {
    const std::string what = "code " + std::to_string(d.code);
    const std::vector<Pt> ours = Ours(dom, d.code, 0, d.points);
    EXPECT_EQ(dom.Set(), d.set) << what;
    // The exact similarity: to 1e-9 degrees.
    const std::vector<Pt> affine =
        gtest_geod::RunProjTool(AffinePipeline(d, d.projection), d.points, true);
    ExpectNear(ours, affine, 1e-9, what + " affine");
    // PROJ's towgs84 also scales the rotations: to 1e-8 degrees.
    std::string towgs84 = "+towgs84=" + FormatFixed(d.T[0], 8);
    // The towgs84 order differs from the Datum fields: translations, then rotations in seconds,
    // then the scale in parts per million. That is why D comes last and is multiplied by 1e6.
    for (double v : {d.T[1], d.T[2], d.R[0], d.R[1], d.R[2], d.D * 1e6})
      towgs84 += "," + FormatFixed(v, 8);
    std::vector<std::string> argv = Concat({"cs2cs", "-f", "%.10f"}, d.projection);
    // The target needs its own null shift, because cs2cs applies a datum shift only when both
    // sides define one.
    argv = Concat(argv, {"+ellps=" + d.ellps, towgs84, "+to", "+proj=longlat", "+ellps=GRS80",
                         "+towgs84=0,0,0"});
    ExpectNear(ours, gtest_geod::RunProjTool(argv, d.points), 1e-8, what + " towgs84");
  }
}

TEST(XDomGeod, RoundTrips) {
  XDomGeod dom;
  // Mixes modern codes (54, 93) with historical ones (51, 62, 81, 92), so the trip is made both
  // without and with a datum change.
  for (int code : {54, 51, 62, 81, 93, 92}) {
    // Each start point lies inside the territory of its code; codes 93 and 92 take the last
    // branch, 45.15 east and 12.8 south.
    const double lambda = code == 54 || code == 51 ? Rad(-61.05)
                          : code == 62             ? Rad(-52.6)
                          : code == 81             ? Rad(-56.2)
                                                   : Rad(45.15);
    const double phi = code == 54 || code == 51 ? Rad(14.65)
                       : code == 62             ? Rad(5.0)
                       : code == 81             ? Rad(46.9)
                                                : Rad(-12.8);
    double x, y, l, f;
    ASSERT_TRUE(dom.SetProjection(0, code));
    ASSERT_TRUE(dom.ConvertRad(lambda, phi, &x, &y));
    // The same two codes reversed: x and y, in metres, are now the input and the angles come out
    // in radians.
    ASSERT_TRUE(dom.SetProjection(code, 0));
    ASSERT_TRUE(dom.ConvertRad(x, y, &l, &f));
    // The tolerance is in radians here, so 1e-9 is about 6 mm on the ground.
    EXPECT_NEAR(l, lambda, 1e-9) << code;
    EXPECT_NEAR(f, phi, 1e-9) << code;
  }
}

TEST(XDomGeod, Reunion) {
  XDomGeod dom;
  ASSERT_TRUE(dom.SetProjection(71, 0));
  EXPECT_EQ(dom.Set(), 10);
  // The Gauss-Laborde side alone.
  const XDomGeod::Side& gl = dom.OldSide();
  double X, Y;
  // The projection is called directly with the parameters of the old side, which isolates it from
  // the similarity. They are read while 71 is still the old code of the pair.
  GaussLabordeForward(gl.C, gl.N, gl.Rs, gl.Xs, gl.Ys, gl.E2, gl.LambdaC, Rad(55.5), Rad(-21.1), &X,
                      &Y);
  EXPECT_NEAR(X, 156536.4908, 1e-4);
  EXPECT_NEAR(Y, 51844.9748, 1e-4);

  // 71 to 0 through the forward similarity.
  Pt geo;
  ASSERT_TRUE(dom.ConvertDeg(165000, 55000, &geo.x, &geo.y));
  EXPECT_NEAR(geo.x, 55.5756019003, 1e-9);
  EXPECT_NEAR(geo.y, -21.0839193213, 1e-9);

  // Back through the reverse similarity, which is not the exact inverse: about 0.8 mm
  // west and 0.4 mm north of the start.
  ASSERT_TRUE(dom.SetProjection(0, 71));
  ASSERT_TRUE(dom.ConvertDeg(geo.x, geo.y, &X, &Y));
  // A signed check: the difference must fall between -0.0010 and -0.0006 m, so a perfect inverse,
  // giving 0, would fail as well.
  EXPECT_NEAR(X - 165000, -0.0008, 0.0002);
  EXPECT_NEAR(Y - 55000, 0.0004, 0.0002);

  // 71 and 72 both ways, equal to the routes through code 0 up to the transverse
  // Mercator series (about 20 micrometres).
  double e, n, x, y;
  ASSERT_TRUE(dom.SetProjection(71, 72));
  // Both sides are projected, so metres go in and come out and no angle unit is involved.
  ASSERT_TRUE(dom.ConvertRad(165000, 55000, &e, &n));
  ASSERT_TRUE(dom.SetProjection(0, 72));
  // The same ground point by the other route: geo is 165000, 55000 already taken to code 0 above.
  ASSERT_TRUE(dom.ConvertDeg(geo.x, geo.y, &x, &y));
  EXPECT_NEAR(e, x, 1e-4);
  EXPECT_NEAR(n, y, 1e-4);
  ASSERT_TRUE(dom.SetProjection(72, 71));
  ASSERT_TRUE(dom.ConvertRad(e, n, &x, &y));
  // X and Y still hold the result of 0 to 71 from geo, not the initial 165000, 55000, so both
  // routes being compared use the reverse similarity.
  EXPECT_NEAR(x, X, 1e-4);
  EXPECT_NEAR(y, Y, 1e-4);
}

TEST(XDomGeod, ReunionMatchesProj) {
  VTEST_REQUIRE_TOOL("cct");
  VTEST_REQUIRE_TOOL("cs2cs");
  const std::vector<std::string> gstmerc = {"+proj=gstmerc",
                                            "+lat_0=-21.116666666666667",
                                            "+lon_0=55.533333333333333",
                                            "+k_0=1",
                                            "+x_0=160000",
                                            "+y_0=50000"};
  // Three points around the origin of the projection, to its south-west, north-west and south-east
  // or close to it, in degrees.
  const std::vector<Pt> geo = {{55.5, -21.1}, {55.25, -20.9}, {55.8, -21.35}};
  std::vector<Pt> projected;
  XDomGeod dom;
  ASSERT_TRUE(dom.SetProjection(71, 0));
  const XDomGeod::Side& gl = dom.OldSide();
  for (const Pt& p : geo) {
    Pt q;
    GaussLabordeForward(gl.C, gl.N, gl.Rs, gl.Xs, gl.Ys, gl.E2, gl.LambdaC, Rad(p.x), Rad(p.y),
                        &q.x, &q.y);
    projected.push_back(q);
  }
  std::vector<std::string> argv =
      Concat({"cs2cs", "-f", "%.6f", "+proj=longlat", "+ellps=intl", "+to"}, gstmerc);
  // Both ends use the same ellipsoid and no datum shift, so cs2cs does nothing but project.
  argv.push_back("+ellps=intl");
  ExpectNear(projected, gtest_geod::RunProjTool(argv, geo), 1e-4, "Gauss-Laborde");

  // Kept apart from OldDatums, whose test also compares with towgs84. The 76.7946 second rotation
  // is about 3.72e-4 radians; scaling it by 3.23e-5 changes it by 1.2e-8 radians, up to some 8 cm
  // on the ground, far beyond that test's 1e-8 degrees.
  const Datum reunion = {71,
                         10,
                         gstmerc,
                         "intl",
                         {789.524, -626.486, -89.904},
                         -3.23241e-05,
                         {0.6006, 76.7946, -10.5788},
                         {{165000, 55000}, {150000, 40000}}};
  const std::vector<Pt> ours = Ours(dom, 71, 0, reunion.points);
  ExpectNear(ours, gtest_geod::RunProjTool(AffinePipeline(reunion, gstmerc), reunion.points, true),
             1e-9, "71 to 0");
}

// The long literals are latitudes in radians near the row limits: about 14.274, 15.001, 16.601 and
// 17.824 degrees. The first two inputs differ by only 1e-16 and fall in different rows, so row 1
// includes its lower limit. Row 2 also takes latitudes outside the other rows, such as 5 degrees.
TEST(XDomGeod, RrafToRgaf09Rows) {
  const struct {
    double phi;
    int row;
  } cases[] = {{0.2491282974296706, 1},
               {0.2491282974296705, 2},
               {Rad(14.6), 1},
               {0.26181684109166936, 1},
               {Rad(15.5), 2},
               {Rad(16.0), 2},
               {0.2897421091235786, 2},
               {Rad(17.0), 2},
               {0.3110874858754693, 3},
               {Rad(18.0), 3},
               {Rad(5.0), 2}};
  for (const auto& c : cases) EXPECT_EQ(XDomGeod::Set7Row(c.phi), c.row) << c.phi;
}

TEST(XDomGeod, RrafToRgaf09MatchesHelmert) {
  VTEST_REQUIRE_TOOL("cct");
  // Each row holds three translations in metres, the scale as a ratio, then three rotations in
  // seconds. The names array below follows the same order.
  const double rows[3][7] = {{0.7696, -0.8692, -12.0631, 2.529e-07, -0.32511, -0.21041, -0.0239},
                             {1.2239, 2.4156, -1.7598, 2.387e-07, 0.038, -0.16101, -0.04925},
                             {14.6642, 5.2493, 0.1981, -4.067e-07, -0.06838, 0.09141, -0.58131}};
  // Points at 14.6 (row 1), 15.5 and 16 (row 2) and 18 degrees north (row 3).
  const struct {
    double lat;
    int row;
  } cases[] = {{14.6, 1}, {15.5, 2}, {16.0, 2}, {18.0, 3}};
  XDomGeod dom;
  for (const auto& c : cases) {
    Pt start;
    ASSERT_TRUE(dom.SetProjection(0, 54));
    // The start point is made in UTM metres from a known latitude, so the row that should be used
    // is known beforehand.
    ASSERT_TRUE(dom.ConvertDeg(-61.5, c.lat, &start.x, &start.y));
    const double* r = rows[c.row - 1];
    std::vector<std::string> argv = {
        "cct",        "-d",           "6",        "+proj=pipeline", "+step",
        "+inv",       "+proj=utm",    "+zone=20", "+ellps=GRS80",   "+step",
        "+proj=cart", "+ellps=GRS80", "+step",    "+proj=helmert",  "+convention=position_vector"};
    const char* names[7] = {"+x=", "+y=", "+z=", "+s=", "+rx=", "+ry=", "+rz="};
    // Index 3 is the scale, which the helmert step expects in parts per million: 2.529e-07 becomes
    // 0.2529.
    for (int k = 0; k < 7; ++k)
      argv.push_back(names[k] + FormatFixed(k == 3 ? r[k] * 1e6 : r[k], 8));
    argv = Concat(argv, {"+step", "+inv", "+proj=cart", "+ellps=GRS80", "+step", "+proj=utm",
                         "+zone=20", "+ellps=GRS80"});
    const std::vector<Pt> theirs = gtest_geod::RunProjTool(argv, {start}, true);
    // The latitudes lie well away from the row limits, so a shift of some metres cannot change the
    // row.
    const std::vector<Pt> ours = Ours(dom, 54, 55, {start});
    ExpectNear(ours, theirs, 1e-3, "row " + std::to_string(c.row));
    // Back from RGAF09 with the row of the RGAF09 latitude.
    argv.insert(argv.begin() + 1, "-I");
    ExpectNear(Ours(dom, 55, 54, {start}), gtest_geod::RunProjTool(argv, {start}, true), 1e-3,
               "back, row " + std::to_string(c.row));
  }
}

TEST(XDomGeod, Pairs) {
  XDomGeod dom;
  // A new converter must refuse to convert until a pair has been accepted.
  gtest_geod::ExpectNoConversion(dom, 700000, 1620000, "no pair yet");
  // Refused pairs, each after an accepted one, leave no usable pair.
  for (auto pair : {std::pair<int, int>{91, 92},
                    {54, 63},
                    {51, 52},
                    {54, 54},
                    {6, 54},
                    {0, 0},
                    {61, 62},
                    {72, 93},
                    {0, 100},
                    {110, 0}}) {
    // Accepting a good pair first makes the check meaningful: if a refusal left the old pair in
    // place, the conversion below would still succeed.
    ASSERT_TRUE(dom.SetProjection(0, 54));
    const std::string what = std::to_string(pair.first) + " " + std::to_string(pair.second);
    EXPECT_FALSE(dom.SetProjection(pair.first, pair.second)) << what;
    // A refused pair is still recorded in ProjIn and ProjOut; it is Set() being 0 that marks it as
    // unusable.
    EXPECT_EQ(dom.ProjIn, pair.first);
    EXPECT_EQ(dom.ProjOut, pair.second);
    EXPECT_EQ(dom.Set(), 0);
    gtest_geod::ExpectNoConversion(dom, 700000, 1620000, what);
  }
  // Every accepted pair with its set.
  const struct {
    // The set depends on both codes: 53 gives set 5 with 54 but 6 with 55, and 51 gives 1 with
    // code 0 but 2 with 55.
    int from, to, set;
  } accepted[] = {{0, 55, 1},   {51, 55, 2},  {53, 54, 5},  {55, 53, 6},  {54, 55, 7}, {63, 61, 9},
                  {72, 71, 10}, {82, 81, 11}, {93, 91, 12}, {93, 92, 13}, {0, 92, 13}};
  for (const auto& a : accepted) {
    EXPECT_TRUE(dom.SetProjection(a.from, a.to)) << a.from << " " << a.to;
    EXPECT_EQ(dom.Set(), a.set) << a.from << " " << a.to;
    // The static lookup must agree with the set the converter stored.
    EXPECT_EQ(XDomGeod::SetOfPair(a.from, a.to), a.set);
  }
}

TEST(XDomGeod, GuyaneAcrossZones) {
  VTEST_REQUIRE_TOOL("cct");
  // CSG1967 in UTM 21 to RGFG95 in UTM 22, and back.
  const Datum csg = OldDatums()[4];
  ASSERT_EQ(csg.code, 61);
  // Written out in full because AffinePipeline ends in degrees, whereas this one must end in UTM
  // metres of another zone.
  std::vector<std::string> argv = {"cct",         "-d",    "6",          "+proj=pipeline",
                                   "+step",       "+inv",  "+proj=utm",  "+zone=21",
                                   "+ellps=intl", "+step", "+proj=cart", "+ellps=intl"};
  argv = Concat(Concat(argv, Affine(csg)), {"+step", "+inv", "+proj=cart", "+ellps=GRS80", "+step",
                                            "+proj=utm", "+zone=22", "+ellps=GRS80"});
  XDomGeod dom;
  const std::vector<Pt> ours = Ours(dom, 61, 63, csg.points);
  ExpectNear(ours, gtest_geod::RunProjTool(argv, csg.points, true), 1e-3, "61 to 63");
  // The first point is 333 km east of the zone 21 meridian at 57 west. The zone 22 meridian is 6
  // degrees further east, about 666 km here, so the easting should be near 167000.
  EXPECT_GT(ours[0].x, 0.0);
  EXPECT_LT(ours[0].x, 500000.0);  // west of the central meridian of zone 22
  // The way back starts at height 0 on RGFG95 where the way there ended some way
  // below it; the rotations turn that height difference into a fraction of a
  // millimetre.
  ExpectNear(Ours(dom, 63, 61, ours), csg.points, 1e-3, "63 to 61");
}

TEST(XDomGeod, ThroughXGeoPref) {
  XGeoPref pref;
  double x, y, lon, lat, mx, my;
  ASSERT_TRUE(pref.Convert(54, 100, 700000, 1620000, &x, &y));
  ASSERT_TRUE(pref.Convert(54, 0, 700000, 1620000, &lon, &lat));
  ASSERT_TRUE(pref.Convert(0, 100, lon, lat, &mx, &my));
  // Exact equality: the direct call must give the very numbers of the two calls through code 0,
  // not just close ones.
  EXPECT_EQ(x, mx);
  EXPECT_EQ(y, my);
  ASSERT_TRUE(pref.Convert(51, 54, 710000, 1620000, &x, &y));
  XDomGeod dom;
  // Also exact, so the pair 51 to 54 through XGeoPref must agree with XDomGeod to the last bit.
  Pt q = Ours(dom, 51, 54, {{710000, 1620000}})[0];
  EXPECT_EQ(x, q.x);
  EXPECT_EQ(y, q.y);
}

TEST(XDomGeod, ScaleError) {
  XDomGeod dom;
  // proj -V +proj=utm +zone=20 +ellps=GRS80 gives the scale 1.00009476 there.
  EXPECT_NEAR(dom.ScaleError(54, 700000, 1620000), 9.476, 0.01);
  // ScaleError changes the converter's pair to (code, 0), so a caller must select its own pair
  // again before converting.
  EXPECT_EQ(dom.ProjIn, 54);
  EXPECT_EQ(dom.ProjOut, 0);
  // The unit is centimetres per kilometre: a scale of 1.00009476 gives 0.00009476 * 100000 =
  // 9.476. Codes 55, 51 and 71 give 0, even where 55 has the same coordinates as 54.
  EXPECT_EQ(dom.ScaleError(55, 700000, 1620000), 0.0);
  EXPECT_EQ(dom.ScaleError(51, 700000, 1620000), 0.0);
  EXPECT_EQ(dom.ScaleError(71, 160000, 50000), 0.0);
  // On the central meridian the UTM scale is 0.9996: -40 cm/km.
  for (int code : {63, 72, 82, 93})
    EXPECT_NEAR(dom.ScaleError(code, 500000, code == 72 || code == 93 ? 8000000 : 500000), -40.0,
                0.5)
        << code;
  XGeoPref pref;
  // The wrapper must return the same figure as the converter for an overseas code.
  EXPECT_NEAR(pref.ScaleError(54, 700000, 1620000), 9.476, 0.01);
}
